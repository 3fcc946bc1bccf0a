// Static calls into the host application's Java classes.
//
// A call names the class by its path ("org/example/app/HostActivity"; dots
// are accepted too), the method and its JNI signature. Two shapes are
// supported, the ones the game uses:
//   "()Ljava/lang/String;"  no arguments, returns a text
//   "()V"                   no arguments, returns nothing
//   "(I)V"                  one 32-bit integer, returns nothing
//   "(Ljava/lang/String;)V" one text, returns nothing
// A call whose class or method (with that signature) does not exist reports
// it as missing and does nothing else; so does every call on a build
// without a host (the null backend). A Java exception thrown by the method
// is cleared and reported as a failed call. Every call is traced.
//
// Main thread only, like the rest of the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace eng {

struct HostCallResult {
  enum class Status {
    Done,     // called; it returned normally
    Missing,  // no such class, or no static method of that name and signature
    Failed,   // called, and it threw (or the signature is not a supported shape)
  };
  Status status = Status::Missing;
  // The returned text ("()Ljava/lang/String;" only; empty for a null return).
  std::string text;

  bool done() const { return status == Status::Done; }
  bool missing() const { return status == Status::Missing; }
};

class HostBridge {
 public:
  static HostBridge& shared();
  // Installs the device build's bridge (or a test's); null restores the
  // null backend.
  static void replaceShared(std::unique_ptr<HostBridge> bridge);

  virtual ~HostBridge() = default;

  // "()Ljava/lang/String;" or "()V"
  HostCallResult callStatic(const std::string& classPath, const std::string& method, const std::string& signature);
  // "(I)V"
  HostCallResult callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                            std::int32_t argument);
  // "(Ljava/lang/String;)V"; the text is handed over as it is (an address,
  // traced by its length only, like every text that crosses the bridge).
  HostCallResult callStatic(const std::string& classPath, const std::string& method, const std::string& signature,
                            const std::string& argument);

  // "null", "jni"
  virtual const char* name() const = 0;

  static constexpr const char* kTextSignature = "()Ljava/lang/String;";
  static constexpr const char* kIntSignature = "(I)V";
  static constexpr const char* kVoidSignature = "()V";
  static constexpr const char* kTextArgumentSignature = "(Ljava/lang/String;)V";

 protected:
  // The backend's part; `classPath` uses slashes, the signature is already
  // known to be the matching shape.
  virtual HostCallResult callText(const std::string& classPath, const std::string& method) = 0;
  virtual HostCallResult callWithInt(const std::string& classPath, const std::string& method, std::int32_t argument) = 0;
  virtual HostCallResult callVoid(const std::string& classPath, const std::string& method) = 0;
  virtual HostCallResult callWithText(const std::string& classPath, const std::string& method,
                                      const std::string& argument) = 0;
};

}  // namespace eng
