// The game's ad bridge talking to a real Java VM started in this process,
// with a stand-in for the host activity (GameActivity.java) recording what it
// is asked.
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>

#include "android/native_entry.h"
#include "engine/host/host_bridge.h"
#include "engine/host/jni/jni_host_bridge.h"
#include "game/ads/root.h"
#include "tests/harness/harness.h"
#include "tests/host/jvm/test_vm.h"

namespace {

using eng::HostBridge;

std::string hostCalls() {
  return HostBridge::shared().callStatic(Root::kHostClass, "takeCalls", HostBridge::kTextSignature).text;
}

class AdBridgeJvm : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(testVm(), nullptr) << "the Java VM did not start";
    HostBridge::replaceShared(std::make_unique<eng::JniHostBridge>(testVm()));
    takeVmOutput();
  }
};

TEST_F(AdBridgeJvm, FetchesTheIdentifierThenForwardsRequestsInOrder) {
  Root* bridge = Root::getInstance();  // first use in this process: asks for the identifier
  EXPECT_EQ(bridge->uniqueId(), "device-7f3a");
  EXPECT_EQ(hostCalls(), "getUniqueID");

  bridge->loadAds(2);
  bridge->showAds(2);
  bridge->hideAds(1);
  EXPECT_EQ(hostCalls(), "loadAd 2\nshowAd 2\nhideAd 1");
  EXPECT_EQ(Root::getInstance(), bridge);
  EXPECT_EQ(hostCalls(), "");  // no second identifier request
  EXPECT_EQ(takeVmOutput(), "");
}

// The device library's load hook: the VM calls it when the host activity
// loads the library, and from then on the ad bridge reaches the activity.
TEST(LibraryLoad, InstallsTheJniBridgeForTheVmThatLoadsIt) {
  ASSERT_NE(testVm(), nullptr) << "the Java VM did not start";
  HostBridge::replaceShared(nullptr);
  ASSERT_STREQ(HostBridge::shared().name(), "null");

  EXPECT_EQ(JNI_OnLoad(testVm(), nullptr), JNI_VERSION_1_6);
  EXPECT_STREQ(HostBridge::shared().name(), "jni");
  takeVmOutput();
  hostCalls();
  EXPECT_TRUE(HostBridge::shared().callStatic(Root::kHostClass, "showAd", HostBridge::kIntSignature, 1).done());
  EXPECT_EQ(hostCalls(), "showAd 1");
  EXPECT_EQ(takeVmOutput(), "");
  HostBridge::replaceShared(nullptr);
}

}  // namespace
