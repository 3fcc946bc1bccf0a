// What the device build installs once the Java VM has loaded the library:
// the host bridge over JNI, and the links and web pages that go through the
// host activity's static methods (engine/host/host_links.h). Called from
// JNI_OnLoad on a device; the real-JVM tests call it too.
#pragma once

#include <jni.h>

void installDeviceHost(JavaVM* vm);
