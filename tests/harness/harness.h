// The headless test harness: boots the engine with no window, no audio
// device and no network, a fresh temporary writable directory and the
// generated content root; steps game time in fixed frames; captures log
// lines; turns content faults into exceptions.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/geometry.h"

namespace eng {
class Node;
class Stage;
}  // namespace eng

namespace harness {

// The frame step every test uses: the game's 1/30 s frame interval.
inline constexpr float kFrame = 1.0f / 30;

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Steps whole frames of kFrame until `seconds` of game time have passed
  // (rounded to the nearest frame).
  void advance(double seconds);
  void frames(int n);

  // Runs a stage as the first stage.
  void run(eng::Stage* stage);
  eng::Stage* running() const;

  // Log lines captured since SetUp (or the last clearLog()).
  const std::vector<std::string>& logLines() const { return log_; }
  bool logged(const std::string& line) const;
  bool loggedContaining(const std::string& part) const;
  void clearLog() { log_.clear(); }

  const std::string& writableDir() const { return writableDir_; }
  static std::string contentDir() { return CORAL_CONTENT_DIR; }
  static std::string sourceDir() { return CORAL_SOURCE_DIR; }

 private:
  static void resetServices();
  std::mutex logMutex_;
  std::vector<std::string> log_;
  std::string writableDir_;
};

// The first node named `name` in the subtree (depth-first, pre-order), or null.
eng::Node* findNode(eng::Node* root, const std::string& name);

}  // namespace harness
