// The desktop runner in headless mode, run as a child process: a script
// taps, drags, presses back and takes a screenshot; the trace and the log
// hold what happened; failures exit non-zero naming the script line.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <string>
#include <vector>

#include "engine/image/image.h"
#include "tests/desktop/child_run_fixture.h"

namespace {

namespace fs = std::filesystem;

using desktoptest::slurp;

std::vector<std::string> lines(const fs::path& p) {
  std::vector<std::string> out;
  std::ifstream in(p);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The line without its leading game time ("1.033 layer DemoPanel" -> "layer DemoPanel").
std::string untimed(const std::string& l) {
  const auto space = l.find(' ');
  return space == std::string::npos ? l : l.substr(space + 1);
}

// Game runs that name no promotion server get a closed loopback port, so the
// game never looks up its default server (the demo asks only a named one).
std::string offline(const std::string& args) {
  const bool named = args.find("--promotion-url") != std::string::npos;
  return named || args.find("--demo") != std::string::npos ? "" : " --promotion-url http://127.0.0.1:9";
}

class RunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/coral-runner-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs the runner with these arguments (plus a writable directory in the
  // test's folder); returns its exit status. Output goes to out.txt.
  int run(const std::string& args) { return runBare(args + " --writable-dir '" + (dir_ / "w").string() + "'"); }
  // The same without the writable directory.
  int runBare(const std::string& args) { return runWith("", args); }
  // Without a display, with these environment settings as well (env's
  // options first, then its assignments); temporary
  // folders go into the test's folder.
  int runWith(const std::string& environment, const std::string& args) {
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY " + environment + " SDL_AUDIODRIVER=dummy TMPDIR='" +
                            dir_.string() + "' timeout 60 '" CORAL_DESKTOP_BIN "' " + args + offline(args) + " > '" +
                            (dir_ / "out.txt").string() + "' 2>&1";
    return desktoptest::exitStatusOf(cmd);
  }
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  std::string output() const { return slurp(dir_ / "out.txt"); }

  fs::path dir_;
};

TEST_F(RunnerTest, ScriptTapsDragsGoesBackAndTakesAScreenshot) {
  const fs::path script = write("play.script",
                                "# the demo stage\n"
                                "wait 0.5\n"
                                "tap @fish\n"
                                "drag @star @home\n"
                                "key back\n"
                                "expect-layer DemoPanel\n"
                                "screenshot shot.png\n"
                                "key backspace\n"
                                "wait 1\n"
                                "expect-scene DemoScreen\n");
  const fs::path trace = dir_ / "trace.txt", log = dir_ / "log.txt";
  ASSERT_EQ(run("--headless --demo --seed 7 --script '" + script.string() + "' --trace '" + trace.string() + "' --log '" +
                log.string() + "'"),
            0)
      << output();

  std::vector<std::string> traced;
  for (const std::string& l : lines(trace)) traced.push_back(untimed(l));
  const std::string shot = (dir_ / "w" / "shot.png").string();
  const std::vector<std::string> want = {"stage DemoScreen", "layer DemoPanel", "capture " + shot + " ok",
                                         "stage DemoScreen"};
  EXPECT_EQ(traced, want);
  // Each line starts with the game time; the back key came after 0.5 s of waiting.
  const std::vector<std::string> raw = lines(trace);
  ASSERT_EQ(raw.size(), 4u);
  EXPECT_GT(std::stod(raw[1]), 0.5);

  const std::string logged = slurp(log);
  for (const char* line : {"demo: fish tapped", "demo: star dropped at (70, 570)", "demo: back key"})
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;

  auto png = eng::Image::decode(shot);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->width(), 960);
  EXPECT_EQ(png->height(), 640);
}

TEST_F(RunnerTest, FailedExpectationExitsNonZeroNamingTheLine) {
  const fs::path script = write("bad.script", "wait 0.1\nexpect-scene MainMenu\ntap @fish\n");
  const fs::path log = dir_ / "log.txt";
  EXPECT_EQ(run("--headless --demo --script '" + script.string() + "' --log '" + log.string() + "'"), 1);
  const std::string want = script.string() + ":2: expect-scene MainMenu";
  EXPECT_NE(output().find(want), std::string::npos) << output();
  EXPECT_NE(slurp(log).find(want), std::string::npos);
  EXPECT_EQ(slurp(log).find("demo: fish tapped"), std::string::npos);  // the script stopped there
}

TEST_F(RunnerTest, TimedRunSavesScreenshotsEverySoManySeconds) {
  const fs::path shots = dir_ / "shots";
  ASSERT_EQ(run("--headless --demo --seconds 1 --screenshot-every 0.4 --screenshot-dir '" + shots.string() + "'"), 0)
      << output();
  EXPECT_EQ(desktoptest::filesIn(shots), (std::vector<std::string>{"shot-0000.png", "shot-0001.png", "shot-0002.png"}));
}

// No display, as SDL finds it: nothing at all, only its offscreen or dummy
// driver, or an X display that does not answer. A window asked for is never
// one nobody can see: the runner says so in one line naming the option to
// use, and fails. A call that asks for nothing turns into the short
// headless run, which saves its screenshots in a folder it names.
TEST_F(RunnerTest, NoDisplayGivesOneLineForAWindowAndTheShortRunForABareCall) {
  // With DISPLAY set, SDL loads the D-Bus client library, which keeps an
  // allocation past exit: leak checks stay with the other cases.
  for (const std::string environment : {"-u XDG_RUNTIME_DIR", "SDL_VIDEODRIVER=offscreen", "SDL_VIDEODRIVER=dummy",
                                        "-u XDG_RUNTIME_DIR DISPLAY=:4093 ASAN_OPTIONS=detect_leaks=0"}) {
    SCOPED_TRACE(environment);
    EXPECT_EQ(runWith(environment, "--seconds 1"), 2);
    const std::string said = output();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("coral_desktop: cannot open a window: no display"), std::string::npos) << said;
    EXPECT_NE(said.find("use --headless"), std::string::npos) << said;

    EXPECT_EQ(runWith(environment, "--headless-if-no-display"), 0) << output();
    EXPECT_NE(output().find("running the game headless for 6 s"), std::string::npos) << output();
    const std::string shots = desktoptest::shortRunScreenshots(output());
    ASSERT_EQ(shots.rfind(dir_.string() + "/coral-run-", 0), 0u) << output();
    EXPECT_EQ(desktoptest::filesIn(shots),
              (std::vector<std::string>{"shot-0000.png", "shot-0001.png", "shot-0002.png", "shot-0003.png"}));
  }
}

