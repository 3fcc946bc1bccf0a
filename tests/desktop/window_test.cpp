// The desktop runner in a real X display: an Xvfb server started by the
// test, the runner's window on it with SDL's default renderer, the splash
// and the main menu for four seconds. The frames captured in the window at
// 2 s and 4 s must match the headless frames of the same moments: same
// size, a small pixel difference, and the same stages and layers in the
// trace. In the window, the privacy button hands the privacy page to the
// desktop's opener (a stand-in "xdg-open" first on PATH), and real mouse
// events (xdotool) pass the grown-up check in front of it. Skips, saying
// why, where Xvfb or xdotool is missing or Xvfb cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "tests/desktop/child_run_fixture.h"
#include "tests/desktop/window_close_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string pathVariable() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

// The first executable of this name on PATH; "" when there is none.
std::string onPath(const std::string& name) {
  const std::string dirs = pathVariable();
  for (std::size_t at = 0; at <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    at = end + 1;
  }
  return "";
}

// An Xvfb server on a display number it picks itself (-displayfd).
class XServer {
 public:
  ~XServer() { stop(); }

  // Empty on success, else why it could not start.
  std::string start() {
    const std::string binary = onPath("Xvfb");
    if (binary.empty()) return "Xvfb is not installed (Debian package xvfb)";
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int devnull = open("/dev/null", O_WRONLY);
      dup2(devnull, 1);
      dup2(devnull, 2);
      const std::string fd = std::to_string(fds[1]);
      execl(binary.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    // Xvfb writes the display number and a newline once it accepts clients.
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) {
      stop();
      return "Xvfb did not start";
    }
    display_ = ":" + number;
    return "";
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A trace's whole lines ("<game time> <line>") as the time and the line; a
// last line still being written is left out.
struct TraceLine {
  double time;
  std::string line;
};
std::vector<TraceLine> traceLines(const fs::path& p) {
  std::vector<TraceLine> out;
  std::istringstream in(desktoptest::slurp(p));
  for (std::string l; std::getline(in, l) && !in.eof();) {
    const auto space = l.find(' ');
    if (space == std::string::npos) continue;
    out.push_back({std::strtod(l.c_str(), nullptr), l.substr(space + 1)});
  }
  return out;
}

// The game time of a trace's last line; -1 before it has one.
double lastTraceTime(const fs::path& p) {
  const std::vector<TraceLine> lines = traceLines(p);
  return lines.empty() ? -1 : lines.back().time;
}

// The stages and layers a trace shows, in order, without their times. Other
// lines (network completions) may land a frame apart in real time.
std::vector<std::string> screensShown(const fs::path& p) {
  std::vector<std::string> out;
  for (const TraceLine& t : traceLines(p))
    if (t.line.rfind("stage ", 0) == 0 || t.line.rfind("layer ", 0) == 0) out.push_back(t.line);
  return out;
}

// The lines of a log that start with `prefix`.
std::vector<std::string> linesStarting(const fs::path& p, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(desktoptest::slurp(p));
  for (std::string l; std::getline(in, l);)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// A command run through the shell while the test goes on; ended if the
// test stops before waiting for it.
class Child {
 public:
  explicit Child(const std::string& command) {
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Child() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_t pid() const { return pid_; }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  // Its exit status once it ends; -1 when it did not exit normally.
  int wait() {
    if (pid_ > 0) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

// Asks `done` every 20 ms, for at most `seconds` of real time and while the
// child runs; whether it came true.
bool waitUntil(Child& child, double seconds, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (!child.running() || std::chrono::steady_clock::now() > end) return done();
    usleep(20000);
  }
  return true;
}

// Runs xdotool against the display; what it printed, or nothing when it failed.
std::optional<std::string> xdotool(const XServer& x, const std::string& arguments) {
  const std::string cmd = "DISPLAY=" + x.display() + " xdotool " + arguments + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/coral-window-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }
  // Four seconds of the game, frames captured every 2 s into `name`/.
  int play(const std::string& name, const std::string& environment, const std::string& mode) {
    const std::string cmd = environment + " SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN "' " + mode +
                            " --promotion-url http://127.0.0.1:9 --seconds 4.1 --screenshot-every 2 --screenshot-dir '" + (dir_ / name).string() +
                            "' --trace '" + (dir_ / (name + ".trace")).string() + "' --writable-dir '" +
                            (dir_ / (name + "-store")).string() + "' > '" + (dir_ / (name + ".out")).string() +
                            "' 2>&1";
    return desktoptest::exitStatusOf(cmd);
  }
  // The shell command of the runner in a window on `x` playing the script
  // NAME.script with these options, its output in NAME.out; a stand-in
  // "xdg-open" first on PATH writes its one argument to opened().
  std::string windowRun(const XServer& x, const std::string& name, const std::string& script,
                        const std::string& options) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened().string() << "'\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    std::ofstream(dir_ / (name + ".script")) << script;
    return "env -u WAYLAND_DISPLAY DISPLAY=" + x.display() + " ASAN_OPTIONS=detect_leaks=0 PATH='" + bin.string() +
           ":" + pathVariable() + "' SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN "' --promotion-url http://127.0.0.1:9 " +
           options + " --script '" + (dir_ / (name + ".script")).string() + "' --writable-dir '" +
           (dir_ / (name + "-store")).string() + "' > '" + (dir_ / (name + ".out")).string() + "' 2>&1";
  }
  fs::path opened() const { return dir_ / "opened.txt"; }
  // What the stand-in opener was given. It runs detached from the game:
  // give it a moment to write.
  std::string openedAddresses() const {
    for (int i = 0; i < 100 && !fs::exists(opened()); ++i) usleep(20000);
    return desktoptest::slurp(opened());
  }
  fs::path dir_;
};

// The X window id of the runner's window; 0 when it has none.
unsigned long windowOf(const XServer& x, const Child& runner) {
  const std::optional<std::string> ids = xdotool(x, "search --pid " + std::to_string(runner.pid()));
  return ids ? std::strtoul(ids->c_str(), nullptr, 10) : 0;
}

// Closing the window stops a script run within a few frames, however much
// of the script is left: one line says why, and the exit status is no pass.
TEST_F(WindowTest, ClosingTheWindowStopsAScriptRunAsNoPass) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  if (onPath("xdotool").empty()) GTEST_SKIP() << "no window ids for the window test: xdotool is not installed "
                                                 "(Debian package xdotool)";
  const fs::path log = dir_ / "closed.log", trace = dir_ / "closed.trace";
  // A minute of waiting left in the script when the window closes, in a
  // window that shows frames in real time.
  Child runner("exec " + windowRun(x, "closed", "wait 1\nwait 60\ntap 480 320\n",
                                   "--log '" + log.string() + "' --trace '" + trace.string() +
                                       "' --screenshot-every 0.5 --screenshot-dir '" + (dir_ / "shots").string() +
                                       "'"));
  const auto out = [&] { return desktoptest::slurp(dir_ / "closed.out"); };
  ASSERT_TRUE(waitUntil(runner, 120, [&] { return lastTraceTime(trace) >= 1; })) << out();
  const unsigned long window = windowOf(x, runner);
  ASSERT_NE(window, 0u) << "no window of the runner's";
  ASSERT_TRUE(desktoptest::askWindowToClose(x.display(), window));
  // Prompt even in a sanitizer build on a loaded machine; the script's own
  // end is a minute of real time away.
  EXPECT_TRUE(waitUntil(runner, 20, [&] { return !runner.running(); })) << "still running after the close";
  EXPECT_NE(runner.wait(), 0) << out();
  EXPECT_LT(lastTraceTime(trace), 30);
  const std::string stopped = "coral_desktop: the window was closed; the script " + (dir_ / "closed.script").string() +
                              " stopped before its end";
  EXPECT_EQ(linesStarting(log, "coral_desktop: "), std::vector<std::string>{stopped}) << desktoptest::slurp(log);
  EXPECT_NE(out().find(stopped), std::string::npos) << out();
}

// Minimised, the game stops and so does the script: its waits are game
// time, not spent while the game is in the background. Brought back, the
// script goes on to its end and passes; closed while minimised, it stops as
// no pass. Unmapping the window is what minimising it does without a
// window manager.
TEST_F(WindowTest, AScriptWaitsWhileItsWindowIsMinimised) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  if (onPath("xdotool").empty()) GTEST_SKIP() << "no window ids for the window test: xdotool is not installed "
                                                 "(Debian package xdotool)";
  struct Case {
    const char* name;
    bool closeWhileMinimised;
  };
  for (const Case c : {Case{"restored", false}, Case{"closed", true}}) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("minimised-") + c.name;
    const fs::path log = dir_ / (name + ".log"), trace = dir_ / (name + ".trace");
    // Four seconds of game time in a window that shows frames in real time;
    // the captures put the game time into the trace.
    Child runner("exec " + windowRun(x, name, "wait 1\nwait 3\n",
                                     "--log '" + log.string() + "' --trace '" + trace.string() +
                                         "' --screenshot-every 0.25 --screenshot-dir '" + (dir_ / (name + "-shots")).string() +
                                         "'"));
    const auto out = [&] { return desktoptest::slurp(dir_ / (name + ".out")); };
    // The runner's lines of going to the background and back.
    const auto runnerLines = [&] {
      std::vector<std::string> lines;
      for (const std::string& l : linesStarting(log, "runner: "))
        if (l == "runner: background" || l == "runner: foreground") lines.push_back(l);
      return lines;
    };
    ASSERT_TRUE(waitUntil(runner, 120, [&] { return lastTraceTime(trace) >= 1; })) << out();
    const std::string window = std::to_string(windowOf(x, runner));
    ASSERT_NE(window, "0") << "no window of the runner's";
    ASSERT_TRUE(xdotool(x, "windowunmap --sync " + window));
    ASSERT_TRUE(waitUntil(runner, 20, [&] {
      const std::vector<std::string> lines = runnerLines();
      return !lines.empty() && lines.back() == "runner: background";
    })) << out();
    // More real time than the script has game time left: the game and the
    // script stand still meanwhile.
    const double stoppedAt = lastTraceTime(trace);
    EXPECT_LT(stoppedAt, 4);
    usleep(4'000'000);
    ASSERT_TRUE(runner.running()) << "the script ran on while minimised:\n" << out();
    EXPECT_EQ(lastTraceTime(trace), stoppedAt);
    const std::string script = (dir_ / (name + ".script")).string();
    if (c.closeWhileMinimised) {
      ASSERT_TRUE(desktoptest::askWindowToClose(x.display(), std::stoul(window)));
      EXPECT_TRUE(waitUntil(runner, 20, [&] { return !runner.running(); })) << "still running after the close";
      EXPECT_NE(runner.wait(), 0) << out();
      EXPECT_NE(out().find("coral_desktop: the window was closed; the script " + script + " stopped before its end"),
                std::string::npos)
          << out();
      continue;
    }
    ASSERT_TRUE(xdotool(x, "windowmap --sync " + window));
    EXPECT_TRUE(waitUntil(runner, 60, [&] { return !runner.running(); })) << "still running after the restore";
    EXPECT_EQ(runner.wait(), 0) << out();
    EXPECT_NE(out().find(script + ": passed, 4.0 s of game time"), std::string::npos) << out();
    EXPECT_EQ(runnerLines(), (std::vector<std::string>{"runner: background", "runner: foreground"}));
  }
}

