// The quick PNG decoder: the pixels it gives are the picture's own, for
// every row filter, both layouts and image data split over chunks; it gives
// the same pixels as the general decoder on every picture the game ships;
// damaged PNGs and kinds it does not read are left to the general decoder,
// which still decodes the good ones and refuses the bad ones with a reason.
#include "engine/image/png_decode.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/fault.h"
#include "engine/files/content_paths.h"
#include "engine/image/image.h"
#include "engine/scene/picture.h"
#include "tests/harness/harness.h"

namespace {

using Bytes = std::string;

void be32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char((v >> shift) & 0xFF);
}

std::uint32_t crc32(const Bytes& bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

Bytes chunk(const Bytes& type, const Bytes& body) {
  Bytes out;
  be32(out, std::uint32_t(body.size()));
  out += type + body;
  be32(out, crc32(type + body));
  return out;
}

// A zlib stream of stored blocks: the test decides every filtered byte.
Bytes zlibStored(const Bytes& data) {
  Bytes out = "\x78\x01";
  std::size_t at = 0;
  do {
    const std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
    out += char(at + n == data.size() ? 1 : 0);
    out += char(n & 0xFF);
    out += char(n >> 8);
    out += char(~n & 0xFF);
    out += char((~n >> 8) & 0xFF);
    out += data.substr(at, n);
    at += n;
  } while (at < data.size());
  std::uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  be32(out, (b << 16) | a);
  return out;
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// A picture: `samples` holds its rows as the PNG stores them unfiltered.
struct Picture {
  int width = 0, height = 0;
  int depth = 8, colour = 6;  // colour type: 2 RGB, 3 palette, 6 RGBA
  Bytes samples;
  Bytes palette;  // RGB triples, for colour type 3
  int pixelBytes() const { return (colour == 6 ? 4 : colour == 2 ? 3 : 1) * depth / 8; }
  int rowBytes() const { return width * pixelBytes(); }
  // The pixels as RGBA32.
  Bytes rgba() const {
    Bytes out;
    const int step = depth / 8;
    for (std::size_t i = 0; i < samples.size(); i += std::size_t(pixelBytes())) {
      if (colour == 3) {
        out += palette.substr(std::size_t(std::uint8_t(samples[i])) * 3, 3);
        out += char(0xFF);
        continue;
      }
      for (int c = 0; c < (colour == 6 ? 4 : 3); ++c) out += samples[i + std::size_t(c * step)];
      if (colour == 2) out += char(0xFF);
    }
    return out;
  }
};

Picture randomPicture(int w, int h, int colour, long seed, int depth = 8) {
  srand48(seed);
  Picture p;
  p.width = w;
  p.height = h;
  p.colour = colour;
  p.depth = depth;
  for (int i = 0; i < p.rowBytes() * h; ++i) {
    // Runs of one value, as flat pictures have, and noise between them.
    const bool run = i > 0 && lrand48() % 3 != 0;
    p.samples += run ? p.samples[std::size_t(i - 1)] : char(lrand48() & 0xFF);
  }
  if (colour == 3)
    for (int i = 0; i < 256 * 3; ++i) p.palette += char(lrand48() & 0xFF);
  return p;
}

struct Layout {
  std::vector<int> filters = {0};  // row y uses filters[y % size]
  int idatChunks = 1;
  bool interlaced = false;
  bool badDataCheck = false;  // a wrong Adler-32 at the end of the compressed data
  Bytes beforeImageData;  // chunks between IHDR and the image data
  Bytes afterImageData = chunk("IEND", "");
};

Layout withFilters(std::vector<int> filters) {
  Layout layout;
  layout.filters = std::move(filters);
  return layout;
}

Bytes encode(const Picture& p, const Layout& layout = {}) {
  const int bpp = std::max(1, p.pixelBytes());
  const int n = p.rowBytes();
  Bytes filtered;
  for (int y = 0; y < p.height; ++y) {
    const int f = layout.filters[std::size_t(y) % layout.filters.size()];
    filtered += char(f);
    auto at = [&](int yy, int x) -> int {
      return yy < 0 || x < 0 ? 0 : std::uint8_t(p.samples[std::size_t(yy * n + x)]);
    };
    for (int x = 0; x < n; ++x) {
      const int a = at(y, x - bpp), b = at(y - 1, x), c = at(y - 1, x - bpp);
      const int predictor = f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : f == 4 ? paeth(a, b, c) : 0;
      filtered += char((at(y, x) - predictor) & 0xFF);
    }
  }
  Bytes header;
  be32(header, std::uint32_t(p.width));
  be32(header, std::uint32_t(p.height));
  header += char(p.depth);
  header += char(p.colour);
  header += Bytes("\0\0", 2);
  header += char(layout.interlaced ? 1 : 0);
  Bytes out = "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + layout.beforeImageData;
  if (p.colour == 3) out += chunk("PLTE", p.palette);
  Bytes z = zlibStored(filtered);
  if (layout.badDataCheck) z.back() = char(z.back() ^ 0x01);
  const std::size_t part = z.size() / std::size_t(layout.idatChunks) + 1;
  for (std::size_t at = 0; at < z.size(); at += part) out += chunk("IDAT", z.substr(at, part));
  return out + layout.afterImageData;
}

std::unique_ptr<SDL_Surface, void (*)(SDL_Surface*)> quick(const Bytes& png) {
  return {eng::png::decodeRgba(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), SDL_FreeSurface};
}

Bytes pixelsOf(const SDL_Surface* s) {
  Bytes out;
  for (int y = 0; y < s->h; ++y)
    out.append(static_cast<const char*>(s->pixels) + std::size_t(y) * std::size_t(s->pitch), std::size_t(s->w) * 4);
  return out;
}

class PngDecodeTest : public harness::EngineTest {
 protected:
  // Writes the bytes as a file of the content root and decodes it as the
  // game does; "" with the content error when it cannot be used.
  Bytes decodeAsTheGameDoes(const Bytes& png, std::string* fault = nullptr) {
    const std::string root = writableDir() + "root/";
    std::filesystem::create_directories(root);
    eng::ContentPaths::instance().setRoot(root);
    // The last call's picture goes first, so the purge cannot hand it back
    // for the new file written under the same name.
    frames(1);
    eng::ImageCache::instance().purge();
    std::ofstream(root + "p.png", std::ios::binary) << png;
    try {
      eng::Picture* picture = eng::Picture::create("p.png");
      return pixelsOf(picture->image()->surface());
    } catch (const eng::ContentFaultError& e) {
      if (fault) *fault = e.what();
      return "";
    }
  }
};

TEST_F(PngDecodeTest, GivesThePicturesOwnPixelsForEveryFilterAndLayout) {
  const struct {
    int w, h, colour;
    std::vector<int> filters;
    int idatChunks;
  } cases[] = {
      {1, 1, 6, {0}, 1},           {1, 1, 2, {4}, 1},           {7, 5, 6, {0, 1, 2, 3, 4}, 1},
      {7, 5, 2, {4, 3, 2, 1, 0}, 1}, {33, 9, 6, {1}, 3},         {33, 9, 2, {2}, 4},
      {64, 40, 6, {3, 4}, 1},       {300, 200, 6, {2, 1, 4}, 7}, {301, 3, 2, {3}, 2},
  };
  long seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " colour " << c.colour << " filter " << c.filters[0]
                                    << " in " << c.idatChunks << " chunks");
    const Picture p = randomPicture(c.w, c.h, c.colour, seed++);
    Layout layout = withFilters(c.filters);
    layout.idatChunks = c.idatChunks;
    const Bytes png = encode(p, layout);
    const auto surface = quick(png);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->format->format, SDL_PIXELFORMAT_RGBA32);
    EXPECT_EQ(surface->w, c.w);
    EXPECT_EQ(surface->h, c.h);
    EXPECT_TRUE(pixelsOf(surface.get()) == p.rgba());
    EXPECT_TRUE(decodeAsTheGameDoes(png) == p.rgba());
  }
}