TEST_F(RunnerTest, HeadlessFramesKeepRealTimeWhileARequestIsInFlight) {
  // The server answers after one second. Unpaced, a headless run would be
  // hundreds of frames further on by then; paced, about one second of game
  // time has passed.
  httplib::Server server;
  server.Get("/mobileGameAd.xml", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    res.set_content("<feed/>", "text/xml");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  const fs::path log = dir_ / "log.txt";
  const int status = run("--headless --demo --seconds 4 --promotion-url http://127.0.0.1:" + std::to_string(port) +
                         " --log '" + log.string() + "'");
  server.stop();
  serving.join();
  ASSERT_EQ(status, 0) << output();
  const std::string logged = slurp(log);
  const std::string key = "demo: feed answered after ";
  const auto at = logged.find(key);
  ASSERT_NE(at, std::string::npos) << logged;
  const double seconds = std::stod(logged.substr(at + key.size()));
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 2.0);
  EXPECT_NE(logged.find("(status 200)"), std::string::npos) << logged;
}

// The game's traces of every touch keep their text and reach the log file;
// the console shows them only with --log-all.
TEST_F(RunnerTest, PerTouchTracesGoToTheLogFileAndToTheConsoleOnlyWithLogAll) {
  const fs::path script = write("touch.script",
                                "wait 4.5\n"
                                "expect-scene MainMenu\n"
                                "tap @soundButton\n"
                                "expect-store soundState false\n"
                                "# an empty place: the menu's own touch handler\n"
                                "tap 160 625\n");
  const std::vector<std::string> traces = {"D/main: Java_com_mossberry_coralcarekids_GameActivity_nativeStart",
                                           "sound is on?? 1", "is touch :: 1", "sound off call", " __ 1  __ e = 0",
                                           "eye position  = "};
  for (const bool all : {false, true}) {
    SCOPED_TRACE(all ? "--log-all" : "--log only");
    const fs::path log = dir_ / (all ? "all.txt" : "log.txt");
    ASSERT_EQ(run("--headless --script '" + script.string() + "' --log '" + log.string() + "'" +
                  (all ? " --log-all" : "")),
              0)
        << output();
    for (const std::string& line : traces) {
      EXPECT_NE(slurp(log).find("\n" + line), std::string::npos) << line;
      EXPECT_EQ(output().find("\n" + line) != std::string::npos, all) << line << "\n" << output();
    }
    fs::remove_all(dir_ / "w");
  }
}

