// A real HTTP server on 127.0.0.1 for the network tests, on a free port, in
// the test process on its own threads, plus a fixture that steps the engine
// while it waits.
#pragma once

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/engine.h"
#include "tests/harness/harness.h"

namespace nettest {

class LoopbackServer {
 public:
  LoopbackServer() {
    // Enough handler threads for every test's simultaneous requests.
    server_.new_task_queue = [] { return new httplib::ThreadPool(24); };
    // One request per connection: a kept-alive connection would hold a
    // handler thread, and so `stop`, for the keep-alive time-out.
    server_.set_keep_alive_max_count(1);
  }
  ~LoopbackServer() { stop(); }

  // Register handlers on http() first, then start.
  httplib::Server& http() { return server_; }
  void start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  void stop() {
    if (!thread_.joinable()) return;
    release();
    server_.stop();
    thread_.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Handlers: block until the server stops (a server that never answers).
  void hold() {
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [&] { return released_; });
  }
  // Handlers: wait until `n` requests have arrived here (or `limit` passes);
  // true when all of them were in at once.
  bool gather(int n, std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    wake_.notify_all();
    return wake_.wait_for(lock, limit, [&] { return arrived_ >= n || released_; }) && arrived_ >= n;
  }
  int arrived() {
    std::lock_guard lock(mutex_);
    return arrived_;
  }
  // Counts a request without waiting.
  void arrive() {
    std::lock_guard lock(mutex_);
    ++arrived_;
    wake_.notify_all();
  }

 private:
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    wake_.notify_all();
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  int arrived_ = 0;
};

// A port on loopback that nothing listens on.
inline int closedPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s);
  return ntohs(a.sin_port);
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Files in `dir` whose name contains ".part-" (a download's temporary file).
inline std::vector<std::string> partFiles(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().find(".part-") != std::string::npos) found.push_back(e.path().string());
  return found;
}

class NetworkTest : public harness::EngineTest {
 protected:
  // Steps the engine one frame at a time until `done` holds or `seconds` of
  // wall-clock time pass; returns whether it holds.
  bool stepUntil(const std::function<bool()>& done, double seconds = 3.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      eng::Engine::instance().step(harness::kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Steps for `seconds` of wall-clock time.
  void stepFor(double seconds) {
    stepUntil([] { return false; }, seconds);
  }

  // The server stops before the test's members go: its handlers use them.
  void TearDown() override {
    server.stop();
    harness::EngineTest::TearDown();
  }

  LoopbackServer server;
};

}  // namespace nettest
