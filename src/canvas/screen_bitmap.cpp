/*
 * Keeps the pixels a view shows and readies them for painting. Source pixels come in enlarged to
 * blocks through setPixels, one of the two background methods then fills in behind transparent
 * pixels, and the painting methods hand the painter an image over the same memory. The background
 * has to be laid before painting, because the image format ignores alpha. The checkerboard is
 * drawn from two prepared rows that depend on the width, the colours and the square size, so a
 * change to one of these through the methods here rebuilds them.
 */
#include "canvas/screen_bitmap.h"

#include <QPainter>

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cpu_dispatch.h"
#include "base/memory.h"

namespace {

// The pattern repeats after the smallest power of two above the square size.
int32_t PatternPeriod(int32_t squareSize)
{
    if (squareSize <= 0)
        return 1;
    // ANDing with the square size looks at no bit above its highest one, so the pattern repeats at
    // the next power of two: 8 gives 16, and 5 gives 8. Size 0 makes the AND zero everywhere, and
    // a period of 1 is enough.
    return static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(squareSize) + 1));
}

// The pixel over the opaque pattern pixel, opaque: the general bitmap's
// mixing of red-blue and green by the pixel's alpha, without a call per pixel.
inline uint32_t OverOpaque(uint32_t pattern, uint32_t pixel)
{
    const uint32_t alpha = pixel >> 24;
    // Red and blue are mixed in one word, with the free byte between them taking the carry. A
    // negative difference wraps around, which the unsigned addition and the mask undo: blue 0 over
    // 204 at alpha 128 gives 204 - 102 = 102.
    const uint32_t redBlue =
        ((pattern & 0x00FF00FFu) + ((((pixel & 0x00FF00FFu) - (pattern & 0x00FF00FFu)) * alpha) >> 8)) & 0x00FF00FFu;
    const uint32_t green =
        ((pattern & 0x0000FF00u) + ((((pixel & 0x0000FF00u) - (pattern & 0x0000FF00u)) * alpha) >> 8)) & 0x0000FF00u;
    const uint32_t mixed = 0xFF000000u | redBlue | green;
    // The shift divides by 256, not 255, so full alpha would turn 255 over 0 into 254. Alpha 255
    // therefore takes the pixel itself and alpha 0 the pattern itself.
    return alpha == 255 ? pixel : alpha == 0 ? pattern : mixed;
}

// Whether the sixteen pixels all have alpha 255.
inline bool AllOpaque16(const TPixel* pixels)
{
#if defined(__SSE2__)
    const auto* vectors = reinterpret_cast<const __m128i*>(pixels);
    // ANDing all four vectors leaves an alpha byte at 255 only if it is 255 in every pixel that
    // went into it. The loads are unaligned because a row may start at any column.
    const __m128i all = _mm_and_si128(_mm_and_si128(_mm_loadu_si128(vectors), _mm_loadu_si128(vectors + 1)),
                                      _mm_and_si128(_mm_loadu_si128(vectors + 2), _mm_loadu_si128(vectors + 3)));
    const __m128i alphaMask = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(all, alphaMask), alphaMask)) == 0xFFFF;
#else
    uint32_t all = 0xFFFFFFFFu;
    for (int32_t k = 0; k < 16; ++k)
        all &= pixels[k].data;
    return (all >> 24) == 0xFFu;
#endif
}

// Lays the pattern row under the pixel row; blocks of opaque pixels (most of
// a picture) are recognised sixteen at a time and left alone. The other
// blocks are mixed into a local block first: stores into the row could
// alias the pattern, and the compiler then mixes one pixel at a time.
TESSARY_CPU_CLONES
void LayPatternUnderRow(TPixel* pixels, const TPixel* pattern, int32_t count)
{
    constexpr int32_t Block = 16;
    int32_t i = 0;
    for (; i + Block <= count; i += Block) {
        if (AllOpaque16(pixels + i))
            continue;
        uint32_t mixed[Block];
        for (int32_t k = 0; k < Block; ++k)
            mixed[k] = OverOpaque(pattern[i + k].data, pixels[i + k].data);
        std::memcpy(pixels + i, mixed, sizeof(mixed));
    }
    // The fewer than sixteen pixels left over: a count of 37 leaves 5 after two blocks.
    for (; i < count; ++i)
        pixels[i].data = OverOpaque(pattern[i].data, pixels[i].data);
}

int32_t PositiveModulo(int64_t value, int32_t period)
{
    // The remainder takes the sign of the value, so -3 with period 16 gives -3 and becomes 13, a
    // valid index into the row patterns.
    const int64_t rest = value % period;
    return static_cast<int32_t>(rest < 0 ? rest + period : rest);
}

} // namespace

