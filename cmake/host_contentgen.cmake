# The content generator of a cross build: a program that runs on the
# machine that builds, never the target's. Either CORAL_CONTENTGEN names one
# (built for this machine elsewhere), or a build of it for this machine is
# configured once in host-tools/ beside the cross build (an ordinary native
# build of this source tree that finds this machine's compiler and
# libraries by itself) and brought up to date by every build.
# It defines the executable target coral_contentgen, as a native build does.
set(CORAL_CONTENTGEN "" CACHE FILEPATH
    "A content generator built for the build machine; empty: a cross build builds one in host-tools/")

if(CORAL_CONTENTGEN)
  if(NOT EXISTS "${CORAL_CONTENTGEN}")
    message(FATAL_ERROR "CORAL_CONTENTGEN names ${CORAL_CONTENTGEN}, which does not exist")
  endif()
  add_executable(coral_contentgen IMPORTED GLOBAL)
  set_target_properties(coral_contentgen PROPERTIES IMPORTED_LOCATION "${CORAL_CONTENTGEN}")
  message(STATUS "content generator: ${CORAL_CONTENTGEN} (given)")
  return()
endif()

set(_coral_host_tools ${CMAKE_BINARY_DIR}/host-tools)
if(NOT EXISTS ${_coral_host_tools}/CMakeCache.txt)
  message(STATUS "content generator: configuring a build for this machine in ${_coral_host_tools}")
  # The cross toolchain's settings stay out of it: pkg-config's search path
  # (set for the target by the toolchain file) and any compiler variables.
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=PKG_CONFIG_LIBDIR --unset=PKG_CONFIG_PATH
            --unset=PKG_CONFIG_SYSROOT_DIR --unset=CC --unset=CXX --unset=CMAKE_TOOLCHAIN_FILE
            ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${_coral_host_tools} -G ${CMAKE_GENERATOR}
            -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release -DCORAL_HOST_TOOLS_ONLY=ON
    RESULT_VARIABLE _coral_rc
    OUTPUT_VARIABLE _coral_out
    ERROR_VARIABLE _coral_out)
  if(NOT _coral_rc EQUAL 0)
    file(REMOVE ${_coral_host_tools}/CMakeCache.txt)
    message(FATAL_ERROR
      "content generator: a cross build runs the content generator on this machine, and none is available.\n"
      "Give one built for this machine with -DCORAL_CONTENTGEN=/path/to/coral_contentgen, or install this "
      "machine's compiler and the generator's libraries (tools/ensure-deps) so that it can be built here. "
      "Configuring that build in ${_coral_host_tools} failed:\n${_coral_out}")
  endif()
endif()

set(_coral_host_gen ${_coral_host_tools}/content/coral_contentgen)
add_custom_target(coral_contentgen_host
  COMMAND ${CMAKE_COMMAND} --build ${_coral_host_tools} --target coral_contentgen
  BYPRODUCTS ${_coral_host_gen}
  COMMENT "Building the content generator for this machine"
  VERBATIM)
add_executable(coral_contentgen IMPORTED GLOBAL)
set_target_properties(coral_contentgen PROPERTIES IMPORTED_LOCATION ${_coral_host_gen})
add_dependencies(coral_contentgen coral_contentgen_host)
message(STATUS "content generator: built for this machine in ${_coral_host_tools}")
