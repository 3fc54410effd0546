#pragma once

// Resamplers over 32-bit bitmaps: nearest neighbour and kernel stretching
// (box, linear, cubic, Lanczos), the two 12-bit fixed-point bilinear copies of
// the canvas views and the cubic-convolution copy. All of them read the source
// through its virtual row operations (indexed adapters work as sources), never
// outside the source (edge pixels repeat), and write only inside the destination.

#include <cstdint>

#include "base/rectangle.h"
#include "base/types.h"

class TBaseBitmap;
class TScaleMap;

enum TResampleKernel : int32_t { rkBox, rkLinear, rkCubic, rkLanczos };

// Stretches sourceRect onto destRect (both right and bottom exclusive); every
// destination pixel takes the source pixel under its centre.
void StretchNearest(TBaseBitmap& dest, const TRectangle& destRect, const TBaseBitmap& source,
                    const TRectangle& sourceRect);

// The same with a resampling kernel, widened when shrinking so that every
// source pixel counts. Channels are filtered independently (alpha included).
void StretchWithKernel(TBaseBitmap& dest, const TRectangle& destRect, const TBaseBitmap& source,
                       const TRectangle& sourceRect, TResampleKernel kernel);

// Bilinear copy in which destOrigin corresponds to sourceOrigin; source
// positions are (destination - destOrigin) / scale in 1/4096 steps. Alpha
// within 2 of 0 or 255 snaps to it.
void CopyAlignedBilinear(TBaseBitmap& dest, const TRectangle& destArea, const TPoint& destOrigin,
                         const TBaseBitmap& source, const TPoint& sourceOrigin, double scaleX, double scaleY);

// The same positions taken from the destination's cached scale maps (indexed
// by destination offset from destOrigin); no alpha snapping.
void CopyBilinearWithMaps(TBaseBitmap& dest, const TRectangle& destArea, const TPoint& destOrigin,
                          const TBaseBitmap& source, const TPoint& sourceOrigin, const TScaleMap& mapX,
                          const TScaleMap& mapY);

// Cubic convolution (a = -1) of the source rectangle onto (x, y, width, height),
// first and last pixels aligned with the source rectangle's.
void CopyBicubic(TBaseBitmap& dest, int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& source,
                 int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight);
