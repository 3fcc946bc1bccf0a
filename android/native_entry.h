// The native start-up entry the host activity calls once it has loaded the
// game library. It creates the application object; the engine's runner then
// drives it (launch, background, foreground).
#pragma once

#include <jni.h>

extern "C" {
// A JNI method of the host activity class com.mossberry.coralcarekids.GameActivity:
//   private static native void nativeStart();   (called from onCreate)
// Called again (a restart of the native side), it replaces the application
// object and deletes the earlier one.
JNIEXPORT void JNICALL Java_com_mossberry_coralcarekids_GameActivity_nativeStart(JNIEnv* env, jclass activityClass);
// Called by the VM when the host activity loads the library: from then on
// the host bridge, links and web pages go through the host activity
// (installDeviceHost).
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
}
