#include "engine/host/jni/jni_host_bridge.h"

#include "engine/base/log.h"

namespace eng {
namespace {

// True (and the exception cleared) when one is pending.
bool cleared(JNIEnv* env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionClear();
  return true;
}

}  // namespace

// The calling thread's JNI environment for one call, attaching the thread
// for the call's length when it is not attached yet.
class JniHostBridge::Env {
 public:
  explicit Env(JavaVM* vm) : vm_(vm) {
    if (!vm_) return;
    const jint rc = vm_->GetEnv(reinterpret_cast<void**>(&env_), JNI_VERSION_1_6);
    if (rc == JNI_EDETACHED) {
      attached_ = vm_->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&env_), nullptr) == JNI_OK;
      if (!attached_) env_ = nullptr;
    } else if (rc != JNI_OK) {
      env_ = nullptr;
    }
    if (!env_) log("host: this thread cannot reach the Java VM");
  }
  ~Env() {
    if (attached_) vm_->DetachCurrentThread();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;
  JNIEnv* get() const { return env_; }

 private:
  JavaVM* vm_;
  JNIEnv* env_ = nullptr;
  bool attached_ = false;
};

jclass JniHostBridge::findClass(JNIEnv* env, const std::string& classPath) {
  jclass cls = env->FindClass(classPath.c_str());
  if (cleared(env) || !cls) {
    if (cls) env->DeleteLocalRef(cls);
    return nullptr;
  }
  return cls;
}

jmethodID JniHostBridge::findStatic(JNIEnv* env, jclass cls, const std::string& method, const char* signature) {
  jmethodID id = env->GetStaticMethodID(cls, method.c_str(), signature);
  if (cleared(env)) return nullptr;
  return id;
}

HostCallResult JniHostBridge::callText(const std::string& classPath, const std::string& method) {
  Env scope(vm_);
  JNIEnv* e = scope.get();
  if (!e) return {};
  jclass cls = findClass(e, classPath);
  if (!cls) return {};
  HostCallResult result;
  if (jmethodID id = findStatic(e, cls, method, kTextSignature)) {
    auto text = static_cast<jstring>(e->CallStaticObjectMethod(cls, id));
    if (cleared(e)) {
      result.status = HostCallResult::Status::Failed;
    } else {
      result.status = HostCallResult::Status::Done;
      if (text) {
        // Modified UTF-8 as JNI hands it out; the host's identifiers are ASCII.
        if (const char* chars = e->GetStringUTFChars(text, nullptr)) {
          result.text = chars;
          e->ReleaseStringUTFChars(text, chars);
        } else {
          cleared(e);  // out of memory
          result.status = HostCallResult::Status::Failed;
        }
      }
    }
    if (text) e->DeleteLocalRef(text);
  }
  e->DeleteLocalRef(cls);
  return result;
}

HostCallResult JniHostBridge::callWithInt(const std::string& classPath, const std::string& method,
                                          std::int32_t argument) {
  Env scope(vm_);
  JNIEnv* e = scope.get();
  if (!e) return {};
  jclass cls = findClass(e, classPath);
  if (!cls) return {};
  HostCallResult result;
  if (jmethodID id = findStatic(e, cls, method, kIntSignature)) {
    e->CallStaticVoidMethod(cls, id, static_cast<jint>(argument));
    result.status = cleared(e) ? HostCallResult::Status::Failed : HostCallResult::Status::Done;
  }
  e->DeleteLocalRef(cls);
  return result;
}

}  // namespace eng
