# The quick PNG decoder inflates with libdeflate (whole-buffer inflating,
# several times zlib's speed on the long runs of flat pictures), and screen
# captures are deflated with it (twice zlib's speed at its fastest level).
target_link_libraries(coral_engine PRIVATE PkgConfig::LIBDEFLATE)
