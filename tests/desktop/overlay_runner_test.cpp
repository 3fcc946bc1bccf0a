// The promotion overlays played by the headless runner through the real
// game: each script of tests/scripts that opens one (it holds the touches,
// keys and expect lines) is run again here with a trace, which must show the
// overlay's platform calls in order, and the screenshots it takes. One more
// script plays them with the pictures of the sample promotion server.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "tests/desktop/child_run_fixture.h"
#include "tests/desktop/sample_server_fixture.h"
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OverlayRun {
  const char* script;               // under tests/, "scripts/..." or "desktop/..."
  std::vector<std::string> traces;  // untimed, in this order (others may come between)
  std::vector<const char*> shots;
  int opens = 0;                    // addresses handed to the opener in all
  bool withServer = false;          // played against the sample promotion server
  std::vector<std::string> output;  // lines the script prints (dump-tree) or logs, trimmed
  std::string options;              // more runner options
};

using desktoptest::SampleServer;

void PrintTo(const OverlayRun& r, std::ostream* os) { *os << r.script; }

const std::string kHost = "host: com/mossberry/coralcarekids/GameActivity.";

class OverlayRunner : public ::testing::TestWithParam<OverlayRun> {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/coral-overlay-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  int run(const std::string& script, const std::string& extra) {
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN
                            "' --headless --seed 1 --content '" CORAL_CONTENT_DIR "' --script '" CORAL_SOURCE_DIR
                            "/tests/" + script + "' --trace '" + (dir_ / "trace.txt").string() + "' --writable-dir '" +
                            (dir_ / "w").string() + "' " + extra + " > '" + (dir_ / "out.txt").string() + "' 2>&1";
    return desktoptest::exitStatusOf(cmd);
  }
  std::string read(const char* name) const { return desktoptest::slurp(dir_ / name); }
  std::vector<std::string> traceLines() const {
    std::vector<std::string> out;
    std::ifstream in(dir_ / "trace.txt");
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(l.find(' ') + 1));
    return out;
  }
  fs::path dir_;
};

TEST_P(OverlayRunner, PlaysAndLeavesItsTrace) {
  const OverlayRun& r = GetParam();
  // Without the sample server, a closed loopback port: the game's default
  // server is never looked up.
  std::string extra = "--promotion-url http://127.0.0.1:9";
  std::unique_ptr<SampleServer> server;
  if (r.withServer) {
    server = std::make_unique<SampleServer>();
    ASSERT_NE(server->address(), "") << "the sample promotion server did not start";
    extra = "--promotion-url " + server->address();
  }
  ASSERT_EQ(run(r.script, extra + " " + r.options), 0) << read("out.txt");
  const std::string out = read("out.txt");
  for (const std::string& want : r.output) EXPECT_NE(out.find(want), std::string::npos) << want;
  const std::vector<std::string> lines = traceLines();
  auto at = lines.begin();
  for (const std::string& want : r.traces) {
    at = std::find(at, lines.end(), want);
    ASSERT_NE(at, lines.end()) << "missing, or out of order: " << want;
    ++at;
  }
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind("url: open http", 0) == 0; }),
            r.opens);
  for (const char* shot : r.shots) EXPECT_TRUE(fs::exists(dir_ / "w" / shot)) << shot;
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayRunner,
    ::testing::Values(
        // Offline: the banner hides slot 1, opens no link, and brings slot 1 back when closed.
        OverlayRun{"scripts/big_banner.script",
                   {kHost + "hideAd (I)V 1 -> missing", kHost + "loadAd (I)V 1 -> missing",
                    kHost + "showAd (I)V 1 -> missing"},
                   {"big-banner.png", "big-banner-closed.png"},
                   0,
                   false,
                   {},
                   ""},
        OverlayRun{"scripts/more_apps.script",
                   {kHost + "hideAd (I)V 1 -> missing", kHost + "loadAd (I)V 1 -> missing",
                    kHost + "showAd (I)V 1 -> missing"},
                   {"more-apps-1.png", "more-apps-2.png"},
                   0,
                   false,
                   {},
                   ""},
        OverlayRun{"scripts/privacy_policy.script",
                   {"webview: load https://coralcare.example/privacy-mobile.html",
                    "url: open https://coralcare.example/privacy-mobile.html (recorded)", "webview: size 800 x 400",
                    "webview: scale to fit on", "webview: removed (https://coralcare.example/privacy-mobile.html)"},
                   {"privacy-policy.png"},
                   1,
                   false,
                   {},
                   ""},
        // Ends through "yes": the runner's status is the process's 0.
        OverlayRun{"scripts/exit_menu.script", {}, {"exit-menu.png"}, 0, false, {}, ""},
        // Downloaded pictures: tiles 3 and 10 open their games; the banner's
        // picture opens game 0 once, not while the exit popup shows, and not
        // from the close button. Each downloaded picture (200 x 200 tiles,
        // an 800 x 480 banner) is drawn fitted into its node's own box.
        OverlayRun{"desktop/promotion-overlays.script",
                   {"url: open https://promotion.coralcare.example/games/3 (recorded)",
                    "url: open https://promotion.coralcare.example/games/10 (recorded)",
                    kHost + "hideAd (I)V 1 -> missing",
                    "url: open https://promotion.coralcare.example/games/0 (recorded)",
                    kHost + "loadAd (I)V 1 -> missing"},
                   {"more-apps-downloaded.png", "big-banner-downloaded.png"},
                   3,
                   true,
                   {"\"exitAd_3\" Picture shown box (120.0, 130.0, 220.0 x 160.0)",
                    "\"white\" Picture shown box (80.0, 70.0, 800.0 x 500.0)"},
                   ""},
        // The grown-up check before the privacy page: passed with two
        // fingers, the page opens once; let go early, it never opens.
        OverlayRun{"desktop/parental-gate.script",
                   {"webview: load https://coralcare.example/privacy-mobile.html", "layer ParentalGate",
                    "url: open https://coralcare.example/privacy-mobile.html (recorded)",
                    "webview: removed (https://coralcare.example/privacy-mobile.html)"},
                   {},
                   1,
                   false,
                   {"parental gate: passed for https://coralcare.example/privacy-mobile.html"},
                   "--parental-gate"},
        OverlayRun{"desktop/parental-gate-early.script",
                   {"webview: load https://coralcare.example/privacy-mobile.html", "layer ParentalGate",
                    "webview: removed (https://coralcare.example/privacy-mobile.html)"},
                   {},
                   0,
                   false,
                   {"parental gate: cancelled for https://coralcare.example/privacy-mobile.html"},
                   "--parental-gate"}),
    [](const ::testing::TestParamInfo<OverlayRun>& info) {
      std::string name = info.param.script;
      name = name.substr(name.find('/') + 1);
      name = name.substr(0, name.find('.'));
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

}  // namespace
