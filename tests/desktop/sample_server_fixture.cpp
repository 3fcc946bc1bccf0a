/*
 * Forks a python3 server with its stdout on a pipe, blocks until the first line arrives and takes
 * the address from it; the destructor ends and reaps that child.
 */
#include "tests/desktop/sample_server_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace desktoptest {

SampleServer::SampleServer(const std::string& record) {
  int out[2];
  if (::pipe(out) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    if (record.empty())
      ::execlp("python3", "python3", CORAL_SOURCE_DIR "/tools/promotion-server", "--dir", CORAL_PROMOTION_SAMPLE,
               static_cast<char*>(nullptr));
    else
      ::execlp("python3", "python3", CORAL_SOURCE_DIR "/tools/promotion-server", "--dir", CORAL_PROMOTION_SAMPLE,
               "--record", record.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The first line is "promotion server: http://127.0.0.1:PORT".
  std::string line;
  char c;
  while (line.size() < 200 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(out[0]);
  const std::string prefix = "promotion server: ";
  // A child that exits before printing the prefix ends the pipe, so address_ stays empty while
  // pid_ remains set for the destructor.
  if (line.rfind(prefix, 0) == 0) address_ = line.substr(prefix.size());
}

SampleServer::~SampleServer() {
  // After a failed pipe or fork pid_ is -1, and kill(-1) would signal every process this user may
  // signal.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

}  // namespace desktoptest
