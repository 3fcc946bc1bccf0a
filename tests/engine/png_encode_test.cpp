// The screen captures' PNG encoder: what it writes opens in libpng (which
// checks every check sum) and in the game's own decoder, with the very size
// and pixels it was given, for odd sizes and for rows with bytes between
// them; the same pixels give the same bytes again, after a larger picture
// and on another thread (whose encoder keeps buffers of its own); and a size
// no PNG holds gives nothing.
#include "engine/image/png_encode.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/image/png_decode.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A width x height picture whose rows start `pitch` bytes apart: runs of one
// colour, as frames have, with noise between them, every alpha value, and
// the bytes between rows set apart (0xEE) so that reading them shows.
struct Rows {
  int width, height;
  std::size_t pitch;
  Bytes bytes;
  Rows(int w, int h, std::size_t padding, long seed) : width(w), height(h), pitch(std::size_t(w) * 4 + padding) {
    srand48(seed);
    bytes.assign(pitch * std::size_t(h), 0xEE);
    std::uint32_t colour = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (lrand48() % 4 == 0) colour = std::uint32_t(lrand48());
        std::memcpy(bytes.data() + std::size_t(y) * pitch + std::size_t(x) * 4, &colour, 4);
      }
  }
  // The pixels without the bytes between rows.
  Bytes packed() const {
    Bytes out;
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = bytes.data() + std::size_t(y) * pitch;
      out.insert(out.end(), row, row + std::size_t(width) * 4);
    }
    return out;
  }
  Bytes encode() const {
    const std::span<const std::uint8_t> png = eng::png::encodeRgba(bytes.data(), width, height, pitch);
    return {png.begin(), png.end()};
  }
};

struct Decoded {
  int width = 0, height = 0;
  Bytes pixels;
  std::string fault;
};

Decoded withLibpng(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    image.format = PNG_FORMAT_RGBA;
    d.width = int(image.width);
    d.height = int(image.height);
    d.pixels.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) && image.warning_or_error == 0)
      return d;
  }
  d.fault = image.message;
  png_image_free(&image);
  return d;
}

Decoded withTheGamesDecoder(const Bytes& file) {
  std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> s(eng::png::decodeRgba(file.data(), file.size()),
                                                         SDL_FreeSurface);
  Decoded d;
  if (!s) {
    d.fault = "not decoded";
    return d;
  }
  d.width = s->w;
  d.height = s->h;
  for (int y = 0; y < s->h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch);
    d.pixels.insert(d.pixels.end(), row, row + std::size_t(s->w) * 4);
  }
  return d;
}

TEST(PngEncodeTest, LibpngAndTheGamesDecoderReadBackTheSizeAndPixels) {
  struct Case {
    int width, height;
    std::size_t padding;
  };
  for (const Case c : {Case{1, 1, 0}, Case{3, 2, 8}, Case{961, 7, 4}, Case{960, 640, 0}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " + std::to_string(c.padding) +
                 " bytes between rows");
    const Rows rows(c.width, c.height, c.padding, c.width);
    const Bytes file = rows.encode();
    ASSERT_FALSE(file.empty());
    // Neither decoder reads past the image data: the end is checked here.
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(file.size() > iend.size() && std::equal(iend.begin(), iend.end(), file.end() - 12));
    for (const Decoded& d : {withLibpng(file), withTheGamesDecoder(file)}) {
      ASSERT_EQ(d.fault, "");
      EXPECT_EQ(d.width, c.width);
      EXPECT_EQ(d.height, c.height);
      EXPECT_TRUE(d.pixels == rows.packed());
    }
  }
}

TEST(PngEncodeTest, TheSamePixelsGiveTheSameBytes) {
  const Rows small(40, 30, 0, 1), large(300, 200, 12, 2);
  const Bytes first = small.encode();
  ASSERT_FALSE(large.encode().empty());  // its buffers are larger than the small picture needs
  EXPECT_TRUE(small.encode() == first);
  Bytes elsewhere;
  std::thread([&] { elsewhere = small.encode(); }).join();
  EXPECT_TRUE(elsewhere == first);
}

TEST(PngEncodeTest, ASizeNoPngHoldsGivesNothing) {
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}, std::pair{1, -5}})
    EXPECT_TRUE(eng::png::encodeRgba(pixel, w, h, 4).empty()) << w << " x " << h;
}

}  // namespace
