# The host bridge against a real Java VM started inside the test process,
# with a small Java host class compiled here by javac.
#
# Normal build only: a Java VM does not run under AddressSanitizer (it
# relies on its own SIGSEGV handling and memory layout, which the sanitizer
# intercepts and reports), so the sanitizer build leaves this test out.
if(CORAL_SANITIZE)
  return()
endif()

# javac runs on the machine that builds: in a native build the one of the
# JDK libjvm comes from (<jdk>/lib/server/libjvm.so), in a cross build the
# build machine's own JDK's.
if(CMAKE_CROSSCOMPILING)
  include(${PROJECT_SOURCE_DIR}/cmake/debian_jdk.cmake)
  coral_debian_jdk(_coral_jdk ${CMAKE_HOST_SYSTEM_PROCESSOR})
elseif(JAVA_JVM_LIBRARY)
  get_filename_component(_coral_jdk "${JAVA_JVM_LIBRARY}" DIRECTORY)
  get_filename_component(_coral_jdk "${_coral_jdk}/../.." ABSOLUTE)
endif()
if(_coral_jdk)
  find_program(CORAL_JAVAC javac HINTS "${_coral_jdk}/bin" NO_DEFAULT_PATH)
endif()
if(NOT TARGET coral_host_jni OR NOT JAVA_JVM_LIBRARY OR NOT CORAL_JAVAC)
  # Only where no JDK is installed (tools/ensure-deps installs one).
  add_test(NAME host_jvm_bridge_skipped
           COMMAND sh -c "echo 'skipped: no JDK installed (jni.h, libjvm, javac); the real-JVM host bridge test needs openjdk-17-jdk-headless'; exit 77")
  set_tests_properties(host_jvm_bridge_skipped PROPERTIES SKIP_RETURN_CODE 77 LABELS host)
  return()
endif()

# The engine's test host, and a stand-in for the game's host activity.
set(_coral_host_java ${CMAKE_CURRENT_LIST_DIR}/jvm/org/coralcare/testhost/TestHost.java
                     ${CMAKE_CURRENT_LIST_DIR}/jvm/com/mossberry/coralcarekids/GameActivity.java)
set(_coral_host_classes ${CMAKE_CURRENT_BINARY_DIR}/host_classes)
set(_coral_host_stamp ${_coral_host_classes}/.compiled)
add_custom_command(
  OUTPUT ${_coral_host_stamp}
  COMMAND ${CORAL_JAVAC} --release 17 -d ${_coral_host_classes} ${_coral_host_java}
  COMMAND ${CMAKE_COMMAND} -E touch ${_coral_host_stamp}
  DEPENDS ${_coral_host_java}
  COMMENT "Compiling the Java test hosts")
add_custom_target(host_java_classes DEPENDS ${_coral_host_stamp})

add_executable(host_jvm_tests ${CMAKE_CURRENT_LIST_DIR}/jvm/jni_bridge_jvmtest.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/jvm/ad_bridge_jvmtest.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/jvm/host_links_jvmtest.cpp
                              ${CMAKE_CURRENT_LIST_DIR}/jvm/test_vm.cpp)
target_link_libraries(host_jvm_tests PRIVATE coral_entry coral_device_host coral_host_jni coral_harness GTest::gtest_main
                                             ${JAVA_JVM_LIBRARY}
                                             coral_warnings)
target_compile_definitions(host_jvm_tests PRIVATE CORAL_HOST_CLASSES="${_coral_host_classes}")
add_dependencies(host_jvm_tests host_java_classes coral_content)
gtest_discover_tests(host_jvm_tests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS host)
