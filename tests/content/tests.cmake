# The generator's own test runs the built generator on a source of its own.
target_compile_definitions(content_tests PRIVATE CORAL_CONTENTGEN_BIN="$<TARGET_FILE:coral_contentgen>")
add_dependencies(content_tests coral_contentgen)
# The pictures' checks read the illustration set the build unpacked, with the
# generator's own reader.
target_link_libraries(content_tests PRIVATE coral_drawing)
target_compile_definitions(content_tests PRIVATE CORAL_ILLUSTRATIONS_DIR="${CORAL_ILLUSTRATIONS_DIR}"
                                                 CORAL_ILLUSTRATIONS_TARBALL="${CORAL_ILLUSTRATIONS_TARBALL}")
