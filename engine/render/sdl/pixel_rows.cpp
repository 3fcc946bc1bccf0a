#include "engine/render/sdl/pixel_rows.h"

#include <algorithm>
#include <atomic>

// The one place that picks the row code: SSE2 (always there on x86_64) or
// the plain loops on other targets.
//
// On x86_64 the blends also have AVX2 forms (eight pixels at a time, the
// same arithmetic), chosen at run time where the processor has AVX2, and
// the blends and the turned pictures' rows AVX-512 forms (sixteen at a
// time), chosen where it has AVX-512.
#if defined(__SSE2__)
#include <emmintrin.h>
#define CORAL_PIXEL_ROWS_SSE2 1
#else
#define CORAL_PIXEL_ROWS_SSE2 0
#endif
#if CORAL_PIXEL_ROWS_SSE2 && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12's AVX-512 intrinsics start their results from a deliberately
// undefined value, which its uninitialized-use check takes for a fault.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif
#define CORAL_PIXEL_ROWS_AVX2 1
#else
#define CORAL_PIXEL_ROWS_AVX2 0
#endif

namespace eng::pixel_rows {

namespace {

// The widest row code this processor runs, found before main (code that
// asks sooner finds it zero, the plain loops, and so the narrowest form),
// and the widest a test allows.
RowCode widestHere() {
#if CORAL_PIXEL_ROWS_AVX2
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    return RowCode::Avx512;
  if (__builtin_cpu_supports("avx2")) return RowCode::Avx2;
#endif
  return CORAL_PIXEL_ROWS_SSE2 ? RowCode::Sse2 : RowCode::Plain;
}
const RowCode kWidest = widestHere();
std::atomic<RowCode> allowed{RowCode::Avx512};

// The row code to use now.
[[maybe_unused]] RowCode rowCodeNow() { return std::min(kWidest, allowed.load(std::memory_order_relaxed)); }

}  // namespace

bool rowCodeRuns(RowCode code) {
  return code <= kWidest && (CORAL_PIXEL_ROWS_SSE2 ? code >= RowCode::Sse2 : code == RowCode::Plain);
}

void setRowCode(RowCode code) { allowed.store(code, std::memory_order_relaxed); }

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

void bilinearRowClipped(const std::uint32_t* texels, int pitch, int minU, int maxU, int minV, int maxV,
                        std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv, int n, std::uint32_t* out) {
  auto at = [&](std::int64_t x, std::int64_t y) {
    return x < minU || x > maxU || y < minV || y > maxV ? 0u : texels[y * pitch + x];
  };
  for (int i = 0; i < n; ++i, u += du, v += dv) {
    const std::int64_t x = u >> 16, y = v >> 16;  // the floor, negative positions included
    out[i] = bilinear(at(x, y), at(x + 1, y), at(x, y + 1), at(x + 1, y + 1), std::uint32_t(u >> kWeightShift) & kWeightMask,
                      std::uint32_t(v >> kWeightShift) & kWeightMask);
  }
}

void bilinearDownScalar(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n,
                        std::uint16_t* out) {
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 4; ++c)
      out[4 * i + c] = std::uint16_t((top[i] >> (8 * c) & 0xFF) * (128 - fy) + (bottom[i] >> (8 * c) & 0xFF) * fy);
}

void bilinearAcrossScalar(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    const std::int64_t x = std::int64_t(u) + std::int64_t(i) * du;
    const std::uint16_t* left = columns + 4 * (x >> 16);
    const std::uint32_t fx = std::uint32_t(x >> kWeightShift) & kWeightMask;
    std::uint32_t p = 0;
    for (int c = 0; c < 4; ++c) p |= ((left[c] * (128 - fx) + left[c + 4] * fx + 8192) >> 14) << (8 * c);
    out[i] = p;
  }
}

namespace {

// Rows in turn, by one row form.
template <RowBlend::Row kRow>
void eachRow(const RowSpan* rows, int count, const Modulation& m) {
  for (int i = 0; i < count; ++i) kRow(rows[i].in, rows[i].out, rows[i].n, m);
}

// bilinearRow as the plain loop (positions in 64 bits: the step past the
// last one may leave the 32-bit range).
void bilinearRowPlain(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                      std::int32_t dv, int n, std::uint32_t* out) {
  for (int i = 0; i < n; ++i) {
    const std::int64_t x = std::int64_t(u) + std::int64_t(i) * du, y = std::int64_t(v) + std::int64_t(i) * dv;
    const std::uint32_t* p = texels + (y >> 16) * pitch + (x >> 16);
    out[i] = bilinear(p[0], p[1], p[pitch], p[pitch + 1], std::uint32_t(x >> kWeightShift) & kWeightMask,
                      std::uint32_t(y >> kWeightShift) & kWeightMask);
  }
}

}  // namespace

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


#if CORAL_PIXEL_ROWS_AVX2
// The four-pixel helpers above, eight pixels wide. Unpacking and packing
// work within each 128-bit half, so a pixel's lanes stay its own and the
// pack puts every pixel back where it came from.
#define CORAL_AVX2 __attribute__((target("avx2")))

// Position p + k * d on a line (16.16), stepping as unsigned 32 bits, as
// the vector lanes do.
inline std::int32_t along(std::int32_t p, std::int32_t d, int k) {
  return std::int32_t(std::uint32_t(p) + std::uint32_t(d) * std::uint32_t(k));
}

CORAL_AVX2 inline __m256i scale16x8(__m256i x, __m256i f) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(x, f), _mm256_set1_epi16(0x80));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

CORAL_AVX2 inline __m256i inverseAlpha16x8(__m256i s16) {
  const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
  return _mm256_xor_si256(a, _mm256_set1_epi16(0xFF));
}

CORAL_AVX2 inline __m256i over8(__m256i s, __m256i sLo, __m256i sHi, __m256i d) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dLo = scale16x8(_mm256_unpacklo_epi8(d, zero), inverseAlpha16x8(sLo));
  const __m256i dHi = scale16x8(_mm256_unpackhi_epi8(d, zero), inverseAlpha16x8(sHi));
  return _mm256_add_epi32(s, _mm256_packus_epi16(dLo, dHi));
}

CORAL_AVX2 inline bool allOpaque8(__m256i v) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(v, alpha), alpha)) == -1;
}

