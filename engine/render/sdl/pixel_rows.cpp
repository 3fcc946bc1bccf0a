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

#if CORAL_PIXEL_ROWS_SSE2

namespace {

// Four pixels of bytes as 16-bit lanes (one pixel per four lanes) and back.
// Every lane of x * f stays below 65536 (x, f <= 255), so the 16-bit steps
// are the same sums `scaleLanes` does in its 32-bit lanes.
inline __m128i scale16(__m128i x, __m128i f) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), _mm_set1_epi16(0x80));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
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

bool vectorised() { return true; }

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

#else

bool vectorised() { return false; }

void blend(const std::uint32_t* in, std::uint32_t* out, int n) { blendScalar(in, out, n); }

void blendModulated(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  blendModulatedScalar(in, out, n, m);
}

#endif

}  // namespace eng::pixel_rows
