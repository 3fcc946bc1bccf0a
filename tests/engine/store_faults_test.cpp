// The settings store when its file calls fail: an SQLite VFS wraps the real
// one and fails every call from the N-th on, for N rising until the
// operation completes, and afterwards the store must reopen with the old or
// the new value, never damaged. The same wrapper stands in for a read-only
// directory and a full disk, where the store must still read what it holds.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/settings.h"
#include "tests/harness/harness.h"

namespace {

namespace fs = std::filesystem;
using eng::Settings;

// --- a VFS that fails on demand -------------------------------------------------

enum class Fault {
  None,
  FromCall,     // every counted file call from the N-th on fails
  ReadOnlyDir,  // no file can be made or deleted; the store file itself is writable
  FullDisk,     // nothing can be written or grown
};

struct FaultState {
  Fault fault = Fault::None;
  long calls = 0;
  long failFrom = 0;
  bool tripped = false;
};
FaultState faults;

sqlite3_vfs* realVfs = nullptr;

struct WrappedFile {
  sqlite3_file base;
  sqlite3_file* real;  // the real VFS's file, right behind this struct
};

sqlite3_file* realOf(sqlite3_file* f) { return reinterpret_cast<WrappedFile*>(f)->real; }

// Counts the call; true when it must fail.
bool failNow() {
  ++faults.calls;
  if (faults.fault != Fault::FromCall || faults.calls < faults.failFrom) return false;
  faults.tripped = true;
  return true;
}

int fileClose(sqlite3_file* f) {
  sqlite3_file* real = realOf(f);
  const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  return rc;
}
int fileRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
  if (failNow()) return SQLITE_IOERR_READ;
  return realOf(f)->pMethods->xRead(realOf(f), p, n, at);
}
int fileWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
  if (failNow()) return SQLITE_IOERR_WRITE;
  if (faults.fault == Fault::FullDisk) return SQLITE_FULL;
  return realOf(f)->pMethods->xWrite(realOf(f), p, n, at);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size) {
  if (failNow()) return SQLITE_IOERR_TRUNCATE;
  return realOf(f)->pMethods->xTruncate(realOf(f), size);
}
int fileSync(sqlite3_file* f, int flags) {
  if (failNow()) return SQLITE_IOERR_FSYNC;
  return realOf(f)->pMethods->xSync(realOf(f), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size) {
  if (failNow()) return SQLITE_IOERR_FSTAT;
  return realOf(f)->pMethods->xFileSize(realOf(f), size);
}
int fileLock(sqlite3_file* f, int level) {
  if (failNow()) return SQLITE_IOERR_LOCK;
  return realOf(f)->pMethods->xLock(realOf(f), level);
}
int fileUnlock(sqlite3_file* f, int level) { return realOf(f)->pMethods->xUnlock(realOf(f), level); }
int fileCheckReserved(sqlite3_file* f, int* out) {
  if (failNow()) return SQLITE_IOERR_CHECKRESERVEDLOCK;
  return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
}
int fileControl(sqlite3_file* f, int op, void* arg) { return realOf(f)->pMethods->xFileControl(realOf(f), op, arg); }
int fileSectorSize(sqlite3_file* f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); }
int fileDevice(sqlite3_file* f) { return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f)); }
int fileShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out) {
  if (failNow()) return SQLITE_IOERR_SHMMAP;
  // What the real VFS answers when the "-shm" file cannot be made, or not
  // grown on a full disk.
  if (faults.fault == Fault::ReadOnlyDir) return SQLITE_CANTOPEN;
  if (faults.fault == Fault::FullDisk) return SQLITE_IOERR_SHMSIZE;
  return realOf(f)->pMethods->xShmMap(realOf(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags) {
  // Unlocking always goes through, as with xUnlock.
  if ((flags & SQLITE_SHM_LOCK) && failNow()) return SQLITE_IOERR_SHMLOCK;
  return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); }
int fileShmUnmap(sqlite3_file* f, int deleteFlag) { return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag); }
int fileFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
  return realOf(f)->pMethods->xFetch(realOf(f), at, n, out);
}
int fileUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) { return realOf(f)->pMethods->xUnfetch(realOf(f), at, p); }