CORAL_AVX2 inline __m256i load8(const std::uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
CORAL_AVX2 inline void store8(std::uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// The last n < 8 pixels of a row: masked loads read zero and masked
// stores write nothing beyond them, so the arithmetic is the blocks' own.
CORAL_AVX2 inline __m256i tailMask8(int n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}
CORAL_AVX2 inline __m256i maskLoad8(const std::uint32_t* p, __m256i mask) {
  return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), mask);
}
CORAL_AVX2 inline void maskStore8(std::uint32_t* p, __m256i mask, __m256i v) {
  _mm256_maskstore_epi32(reinterpret_cast<int*>(p), mask, v);
}

// "Source over" of eight texels onto out[0, 8) or (`Modulated`) of the
// texels tinted and faded by the factors `k` first: blocks all clear
// change nothing, and blocks all opaque are stored as they are.
template <bool Modulated>
CORAL_AVX2 inline void overBlock8(__m256i raw, __m256i k, std::uint32_t* out) {
  if (_mm256_testz_si256(raw, raw)) return;
  const __m256i zero = _mm256_setzero_si256();
  __m256i sLo = _mm256_unpacklo_epi8(raw, zero), sHi = _mm256_unpackhi_epi8(raw, zero), s = raw;
  if constexpr (Modulated) {
    sLo = scale16x8(sLo, k);
    sHi = scale16x8(sHi, k);
    s = _mm256_packus_epi16(sLo, sHi);
  }
  if (allOpaque8(s)) {
    store8(out, s);
    return;
  }
  store8(out, over8(s, sLo, sHi, load8(out)));
}

// Whole rows, eight pixels at a time and the tail masked (the modulation
// unused by the plain one: both fit `RowBlend`).
CORAL_AVX2 inline void blendAvx2(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation&) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) overBlock8<false>(load8(in + i), zero, out + i);
  if (i == n) return;
  const __m256i mask = tailMask8(n - i);
  const __m256i s = maskLoad8(in + i, mask);
  if (_mm256_testz_si256(s, s)) return;
  maskStore8(out + i, mask, over8(s, _mm256_unpacklo_epi8(s, zero), _mm256_unpackhi_epi8(s, zero), maskLoad8(out + i, mask)));
}

CORAL_AVX2 inline void blendModulatedAvx2(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  const __m256i zero = _mm256_setzero_si256();
  const short b = short(m.kb), g = short(m.kg), r = short(m.kr), a = short(m.ka);
  const __m256i k = _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
  int i = 0;
  for (; i + 8 <= n; i += 8) overBlock8<true>(load8(in + i), k, out + i);
  if (i == n) return;
  const __m256i mask = tailMask8(n - i);
  const __m256i raw = maskLoad8(in + i, mask);
  if (_mm256_testz_si256(raw, raw)) return;
  const __m256i sLo = scale16x8(_mm256_unpacklo_epi8(raw, zero), k);
  const __m256i sHi = scale16x8(_mm256_unpackhi_epi8(raw, zero), k);
  maskStore8(out + i, mask, over8(_mm256_packus_epi16(sLo, sHi), sLo, sHi, maskLoad8(out + i, mask)));
}

// Batches of rows, each row's loop inlined: what is the same on every
// row (the modulation's factors) is set up once.
CORAL_AVX2 void blendRowsAvx2(const RowSpan* rows, int count, const Modulation& m) {
  for (int i = 0; i < count; ++i) blendAvx2(rows[i].in, rows[i].out, rows[i].n, m);
}
CORAL_AVX2 void blendModulatedRowsAvx2(const RowSpan* rows, int count, const Modulation& m) {
  for (int i = 0; i < count; ++i) blendModulatedAvx2(rows[i].in, rows[i].out, rows[i].n, m);
}

// Two pixels from their texel quads (upper pair, lower pair), one pixel per
// 128-bit half, with the weights of each half's pixel: `wy` the bytes
// (128 - fy, fy) over and over, `wx` the 16-bit pairs (128 - fx, fx). Down
// first: the bytes of each channel's upper and lower texel side by side,
// less 128 so that they fit signed bytes, multiplied by the weights and
// summed in pairs give t * (128 - fy) + b * fy - 128 * 128 (between
// -16384 and 16256, so the sums never saturate). Then across in 32-bit
// lanes, left times 128 - fx plus right times fx in one multiply-add:
// exactly the sums of `bilinear` less 128 * 128 * 128, which the rounding
// constant gives back. The result is each pixel's four channels, one per
// 32-bit lane.
CORAL_AVX2 inline __m256i bilinear2(__m256i quads, __m256i wy, __m256i wx) {
  // Per channel: upper left, lower left, upper right, lower right.
  const __m256i gather = _mm256_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15, 0, 8, 4, 12, 1, 9, 5,
                                          13, 2, 10, 6, 14, 3, 11, 7, 15);
  const __m256i upperLower = _mm256_xor_si256(_mm256_shuffle_epi8(quads, gather), _mm256_set1_epi8(char(0x80)));
  const __m256i down = _mm256_maddubs_epi16(wy, upperLower);
  const __m256i round = _mm256_set1_epi32((1 << 13) + (1 << 21));
  return _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(down, wx), round), 14);
}

// The texel pair at `upper` in the low 64 bits, the one at `lower` in the
// high 64 bits.
CORAL_AVX2 inline __m128i upperAndLower(const std::uint32_t* upper, const std::uint32_t* lower) {
  const __m128d pair = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)));
  return _mm_castpd_si128(_mm_loadh_pd(pair, reinterpret_cast<const double*>(lower)));
}

// The texel quads of eight pixels of bilinearRow at the 16.16 positions in
// `us` and `vs`: two pixels per quad, k in the low 128-bit half and k + 4 in
// the high one (the shuffles and multiply-adds of bilinear2 keep to their
// halves, so the packs put the eight back in order). The texels' indices
// come as in `Line4`: column and row as the two 16-bit halves of each lane,
// times (1, pitch) in `factors` and summed in one multiply-add, then taken
// out two at a time for the loads. `below` is `texels` one row down.
CORAL_AVX2 inline void texelQuads(const std::uint32_t* texels, const std::uint32_t* below, __m256i us, __m256i vs,
                                  __m256i factors, __m256i* quads) {
  const __m256i rowHalf = _mm256_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m256i columnAndRow = _mm256_or_si256(_mm256_srli_epi32(us, 16), _mm256_and_si256(vs, rowHalf));
  const __m256i indices = _mm256_madd_epi16(columnAndRow, factors);
  const __m128i low = _mm256_castsi256_si128(indices), high = _mm256_extracti128_si256(indices, 1);
  const std::int64_t twos[4] = {_mm_cvtsi128_si64(low), _mm_extract_epi64(low, 1), _mm_cvtsi128_si64(high),
                                _mm_extract_epi64(high, 1)};
  auto index = [&](int k) { return std::ptrdiff_t(k % 2 ? twos[k / 2] >> 32 : std::int32_t(twos[k / 2])); };
  for (int k = 0; k < 4; ++k) {
    const std::ptrdiff_t a = index(k), b = index(k + 4);
    quads[k] = _mm256_inserti128_si256(_mm256_castsi128_si256(upperAndLower(texels + a, below + a)),
                                       upperAndLower(texels + b, below + b), 1);
  }
}