TEST_F(WindowTest, TheWindowShowsWhatTheHeadlessRunShows) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  // Leak checks stay with the headless run: the X and D-Bus client
  // libraries SDL loads for a real display keep allocations past exit.
  ASSERT_EQ(play("window", "env -u WAYLAND_DISPLAY DISPLAY=" + x.display() + " ASAN_OPTIONS=detect_leaks=0", ""), 0)
      << "see " << dir_;
  x.stop();
  ASSERT_EQ(play("headless", "env -u DISPLAY -u WAYLAND_DISPLAY", "--headless"), 0);

  const std::string said = desktoptest::slurp(dir_ / "window.out");
  EXPECT_NE(said.find("runner: window"), std::string::npos) << said;
  EXPECT_EQ(screensShown(dir_ / "window.trace"), screensShown(dir_ / "headless.trace"));
  EXPECT_FALSE(screensShown(dir_ / "headless.trace").empty());

  for (const char* shot : {"shot-0001.png", "shot-0002.png"}) {
    SCOPED_TRACE(shot);
    auto window = eng::Image::decode((dir_ / "window" / shot).string());
    auto headless = eng::Image::decode((dir_ / "headless" / shot).string());
    ASSERT_TRUE(window && headless);
    ASSERT_EQ(window->width(), headless->width());
    ASSERT_EQ(window->height(), headless->height());
    long close = 0;
    double sum = 0;
    const SDL_Surface *a = window->surface(), *b = headless->surface();
    for (int y = 0; y < a->h; ++y)
      for (int x = 0; x < a->w; ++x) {
        const auto* p = static_cast<const unsigned char*>(a->pixels) + y * a->pitch + x * 4;
        const auto* q = static_cast<const unsigned char*>(b->pixels) + y * b->pitch + x * 4;
        const int d = std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
        sum += d;
        close += d <= 8;
      }
    const double pixels = double(a->w) * a->h;
    // Both sample between texels; the window's GPU rounds its own way and
    // clamps at picture edges where the headless canvas fades them out, so
    // edges differ by a level here and there (about 0.2 % of pixels beyond
    // 8 levels, a mean of 0.1).
    EXPECT_GT(double(close) / pixels, 0.99);
    EXPECT_LT(sum / pixels, 0.5);
  }
}

