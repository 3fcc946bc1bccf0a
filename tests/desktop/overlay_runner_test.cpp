// The promotion overlays played by the headless runner through the real
// game: each script of tests/scripts that opens one (it holds the touches,
// keys and expect lines) is run again here with a trace, which must show the
// overlay's platform calls in order, and the screenshots it takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct OverlayRun {
  const char* script;
  std::vector<std::string> traces;  // untimed, in this order (others may come between)
  std::vector<const char*> shots;
};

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
  int run(const std::string& script) {
    const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy '" CORAL_DESKTOP_BIN
                            "' --headless --seed 1 --script '" CORAL_SOURCE_DIR "/tests/scripts/" + script +
                            "' --trace '" + (dir_ / "trace.txt").string() + "' --writable-dir '" +
                            (dir_ / "w").string() + "' > '" + (dir_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string read(const char* name) const {
    std::ifstream in(dir_ / name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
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
  ASSERT_EQ(run(r.script), 0) << read("out.txt");
  const std::vector<std::string> lines = traceLines();
  auto at = lines.begin();
  for (const std::string& want : r.traces) {
    at = std::find(at, lines.end(), want);
    ASSERT_NE(at, lines.end()) << "missing, or out of order: " << want;
    ++at;
  }
  for (const char* shot : r.shots) EXPECT_TRUE(fs::exists(dir_ / "w" / shot)) << shot;
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, OverlayRunner,
    ::testing::Values(
        // Offline: the banner hides slot 1, opens no link, and brings slot 1 back when closed.
        OverlayRun{"big_banner.script",
                   {kHost + "hideAd (I)V 1 -> missing", kHost + "loadAd (I)V 1 -> missing",
                    kHost + "showAd (I)V 1 -> missing"},
                   {"big-banner.png", "big-banner-closed.png"}},
        OverlayRun{"more_apps.script",
                   {kHost + "hideAd (I)V 1 -> missing", kHost + "loadAd (I)V 1 -> missing",
                    kHost + "showAd (I)V 1 -> missing"},
                   {"more-apps-1.png", "more-apps-2.png"}},
        OverlayRun{"privacy_policy.script",
                   {"webview: load https://coralcare.example/privacy-mobile.html",
                    "url: open https://coralcare.example/privacy-mobile.html (recorded)", "webview: size 800 x 400",
                    "webview: scale to fit on", "webview: removed (https://coralcare.example/privacy-mobile.html)"},
                   {"privacy-policy.png"}},
        // Ends through "yes": the runner's status is the process's 0.
        OverlayRun{"exit_menu.script", {}, {"exit-menu.png"}}),
    [](const ::testing::TestParamInfo<OverlayRun>& info) {
      std::string name = info.param.script;
      return name.substr(0, name.find('.'));
    });

}  // namespace
