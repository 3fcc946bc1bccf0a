#include "engine/image/png_decode.h"

#include <SDL.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace eng::png {
namespace {

std::uint32_t be32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// What one thread keeps between pictures: the inflater and the buffers, so
// a scene's hundred pictures make no hundred allocations of each.
struct Scratch {
  libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> idat;      // the image data when it comes in several chunks
  std::vector<std::uint8_t> filtered;  // the inflated rows of an RGB picture
  std::vector<std::uint8_t> rows;      // a zero row, and two unfiltered rows for RGB
  ~Scratch() { libdeflate_free_decompressor(inflater); }
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

// Adds four bytes to four bytes, each lane on its own (no carry between).
std::uint32_t addBytes(std::uint32_t x, std::uint32_t y) {
  return ((x & 0x7f7f7f7fu) + (y & 0x7f7f7f7fu)) ^ ((x ^ y) & 0x80808080u);
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p;
  const int pb = p > b ? p - b : b - p;
  const int pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Undoes one row's filter: `in` is the filtered row, `prev` the unfiltered
// row above (zeros for the first), `out` receives n bytes of bpp-byte pixels.
// `out` may lie before `in` in the same memory: each step reads its bytes of
// `in` before it writes its bytes of `out`.
bool unfilter(int filter, const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out, std::size_t n,
              int bpp) {
  switch (filter) {
    case 0: std::memmove(out, in, n); return true;
    case 1:
      if (bpp == 4) {
        std::uint32_t left = 0;
        for (std::size_t i = 0; i < n; i += 4) {
          std::uint32_t x;
          std::memcpy(&x, in + i, 4);
          left = addBytes(x, left);
          std::memcpy(out + i, &left, 4);
        }
      } else {
        for (int i = 0; i < bpp; ++i) out[i] = in[i];
        for (std::size_t i = bpp; i < n; ++i) out[i] = std::uint8_t(in[i] + out[i - bpp]);
      }
      return true;
    case 2:
      for (std::size_t i = 0; i < n; ++i) out[i] = std::uint8_t(in[i] + prev[i]);
      return true;
    case 3:
      for (int i = 0; i < bpp; ++i) out[i] = std::uint8_t(in[i] + (prev[i] >> 1));
      for (std::size_t i = bpp; i < n; ++i) out[i] = std::uint8_t(in[i] + ((out[i - bpp] + prev[i]) >> 1));
      return true;
    case 4:
      for (int i = 0; i < bpp; ++i) out[i] = std::uint8_t(in[i] + prev[i]);
      for (std::size_t i = bpp; i < n; ++i) out[i] = std::uint8_t(in[i] + paeth(out[i - bpp], prev[i], prev[i - bpp]));
      return true;
    default: return false;
  }
}

}  // namespace

SDL_Surface* decodeRgba(const std::uint8_t* data, std::size_t size) {
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0) return nullptr;

