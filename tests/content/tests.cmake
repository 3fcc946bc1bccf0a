# The generator's own test runs the built generator on a source of its own.
target_compile_definitions(content_tests PRIVATE CORAL_CONTENTGEN_BIN="$<TARGET_FILE:coral_contentgen>")
add_dependencies(content_tests coral_contentgen)
