# Fuzz targets, each with its seed corpus in tests/fuzz/<name>/ (see
# cmake/fuzz_target.cmake). Add a block per target. Name a target's source
# tests/fuzz/<name>.cpp, never *_test.cpp: that would make it part of a
# GoogleTest executable of this folder.

# The promotion feed reader.
coral_add_fuzzer(promotion_getdata
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/promotion_getdata.cpp ${PROJECT_SOURCE_DIR}/game/promotion/feed_text.cpp)

# The scene-file loader, the particle file reader and the script reader,
# with the small content root they share.
coral_add_fuzzer(scene_file
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/scene_file.cpp ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_content.cpp
  LIBRARIES coral_engine)
coral_add_fuzzer(particle_plist
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/particle_plist.cpp ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_content.cpp
  LIBRARIES coral_engine)
coral_add_fuzzer(script
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/script.cpp ${PROJECT_SOURCE_DIR}/tests/fuzz/fuzz_content.cpp
  LIBRARIES coral_engine)

# The quick PNG decoder, checked against the general decoder.
coral_add_fuzzer(png_decode
  SOURCES ${PROJECT_SOURCE_DIR}/tests/fuzz/png_decode.cpp
  LIBRARIES coral_engine PkgConfig::LIBDEFLATE)
