#include "desktop/runner.h"

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unordered_set>

#include "desktop/demo.h"
#include "desktop/host_setup.h"
#include "desktop/mouse_fingers.h"
#include "desktop/show_names.h"
#include "engine/audio/audio.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/config/launch_config.h"
#include "engine/core/app_base.h"
#include "engine/core/engine.h"
#include "engine/core/window.h"
#include "engine/files/content_paths.h"
#include "engine/input/input_router.h"
#include "engine/network/transport.h"
#include "engine/platform/desktop/desktop_launcher.h"
#include "engine/platform/url_opener.h"
#include "engine/render/frame_renderer.h"
#include "engine/render/render_device.h"
#include "engine/scene/stage.h"
#include "engine/script/script.h"
#include "engine/storage/settings.h"

namespace desktop {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrameInterval = 1.0f / 30;
constexpr eng::Size kDesign{960, 640};

// The engine's window: the frame size is the device's, live (resizing).
class DeviceWindow final : public eng::Window {
 public:
  DeviceWindow(std::string name, eng::RenderDevice& device) : name_(std::move(name)), device_(device) {
    device_.setTitle(name_);
  }
  const std::string& name() const override { return name_; }
  eng::Size frameSize() const override { return device_.frameSize(); }

 private:
  std::string name_;
  eng::RenderDevice& device_;
};

// The screen layer a stage is known by: its first child that is a screen.
const eng::Node* screenOf(const eng::Stage* stage) {
  for (const eng::Node* c : stage->children())
    if (dynamic_cast<const eng::Screen*>(c)) return c;
  return stage->children().empty() ? nullptr : stage->children().front();
}

void collectScreens(const eng::Node* n, std::unordered_set<const eng::Node*>& out) {
  for (const eng::Node* c : n->children()) {
    if (dynamic_cast<const eng::Screen*>(c)) out.insert(c);
    collectScreens(c, out);
  }
}

// Writes the trace lines for stage switches and layers added to the
// running stage. It looks at the tree once per frame, before drawing.
class StageWatcher {
 public:
  void check() {
    const eng::Stage* stage = eng::Engine::instance().runningStage();
    if (!stage) return;
    const eng::Node* screen = screenOf(stage);
    if (stage != stage_) {
      // A new stage is made before the old one is freed, so addresses differ.
      stage_ = stage;
      eng::trace("stage %s", screen ? screen->className().c_str() : stage->className().c_str());
      seen_ = {screen};
      revision_ = ~std::uint64_t{0};  // a new stage is looked at in full
    }
    // Layers come and go only with children added or removed.
    if (eng::Node::treeRevision() == revision_) return;
    revision_ = eng::Node::treeRevision();
    std::unordered_set<const eng::Node*> now;
    collectScreens(stage, now);
    for (const eng::Node* s : now)
      if (!seen_.count(s)) eng::trace("layer %s", s->className().c_str());
    now.insert(screen);
    seen_ = std::move(now);  // layers that left are forgotten
  }

 private:
  const eng::Stage* stage_ = nullptr;
  std::unordered_set<const eng::Node*> seen_;
  std::uint64_t revision_ = ~std::uint64_t{0};
};

// The short run that a call with no options makes without a display: 6 s of
// the game, a screenshot every 2 s, in a fresh folder under $TMPDIR.
struct ShortRun {
  std::string folder;
  std::string screenshots() const { return folder + "/screenshots"; }

  bool begin(Options& o, const std::string& why) {
    const std::filesystem::path tmp = std::filesystem::temp_directory_path();
    std::string templ = (tmp / "coral-run-XXXXXX").string();
    if (!mkdtemp(templ.data())) {
      std::fprintf(stderr, "coral_desktop: %s, and no folder for a headless run can be made in %s\n", why.c_str(),
                   tmp.c_str());
      return false;
    }
    folder = templ;
    std::printf("%s: running the game headless for 6 s\n", why.c_str());
    std::fflush(stdout);
    o.headless = true;
    o.seconds = 6;
    o.screenshotDir = screenshots();
    o.screenshotEvery = 2;
    o.writableDir = folder + "/writable";
    return true;
  }
};

class Runner {
 public:
  Runner(const Options& o, const std::function<void()>& hostStart) : o_(o), hostStart_(hostStart) {}
  int run();

