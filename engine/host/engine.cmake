# The JNI host bridge: its own library, built where a JDK provides jni.h.
# It needs only the headers; the Java VM itself comes from the process that
# loads the game (the host activity, or the real-JVM test).
# Debian's OpenJDK 17 (tools/ensure-deps installs it) unless JAVA_HOME names
# another JDK.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  file(GLOB _coral_debian_jdk LIST_DIRECTORIES true /usr/lib/jvm/java-17-openjdk-*)
  if(_coral_debian_jdk)
    list(GET _coral_debian_jdk 0 JAVA_HOME)
  endif()
endif()
find_package(JNI COMPONENTS JVM)
if(JNI_INCLUDE_DIRS)
  add_library(coral_host_jni STATIC ${CMAKE_CURRENT_LIST_DIR}/jni/jni_host_bridge.cpp)
  target_include_directories(coral_host_jni SYSTEM PUBLIC ${JNI_INCLUDE_DIRS})
  target_link_libraries(coral_host_jni PUBLIC coral_engine PRIVATE coral_warnings)
else()
  message(STATUS "host bridge: no JDK headers (jni.h) found; the JNI bridge is not built")
endif()
