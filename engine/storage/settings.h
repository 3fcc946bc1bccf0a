// The persistent key-value store of the game's settings: booleans, 32-bit
// signed integers and texts, each read with a default.
//
// The shared instance is what the game uses. Until `open` is called it keeps
// values in memory only (tests and headless runs that need no persistence).
//
// Each key holds one value together with the type it was written with.
// Reading a key with another type than it was last written with returns the
// reader's default and leaves the stored value as it is (a boolean is never
// read as 1, nor a text "5" as the number 5); writing a key with another type
// replaces both the value and its type. Reads are answered from memory;
// every write goes straight to the backend, and once it has returned it
// survives a crash or kill of the process. A store file that is gone at a
// write (its directory deleted while the game runs) is made again with
// every value held, and a log line says so.
//
// Main thread in the game; the calls are nevertheless safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/settings_backend.h"

namespace eng {

class Settings {
 public:
  static Settings& instance();

  // Opens (creating if needed) the store file at `path`. A damaged file is
  // moved aside and the store starts empty. Returns false when the file
  // cannot be kept there (the store then keeps working in memory, starting
  // from whatever the file holds that can still be read, with a log line).
  bool open(const std::string& path);
  // open() on "settings.db" in the writable directory (eng::ContentPaths).
  bool openInWritableDir();
  // Back to an empty in-memory store (closes any file).
  void useMemory();
  // Keeps values in this backend from now on, starting from what it holds
  // (tests that watch the writes).
  void useBackend(std::unique_ptr<SettingsBackend> backend);

  bool getBool(const std::string& key, bool fallback = false) const;
  std::int32_t getInt(const std::string& key, std::int32_t fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  void setBool(const std::string& key, bool value);
  void setInt(const std::string& key, std::int32_t value);
  void setString(const std::string& key, const std::string& value);

  bool has(const std::string& key) const;
  // Every stored key with its value as text, sorted by key (dump-store).
  std::vector<std::pair<std::string, std::string>> dump() const;

  // "memory" or "sqlite": where the values are kept.
  const char* backendName() const;
  // The file given to the last successful `open`; empty in memory.
  std::string path() const;

  ~Settings();

 private:
  Settings();
  std::optional<StoredValue> find(const std::string& key, StoredValue::Type type) const;
  void put(const std::string& key, StoredValue value);
  void remakeFile();

  mutable std::mutex mutex_;
  std::unique_ptr<SettingsBackend> backend_;
  StoredValues values_;
  std::string path_;
};

}  // namespace eng