// Eight pixels of bilinearRow from their texel quads and positions.
CORAL_AVX2 inline __m256i bilinear8(const __m256i* quads, __m256i us, __m256i vs) {
  // Four equal texels sample to themselves (the weights sum to 128 * 128),
  // so eight pixels among texels of one value, clear or a flat colour, are
  // that value without the arithmetic.
  const __m256i first = _mm256_broadcastd_epi32(_mm256_castsi256_si128(quads[0]));
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_xor_si256(quads[0], first), _mm256_xor_si256(quads[1], first)),
      _mm256_or_si256(_mm256_xor_si256(quads[2], first), _mm256_xor_si256(quads[3], first)));
  if (_mm256_testz_si256(any, any)) return first;
  const __m256i mask = _mm256_set1_epi32(int(kWeightMask));
  const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(us, kWeightShift), mask);
  const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(vs, kWeightShift), mask);
  const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(128), fx), _mm256_slli_epi32(fx, 16));
  // (128 - fy, fy) in each byte pair: 128 + fy * 255 is 128 - fy in the
  // low byte and fy in the high one, copied to the upper 16 bits.
  const __m256i pairY = _mm256_add_epi32(_mm256_set1_epi32(128), _mm256_mullo_epi16(fy, _mm256_set1_epi32(255)));
  const __m256i wy = _mm256_or_si256(pairY, _mm256_slli_epi32(pairY, 16));
  const __m256i r0 = bilinear2(quads[0], _mm256_shuffle_epi32(wy, 0x00), _mm256_shuffle_epi32(wx, 0x00));
  const __m256i r1 = bilinear2(quads[1], _mm256_shuffle_epi32(wy, 0x55), _mm256_shuffle_epi32(wx, 0x55));
  const __m256i r2 = bilinear2(quads[2], _mm256_shuffle_epi32(wy, 0xAA), _mm256_shuffle_epi32(wx, 0xAA));
  const __m256i r3 = bilinear2(quads[3], _mm256_shuffle_epi32(wy, 0xFF), _mm256_shuffle_epi32(wx, 0xFF));
  return _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
}

// bilinearRow for n >= 8, eight pixels at a time; the last eight end at n,
// sampling again some pixels before them (to the same values). Positions
// step as unsigned 32-bit lanes (inside the picture they never wrap). Each
// block's texels are loaded before the block ahead of it is sampled, so
// that whether a block is of one value, which the branch on it often
// guesses wrong, is known sooner.
// Blocks wholly within `flat` are stored as its value, with no loads.
CORAL_AVX2 void bilinearRowAvx2(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                                std::int32_t du, std::int32_t dv, int n, std::uint32_t* out, FlatRun flat) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i dus = _mm256_mullo_epi32(_mm256_set1_epi32(du), steps);
  const __m256i dvs = _mm256_mullo_epi32(_mm256_set1_epi32(dv), steps);
  const __m256i du8 = _mm256_set1_epi32(along(0, du, 8)), dv8 = _mm256_set1_epi32(along(0, dv, 8));
  const __m256i factors = _mm256_set1_epi32(int(std::uint32_t(pitch) << 16 | 1u));
  const std::uint32_t* below = texels + pitch;
  __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), dus), vs = _mm256_add_epi32(_mm256_set1_epi32(v), dvs);
  const __m256i flatValue = _mm256_set1_epi32(int(flat.value));
  auto isFlat = [&](int at) { return at >= flat.from && at + 8 <= flat.to; };
  __m256i quads[4] = {};
  bool atFlat = isFlat(0);
  if (!atFlat) texelQuads(texels, below, us, vs, factors, quads);
  for (int at = 0;;) {
    // The next block: the eight after this one, else the last eight, else none (-1).
    int next = at + 8;
    if (next + 8 > n) next = next < n ? n - 8 : -1;
    const bool nextFlat = next >= 0 && isFlat(next);
    __m256i nextUs = us, nextVs = vs, nextQuads[4] = {quads[0], quads[1], quads[2], quads[3]};
    if (next == at + 8) {
      nextUs = _mm256_add_epi32(us, du8);
      nextVs = _mm256_add_epi32(vs, dv8);
    } else if (next >= 0) {
      nextUs = _mm256_add_epi32(_mm256_set1_epi32(along(u, du, next)), dus);
      nextVs = _mm256_add_epi32(_mm256_set1_epi32(along(v, dv, next)), dvs);
    }
    if (next >= 0 && !nextFlat) texelQuads(texels, below, nextUs, nextVs, factors, nextQuads);
    if (atFlat) store8(out + at, flatValue);
    else store8(out + at, bilinear8(quads, us, vs));
    if (next < 0) return;
    at = next;
    atFlat = nextFlat;
    us = nextUs;
    vs = nextVs;
    for (int k = 0; k < 4; ++k) quads[k] = nextQuads[k];
  }
}

// The lanes k of eight with lo <= k < hi.
CORAL_AVX2 inline __m256i lanesBetween(int lo, int hi) {
  const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(hi), k), _mm256_cmpgt_epi32(k, _mm256_set1_epi32(lo - 1)));
}

// bilinearBlendRow's sampling: the texels, the line and its steps.
struct BlendLine {
  const std::uint32_t* texels;
  const std::uint32_t* below;
  std::int32_t u, v, du, dv;
  __m256i dus, dvs, factors;
  // The positions and texel quads of pixels at .. at + 7 (all on the line).
  CORAL_AVX2 void quadsAt(int at, __m256i& us, __m256i& vs, __m256i* quads) const {
    us = _mm256_add_epi32(_mm256_set1_epi32(along(u, du, at)), dus);
    vs = _mm256_add_epi32(_mm256_set1_epi32(along(v, dv, at)), dvs);
    texelQuads(texels, below, us, vs, factors, quads);
  }
};

