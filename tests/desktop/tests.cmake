# The runner tests start the built runner as a child process.
target_compile_definitions(desktop_tests PRIVATE CORAL_DESKTOP_BIN="$<TARGET_FILE:coral_desktop>")
add_dependencies(desktop_tests coral_desktop)
# A loopback HTTP server for the pacing test (Debian's cpp-httplib).
if(NOT TARGET PkgConfig::CPP_HTTPLIB)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
target_link_libraries(desktop_tests PRIVATE PkgConfig::CPP_HTTPLIB)

# The runner against the sample promotion server (tools/promotion-server,
# serving the generated sample).
add_dependencies(desktop_tests coral_promotion_sample)
target_compile_definitions(desktop_tests PRIVATE CORAL_PROMOTION_SAMPLE="${CORAL_PROMOTION_SAMPLE}")

# ./play runs build/<preset> of the sources: the test plays this build when
# it is one of those.
get_filename_component(coral_build_parent "${CMAKE_BINARY_DIR}" DIRECTORY)
if(coral_build_parent STREQUAL "${PROJECT_SOURCE_DIR}/build")
  get_filename_component(coral_build_preset "${CMAKE_BINARY_DIR}" NAME)
  target_compile_definitions(desktop_tests PRIVATE CORAL_PLAY_PRESET="${coral_build_preset}")
endif()

# The window's mouse mapping, tested in-process.
target_sources(desktop_tests PRIVATE ${PROJECT_SOURCE_DIR}/desktop/mouse_fingers.cpp)

# The window tests close the runner's window as a window manager does (Xlib).
if(NOT TARGET PkgConfig::XLIB)
  pkg_check_modules(XLIB REQUIRED IMPORTED_TARGET x11)
endif()
target_link_libraries(desktop_tests PRIVATE PkgConfig::XLIB)