TEST_F(RunnerTest, TheGameHoldsItsTouchGateClosedThroughTheSplash) {
  const fs::path script = write("launch.script",
                                "wait 0.5\n"
                                "expect-scene Splash\n"
                                "expect-store touchState false\n"
                                "tap 480 50\n"
                                "wait 2.9\n"
                                "expect-store touchState false\n"
                                "wait 0.1\n"
                                "# 3.5 s: the gate opens and the main menu fades in\n"
                                "expect-store touchState true\n"
                                "expect-scene MainMenu\n"
                                "wait 0.5\n"
                                "tap @soundButton\n"
                                "expect-store soundState false\n");
  const fs::path trace = dir_ / "trace.txt";
  ASSERT_EQ(run("--headless --script '" + script.string() + "' --trace '" + trace.string() + "'"), 0) << output();

  double splashAt = -1, menuAt = -1;
  bool feedsAsked = false, musicAsked = false;
  for (const std::string& l : lines(trace)) {
    const std::string what = untimed(l);
    if (what == "stage Splash") splashAt = std::stod(l);
    if (what == "stage MainMenu") menuAt = std::stod(l);
    feedsAsked |= what.find("http GET") == 0 && what.find("/mobileGameAd2.xml") != std::string::npos;
    musicAsked |= what == "audio: music play bg.mp3 loop=1";
  }
  EXPECT_GE(splashAt, 0);
  EXPECT_NEAR(menuAt, 3.5, 0.05);
  EXPECT_TRUE(feedsAsked);
  EXPECT_TRUE(musicAsked);
}

// Start-up figures read the steady clock the runner prints after its first
// frame: once, and a reading taken after the run began.
TEST_F(RunnerTest, FirstFrameClockIsPrintedOnceAfterTheRunStarts) {
  const long long before =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  ASSERT_EQ(run("--headless --demo --seconds 0.2 --first-frame-clock"), 0) << output();
  const std::string out = output();
  const auto at = out.find("first frame at ");
  ASSERT_NE(at, std::string::npos) << out;
  EXPECT_EQ(out.find("first frame at ", at + 1), std::string::npos) << out;
  EXPECT_GT(std::stoll(out.substr(at + 15)), before);
}

TEST_F(RunnerTest, HelpListsEveryOptionAndBadOptionsFail) {
  ASSERT_EQ(run("--help"), 0);
  for (const char* option : {"--headless", "--seconds", "--script", "--trace", "--log", "--screenshot-dir",
                             "--screenshot-every", "--writable-dir", "--content", "--seed", "--promotion-url",
                             "--privacy-url", "--demo", "--first-frame-clock", "--draw-all-frames", "--log-all",
                             "--headless-if-no-display", "--help"})
    EXPECT_NE(output().find(option), std::string::npos) << option;
  EXPECT_EQ(run("--seconds soon"), 2);
  EXPECT_NE(output().find("--seconds needs a number"), std::string::npos);
  EXPECT_EQ(run("--screenshot-every 1"), 2);
  EXPECT_EQ(run("--frobnicate"), 2);
}