// bilinearBlendRow: the samples go straight from registers into the row.
// With a flat run of at least eight pixels, the blocks of eight before it
// are sampled from the row's start, those after it so that they end at the
// row's end, and the pixels between are the run's value, stored (opaque)
// or blended, with no texel read. Otherwise, or where those blocks would
// meet, every block is sampled, the last eight ending at n with the lanes
// already done left out (a zero sample leaves a pixel as it is); fewer than
// eight pixels are read and written through a mask.
template <bool Modulated>
CORAL_AVX2 void bilinearBlendRowAvx2(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                                     std::int32_t du, std::int32_t dv, int n, std::uint32_t* out, FlatRun flat,
                                     const Modulation& m) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  __m256i k = _mm256_setzero_si256();
  if constexpr (Modulated) {
    const short b = short(m.kb), g = short(m.kg), r = short(m.kr), a = short(m.ka);
    k = _mm256_setr_epi16(b, g, r, a, b, g, r, a, b, g, r, a, b, g, r, a);
  }
  const BlendLine line{texels,
                       texels + pitch,
                       u,
                       v,
                       du,
                       dv,
                       _mm256_mullo_epi32(_mm256_set1_epi32(du), steps),
                       _mm256_mullo_epi32(_mm256_set1_epi32(dv), steps),
                       _mm256_set1_epi32(int(std::uint32_t(pitch) << 16 | 1u))};
  if (n < 8) {
    if (n <= 0) return;
    // Lanes past the row repeat its last pixel's position and are left out.
    const __m256i keep = lanesBetween(0, n);
    const __m256i clampedSteps = _mm256_min_epi32(steps, _mm256_set1_epi32(n - 1));
    const __m256i us = _mm256_add_epi32(_mm256_set1_epi32(u), _mm256_mullo_epi32(_mm256_set1_epi32(du), clampedSteps));
    const __m256i vs = _mm256_add_epi32(_mm256_set1_epi32(v), _mm256_mullo_epi32(_mm256_set1_epi32(dv), clampedSteps));
    __m256i quads[4];
    texelQuads(texels, texels + pitch, us, vs, line.factors, quads);
    alignas(32) std::uint32_t pixels[8];
    store8(pixels, _mm256_maskload_epi32(reinterpret_cast<const int*>(out), keep));
    overBlock8<Modulated>(_mm256_and_si256(bilinear8(quads, us, vs), keep), k, pixels);
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), keep, load8(pixels));
    return;
  }
  flat.from = std::max(flat.from, 0), flat.to = std::min(flat.to, n);
  const int before = (flat.from + 7) >> 3, after = (n - flat.to + 7) >> 3;
  // The blocks sampled: `blocks` of them, the first `lead` from the row's
  // start and the others from `resume` on, the last one's lanes `last`
  // kept.
  int blocks = (n + 7) >> 3, lead = n >> 3, resume = n - 8;
  __m256i last = _mm256_set1_epi32(-1);
  if (flat.to - flat.from >= 8 && 8 * before <= n - 8 * after) {
    const int from = 8 * before, to = n - 8 * after;
    blocks = before + after, lead = before, resume = to;
    const std::uint32_t value = Modulated ? m.apply(flat.value) : flat.value;
    const __m256i values = _mm256_set1_epi32(int(value));
    int at = from;
    if (value >> 24 == 255) {
      for (; at + 8 <= to; at += 8) store8(out + at, values);
      // The last eight of the run over pixels of it already stored.
      if (at < to && to - from >= 8) store8(out + to - 8, values), at = to;
    } else {
      for (; at + 8 <= to; at += 8) overBlock8<false>(values, k, out + at);
    }
    if (at < to) {
      // Fewer than eight: the eight within the row ending at `to` (or from
      // its start), blended only at [at, to).
      const int start = std::max(0, to - 8);
      overBlock8<false>(_mm256_and_si256(values, lanesBetween(at - start, to - start)), k, out + start);
    }
  } else if (n % 8) {
    // The last eight end at n, without the lanes the block before did.
    last = lanesBetween(8 - n % 8, 8);
  }
  if (blocks == 0) return;
  // Each block's texels are loaded before the one before it is sampled,
  // so the loads overlap the arithmetic even where a branch on the last
  // block's values went wrong.
  auto at = [&](int b) { return b < lead ? 8 * b : resume + 8 * (b - lead); };
  __m256i us, vs, quads[4];
  line.quadsAt(at(0), us, vs, quads);
  for (int b = 0;; ++b) {
    __m256i nextUs = us, nextVs = vs, nextQuads[4] = {quads[0], quads[1], quads[2], quads[3]};
    const bool more = b + 1 < blocks;
    if (more) line.quadsAt(at(b + 1), nextUs, nextVs, nextQuads);
    __m256i samples = bilinear8(quads, us, vs);
    if (!more) samples = _mm256_and_si256(samples, last);
    overBlock8<Modulated>(samples, k, out + at(b));
    if (!more) return;
    us = nextUs, vs = nextVs;
    for (int q = 0; q < 4; ++q) quads[q] = nextQuads[q];
  }
}

// bilinearDown eight texels at a time; returns how many it did.
CORAL_AVX2 int bilinearDownAvx2(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n,
                                std::uint16_t* out) {
  const __m256i wy = _mm256_set1_epi16(short(fy));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i t = load8(top + i), b = load8(bottom + i);
    for (int half = 0; half < 2; ++half) {
      const __m256i t16 = _mm256_cvtepu8_epi16(half ? _mm256_extracti128_si256(t, 1) : _mm256_castsi256_si128(t));
      const __m256i b16 = _mm256_cvtepu8_epi16(half ? _mm256_extracti128_si256(b, 1) : _mm256_castsi256_si128(b));
      const __m256i down = _mm256_add_epi16(_mm256_slli_epi16(t16, 7), _mm256_mullo_epi16(_mm256_sub_epi16(b16, t16), wy));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 16 * half), down);
    }
  }
  return i;
}

