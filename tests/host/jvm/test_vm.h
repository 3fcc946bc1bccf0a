// The one Java VM of a JVM test process (a process can create only one):
// started on first use with the compiled test host classes on its class
// path, -Xcheck:jni, and its output captured so misuse of JNI shows up as a
// "WARNING" a test can look for.
#pragma once

#include <jni.h>

#include <string>

// The VM, or null when it did not start.
JavaVM* testVm();
// What the VM printed since the last call.
std::string takeVmOutput();
