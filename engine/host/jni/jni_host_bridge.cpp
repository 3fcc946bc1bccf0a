/*
 * Calls static Java methods by class path and method name, and turns what happens into a
 * HostCallResult. Each call opens an Env for the current thread, then goes through findClass and
 * findStatic. callText makes its own call because it has a string to copy out, while the three
 * calls without a return value pass a lambda to callVoidShape. A lookup that fails leaves the
 * result as default-constructed, which is also what NullHostBridge returns; an exception from the
 * method itself gives Failed.
 */
#include "engine/host/jni/jni_host_bridge.h"

#include "engine/base/log.h"

namespace eng {
namespace {

// True (and the exception cleared) when one is pending.
bool cleared(JNIEnv* env) {
  // JNI forbids most calls while an exception is pending, so this must run after each call that
  // can throw and before the next lookup or call.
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
    // Only this branch sets attached_, so a thread that was already attached, such as a Java
    // thread, stays attached when the Env goes. Being a daemon, the thread does not hold up the
    // VM's shutdown.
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
  // A null id skips the call and keeps the default status, but the class reference is still
  // released below.
  if (jmethodID id = findStatic(e, cls, method, kTextSignature)) {
    auto text = static_cast<jstring>(e->CallStaticObjectMethod(cls, id));
    if (cleared(e)) {
      result.status = HostCallResult::Status::Failed;
    } else {
      result.status = HostCallResult::Status::Done;
      // A Java method that returns null still counts as Done, with the text left as it was
      // constructed.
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
  return callVoidShape(classPath, method, kIntSignature,
                       [argument](JNIEnv* e, jclass cls, jmethodID id) {
                         e->CallStaticVoidMethod(cls, id, static_cast<jint>(argument));
                         return true;
                       });
}

HostCallResult JniHostBridge::callVoid(const std::string& classPath, const std::string& method) {
  return callVoidShape(classPath, method, kVoidSignature, [](JNIEnv* e, jclass cls, jmethodID id) {
    e->CallStaticVoidMethod(cls, id);
    return true;
  });
}

HostCallResult JniHostBridge::callWithText(const std::string& classPath, const std::string& method,
                                           const std::string& argument) {
  return callVoidShape(classPath, method, kTextArgumentSignature, [&argument](JNIEnv* e, jclass cls, jmethodID id) {
    // NewStringUTF reads modified UTF-8; the texts handed over (addresses)
    // are printable ASCII, checked by the caller.
    jstring text = e->NewStringUTF(argument.c_str());
    if (cleared(e) || !text) return false;
    e->CallStaticVoidMethod(cls, id, text);
    // Clearing the exception here hides it from callVoidShape, so the returned false is what
    // reports the failure.
    const bool ok = !cleared(e);
    e->DeleteLocalRef(text);
    return ok;
  });
}

HostCallResult JniHostBridge::callVoidShape(const std::string& classPath, const std::string& method,
                                            const char* signature, const VoidCall& call) {
  Env scope(vm_);
  JNIEnv* e = scope.get();
  if (!e) return {};
  jclass cls = findClass(e, classPath);
  if (!cls) return {};
  HostCallResult result;
  if (jmethodID id = findStatic(e, cls, method, signature)) {
    const bool ok = call(e, cls, id);
    // When `call` returns false, cleared() is not reached, so such a call must have cleared its
    // own exception. The lambdas of callWithInt and callVoid return true even if Java threw, and
    // rely on the check here.
    result.status = ok && !cleared(e) ? HostCallResult::Status::Done : HostCallResult::Status::Failed;
  }
  e->DeleteLocalRef(cls);
  return result;
}

}  // namespace eng
