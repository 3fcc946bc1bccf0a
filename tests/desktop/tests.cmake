# The runner tests start the built runner as a child process.
target_compile_definitions(desktop_tests PRIVATE CORAL_DESKTOP_BIN="$<TARGET_FILE:coral_desktop>")
add_dependencies(desktop_tests coral_desktop)
