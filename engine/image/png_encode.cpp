#include "engine/image/png_encode.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace eng::png {
namespace {

// What one thread keeps between pictures: the deflater, the rows and the
// file. Captures come one frame size after another, so after the first the
// buffers are only written over, with no fresh pages to fault in. The
// file's buffer is as large as the deflater may need, the rows' size and
// more, but left uncleared: only the pages a file fills take memory.
//
// The rows come in at `rowsAt`, a little past the start of `filtered`, and
// are moved towards the start, top row first, to make room for each row's
// filter byte (0: none): row y moves by rowsAt - y - 1 bytes (rowsAt is at
// least the number of rows) and ends where the next row, still unmoved,
// begins at the latest.
struct Scratch {
  libdeflate_compressor* deflater = libdeflate_alloc_compressor(1);
  std::vector<std::uint8_t> filtered;
  std::size_t rowsAt = 0;    // at least the number of rows; a multiple of 16
  int width = 0, height = 0;  // of the rows handed out; 0 when there are none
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

std::uint8_t* rgbaRows(int width, int height) {
  Scratch& s = scratch();
  s.width = s.height = 0;
  if (!s.deflater || width <= 0 || height <= 0 || std::uint32_t(width) > kMaxChunk ||
      std::uint32_t(height) > kMaxChunk)
    return nullptr;
  const std::size_t rowBytes = std::size_t(width) * 4, rows = std::size_t(height);
  const std::size_t at = (rows + 15) / 16 * 16;
  if (rowBytes / 4 != std::size_t(width) || at < rows || rowBytes > (SIZE_MAX - at) / rows) return nullptr;
  s.filtered.resize(at + rowBytes * rows);
  s.rowsAt = at;
  s.width = width;
  s.height = height;
  return s.filtered.data() + at;
}

std::span<const std::uint8_t> encodeRows() {
  Scratch& s = scratch();
  const int width = s.width, height = s.height;
  s.width = s.height = 0;
  if (width == 0) return {};
  const std::size_t rowBytes = std::size_t(width) * 4, stride = rowBytes + 1;
  std::uint8_t* rows = s.filtered.data();
  for (std::size_t y = 0; y < std::size_t(height); ++y) {
    std::memmove(rows + y * stride + 1, rows + s.rowsAt + y * rowBytes, rowBytes);
    rows[y * stride] = 0;
  }
  const std::size_t filteredBytes = stride * std::size_t(height);

  const std::size_t bound = libdeflate_zlib_compress_bound(s.deflater, filteredBytes);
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
  const std::size_t zlibBytes = libdeflate_zlib_compress(s.deflater, rows, filteredBytes, idat + 8, bound);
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