// A window where the machine has no sound device and no runtime directory:
// the dummy audio driver is picked before the mixer opens, with one line
// saying so, and with SDL sent to ALSA, the library's own messages go to the
// log file rather than the console.
TEST_F(WindowTest, WithoutASoundDeviceTheConsoleStaysQuiet) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  const bool soundDevice = fs::exists("/dev/snd");
  struct Case {
    std::string audio;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"-u SDL_AUDIODRIVER", soundDevice ? "" : "runner: no audio device; playing without sound"},
      {"SDL_AUDIODRIVER=alsa", soundDevice ? "" : "audio: playing without sound"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.audio);
    const fs::path out = dir_ / "quiet.out", log = dir_ / "quiet.log";
    fs::remove(log);
    const std::string cmd = "env -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u PULSE_SERVER " + c.audio +
                            " DISPLAY=" + x.display() + " ASAN_OPTIONS=detect_leaks=0 TMPDIR='" + dir_.string() +
                            "' '" CORAL_DESKTOP_BIN "' --promotion-url http://127.0.0.1:9 --seconds 1 --writable-dir '" +
                            (dir_ / "quiet-store").string() + "' --log '" + log.string() + "' > '" + out.string() +
                            "' 2>&1";
    ASSERT_EQ(desktoptest::exitStatusOf(cmd), 0) << desktoptest::slurp(out);
    const std::string said = desktoptest::slurp(out);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    for (const char* noise : {"ALSA lib", "XDG_RUNTIME_DIR"}) EXPECT_EQ(said.find(noise), std::string::npos) << said;
    if (c.audio == "SDL_AUDIODRIVER=alsa" && !soundDevice) {
      EXPECT_NE(desktoptest::slurp(log).find("ALSA: "), std::string::npos) << desktoptest::slurp(log);
    }
  }
}

