// The desktop runner in a real X display: an Xvfb server started by the
// test, the runner's window on it with SDL's default renderer, the splash
// and the main menu for four seconds. The frames captured in the window at
// 2 s and 4 s must match the headless frames of the same moments: same
// size, a small pixel difference, and the same stages and layers in the
// trace. In the window, the privacy button hands the privacy page to the
// desktop's opener (a stand-in "xdg-open" first on PATH). Skips, saying
// why, where Xvfb is missing or cannot start.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "tests/desktop/child_run_fixture.h"

namespace {

namespace fs = std::filesystem;

// An Xvfb server on a display number it picks itself (-displayfd).
class XServer {
 public:
  ~XServer() { stop(); }

  // Empty on success, else why it could not start.
  std::string start() {
    const std::string binary = find("Xvfb");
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
  static std::string find(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= dirs.size();) {
      const std::size_t end = std::min(dirs.find(':', at), dirs.size());
      const fs::path candidate = fs::path(dirs.substr(at, end - at)) / name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      at = end + 1;
    }
    return "";
  }

  pid_t pid_ = -1;
  std::string display_;
};

// The stages and layers a trace shows, in order, without their times. Other
// lines (network completions) may land a frame apart in real time.
std::vector<std::string> screensShown(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) {
    const auto space = l.find(' ');
    const std::string line = space == std::string::npos ? l : l.substr(space + 1);
    if (line.rfind("stage ", 0) == 0 || line.rfind("layer ", 0) == 0) out.push_back(line);
  }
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
  fs::path dir_;
};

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
  // The stand-in opener writes its one argument to a file.
  const fs::path bin = dir_ / "bin", written = dir_ / "opened.txt";
  fs::create_directories(bin);
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << written.string() << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  std::ofstream(dir_ / "privacy.script") << "wait 3.6\nexpect-scene MainMenu\nwait 5.5\ntap @policy\n"
                                            "expect-layer nixiePolicy\nwait 1\n";
  const std::string address = "https://example.org/privacy-mobile.html";
  const std::string cmd = "env -u WAYLAND_DISPLAY DISPLAY=" + x.display() + " ASAN_OPTIONS=detect_leaks=0 PATH='" +
                          bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") +
                          "' SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN "' --promotion-url http://127.0.0.1:9 --privacy-url " +
                          address + " --script '" + (dir_ / "privacy.script").string() + "' --writable-dir '" +
                          (dir_ / "store").string() + "' > '" + (dir_ / "privacy.out").string() + "' 2>&1";
  ASSERT_EQ(desktoptest::exitStatusOf(cmd), 0) << desktoptest::slurp(dir_ / "privacy.out");
  EXPECT_NE(desktoptest::slurp(dir_ / "privacy.out").find("runner: window"), std::string::npos);
  // The opener runs detached from the game: give it a moment to write.
  for (int i = 0; i < 100 && !fs::exists(written); ++i) usleep(20000);
  EXPECT_EQ(desktoptest::slurp(written), address + "\n");
}

}  // namespace