const sqlite3_io_methods kWrappedMethods = {
    3,           fileClose,         fileRead,       fileWrite,     fileTruncate,   fileSync,
    fileSize,    fileLock,          fileUnlock,     fileCheckReserved, fileControl, fileSectorSize,
    fileDevice,  fileShmMap,        fileShmLock,    fileShmBarrier, fileShmUnmap,  fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  auto* w = reinterpret_cast<WrappedFile*>(f);
  w->base.pMethods = nullptr;
  w->real = reinterpret_cast<sqlite3_file*>(w + 1);
  if (failNow()) return SQLITE_CANTOPEN;
  struct stat st{};
  if (faults.fault == Fault::ReadOnlyDir && name && stat(name, &st) != 0) return SQLITE_CANTOPEN;
  const int rc = realVfs->xOpen(realVfs, name, w->real, flags, outFlags);
  if (rc != SQLITE_OK) return rc;
  w->base.pMethods = &kWrappedMethods;
  return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) {
  if (failNow() || faults.fault == Fault::ReadOnlyDir) return SQLITE_IOERR_DELETE;
  return realVfs->xDelete(realVfs, name, syncDir);
}

// Makes the wrapper SQLite's default VFS for the test's life.
class WrappedVfs {
 public:
  WrappedVfs() {
    realVfs = sqlite3_vfs_find(nullptr);
    vfs_ = *realVfs;
    vfs_.zName = "coral-faults";
    vfs_.szOsFile = static_cast<int>(sizeof(WrappedFile)) + realVfs->szOsFile;
    vfs_.xOpen = vfsOpen;
    vfs_.xDelete = vfsDelete;
    vfs_.pNext = nullptr;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~WrappedVfs() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(realVfs, 1);
  }

 private:
  sqlite3_vfs vfs_{};
};

// --- the tests ------------------------------------------------------------------------

class StoreFaults : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    faults = {};
    store().useMemory();
  }
  void TearDown() override {
    faults = {};
    store().useMemory();
    EngineTest::TearDown();
  }
  static Settings& store() { return Settings::instance(); }
  static void with(Fault f, long from = 0) { faults = {f, 0, from, false}; }
  // Store files moved aside as damaged in `dir`.
  static int damagedFiles(const std::string& dir) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().find(".damaged-") != std::string::npos;
    return n;
  }
  WrappedVfs vfs_;
};

TEST_F(StoreFaults, AFailingFileCallNeverDamagesTheStore) {
  struct Operation {
    const char* what;
    bool existing;  // the store holds "level" = 1 before the operation
  };
  for (const Operation& op : {Operation{"first launch", false}, Operation{"later launch", true}}) {
    SCOPED_TRACE(op.what);
    bool completed = false;
    long n = 1;
    for (; !completed && n < 5000; ++n) {
      SCOPED_TRACE(n);
      const std::string dir = writableDir() + op.what + std::to_string(n) + "/";
      fs::create_directories(dir);
      const std::string path = dir + "settings.db";
      if (op.existing) {
        ASSERT_TRUE(store().open(path));
        store().setInt("level", 1);
        store().useMemory();
      }
      // The launch under faults: open, write the new value, close.
      with(Fault::FromCall, n);
      store().open(path);
      store().setInt("level", 2);
      EXPECT_EQ(store().getInt("level"), 2) << "a launch keeps what it wrote, in memory at least";
      store().useMemory();
      completed = !faults.tripped;
      with(Fault::None);

      clearLog();
      ASSERT_TRUE(store().open(path)) << "the store cannot be used after the faults";
      const std::int32_t level = store().getInt("level", -1);
      EXPECT_TRUE(level == (op.existing ? 1 : -1) || level == 2) << level;
      EXPECT_TRUE(!completed || level == 2) << level;
      EXPECT_EQ(damagedFiles(dir), 0);
      EXPECT_FALSE(loggedContaining("damaged"));
      store().useMemory();
    }
    EXPECT_TRUE(completed) << "the operation never completed";
    std::printf("[ store faults ] %s: the operation completes from %ld file calls\n", op.what, n - 1);
  }
}

