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

JNIEnv* JniHostBridge::env() {
  if (!vm_) return nullptr;
  JNIEnv* e = nullptr;
  const jint rc = vm_->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
  if (rc == JNI_OK) return e;
  if (rc == JNI_EDETACHED && vm_->AttachCurrentThread(reinterpret_cast<void**>(&e), nullptr) == JNI_OK) return e;
  log("host: this thread cannot reach the Java VM");
  return nullptr;
}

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
  JNIEnv* e = env();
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
  JNIEnv* e = env();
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