TScreenBitmap::TScreenBitmap()
    : FTransparencyColor1(TPixel::fromDword(0xFFCCCCCCu)), FTransparencyColor2(TPixel::fromDword(0xFFFFFFFFu))
{
    updateTransparencyPattern();
}

bool TScreenBitmap::resize(int32_t width, int32_t height, bool clear)
{
    // With an unchanged size the clear argument has no effect and the old pixels stay.
    if (width == getWidth() && height == getHeight())
        return true;
    const bool resized = TBaseBitmap::resize(width, height, clear);
    // Runs whether or not the resize succeeded, and reads the width back from the bitmap, so the
    // rows fit the size it really has.
    updateTransparencyPattern();
    return resized;
}

void TScreenBitmap::setTransparencyColors(TPixel color1, TPixel color2)
{
    FTransparencyColor1 = color1;
    FTransparencyColor2 = color2;
    updateTransparencyPattern();
}

void TScreenBitmap::setTransparencyPatternSquareSize(int32_t squareSize)
{
    FTransparencyPatternSquareSize = squareSize;
    updateTransparencyPattern();
}

void TScreenBitmap::updateTransparencyPattern()
{
    const int32_t squareSize = FTransparencyPatternSquareSize;
    FPatternPeriod = PatternPeriod(squareSize);
    // A start is at most one period minus 1 and a row at most the width. For width 100 and period
    // 16 the highest index read is 15 + 99 = 114, within the 117 entries.
    const size_t length = static_cast<size_t>(getWidth()) + static_cast<size_t>(FPatternPeriod) + 1;
    FTransparencyScanline1.resize(length);
    FTransparencyScanline2.resize(length);
    for (size_t i = 0; i < length; ++i) {
        // With size 8, entries 0 to 7 are even and 8 to 15 odd. The second row swaps the colours,
        // which turns stripes into a checkerboard.
        const bool odd = (static_cast<int64_t>(i) & squareSize) != 0;
        FTransparencyScanline1[i] = odd ? FTransparencyColor1 : FTransparencyColor2;
        FTransparencyScanline2[i] = odd ? FTransparencyColor2 : FTransparencyColor1;
    }
}

TPixel* TScreenBitmap::row(int32_t y) const
{
    // There is no range check, so callers clip y first. Widening y keeps the byte offset of a
    // large bitmap from overflowing.
    return reinterpret_cast<TPixel*>(getMemory()->getPointer(int64_t{y} * getScanlineByteSize()));
}

void TScreenBitmap::setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t pixelSizeY,
                              const TBaseBitmap& sourceBitmap, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                              int32_t sourceHeight)
{
    if (pixelSizeX <= 0 || pixelSizeY <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || !getMemory())
        return;
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, sourceWidth, sourceHeight);
    source.clip(sourceBitmap.getSizeAsRectangle());
    if (source.isEmpty())
        return;
    // Destination columns inside this bitmap and the source columns they show.
    const int64_t left = int64_t{x} + int64_t{source.left - sourceX} * pixelSizeX;
    // Clipping the source moves the destination by whole blocks: with pixel size 4, a source
    // starting at -2 loses two columns and the picture begins 8 pixels later.
    const int64_t top = int64_t{y} + int64_t{source.top - sourceY} * pixelSizeY;
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t endColumn = std::min<int64_t>(left + int64_t{source.width} * pixelSizeX, getWidth());
    if (endColumn <= firstColumn)
        return;
    // With left -5, block width 4 and end column 10, the first source column is 5 / 4 = 1 and the
    // last 14 / 4 = 3, so three columns are read.
    const auto firstSource = static_cast<int32_t>((firstColumn - left) / pixelSizeX);
    const auto sourceCount = static_cast<int32_t>((endColumn - 1 - left) / pixelSizeX) - firstSource + 1;
    std::vector<TPixel> sourceRow(static_cast<size_t>(sourceCount));
    std::vector<TPixel> enlarged(static_cast<size_t>(endColumn - firstColumn));
    for (int32_t a = 0; a < source.height; ++a) {
        const int64_t firstRow = top + int64_t{a} * pixelSizeY;
        const int64_t rowFrom = std::max<int64_t>(firstRow, 0);
        const int64_t rowTo = std::min<int64_t>(firstRow + pixelSizeY, getHeight());
        if (rowTo <= rowFrom)
            continue;
        sourceBitmap.getPixels(source.left + firstSource, source.top + a, sourceCount, sourceRow.data());
        // Block i covers the columns [left + (firstSource + i) * pixelSizeX, + pixelSizeX).
        int64_t column = firstColumn;
        for (int32_t i = 0; i < sourceCount; ++i) {
            // The first and last blocks may be cut by the bitmap's edges. In the example above the
            // blocks end at 3, 7 and 10, the last one shortened from 11.
            const int64_t blockEnd = std::min<int64_t>(left + int64_t{firstSource + i + 1} * pixelSizeX, endColumn);
            std::fill(enlarged.begin() + (column - firstColumn), enlarged.begin() + (blockEnd - firstColumn),
                      sourceRow[size_t(i)]);
            column = blockEnd;
        }
        for (int64_t rowIndex = rowFrom; rowIndex < rowTo; ++rowIndex)
            std::memcpy(row(static_cast<int32_t>(rowIndex)) + firstColumn, enlarged.data(),
                        enlarged.size() * sizeof(TPixel));
    }
}