 private:
  bool openWindow();
  bool setUp();
  bool openDevice();
  void installLinkOpener();
  bool startGame();
  void toBackground();
  void toForeground();
  void everyFrame();
  void afterFrame();
  bool firstFrameReported_ = false;
  void pumpEvents();
  void waitForTheNetwork();
  void freeRun();
  int runScript();
  void writeTrace(const std::string& line);
  void keepScreenshotDir();
  int finalStatus(int status) const;

  Options o_;
  const std::function<void()>& hostStart_;
  ShortRun shortRun_;
  bool headless_ = false;
  bool quit_ = false;
  std::unique_ptr<eng::RenderDevice> device_;
  std::unique_ptr<eng::FrameRenderer> renderer_;
  std::ofstream trace_;
  StageWatcher watcher_;
  double nextShot_ = 0;
  int shotNumber_ = 0;
  Clock::time_point lastFrame_ = Clock::now();
  MouseFingers mouse_;
  bool background_ = false;
  bool traceBroken_ = false;
  bool secondsEnded_ = false;  // --seconds ended the game
  bool networkWaitGaveUp_ = false;
};

// One trace line; a trace that cannot be written (a full disk) is reported
// once and written no more, and the run ends with a failure status.
void Runner::writeTrace(const std::string& line) {
  if (traceBroken_) return;
  errno = 0;
  trace_ << line << '\n' << std::flush;
  if (trace_) return;
  traceBroken_ = true;
  eng::reportOutputFailure("coral_desktop: cannot write the trace file " + o_.trace + ": " +
                           (errno ? std::strerror(errno) : "write failed"));
}

// The screenshot directory, deleted while the game runs, is made again.
void Runner::keepScreenshotDir() {
  std::error_code ec;
  if (std::filesystem::is_directory(o_.screenshotDir, ec)) return;
  if (std::filesystem::create_directories(o_.screenshotDir, ec))
    eng::log("runner: the screenshot directory %s was gone; made it again", o_.screenshotDir.c_str());
}

// A run whose trace or log could not be written does not end as a success.
int Runner::finalStatus(int status) const { return status == 0 && eng::outputFailed() ? 2 : status; }

bool Runner::setUp() {
  if (o_.seeded) srand48(o_.seed);
  else srand48(static_cast<long>(std::time(nullptr)));

  if (!o_.log.empty() && !eng::setLogFile(o_.log)) {
    std::fprintf(stderr, "coral_desktop: cannot open the log file %s\n", o_.log.c_str());
    return false;
  }
  if (!o_.trace.empty()) {
    trace_.open(o_.trace, std::ios::out | std::ios::trunc);
    if (!trace_) {
      std::fprintf(stderr, "coral_desktop: cannot open the trace file %s\n", o_.trace.c_str());
      return false;
    }
    eng::setTraceSink([this](const std::string& line) { writeTrace(line); });
  }

  eng::ContentPaths& paths = eng::ContentPaths::instance();
  // Without --content: the content root this build generated.
  const std::string content = o_.content.empty() ? std::string(CORAL_BUILT_CONTENT) : o_.content;
  std::error_code ec;
  if (!std::filesystem::is_directory(content, ec)) {
    std::fprintf(stderr, "coral_desktop: the content root %s %s\n", content.c_str(),
                 std::filesystem::exists(content, ec) ? "is not a directory" : "does not exist");
    return false;
  }
  paths.setRoot(content);
  std::string writable = o_.writableDir;
  if (writable.empty()) {
    const char* home = std::getenv("HOME");
    writable = std::string(home && *home ? home : "/tmp") + "/.local/share/coral-care";
  }
  // A directory that cannot be written is the store's matter (it reads what
  // it can and says so); one that cannot exist is the caller's mistake.
  std::filesystem::create_directories(writable, ec);
  if (!std::filesystem::is_directory(writable, ec)) {
    std::fprintf(stderr, "coral_desktop: the writable directory %s cannot be made (%s)\n", writable.c_str(),
                 std::filesystem::exists(writable) ? "a file of that name is in the way"
                                                   : std::generic_category().message(ec.value()).c_str());
    return false;
  }
  paths.setWritableDir(writable);
  if (!o_.screenshotDir.empty()) {
    std::filesystem::create_directories(o_.screenshotDir, ec);
    if (!std::filesystem::is_directory(o_.screenshotDir, ec)) {
      std::fprintf(stderr, "coral_desktop: the screenshot directory %s cannot be made\n", o_.screenshotDir.c_str());
      return false;
    }
  }

  eng::LaunchConfig& config = eng::launchConfig();
  config.promotionUrl = o_.promotionUrl;
  config.privacyUrl = o_.privacyUrl;
  config.headless = headless_;
  config.parentalGate = o_.parentalGate;
  return true;
}

// The window, before anything else is set up: where none can be shown (no
// display, only SDL's offscreen or dummy driver, or a failed window), a call
// with no options turns into the short headless run, and any other call says
// which option to use and fails, rather than run a window nobody sees.
bool Runner::openWindow() {
  provideRuntimeDir();
  std::string why;
  device_ = eng::createRenderDevice(eng::RenderBackend::Window, kDesign, "thisGame", &why);
  if (device_) return true;
  if (!o_.shortRunWithoutDisplay()) {
    std::fprintf(stderr, "coral_desktop: cannot open a window: %s; use --headless to run without one\n", why.c_str());
    return false;
  }
  headless_ = true;
  return shortRun_.begin(o_, why);
}

bool Runner::openDevice() {
  if (!device_) device_ = eng::createRenderDevice(eng::RenderBackend::Headless, kDesign, "thisGame");
  if (!device_) return false;
  if (o_.showNames) device_ = withNodeNames(std::move(device_));
  if (!headless_) {
    routeAlsaMessagesToLog();
    pickAudioDriver();
    eng::Audio::replaceShared(eng::makeAudio(eng::AudioBackend::Sdl));
    installLinkOpener();
  }
  renderer_ = std::make_unique<eng::FrameRenderer>(*device_);
  renderer_->install();
  // The mark of a finger pinned with the right button, over the window's frames.
  if (!headless_) renderer_->setOverlay([this](eng::Canvas& canvas) { mouse_.drawMark(canvas); });
  // The runner's per-frame work wraps the renderer's frame.
  eng::Engine::instance().setDrawHook([this] {
    everyFrame();
    // Headless, a frame that no capture or screenshot asks for is not drawn
    // (nothing of the game depends on drawing), unless every frame is wanted.
    if (!headless_ || o_.drawAllFrames || renderer_->framesDrawn() == 0 || renderer_->capturePending())
      renderer_->renderFrame();
    afterFrame();
  });
  return true;
}

// In a window a person is at the desktop: links and the privacy page go to
// the desktop's opener (xdg-open, found on PATH). Headless runs keep only
// recording them.
void Runner::installLinkOpener() {
  eng::UrlOpener::shared().setLauncher(std::make_unique<eng::DesktopLauncher>());
}

bool Runner::startGame() {
  eng::Engine& engine = eng::Engine::instance();
  engine.setWindowFactory([this](const std::string& name) { return std::make_unique<DeviceWindow>(name, *device_); });
  engine.setFrameInterval(kFrameInterval);
  engine.setDesignResolution(kDesign, eng::FitPolicy::ExactFit);
  eng::Settings::instance().openInWritableDir();
  // The game's application object, once its start-up entry has made one,
  // launches itself: it makes the window through the factory above and runs
  // its first stage. Until then the runner shows its demo.
  if (eng::AppBase* app = eng::AppBase::current()) {
    if (!app->onLaunched()) {
      eng::log("runner: the game did not launch");
      return false;
    }
    if (!engine.window()) engine.setWindow(engine.createWindow("thisGame"));
    return true;
  }
  engine.setWindow(engine.createWindow("thisGame"));
  engine.runFirstStage(makeDemoStage());
  return true;
}

void Runner::toBackground() {
  eng::log("runner: background");
  if (eng::AppBase* app = eng::AppBase::current()) app->onBackground();
  else eng::Engine::instance().stopLoop();
}

void Runner::toForeground() {
  eng::log("runner: foreground");
  if (eng::AppBase* app = eng::AppBase::current()) app->onForeground();
  else eng::Engine::instance().startLoop();
}

void Runner::everyFrame() {
  watcher_.check();
  const double t = eng::Engine::instance().time();
  if (o_.screenshotEvery > 0 && t + 1e-6 >= nextShot_) {
    char name[64];
    std::snprintf(name, sizeof name, "/shot-%04d.png", shotNumber_++);
    keepScreenshotDir();
    const std::string path = std::filesystem::absolute(o_.screenshotDir).string() + name;
    renderer_->requestCapture(path, [](bool ok, const std::string& p) {
      if (ok) eng::logDetail("runner: screenshot %s", p.c_str());
    });
    nextShot_ += o_.screenshotEvery;
  }
}

void Runner::afterFrame() {
  if (o_.firstFrameClock && !firstFrameReported_) {
    firstFrameReported_ = true;
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("first frame at %lld ns\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
    std::fflush(stdout);
  }
  eng::Engine& engine = eng::Engine::instance();
  if (o_.seconds >= 0 && engine.time() + 1e-6 >= o_.seconds && !engine.ended()) {
    secondsEnded_ = true;
    engine.end();
  }
  if (!headless_) pumpEvents();
  if (headless_ && o_.networkLockstep) {
    waitForTheNetwork();
    lastFrame_ = Clock::now();
    return;
  }
  // A window shows frames at the frame interval; headless runs go as fast
  // as they can, except that network time and game time must agree while a
  // transfer is in flight.
  const bool paced = !headless_ || eng::Transport::shared().pendingCount() > 0;
  if (paced) {
    const auto due = lastFrame_ + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(engine.frameInterval()));
    std::this_thread::sleep_until(due);
    lastFrame_ = std::max(due, Clock::now() - std::chrono::milliseconds(100));
  } else {
    lastFrame_ = Clock::now();
  }
}

// Holds the next frame step until every transfer launched so far has its
// result, so that each result is delivered at the step after its launch on
// any machine, however slow. The transports' own limits end every transfer
// in the end; past a minute with them switched off, the run goes on without
// waiting for the rest.
void Runner::waitForTheNetwork() {
  if (networkWaitGaveUp_ || !eng::networkInTransit()) return;
  const auto giveUp = Clock::now() + std::chrono::seconds(60);
  while (eng::networkInTransit()) {
    if (Clock::now() >= giveUp) {
      eng::log("runner: the network lockstep stops waiting: a transfer is still running after 60 s");
      networkWaitGaveUp_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void Runner::pumpEvents() {
  eng::InputRouter& input = eng::InputRouter::instance();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        // The window was closed: a free run stops at its loop's next turn,
        // a script run stops when its current step ends.
        quit_ = true;
        if (!o_.script.empty() && !eng::Engine::instance().ended()) eng::Engine::instance().end();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEMOTION:
      case SDL_MOUSEBUTTONUP:
        mouse_.handle(e);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        const eng::KeyCode code = e.key.keysym.sym == SDLK_ESCAPE      ? eng::KeyCode::Back
                                  : e.key.keysym.sym == SDLK_BACKSPACE ? eng::KeyCode::Backspace
                                  : e.key.keysym.sym == SDLK_AC_BACK   ? eng::KeyCode::Back
                                                                       : eng::KeyCode::Unknown;
        if (code == eng::KeyCode::Unknown) break;
        if (e.type == SDL_KEYDOWN) input.keyPressed(code);
        else input.keyReleased(code);
        break;
      }
      case SDL_WINDOWEVENT:
        // Minimised: the application is in the background and the frame
        // loop stops; restored: it comes back.
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background_) {
          background_ = true;
          toBackground();
        } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                   background_) {
          background_ = false;
          toForeground();
        }
        break;
      default:
        break;
    }
  }
}

