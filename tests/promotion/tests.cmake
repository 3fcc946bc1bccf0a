# The feed client's tests run a real HTTP server in-process (Debian's
# cpp-httplib, as the network tests do).
if(NOT TARGET PkgConfig::CPP_HTTPLIB)
  pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
target_link_libraries(${area}_tests PRIVATE PkgConfig::CPP_HTTPLIB)
