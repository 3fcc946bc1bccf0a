// The bridge over JNI, for a build that runs inside a Java VM (the host
// activity's, or a test's). Every call looks the class and the static
// method up, calls it, clears any exception it raised, and deletes every
// local reference it made (class, returned string) before returning, so a
// caller that never returns to Java does not pile them up.
//
// Classes are found with FindClass from the calling thread. A thread that
// is not attached to the VM is attached (as a daemon) for the call and
// detached after it. (On a device the host's class loader may be needed to find the
// activity class from a native thread; the device build supplies it there.)
#pragma once

#include <jni.h>

#include <functional>
#include <memory>

#include "engine/host/host_bridge.h"

namespace eng {

class JniHostBridge final : public HostBridge {
 public:
  explicit JniHostBridge(JavaVM* vm) : vm_(vm) {}
  const char* name() const override { return "jni"; }

 protected:
  HostCallResult callText(const std::string& classPath, const std::string& method) override;
  HostCallResult callWithInt(const std::string& classPath, const std::string& method, std::int32_t argument) override;
  HostCallResult callVoid(const std::string& classPath, const std::string& method) override;
  HostCallResult callWithText(const std::string& classPath, const std::string& method,
                              const std::string& argument) override;

 private:
  class Env;
  // The class and method, or null (and any exception cleared). A non-null
  // class is a local reference the caller deletes.
  jclass findClass(JNIEnv* env, const std::string& classPath);
  jmethodID findStatic(JNIEnv* env, jclass cls, const std::string& method, const char* signature);
  // The calls that return nothing: look up, `call` (false when it failed),
  // clear any exception, release the class.
  using VoidCall = std::function<bool(JNIEnv*, jclass, jmethodID)>;
  HostCallResult callVoidShape(const std::string& classPath, const std::string& method, const char* signature,
                               const VoidCall& call);

  JavaVM* vm_;
};

}  // namespace eng
