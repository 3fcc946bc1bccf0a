# The game's ad bridge against a real Java VM, with a stand-in for the host
# activity class compiled here by javac. Normal build only, for the reason
# given in tests/host/tests.cmake (a Java VM does not run under the
# sanitizers).
if(CORAL_SANITIZE)
  return()
endif()
if(JAVA_JVM_LIBRARY)
  # javac from the same JDK as libjvm (<jdk>/lib/server/libjvm.so).
  get_filename_component(_coral_jdk "${JAVA_JVM_LIBRARY}" DIRECTORY)
  get_filename_component(_coral_jdk "${_coral_jdk}/../.." ABSOLUTE)
  find_program(CORAL_JAVAC javac HINTS "${_coral_jdk}/bin" NO_DEFAULT_PATH)
endif()
if(NOT TARGET coral_host_jni OR NOT JAVA_JVM_LIBRARY OR NOT CORAL_JAVAC)
  add_test(NAME gamehost_jvm_skipped
           COMMAND sh -c "echo 'skipped: no JDK installed; the ad bridge JVM test needs openjdk-17-jdk-headless'; exit 77")
  set_tests_properties(gamehost_jvm_skipped PROPERTIES SKIP_RETURN_CODE 77 LABELS gamehost)
  return()
endif()

set(_coral_activity_java ${CMAKE_CURRENT_LIST_DIR}/jvm/com/mossberry/coralcarekids/GameActivity.java)
set(_coral_activity_classes ${CMAKE_CURRENT_BINARY_DIR}/activity_classes)
set(_coral_activity_class ${_coral_activity_classes}/com/mossberry/coralcarekids/GameActivity.class)
add_custom_command(
  OUTPUT ${_coral_activity_class}
  COMMAND ${CORAL_JAVAC} --release 17 -d ${_coral_activity_classes} ${_coral_activity_java}
  DEPENDS ${_coral_activity_java}
  COMMENT "Compiling the stand-in host activity")
add_custom_target(gamehost_java_classes DEPENDS ${_coral_activity_class})

add_executable(gamehost_jvm_tests ${CMAKE_CURRENT_LIST_DIR}/jvm/ad_bridge_jvmtest.cpp)
target_link_libraries(gamehost_jvm_tests PRIVATE coral_host_jni coral_harness GTest::gtest_main ${JAVA_JVM_LIBRARY}
                                                 coral_warnings)
target_compile_definitions(gamehost_jvm_tests PRIVATE CORAL_ACTIVITY_CLASSES="${_coral_activity_classes}")
add_dependencies(gamehost_jvm_tests gamehost_java_classes coral_content)
gtest_discover_tests(gamehost_jvm_tests DISCOVERY_TIMEOUT 60 PROPERTIES LABELS gamehost)