// A store in `dir` + "killed/" whose newest values are still in its
// write-ahead log (the last launch was killed), or with `killed` false one
// closed as usual, whose log is folded in and gone.
void makeKilledStore(const std::string& dir, bool killed = true) {
  const std::string path = dir + "settings.db";
  // A second connection keeps the log from being folded in when the store
  // closes, as a killed process leaves it.
  sqlite3* holder = nullptr;
  ASSERT_TRUE(Settings::instance().open(path));
  ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "SELECT count(*) FROM settings", nullptr, nullptr, nullptr), SQLITE_OK);
  Settings::instance().setBool("soundState", false);
  Settings::instance().setInt("level", 3);
  Settings::instance().setString("name", "coral");
  Settings::instance().useMemory();
  if (!killed) sqlite3_close(holder);  // the last connection folds the log in
  const std::string copy = dir + "killed/";
  fs::create_directories(copy);
  fs::copy_file(path, copy + "settings.db");
  ASSERT_EQ(fs::exists(path + "-wal"), killed);
  if (killed) {
    ASSERT_GT(fs::file_size(path + "-wal"), 0u);
    fs::copy_file(path + "-wal", copy + "settings.db-wal");
    sqlite3_close(holder);
  }
}

TEST_F(StoreFaults, AReadOnlyPlaceOrAFullDiskStillGivesTheStoredValues) {
  for (int round = 0; round < 4; ++round) {
    const Fault f = round % 2 ? Fault::FullDisk : Fault::ReadOnlyDir;
    const bool killed = round < 2;
    const std::string what = std::string(f == Fault::ReadOnlyDir ? "read-only" : "full") + (killed ? "-killed" : "");
    SCOPED_TRACE(what);
    const std::string dir = writableDir() + what + "/";
    fs::create_directories(dir);
    makeKilledStore(dir, killed);
    const std::string path = dir + "killed/settings.db";

    clearLog();
    with(f);
    EXPECT_FALSE(store().open(path));
    EXPECT_TRUE(loggedContaining("settings: cannot write the store file " + path)) << logLines().back();
    EXPECT_TRUE(loggedContaining("using its 3 stored values, changes hold for this launch only"));
    EXPECT_FALSE(loggedContaining("without its write-ahead log"));
    EXPECT_FALSE(store().getBool("soundState", true));
    EXPECT_EQ(store().getInt("level"), 3);
    EXPECT_EQ(store().getString("name"), "coral");
    store().setInt("level", 4);  // held in memory for the launch
    EXPECT_EQ(store().getInt("level"), 4);
    store().useMemory();

    // Once the place can be written again, nothing was lost or damaged.
    with(Fault::None);
    ASSERT_TRUE(store().open(path));
    EXPECT_EQ(store().getInt("level"), 3);
    EXPECT_FALSE(store().getBool("soundState", true));
    EXPECT_EQ(damagedFiles(dir + "killed/"), 0);
    store().useMemory();
  }
}

// The same in a directory that is really read-only. Root writes anywhere,
// so as root the check runs in a child process as an ordinary user.
TEST_F(StoreFaults, ARealReadOnlyDirectoryStillGivesTheStoredValues) {
  char templ[] = "/tmp/coral-readonly-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = std::string(templ) + "/";
  makeKilledStore(dir);
  const std::string killed = dir + "killed/";
  const uid_t user = geteuid() == 0 ? 65534 : geteuid();  // "nobody" when root
  for (const std::string& p : {dir, killed, killed + "settings.db", killed + "settings.db-wal"})
    ASSERT_EQ(chown(p.c_str(), user, static_cast<gid_t>(-1)), 0) << p;
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(killed.c_str(), 0555), 0);
  auto check = [&] {
    if (geteuid() == 0 && setuid(user) != 0) std::_Exit(3);
    if (access(killed.c_str(), W_OK) == 0) std::_Exit(4);  // not read-only after all
    const bool opened = Settings::instance().open(killed + "settings.db");
    const bool values = Settings::instance().getInt("level") == 3 && !Settings::instance().getBool("soundState", true);
    Settings::instance().useMemory();
    std::_Exit(!opened && values ? 0 : 1);
  };
  EXPECT_EXIT(check(), ::testing::ExitedWithCode(0), "");
  chmod(killed.c_str(), 0755);
  fs::remove_all(dir);
}

}  // namespace
