#pragma once

// TRgb32PixelPainter: exact one-pixel drawing into a Format_RGB32 image for
// the small painters of this folder, so that their pictures do not depend on
// QPainter's rasterisation. Everything is clipped to the image. Colours are
// packed 0xRRGGBB.

#include <QImage>

#include <cstdint>

class TRgb32PixelPainter
{
public:
    explicit TRgb32PixelPainter(QImage& image);

    void setPixel(int32_t x, int32_t y, uint32_t color);
    // The pixels left..right-1, top..bottom-1.
    void fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color);
    // Rows first..last-1 become copies of row source.
    void repeatRow(int32_t source, int32_t first, int32_t last);
    // The border pixels of left..right-1, top..bottom-1.
    void outlineRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color);
    // A Bresenham line from (x0, y0) towards (x1, y1), leaving out its end.
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color);
    // A triangle: the pixels inside it or on its edges take fill, then its
    // edges, each drawn as a line, take outline.
    void triangle(const int32_t (&xs)[3], const int32_t (&ys)[3], uint32_t fill, uint32_t outline);

private:
    uint32_t* row(int32_t y) const { return reinterpret_cast<uint32_t*>(FBits + static_cast<qsizetype>(y) * FStride); }

    // Taken once: every scanLine call of a QImage checks for sharing.
    uchar* FBits;
    qsizetype FStride;
    int32_t FWidth;
    int32_t FHeight;
};
