# The network tests run a real HTTP server in-process: Debian's cpp-httplib
# (declarations in httplib.h, the code in libcpp-httplib; its pkg-config flags
# carry the feature macros the library was built with).
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(${area}_tests PRIVATE PkgConfig::CPP_HTTPLIB)
