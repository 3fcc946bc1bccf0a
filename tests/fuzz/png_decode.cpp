// Fuzzes the quick PNG decoder: the input is one file. The decoder either
// refuses it or gives a picture of the header's size, touching no memory but
// its own; when the general decoder (SDL2_image) reads the file too, both
// give the same pixels.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/image/png_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
