/*
 * Draws opaque shapes straight into the pixel memory of a QImage, 32 bits per pixel. Every drawing
 * call clips to the image, so coordinates may lie partly or wholly outside it. Lines go through
 * setPixel, and a triangle is a fill with three lines drawn over it. Right and bottom edges of
 * rectangles are exclusive.
 */
#include "ui/controls/rgb32_pixel_painter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// QImage::bits() detaches shared data before giving the pointer, which is kept here, so the image
// must outlive the painter and keep its pixel buffer meanwhile.
TRgb32PixelPainter::TRgb32PixelPainter(QImage& image)
    : FBits(image.bits()), FStride(image.bytesPerLine()), FWidth(image.width()), FHeight(image.height())
{
}

void TRgb32PixelPainter::setPixel(int32_t x, int32_t y, uint32_t color)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x] = 0xFF000000u | color;
}

void TRgb32PixelPainter::fillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, FWidth);
    bottom = std::min(bottom, FHeight);
    const uint32_t pixel = 0xFF000000u | color;
    for (int32_t y = top; y < bottom; ++y) {
        uint32_t* pixels = row(y);
        // When clipping leaves right below left, the max makes the range empty instead of
        // reversed.
        std::fill(pixels + left, pixels + std::max(left, right), pixel);
    }
}

void TRgb32PixelPainter::repeatRow(int32_t source, int32_t first, int32_t last)
{
    if (source < 0 || source >= FHeight)
        return;
    for (int32_t y = std::max(first, 0); y < std::min(last, FHeight); ++y)
        std::memcpy(row(y), row(source), static_cast<size_t>(FWidth) * sizeof(uint32_t));
}

void TRgb32PixelPainter::outlineRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color)
{
    if (right <= left || bottom <= top)
        return;
    fillRect(left, top, right, top + 1, color);
    fillRect(left, bottom - 1, right, bottom, color);
    // The sides one pixel wide, clipped once.
    const uint32_t pixel = 0xFF000000u | color;
    const bool leftInside = left >= 0 && left < FWidth;
    const bool rightInside = right - 1 >= 0 && right - 1 < FWidth;
    // The two horizontal edges already hold the corners, so the sides skip the first and last row.
    for (int32_t y = std::max(top + 1, 0); y < std::min(bottom - 1, FHeight); ++y) {
        uint32_t* pixels = row(y);
        if (leftInside)
            pixels[left] = pixel;
        if (rightInside)
            pixels[right - 1] = pixel;
    }
}

// Bresenham's algorithm for all directions, with the end point left out: (0,0) to (3,1) sets
// (0,0), (1,0) and (2,1), and equal end points draw nothing.
void TRgb32PixelPainter::line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t color)
{
    const int32_t dx = std::abs(x1 - x0);
    const int32_t dy = -std::abs(y1 - y0);
    const int32_t stepX = x0 < x1 ? 1 : -1;
    const int32_t stepY = y0 < y1 ? 1 : -1;
    int32_t error = dx + dy;
    while (x0 != x1 || y0 != y1) {
        setPixel(x0, y0, color);
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y0 += stepY;
        }
    }
}

void TRgb32PixelPainter::triangle(const int32_t (&xs)[3], const int32_t (&ys)[3], uint32_t fill, uint32_t outline)
{
    const int32_t left = std::max(0, std::min({xs[0], xs[1], xs[2]}));
    const int32_t right = std::min(FWidth - 1, std::max({xs[0], xs[1], xs[2]}));
    const int32_t top = std::max(0, std::min({ys[0], ys[1], ys[2]}));
    const int32_t bottom = std::min(FHeight - 1, std::max({ys[0], ys[1], ys[2]}));
    // The sign of the edge functions of a point inside is the same for all
    // three edges (zero on an edge).
    const auto edge = [&](int32_t a, int32_t b, int32_t x, int32_t y) {
        return static_cast<int64_t>(xs[b] - xs[a]) * (y - ys[a]) - static_cast<int64_t>(ys[b] - ys[a]) * (x - xs[a]);
    };
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const int64_t e0 = edge(0, 1, x, y);
            const int64_t e1 = edge(1, 2, x, y);
            const int64_t e2 = edge(2, 0, x, y);
            // Accepting either sign makes the order of the corners, clockwise or not, irrelevant.
            if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0))
                setPixel(x, y, fill);
        }
    // Each line omits its end, which the next line draws as its start. The outline comes last
    // because the fill also covers the edges.
    for (int32_t i = 0; i < 3; ++i)
        line(xs[i], ys[i], xs[(i + 1) % 3], ys[(i + 1) % 3], outline);
}
