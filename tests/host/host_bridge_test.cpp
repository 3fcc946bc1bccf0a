// The host bridge without a host (the desktop build), and the platform log
// line of the native entry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/trace.h"
#include "engine/host/host_bridge.h"
#include "engine/platform/platform_log.h"
#include "tests/harness/harness.h"

namespace {

using eng::HostBridge;

class HostBridgeTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    HostBridge::replaceShared(nullptr);
    // Drops everything up to the first space, so expectations start at "host:". A line without a
    // space is kept whole, as npos + 1 wraps to 0.
    eng::setTraceSink([this](const std::string& line) { traces_.push_back(line.substr(line.find(' ') + 1)); });
  }
  void TearDown() override {
    // The sink writes to this fixture's traces_, so it is removed before the fixture goes away.
    eng::setTraceSink(nullptr);
    EngineTest::TearDown();
  }
  std::vector<std::string> traces_;
};

TEST_F(HostBridgeTest, WithoutAHostEveryMethodIsMissingAndNothingIsLogged) {
  HostBridge& host = HostBridge::shared();
  ASSERT_STREQ(host.name(), "null");
  const std::string cls = "org.coralcare.app.HostActivity";
  const eng::HostCallResult id = host.callStatic(cls, "getUniqueID", HostBridge::kTextSignature);
  EXPECT_TRUE(id.missing());
  EXPECT_EQ(id.text, "");
  for (const char* m : {"loadAd", "showAd", "hideAd"}) EXPECT_TRUE(host.callStatic(cls, m, "(I)V", 1).missing()) << m;
  EXPECT_TRUE(host.callStatic(cls, "openURL", "(Ljava/lang/String;)V", "https://example.org/a").missing());
  EXPECT_TRUE(host.callStatic(cls, "closeWebPage", "()V").missing());
  EXPECT_TRUE(logLines().empty());
  const std::vector<std::string> expected = {
      "host: org/coralcare/app/HostActivity.getUniqueID ()Ljava/lang/String; -> missing",
      "host: org/coralcare/app/HostActivity.loadAd (I)V 1 -> missing",
      "host: org/coralcare/app/HostActivity.showAd (I)V 1 -> missing",
      "host: org/coralcare/app/HostActivity.hideAd (I)V 1 -> missing",
      "host: org/coralcare/app/HostActivity.openURL (Ljava/lang/String;)V (21 bytes) -> missing",
      "host: org/coralcare/app/HostActivity.closeWebPage ()V -> missing",
  };
  EXPECT_EQ(traces_, expected);
}

// A long argument or an int result gives Failed rather than Missing, even with no host installed,
// and each of the two calls adds one log line.
TEST_F(HostBridgeTest, ASignatureOfAnotherShapeIsRefusedWithALogLine) {
  HostBridge& host = HostBridge::shared();
  EXPECT_EQ(host.callStatic("a/B", "loadAd", "(J)V", 1).status, eng::HostCallResult::Status::Failed);
  EXPECT_EQ(host.callStatic("a/B", "getUniqueID", "()I").status, eng::HostCallResult::Status::Failed);
  EXPECT_EQ(logLines().size(), 2u);
}

// Captures what is written to standard error while `body` runs.
std::string captureStderr(const std::function<void()>& body) {
  // Text already buffered goes to the real standard error, not into the capture.
  std::fflush(stderr);
  char name[] = "/tmp/coral-stderr-XXXXXX";
  const int fd = mkstemp(name);
  // A duplicate keeps the original stream reachable while descriptor 2 points at the temporary
  // file.
  const int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  body();
  // Flushed before descriptor 2 is switched back, or buffered output of body would miss the file.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  close(fd);
  std::ifstream in(name);
  std::string out((std::istreambuf_iterator<char>(in)), {});
  unlink(name);
  return out;
}

TEST_F(HostBridgeTest, ThePlatformLogWritesOneDebugLineWithItsTag) {
  const std::string out = captureStderr([] { eng::platformLogDebug("main", "%s", "Java_org_coralcare_app_Native_start"); });
  EXPECT_EQ(out, "D/main: Java_org_coralcare_app_Native_start\n");

  // The writer lambda captures nothing, so the list it fills has to be static; clearing it drops
  // lines left by an earlier run of this test in the same process.
  static std::vector<std::string> seen;
  seen.clear();
  eng::setPlatformLogWriter([](const char* tag, const char* text) { seen.push_back(std::string(tag) + "|" + text); });
  const std::string quiet = captureStderr([] { eng::platformLogDebug("main", "n=%d", 3); });
  eng::setPlatformLogWriter(nullptr);
  // An installed writer replaces the standard error output. It receives the tag and the formatted
  // text separately, without the "D/" prefix or the newline; the "|" comes from the lambda.
  EXPECT_EQ(quiet, "");
  EXPECT_EQ(seen, std::vector<std::string>{"main|n=3"});
}

}  // namespace
