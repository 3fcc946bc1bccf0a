#include "engine/image/png_encode.h"

#include <libdeflate.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace eng::png {
namespace {

// What one thread keeps between pictures: the deflater, the filtered rows
// and the file. Captures come one frame size after another, so after the
// first the buffers are only written over, with no fresh pages to fault in.
// The file's buffer is as large as the deflater may need, the rows' size
// and more, but left uncleared: only the pages a file fills take memory.
struct Scratch {
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(1);
  std::vector<std::uint8_t> filtered;  // a filter byte (0: none) and the pixels, row by row
  std::unique_ptr<std::uint8_t[]> file;
  std::size_t fileCapacity = 0;
  ~Scratch() { libdeflate_free_compressor(deflater); }
};
Scratch& scratch() {
  thread_local Scratch s;
  return s;
}

void putBe32(std::uint8_t* at, std::uint32_t v) {
  at[0] = std::uint8_t(v >> 24);
  at[1] = std::uint8_t(v >> 16);
  at[2] = std::uint8_t(v >> 8);
  at[3] = std::uint8_t(v);
}

// The check sum that ends a chunk: over its type and its data, which follow
// its length at `chunk`.
void putChunkCrc(std::uint8_t* chunk, std::uint32_t length) {
  putBe32(chunk + 8 + length, libdeflate_crc32(0, chunk + 4, 4 + std::size_t(length)));
}

// Signature, IHDR chunk, and the length and type of the IDAT chunk.
constexpr std::size_t kHeadBytes = 8 + (12 + 13) + 8;
// The IDAT check sum and the IEND chunk.
constexpr std::size_t kTailBytes = 4 + 12;
constexpr std::uint32_t kMaxChunk = 0x7FFFFFFF;

}  // namespace

std::span<const std::uint8_t> encodeRgba(const std::uint8_t* rgba, int width, int height, std::size_t pitch) {
  Scratch& s = scratch();
  if (!s.deflater || width <= 0 || height <= 0 || std::uint32_t(width) > kMaxChunk ||
      std::uint32_t(height) > kMaxChunk)
    return {};
  const std::size_t rowBytes = std::size_t(width) * 4;
  if (rowBytes / 4 != std::size_t(width) || rowBytes + 1 > std::numeric_limits<std::size_t>::max() / std::size_t(height))
    return {};
  const std::size_t stride = rowBytes + 1;
  s.filtered.resize(stride * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = s.filtered.data() + std::size_t(y) * stride;
    row[0] = 0;
    std::memcpy(row + 1, rgba + std::size_t(y) * pitch, rowBytes);
  }

  const std::size_t bound = libdeflate_zlib_compress_bound(s.deflater, s.filtered.size());
  if (s.fileCapacity < kHeadBytes + bound + kTailBytes) {
    s.fileCapacity = kHeadBytes + bound + kTailBytes;
    s.file = std::make_unique_for_overwrite<std::uint8_t[]>(s.fileCapacity);
  }
  std::uint8_t* out = s.file.get();
  static const std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::memcpy(out, kSignature, 8);

  std::uint8_t* ihdr = out + 8;
  putBe32(ihdr, 13);
  std::memcpy(ihdr + 4, "IHDR", 4);
  putBe32(ihdr + 8, std::uint32_t(width));
  putBe32(ihdr + 12, std::uint32_t(height));
  const std::uint8_t kind[] = {8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, row filters, not interlaced
  std::memcpy(ihdr + 16, kind, 5);
  putChunkCrc(ihdr, 13);

  std::uint8_t* idat = ihdr + 12 + 13;
  const std::size_t zlibBytes =
      libdeflate_zlib_compress(s.deflater, s.filtered.data(), s.filtered.size(), idat + 8, bound);
  if (zlibBytes == 0 || zlibBytes > kMaxChunk) return {};
  putBe32(idat, std::uint32_t(zlibBytes));
  std::memcpy(idat + 4, "IDAT", 4);
  putChunkCrc(idat, std::uint32_t(zlibBytes));

  std::uint8_t* iend = idat + 12 + zlibBytes;
  putBe32(iend, 0);
  std::memcpy(iend + 4, "IEND", 4);
  putChunkCrc(iend, 0);
  return {out, std::size_t(iend + 12 - out)};
}

}  // namespace eng::png