// Eight pixels of bilinearAcross from the positions in `us`, k and k + 4
// in the two halves as in bilinear8.
CORAL_AVX2 __attribute__((always_inline)) inline void across8(const std::uint16_t* columns, __m256i us, std::uint32_t* out) {
  const __m256i interleave = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3,
                                              10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m256i mask = _mm256_set1_epi32(int(kWeightMask)), full = _mm256_set1_epi32(128);
  const __m256i round = _mm256_set1_epi32(1 << 13);
  alignas(32) std::int32_t column[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(column), _mm256_srli_epi32(us, 16));
  const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(us, kWeightShift), mask);
  const __m256i wx = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 16));
  const __m256i w[4] = {_mm256_shuffle_epi32(wx, 0x00), _mm256_shuffle_epi32(wx, 0x55), _mm256_shuffle_epi32(wx, 0xAA),
                        _mm256_shuffle_epi32(wx, 0xFF)};
  __m256i pairs[4];
  for (int k = 0; k < 4; ++k)
    pairs[k] = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(columns + 4 * column[k + 4]),
                                   reinterpret_cast<const __m128i*>(columns + 4 * column[k]));
  // Eight pixels between columns all alike (a flat part of a magnified
  // picture) are all the one value, (c * 128 + 8192) >> 14 per channel.
  const __m256i first = _mm256_broadcastq_epi64(_mm256_castsi256_si128(pairs[0]));
  const __m256i any = _mm256_or_si256(
      _mm256_or_si256(_mm256_xor_si256(pairs[0], first), _mm256_xor_si256(pairs[1], first)),
      _mm256_or_si256(_mm256_xor_si256(pairs[2], first), _mm256_xor_si256(pairs[3], first)));
  if (_mm256_testz_si256(any, any)) {
    const __m256i c = _mm256_srli_epi16(_mm256_add_epi16(first, _mm256_set1_epi16(64)), 7);
    store8(out, _mm256_packus_epi16(c, c));
    return;
  }
  __m256i r[4];
  for (int k = 0; k < 4; ++k)
    r[k] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_shuffle_epi8(pairs[k], interleave), w[k]), round), 14);
  store8(out, _mm256_packus_epi16(_mm256_packs_epi32(r[0], r[1]), _mm256_packs_epi32(r[2], r[3])));
}

// bilinearAcross for n >= 8, eight pixels at a time, the last eight ending
// at n (as bilinearRowAvx2 does).
CORAL_AVX2 void bilinearAcrossAvx2(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n,
                                   std::uint32_t* out) {
  auto times = [](std::int32_t d, std::uint32_t k) { return std::int32_t(std::uint32_t(d) * k); };
  const __m256i dus = _mm256_mullo_epi32(_mm256_set1_epi32(du), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  int i = 0;
  for (; i + 8 <= n; i += 8) across8(columns, _mm256_add_epi32(_mm256_set1_epi32(times(du, std::uint32_t(i)) + u), dus), out + i);
  if (i < n)
    across8(columns, _mm256_add_epi32(_mm256_set1_epi32(times(du, std::uint32_t(n - 8)) + u), dus), out + n - 8);
}

#undef CORAL_AVX2

// The same rows sixteen pixels at a time where the processor has AVX-512
// (F, BW and VL): the arithmetic of the eight-wide forms lane for lane,
// with the ends of rows and runs written through masks.
#define CORAL_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl")))

CORAL_AVX512 inline __m512i scale16x16(__m512i x, __m512i f) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(x, f), _mm512_set1_epi16(0x80));
  return _mm512_mulhi_epu16(t, _mm512_set1_epi16(0x0101));
}

CORAL_AVX512 inline __m512i inverseAlpha16x16(__m512i s16) {
  const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s16, 0xFF), 0xFF);
  return _mm512_xor_si512(a, _mm512_set1_epi16(0xFF));
}

CORAL_AVX512 inline __m512i over16(__m512i s, __m512i sLo, __m512i sHi, __m512i d) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i dLo = scale16x16(_mm512_unpacklo_epi8(d, zero), inverseAlpha16x16(sLo));
  const __m512i dHi = scale16x16(_mm512_unpackhi_epi8(d, zero), inverseAlpha16x16(sHi));
  return _mm512_add_epi32(s, _mm512_packus_epi16(dLo, dHi));
}

// The lanes below n (0 <= n <= 16).
CORAL_AVX512 inline __mmask16 lanesBelow(int n) { return __mmask16((1u << n) - 1); }

// "Source over" of sixteen texels (zero outside `keep`), tinted and faded
// by the factors `k` first when `Modulated`, onto the pixels of out[0, 16)
// in `keep`. `Shortcuts`: blocks all clear change nothing and blocks all
// opaque are stored as they are (the sums would give the same), which pays
// where whole blocks are often one or the other, as in rows of texels.
template <bool Modulated, bool Shortcuts = true>
CORAL_AVX512 inline void overBlock16(__m512i raw, __m512i k, std::uint32_t* out, __mmask16 keep) {
  if (Shortcuts && !_mm512_test_epi32_mask(raw, raw)) return;
  const __m512i zero = _mm512_setzero_si512();
  __m512i sLo = _mm512_unpacklo_epi8(raw, zero), sHi = _mm512_unpackhi_epi8(raw, zero), s = raw;
  if constexpr (Modulated) {
    sLo = scale16x16(sLo, k);
    sHi = scale16x16(sHi, k);
    s = _mm512_packus_epi16(sLo, sHi);
  }
  if (Shortcuts &&
      __mmask16(_mm512_cmpge_epu32_mask(s, _mm512_set1_epi32(static_cast<int>(0xFF000000u))) | ~keep) == 0xFFFF) {
    _mm512_mask_storeu_epi32(out, keep, s);
    return;
  }
  _mm512_mask_storeu_epi32(out, keep, over16(s, sLo, sHi, _mm512_maskz_loadu_epi32(keep, out)));
}

CORAL_AVX512 inline __m512i factors16(const Modulation& m) {
  return _mm512_set1_epi64(std::int64_t(m.kb) | std::int64_t(m.kg) << 16 | std::int64_t(m.kr) << 32 |
                           std::int64_t(m.ka) << 48);
}

template <bool Modulated>
CORAL_AVX512 inline void blendRowAvx512(const std::uint32_t* in, std::uint32_t* out, int n, __m512i k) {
  int i = 0;
  for (; i + 16 <= n; i += 16) overBlock16<Modulated>(_mm512_loadu_si512(in + i), k, out + i, 0xFFFF);
  if (i == n) return;
  const __mmask16 keep = lanesBelow(n - i);
  overBlock16<Modulated>(_mm512_maskz_loadu_epi32(keep, in + i), k, out + i, keep);
}

CORAL_AVX512 void blendAvx512(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation&) {
  blendRowAvx512<false>(in, out, n, _mm512_setzero_si512());
}
CORAL_AVX512 void blendModulatedAvx512(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  blendRowAvx512<true>(in, out, n, factors16(m));
}
CORAL_AVX512 void blendRowsAvx512(const RowSpan* rows, int count, const Modulation&) {
  for (int i = 0; i < count; ++i) blendRowAvx512<false>(rows[i].in, rows[i].out, rows[i].n, _mm512_setzero_si512());
}
CORAL_AVX512 void blendModulatedRowsAvx512(const RowSpan* rows, int count, const Modulation& m) {
  const __m512i k = factors16(m);
  for (int i = 0; i < count; ++i) blendRowAvx512<true>(rows[i].in, rows[i].out, rows[i].n, k);
}