TEST_F(PngDecodeTest, EveryShippedPictureTakesTheQuickWayAndMatchesTheGeneralDecoder) {
  int pictures = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(contentDir())) {
    if (entry.path().extension() != ".png") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto surface = quick(png);
    ASSERT_NE(surface, nullptr);
    SDL_Surface* loaded = IMG_Load(entry.path().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* general = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(general, nullptr);
    EXPECT_TRUE(pixelsOf(surface.get()) == pixelsOf(general));
    SDL_FreeSurface(general);
    ++pictures;
  }
  EXPECT_GT(pictures, 100);
}

TEST_F(PngDecodeTest, OtherKindsAreLeftToTheGeneralDecoderWhichStillReadsThem) {
  const struct {
    const char* what;
    Picture picture;
  } cases[] = {
      {"16 bits per channel", randomPicture(9, 4, 6, 11, 16)},
      {"a palette", randomPicture(9, 4, 3, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes png = encode(c.picture, withFilters({1, 2, 4}));
    EXPECT_EQ(quick(png), nullptr);
    Picture expected = c.picture;
    if (c.picture.depth == 16) {  // the general decoder keeps the high byte
      expected.depth = 8;
      expected.samples.clear();
      for (std::size_t i = 0; i < c.picture.samples.size(); i += 2) expected.samples += c.picture.samples[i];
    }
    EXPECT_TRUE(decodeAsTheGameDoes(png) == expected.rgba());
  }
}

TEST_F(PngDecodeTest, DamagedPicturesAreLeftToTheGeneralDecoder) {
  const Picture p = randomPicture(20, 6, 6, 21);
  const Bytes good = encode(p, withFilters({0, 1, 2, 3, 4}));
  ASSERT_NE(quick(good), nullptr);
  auto flipped = [&](std::size_t at) {
    Bytes b = good;
    b[at] = char(b[at] ^ 0x01);
    return b;
  };
  Picture shorter = p;
  shorter.height = 5;
  Bytes shortData = encode(shorter);  // the image data of 5 rows behind a header of 6
  shortData.replace(16, 8, good.substr(16, 8));
  shortData.replace(29, 4, good.substr(29, 4));
  const Layout badFilter = withFilters({5});
  Layout unknownCritical;
  unknownCritical.beforeImageData = chunk("ABCD", "x");
  Layout transparentColour;
  transparentColour.beforeImageData = chunk("tRNS", Bytes("\0\1\0\2\0\3", 6));
  Layout interlaced;
  interlaced.interlaced = true;
  Layout badDataCheck;
  badDataCheck.badDataCheck = true;
  const struct {
    const char* what;
    Bytes png;
    int generalDecodes;  // whether the general decoder reads it all the same (-1: either way)
  } cases[] = {
      {"a bad check sum on the header", flipped(29), 0},
      {"a bad check sum on the image data", flipped(good.size() - 13), 0},
      {"a bad check sum inside the compressed data", encode(p, badDataCheck), 0},
      {"cut inside the image data", good.substr(0, good.size() - 30), 0},
      {"too few rows of image data", shortData, 0},
      {"an unknown filter", encode(p, badFilter), 0},
      {"an unknown critical chunk", encode(p, unknownCritical), 0},
      {"a transparent colour", encode(randomPicture(5, 5, 2, 22), transparentColour), 1},
      {"interlacing", encode(p, interlaced), -1},
      {"no image data", good.substr(0, 33) + chunk("IEND", ""), 0},
      {"no header", good.substr(0, 8) + good.substr(33), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(quick(c.png), nullptr);
    std::string fault;
    decodeAsTheGameDoes(c.png, &fault);
    if (c.generalDecodes == 1) {
      EXPECT_EQ(fault, "");
    } else if (c.generalDecodes == 0) {
      EXPECT_EQ(fault.rfind("picture \"p.png\" cannot be decoded (", 0), 0u) << fault;
    }
  }
}

TEST_F(PngDecodeTest, TakesWhatTheGeneralDecoderTakesAroundTheImageData) {
  // An ancillary chunk with a bad check sum is skipped; so is whatever
  // follows the image data, even a cut-off end.
  const Picture p = randomPicture(12, 7, 6, 31);
  Bytes badText = chunk("tEXt", Bytes("Comment\0hello", 13));
  badText[badText.size() - 1] = char(badText.back() ^ 0xFF);
  Layout textBefore;
  textBefore.beforeImageData = badText;
  Layout cutEnd;
  cutEnd.afterImageData = chunk("IEND", "").substr(0, 5);
  Layout noEnd;
  noEnd.afterImageData = "";
  for (const Layout& layout : {textBefore, cutEnd, noEnd}) {
    const Bytes png = encode(p, layout);
    const auto surface = quick(png);
    ASSERT_NE(surface, nullptr);
    EXPECT_TRUE(pixelsOf(surface.get()) == p.rgba());
    EXPECT_TRUE(decodeAsTheGameDoes(png) == p.rgba());
  }
}

}  // namespace