TEST_F(WindowTest, ThePrivacyButtonHandsThePageToTheDesktopsOpener) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  const std::string address = "https://example.org/privacy-mobile.html";
  const std::string cmd = windowRun(x, "privacy",
                                    "wait 3.6\nexpect-scene MainMenu\nwait 5.5\ntap @policy\n"
                                    "expect-layer nixiePolicy\nwait 1\n",
                                    "--privacy-url " + address);
  ASSERT_EQ(desktoptest::exitStatusOf(cmd), 0) << desktoptest::slurp(dir_ / "privacy.out");
  EXPECT_NE(desktoptest::slurp(dir_ / "privacy.out").find("runner: window"), std::string::npos);
  EXPECT_EQ(openedAddresses(), address + "\n");
}

// With the grown-up check on, the privacy button puts the check in front of
// the opener, and the window's real mouse passes it: held alone on a star,
// the left button opens nothing; with the right button pinning a finger on
// one star and the left button held on the other, the page opens once the
// two are held together for 2 s. The window is shrunk out of proportion,
// so a press mapped to the game without its stretch misses the stars.
TEST_F(WindowTest, TheMousesTwoFingersPassTheGrownUpCheck) {
  XServer x;
  if (const std::string why = x.start(); !why.empty()) GTEST_SKIP() << "no X display for the window test: " << why;
  if (onPath("xdotool").empty()) GTEST_SKIP() << "no mouse events for the window test: xdotool is not installed "
                                                 "(Debian package xdotool)";
  const std::string address = "https://example.org/privacy-mobile.html";
  const fs::path log = dir_ / "gate.log", trace = dir_ / "gate.trace";
  // The check times out 15 s after it shows; the script ends before that,
  // long after the mouse has done its part. The screenshots tick the trace
  // every 0.5 s of game time: the test's clock of the game.
  Child runner("exec " + windowRun(x, "gate",
                                   "wait 3.6\nexpect-scene MainMenu\nwait 5.5\ntap @policy\n"
                                   "expect-layer ParentalGate\nwait 14\n",
                                   "--parental-gate --privacy-url " + address + " --log '" + log.string() +
                                       "' --trace '" + trace.string() + "' --screenshot-every 0.5 --screenshot-dir '" +
                                       (dir_ / "shots").string() + "'"));
  const auto out = [&] { return desktoptest::slurp(dir_ / "gate.out"); };
  const auto gateSaid = [&](const std::string& what) { return !linesStarting(log, "parental gate: " + what).empty(); };
  // The game's start takes about 9 s of game time; a loaded machine or a
  // sanitizer build runs its frames slower than real time.
  ASSERT_TRUE(waitUntil(runner, 180, [&] { return gateSaid("asked before opening " + address); })) << out();

  std::optional<std::string> window = xdotool(x, "search --pid " + std::to_string(runner.pid()));
  ASSERT_TRUE(window && !window->empty()) << "no window of the runner's";
  const std::string id = window->substr(0, window->find('\n'));
  ASSERT_TRUE(xdotool(x, "windowmove --sync " + id + " 0 0 windowsize --sync " + id + " 720 400"));
  const std::optional<std::string> geometry = xdotool(x, "getwindowgeometry --shell " + id);
  ASSERT_TRUE(geometry);
  const auto field = [&](const std::string& key) {
    const auto at = geometry->find(key + "=");
    return at == std::string::npos ? 0.0 : std::strtod(geometry->c_str() + at + key.size() + 1, nullptr);
  };
  const double width = field("WIDTH"), height = field("HEIGHT");
  ASSERT_GT(width * height, 0) << *geometry;
  // The stars' centres on the 960 x 640 design screen (y up), as pixels of
  // the stretched window (y down).
  const auto at = [&](double designX, double designY) {
    return " mousemove --window " + id + " " + std::to_string(std::lround(designX * width / 960)) + " " +
           std::to_string(std::lround((640 - designY) * height / 640));
  };
  const std::string leftStar = at(150, 280), rightStar = at(810, 280);
  const auto launched = [&] {
    for (const TraceLine& t : traceLines(trace))
      if (t.line.rfind("url: open " + address, 0) == 0) return t.time;
    return -1.0;
  };

  {
    SCOPED_TRACE("the left button alone on a star");
    ASSERT_TRUE(xdotool(x, rightStar + " mousedown 1"));
    // Read once the press is on its way: the last tick is at most 0.5 s old
    // and the game takes the press at its next frame, so 4 s of game time
    // from this tick hold the star for more than 3 s.
    const double pressed = lastTraceTime(trace);
    ASSERT_TRUE(waitUntil(runner, 120, [&] { return lastTraceTime(trace) >= pressed + 4; })) << out();
    EXPECT_FALSE(gateSaid("passed"));
    EXPECT_LT(launched(), 0);
    ASSERT_TRUE(xdotool(x, "mouseup 1"));
  }
  {
    SCOPED_TRACE("the right button pins a finger on one star, the left button holds the other");
    const double before = lastTraceTime(trace);
    ASSERT_TRUE(xdotool(x, leftStar + " click 3" + rightStar + " mousedown 1"));
    // Held until the link goes out (the log says "passed" just before).
    const bool passed = waitUntil(runner, 120, [&] { return launched() >= 0; });
    ASSERT_TRUE(xdotool(x, "mouseup 1"));
    ASSERT_TRUE(passed) << desktoptest::slurp(log);
    EXPECT_GE(launched() - before, 2 - 0.01) << "opened before the stars were held together for 2 s";
  }
  ASSERT_EQ(runner.wait(), 0) << out();
  EXPECT_EQ(linesStarting(log, "parental gate: "),
            (std::vector<std::string>{"parental gate: asked before opening " + address,
                                      "parental gate: passed for " + address}));
  EXPECT_EQ(openedAddresses(), address + "\n");
}

}  // namespace
