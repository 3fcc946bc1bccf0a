/*
 * Gives each test a reset engine and undoes the setup afterwards, because the engine and its
 * services are process-wide singletons that would otherwise carry state into the next test. SetUp
 * resets the engine before configuring it, then points file access at the content root and a new
 * directory and routes log lines into the fixture. Once run() has started a stage, advance() and
 * frames() step the engine synchronously on the calling thread.
 */
#include "tests/harness/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/audio/audio.h"
#include "engine/base/fault.h"
#include "engine/base/log.h"
#include "engine/base/object.h"
#include "engine/core/engine.h"
#include "engine/files/content_paths.h"
#include "engine/host/host_bridge.h"
#include "engine/image/image.h"
#include "engine/input/input_router.h"
#include "engine/platform/url_opener.h"
#include "engine/platform/web_view.h"
#include "engine/scene/stage.h"
#include "engine/storage/settings.h"

namespace harness {

void EngineTest::SetUp() {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char templ[] = "/tmp/coral-test-XXXXXX";
  const char* dir = mkdtemp(templ);
  ASSERT_NE(dir, nullptr);
  writableDir_ = std::string(dir) + "/";
  eng::Engine::instance().reset();
  eng::Engine::instance().setFrameInterval(kFrame);
  eng::ContentPaths& paths = eng::ContentPaths::instance();
  paths.setRoot(contentDir());
  paths.clearSearchPaths();
  paths.setWritableDir(writableDir_);
  eng::ImageCache::instance().purge();
  eng::setLogToStderr(false);
  eng::setLogSink([this](const std::string& line) {
    std::lock_guard lock(logMutex_);  // network workers log too
    log_.push_back(line);
  });
  eng::throwOnContentFault();
  resetServices();
  // A fixed seed makes drand48 and lrand48 repeat the same sequence in every test.
  srand48(1);
}

// Every test starts from fresh shared services: an empty in-memory store,
// a recording audio player, no host, no URL launcher, no listeners.
void EngineTest::resetServices() {
  eng::Settings::instance().useMemory();
  eng::Audio::replaceShared(eng::makeAudio(eng::AudioBackend::Recording));
  eng::HostBridge::replaceShared(nullptr);
  eng::UrlOpener::shared().setLauncher(nullptr);
  eng::UrlOpener::shared().setGuard(nullptr);
  eng::UrlOpener::shared().clearRecord();
  eng::WebView::setPageHost(nullptr);
  eng::InputRouter::instance().reset();
}

void EngineTest::TearDown() {
  eng::Engine::instance().reset();
  eng::ReleasePool::instance().drain();
  eng::ImageCache::instance().purge();
  resetServices();
  // The sink captures this fixture, so it must be gone before the fixture is destroyed; until
  // here, lines logged by the resets above still reach log_.
  eng::setLogSink(nullptr);
  eng::setLogToStderr(true);
  eng::setContentFaultHandler(nullptr);
  std::error_code ec;
  // With an error code, a failed delete does not throw out of the teardown.
  std::filesystem::remove_all(writableDir_, ec);
}

// For example, 0.6 s is 18 frames, while 0.01 s rounds to none.
void EngineTest::advance(double seconds) { frames(int(std::lround(seconds / kFrame))); }

void EngineTest::frames(int n) {
  for (int i = 0; i < n; ++i) eng::Engine::instance().step(kFrame);
}

void EngineTest::run(eng::Stage* stage) { eng::Engine::instance().runFirstStage(stage); }

eng::Stage* EngineTest::running() const { return eng::Engine::instance().runningStage(); }

bool EngineTest::logged(const std::string& line) const {
  return std::find(log_.begin(), log_.end(), line) != log_.end();
}

bool EngineTest::loggedContaining(const std::string& part) const {
  return std::any_of(log_.begin(), log_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

eng::Node* findNode(eng::Node* root, const std::string& name) {
  if (!root) return nullptr;
  if (root->name() == name) return root;
  for (eng::Node* c : root->children())
    if (eng::Node* found = findNode(c, name)) return found;
  return nullptr;
}

}  // namespace harness
