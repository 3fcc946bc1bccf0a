#include "android/native_entry.h"

#include <memory>

#include "engine/host/jni/jni_host_bridge.h"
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

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  eng::HostBridge::replaceShared(std::make_unique<eng::JniHostBridge>(vm));
  return JNI_VERSION_1_6;
}
