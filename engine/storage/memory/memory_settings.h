// A settings backend that keeps nothing: values live for this process only.
#pragma once

#include "engine/storage/settings_backend.h"

namespace eng {

class MemorySettings final : public SettingsBackend {
 public:
  StoredValues load() override { return {}; }
  bool write(const std::string&, const StoredValue&) override { return true; }
  const char* name() const override { return "memory"; }
};

}  // namespace eng
