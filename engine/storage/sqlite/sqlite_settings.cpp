#include "engine/storage/sqlite/sqlite_settings.h"

#include <sqlite3.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <thread>

#include "engine/base/log.h"

namespace eng {
namespace {

// Stored type codes (the "type" column).
constexpr int kBool = 0, kInt = 1, kText = 2;

// How long a statement waits for another connection's lock.
constexpr int kBusyMs = 2000;

bool isDamage(int rc) {
  rc &= 0xff;
  return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT || rc == SQLITE_ERROR ||
         rc == SQLITE_SCHEMA || rc == SQLITE_MISMATCH || rc == SQLITE_CONSTRAINT;
}

// Runs a statement without bound values (pragmas and the schema); `answer`
// receives the first column of the first row, if any.
int runFixed(sqlite3* db, const char* sql, std::string* answer = nullptr) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (rc != SQLITE_OK) return rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    if (answer && answer->empty()) {
      const unsigned char* t = sqlite3_column_text(stmt, 0);
      *answer = t ? reinterpret_cast<const char*>(t) : "";
    }
  }
  sqlite3_finalize(stmt);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string asideName(const std::string& path) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".damaged-" + stamp;
  std::string name = base;
  for (int n = 2; std::filesystem::exists(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

}  // namespace

std::unique_ptr<SqliteSettings> SqliteSettings::open(const std::string& path, std::string* whyNot) {
  std::unique_ptr<SqliteSettings> store(new SqliteSettings);
  std::string why;
  Outcome outcome = store->attach(path, why);
  if (outcome == Outcome::Damaged) {
    store->detach();
    const std::string aside = asideName(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (!ec) {
      // The log and the shared-memory index belong to the damaged file: a
      // fresh store must not replay them.
      std::error_code ignored;
      if (std::filesystem::exists(path + "-wal")) std::filesystem::rename(path + "-wal", aside + "-wal", ignored);
      std::filesystem::remove(path + "-shm", ignored);
      log("settings: the store file %s is damaged (%s); kept it as %s and starting with defaults", path.c_str(),
          why.c_str(), aside.c_str());
      outcome = store->attach(path, why);
    } else {
      log("settings: the store file %s is damaged (%s) and cannot be moved aside: %s", path.c_str(), why.c_str(),
          ec.message().c_str());
      outcome = Outcome::Unusable;
    }
  }
  if (outcome != Outcome::Ok) {
    if (whyNot) *whyNot = why;
    return nullptr;
  }
  return store;
}

namespace {

// The path as an SQLite file URI, so that query parameters can be added.
std::string fileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

}  // namespace

bool SqliteSettings::readValues(const std::string& path, StoredValues& out, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = "no store file";
    return false;
  }
  // Without a write-ahead log the file is read as it lies: no locks, no log,
  // no index. With one (the last launch was killed), its newest values are
  // in the log; a connection in exclusive locking mode reads it with its
  // index in the process's own memory instead of the "-shm" file, and is
  // kept from writing (no checkpoint when it closes, queries only). That
  // needs the file opened for writing; when it cannot be, the file alone is
  // read.
  const bool logged = std::filesystem::file_size(path + "-wal", ec) > 0 && !ec;
  for (const bool exclusive : {true, false}) {
    if (exclusive && !logged) continue;
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    auto fail = [&](const std::string& reason) {
      why = reason;
      sqlite3_finalize(select);
      sqlite3_close(db);
      return false;
    };
    const std::string name = exclusive ? fileUri(path) : fileUri(path) + "?immutable=1";
    const int flags = SQLITE_OPEN_URI | (exclusive ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc == SQLITE_OK && exclusive) {
      sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      rc = runFixed(db, "PRAGMA locking_mode=EXCLUSIVE");
      if (rc == SQLITE_OK) rc = runFixed(db, "PRAGMA query_only=1");
    }
    if (rc != SQLITE_OK) {
      fail(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
      continue;
    }
    std::string check;
    if (runFixed(db, "PRAGMA quick_check", &check) != SQLITE_OK) {
      fail(sqlite3_errmsg(db));
      continue;
    }
    if (check != "ok") return fail("quick check: " + check);
    StoredValues values;
    if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM settings", -1, &select, nullptr) != SQLITE_OK ||
        readRows(select, values) != SQLITE_DONE) {
      fail(sqlite3_errmsg(db));
      continue;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    if (!exclusive && logged) log("settings: read %s without its write-ahead log; its newest values may be missing", path.c_str());
    out = std::move(values);
    return true;
  }
  return false;
}

int SqliteSettings::readRows(sqlite3_stmt* select, StoredValues& out) {
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const char* k = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
    std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    const int type = sqlite3_column_int(select, 1);
    const int valueType = sqlite3_column_type(select, 2);
    if ((type == kBool || type == kInt) && valueType == SQLITE_INTEGER) {
      const sqlite3_int64 n = sqlite3_column_int64(select, 2);
      if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max() &&
          (type == kInt || n == 0 || n == 1)) {
        out[key] = type == kBool ? StoredValue::ofBool(n != 0) : StoredValue::ofInt(static_cast<std::int32_t>(n));
        continue;
      }
    } else if (type == kText && valueType == SQLITE_TEXT) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(select, 2));
      out[key] = StoredValue::ofText(std::string(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(select, 2))));
      continue;
    }
    log("settings: ignoring the stored value of \"%s\": not a value this store writes", key.c_str());
  }
  return rc;
}