// bilinear2 on four pixels, one per 128-bit lane.
CORAL_AVX512 inline __m512i bilinear4(__m512i quads, __m512i wy, __m512i wx) {
  const __m512i gather = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 8, 4, 12, 1, 9, 5, 13, 2, 10, 6, 14, 3, 11, 7, 15));
  const __m512i upperLower = _mm512_xor_si512(_mm512_shuffle_epi8(quads, gather), _mm512_set1_epi8(char(0x80)));
  const __m512i down = _mm512_maddubs_epi16(wy, upperLower);
  const __m512i round = _mm512_set1_epi32((1 << 13) + (1 << 21));
  return _mm512_srai_epi32(_mm512_add_epi32(_mm512_madd_epi16(down, wx), round), 14);
}

// The texel quads of sixteen pixels at the 16.16 positions in `us` and
// `vs` (only the first eight when `half`, the others then repeating them),
// loaded as texelQuads does eight at a time (pair loads: gathering the
// pairs, vpgatherdq, is slower here): quads[k] holds the quads of pixels
// k, k + 4, k + 8 and k + 12, one per 128-bit lane, as the packs at the
// end of bilinear16 want them.
CORAL_AVX512 inline void texelQuads16(const std::uint32_t* texels, const std::uint32_t* below, __m512i us, __m512i vs,
                                      __m256i factors, bool half, __m512i* quads) {
  __m256i low[4], high[4];
  texelQuads(texels, below, _mm512_castsi512_si256(us), _mm512_castsi512_si256(vs), factors, low);
  if (half) {
    for (int k = 0; k < 4; ++k) quads[k] = _mm512_broadcast_i64x4(low[k]);
    return;
  }
  texelQuads(texels, below, _mm512_extracti64x4_epi64(us, 1), _mm512_extracti64x4_epi64(vs, 1), factors, high);
  for (int k = 0; k < 4; ++k) quads[k] = _mm512_inserti64x4(_mm512_castsi256_si512(low[k]), high[k], 1);
}

// Sixteen pixels of bilinearRow from their texel quads and positions, with
// no shortcut for blocks of one value: at this width, the branch on that
// costs more than the arithmetic it saves.
CORAL_AVX512 inline __m512i bilinear16(const __m512i* quads, __m512i us, __m512i vs) {
  const __m512i mask = _mm512_set1_epi32(int(kWeightMask));
  const __m512i fx = _mm512_and_si512(_mm512_srli_epi32(us, kWeightShift), mask);
  const __m512i fy = _mm512_and_si512(_mm512_srli_epi32(vs, kWeightShift), mask);
  const __m512i wx = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(128), fx), _mm512_slli_epi32(fx, 16));
  const __m512i pairY = _mm512_add_epi32(_mm512_set1_epi32(128), _mm512_mullo_epi16(fy, _mm512_set1_epi32(255)));
  const __m512i wy = _mm512_or_si512(pairY, _mm512_slli_epi32(pairY, 16));
  const __m512i r0 = bilinear4(quads[0], _mm512_shuffle_epi32(wy, _MM_PERM_AAAA), _mm512_shuffle_epi32(wx, _MM_PERM_AAAA));
  const __m512i r1 = bilinear4(quads[1], _mm512_shuffle_epi32(wy, _MM_PERM_BBBB), _mm512_shuffle_epi32(wx, _MM_PERM_BBBB));
  const __m512i r2 = bilinear4(quads[2], _mm512_shuffle_epi32(wy, _MM_PERM_CCCC), _mm512_shuffle_epi32(wx, _MM_PERM_CCCC));
  const __m512i r3 = bilinear4(quads[3], _mm512_shuffle_epi32(wy, _MM_PERM_DDDD), _mm512_shuffle_epi32(wx, _MM_PERM_DDDD));
  return _mm512_packus_epi16(_mm512_packs_epi32(r0, r1), _mm512_packs_epi32(r2, r3));
}

// bilinearBlendRow's sampling sixteen pixels at a time: the texels, the
// line and its steps.
struct BlendLine16 {
  const std::uint32_t* texels;
  const std::uint32_t* below;
  std::int32_t u, v, du, dv;
  __m512i dus, dvs;
  __m256i factors;
  // The positions and texel quads of pixels at .. at + count - 1 (count
  // at most 16), the lanes from `count` on repeating the last one's, so
  // that every texel read is one the row may read.
  CORAL_AVX512 void quadsAt(int at, int count, __m512i& us, __m512i& vs, __m512i* quads) const {
    us = dus, vs = dvs;
    if (count < 16) {
      const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
      const __m512i clamped = _mm512_min_epi32(steps, _mm512_set1_epi32(count - 1));
      us = _mm512_permutexvar_epi32(clamped, dus), vs = _mm512_permutexvar_epi32(clamped, dvs);
    }
    us = _mm512_add_epi32(us, _mm512_set1_epi32(along(u, du, at)));
    vs = _mm512_add_epi32(vs, _mm512_set1_epi32(along(v, dv, at)));
    texelQuads16(texels, below, us, vs, factors, count <= 8, quads);
  }
};

