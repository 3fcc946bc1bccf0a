// The JNI host bridge against a real Java VM started in this process, with
// the test host class (jvm/org/coralcare/testhost/TestHost.java, compiled
// by the build) standing in for the host activity.
//
// The VM runs with -Xcheck:jni and its output captured, so misuse of JNI
// (a call made with an exception pending) shows up in that output, which
// the tests expect to stay empty. Local references are counted through
// JVMTI's heap roots.
#include <gtest/gtest.h>
#include <jni.h>
#include <jvmti.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/trace.h"
#include "engine/host/host_bridge.h"
#include "engine/host/jni/jni_host_bridge.h"
#include "tests/harness/harness.h"
#include "tests/host/jvm/test_vm.h"

namespace {

using eng::HostBridge;
using eng::HostCallResult;
constexpr const char* kHost = "org/coralcare/testhost/TestHost";

class JvmBridgeTest : public harness::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_NE(testVm(), nullptr) << "the Java VM did not start";
    HostBridge::replaceShared(std::make_unique<eng::JniHostBridge>(testVm()));
    host().callStatic(kHost, "takeCalls", HostBridge::kTextSignature);  // an empty record
    takeVmOutput();
  }
  void TearDown() override {
    HostBridge::replaceShared(nullptr);
    EngineTest::TearDown();
  }
  HostBridge& host() { return HostBridge::shared(); }
  std::string recorded() { return host().callStatic(kHost, "takeCalls", HostBridge::kTextSignature).text; }
};

TEST_F(JvmBridgeTest, TheFourHostMethodsAreCalledInOrderWithTheirArguments) {
  ASSERT_STREQ(host().name(), "jni");
  std::vector<std::string> traces;
  eng::setTraceSink([&](const std::string& line) { traces.push_back(line.substr(line.find(' ') + 1)); });
  const HostCallResult id = host().callStatic(kHost, "getUniqueID", "()Ljava/lang/String;");
  eng::setTraceSink(nullptr);
  // The identifier itself stays out of the trace.
  EXPECT_EQ(traces, std::vector<std::string>{"host: org/coralcare/testhost/TestHost.getUniqueID ()Ljava/lang/String; -> done, 16 bytes"});
  ASSERT_TRUE(id.done());
  EXPECT_EQ(id.text, "host-device-0042");
  EXPECT_TRUE(host().callStatic(kHost, "loadAd", "(I)V", 2).done());
  EXPECT_TRUE(host().callStatic(kHost, "showAd", "(I)V", 2).done());
  EXPECT_TRUE(host().callStatic("org.coralcare.testhost.TestHost", "hideAd", "(I)V", 1).done());  // dots work too
  EXPECT_TRUE(host().callStatic(kHost, "showAd", "(I)V", -2147483647 - 1).done());
  EXPECT_TRUE(host().callStatic(kHost, "openURL", "(Ljava/lang/String;)V", "market://details?id=a.b").done());
  EXPECT_TRUE(host().callStatic(kHost, "closeWebPage", "()V").done());
  EXPECT_EQ(recorded(),
            "getUniqueID\nloadAd 2\nshowAd 2\nhideAd 1\nshowAd -2147483648\nopenURL market://details?id=a.b\ncloseWebPage");
  EXPECT_EQ(takeVmOutput(), "");
}

