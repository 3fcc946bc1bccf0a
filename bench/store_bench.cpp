// The settings store on its SQLite file.
//
// store_write: one write on the main thread, in microseconds. Each
// benchmark iteration times 101 single writes (alternating a boolean, an
// integer and a text, under keys like the game's) and reports their median.
//
// store_kill_cycles: 300 cycles of a child process writing numbered values
// until it is killed with SIGKILL at a random moment; after each, the store
// is reopened and every write the child had reported as returned must be
// there. Fails with an error line otherwise. Reports the time per cycle.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/storage/settings.h"

namespace {

std::string freshDir() {
  char templ[] = "/tmp/coral-bench-XXXXXX";
  const char* dir = mkdtemp(templ);
  return dir ? std::string(dir) + "/" : std::string("/tmp/");
}

void store_write(benchmark::State& state) {
  const std::string dir = freshDir();
  eng::Settings& s = eng::Settings::instance();
  if (!s.open(dir + "settings.db")) {
    state.SkipWithError("cannot open the store");
    return;
  }
  std::vector<double> us(101);
  std::int32_t n = 0;
  for (auto _ : state) {
    for (double& t : us) {
      const std::string key = "moregamelinkget" + std::to_string(n % 11);
      const auto start = std::chrono::steady_clock::now();
      switch (n % 3) {
        case 0: s.setBool("touchState", n & 4); break;
        case 1: s.setInt("HandPointerPosition", n); break;
        default: s.setString(key, "https://example.org/app?id=" + std::to_string(n)); break;
      }
      t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ++n;
    }
    std::nth_element(us.begin(), us.begin() + 50, us.end());
    state.SetIterationTime(us[50]);
  }
  s.useMemory();
  std::filesystem::remove_all(dir);
}
BENCHMARK(store_write)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5);

// One cycle as in the store tests: returns false (with `why`) when a write
// that had returned is missing after the kill.
bool killCycle(const std::string& path, std::string& why) {
  int fds[2];
  if (pipe(fds) != 0) { why = "pipe"; return false; }
  const pid_t pid = fork();
  if (pid < 0) { why = "fork"; return false; }
  if (pid == 0) {
    close(fds[0]);
    eng::Settings& s = eng::Settings::instance();
    if (!s.open(path)) _exit(3);
    for (std::int32_t i = s.getInt("count", -1) + 1;; ++i) {
      s.setInt("n" + std::to_string(i), i);
      s.setInt("count", i);
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(4);
    }
  }
  close(fds[1]);
  usleep(static_cast<useconds_t>(1000 + lrand48() % 30000));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  std::int32_t last = -1, n = 0;
  while (read(fds[0], &n, sizeof n) == sizeof n) last = n;
  close(fds[0]);
  if (!WIFSIGNALED(status)) { why = "the writer ended by itself"; return false; }
  eng::Settings& s = eng::Settings::instance();
  s.useMemory();
  if (!s.open(path)) { why = "reopen failed"; return false; }
  bool ok = s.getInt("count", -1) >= last;
  for (std::int32_t i = 0; i <= last && ok; ++i) ok = s.getInt("n" + std::to_string(i), -1) == i;
  if (!ok) why = "a write that had returned is missing (last reported " + std::to_string(last) + ")";
  s.useMemory();
  return ok;
}

void store_kill_cycles(benchmark::State& state) {
  const std::string dir = freshDir();
  srand48(7);
  eng::setLogToStderr(false);
  eng::Settings::instance().useMemory();
  for (auto _ : state) {
    std::string why;
    if (!killCycle(dir + "settings.db", why)) {
      state.SkipWithError(why.c_str());
      break;
    }
  }
  eng::setLogToStderr(true);
  std::error_code ec;
  if (std::filesystem::exists(dir)) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().filename().string().find(".damaged-") != std::string::npos) state.SkipWithError("the store was damaged");
  }
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(store_kill_cycles)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace
