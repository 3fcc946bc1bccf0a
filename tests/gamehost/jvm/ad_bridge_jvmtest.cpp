// The ad bridge talking to a real Java VM started in this process, with the
// stand-in host activity (GameActivity.java) recording what it is asked.
#include <gtest/gtest.h>
#include <jni.h>

#include <memory>
#include <string>

#include "engine/host/host_bridge.h"
#include "engine/host/jni/jni_host_bridge.h"
#include "game/ads/root.h"
#include "tests/harness/harness.h"

namespace {

using eng::HostBridge;

// One VM for the whole process, made on first use.
JavaVM* vm() {
  static JavaVM* jvm = [] {
    std::string classPath = std::string("-Djava.class.path=") + CORAL_ACTIVITY_CLASSES;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},  // leave the process's signals alone
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
    return created;
  }();
  return jvm;
}

std::string hostCalls() {
  return HostBridge::shared().callStatic(Root::kHostClass, "takeCalls", HostBridge::kTextSignature).text;
}

class AdBridgeJvm : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(vm(), nullptr) << "the Java VM did not start";
    HostBridge::replaceShared(std::make_unique<eng::JniHostBridge>(vm()));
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
}

}  // namespace
