// Pixel arithmetic of the headless canvas on premultiplied ARGB8888 words
// (alpha in the top byte): "source over" of a row of texels onto a row of
// pixels, plain or tinted and faded, texels gathered along a line (nearest
// texel), and pictures sampled between texels along a line (bilinear).
//
// The inline word functions are the reference. The row functions give
// exactly the same bits; where the target has SSE2 they work on four
// pixels at a time and skip blocks of fully transparent texels and blend
// nothing under fully opaque ones. The `...Scalar` forms are the plain
// loops, kept for every target so tests can hold the fast forms to them.
#pragma once

#include <cstdint>

namespace eng::pixel_rows {

// The instruction sets the row code may use, narrowest first: the plain
// loops where there is no SSE2; on x86-64 SSE2 always, AVX2 and AVX-512
// (F, BW, VL) where the processor has them. The widest one the processor
// runs is used, unless a test allows only narrower ones.
enum class RowCode { Plain, Sse2, Avx2, Avx512 };
bool rowCodeRuns(RowCode code);
// For tests: from now on, the widest row code that runs, up to `code`
// (row code picked once for a picture keeps its pick).
void setRowCode(RowCode code);

// Each byte of the two 0x00FF00FF lanes times f / 255, rounded (f <= 255).
inline std::uint32_t scaleLanes(std::uint32_t lanes, std::uint32_t f) {
  std::uint32_t t = lanes * f + 0x800080u;
  return ((t + ((t >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
}

// Premultiplied "source over": s + d * (1 - alpha of s).
inline std::uint32_t over(std::uint32_t s, std::uint32_t d) {
  const std::uint32_t inv = 255 - (s >> 24);
  return s + (scaleLanes(d & 0xFF00FFu, inv) | (scaleLanes((d >> 8) & 0xFF00FFu, inv) << 8));
}

// A premultiplied texel tinted and faded: red, green and blue times
// `kr`, `kg`, `kb` / 255, alpha times `ka` / 255 (each at most 255).
struct Modulation {
  std::uint32_t kr, kg, kb, ka;
  std::uint32_t apply(std::uint32_t s) const {
    const std::uint32_t a = scaleLanes(s >> 24, ka) << 24;
    const std::uint32_t r = scaleLanes((s >> 16) & 0xFF, kr) << 16;
    const std::uint32_t g = scaleLanes((s >> 8) & 0xFF, kg) << 8;
    return a | r | g | scaleLanes(s & 0xFF, kb);
  }
};

// out[i] = over(in[i], out[i]) for i < n.
void blend(const std::uint32_t* in, std::uint32_t* out, int n);
void blendScalar(const std::uint32_t* in, std::uint32_t* out, int n);

// out[i] = over(m.apply(in[i]), out[i]) for i < n.
void blendModulated(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m);
void blendModulatedScalar(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m);

// `blend` (plain) or `blendModulated` by `m`, picked once for many rows:
// each row, or each batch of rows, is one call of the processor's fastest
// form, with no choosing.
struct RowSpan {
  const std::uint32_t* in;
  std::uint32_t* out;
  int n;
};
class RowBlend {
 public:
  using Row = void (*)(const std::uint32_t* in, std::uint32_t* out, int n, const Modulation& m);
  using Rows = void (*)(const RowSpan* rows, int count, const Modulation& m);
  RowBlend(bool plain, const Modulation& m);
  void operator()(const std::uint32_t* in, std::uint32_t* out, int n) const { row_(in, out, n, m_); }
  // rows[i] for i < count, in turn.
  void rows(const RowSpan* rows, int count) const { rows_(rows, count, m_); }

 private:
  Row row_;
  Rows rows_;
  Modulation m_;
};

// out[i] = texels[(v_i >> 16) * pitch + (u_i >> 16)] for i < n, along the
// 16.16 positions u_i = u + i * du, v_i = v + i * dv, each of which must be
// inside the picture: 0 <= u_i >> 16 < pitch, 0 <= v_i >> 16 < rows.
void gather(const std::uint32_t* texels, int pitch, int rows, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out);
void gatherScalar(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                  std::int32_t dv, int n, std::uint32_t* out);

// Bilinear sampling works on positions in 16.16 fixed point that are
// already half a texel back from the pixel centre they sample: position
// (u, v) lies between texel (u >> 16, v >> 16) and its right and lower
// neighbours, weighted by the fractions in 128ths, (u >> 9) & 127 across
// and (v >> 9) & 127 down. All arithmetic is integer, so every target gives
// the same bits.
inline constexpr int kWeightShift = 9;
inline constexpr std::uint32_t kWeightMask = 127;

// The four texels p00 (left, top), p10 (right, top), p01 (left, bottom) and
// p11 weighted by (128 - fx, fx) across and (128 - fy, fy) down, each
// channel rounded. Premultiplied texels give a premultiplied result (no
// channel above its alpha).
inline std::uint32_t bilinear(std::uint32_t p00, std::uint32_t p10, std::uint32_t p01, std::uint32_t p11,
                              std::uint32_t fx, std::uint32_t fy) {
  // Two channels at a time, 32 bits apart (blue and red, green and alpha):
  // each weighted sum stays below 2^22, so neither reaches the other.
  auto blueRed = [](std::uint32_t p) { return std::uint64_t(p & 0xFFu) | std::uint64_t(p & 0xFF0000u) << 16; };
  auto greenAlpha = [](std::uint32_t p) { return std::uint64_t(p >> 8 & 0xFFu) | std::uint64_t(p >> 24) << 32; };
  const std::uint64_t w00 = (128 - fx) * (128 - fy), w10 = fx * (128 - fy), w01 = (128 - fx) * fy, w11 = fx * fy;
  constexpr std::uint64_t kHalf = 0x0000200000002000ull;  // rounds both sums
  const std::uint64_t br =
      w00 * blueRed(p00) + w10 * blueRed(p10) + w01 * blueRed(p01) + w11 * blueRed(p11) + kHalf;
  const std::uint64_t ga =
      w00 * greenAlpha(p00) + w10 * greenAlpha(p10) + w01 * greenAlpha(p01) + w11 * greenAlpha(p11) + kHalf;
  return std::uint32_t(br >> 14 & 0xFF) | std::uint32_t(ga >> 14 & 0xFF) << 8 | std::uint32_t(br >> 46 & 0xFF) << 16 |
         std::uint32_t(ga >> 46 & 0xFF) << 24;
}

// out[i] for i < n: the picture sampled at (u + i * du, v + i * dv), with
// the texels of column u >> 16 and the one right of it, of row v >> 16 and
// the one below it. `bilinearRow` reads all of them without checks, so
// they must be readable (a picture with a border of clear texels may be
// sampled from column and row -1 on), with columns and rows between -1 and
// 32766 and the pitch below 32768.
//
// `flat`: pixels [flat.from, flat.to) that the caller knows sample to
// `flat.value` (their four texels are all that value); the row may store it
// there without sampling, and does so for whole blocks of eight.
struct FlatRun {
  int from = 0, to = 0;
  std::uint32_t value = 0;
};
void bilinearRow(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                 std::int32_t dv, int n, std::uint32_t* out, FlatRun flat = {});
// A row of a picture sampled and blended in one go, with no row of samples
// between: out[i] = over(s_i, out[i]) for i < n, where s_i is what
// bilinearRow gives for pixel i (with its conditions on the positions),
// tinted and faded by `m` first when picked so. Here the pixels of `flat`
// are not sampled at all, so it must hold only pixels that sample to its
// value.
using BilinearBlendRow = void (*)(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v,
                                  std::int32_t du, std::int32_t dv, int n, std::uint32_t* out, FlatRun flat,
                                  const Modulation& m);
// The row code for plain pictures (`m` unused) or tinted and faded ones,
// picked once for a picture.
BilinearBlendRow bilinearBlendRowFor(bool modulated);
// The same for any positions: texels outside columns [minU, maxU] and rows
// [minV, maxV] count as clear (zero), so pictures get soft edges.
void bilinearRowClipped(const std::uint32_t* texels, int pitch, int minU, int maxU, int minV, int maxV,
                        std::int64_t u, std::int64_t v, std::int64_t du, std::int64_t dv, int n, std::uint32_t* out);

// Pictures sampled without turning take the same sums in two steps, each
// row of pixels from the same two rows of texels. `bilinearDown`: for
// i < n, the four channels (blue, green, red, alpha) of top[i] and
// bottom[i] blended down, t * (128 - fy) + b * fy, into out[4 i ...].
// `bilinearAcross`: out[i] for i < n from those at 16.16 position
// u + i * du (column u >> 16 and the one right of it), blended across and
// rounded: the very value `bilinear` gives.
void bilinearDown(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n, std::uint16_t* out);
void bilinearAcross(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n, std::uint32_t* out);
// The plain loops of both, for tests.
void bilinearDownScalar(const std::uint32_t* top, const std::uint32_t* bottom, std::uint32_t fy, int n,
                        std::uint16_t* out);
void bilinearAcrossScalar(const std::uint16_t* columns, std::int32_t u, std::int32_t du, int n, std::uint32_t* out);

}  // namespace eng::pixel_rows