TEST_F(JvmBridgeTest, WhatDoesNotExistIsReportedMissingAndNothingRuns) {
  struct Case {
    const char* what;
    const char* cls;
    const char* method;
    bool text;
  };
  const Case cases[] = {
      {"a method that does not exist", kHost, "showInterstitial", false},
      {"a text method that does not exist", kHost, "getDeviceName", true},
      {"a class that does not exist", "org/coralcare/none/Activity", "loadAd", false},
      {"an existing name with the other signature", kHost, "getUniqueID", false},
      {"an existing name with the other signature", kHost, "loadAd", true},
      {"an instance method, not a static one", kHost, "instanceAd", false},
      {"a malformed class path", "org//coralcare;", "loadAd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HostCallResult r = c.text ? host().callStatic(c.cls, c.method, HostBridge::kTextSignature)
                                    : host().callStatic(c.cls, c.method, HostBridge::kIntSignature, 1);
    EXPECT_TRUE(r.missing());
    EXPECT_EQ(r.text, "");
  }
  // Each lookup's exception was cleared: the bridge goes on working, and the
  // checker saw no JNI call made with an exception pending.
  EXPECT_TRUE(host().callStatic(kHost, "loadAd", "(I)V", 1).done());
  EXPECT_EQ(recorded(), "loadAd 1");
  EXPECT_EQ(takeVmOutput(), "");
}

TEST_F(JvmBridgeTest, AThrowingMethodFailsAndANullTextIsEmpty) {
  EXPECT_EQ(host().callStatic(kHost, "fail", "(I)V", 7).status, HostCallResult::Status::Failed);
  const HostCallResult none = host().callStatic(kHost, "nothing", HostBridge::kTextSignature);
  EXPECT_TRUE(none.done());
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(recorded(), "fail 7\nnothing");
  EXPECT_EQ(takeVmOutput(), "");
}

TEST_F(JvmBridgeTest, AThreadThatIsNotAttachedIsAttachedForTheCall) {
  HostCallResult fromThread;
  std::thread([&] { fromThread = host().callStatic(kHost, "getUniqueID", HostBridge::kTextSignature); }).join();
  EXPECT_TRUE(fromThread.done());
  EXPECT_EQ(fromThread.text, "host-device-0042");
  EXPECT_EQ(recorded(), "getUniqueID");
}

// The JNI local references alive in the VM (on every thread), counted as
// the heap roots JVMTI reports for them.
int liveLocalReferences() {
  static jvmtiEnv* ti = [] {
    jvmtiEnv* env = nullptr;
    if (testVm()->GetEnv(reinterpret_cast<void**>(&env), JVMTI_VERSION_1_2) != JNI_OK) return static_cast<jvmtiEnv*>(nullptr);
    jvmtiCapabilities caps;
    std::memset(&caps, 0, sizeof caps);
    caps.can_tag_objects = 1;
    if (env->AddCapabilities(&caps) != JVMTI_ERROR_NONE) return static_cast<jvmtiEnv*>(nullptr);
    return env;
  }();
  if (!ti) return -1;
  static int count;
  count = 0;
  jvmtiHeapCallbacks callbacks;
  std::memset(&callbacks, 0, sizeof callbacks);
  callbacks.heap_reference_callback = [](jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo*, jlong, jlong,
                                         jlong, jlong*, jlong*, jint, void*) -> jint {
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) ++count;
    return 0;  // roots only: do not follow into the objects
  };
  if (ti->FollowReferences(0, nullptr, nullptr, &callbacks, nullptr) != JVMTI_ERROR_NONE) return -1;
  return count;
}

// This thread never returns to Java, so nothing but the bridge itself frees
// the local references its calls make.
TEST_F(JvmBridgeTest, EveryCallReleasesItsLocalReferences) {
  const int before = liveLocalReferences();
  ASSERT_GE(before, 0) << "JVMTI cannot count local references";
  for (int i = 0; i < 50; ++i) {
    host().callStatic(kHost, "getUniqueID", HostBridge::kTextSignature);
    host().callStatic(kHost, "showAd", HostBridge::kIntSignature, i);
    host().callStatic(kHost, "noSuchMethod", HostBridge::kIntSignature, i);
    host().callStatic("org/coralcare/NoSuchClass", "getUniqueID", HostBridge::kTextSignature);
    host().callStatic(kHost, "nothing", HostBridge::kTextSignature);
    host().callStatic(kHost, "fail", HostBridge::kIntSignature, i);
    host().callStatic(kHost, "openURL", HostBridge::kTextArgumentSignature, "https://example.org/" + std::to_string(i));
    host().callStatic(kHost, "closeWebPage", HostBridge::kVoidSignature);
  }
  recorded();
  EXPECT_EQ(liveLocalReferences(), before);

  // The control: a reference kept alive is counted.
  JNIEnv* env = nullptr;
  ASSERT_EQ(testVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
  jclass kept = env->FindClass(kHost);
  EXPECT_EQ(liveLocalReferences(), before + 1);
  env->DeleteLocalRef(kept);
  EXPECT_EQ(takeVmOutput(), "");
}

}  // namespace
