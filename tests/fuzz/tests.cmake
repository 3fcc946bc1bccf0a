# Fuzz targets, each with its seed corpus in tests/fuzz/<name>/ (see
# cmake/fuzz_target.cmake). Add a block per target. Name a target's source
# tests/fuzz/<name>.cpp, never *_test.cpp: that would make it part of a
# GoogleTest executable of this folder.

# The promotion feed reader.
coral_add_fuzzer(promotion_getdata
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/promotion_getdata.cpp ${PROJECT_SOURCE_DIR}/game/promotion/feed_text.cpp)
