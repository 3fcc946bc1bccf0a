// The screen captures' PNG encoder: what it writes opens in libpng (which
// checks every check sum) and in the game's own decoder, with the very size
// and pixels it was given, for odd sizes; the same pixels give the same
// bytes again, after a larger and a smaller picture and on another thread
// (whose encoder keeps memory of its own); and a size no PNG holds, or no
// rows handed out, gives nothing.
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

// A width x height picture: runs of one colour, as frames have, with noise
// between them, and every alpha value.
struct Rows {
  int width, height;
  Bytes pixels;
  Rows(int w, int h, long seed) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4) {
    srand48(seed);
    std::uint32_t colour = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
      if (lrand48() % 4 == 0) colour = std::uint32_t(lrand48());
      std::memcpy(pixels.data() + i, &colour, 4);
    }
  }
  Bytes encode() const {
    std::uint8_t* rows = eng::png::rgbaRows(width, height);
    if (!rows) return {};
    std::copy(pixels.begin(), pixels.end(), rows);
    const std::span<const std::uint8_t> png = eng::png::encodeRows();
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
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 17}, std::pair{961, 7}, std::pair{960, 640}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    const Rows rows(w, h, w);
    const Bytes file = rows.encode();
    ASSERT_FALSE(file.empty());
    // Neither decoder reads past the image data: the end is checked here.
    const Bytes iend = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    EXPECT_TRUE(file.size() > iend.size() && std::equal(iend.begin(), iend.end(), file.end() - 12));
    for (const Decoded& d : {withLibpng(file), withTheGamesDecoder(file)}) {
      ASSERT_EQ(d.fault, "");
      EXPECT_EQ(d.width, w);
      EXPECT_EQ(d.height, h);
      EXPECT_TRUE(d.pixels == rows.pixels);
    }
  }
}

TEST(PngEncodeTest, TheSamePixelsGiveTheSameBytes) {
  // The memory the larger picture leaves holds other bytes where the rows
  // of the first come in; the smaller one's rows come in nearer the start.
  const Rows picture(40, 30, 1), larger(300, 200, 2), smaller(9, 5, 3);
  const Bytes first = picture.encode();
  ASSERT_FALSE(larger.encode().empty());
  EXPECT_TRUE(picture.encode() == first);
  ASSERT_FALSE(smaller.encode().empty());
  EXPECT_TRUE(picture.encode() == first);
  Bytes elsewhere;
  std::thread([&] { elsewhere = picture.encode(); }).join();
  EXPECT_TRUE(elsewhere == first);
}

TEST(PngEncodeTest, ASizeNoPngHoldsOrNoRowsGiveNothing) {
  for (const auto& [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-1, 1}, std::pair{1, -5}}) {
    EXPECT_EQ(eng::png::rgbaRows(w, h), nullptr) << w << " x " << h;
    EXPECT_TRUE(eng::png::encodeRows().empty()) << w << " x " << h;
  }
  // Rows are used up by encoding them.
  ASSERT_FALSE(Rows(2, 2, 4).encode().empty());
  EXPECT_TRUE(eng::png::encodeRows().empty());
}

}  // namespace
