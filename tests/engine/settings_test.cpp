// The settings store on its SQLite file: defaults, round trips, the type
// rule, persistence, hostile keys, damaged files, and writes that survive a
// SIGKILL of the writing process.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/storage/settings.h"
#include "tests/harness/harness.h"
#include "tests/harness/kill_cycle.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;

class SettingsTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Settings::instance().useMemory();
    path_ = writableDir() + "settings.db";
  }
  void TearDown() override {
    Settings::instance().useMemory();
    EngineTest::TearDown();
  }
  Settings& store() { return Settings::instance(); }
  void reopen() {
    store().useMemory();
    ASSERT_TRUE(store().open(path_));
  }
  // Files in the writable directory whose name starts with `prefix`.
  std::vector<std::string> filesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(writableDir()))
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path().string());
    return out;
  }
  std::string path_;
};

TEST_F(SettingsTest, AbsentKeysReadAsTheDefaultTheReaderNames) {
  ASSERT_TRUE(store().open(path_));
  EXPECT_STREQ(store().backendName(), "sqlite");
  EXPECT_TRUE(store().getBool("soundState", true));
  EXPECT_FALSE(store().getBool("soundState"));
  EXPECT_EQ(store().getInt("load", 5), 5);
  EXPECT_EQ(store().getInt("load"), 0);
  EXPECT_EQ(store().getString("gameName0", "NULL"), "NULL");
  EXPECT_EQ(store().getString("gameName0"), "");
  EXPECT_FALSE(store().has("soundState"));
}

TEST_F(SettingsTest, EachTypeRoundTripsAndSurvivesAReopen) {
  const std::string bytes("a\0b\xc3\xa9\n", 6);  // an embedded NUL, UTF-8, a newline
  ASSERT_TRUE(store().open(path_));
  store().setBool("t", true);
  store().setBool("f", false);
  store().setInt("min", std::numeric_limits<std::int32_t>::min());
  store().setInt("max", std::numeric_limits<std::int32_t>::max());
  store().setInt("zero", 0);
  store().setString("empty", "");
  store().setString("bytes", bytes);
  store().setString("over", "first");
  store().setString("over", "second");
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "before reopen" : "after reopen");
    EXPECT_TRUE(store().getBool("t", false));
    EXPECT_FALSE(store().getBool("f", true));
    EXPECT_EQ(store().getInt("min", 1), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(store().getInt("max", 1), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(store().getInt("zero", 1), 0);
    EXPECT_EQ(store().getString("empty", "x"), "");
    EXPECT_EQ(store().getString("bytes"), bytes);
    EXPECT_EQ(store().getString("over"), "second");
    reopen();
  }
  EXPECT_EQ(store().dump().size(), 8u);
  store().useMemory();
  ASSERT_TRUE(store().openInWritableDir());  // the same file
  EXPECT_EQ(store().path(), path_);
  EXPECT_EQ(store().getString("over"), "second");
}

// The rule: a read with another type than the key was written with returns
// the reader's default and keeps the stored value; a write with another type
// replaces value and type.
TEST_F(SettingsTest, ReadingWithAnotherTypeGivesTheDefaultAndKeepsTheValue) {
  ASSERT_TRUE(store().open(path_));
  store().setBool("b", true);
  store().setInt("i", 1);
  store().setString("s", "1");
  EXPECT_EQ(store().getInt("b", 7), 7);
  EXPECT_EQ(store().getString("b", "d"), "d");
  EXPECT_FALSE(store().getBool("i", false));
  EXPECT_EQ(store().getString("i", "d"), "d");
  EXPECT_FALSE(store().getBool("s", false));
  EXPECT_EQ(store().getInt("s", 7), 7);
  reopen();
  EXPECT_TRUE(store().getBool("b", false));
  EXPECT_EQ(store().getInt("i", 0), 1);
  EXPECT_EQ(store().getString("s"), "1");

  store().setString("b", "now text");
  reopen();
  EXPECT_EQ(store().getString("b"), "now text");
  EXPECT_TRUE(store().getBool("b", true));  // the boolean is gone
}

