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
//
// A store that can be read but not written where it is (a read-only
// directory, a full disk: the write-ahead log and its index cannot be made)
// is not a store this backend can keep; `readValues` still reads what it
// holds, without writing anything, so the launch can start from it.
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
  // `why` (when given) receives the reason when there is none.
  static std::unique_ptr<SqliteSettings> open(const std::string& path, std::string* why = nullptr);
  // The values in the store file at `path`, read without writing anything
  // and without the shared index (so neither a read-only directory nor a
  // full disk stops it). False with `why` when there is no readable,
  // undamaged store there.
  static bool readValues(const std::string& path, StoredValues& out, std::string& why);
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
  // Reads every row of the settings table through `select` into `out`
  // (rows this store never writes are skipped with a log line).
  static int readRows(sqlite3_stmt* select, StoredValues& out);

  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  sqlite3_stmt* select_ = nullptr;  // used once, while loading
  StoredValues loaded_;
};

}  // namespace eng
