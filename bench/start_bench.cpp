// Cold start: the desktop runner started headless as a new process, from
// the moment before it is spawned to its first drawn frame (the runner
// prints the steady clock then). A fresh writable directory each time, so
// the store is created as on a first launch.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

// Nanoseconds from just before the spawn to the child's first frame, or -1.
long long startOnce(const std::string& writable) {
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0, 0);
  const std::string content = bench::contentDir();
  std::vector<std::string> args = {CORAL_DESKTOP_BIN, "--headless", "--first-frame-clock", "--seconds", "0.1",
                                   "--content", content, "--writable-dir", writable,
                                   // A closed loopback port: no name lookup at start.
                                   "--promotion-url", "http://127.0.0.1:9"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const auto before = std::chrono::steady_clock::now().time_since_epoch();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  long long result = -1;
  if (spawned == 0) {
    FILE* in = fdopen(out[0], "r");
    char line[256];
    long long at = 0;
    while (in && std::fgets(line, sizeof line, in))
      if (std::sscanf(line, "first frame at %lld ns", &at) == 1) {
        result = at - std::chrono::duration_cast<std::chrono::nanoseconds>(before).count();
        break;
      }
    if (in) std::fclose(in);
    waitpid(pid, nullptr, 0);
  } else {
    close(out[0]);
  }
  return result;
}

}  // namespace

static void cold_start_ms(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("coral-cold-start-" + std::to_string(getpid()));
  int run = 0;
  for (auto _ : state) {
    const fs::path writable = root / std::to_string(run++);
    fs::create_directories(writable);
    const long long ns = startOnce(writable.string());
    if (ns < 0) {
      state.SkipWithError("the runner did not report its first frame");
      break;
    }
    state.SetIterationTime(double(ns) / 1e9);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(cold_start_ms)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10)->Repetitions(3);
