/*
 * Spawns a program with its standard output on a pipe, for callers to read by line before
 * collecting the exit. Reading comes first, since wait() discards whatever output is left. Without
 * a started child, reading yields false and waiting -1. The destructor stops and reaps a child
 * nobody waited for.
 */
#include "bench/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace bench {

ChildProcess::ChildProcess(std::vector<std::string> args, std::vector<std::string> extraEnv) {
  int out[2];
  if (args.empty() || pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "WAYLAND_DISPLAY=", 16) != 0)
      extraEnv.emplace_back(*e);
  // Pointers are taken only once extraEnv is complete, because growing it can move the strings.
  std::vector<char*> envp;
  for (std::string& e : extraEnv) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held this write end, readLine() would never see the end of output.
  close(out[1]);
  if (pid_ > 0) out_ = fdopen(out[0], "r");
  else close(out[0]);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !waited_) {
    terminate();
    wait();
  }
  if (out_) std::fclose(out_);
}

// Output "a\n\nb" gives "a", an empty line and "b", then false.
bool ChildProcess::readLine(std::string& line) {
  line.clear();
  if (!out_) return false;
  for (int c; (c = std::fgetc(out_)) != EOF;) {
    if (c == '\n') return true;
    line += char(c);
  }
  return !line.empty();
}

namespace {

// VmHWM of a live process, in kilobytes; 0 once it is gone.
long residentHighWaterKb(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
  FILE* f = std::fopen(path, "r");
  if (!f) return 0;
  long kb = 0;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
  std::fclose(f);
  return kb;
}

}  // namespace

int ChildProcess::wait(rusage* use) {
  if (pid_ <= 0 || waited_) return -1;
  // Standard output is drained as it comes, so a child that writes a lot
  // never blocks, while its memory is sampled.
  if (out_) fcntl(fileno(out_), F_SETFL, fcntl(fileno(out_), F_GETFL) | O_NONBLOCK);
  int status = 0;
  rusage ru{};
  for (;;) {
    if (out_) {
      char sink[4096];
      // An empty pipe gives -1 rather than blocking, which ends the drain.
      while (read(fileno(out_), sink, sizeof sink) > 0) {
      }
    }
    // Sampled before wait4, as reaping removes the /proc entry.
    peakKb_ = std::max(peakKb_, residentHighWaterKb(pid_));
    const pid_t done = wait4(pid_, &status, WNOHANG, &ru);
    if (done == pid_) break;
    if (done < 0) return -1;
    usleep(1000);
  }
  waited_ = true;
  if (use) *use = ru;
  // Exit code 3 returns 3; death by SIGTERM returns -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::terminate() {
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (pid_ > 0 && !waited_) kill(pid_, SIGTERM);
}

}  // namespace bench
