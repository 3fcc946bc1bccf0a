// Fuzzes the quick PNG decoder: the input is one file, whose chunk check
// sums are mended first on odd-sized inputs (so mutations reach the image
// data instead of stopping at a check sum) and left as they are on even-sized
// ones. The decoder either refuses it or gives a picture of the header's
// size, touching no memory but its own; when the general decoder (SDL2_image)
// reads the file too, both give the same pixels.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <libdeflate.h>

#include "engine/image/png_decode.h"

namespace {

// Rewrites the check sum of every whole chunk after the signature.
void mendCheckSums(std::vector<std::uint8_t>& png) {
  for (std::size_t at = 8; png.size() >= at + 12;) {
    const std::size_t length = (std::size_t(png[at]) << 24) | (std::size_t(png[at + 1]) << 16) |
                               (std::size_t(png[at + 2]) << 8) | png[at + 3];
    if (length > png.size() - at - 12) return;
    const std::uint32_t crc = libdeflate_crc32(0, png.data() + at + 4, length + 4);
    for (int i = 0; i < 4; ++i) png[at + 8 + length + std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    at += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  std::vector<std::uint8_t> bytes(input, input + size);
  if (size % 2 == 1) mendCheckSums(bytes);
  const std::uint8_t* data = bytes.data();
  SDL_Surface* quick = eng::png::decodeRgba(data, size);
  if (!quick) return 0;
  if (quick->format->format != SDL_PIXELFORMAT_RGBA32 || quick->w < 1 || quick->h < 1 || quick->w > 4096 ||
      quick->h > 4096)
    std::abort();
  SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(data, int(size)), 1);
  SDL_Surface* general = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
  if (general) {
    if (general->w != quick->w || general->h != quick->h) std::abort();
    for (int y = 0; y < quick->h; ++y)
      if (std::memcmp(static_cast<const std::uint8_t*>(quick->pixels) + y * quick->pitch,
                      static_cast<const std::uint8_t*>(general->pixels) + y * general->pitch,
                      std::size_t(quick->w) * 4) != 0)
        std::abort();
  }
  SDL_FreeSurface(general);
  SDL_FreeSurface(loaded);
  SDL_FreeSurface(quick);
  return 0;
}
