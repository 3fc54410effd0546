#pragma once

// TScreenBitmap: the 32-bit bitmap a view shows, one pixel per canvas pixel.
// It is painted through a Format_RGB32 QImage over its own memory (no copy,
// no blending: the background has made every pixel opaque by then) and lays
// the background under transparent pixels: a two-colour checkerboard or one
// colour.
//
// The checkerboard follows a bitwise rule: with square size s, a pixel shows
// colour 1 where exactly one of (x + xBase) AND s and (y + yBase) AND s is
// non-zero, colour 2 elsewhere (with a power of two, squares s pixels wide).

#include <QImage>

#include <cstdint>
#include <vector>

#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "model/image/base_bitmap.h"

class QPainter;

class TScreenBitmap : public TBaseBitmap
{
public:
    // Empty; light grey (204) and white, squares of 8.
    TScreenBitmap();

    // Nothing when the size stays; otherwise resizes and rebuilds the row patterns.
    bool resize(int32_t width, int32_t height, bool clear) override;
    using TBaseBitmap::setPixels;
    // Enlarges every source pixel to a pixelSizeX x pixelSizeY block (as the
    // base class does), building each enlarged row once and copying it down.
    void setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t pixelSizeY, const TBaseBitmap& sourceBitmap,
                   int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight) override;
    void updateTransparencyPattern();
    void setTransparencyColors(TPixel color1, TPixel color2);
    void setTransparencyPatternSquareSize(int32_t squareSize);
    TPixel transparencyColor1() const { return FTransparencyColor1; }
    TPixel transparencyColor2() const { return FTransparencyColor2; }
    int32_t transparencyPatternSquareSize() const { return FTransparencyPatternSquareSize; }

    // Lays the checkerboard under the pixels of the area (clipped); the result is opaque.
    void applyTransparencyPattern(TRectangle area, int32_t xBase, int32_t yBase);
    // Gives the fully transparent pixels of the area (clipped) the colour.
    void applyTransparencyColor(TRectangle area, TPixel color);

    // The pixels as an image over the same memory; valid until the next resize.
    QImage image() const;
    // Paints the part (left, top, width, height) unscaled at (destLeft, destTop)
    // of the painter's logical coordinates; nothing when it lies wholly outside.
    void copyToPainter(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t left, int32_t top,
                       int32_t width, int32_t height) const;
    // The same stretched to destWidth x destHeight, without smoothing.
    void stretchToPainter(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t destWidth,
                          int32_t destHeight, int32_t left, int32_t top, int32_t width, int32_t height) const;

private:
    TPixel* row(int32_t y) const;

    // Row patterns of the bitmap's width plus one period of the pattern, so
    // any start within a period reads a whole row.
    std::vector<TPixel> FTransparencyScanline1;
    std::vector<TPixel> FTransparencyScanline2;
    int32_t FPatternPeriod = 16;
    TPixel FTransparencyColor1;
    TPixel FTransparencyColor2;
    int32_t FTransparencyPatternSquareSize = 8;
};