void Runner::freeRun() {
  eng::Engine& engine = eng::Engine::instance();
  while (!quit_ && !engine.ended()) {
    if (!engine.loopRunning()) {
      if (headless_) break;  // nothing could ever start it again
      // In the background nothing is updated or drawn; keep listening.
      pumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      continue;
    }
    engine.step(engine.frameInterval());
  }
}

int Runner::runScript() {
  eng::script::Options so;
  // Printed lines go straight to standard output, none kept: a long run's
  // dump-store lines would otherwise pile up until it ends.
  so.print = [](const std::string& line) { std::printf("%s\n", line.c_str()); };
  so.keepOutput = false;
  so.screenshot = [this](const std::string& file) -> std::string {
    return renderer_->captureNow(file).empty() ? "the picture could not be written to " + eng::capturePath(file)
                                               : std::string();
  };
  // Minimised, the game stops: the script waits with it, listening for the
  // window to come back or to be closed. Closed meanwhile, the game's loop
  // runs once more, for the step that ends it.
  so.hold = [this] {
    while (background_ && !quit_) {
      pumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    if (quit_ && !eng::Engine::instance().loopRunning()) eng::Engine::instance().startLoop();
  };
  const eng::script::Result r = eng::script::runFile(o_.script, so);
  if (quit_ && r.endedEarly) {
    // Cut short by a person, not passed.
    eng::log("coral_desktop: the window was closed; the script %s stopped before its end", o_.script.c_str());
    return r.status ? r.status : 1;
  }
  if (secondsEnded_ && r.endedEarly) {
    // The time limit, not the script, ended the run: that is no pass.
    eng::log("coral_desktop: --seconds %g ended the script %s before its end", o_.seconds, o_.script.c_str());
    return r.status ? r.status : 1;
  }
  if (!r.ok()) eng::log("%s", r.message.c_str());  // standard error and the log file
  else eng::log("%s: passed, %.1f s of game time", o_.script.c_str(), eng::Engine::instance().time());
  return r.status;
}

int Runner::run() {
  eng::setDetailToStderr(o_.logAll);
  headless_ = o_.headless;
  if (!headless_ && !openWindow()) return 2;
  if (!setUp()) return 2;
  if (!openDevice()) {
    std::fprintf(stderr, "coral_desktop: no render device\n");
    return 2;
  }
  eng::log("runner: %s, %s renderer, writable directory %s", headless_ ? "headless" : "window",
           device_->accelerated() ? "accelerated" : "software", eng::ContentPaths::instance().writableDir().c_str());
  if (hostStart_) hostStart_();
  if (!startGame()) return 2;
  int status = 0;
  if (!o_.script.empty()) status = runScript();
  else freeRun();
  eng::Engine& engine = eng::Engine::instance();
  engine.reset();
  renderer_.reset();
  device_.reset();
  eng::Audio::replaceShared(nullptr);
  eng::UrlOpener::shared().setLauncher(nullptr);
  eng::setTraceSink(nullptr);
  eng::setLogFile("");
  if (!shortRun_.folder.empty()) std::printf("screenshots of the run are in %s\n", shortRun_.screenshots().c_str());
  return finalStatus(status);
}

}  // namespace

int run(const Options& options, const std::function<void()>& hostStart) { return Runner(options, hostStart).run(); }

}  // namespace desktop
