#include "tests/harness/kill_cycle.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "engine/storage/settings.h"

namespace harness {

int killCycle(const std::string& path, std::string& failure) {
  int fds[2];
  if (pipe(fds) != 0) { failure = "pipe"; return 0; }
  const pid_t pid = fork();
  if (pid < 0) { failure = "fork"; return 0; }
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
  // The kill comes at a random moment after the first write has returned,
  // so every cycle checks some writes however slowly the writer starts
  // (under an emulator opening the store can take longer than the delay).
  std::int32_t last = -1, n = 0;
  int reported = 0;
  if (read(fds[0], &n, sizeof n) == sizeof n) { last = n; ++reported; }
  usleep(static_cast<useconds_t>(2000 + lrand48() % 40000));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (read(fds[0], &n, sizeof n) == sizeof n) { last = n; ++reported; }
  close(fds[0]);
  if (!WIFSIGNALED(status)) { failure = "the writer ended by itself"; return reported; }
  eng::Settings& s = eng::Settings::instance();
  s.useMemory();
  if (!s.open(path)) { failure = "reopen failed"; return reported; }
  if (s.getInt("count", -1) < last) failure = "count " + std::to_string(s.getInt("count", -1)) + " < " + std::to_string(last);
  for (std::int32_t i = 0; i <= last && failure.empty(); ++i)
    if (s.getInt("n" + std::to_string(i), -1) != i) failure = "lost n" + std::to_string(i);
  s.useMemory();
  return reported;
}

}  // namespace harness
