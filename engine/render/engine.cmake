# Screen captures are written with libpng directly, to choose a fast
# encoding (libpng comes with SDL2_image's development package).
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(coral_engine PUBLIC PkgConfig::LIBPNG)
