// The log call and its sink: a sink may log, wait for another thread that
// logs, and replace itself, without the log locking up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "tests/harness/harness.h"

namespace {

class LogTest : public harness::EngineTest {
 protected:
  void TearDown() override {
    eng::setLogFile("");
    EngineTest::TearDown();
  }
  // Runs `body` on its own thread; a log that locks up ends the test run
  // (the stuck thread could never be joined).
  static void withinSeconds(double seconds, const std::function<void()>& body) {
    std::packaged_task<void()> task(body);
    std::future<void> done = task.get_future();
    std::thread(std::move(task)).detach();
    if (done.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) {
      ADD_FAILURE() << "the log locked up";
      std::abort();
    }
    done.get();
  }
  std::vector<std::string> fileLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(LogTest, ASinkThatLogsWritesItsLineButIsNotCalledForIt) {
  const std::string file = writableDir() + "log.txt";
  ASSERT_TRUE(eng::setLogFile(file));
  std::vector<std::string> seen;
  eng::setLogSink([&](const std::string& line) {
    seen.push_back(line);
    eng::log("sink saw: %s", line.c_str());
  });
  withinSeconds(5, [] { eng::log("first"); });
  eng::setLogSink(nullptr);
  EXPECT_EQ(seen, std::vector<std::string>{"first"});
  EXPECT_EQ(fileLines(file), (std::vector<std::string>{"first", "sink saw: first"}));
}

TEST_F(LogTest, ASinkMayWaitForAnotherThreadThatLogs) {
  std::vector<std::string> seen;
  std::mutex mutex;
  eng::setLogSink([&](const std::string& line) {
    {
      std::lock_guard lock(mutex);
      seen.push_back(line);
    }
    if (line == "main") std::thread([] { eng::log("worker"); }).join();
  });
  withinSeconds(5, [] { eng::log("main"); });
  eng::setLogSink(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"main", "worker"}));
}

TEST_F(LogTest, ASinkMayReplaceItselfWhileItRuns) {
  std::vector<std::string> seen;
  eng::setLogSink([&](const std::string& line) {
    const std::string keep = line;  // the line outlives the sink's captures
    eng::setLogSink([&](const std::string& l) { seen.push_back("second " + l); });
    seen.push_back("first " + keep);
  });
  withinSeconds(5, [] {
    eng::log("a");
    eng::log("b");
  });
  eng::setLogSink(nullptr);
  EXPECT_EQ(seen, (std::vector<std::string>{"first a", "second b"}));
}

// Detail lines (every touch traces one) keep the console readable: they
// reach the file and the sink always, standard error only when asked.
TEST_F(LogTest, DetailLinesReachTheConsoleOnlyWhenAsked) {
  const std::string file = writableDir() + "log.txt";
  ASSERT_TRUE(eng::setLogFile(file));
  std::vector<std::string> seen;
  eng::setLogSink([&](const std::string& line) { seen.push_back(line); });
  eng::setLogToStderr(true);  // the harness keeps the console quiet
  ::testing::internal::CaptureStderr();
  eng::log("plain");
  eng::logDetail("touch %d", 1);
  eng::setDetailToStderr(true);
  eng::logDetail("touch %d", 2);
  eng::setDetailToStderr(false);
  const std::string console = ::testing::internal::GetCapturedStderr();
  eng::setLogToStderr(false);
  eng::setLogSink(nullptr);
  EXPECT_EQ(console, "plain\ntouch 2\n");
  const std::vector<std::string> all = {"plain", "touch 1", "touch 2"};
  EXPECT_EQ(seen, all);
  EXPECT_EQ(fileLines(file), all);
}

}  // namespace
