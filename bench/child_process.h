// Child processes for the whole-program figures: the runner or the sample
// promotion server started with arguments and an environment, standard
// output read through a pipe, and the exit with its resource use.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class ChildProcess {
 public:
  // Starts `args` (args[0] is the program's path) with the current
  // environment less DISPLAY and WAYLAND_DISPLAY, plus `extraEnv`. Standard
  // error goes to /dev/null.
  ChildProcess(std::vector<std::string> args, std::vector<std::string> extraEnv);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  // The next line of standard output without its newline; false at its end.
  bool readLine(std::string& line);
  // Waits for the exit; its status (-1 when killed) and resource use.
  int wait(rusage* use = nullptr);
  // The child's peak resident memory in kilobytes, as last seen in its
  // /proc status while wait() ran (sampled every millisecond until the exit;
  // the kernel's own figure for a spawned child also counts the parent).
  long peakResidentKb() const { return peakKb_; }
  void terminate();

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool waited_ = false;
  long peakKb_ = 0;
};

}  // namespace bench
