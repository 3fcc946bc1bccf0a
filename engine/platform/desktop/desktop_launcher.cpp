#include "engine/platform/desktop/desktop_launcher.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace eng {

bool DesktopLauncher::launch(const std::string& address) {
  // Everything the children need is made before fork: after it only
  // async-signal-safe calls are allowed.
  std::string program = program_, argument = address;
  char* const argv[] = {program.data(), argument.data(), nullptr};
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return false;
  // The opener must get nothing of the game's but the three standard
  // streams: no sockets of transfers in flight, no store file, no log file.
  // Most libraries do not open with close-on-exec, so the child marks every
  // other descriptor itself; the fallback walks up to the limit read here.
  rlimit limit{};
  const int highest = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                          ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536))
                          : 65536;

  // Fork twice so the opener is adopted by init and never left a zombie
  // of the game; the middle child exits at once and is reaped here.
  const pid_t middle = fork();
  if (middle < 0) {
    close(ready[0]);
    close(ready[1]);
    return false;
  }
  if (middle == 0) {
    close(ready[0]);
    const pid_t opener = fork();
    if (opener == 0) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
      }
      if (syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC) != 0)
        for (int fd = 3; fd < highest; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
      execvp(argv[0], argv);
      // Tell the game that exec failed (the pipe closes on a good exec).
      const char failed = 1;
      [[maybe_unused]] ssize_t n = write(ready[1], &failed, 1);
      _exit(127);
    }
    _exit(opener < 0 ? 1 : 0);
  }
  close(ready[1]);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  char failed = 0;
  ssize_t n;
  while ((n = read(ready[0], &failed, 1)) < 0 && errno == EINTR) {
  }
  close(ready[0]);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0;
}

}  // namespace eng
