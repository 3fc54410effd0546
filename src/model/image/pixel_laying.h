#pragma once

// The arithmetic of laying one straight-alpha 0xAARRGGBB pixel over another
// without a blend mode, shared by the bitmap's combining loops and the layer
// rows that look pixels up and lay them in one pass: both must give the same
// bytes.

#include <cstdint>

namespace pixel_laying
{

// x / 255 rounded to nearest for x = a * b with a, b in 0..255 (no ties can
// occur), without a division so that loops over it vectorise.
inline uint32_t DivideBy255Rounded(uint32_t x)
{
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}

// Scaled alpha: alpha * opacity / 255 rounded to nearest.
inline uint32_t ScaleAlpha(uint32_t alpha, uint32_t opacity)
{
    return DivideBy255Rounded(alpha * opacity);
}

// Union of two coverages: a + b - a * b / 255 rounded to nearest.
inline uint32_t AlphaUnion(uint32_t a, uint32_t b)
{
    return a + b - DivideBy255Rounded(a * b);
}

// Mixes red-blue and green of overlay into base with weight 0..255 (packed, wrapping).
inline uint32_t MixColor(uint32_t base, uint32_t overlay, uint32_t weight)
{
    const uint32_t redBlue =
        ((base & 0x00FF00FFu) + ((((overlay & 0x00FF00FFu) - (base & 0x00FF00FFu)) * weight) >> 8)) & 0x00FF00FFu;
    const uint32_t green =
        ((base & 0x0000FF00u) + ((((overlay & 0x0000FF00u) - (base & 0x0000FF00u)) * weight) >> 8)) & 0x0000FF00u;
    return redBlue | green;
}

// The overlay pixel laid over the base pixel with alpha (the overlay's own,
// scaled by the opacity where that is below 255). An overlay with alpha 0
// leaves the base; over a transparent base, or with alpha 255, the overlay's
// colour takes the place with that alpha. No branches, so that loops over it
// vectorise.
[[gnu::always_inline]] inline uint32_t LayOver(uint32_t base, uint32_t overlay, uint32_t alpha)
{
    const uint32_t baseAlpha = base >> 24;
    const uint32_t fresh = alpha << 24 | (overlay & 0x00FFFFFFu);
    const uint32_t mixed = AlphaUnion(baseAlpha, alpha) << 24 | MixColor(base, overlay, alpha);
    const uint32_t covered = (alpha == 255 || baseAlpha == 0) ? fresh : mixed;
    return (overlay >> 24) == 0 ? base : covered;
}

} // namespace pixel_laying
