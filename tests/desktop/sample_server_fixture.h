// The sample promotion server (tools/promotion-server) as a child process
// on a free loopback port, for tests that run the game against it.
#pragma once

#include <sys/types.h>

#include <string>

namespace desktoptest {

class SampleServer {
 public:
  // Starts the server on the sample this build made; address() is empty
  // when it did not start. With `record`, the server appends each request's
  // line and headers to that file.
  explicit SampleServer(const std::string& record = "");
  // Stops it.
  ~SampleServer();
  SampleServer(const SampleServer&) = delete;
  SampleServer& operator=(const SampleServer&) = delete;

  // "http://127.0.0.1:PORT".
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

}  // namespace desktoptest
