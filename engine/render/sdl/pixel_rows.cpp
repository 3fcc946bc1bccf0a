#include "engine/render/sdl/pixel_rows.h"

// The one place that picks the row code: SSE2 (always there on x86_64) or
// the plain loops on other targets.
#if defined(__SSE2__)
#include <emmintrin.h>
#define CORAL_PIXEL_ROWS_SSE2 1
#else
#define CORAL_PIXEL_ROWS_SSE2 0
#endif

namespace eng::pixel_rows {

void blendScalar(const std::uint32_t* in, std::uint32_t* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = over(in[i], out[i]);
}

void blendModulatedScalar(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  for (int i = 0; i < n; ++i) out[i] = over(m.apply(in[i]), out[i]);
}

void gatherScalar(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                  std::int32_t dv, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i, u += du, v += dv) out[i] = texels[std::ptrdiff_t(v >> 16) * pitch + (u >> 16)];
}

#if CORAL_PIXEL_ROWS_SSE2

namespace {

// Four pixels of bytes as 16-bit lanes (one pixel per four lanes) and back.
// Every lane of t = x * f + 128 stays below 65536 (x, f <= 255), and for
// such t, (t + (t >> 8)) >> 8 as `scaleLanes` does it is (t * 257) >> 16,
// the high half of one multiplication.
inline __m128i scale16(__m128i x, __m128i f) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(0x80));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

// The alpha lane of each pixel copied into all four of its lanes, inverted.
inline __m128i inverseAlpha16(__m128i s16) {
  const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
  return _mm_xor_si128(a, _mm_set1_epi16(0xFF));
}

// `over` on four pixels, from `s` split into its 16-bit halves. The final
// add is 32-bit like the reference's, carries included.
inline __m128i over4(__m128i s, __m128i sLo, __m128i sHi, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i dLo = scale16(_mm_unpacklo_epi8(d, zero), inverseAlpha16(sLo));
  const __m128i dHi = scale16(_mm_unpackhi_epi8(d, zero), inverseAlpha16(sHi));
  return _mm_add_epi32(s, _mm_packus_epi16(dLo, dHi));
}

inline bool allZero(__m128i v) { return _mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xFFFF; }

inline bool allOpaque(__m128i v) {
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alpha), alpha)) == 0xFFFF;
}

inline __m128i load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(std::uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

}  // namespace

// A zero texel leaves the pixel as it is and an opaque one replaces it, so
// blocks of four of either need no blending.
void blend(const std::uint32_t* in, std::uint32_t* out, int n) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = load(in + i);
    if (allZero(s)) continue;
    if (allOpaque(s)) {
      store(out + i, s);
      continue;
    }
    store(out + i, over4(s, _mm_unpacklo_epi8(s, zero), _mm_unpackhi_epi8(s, zero), load(out + i)));
  }
  blendScalar(in + i, out + i, n - i);
}

void blendModulated(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  const __m128i zero = _mm_setzero_si128();
  // Lanes run blue, green, red, alpha within a pixel.
  const __m128i k = _mm_setr_epi16(short(m.kb), short(m.kg), short(m.kr), short(m.ka), short(m.kb), short(m.kg),
                                   short(m.kr), short(m.ka));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i raw = load(in + i);
    if (allZero(raw)) continue;  // a zero texel stays zero when modulated
    const __m128i sLo = scale16(_mm_unpacklo_epi8(raw, zero), k);
    const __m128i sHi = scale16(_mm_unpackhi_epi8(raw, zero), k);
    const __m128i s = _mm_packus_epi16(sLo, sHi);
    if (allOpaque(s)) {
      store(out + i, s);
      continue;
    }
    store(out + i, over4(s, sLo, sHi, load(out + i)));
  }
  blendModulatedScalar(in + i, out + i, n - i, m);
}

// Four positions at a time: the texel row and column as the two 16-bit
// halves of each lane, multiplied by (pitch, 1) and summed in one step.
// That needs every row, column and the pitch below 32768.
void gather(const std::uint32_t* texels, int pitch, int rows, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out) {
  if (pitch >= 0x8000 || rows >= 0x8000) {
    gatherScalar(texels, pitch, u, v, du, dv, n, out);
    return;
  }
  // Lanes add without overflow traps; inside the picture they never wrap.
  auto times = [](std::int32_t d, std::uint32_t k) { return std::int32_t(std::uint32_t(d) * k); };
  __m128i us = _mm_add_epi32(_mm_set1_epi32(u), _mm_setr_epi32(0, du, times(du, 2), times(du, 3)));
  __m128i vs = _mm_add_epi32(_mm_set1_epi32(v), _mm_setr_epi32(0, dv, times(dv, 2), times(dv, 3)));
  const __m128i du4 = _mm_set1_epi32(times(du, 4)), dv4 = _mm_set1_epi32(times(dv, 4));
  const __m128i rowHalf = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m128i factors = _mm_set1_epi32(int(std::uint32_t(pitch) << 16 | 1u));
  alignas(16) std::int32_t index[4];
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i columnAndRow = _mm_or_si128(_mm_srli_epi32(us, 16), _mm_and_si128(vs, rowHalf));
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_madd_epi16(columnAndRow, factors));
    out[i] = texels[index[0]];
    out[i + 1] = texels[index[1]];
    out[i + 2] = texels[index[2]];
    out[i + 3] = texels[index[3]];
    us = _mm_add_epi32(us, du4);
    vs = _mm_add_epi32(vs, dv4);
  }
  gatherScalar(texels, pitch, _mm_cvtsi128_si32(us), _mm_cvtsi128_si32(vs), du, dv, n - i, out + i);
}

#else

void gather(const std::uint32_t* texels, int pitch, int, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out) {
  gatherScalar(texels, pitch, u, v, du, dv, n, out);
}

void blend(const std::uint32_t* in, std::uint32_t* out, int n) { blendScalar(in, out, n); }

void blendModulated(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  blendModulatedScalar(in, out, n, m);
}

#endif

}  // namespace eng::pixel_rows
