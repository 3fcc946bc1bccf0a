# Fuzz targets: `coral_add_fuzzer(NAME SOURCES file... [LIBRARIES lib...])`
# declares one. Its sources define `LLVMFuzzerTestOneInput`; its seed corpus
# is the folder tests/fuzz/NAME/ (every file in it is one input).
#
# - Fuzz build (the `fuzz` preset, clang, CORAL_FUZZ): the executable
#   fuzz_NAME is linked with libFuzzer and part of the target
#   `coral_fuzzers`; the test `fuzz.NAME` (label "fuzz") runs it for a
#   bounded time through tools/run-fuzzers, which also builds and runs them
#   all (`./test` calls it).
# - Every other build: the executable fuzz_seeds_NAME runs the same code
#   once over every seed, as the test `fuzz_seeds.NAME`, so the normal and
#   the sanitizer builds check the seeds too.
function(coral_add_fuzzer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES")
  set(seeds ${PROJECT_SOURCE_DIR}/tests/fuzz/${name})
  if(NOT IS_DIRECTORY ${seeds})
    message(FATAL_ERROR "fuzz target ${name}: no seed corpus in ${seeds}")
  endif()
  if(CORAL_FUZZ)
    set(exe fuzz_${name})
    add_executable(${exe} ${arg_SOURCES})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
    add_dependencies(coral_fuzzers ${exe})
    add_test(NAME fuzz.${name}
             COMMAND ${PROJECT_SOURCE_DIR}/tools/run-fuzzers --one ${name} $<TARGET_FILE:${exe}> ${seeds}
                     ${CMAKE_BINARY_DIR}/fuzz-runs)
    set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz)
  else()
    set(exe fuzz_seeds_${name})
    add_executable(${exe} ${arg_SOURCES} ${PROJECT_SOURCE_DIR}/tests/fuzz/seed_driver.cpp)
    add_test(NAME fuzz_seeds.${name} COMMAND ${exe} ${seeds})
    set_tests_properties(fuzz_seeds.${name} PROPERTIES LABELS fuzz_seeds)
  endif()
  target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${arg_LIBRARIES} coral_warnings)
endfunction()

if(CORAL_FUZZ)
  add_custom_target(coral_fuzzers)
endif()