SqliteSettings::~SqliteSettings() { detach(); }

void SqliteSettings::detach() {
  sqlite3_finalize(upsert_);
  sqlite3_finalize(select_);
  upsert_ = select_ = nullptr;
  sqlite3_close(db_);
  db_ = nullptr;
  loaded_.clear();
}

int SqliteSettings::prepareStatements() {
  int rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO settings (key, type, value) VALUES (?1, ?2, ?3)", -1,
                              SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
  if (rc != SQLITE_OK) return rc;
  return sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &select_, nullptr);
}

SqliteSettings::Outcome SqliteSettings::attach(const std::string& path, std::string& why) {
  int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto fail = [&](int code) {
    why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    return isDamage(code) ? Outcome::Damaged : Outcome::Unusable;
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_extended_result_codes(db_, 0);
  sqlite3_busy_timeout(db_, kBusyMs);
  // Every check comes before anything is written, so a damaged file is kept
  // aside exactly as it was found.
  std::string check;
  if ((rc = runFixed(db_, "PRAGMA quick_check", &check)) != SQLITE_OK) return fail(rc);
  if (check != "ok") {
    why = "quick check: " + check;
    return Outcome::Damaged;
  }
  std::string tables;
  rc = runFixed(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'settings'", &tables);
  if (rc != SQLITE_OK) return fail(rc);
  const bool fresh = tables == "0";
  if (!fresh && (rc = prepareStatements()) != SQLITE_OK) return fail(rc);

  // Switching a new file to the write-ahead log needs the file to itself.
  // When another connection holds a write lock on it meanwhile (the other of
  // two launches setting the store up at once), SQLite answers "busy" at once
  // instead of waiting, so the switch is retried for the busy time-out.
  std::string mode;
  for (int waitedMs = 0; (rc = runFixed(db_, "PRAGMA journal_mode=WAL", &mode)) == SQLITE_BUSY && waitedMs < kBusyMs;
       waitedMs += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (rc != SQLITE_OK) return fail(rc);
  if (mode != "wal") {
    why = "no write-ahead log (journal mode " + mode + ")";
    return Outcome::Unusable;
  }
  if ((rc = runFixed(db_, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) return fail(rc);
  if (fresh) {
    // Another connection may have created the table since the count above
    // (two launches opening a new store at once): then it is used as it is.
    rc = runFixed(db_,
                  "CREATE TABLE IF NOT EXISTS settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                  "WITHOUT ROWID");
    if (rc != SQLITE_OK) return fail(rc);
    if ((rc = prepareStatements()) != SQLITE_OK) return fail(rc);
  }

  rc = readRows(select_, loaded_);
  sqlite3_finalize(select_);
  select_ = nullptr;
  if (rc != SQLITE_DONE) return fail(rc);
  return Outcome::Ok;
}

StoredValues SqliteSettings::load() { return std::move(loaded_); }

bool SqliteSettings::write(const std::string& key, const StoredValue& value) {
  sqlite3_reset(upsert_);
  sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
  switch (value.type) {
    case StoredValue::Type::Bool:
      sqlite3_bind_int(upsert_, 2, kBool);
      sqlite3_bind_int(upsert_, 3, value.number != 0);
      break;
    case StoredValue::Type::Int:
      sqlite3_bind_int(upsert_, 2, kInt);
      sqlite3_bind_int(upsert_, 3, value.number);
      break;
    case StoredValue::Type::Text:
      sqlite3_bind_int(upsert_, 2, kText);
      sqlite3_bind_text(upsert_, 3, value.text.data(), static_cast<int>(value.text.size()), SQLITE_STATIC);
      break;
  }
  const int rc = sqlite3_step(upsert_);
  sqlite3_reset(upsert_);
  sqlite3_clear_bindings(upsert_);
  if (rc != SQLITE_DONE) {
    log("settings: could not store \"%s\" (%s); it holds for this launch only", key.c_str(), sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

}  // namespace eng