// bilinearBlendRow sixteen pixels at a time: the pixels before the flat run
// and those after it sampled in blocks of sixteen from each one's start,
// the last block of each through a mask; the run's own pixels stored or
// blended with no texel read. Without a run of sixteen, every pixel is
// sampled. Each block's texels are loaded before the one before it is
// sampled, as in the eight-wide row.
template <bool Modulated>
CORAL_AVX512 void bilinearBlendRowAvx512(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                                         std::int32_t du, std::int32_t dv, int n, std::uint32_t* out, FlatRun flat,
                                         const Modulation& m) {
  if (n <= 0) return;
  const __m512i k = Modulated ? factors16(m) : _mm512_setzero_si512();
  const __m512i steps = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const BlendLine16 line{texels,
                         texels + pitch,
                         u,
                         v,
                         du,
                         dv,
                         _mm512_mullo_epi32(_mm512_set1_epi32(du), steps),
                         _mm512_mullo_epi32(_mm512_set1_epi32(dv), steps),
                         _mm256_set1_epi32(int(std::uint32_t(pitch) << 16 | 1u))};
  flat.from = std::max(flat.from, 0), flat.to = std::min(flat.to, n);
  // The sampled pixels: [0, headTo) and [tailFrom, n).
  int headTo = n, tailFrom = n;
  if (flat.to - flat.from >= 16) {
    headTo = flat.from, tailFrom = flat.to;
    const std::uint32_t value = Modulated ? m.apply(flat.value) : flat.value;
    const __m512i values = _mm512_set1_epi32(int(value));
    if (value >> 24 == 255) {
      int at = flat.from;
      for (; at + 16 <= flat.to; at += 16) _mm512_storeu_si512(out + at, values);
      _mm512_mask_storeu_epi32(out + at, lanesBelow(flat.to - at), values);
    } else {
      for (int at = flat.from; at < flat.to; at += 16) {
        const __mmask16 keep = lanesBelow(std::min(16, flat.to - at));
        overBlock16<false, false>(_mm512_maskz_mov_epi32(keep, values), k, out + at, keep);
      }
    }
  }
  const int lead = (headTo + 15) >> 4, blocks = lead + ((n - tailFrom + 15) >> 4);
  if (blocks == 0) return;
  auto at = [&](int b) { return b < lead ? 16 * b : tailFrom + 16 * (b - lead); };
  auto count = [&](int b) { return std::min(16, (b < lead ? headTo : n) - at(b)); };
  __m512i us, vs, quads[4];
  line.quadsAt(at(0), count(0), us, vs, quads);
  for (int b = 0;; ++b) {
    __m512i nextUs = us, nextVs = vs, nextQuads[4] = {quads[0], quads[1], quads[2], quads[3]};
    const bool more = b + 1 < blocks;
    if (more) line.quadsAt(at(b + 1), count(b + 1), nextUs, nextVs, nextQuads);
    const __mmask16 keep = lanesBelow(count(b));
    overBlock16<Modulated, false>(_mm512_maskz_mov_epi32(keep, bilinear16(quads, us, vs)), k, out + at(b), keep);
    if (!more) return;
    us = nextUs, vs = nextVs;
    for (int q = 0; q < 4; ++q) quads[q] = nextQuads[q];
  }
}

#undef CORAL_AVX512

bool hasAvx2() { return rowCodeNow() >= RowCode::Avx2; }
bool hasAvx512() { return rowCodeNow() == RowCode::Avx512; }
#endif

}  // namespace

namespace {

// A zero texel leaves the pixel as it is and an opaque one replaces it, so
// blocks of four of either need no blending.
void blendSse2(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation&) {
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

void blendModulatedSse2(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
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

// The forms to use, asked for when used (not held in globals, which code
// run before this file's set-up would find empty).
#if CORAL_PIXEL_ROWS_AVX2
RowBlend::Row rowFor(bool plain) {
  if (hasAvx512()) return plain ? blendAvx512 : blendModulatedAvx512;
  if (hasAvx2()) return plain ? blendAvx2 : blendModulatedAvx2;
  return plain ? blendSse2 : blendModulatedSse2;
}
RowBlend::Rows rowsFor(bool plain) {
  if (hasAvx512()) return plain ? blendRowsAvx512 : blendModulatedRowsAvx512;
  if (hasAvx2()) return plain ? blendRowsAvx2 : blendModulatedRowsAvx2;
  return plain ? eachRow<blendSse2> : eachRow<blendModulatedSse2>;
}
#else
RowBlend::Row rowFor(bool plain) { return plain ? blendSse2 : blendModulatedSse2; }
RowBlend::Rows rowsFor(bool plain) { return plain ? eachRow<blendSse2> : eachRow<blendModulatedSse2>; }
#endif

}  // namespace

namespace {

// Four positions along a line in 16.16, u + i * du and v + i * dv for
// i < 4, stepped four at a time (lanes add without overflow traps; inside
// a picture they never wrap), and their texels' indices row * pitch +
// column: the row and column as the two 16-bit halves of each lane,
// multiplied by (pitch, 1) and summed in one step, which needs rows,
// columns and the pitch between -32768 and 32767.
struct Line4 {
  Line4(std::int32_t u, std::int32_t v, std::int32_t du, std::int32_t dv, int pitch)
      : us(_mm_add_epi32(_mm_set1_epi32(u), _mm_setr_epi32(0, du, times(du, 2), times(du, 3)))),
        vs(_mm_add_epi32(_mm_set1_epi32(v), _mm_setr_epi32(0, dv, times(dv, 2), times(dv, 3)))),
        du4(_mm_set1_epi32(times(du, 4))), dv4(_mm_set1_epi32(times(dv, 4))),
        factors(_mm_set1_epi32(int(std::uint32_t(pitch) << 16 | 1u))) {}
  void next() {
    us = _mm_add_epi32(us, du4);
    vs = _mm_add_epi32(vs, dv4);
  }
  void indices(std::int32_t* out) const {
    const __m128i rowHalf = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    const __m128i columnAndRow = _mm_or_si128(_mm_srli_epi32(us, 16), _mm_and_si128(vs, rowHalf));
    _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm_madd_epi16(columnAndRow, factors));
  }
  // The first of the four.
  std::int32_t u() const { return _mm_cvtsi128_si32(us); }
  std::int32_t v() const { return _mm_cvtsi128_si32(vs); }

  static std::int32_t times(std::int32_t d, std::uint32_t k) { return std::int32_t(std::uint32_t(d) * k); }
  __m128i us, vs;
  const __m128i du4, dv4, factors;
};

}  // namespace

// Four positions at a time (Line4), which needs every row, column and the
// pitch below 32768.
void gather(const std::uint32_t* texels, int pitch, int rows, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out) {
  if (pitch >= 0x8000 || rows >= 0x8000) {
    gatherScalar(texels, pitch, u, v, du, dv, n, out);
    return;
  }
  Line4 line(u, v, du, dv, pitch);
  alignas(16) std::int32_t index[4];
  int i = 0;
  for (; i + 4 <= n; i += 4, line.next()) {
    line.indices(index);
    out[i] = texels[index[0]];
    out[i + 1] = texels[index[1]];
    out[i + 2] = texels[index[2]];
    out[i + 3] = texels[index[3]];
  }
  gatherScalar(texels, pitch, line.u(), line.v(), du, dv, n - i, out + i);
}

// One pixel sampled from its two texel pairs (the low eight bytes of `top`
// and `bottom`): down first, t * 128 + (b - t) * fy in 16-bit lanes (every
// value and partial sum fits), then across in 32-bit lanes, left times
// 128 - fx plus right times fx in one multiply-add. The sums are exactly
// those of `bilinear`, rounded the same way; the result is the pixel's four
// channels, one per 32-bit lane.
inline __m128i bilinear1(__m128i top, __m128i bottom, __m128i fy, __m128i wx) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t = _mm_unpacklo_epi8(top, zero), b = _mm_unpacklo_epi8(bottom, zero);
  const __m128i down = _mm_add_epi16(_mm_slli_epi16(t, 7), _mm_mullo_epi16(_mm_sub_epi16(b, t), fy));
  const __m128i leftRight = _mm_unpacklo_epi16(down, _mm_srli_si128(down, 8));
  return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(leftRight, wx), _mm_set1_epi32(1 << 13)), 14);
}

