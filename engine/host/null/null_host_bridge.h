// The bridge of a build without a host (desktop): every method is missing.
#pragma once

#include "engine/host/host_bridge.h"

namespace eng {

class NullHostBridge final : public HostBridge {
 public:
  const char* name() const override { return "null"; }

 protected:
  HostCallResult callText(const std::string&, const std::string&) override { return {}; }
  HostCallResult callWithInt(const std::string&, const std::string&, std::int32_t) override { return {}; }
  HostCallResult callVoid(const std::string&, const std::string&) override { return {}; }
  HostCallResult callWithText(const std::string&, const std::string&, const std::string&) override { return {}; }
};

}  // namespace eng
