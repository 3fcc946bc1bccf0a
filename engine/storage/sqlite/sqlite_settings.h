// The settings backend on an SQLite file: one table of (key, type, value),
// write-ahead log with synchronous=NORMAL, every statement prepared with its
// values bound (keys and values come from the network and are never part of
// the SQL text).
//
// Each write is its own transaction. Once it has returned it is in the
// write-ahead log, so a crash or kill of the process keeps it; a power loss
// may lose the latest writes but leaves a consistent file.
//
// A file that is not a usable store (not SQLite, failing its quick check, a
// table of another shape) is moved aside as "<file>.damaged-<time>" together
// with its write-ahead log, one log line says so, and a fresh store starts.
#pragma once

#include <memory>
#include <string>

#include "engine/storage/settings_backend.h"

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class SqliteSettings final : public SettingsBackend {
 public:
  // The store in `path`, created when absent; null when no file can be used
  // there (an unwritable directory, say).
  static std::unique_ptr<SqliteSettings> open(const std::string& path);
  ~SqliteSettings() override;

  StoredValues load() override;
  bool write(const std::string& key, const StoredValue& value) override;
  const char* name() const override { return "sqlite"; }

 private:
  enum class Outcome { Ok, Damaged, Unusable };
  SqliteSettings() = default;
  Outcome attach(const std::string& path, std::string& why);
  void detach();
  int prepareStatements();

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;  // used once, while loading
  StoredValues loaded_;
};

}  // namespace eng