// Four positions at a time: their texel indices as in `gather`, the weights
// in the lanes the multiplies want, each pixel's pairs loaded eight bytes
// at a time.
// The flat run is left to the AVX2 row: sampled, its pixels give its value.
void bilinearRow(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                 std::int32_t dv, int n, std::uint32_t* out, [[maybe_unused]] FlatRun flat) {
#if CORAL_PIXEL_ROWS_AVX2
  if (hasAvx2() && n >= 8) return bilinearRowAvx2(texels, pitch, u, v, du, dv, n, out, flat);
#endif
  Line4 line(u, v, du, dv, pitch);
  const __m128i mask = _mm_set1_epi32(int(kWeightMask)), full = _mm_set1_epi32(128);
  alignas(16) std::int32_t index[4];
  auto pair = [](const std::uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
  int i = 0;
  for (; i + 4 <= n; i += 4, line.next()) {
    line.indices(index);
    const __m128i fx = _mm_and_si128(_mm_srli_epi32(line.us, kWeightShift), mask);
    const __m128i fy = _mm_and_si128(_mm_srli_epi32(line.vs, kWeightShift), mask);
    // (128 - fx, fx) in the low and high halves of each lane; fy in both.
    const __m128i wx = _mm_or_si128(_mm_sub_epi32(full, fx), _mm_slli_epi32(fx, 16));
    const __m128i wy = _mm_or_si128(fy, _mm_slli_epi32(fy, 16));
    const std::uint32_t* p0 = texels + index[0];
    const std::uint32_t* p1 = texels + index[1];
    const std::uint32_t* p2 = texels + index[2];
    const std::uint32_t* p3 = texels + index[3];
    const __m128i r0 = bilinear1(pair(p0), pair(p0 + pitch), _mm_shuffle_epi32(wy, 0x00), _mm_shuffle_epi32(wx, 0x00));
    const __m128i r1 = bilinear1(pair(p1), pair(p1 + pitch), _mm_shuffle_epi32(wy, 0x55), _mm_shuffle_epi32(wx, 0x55));
    const __m128i r2 = bilinear1(pair(p2), pair(p2 + pitch), _mm_shuffle_epi32(wy, 0xAA), _mm_shuffle_epi32(wx, 0xAA));
    const __m128i r3 = bilinear1(pair(p3), pair(p3 + pitch), _mm_shuffle_epi32(wy, 0xFF), _mm_shuffle_epi32(wx, 0xFF));
    store(out + i, _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
  }
  bilinearRowPlain(texels, pitch, line.u(), line.v(), du, dv, n - i, out + i);
}

void bilinearDown(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n, std::uint16_t* out) {
  int i = 0;
#if CORAL_PIXEL_ROWS_AVX2
  if (hasAvx2()) i = bilinearDownAvx2(top, bottom, fy, n, out);
#endif
  bilinearDownScalar(top + i, bottom + i, fy, n - i, out + 4 * i);
}

void bilinearAcross(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n, std::uint32_t* out) {
#if CORAL_PIXEL_ROWS_AVX2
  if (hasAvx2() && n >= 8) return bilinearAcrossAvx2(columns, u, du, n, out);
#endif
  bilinearAcrossScalar(columns, u, du, n, out);
}

#else

void bilinearDown(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n, std::uint16_t* out) {
  bilinearDownScalar(top, bottom, fy, n, out);
}

void bilinearAcross(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n, std::uint32_t* out) {
  bilinearAcrossScalar(columns, u, du, n, out);
}

void bilinearRow(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                 std::int32_t dv, int n, std::uint32_t* out, FlatRun) {
  bilinearRowPlain(texels, pitch, u, v, du, dv, n, out);
}

void gather(const std::uint32_t* texels, int pitch, int, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out) {
  gatherScalar(texels, pitch, u, v, du, dv, n, out);
}

namespace {

void blendPlain(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation&) { blendScalar(in, out, n); }
RowBlend::Row rowFor(bool plain) { return plain ? blendPlain : blendModulatedScalar; }
RowBlend::Rows rowsFor(bool plain) { return plain ? eachRow<blendPlain> : eachRow<blendModulatedScalar>; }

}  // namespace

#endif

RowBlend::RowBlend(bool plain, const Modulation& m) : row_(rowFor(plain)), rows_(rowsFor(plain)), m_(m) {}

void blend(const std::uint32_t* in, std::uint32_t* out, int n) { rowFor(true)(in, out, n, {}); }

void blendModulated(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m) {
  rowFor(false)(in, out, n, m);
}

namespace {

// bilinearBlendRow where there is no eight-wide form: sampled a batch at a
// time into a row of samples, then blended.
template <bool Modulated>
void bilinearBlendRowInTwo(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                           std::int32_t dv, int n, std::uint32_t* out, FlatRun flat, const Modulation& m) {
  constexpr int kBatch = 64;
  std::uint32_t samples[kBatch];
  for (int x = 0; x < n; x += kBatch) {
    const int count = std::min(kBatch, n - x);
    bilinearRow(texels, pitch, std::int32_t(std::uint32_t(u) + std::uint32_t(du) * std::uint32_t(x)),
                std::int32_t(std::uint32_t(v) + std::uint32_t(dv) * std::uint32_t(x)), du, dv, count, samples,
                {flat.from - x, flat.to - x, flat.value});
    if constexpr (Modulated) blendModulated(samples, out + x, count, m);
    else blend(samples, out + x, count);
  }
}

}  // namespace

BilinearBlendRow bilinearBlendRowFor(bool modulated) {
#if CORAL_PIXEL_ROWS_AVX2
  if (hasAvx512()) return modulated ? bilinearBlendRowAvx512<true> : bilinearBlendRowAvx512<false>;
  if (hasAvx2()) return modulated ? bilinearBlendRowAvx2<true> : bilinearBlendRowAvx2<false>;
#endif
  return modulated ? bilinearBlendRowInTwo<true> : bilinearBlendRowInTwo<false>;
}

}  // namespace eng::pixel_rows
