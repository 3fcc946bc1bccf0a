# The renderer's frame is compared with pixman's drawing of the same scene.
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(engine_tests PRIVATE PkgConfig::PIXMAN)
# Screen captures are read back with libpng, which checks every check sum.
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(engine_tests PRIVATE PkgConfig::LIBPNG)
