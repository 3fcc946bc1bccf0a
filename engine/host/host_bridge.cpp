// The shared bridge, the checks common to every backend, and the one place
// that chooses a backend: the null bridge unless the device build installs
// its own (see jni/jni_host_bridge.h).
#include "engine/host/host_bridge.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/host/null/null_host_bridge.h"

namespace eng {
namespace {

// Built on first use and empty until a bridge is installed or `shared()` fills it.
std::unique_ptr<HostBridge>& sharedSlot() {
  static std::unique_ptr<HostBridge> bridge;
  return bridge;
}

// JNI class lookup wants slashes: "org.example.HostActivity" becomes "org/example/HostActivity",
// and a path already in that form is unchanged.
std::string slashes(std::string path) {
  std::replace(path.begin(), path.end(), '.', '/');
  return path;
}

const char* statusName(const HostCallResult& r) {
  switch (r.status) {
    case HostCallResult::Status::Done: return "done";
    case HostCallResult::Status::Missing: return "missing";
    case HostCallResult::Status::Failed: return "failed";
  }
  return "?";
}

// Reports Failed rather than Missing, and no backend is reached, so a signature of the wrong shape
// shows up as a caller's mistake.
HostCallResult unsupported(const std::string& method, const std::string& signature, const char* shape) {
  log("host: %s %s cannot be called as %s", method.c_str(), signature.c_str(), shape);
  return {HostCallResult::Status::Failed, {}};
}

}  // namespace

// The null bridge is made only when the slot is empty, which is also how a null passed to
// `replaceShared` takes effect: at the next call here.
HostBridge& HostBridge::shared() {
  std::unique_ptr<HostBridge>& slot = sharedSlot();
  if (!slot) slot = std::make_unique<NullHostBridge>();
  return *slot;
}

// The previous bridge is destroyed here, so a reference obtained earlier from `shared()` must not
// be used afterwards.
void HostBridge::replaceShared(std::unique_ptr<HostBridge> bridge) { sharedSlot() = std::move(bridge); }

// The signature text picks the backend call and must match exactly; "(I)V" without an argument
// ends in `unsupported`. The text is filled in by the backend, and only its size is traced.
HostCallResult HostBridge::callStatic(const std::string& classPath, const std::string& method,
                                      const std::string& signature) {
  const std::string cls = slashes(classPath);
  HostCallResult r = signature == kTextSignature   ? callText(cls, method)
                     : signature == kVoidSignature ? callVoid(cls, method)
                                                   : unsupported(method, signature, "a call without arguments");
  // The text itself (a device identifier) stays out of the trace.
  if (r.done())
    trace("host: %s.%s %s -> done, %zu bytes", cls.c_str(), method.c_str(), signature.c_str(), r.text.size());
  else
    trace("host: %s.%s %s -> %s", cls.c_str(), method.c_str(), signature.c_str(), statusName(r));
  return r;
}

// Accepts "(I)V" alone. Unlike texts, the integer itself is written to the trace.
HostCallResult HostBridge::callStatic(const std::string& classPath, const std::string& method,
                                      const std::string& signature, std::int32_t argument) {
  const std::string cls = slashes(classPath);
  HostCallResult r = signature == kIntSignature ? callWithInt(cls, method, argument)
                                                : unsupported(method, signature, "a call with one integer");
  trace("host: %s.%s %s %d -> %s", cls.c_str(), method.c_str(), signature.c_str(), argument, statusName(r));
  return r;
}

// Accepts only the signature taking one text and returning nothing. The argument reaches the
// backend unchanged, and the trace gives its size in bytes.
HostCallResult HostBridge::callStatic(const std::string& classPath, const std::string& method,
                                      const std::string& signature, const std::string& argument) {
  const std::string cls = slashes(classPath);
  HostCallResult r = signature == kTextArgumentSignature ? callWithText(cls, method, argument)
                                                         : unsupported(method, signature, "a call with one text");
  trace("host: %s.%s %s (%zu bytes) -> %s", cls.c_str(), method.c_str(), signature.c_str(), argument.size(),
        statusName(r));
  return r;
}

}  // namespace eng
