# Every tests/scripts/*.script is played by the desktop runner headless, one
# test each ("script.NAME"), through tools/run-script.
file(GLOB GAME_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.script)
foreach(script ${GAME_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME script.${name}
           COMMAND ${PROJECT_SOURCE_DIR}/tools/run-script $<TARGET_FILE:coral_desktop> ${CORAL_CONTENT_ROOT} ${script})
  set_tests_properties(script.${name} PROPERTIES LABELS scripts TIMEOUT 600)
endforeach()
