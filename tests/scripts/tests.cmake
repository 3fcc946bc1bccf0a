# Every tests/scripts/*.script is played by the desktop runner headless, one
# test each ("script.NAME"), through tools/run-script.
#
# The whole game also keeps its frames, a screenshot every 1.5 s of game
# time, in frames/whole_game/ of the build (not under the sanitizers, whose
# frames are no different). A cross build compares its frames byte for byte
# with those of a build for the build machine: the same content, script and
# seed draw the same pictures on every processor.
set(_coral_frames ${CMAKE_CURRENT_BINARY_DIR}/frames/whole_game)
# Under an emulator a script runs some twenty times slower.
set(_coral_script_timeout 600)
if(CMAKE_CROSSCOMPILING)
  set(_coral_script_timeout 2400)
endif()
file(GLOB GAME_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.script)
foreach(script ${GAME_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  set(frames)
  set(labels scripts)
  if(name STREQUAL "whole_game" AND NOT CORAL_SANITIZE)
    set(frames --frames ${_coral_frames})
    set(labels scripts frames)
  endif()
  add_test(NAME script.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tools/run-script $<TARGET_FILE:coral_desktop> ${CORAL_CONTENT_ROOT} ${script}
                   ${frames})
  set_tests_properties(script.${name} PROPERTIES LABELS "${labels}" TIMEOUT ${_coral_script_timeout})
endforeach()

if(CMAKE_CROSSCOMPILING AND NOT CORAL_SANITIZE)
  set(CORAL_REFERENCE_FRAMES ${PROJECT_SOURCE_DIR}/build/debug/tests/frames/whole_game CACHE PATH
      "The whole game's frames from a build for the build machine, which the cross build's must equal")
  set_tests_properties(script.whole_game PROPERTIES FIXTURES_SETUP whole_game_frames)
  add_test(NAME frames.whole_game_same_as_build_machine
           COMMAND ${PROJECT_SOURCE_DIR}/tools/compare-frames ${CORAL_REFERENCE_FRAMES} ${_coral_frames})
  set_tests_properties(frames.whole_game_same_as_build_machine PROPERTIES LABELS frames
                                                                       FIXTURES_REQUIRED whole_game_frames)
endif()