void TScreenBitmap::applyTransparencyPattern(TRectangle area, int32_t xBase, int32_t yBase)
{
    area.clip(getSizeAsRectangle());
    if (area.isEmpty())
        return;
    // The start counts from the base and not from the area's edge, so areas drawn separately join
    // without a seam.
    const int32_t patternStart = PositiveModulo(int64_t{xBase} + area.left, FPatternPeriod);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        // No modulo is needed here: in two's complement the AND carries on evenly below zero, so
        // rows -8 to -1 form one square with size 8.
        const bool secondRow = ((int64_t{yBase} + y) & FTransparencyPatternSquareSize) != 0;
        const TPixel* pattern = (secondRow ? FTransparencyScanline2 : FTransparencyScanline1).data() + patternStart;
        LayPatternUnderRow(row(y) + area.left, pattern, area.width);
    }
}

void TScreenBitmap::applyTransparencyColor(TRectangle area, TPixel color)
{
    area.clip(getSizeAsRectangle());
    if (area.isEmpty())
        return;
    // Only alpha 0 is replaced; partly transparent pixels keep their colour and alpha.
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        TPixel* pixels = row(y) + area.left;
        for (int32_t i = 0; i < area.width; ++i)
            if (pixels[i].alpha == 0)
                pixels[i] = color;
    }
}

QImage TScreenBitmap::image() const
{
    if (getWidth() <= 0 || getHeight() <= 0 || !getMemory())
        return {};
    // The image neither copies nor frees this memory, so the bitmap must outlive it. The scanline
    // size is passed so that Qt steps from row to row as the bitmap does.
    return QImage(getMemory()->getPointer(), getWidth(), getHeight(), getScanlineByteSize(), QImage::Format_RGB32);
}

void TScreenBitmap::copyToPainter(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t left, int32_t top,
                                  int32_t width, int32_t height) const
{
    stretchToPainter(painter, destLeft, destTop, width, height, left, top, width, height);
}

void TScreenBitmap::stretchToPainter(QPainter& painter, int32_t destLeft, int32_t destTop, int32_t destWidth,
                                     int32_t destHeight, int32_t left, int32_t top, int32_t width,
                                     int32_t height) const
{
    if (width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0)
        return;
    TRectangle source = TRectangle::fromValues(left, top, width, height);
    TRectangle dest = TRectangle::fromValues(destLeft, destTop, destWidth, destHeight);
    // Cut the destination by the same share as the source loses to clipping.
    const double scaleX = static_cast<double>(destWidth) / width;
    const double scaleY = static_cast<double>(destHeight) / height;
    // Clips a copy, because the unclipped source is still needed to measure how much was cut off.
    const TRectangle clipped = TRectangle(source).clip(getSizeAsRectangle());
    if (clipped.isEmpty())
        return;
    // Stretching 100 columns from -10 to a width of 200 has scale 2: the left edge moves by 20 and
    // 90 remaining columns fill 180. Fractions are cut off.
    dest.left += static_cast<int32_t>((clipped.left - source.left) * scaleX);
    dest.top += static_cast<int32_t>((clipped.top - source.top) * scaleY);
    dest.width = static_cast<int32_t>(clipped.width * scaleX);
    dest.height = static_cast<int32_t>(clipped.height * scaleY);
    const QImage pixels = image();
    const QRect sourceRect(clipped.left, clipped.top, clipped.width, clipped.height);
    if (dest.width == clipped.width && dest.height == clipped.height)
        painter.drawImage(QPoint(dest.left, dest.top), pixels, sourceRect);
    else
        painter.drawImage(QRect(dest.left, dest.top, dest.width, dest.height), pixels, sourceRect);
}
