// Pixel arithmetic of the headless canvas on premultiplied ARGB8888 words
// (alpha in the top byte): "source over" of a row of texels onto a row of
// pixels, plain or tinted and faded, and texels gathered along a line.
//
// The inline word functions are the reference. The row functions give
// exactly the same bits; where the target has SSE2 they work on four
// pixels at a time and skip blocks of fully transparent texels and blend
// nothing under fully opaque ones. The `...Scalar` forms are the plain
// loops, kept for every target so tests can hold the fast forms to them.
#pragma once

#include <cstdint>

namespace eng::pixel_rows {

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

// out[i] = texels[(v_i >> 16) * pitch + (u_i >> 16)] for i < n, along the
// 16.16 positions u_i = u + i * du, v_i = v + i * dv, each of which must be
// inside the picture: 0 <= u_i >> 16 < pitch, 0 <= v_i >> 16 < rows.
void gather(const std::uint32_t* texels, int pitch, int rows, std::int32_t u, std::int32_t v, std::int32_t du,
            std::int32_t dv, int n, std::uint32_t* out);
void gatherScalar(const std::uint32_t* texels, int pitch, std::int32_t u, std::int32_t v, std::int32_t du,
                  std::int32_t dv, int n, std::uint32_t* out);

}  // namespace eng::pixel_rows
