#include "android/native_entry.h"

#include <memory>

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
