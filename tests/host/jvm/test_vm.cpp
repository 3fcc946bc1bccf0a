/*
 * Starts the process's Java VM on demand and gathers what it prints in one mutex-guarded string,
 * which the print hook appends to and takeVmOutput empties.
 */
#include "tests/host/jvm/test_vm.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex outputMutex;
std::string& vmOutput() {
  static std::string out;
  return out;
}

jint JNICALL captureVmOutput(FILE*, const char* format, va_list args) {
  char buf[2048];
  // A longer message is cut to 2047 bytes, yet n is its full length.
  const int n = std::vsnprintf(buf, sizeof buf, format, args);
  std::lock_guard lock(outputMutex);
  vmOutput() += buf;
  return n;
}

}  // namespace

std::string takeVmOutput() {
  std::lock_guard lock(outputMutex);
  std::string out;
  out.swap(vmOutput());
  return out;
}

JavaVM* testVm() {
  // The initializer runs once, so a failed start stays null on later calls.
  static JavaVM* jvm = [] {
    std::string classPath = std::string("-Djava.class.path=") + CORAL_HOST_CLASSES;
    JavaVMOption options[] = {
        {classPath.data(), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr},  // leave the process's signals alone
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&captureVmOutput)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    // With JNI_FALSE, an option the VM does not recognize makes creation fail instead of being
    // skipped.
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* created = nullptr;
    JNIEnv* env = nullptr;
    if (JNI_CreateJavaVM(&created, reinterpret_cast<void**>(&env), &args) != JNI_OK) return static_cast<JavaVM*>(nullptr);
    return created;
  }();
  return jvm;
}