// Launches that cannot do what was asked say why and fail, rather than run
// for ever, run nothing, or run somewhere else.
TEST_F(RunnerTest, ImpossibleLaunchesFailWithAMessage) {
  write("a-file", "not a directory");
  fs::create_directories(dir_ / "scripts");
  const std::string d = dir_.string();
  struct Case {
    std::string args;
    int status;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"--headless --seconds nan", 2, "--seconds needs a number of seconds, not \"nan\""},
      {"--headless --seconds inf", 2, "--seconds needs a number of seconds, not \"inf\""},
      {"--headless --seconds 1 --screenshot-dir x --screenshot-every -inf", 2, "--screenshot-every needs a number"},
      {"--headless --seconds 1 --seed 99999999999999999999", 2, "--seed needs an integer"},
      {"--headless --seconds 1 --screenshot-every 1 --screenshot-dir " + d + "/a-file", 2,
       "the screenshot directory " + d + "/a-file cannot be made"},
      {"--headless --seconds 1 --content " + d + "/no-such-root", 2,
       "the content root " + d + "/no-such-root does not exist"},
      {"--headless --seconds 1 --content " + d + "/a-file", 2, "the content root " + d + "/a-file is not a directory"},
      {"--headless --script " + d + "/scripts", 1, d + "/scripts: is a directory, not a script"},
      {"--headless --script /dev/zero", 1, "/dev/zero: the script is larger than 4 MiB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.args), c.status) << c.args << "\n" << output();
    EXPECT_NE(output().find(c.says), std::string::npos) << c.args << "\n" << output();
  }
  EXPECT_EQ(runBare("--headless --seconds 1 --writable-dir " + d + "/a-file"), 2);
  EXPECT_NE(output().find("the writable directory " + d + "/a-file cannot be made (a file of that name is in the way)"),
            std::string::npos)
      << output();
  EXPECT_EQ(runBare("--headless --seconds 1 --writable-dir ''"), 2);
  EXPECT_NE(output().find("--writable-dir needs a directory, not \"\""), std::string::npos) << output();
  EXPECT_EQ(runBare("--headless --seconds 1 --writable-dir " + d + "/a-file/below"), 2);
  EXPECT_NE(output().find("the writable directory " + d + "/a-file/below cannot be made (Not a directory)"),
            std::string::npos)
      << output();
}

// Runs that did not do all they were asked end with a failure status and
// one line saying why: a trace or log on a full disk, and a script that the
// --seconds limit cut short. A script that ends within the limit, or right
// on it, still passes.
TEST_F(RunnerTest, UnwrittenOutputAndCutScriptsFailWithOneLine) {
  const std::string longer = write("longer.script", "wait 1.5\nwait 1.5\n").string();
  const std::string onTheLimit = write("on-the-limit.script", "wait 0.5\nwait 1.5\n").string();
  struct Case {
    std::string args;
    int status;
    std::string says;  // once in the output; "" for none
  };
  const std::vector<Case> cases = {
      {"--headless --seconds 2 --trace /dev/full", 2, "cannot write the trace file /dev/full: No space left on device"},
      {"--headless --seconds 2 --log /dev/full", 2, "cannot write the log file /dev/full: No space left on device"},
      {"--headless --seconds 2 --script " + longer, 1, "--seconds 2 ended the script " + longer + " before its end"},
      {"--headless --seconds 2 --script " + onTheLimit, 0, ""},
      {"--headless --seconds 5 --script " + longer, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run(c.args), c.status) << output();
    const std::string out = output();
    if (c.says.empty()) {
      EXPECT_EQ(out.find("cannot write"), std::string::npos) << out;
      EXPECT_EQ(out.find("ended the script"), std::string::npos) << out;
      continue;
    }
    const auto at = out.find(c.says);
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.find(c.says, at + 1), std::string::npos) << "said more than once:\n" << out;
  }
}

}  // namespace