  // The chunks: IHDR first, then the image data in consecutive IDAT chunks.
  // Whatever follows the image data is not read (the general decoder stops
  // there too, so a file cut short after it still shows). Check sums of
  // critical chunks must match; ancillary chunks are skipped unread, except
  // a transparent colour, which only the general decoder applies.
  Scratch& s = scratch();
  std::uint32_t width = 0, height = 0;
  int bpp = 0;
  const std::uint8_t* idat = nullptr;
  std::size_t idatSize = 0;
  int idatChunks = 0;
  s.idat.clear();
  for (std::size_t at = 8; size - at >= 8;) {
    const std::uint32_t length = be32(data + at);
    const std::uint8_t* type = data + at + 4;
    const bool isIdat = std::memcmp(type, "IDAT", 4) == 0;
    if (idatChunks > 0 && !isIdat) break;
    if (size - at < 12 || length > size - at - 12) return nullptr;
    const std::uint8_t* body = data + at + 8;
    const bool critical = (type[0] & 0x20) == 0;
    if (critical && libdeflate_crc32(0, type, length + 4) != be32(body + length)) return nullptr;
    at += 12 + std::size_t(length);
    if (std::memcmp(type, "IHDR", 4) == 0) {
      if (width != 0 || length != 13) return nullptr;
      width = be32(body);
      height = be32(body + 4);
      const int depth = body[8], colour = body[9];
      if (depth != 8 || (colour != 2 && colour != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
        return nullptr;
      if (width == 0 || height == 0 || width > 4096 || height > 4096) return nullptr;
      bpp = colour == 6 ? 4 : 3;
      continue;
    }
    if (width == 0) return nullptr;
    if (isIdat) {
      if (++idatChunks == 1) {
        idat = body;
        idatSize = length;
      } else {
        if (idatChunks == 2) s.idat.assign(idat, idat + idatSize);
        s.idat.insert(s.idat.end(), body, body + length);
      }
      continue;
    }
    if (std::memcmp(type, "tRNS", 4) == 0) return nullptr;
    if (critical && std::memcmp(type, "PLTE", 4) != 0) return nullptr;
  }
  if (idatChunks == 0) return nullptr;
  if (idatChunks > 1) {
    idat = s.idat.data();
    idatSize = s.idat.size();
  }

  // Inflated, the data is exactly one filter byte and one row per line.
  // RGBA rows are inflated straight into the surface's pixel memory (a few
  // bytes longer than the pixels for the filter bytes) and unfiltered in
  // place, top to bottom: row y moves y + 1 bytes towards the start, so
  // every byte is read before anything is written over it. RGB rows go
  // through the scratch buffer, since they grow by a byte per pixel.
  const std::size_t rowBytes = std::size_t(width) * bpp;
  const std::size_t stride = rowBytes + 1;
  const std::size_t pitch = std::size_t(width) * 4;
  const std::size_t inflatedSize = stride * height;
  auto* pixels = static_cast<std::uint8_t*>(SDL_malloc(std::max(inflatedSize, pitch * height)));
  if (!pixels) return nullptr;
  std::uint8_t* inflated = pixels;
  if (bpp == 3) {
    s.filtered.resize(inflatedSize);
    inflated = s.filtered.data();
  }
  if (libdeflate_zlib_decompress_ex(s.inflater, idat, idatSize, inflated, inflatedSize, nullptr, nullptr) !=
      LIBDEFLATE_SUCCESS) {
    SDL_free(pixels);
    return nullptr;
  }
  s.rows.assign(rowBytes * 3, 0);
  const std::uint8_t* zeros = s.rows.data();
  std::uint8_t* rgb[2] = {s.rows.data() + rowBytes, s.rows.data() + 2 * rowBytes};
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* in = inflated + y * stride;
    std::uint8_t* row = pixels + y * pitch;
    bool ok;
    if (bpp == 4) {
      ok = unfilter(in[0], in + 1, y ? row - pitch : zeros, row, rowBytes, 4);
    } else {
      std::uint8_t* cur = rgb[y & 1];
      ok = unfilter(in[0], in + 1, y ? rgb[(y + 1) & 1] : zeros, cur, rowBytes, 3);
      for (std::uint32_t x = 0; x < width; ++x) {
        row[4 * x] = cur[3 * x];
        row[4 * x + 1] = cur[3 * x + 1];
        row[4 * x + 2] = cur[3 * x + 2];
        row[4 * x + 3] = 0xFF;
      }
    }
    if (!ok) {
      SDL_free(pixels);
      return nullptr;
    }
  }

  // The surface takes the pixel memory over: without SDL_PREALLOC,
  // SDL_FreeSurface frees it with SDL_free. (A surface that SDL allocates
  // itself is cleared first, a pass over every byte that is not needed.)
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, int(width), int(height), 32, int(pitch),
                                                            SDL_PIXELFORMAT_RGBA32);
  if (!surface) {
    SDL_free(pixels);
    return nullptr;
  }
  surface->flags &= ~SDL_PREALLOC;
  return surface;
}

}  // namespace eng::png
