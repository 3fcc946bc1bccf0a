# The JNI host bridge: its own library, built where a JDK provides jni.h.
# It needs only the headers; the Java VM itself comes from the process that
# loads the game (the host activity, or the real-JVM test).
if(ANDROID)
  # jni.h is in the NDK's sysroot; the VM is the app's own.
  set(_coral_jni_headers TRUE)
else()
  # Debian's OpenJDK 17 for the processor built for (tools/ensure-deps
  # installs it; an arm64 build links the arm64 JDK's libjvm), unless
  # JAVA_HOME names another JDK.
  if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    include(${PROJECT_SOURCE_DIR}/cmake/debian_jdk.cmake)
    coral_debian_jdk(JAVA_HOME ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  # A cross build never falls back to the build machine's JDK: its libjvm
  # would not link.
  if(JAVA_HOME OR DEFINED ENV{JAVA_HOME} OR NOT CMAKE_CROSSCOMPILING)
    find_package(JNI COMPONENTS JVM)
  endif()
  set(_coral_jni_headers ${JNI_INCLUDE_DIRS})
endif()
if(_coral_jni_headers)
  add_library(coral_host_jni STATIC ${CMAKE_CURRENT_LIST_DIR}/jni/jni_host_bridge.cpp)
  target_include_directories(coral_host_jni SYSTEM PUBLIC ${JNI_INCLUDE_DIRS})
  target_link_libraries(coral_host_jni PUBLIC coral_engine PRIVATE coral_warnings)
else()
  message(STATUS "host bridge: no JDK headers (jni.h) for ${CMAKE_SYSTEM_PROCESSOR} found; the JNI bridge is not built")
endif()
