# The renderer's frame is compared with pixman's drawing of the same scene.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(engine_tests PRIVATE PkgConfig::PIXMAN)
