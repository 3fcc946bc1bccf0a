// Where the settings store keeps its values between launches. The store
// itself (settings.cpp) holds every value in memory and answers reads from
// there; a backend loads the values once when the store is opened and then
// receives every write.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace eng {

// One stored value with the type it was written with.
struct StoredValue {
  enum class Type { Bool, Int, Text };
  Type type = Type::Text;
  std::int32_t number = 0;  // Bool (0 or 1) and Int
  std::string text;         // Text

  static StoredValue ofBool(bool b) { return {Type::Bool, b ? 1 : 0, {}}; }
  static StoredValue ofInt(std::int32_t i) { return {Type::Int, i, {}}; }
  static StoredValue ofText(std::string s) { return {Type::Text, 0, std::move(s)}; }
  bool operator==(const StoredValue&) const = default;
};

using StoredValues = std::map<std::string, StoredValue>;

class SettingsBackend {
 public:
  virtual ~SettingsBackend() = default;
  // Every value kept by the backend (called once, right after it is made).
  virtual StoredValues load() = 0;
  // Keeps one value. A write that has returned must survive a crash or kill
  // of the process. Returns false when the value could not be kept (the
  // store still holds it in memory for this launch).
  virtual bool write(const std::string& key, const StoredValue& value) = 0;
  // "memory", "sqlite", ...
  virtual const char* name() const = 0;
};

}  // namespace eng
