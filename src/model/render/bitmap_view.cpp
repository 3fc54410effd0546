/*
 * Forwards pixel reads, writes and fills to a viewed bitmap, but does the combining here with the
 * view's own blend mode. Rectangle and vertical combining both end in the row version, which clips
 * the row and then mixes straight in the target's memory or, failing that, copies pieces out,
 * mixes them and writes them back. The view holds a bare reference to its target, so the target
 * must outlive it.
 */
#include "model/render/bitmap_view.h"

#include <algorithm>

#include "base/memory.h"

namespace
{
// Size of the stack buffers. A row of 5000 pixels is handled as 2048, 2048 and 904.
constexpr int32_t ChunkPixels = 2048;
}

TBlendView::TBlendView(TBaseBitmap& target) : TBaseBitmap(NoPixelBlock{}), FTarget(target)
{
}

int32_t TBlendView::getWidth() const
{
    return FTarget.getWidth();
}

int32_t TBlendView::getHeight() const
{
    return FTarget.getHeight();
}

bool TBlendView::resize(int32_t width, int32_t height, bool)
{
    // The clear flag is ignored, so a caller that gets true still finds the old pixels.
    return width == getWidth() && height == getHeight();
}

TPixel* TBlendView::directRow(int32_t x, int32_t y) const
{
    const TMemory* memory = FTarget.getMemory();
    // Null sends combinePixels to its buffered path. Requiring 4 bytes per pixel rejects narrower
    // pixel formats and negative strides, which must not be addressed as TPixel.
    if (memory == nullptr || memory->getPointer() == nullptr
        || FTarget.getScanlineByteSize() < int64_t(FTarget.getWidth()) * 4)
        return nullptr;
    // There is no bounds check here; x and y must already be clipped.
    return reinterpret_cast<TPixel*>(memory->getPointer(int64_t(y) * FTarget.getScanlineByteSize() + int64_t(x) * 4));
}

void TBlendView::setPixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    FTarget.setPixels(x, y, pixelCount, pixels);
}

void TBlendView::getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    FTarget.getPixels(x, y, pixelCount, pixels);
}

void TBlendView::setPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    FTarget.setPixelsVertical(x, y, pixelCount, pixels);
}

void TBlendView::getPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    FTarget.getPixelsVertical(x, y, pixelCount, pixels);
}

void TBlendView::setPixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                           int32_t sourceX, int32_t sourceY)
{
    FTarget.setPixels(x, y, width, height, sourceBitmap, sourceX, sourceY);
}

void TBlendView::combinePixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels, int32_t opacity)
{
    // The sum is taken in 64 bits so that x plus the count can't overflow, and a negative count
    // becomes 0. With x = -3, 10 pixels and a width of 5, first is 0, end is 5 and skip is 3.
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t end = std::min<int64_t>(int64_t(x) + std::max(pixelCount, 0), getWidth());
    if (y < 0 || y >= getHeight() || end <= first)
        return;
    const int32_t skip = int32_t(first - x);
    if (TPixel* row = directRow(int32_t(first), y)) {
        // The combining core with this view's blend mode, straight on the viewed row.
        TBaseBitmap::combinePixels(int32_t(end - first), row, pixels + skip, opacity);
        return;
    }
    TPixel buffer[ChunkPixels];
    for (int64_t start = first; start < end; start += ChunkPixels) {
        const int32_t count = int32_t(std::min<int64_t>(ChunkPixels, end - start));
        FTarget.getPixels(int32_t(start), y, count, buffer);
        // Indexing from x, not from first, keeps the pixels aligned when the left part was
        // clipped.
        TBaseBitmap::combinePixels(count, buffer, pixels + (start - x), opacity);
        FTarget.setPixels(int32_t(start), y, count, buffer);
    }
}

void TBlendView::combinePixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                               int32_t sourceX, int32_t sourceY, int32_t opacity)
{
    TRectangle target = TRectangle::fromValues(x, y, width, height);
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, width, height);
    // Clipping one rectangle shifts the other alike, so the pixels stay paired. With x = -5,
    // sourceX = 0 and width 20, target starts at 0, source at 5, and both are 15 wide.
    target.clipAndDelta(source, TRectangle::fromValues(0, 0, getWidth(), getHeight()));
    source.clipAndDelta(target, TRectangle::fromValues(0, 0, sourceBitmap.getWidth(), sourceBitmap.getHeight()));
    if (target.isEmpty() || source.isEmpty())
        return;
    TPixel overlay[ChunkPixels];
    for (int32_t row = 0; row < target.height; ++row)
        for (int32_t offset = 0; offset < target.width; offset += ChunkPixels) {
            const int32_t count = std::min(ChunkPixels, target.width - offset);
            sourceBitmap.getPixels(source.left + offset, source.top + row, count, overlay);
            combinePixels(target.left + offset, target.top + row, count, overlay, opacity);
        }
}

void TBlendView::combinePixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels,
                                       int32_t opacity)
{
    // Going pixel by pixel lets the row version clip those above or below the bitmap.
    for (int32_t i = 0; i < pixelCount; ++i)
        combinePixels(x, y + i, 1, pixels + i, opacity);
}

void TBlendView::fillHorizontal(int32_t x, int32_t y, int32_t pixelCount, TPixel color)
{
    FTarget.fillHorizontal(x, y, pixelCount, color);
}

void TBlendView::fill(const TRectangle& rectangle, TPixel color)
{
    FTarget.fill(rectangle, color);
}

void TBlendView::fill(TPixel color)
{
    FTarget.fill(color);
}