TEST_F(SettingsTest, KeysAndValuesWithQuotesAndSqlAreStoredVerbatim) {
  const std::vector<std::string> hostile = {
      "x'); DROP TABLE settings; --",
      "\"quoted\" and 'single'",
      "moregamelinkget1' OR '1'='1",
      "%s%n?1 :key @v $v",
  };
  ASSERT_TRUE(store().open(path_));
  store().setString("keep", "me");
  for (size_t i = 0; i < hostile.size(); ++i) store().setString("moregameName" + hostile[i], hostile[i] + "#" + std::to_string(i));
  reopen();
  EXPECT_EQ(store().getString("keep"), "me");
  for (size_t i = 0; i < hostile.size(); ++i)
    EXPECT_EQ(store().getString("moregameName" + hostile[i]), hostile[i] + "#" + std::to_string(i)) << hostile[i];
  EXPECT_EQ(store().dump().size(), hostile.size() + 1);
}

// A store file that cannot be used: the game starts on defaults, the file is
// kept aside byte for byte, and one log line says so.
TEST_F(SettingsTest, ADamagedFileIsKeptAsideAndTheStoreStartsFresh) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
  };
  const std::vector<Case> cases = {
      {"not a database",
       [](const std::string& p) { std::ofstream(p, std::ios::binary) << "this is not a settings file\n" << std::string(5000, 'x'); }},
      {"a database of another shape",
       [](const std::string& p) {
         sqlite3* db = nullptr;
         sqlite3_open(p.c_str(), &db);
         sqlite3_exec(db, "CREATE TABLE settings (name TEXT, other BLOB)", nullptr, nullptr, nullptr);
         sqlite3_close(db);
       }},
      {"a store with its pages overwritten",
       [](const std::string& p) {
         {
           sqlite3* db = nullptr;
           sqlite3_open(p.c_str(), &db);
           sqlite3_exec(db, "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID",
                        nullptr, nullptr, nullptr);
           for (int i = 0; i < 400; ++i) {
             const std::string sql = "INSERT INTO settings VALUES ('key" + std::to_string(i) + "', 2, '" + std::string(100, 'v') + "')";
             sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
           }
           sqlite3_close(db);
         }
         std::fstream f(p, std::ios::binary | std::ios::in | std::ios::out);
         f.seekp(4096 + 8);  // inside the second page, past its header
         const std::string junk(3 * 4096, '\x5a');
         f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().useMemory();
    for (const auto& old : fs::directory_iterator(writableDir())) fs::remove(old.path());
    c.damage(path_);
    std::string before;
    {
      std::ifstream in(path_, std::ios::binary);
      before.assign(std::istreambuf_iterator<char>(in), {});
    }
    clearLog();
    ASSERT_TRUE(store().open(path_));
    EXPECT_TRUE(store().dump().empty());
    EXPECT_TRUE(store().getBool("soundState", true));
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_NE(logLines()[0].find("damaged"), std::string::npos) << logLines()[0];
    const auto aside = filesStarting("settings.db.damaged-");
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream in(aside[0], std::ios::binary);
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(kept.size(), before.size());
    EXPECT_TRUE(kept == before) << "the file kept aside differs from the damaged one";
    // The fresh store works and persists.
    store().setBool("cookiesShow", true);
    reopen();
    EXPECT_TRUE(store().getBool("cookiesShow", false));
  }
}

TEST_F(SettingsTest, ARowThisStoreNeverWritesIsSkippedWithALogLine) {
  ASSERT_TRUE(store().open(path_));
  store().setInt("good", 3);
  store().useMemory();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO settings VALUES ('big', 1, 5000000000), ('odd', 9, 'x'), ('bool', 0, 7)",
                         nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  clearLog();
  ASSERT_TRUE(store().open(path_));
  EXPECT_EQ(store().getInt("good"), 3);
  EXPECT_EQ(store().getInt("big", -1), -1);
  EXPECT_FALSE(store().has("odd"));
  EXPECT_FALSE(store().getBool("bool", false));
  EXPECT_EQ(logLines().size(), 3u);
  EXPECT_TRUE(filesStarting("settings.db.damaged-").empty());
}

// The writable directory deleted while the game runs: the next write finds
// the file gone, makes the directory and the file again with every value
// held, says so once, and nothing written before or after is lost.
TEST_F(SettingsTest, AStoreDeletedWithItsDirectoryIsMadeAgainWithEveryValue) {
  const std::string dir = writableDir() + "gone/";
  fs::create_directories(dir);
  path_ = dir + "settings.db";
  ASSERT_TRUE(store().open(path_));
  store().setBool("soundState", false);
  store().setString("gameName0", "kept");
  fs::remove_all(dir);
  store().setInt("HandPointerPosition", 3);
  store().setBool("cookiesShow", true);
  const auto said = std::count_if(logLines().begin(), logLines().end(), [&](const std::string& l) {
    return l.find("settings: the store file " + path_ + " was gone; made it again") != std::string::npos;
  });
  EXPECT_EQ(said, 1);
  reopen();
  EXPECT_FALSE(store().getBool("soundState", true));
  EXPECT_EQ(store().getString("gameName0"), "kept");
  EXPECT_EQ(store().getInt("HandPointerPosition"), 3);
  EXPECT_TRUE(store().getBool("cookiesShow"));
}

TEST_F(SettingsTest, AnUnusablePlaceKeepsValuesInMemoryForTheLaunch) {
  clearLog();
  EXPECT_FALSE(store().open(writableDir() + "no/such/dir/settings.db"));
  EXPECT_STREQ(store().backendName(), "memory");
  EXPECT_TRUE(loggedContaining("cannot use the store file"));
  store().setInt("HandPointerPosition", 1);
  EXPECT_EQ(store().getInt("HandPointerPosition"), 1);
}

// Two launches opening a new store at once: the one that finds no table yet
// while the other is creating it must use the other's store, not take it for
// damaged and move it aside with the values already written into it.
TEST_F(SettingsTest, AStoreCreatedByAnotherConnectionMeanwhileIsUsedNotMovedAside) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "PRAGMA journal_mode=WAL; BEGIN IMMEDIATE;"
                         "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
                         "INSERT INTO settings VALUES ('soundState', 0, 1)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  // The other side commits while this open waits for the write lock.
  std::thread committer([other] {
    usleep(300 * 1000);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  clearLog();
  const bool opened = store().open(path_);
  committer.join();
  sqlite3_close(other);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(filesStarting("settings.db.damaged-").empty());
  EXPECT_FALSE(loggedContaining("damaged"));
  EXPECT_TRUE(store().getBool("soundState", false));
  store().setInt("load", 2);
  reopen();
  EXPECT_TRUE(store().getBool("soundState", false));
  EXPECT_EQ(store().getInt("load"), 2);
}

// Switching a new file to the write-ahead log needs it to itself for a
// moment; another connection writing to it then (the other of two launches
// setting the store up at once) is waited for, not taken as "no store".
TEST_F(SettingsTest, OpeningANewFileWaitsForAnotherConnectionsWrite) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  // The commit must wait for the store's reads like any writer, not fail
  // at once and leave the lock held.
  sqlite3_busy_timeout(other, 2000);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread committer([other] {
    usleep(300 * 1000);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  const bool opened = store().open(path_);
  committer.join();
  sqlite3_close(other);
  ASSERT_TRUE(opened);
  EXPECT_STREQ(store().backendName(), "sqlite");
  store().setInt("load", 2);
  reopen();
  EXPECT_EQ(store().getInt("load"), 2);
  EXPECT_TRUE(filesStarting("settings.db.damaged-").empty());
}

// A few cycles here; bench/store_bench.cpp runs some hundreds
// (store_kill_cycles).
// A new file whose write lock another connection never lets go: each try
// to switch it to the write-ahead log waits out the busy time-out, and the
// tries used to be counted, not timed (200 tries of 2 s). Opening gives up
// after the busy time-out and the launch goes on in memory.
TEST_F(SettingsTest, AWriteLockNeverReleasedDoesNotHoldTheLaunch) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; CREATE TABLE other (x)", nullptr, nullptr, nullptr), SQLITE_OK);
  clearLog();
  EXPECT_FALSE(store().open(path_));
  EXPECT_STREQ(store().backendName(), "memory");
  EXPECT_TRUE(loggedContaining("settings: cannot use the store file"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  reopen();
  EXPECT_STREQ(store().backendName(), "sqlite");
  EXPECT_TRUE(filesStarting("settings.db.damaged-").empty());
}

TEST_F(SettingsTest, EveryWriteThatReturnedSurvivesASigkill) {
  int total = 0;
  for (int cycle = 0; cycle < 4; ++cycle) {
    std::string failure;
    total += harness::killCycle(path_, failure);
    ASSERT_EQ(failure, "") << "cycle " << cycle;
  }
  EXPECT_GT(total, 0);
  EXPECT_TRUE(filesStarting("settings.db.damaged-").empty());
}

}  // namespace
