// The settings store: values in memory, writes passed on to the backend.
// The choice of backend is made here and nowhere else.
#include "engine/storage/settings.h"

#include <filesystem>

#include "engine/base/log.h"
#include "engine/files/content_paths.h"
#include "engine/storage/memory/memory_settings.h"
#include "engine/storage/sqlite/sqlite_settings.h"

namespace eng {

Settings& Settings::instance() {
  static Settings settings;
  return settings;
}

Settings::Settings() : backend_(std::make_unique<MemorySettings>()) {}
Settings::~Settings() = default;

bool Settings::open(const std::string& path) {
  std::string why;
  std::unique_ptr<SettingsBackend> file = SqliteSettings::open(path, &why);
  if (!file) {
    // What the file holds still counts for this launch: a read-only place or
    // a full disk must not make the child's settings look forgotten.
    StoredValues readable;
    std::string whyUnread;
    const bool read = SqliteSettings::readValues(path, readable, whyUnread);
    if (read)
      log("settings: cannot write the store file %s (%s); using its %zu stored values, changes hold for this "
          "launch only",
          path.c_str(), why.c_str(), readable.size());
    else
      log("settings: cannot use the store file %s (%s); keeping values in memory for this launch", path.c_str(),
          why.c_str());
    std::lock_guard lock(mutex_);
    backend_ = std::make_unique<MemorySettings>();
    values_ = std::move(readable);
    path_.clear();
    return false;
  }
  std::lock_guard lock(mutex_);
  values_ = file->load();
  backend_ = std::move(file);
  path_ = path;
  return true;
}

void Settings::useBackend(std::unique_ptr<SettingsBackend> backend) {
  StoredValues loaded = backend->load();
  std::lock_guard lock(mutex_);
  values_ = std::move(loaded);
  backend_ = std::move(backend);
  path_.clear();
}

bool Settings::openInWritableDir() { return open(ContentPaths::instance().writableDir() + "settings.db"); }

void Settings::useMemory() {
  std::lock_guard lock(mutex_);
  backend_ = std::make_unique<MemorySettings>();
  values_.clear();
  path_.clear();
}

std::optional<StoredValue> Settings::find(const std::string& key, StoredValue::Type type) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != type) return std::nullopt;
  return it->second;
}

void Settings::put(const std::string& key, StoredValue value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  // A store file deleted with its directory while the game runs would take
  // every later write with it, unseen: the open connection writes on into
  // the deleted file.
  std::error_code ec;
  if (!path_.empty() && !std::filesystem::exists(path_, ec) && !ec) {
    remakeFile();
    return;
  }
  backend_->write(key, value);  // a failed write logs; the value holds for this launch
}

// Makes the store file (and its directory) again at the same path and
// writes every value held into it. Called with the lock held.
void Settings::remakeFile() {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ec);
  backend_ = std::make_unique<MemorySettings>();  // closes the deleted file
  std::string why;
  std::unique_ptr<SettingsBackend> file = SqliteSettings::open(path_, &why);
  if (!file) {
    log("settings: the store file %s is gone and cannot be made again (%s); changes hold for this launch only",
        path_.c_str(), why.c_str());
    path_.clear();
    return;
  }
  file->load();
  std::size_t kept = 0;
  for (const auto& [k, v] : values_) kept += file->write(k, v) ? 1 : 0;
  backend_ = std::move(file);
  log("settings: the store file %s was gone; made it again with the %zu values held", path_.c_str(), kept);
}

bool Settings::getBool(const std::string& key, bool fallback) const {
  auto v = find(key, StoredValue::Type::Bool);
  return v ? v->number != 0 : fallback;
}

std::int32_t Settings::getInt(const std::string& key, std::int32_t fallback) const {
  auto v = find(key, StoredValue::Type::Int);
  return v ? v->number : fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
  auto v = find(key, StoredValue::Type::Text);
  return v ? v->text : fallback;
}

void Settings::setBool(const std::string& key, bool value) { put(key, StoredValue::ofBool(value)); }
void Settings::setInt(const std::string& key, std::int32_t value) { put(key, StoredValue::ofInt(value)); }
void Settings::setString(const std::string& key, const std::string& value) { put(key, StoredValue::ofText(value)); }

bool Settings::has(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return values_.count(key) != 0;
}

std::vector<std::pair<std::string, std::string>> Settings::dump() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, std::string>> out;
  out.reserve(values_.size());
  for (const auto& [key, v] : values_) {
    switch (v.type) {
      case StoredValue::Type::Bool: out.emplace_back(key, v.number ? "true" : "false"); break;
      case StoredValue::Type::Int: out.emplace_back(key, std::to_string(v.number)); break;
      case StoredValue::Type::Text: out.emplace_back(key, v.text); break;
    }
  }
  return out;
}

const char* Settings::backendName() const {
  std::lock_guard lock(mutex_);
  return backend_->name();
}

std::string Settings::path() const {
  std::lock_guard lock(mutex_);
  return path_;
}

}  // namespace eng
