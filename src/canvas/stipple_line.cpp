/*
 * Draws a line pixel by pixel, taking each colour from a repeating pattern by the pixel's distance
 * from the start. Each position is computed afresh from the step number, so clipping changes
 * neither the path nor the colours. With merging on, colours that are not opaque are mixed with
 * the bitmap's pixel before being written.
 */
#include "canvas/stipple_line.h"

#include <algorithm>
#include <cstdlib>

#include "base/rounding.h"
#include "model/image/base_bitmap.h"

namespace {

uint8_t Mix(uint8_t over, uint8_t under, uint32_t alpha)
{
    // Adding 127 rounds to the nearest value instead of down; alpha 0 gives exactly the lower
    // colour and 255 the upper one.
    return static_cast<uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
}

} // namespace

TPixelArray TStippleLine::twoColorStipple(TPixel first, TPixel second, int32_t count)
{
    TPixelArray pattern(static_cast<size_t>(count), first);
    pattern.insert(pattern.end(), static_cast<size_t>(count), second);
    return pattern;
}

void TStippleLine::draw(TBaseBitmap& bitmap, const TPoint& start, const TPoint& end) const
{
    // The pattern's size is the divisor of the modulo below, so it must not be zero.
    if (FPattern.empty())
        return;
    TRectangle clip = FClipRect;
    if (clip.clip(bitmap.getSizeAsRectangle()).isEmpty())
        return;
    const int64_t dx = static_cast<int64_t>(end.x) - start.x;
    const int64_t dy = static_cast<int64_t>(end.y) - start.y;
    // One step per pixel of the longer axis leaves no gaps. Equal points give 0 steps, so the loop
    // and its division are not reached.
    const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
    for (int64_t i = 0; i < steps; ++i)
    {
        // From (0, 0) to (4, 2) the pixels are (0, 0), (1, 1), (2, 1) and (3, 2).
        const int64_t x = start.x + RoundHalfAwayFromZero(static_cast<double>(dx) * i / steps);
        const int64_t y = start.y + RoundHalfAwayFromZero(static_cast<double>(dy) * i / steps);
        if (x < clip.left || y < clip.top || x > clip.getRight() || y > clip.getBottom())
            continue;
        TPixel color = FPattern[static_cast<size_t>(i % static_cast<int64_t>(FPattern.size()))];
        const auto px = static_cast<int32_t>(x);
        const auto py = static_cast<int32_t>(y);
        if (FMerge && color.alpha != 255)
        {
            TPixel under{};
            bitmap.getPixel(px, py, under);
            color.red = Mix(color.red, under.red, color.alpha);
            color.green = Mix(color.green, under.green, color.alpha);
            color.blue = Mix(color.blue, under.blue, color.alpha);
            color.alpha = std::max(color.alpha, under.alpha);
        }
        bitmap.setPixel(px, py, color);
    }
}
