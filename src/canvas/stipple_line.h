#pragma once

// Straight lines in a repeating sequence of colours on a 32-bit bitmap: the
// pattern advances one entry per pixel from the line's start, whatever part
// the clip rectangle lets through, so pieces drawn area by area join up.

#include <cstdint>

#include "base/pixel_types.h"
#include "base/rectangle.h"

class TBaseBitmap;

class TStippleLine
{
public:
    // Nothing is drawn outside the clip rectangle (and the bitmap).
    void setClipRect(const TRectangle& clipRect) { FClipRect = clipRect; }
    void setStipple(TPixelArray pattern) { FPattern = std::move(pattern); }
    // Merged pixels are blended over the screen by their alpha; otherwise written as they are.
    void setMergeColors(bool merge) { FMerge = merge; }

    // From the start pixel up to, not including, the end pixel.
    void draw(TBaseBitmap& bitmap, const TPoint& start, const TPoint& end) const;

    // count x first followed by count x second.
    static TPixelArray twoColorStipple(TPixel first, TPixel second, int32_t count);

private:
    TRectangle FClipRect;
    TPixelArray FPattern;
    bool FMerge = false;
};
