#include "android/native_entry.h"

#include <memory>

#include "android/device_host.h"
#include "engine/platform/platform_log.h"
#include "game/app/game_app.h"

namespace {
// The one application object; the entry owns it.
std::unique_ptr<GameApp> application;
}  // namespace

extern "C" JNIEXPORT void JNICALL Java_com_mossberry_coralcarekids_GameActivity_nativeStart(JNIEnv*, jclass) {
  eng::platformLogDebug("main", "%s", __func__);
  application = std::make_unique<GameApp>();
}

// The VM has loaded the library: the host bridge, links and web pages go
// through the host activity from now on.
extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  installDeviceHost(vm);
  return JNI_VERSION_1_6;
}
