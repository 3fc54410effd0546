/*
 * Keeps a bitmap of 32-bit pixels in one contiguous block and copies, scales, combines, recolours
 * and fills its areas and draws lines on it. Requests may reach past the edges: they are clipped
 * first, and the caller's pixel arrays are offset by the part cut away. Many operations go through
 * getPixels and setPixels in chunks, while the fast paths address the block directly. Combining
 * ends in combinePixelRun, which picks a loop by blend mode and opacity. resize has to succeed
 * before the block can take pixels, since it sets the size, the row length and the scale maps.
 */
#include "model/image/base_bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/cpu_dispatch.h"
#include "base/memory.h"
#include "base/rounding.h"
#include "model/image/bitmap_scaling.h"
#include "model/color/color_blend.h"
#include "model/image/line.h"
#include "model/image/pixel_laying.h"

namespace {

// Row operations work through call-local buffers of this many pixels, so
// they never allocate and runs of any length are handled piece by piece.
constexpr int32_t ChunkPixels = 2048;

// Calls action(offset, count) for consecutive pieces: 5000 pixels give (0, 2048), (2048, 2048) and
// (4096, 904). A count of zero or less makes no call.
template <typename Action>
void ForEachChunk(int32_t count, Action action)
{
    for (int32_t offset = 0; offset < count; offset += ChunkPixels)
        action(offset, std::min(ChunkPixels, count - offset));
}

using pixel_laying::AlphaUnion;
using pixel_laying::MixColor;
using pixel_laying::ScaleAlpha;

TRectangle ClippedTo(TRectangle area, int32_t width, int32_t height)
{
    if (area.isEmpty())
        return EmptyRectangle;
    return area.clip(TRectangle::fromValues(0, 0, width, height));
}

// Limits a copy so that both its target and its source lie inside their bitmaps.
bool ClipCopy(TRectangle& target, TRectangle& source, int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth,
              int32_t sourceHeight)
{
    // Each call cuts one rectangle and moves the other along with it, so pixel pairs stay matched.
    // A copy of 10 columns to x = -2 from source column 0 becomes 8 columns to 0 from source
    // column 2. The second call can shrink the target again, which is why both are tested at the
    // end.
    target.clipAndDelta(source, TRectangle::fromValues(0, 0, targetWidth, targetHeight));
    source.clipAndDelta(target, TRectangle::fromValues(0, 0, sourceWidth, sourceHeight));
    return !target.isEmpty() && !source.isEmpty();
}

} // namespace

TBaseBitmap::TBaseBitmap() : TBaseBitmap(NoPixelBlock{})
{
    FMemory = std::make_unique<TMemory>();
}

// Leaves FMemory null. The clipping helpers, the fills and setPixelsFast therefore test FMemory
// before they use it.
TBaseBitmap::TBaseBitmap(NoPixelBlock)
    : FStipplePattern{TPixel::fromDword(0xFFE0E0E0), TPixel::fromDword(0xFFE0E0E0), TPixel::fromDword(0x00000000),
                      TPixel::fromDword(0xFF202020), TPixel::fromDword(0xFF202020), TPixel::fromDword(0x00000000)}
{
}

TBaseBitmap::~TBaseBitmap() = default;

// --- Size and storage -----------------------------------------------------------------------

void TBaseBitmap::releaseMemory()
{
    // The TMemory object is kept and only shrunk, so a pointer to it from getMemory stays valid.
    // With width and height at 0 the clipping helpers then reject each request.
    if (FMemory)
        FMemory->Resize(1);
    FWidth = 0;
    FHeight = 0;
    FScanlineByteSize = 0;
}

int32_t TBaseBitmap::getScanlineByteSize() const
{
    return FScanlineByteSize;
}

int32_t TBaseBitmap::getWidth() const
{
    return FWidth;
}

int32_t TBaseBitmap::getHeight() const
{
    return FHeight;
}

TMemory* TBaseBitmap::getMemory() const
{
    return FMemory.get();
}

bool TBaseBitmap::resize(int32_t width, int32_t height, bool clear)
{
    // An unchanged size returns at once and leaves the pixels as they are, even with `clear` set;
    // a caller that needs an empty bitmap has to clear it itself. The FMemory test lets a 0 by 0
    // request still create the block object.
    if (width == FWidth && height == FHeight && FMemory)
        return true;
    // Negative sizes and rows beyond 32-bit byte offsets cannot be had.
    if (width < 0 || height < 0 || int64_t(width) * 4 > std::numeric_limits<int32_t>::max()) {
        // Failure leaves an empty bitmap, not the old one, so the previous pixels are lost. The
        // widest row that passes is 536870911 pixels, or 2147483644 bytes.
        releaseMemory();
        return false;
    }
    if (!FMemory)
        FMemory = std::make_unique<TMemory>();
    FWidth = width;
    FHeight = height;
    FScanlineByteSize = width * 4;
    // The product is taken in 64 bits: 30000 by 30000 pixels need 3600000000 bytes, more than an
    // int32_t can hold.
    if (!FMemory->Resize(int64_t(height) * FScanlineByteSize)) {
        releaseMemory();
        return false;
    }
    if (clear)
        FMemory->fillDword(int64_t{0}, 0u, int64_t(width) * height);
    // The maps get the new width and height here for the single-scale setPixels, which later
    // updates them by scale alone.
    FScaleMapX.reset(width);
    FScaleMapY.reset(height);
    return true;
}

// --- Own-block addressing ---------------------------------------------------------------------

uint8_t* TBaseBitmap::pixelAddress(int32_t x, int32_t y) const
{
    // Nothing is checked here: callers clip x and y and make sure the block exists. y is widened
    // before the multiplication, so offsets beyond 32 bits come out right.
    return FMemory->getPointer(int64_t(y) * FScanlineByteSize + int64_t(x) * 4);
}

// Cuts a run to the part inside row y. `skip` is how many entries of the caller's array lie left
// of the bitmap, `length` how many pixels remain: x = -3 and count = 10 in a width of 5 give skip
// 3 and length 5. Both are set only when the result is true, and the 64-bit sum keeps x + count
// from overflowing.
bool TBaseBitmap::clipOwnRow(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length) const
{
    if (!FMemory || !FMemory->getPointer() || y < 0 || y >= FHeight || count <= 0)
        return false;
    const int64_t first = std::max<int64_t>(x, 0);
    const int64_t end = std::min<int64_t>(int64_t(x) + count, FWidth);
    if (end <= first)
        return false;
    skip = int32_t(first - x);
    length = int32_t(end - first);
    return true;
}

// The column version of clipOwnRow: here y is cut to the height, and x has to be an existing
// column.
bool TBaseBitmap::clipOwnColumn(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length) const
{
    if (!FMemory || !FMemory->getPointer() || x < 0 || x >= FWidth || count <= 0)
        return false;
    const int64_t first = std::max<int64_t>(y, 0);
    const int64_t end = std::min<int64_t>(int64_t(y) + count, FHeight);
    if (end <= first)
        return false;
    skip = int32_t(first - y);
    length = int32_t(end - first);
    return true;
}

// --- Row and pixel access -----------------------------------------------------------------------

void TBaseBitmap::setPixel(int32_t x, int32_t y, TPixel pixel)
{
    setPixels(x, y, 1, &pixel);
}

// The array is indexed from the unclipped x, so its first `skip` entries are passed over and
// entries beyond the right edge are not read.
void TBaseBitmap::setPixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    int32_t skip, length;
    if (clipOwnRow(x, y, pixelCount, skip, length))
        std::memcpy(pixelAddress(x + skip, y), pixels + skip, size_t(length) * 4);
}

void TBaseBitmap::getPixel(int32_t x, int32_t y, TPixel& pixel) const
{
    getPixels(x, y, 1, &pixel);
}

// Entries of `pixels` that fall outside the bitmap are left untouched; a caller that reads them
// has to set them beforehand.
void TBaseBitmap::getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    int32_t skip, length;
    if (clipOwnRow(x, y, pixelCount, skip, length))
        std::memcpy(pixels + skip, pixelAddress(x + skip, y), size_t(length) * 4);
}

void TBaseBitmap::setPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    int32_t skip, length;
    if (!clipOwnColumn(x, y, pixelCount, skip, length))
        return;
    // Column neighbours lie a whole scanline apart, so each pixel is copied on its own.
    for (int32_t i = 0; i < length; ++i)
        std::memcpy(pixelAddress(x, y + skip + i), pixels + skip + i, 4);
}

void TBaseBitmap::getPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    int32_t skip, length;
    if (!clipOwnColumn(x, y, pixelCount, skip, length))
        return;
    for (int32_t i = 0; i < length; ++i)
        std::memcpy(pixels + skip + i, pixelAddress(x, y + skip + i), 4);
}

void TBaseBitmap::setPixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                            int32_t sourceX, int32_t sourceY)
{
    TRectangle target = TRectangle::fromValues(x, y, width, height);
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, width, height);
    if (!ClipCopy(target, source, getWidth(), getHeight(), sourceBitmap.getWidth(), sourceBitmap.getHeight()))
        return;
    TPixel buffer[ChunkPixels];
    for (int32_t row = 0; row < target.height; ++row)
        ForEachChunk(target.width, [&](int32_t offset, int32_t count) {
            sourceBitmap.getPixels(source.left + offset, source.top + row, count, buffer);
            setPixels(target.left + offset, target.top + row, count, buffer);
        });
}

void TBaseBitmap::setPixelsFast(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                                int32_t sourceX, int32_t sourceY)
{
    // Copies from block to block and does nothing when either bitmap has no block, whereas the
    // setPixels above goes through the row access of both.
    const TMemory* sourceMemory = sourceBitmap.getMemory();
    if (!FMemory || !FMemory->getPointer() || !sourceMemory || !sourceMemory->getPointer())
        return;
    TRectangle target = TRectangle::fromValues(x, y, width, height);
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, width, height);
    if (!ClipCopy(target, source, FWidth, FHeight, sourceBitmap.FWidth, sourceBitmap.FHeight))
        return;
    const int64_t sourceRowSize = sourceBitmap.getScanlineByteSize();
    // memmove, because source and target may be the same bitmap, and the bytes of a row may then
    // overlap.
    for (int32_t row = 0; row < target.height; ++row)
        std::memmove(pixelAddress(target.left, target.top + row),
                     sourceMemory->getPointer(int64_t(source.top + row) * sourceRowSize + int64_t(source.left) * 4),
                     size_t(target.width) * 4);
}

void TBaseBitmap::setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t pixelSizeY,
                            const TBaseBitmap& sourceBitmap, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                            int32_t sourceHeight)
{
    if (pixelSizeX <= 0 || pixelSizeY <= 0 || sourceWidth <= 0 || sourceHeight <= 0)
        return;
    // Only the source pixels that exist are enlarged, each at its own place.
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, sourceWidth, sourceHeight);
    source = ClippedTo(source, sourceBitmap.getWidth(), sourceBitmap.getHeight());
    if (source.isEmpty())
        return;
    // Source pixels cut off on the left still take up their place: with x = 10, pixelSizeX = 4 and
    // sourceX = -1 the first existing source pixel is the second one asked for and starts at
    // column 14.
    const int64_t left = int64_t(x) + int64_t(source.left - sourceX) * pixelSizeX;
    const int64_t top = int64_t(y) + int64_t(source.top - sourceY) * pixelSizeY;
    // Destination columns inside this bitmap and the source columns they show.
    const int64_t firstColumn = std::max<int64_t>(left, 0);
    const int64_t endColumn = std::min<int64_t>(left + int64_t(source.width) * pixelSizeX, getWidth());
    if (endColumn <= firstColumn)
        return;
    // Only the source pixels that show are read. With left = -6, pixelSizeX = 4 and visible
    // columns 0 to 4, the first is 6 / 4 = 1 and the last 10 / 4 = 2, so sourceCount is 2. The
    // dividends are never negative, so the division rounds down as needed.
    const int32_t firstSource = int32_t((firstColumn - left) / pixelSizeX);
    const int32_t sourceCount = int32_t((endColumn - 1 - left) / pixelSizeX) - firstSource + 1;
    std::vector<TPixel> sourceRow(static_cast<size_t>(sourceCount));
    std::vector<TPixel> enlarged(size_t(endColumn - firstColumn));
    for (int32_t a = 0; a < source.height; ++a) {
        const int64_t firstRow = top + int64_t(a) * pixelSizeY;
        const int64_t rowFrom = std::max<int64_t>(firstRow, 0);
        const int64_t rowTo = std::min<int64_t>(firstRow + pixelSizeY, getHeight());
        if (rowTo <= rowFrom)
            continue;
        sourceBitmap.getPixels(source.left + firstSource, source.top + a, sourceCount, sourceRow.data());
        for (int64_t column = firstColumn; column < endColumn; ++column)
            enlarged[size_t(column - firstColumn)] = sourceRow[size_t((column - left) / pixelSizeX - firstSource)];
        // The enlarged row is built once and written for each visible row that shows the same
        // source row, up to pixelSizeY times.
        for (int64_t row = rowFrom; row < rowTo; ++row)
            setPixels(int32_t(firstColumn), int32_t(row), int32_t(enlarged.size()), enlarged.data());
    }
}

void TBaseBitmap::setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t numPixels, const TPixel* pixels)
{
    if (pixelSizeX <= 0 || numPixels <= 0 || y < 0 || y >= getHeight())
        return;
    const int64_t firstColumn = std::max<int64_t>(x, 0);
    const int64_t endColumn = std::min<int64_t>(int64_t(x) + int64_t(numPixels) * pixelSizeX, getWidth());
    TPixel buffer[ChunkPixels];
    // start is never below x, so the division gives the array index directly: with x = -3 and
    // pixelSizeX = 2, column 0 shows pixels[3 / 2], which is entry 1. Entries wholly outside the
    // bitmap are not read.
    for (int64_t start = firstColumn; start < endColumn; start += ChunkPixels) {
        const int32_t count = int32_t(std::min<int64_t>(ChunkPixels, endColumn - start));
        for (int32_t i = 0; i < count; ++i)
            buffer[i] = pixels[(start + i - x) / pixelSizeX];
        setPixels(int32_t(start), y, count, buffer);
    }
}

void TBaseBitmap::setPixels(const TRectangle& destArea, const TPoint& destOrigin, const TBaseBitmap& sourceBitmap,
                            const TPoint& sourceOrigin, double scaleX, double scaleY,
                            base_bitmap::TResizeMode resizeMode)
{
    // Without scaling no resize mode applies. destOrigin gives the position of the plain copy and
    // destArea only its size.
    if (scaleX == 1 && scaleY == 1) {
        setPixels(destOrigin.x, destOrigin.y, destArea.width, destArea.height, sourceBitmap, sourceOrigin.x,
                  sourceOrigin.y);
        return;
    }
    // Written as negated comparisons so that NaN is turned away along with zero and negative
    // scales; the divisions below need a positive scale.
    if (!(scaleX > 0) || !(scaleY > 0))
        return;
    const TMemory* sourceMemory = sourceBitmap.getMemory();
    // The stretch functions are used only when the source has a memory object. Any other source is
    // scaled with the aligned bilinear copy, whatever mode was asked for.
    if (!sourceMemory || resizeMode == base_bitmap::rmAlignedBilinear) {
        CopyAlignedBilinear(*this, destArea, destOrigin, sourceBitmap, sourceOrigin, scaleX, scaleY);
        return;
    }
    // The source size follows from the target size: 100 columns at scale 3 take 33.33, rounded to
    // 33 source columns. The clamp keeps a large quotient inside int32_t.
    const TRectangle sourceRect = TRectangle::fromValues(
        sourceOrigin.x, sourceOrigin.y,
        int32_t(std::clamp<int64_t>(RoundHalfAwayFromZero(destArea.width / scaleX), 0, INT32_MAX)),
        int32_t(std::clamp<int64_t>(RoundHalfAwayFromZero(destArea.height / scaleY), 0, INT32_MAX)));
    switch (resizeMode) {
    case base_bitmap::rmNearestNeighbour:
        StretchNearest(*this, destArea, sourceBitmap, sourceRect);
        break;
    case base_bitmap::rmBilinear:
        StretchWithKernel(*this, destArea, sourceBitmap, sourceRect, rkLinear);
        break;
    case base_bitmap::rmBicubic:
        StretchWithKernel(*this, destArea, sourceBitmap, sourceRect, rkCubic);
        break;
    case base_bitmap::rmAlignedBilinear:
        break;
    }
}

// Scales bilinearly in any case: the resize mode parameter is ignored. The maps are members and
// have to be brought to this scale before CopyBilinearWithMaps gets them, so a call changes more
// of the bitmap than its pixels.
void TBaseBitmap::setPixels(const TRectangle& destArea, const TPoint& destOrigin, const TBaseBitmap& sourceBitmap,
                            const TPoint& sourceOrigin, double scale, base_bitmap::TResizeMode)
{
    if (!(scale > 0))
        return;
    FScaleMapX.update(scale);
    FScaleMapY.update(scale);
    CopyBilinearWithMaps(*this, destArea, destOrigin, sourceBitmap, sourceOrigin, FScaleMapX, FScaleMapY);
}

void TBaseBitmap::setPixelsBicubic(int32_t x, int32_t y, int32_t width, int32_t height,
                                   const TBaseBitmap& sourceBitmap, int32_t sourceX, int32_t sourceY,
                                   int32_t sourceWidth, int32_t sourceHeight)
{
    CopyBicubic(*this, x, y, width, height, sourceBitmap, sourceX, sourceY, sourceWidth, sourceHeight);
}

// --- Combining --------------------------------------------------------------------------------

namespace {

// The combining loop, instantiated per case so that the opacity test stays
// out of the per-pixel path; the blended case has a loop of its own below.
template <bool Scaled>
void CombineRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, uint32_t opacity);

// The common case (full opacity, no blend mode) without branches, so that the
// compiler can work on several pixels at once; same results as the general loop.
// Built for each instruction set and chosen when the program loads.
TESSARY_CPU_CLONES
void CombineOpaqueRun(uint32_t* base, const uint32_t* over, int32_t pixelCount)
{
    for (int32_t i = 0; i < pixelCount; ++i) {
        const uint32_t overlay = over[i];
        const uint32_t b = base[i];
        const uint32_t alpha = overlay >> 24;
        const uint32_t baseAlpha = b >> 24;
        const uint32_t color = overlay & 0x00FFFFFFu;
        const uint32_t mixed = AlphaUnion(baseAlpha, alpha) << 24 | MixColor(b, overlay, alpha);
        // alpha 255 over any base, or any alpha over a transparent base, takes the overlay colour
        const uint32_t replaced = alpha << 24 | color;
        const uint32_t covered = (alpha == 255 || baseAlpha == 0) ? replaced : mixed;
        // Chosen last so that it wins over the other cases: an overlay pixel with alpha 0 leaves
        // the base untouched, including the colour bits of a transparent base pixel, which the
        // line above would have replaced.
        base[i] = alpha == 0 ? b : covered;
    }
}

template <>
void CombineRun<false>(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, uint32_t)
{
    CombineOpaqueRun(&basePixels[0].data, &overlayPixels[0].data, pixelCount);
}

template <>
void CombineRun<true>(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, uint32_t opacity)
{
    for (int32_t i = 0; i < pixelCount; ++i) {
        const uint32_t overlay = overlayPixels[i].data;
        // The test is on the alpha before scaling, as in LayBlendedPixel, so both loops leave the
        // base alone for the same overlay pixels.
        if ((overlay >> 24) == 0)
            continue;
        const uint32_t alpha = ScaleAlpha(overlay >> 24, opacity);
        const uint32_t base = basePixels[i].data;
        const uint32_t baseAlpha = base >> 24;
        // A transparent base adds no colour of its own, so the overlay colour is taken whole and
        // only its alpha is scaled.
        if (baseAlpha == 0)
            basePixels[i].data = alpha << 24 | (overlay & 0x00FFFFFFu);
        else if (alpha == 255)
            basePixels[i].data = 0xFF000000u | (overlay & 0x00FFFFFFu);
        else
            basePixels[i].data = AlphaUnion(baseAlpha, alpha) << 24 | MixColor(base, overlay, alpha);
    }
}

// One overlay pixel laid over base pixel b with its blended colour (read only
// where both have alpha). Without branches, so that the loops around it work
// on several pixels at once; opacity 255 leaves every alpha as it is.
[[gnu::always_inline]] inline uint32_t LayBlendedPixel(uint32_t b, uint32_t overlay, uint32_t blended,
                                                       uint32_t opacity)
{
    const uint32_t alpha = ScaleAlpha(overlay >> 24, opacity);
    const uint32_t baseAlpha = b >> 24;
    // Over a transparent base the overlay's own colour is used: there is no base colour to blend
    // with, and `blended` may not have been computed for this pixel.
    const uint32_t fresh = alpha << 24 | (overlay & 0x00FFFFFFu);
    const uint32_t covered = 0xFF000000u | (blended & 0x00FFFFFFu);
    const uint32_t mixed = AlphaUnion(baseAlpha, alpha) << 24 | MixColor(b, blended, alpha);
    const uint32_t painted = alpha == 255 ? covered : mixed;
    const uint32_t laid = baseAlpha == 0 ? fresh : painted;
    // The unscaled overlay alpha decides last, so a transparent overlay pixel returns the base bit
    // for bit, whatever the values above hold.
    return (overlay >> 24) == 0 ? b : laid;
}

// Lays a batch of overlay pixels over base pixels with their blended colours.
TESSARY_CPU_CLONES
void CombineBlendedBatch(uint32_t* base, const uint32_t* over, const uint32_t* blended, int32_t pixelCount,
                         uint32_t opacity)
{
    for (int32_t i = 0; i < pixelCount; ++i)
        base[i] = LayBlendedPixel(base[i], over[i], blended[i], opacity);
}

// The blended batch for a mode with a closed form: blending and laying in one
// loop, with the same results as the mode's row entry followed by the batch.
template <typename Op>
TESSARY_CPU_CLONES
void CombineClosedFormRun(uint32_t* base, const uint32_t* over, int32_t pixelCount, uint32_t opacity)
{
    for (int32_t i = 0; i < pixelCount; ++i)
        base[i] = LayBlendedPixel(base[i], over[i], channel_blend::BlendColors<Op>(base[i], over[i]), opacity);
}

// Fully opaque overlay pixels at full opacity: the blended colour over a
// painted base, the overlay itself over a transparent one.
template <typename Op>
TESSARY_CPU_CLONES
void CombineOpaqueClosedFormRun(uint32_t* base, const uint32_t* over, int32_t pixelCount)
{
    for (int32_t i = 0; i < pixelCount; ++i) {
        const uint32_t overlay = over[i];
        const uint32_t b = base[i];
        // The overlay alpha is not looked at, so the caller has to pass pixels with alpha 255; one
        // with less would still be laid as opaque over a painted base.
        const uint32_t covered = 0xFF000000u | channel_blend::BlendColors<Op>(b, overlay);
        base[i] = (b >> 24) == 0 ? overlay : covered;
    }
}

// Combining with a blend mode, a batch at a time: the colours are blended in
// one call of the mode's row entry, then laid over the base. A cheap mode
// blends the whole batch; any other gets only the pixels that meet a painted
// base, as the per-pixel rule asks for.
void CombineBlendedRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, uint32_t opacity,
                       const TColorBlend& blendMode)
{
    constexpr int32_t BatchPixels = 256;
    uint32_t baseColors[BatchPixels];
    uint32_t blended[BatchPixels];
    int32_t positions[BatchPixels];
    const bool blendAll = blendMode.blendsRowsCheaply();
    for (int32_t start = 0; start < pixelCount; start += BatchPixels) {
        const int32_t count = std::min(BatchPixels, pixelCount - start);
        uint32_t* base = &basePixels[start].data;
        const uint32_t* over = &overlayPixels[start].data;
        if (blendAll) {
            // Cheap modes read only the colour bits of the base: no masked copy of it.
            std::memcpy(blended, over, size_t(count) * sizeof(uint32_t));
            blendMode.getBlendValues(count, base, blended);
        } else {
            // Gathers the pixels to blend without a branch: each is written to slot `gathered`,
            // and the slot is kept only if both alphas are non-zero. If just pixels 1 and 3 of
            // five qualify, slots 0 and 1 end up holding them and positions begins with 1, 3.
            // gathered never exceeds i, so the writes stay inside the arrays.
            int32_t gathered = 0;
            for (int32_t i = 0; i < count; ++i) {
                baseColors[gathered] = base[i] & 0x00FFFFFFu;
                blended[gathered] = over[i];
                positions[gathered] = i;
                gathered += int32_t((over[i] >> 24) != 0 && (base[i] >> 24) != 0);
            }
            // getBlendValues takes the overlay colours in `blended` and puts the results in their
            // place. A batch with nothing to blend is not passed on.
            if (gathered > 0)
                blendMode.getBlendValues(gathered, baseColors, blended);
            // Back to their positions, last first: positions[k] >= k, so no
            // entry is overwritten before it has moved.
            for (int32_t k = gathered - 1; k >= 0; --k)
                blended[positions[k]] = blended[k];
        }
        // After gathering, entries of `blended` for the other pixels hold leftovers. They have no
        // effect, because one of the two alphas is 0 there and LayBlendedPixel then picks a result
        // without the blended colour.
        CombineBlendedBatch(base, over, blended, count, opacity);
    }
}

} // namespace

// Works on plain arrays and leaves this bitmap's pixels alone; the bitmap contributes only its
// blend mode.
void TBaseBitmap::combinePixels(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels,
                                int32_t opacity) const
{
    combinePixelRun(pixelCount, basePixels, overlayPixels, opacity, FblendMode);
}

void TBaseBitmap::combinePixelRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels,
                                  int32_t opacity, const TColorBlend* blendMode)
{
    // Opacity outside 0 to 255 is clamped, not rejected: 300 acts as 255, and -5 as 0, which
    // returns without a change.
    const uint32_t clampedOpacity = uint32_t(std::clamp(opacity, 0, 255));
    if (clampedOpacity == 0 || pixelCount <= 0)
        return;
    const bool scaled = clampedOpacity < 255;
    uint32_t* base = &basePixels[0].data;
    const uint32_t* over = &overlayPixels[0].data;
    if (blendMode) {
        // WithForm calls the lambda with the operation type if the mode has a closed form, and its
        // result tells whether it did. Otherwise the mode's row entry blends the colours in
        // CombineBlendedRun.
        const bool fused = channel_blend::WithForm(blendMode->closedForm(), [&](auto op) {
            CombineClosedFormRun<decltype(op)>(base, over, pixelCount, clampedOpacity);
        });
        if (!fused)
            CombineBlendedRun(pixelCount, basePixels, overlayPixels, clampedOpacity, *blendMode);
    } else if (scaled) {
        CombineRun<true>(pixelCount, basePixels, overlayPixels, clampedOpacity);
    } else {
        CombineRun<false>(pixelCount, basePixels, overlayPixels, clampedOpacity);
    }
}

void TBaseBitmap::combineOpaquePixelRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels,
                                        const TColorBlend* blendMode)
{
    if (pixelCount <= 0)
        return;
    // Without a blend mode an opaque overlay hides the base completely, so the pixels are simply
    // copied, alpha included. This holds only while the overlay alphas are 255, which the caller
    // has to ensure.
    if (blendMode == nullptr) {
        std::memcpy(basePixels, overlayPixels, size_t(pixelCount) * sizeof(TPixel));
        return;
    }
    uint32_t* base = &basePixels[0].data;
    const uint32_t* over = &overlayPixels[0].data;
    // A mode without a closed form takes the general run at full opacity, which gives the same
    // result for opaque overlay pixels.
    if (!channel_blend::WithForm(blendMode->closedForm(), [&](auto op) {
            CombineOpaqueClosedFormRun<decltype(op)>(base, over, pixelCount);
        }))
        combinePixelRun(pixelCount, basePixels, overlayPixels, 255, blendMode);
}

void TBaseBitmap::combinePixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels, int32_t opacity)
{
    // Only the part inside the bitmap is read, combined and written.
    const int64_t first = std::max<int64_t>(x, 0);
    // A negative pixelCount counts as 0 and so ends as an empty range.
    const int64_t end = std::min<int64_t>(int64_t(x) + std::max(pixelCount, 0), getWidth());
    if (y < 0 || y >= getHeight() || end <= first)
        return;
    const int32_t skip = int32_t(first - x);
    if (combinesInPlace()) {
        // Our own row: combine straight into it instead of copying it out and back.
        auto* row = reinterpret_cast<TPixel*>(pixelAddress(int32_t(first), y));
        combinePixels(int32_t(end - first), row, pixels + skip, opacity);
        return;
    }
    // Otherwise a chunk is read, combined in the buffer and written back. The index pixels + skip
    // + offset keeps overlay and column in step: with x = -5, column 0 takes pixels[5].
    TPixel buffer[ChunkPixels];
    ForEachChunk(int32_t(end - first), [&](int32_t offset, int32_t count) {
        const int32_t column = int32_t(first) + offset;
        getPixels(column, y, count, buffer);
        combinePixels(count, buffer, pixels + skip + offset, opacity);
        setPixels(column, y, count, buffer);
    });
}

void TBaseBitmap::combinePixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                                int32_t sourceX, int32_t sourceY, int32_t opacity)
{
    TRectangle target = TRectangle::fromValues(x, y, width, height);
    TRectangle source = TRectangle::fromValues(sourceX, sourceY, width, height);
    if (!ClipCopy(target, source, FWidth, FHeight, sourceBitmap.getWidth(), sourceBitmap.getHeight()))
        return;
    TPixel overlay[ChunkPixels];
    for (int32_t row = 0; row < target.height; ++row)
        ForEachChunk(target.width, [&](int32_t offset, int32_t count) {
            sourceBitmap.getPixels(source.left + offset, source.top + row, count, overlay);
            combinePixels(target.left + offset, target.top + row, count, overlay, opacity);
        });
}

void TBaseBitmap::combinePixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels,
                                        int32_t opacity)
{
    const int64_t first = std::max<int64_t>(y, 0);
    const int64_t end = std::min<int64_t>(int64_t(y) + std::max(pixelCount, 0), FHeight);
    if (x < 0 || x >= FWidth || end <= first)
        return;
    const int32_t skip = int32_t(first - y);
    // A column is not contiguous in memory, so it is gathered into the buffer, combined there like
    // a row and written back; there is no in-place path as for rows.
    TPixel buffer[ChunkPixels];
    ForEachChunk(int32_t(end - first), [&](int32_t offset, int32_t count) {
        const int32_t row = int32_t(first) + offset;
        getPixelsVertical(x, row, count, buffer);
        combinePixels(count, buffer, pixels + skip + offset, opacity);
        setPixelsVertical(x, row, count, buffer);
    });
}

// --- Partial writes and colour replacement ----------------------------------------------------

template <typename Recolor>
void TBaseBitmap::recolorArea(const TRectangle& area, Recolor recolor)
{
    // recolor gets each pixel with its column index counted from the unclipped area.left, so a
    // caller's array lines up: an area starting at x = -2 begins with index 2. The index starts
    // over on each row, so callers that index an array pass a height of 1.
    const TRectangle clipped = ClippedTo(area, getWidth(), getHeight());
    if (clipped.isEmpty())
        return;
    TPixel buffer[ChunkPixels];
    for (int32_t row = clipped.top; row < clipped.top + clipped.height; ++row)
        ForEachChunk(clipped.width, [&](int32_t offset, int32_t count) {
            getPixels(clipped.left + offset, row, count, buffer);
            for (int32_t i = 0; i < count; ++i)
                recolor(buffer[i], clipped.left + offset + i - area.left);
            setPixels(clipped.left + offset, row, count, buffer);
        });
}

void TBaseBitmap::setPixelsColorOnly(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    // Only the colour bits change, and only where both pixels have some alpha. The target keeps
    // its own alpha, so no transparent pixel becomes visible.
    recolorArea(TRectangle::fromValues(x, y, pixelCount, 1), [pixels](TPixel& pixel, int32_t i) {
        if (pixel.alpha != 0 && pixels[i].alpha != 0)
            pixel.data = (pixel.data & 0xFF000000u) | (pixels[i].data & 0x00FFFFFFu);
    });
}

void TBaseBitmap::setPixelsAlphaOnly(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels)
{
    // Source pixels with alpha 0 count as gaps. This can raise or lower an alpha but never make a
    // pixel fully transparent.
    recolorArea(TRectangle::fromValues(x, y, pixelCount, 1), [pixels](TPixel& pixel, int32_t i) {
        if (pixels[i].alpha != 0)
            pixel.alpha = pixels[i].alpha;
    });
}

void TBaseBitmap::replaceColor(const TRectangle& area, TPixel oldColor, TPixel newColor)
{
    // Alpha is left out of the comparison: 0xFF102030 as the old colour also matches 0x40102030.
    // The replacement is stored whole, with newColor's alpha.
    const uint32_t rgb = oldColor.data & 0x00FFFFFFu;
    recolorArea(area, [rgb, newColor](TPixel& pixel, int32_t) {
        if ((pixel.data & 0x00FFFFFFu) == rgb)
            pixel = newColor;
    });
}

void TBaseBitmap::replaceDifferentColor(const TRectangle& area, TPixel oldColor, TPixel newColor)
{
    // The reverse of replaceColor: pixels with these colour bits stay, whatever their alpha, and
    // the others become newColor, including transparent ones whose hidden colour differs.
    const uint32_t rgb = oldColor.data & 0x00FFFFFFu;
    recolorArea(area, [rgb, newColor](TPixel& pixel, int32_t) {
        if ((pixel.data & 0x00FFFFFFu) != rgb)
            pixel = newColor;
    });
}

// --- Fills ------------------------------------------------------------------------------------

void TBaseBitmap::fillHorizontal(int32_t x, int32_t y, int32_t pixelCount, TPixel color)
{
    // fillDword takes a byte offset but a count in pixels, hence the factor 4 on the column and
    // none on the length.
    int32_t skip, length;
    if (clipOwnRow(x, y, pixelCount, skip, length))
        FMemory->fillDword(int64_t(y) * FScanlineByteSize + int64_t(x + skip) * 4, color.data, length);
}

void TBaseBitmap::fill(const TRectangle& rectangle, TPixel color)
{
    // A rectangle over the whole bitmap is filled in one pass over the block. That works because
    // rows follow each other without padding: a scanline is exactly width * 4 bytes.
    if (rectangle.isCovering(TRectangle::fromValues(0, 0, FWidth, FHeight))) {
        fill(color);
        return;
    }
    const TRectangle clipped = ClippedTo(rectangle, FWidth, FHeight);
    for (int32_t row = clipped.top; row < clipped.top + clipped.height; ++row)
        fillHorizontal(clipped.left, row, clipped.width, color);
}

void TBaseBitmap::fill(TPixel color)
{
    if (FMemory && FMemory->getPointer())
        FMemory->fillDword(int64_t{0}, color.data, int64_t(FWidth) * FHeight);
}

void TBaseBitmap::combine(const TRectangle& rectangle, TPixel color, int32_t opacity)
{
    const TRectangle clipped = ClippedTo(rectangle, getWidth(), getHeight());
    if (clipped.isEmpty())
        return;
    // One run of the colour serves all chunks and rows. Only as many entries as the longest chunk
    // needs are set: 100 for a clipped width of 100, and 2048 from a width of 2048 up.
    TPixel run[ChunkPixels];
    std::fill(run, run + std::min(ChunkPixels, clipped.width), color);
    for (int32_t row = clipped.top; row < clipped.top + clipped.height; ++row)
        ForEachChunk(clipped.width, [&](int32_t offset, int32_t count) {
            combinePixels(clipped.left + offset, row, count, run, opacity);
        });
}

// --- Further operations -----------------------------------------------------------------------

void TBaseBitmap::assign(const TBaseBitmap& other)
{
    // With an unchanged size resize does not clear, but the copy covers the whole area anyway. If
    // resize fails, this bitmap ends up empty and nothing is copied.
    if (resize(other.getWidth(), other.getHeight(), true))
        setPixels(0, 0, other.getWidth(), other.getHeight(), other, 0, 0);
}

void TBaseBitmap::clear()
{
    fill(TPixel::fromDword(0));
}

bool TBaseBitmap::isInArea(int32_t x, int32_t y) const
{
    return x >= 0 && x < getWidth() && y >= 0 && y < getHeight();
}

TRectangle TBaseBitmap::getSizeAsRectangle() const
{
    return TRectangle::fromValues(0, 0, getWidth(), getHeight());
}

void TBaseBitmap::rollStippleCounter()
{
    // Runs from 0 to FStipplePatternSize - 1 and starts over, so it stays a valid pattern index.
    FStippleCounter = (FStippleCounter + 1) % FStipplePatternSize;
}

// --- Lines ------------------------------------------------------------------------------------

void TBaseBitmap::setPixelIfInside(int32_t x, int32_t y, TPixel color)
{
    if (isInArea(x, y))
        setPixels(x, y, 1, &color);
}

// The weight belongs to the existing pixel: 0 sets the full colour, 255 leaves the pixel as it
// was. All four channels are mixed, alpha included, and positions outside the bitmap are ignored.
void TBaseBitmap::mixPixel(int32_t x, int32_t y, TPixel color, int32_t weight)
{
    if (!isInArea(x, y))
        return;
    TPixel existing;
    getPixel(x, y, existing);
    const double f = 1 - weight / 255.0;
    uint32_t mixed = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const int32_t shift = channel * 8;
        const int32_t e = int32_t((existing.data >> shift) & 0xFF);
        const int32_t c = int32_t((color.data >> shift) & 0xFF);
        int32_t value = e;
        // The result itself is rounded down, whichever way the channel moves: at weight 127 the
        // factor is about 0.502, so going from 0 to 200 gives 100, but from 200 to 0 gives 99.
        if (e < c)
            value = int32_t(std::floor(e + (c - e) * f));
        else if (e > c)
            value = int32_t(std::floor(e - (e - c) * f));
        mixed |= uint32_t(value) << shift;
    }
    const TPixel result = TPixel::fromDword(mixed);
    setPixels(x, y, 1, &result);
}

void TBaseBitmap::drawWuLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TPixel baseColor)
{
    // With the ends ordered so that y never decreases, only the x direction needs a sign below.
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    setPixelIfInside(x0, y0, baseColor);
    // The differences are taken in 64 bits, since two int32_t coordinates can lie further apart
    // than int32_t can express.
    const int64_t dx = std::abs(int64_t(x1) - x0);
    const int64_t dy = int64_t(y1) - y0;
    const int32_t xDirection = x1 < x0 ? -1 : 1;
    auto at = [](int32_t origin, int64_t delta) { return int32_t(int64_t(origin) + delta); };

    // Horizontal, vertical and exactly diagonal lines run through whole pixels and need no mixing.
    // For two equal points steps is 0, and the pixel set above is the whole line.
    if (dy == 0 || dx == 0 || dx == dy) {
        const int64_t steps = std::max(dx, dy);
        const int64_t stepX = dx == 0 ? 0 : xDirection;
        const int64_t stepY = dy == 0 ? 0 : 1;
        for (int64_t i = 1; i <= steps; ++i)
            setPixelIfInside(at(x0, i * stepX), at(y0, i * stepY), baseColor);
        return;
    }

    // 16-bit error accumulator: a wrap-around means a step on the minor axis.
    uint32_t error = 0;
    int64_t x = x0;
    int64_t y = y0;
    if (dy > dx) {
        // The x movement per row as a 16-bit fraction; dx < dy here, so it stays below 65536. From
        // (0, 0) to (2, 4) it is (2 << 16) / 4 = 32768, half a column per row.
        const uint32_t adjust = uint32_t((dx << 16) / dy);
        for (int64_t i = 1; i < dy; ++i) {
            // In that example row 1 reaches 32768 and stays at x = 0 with weights 128 and 127. In
            // row 2 the sum wraps to 0, so x moves to 1 and gets the full colour. The loop ends
            // before the last row, whose pixel is set after it.
            const uint32_t next = (error + adjust) & 0xFFFFu;
            if (next <= error)
                x += xDirection;
            ++y;
            error = next;
            const int32_t weight = int32_t(error >> 8);
            mixPixel(int32_t(x), int32_t(y), baseColor, weight);
            // weight ^ 255 equals 255 - weight, so the two neighbours share the colour: the
            // further the line has moved towards the next column, the more that column gets.
            mixPixel(int32_t(x + xDirection), int32_t(y), baseColor, weight ^ 255);
        }
    } else {
        // The same walk with the axes exchanged: x moves one pixel per step, a wrap raises y by
        // one, and the second pixel lies in the next row.
        const uint32_t adjust = uint32_t((dy << 16) / dx);
        for (int64_t i = 1; i < dx; ++i) {
            const uint32_t next = (error + adjust) & 0xFFFFu;
            if (next <= error)
                ++y;
            x += xDirection;
            error = next;
            const int32_t weight = int32_t(error >> 8);
            mixPixel(int32_t(x), int32_t(y), baseColor, weight);
            mixPixel(int32_t(x), int32_t(y + 1), baseColor, weight ^ 255);
        }
    }
    setPixelIfInside(x1, y1, baseColor);
}

void TBaseBitmap::drawInvertedLine(const TPoint& firstDot, const TPoint& lastDot)
{
    TLine line(firstDot, lastDot);
    // Returns early when the line does not meet the bitmap. One that does may still run partly
    // outside, so each pixel is tested again below.
    if (!line.coversArea(getSizeAsRectangle()))
        return;
    line.process([this](int32_t x, int32_t y, TLine&, int32_t) {
        if (!isInArea(x, y))
            return;
        TPixel pixel;
        getPixel(x, y, pixel);
        // Adds 128 to the three colour bytes in one sum, so a carry reaches the next byte:
        // 0x000000 becomes 0x808080, and 0xFFFFFF becomes 0x80807F. The OR absorbs a carry into
        // alpha and makes the pixel opaque.
        pixel.data = (pixel.data + 0x00808080u) | 0xFF000000u;
        setPixel(x, y, pixel);
    });
}

void TBaseBitmap::horizontalLine(int32_t x, int32_t y, int32_t length, TColoringMode mode)
{
    // i counts from the unclipped x, so the columns cut off on the left are subtracted again: with
    // x = -3 the first visible pixel has i = 3 and position 0.
    recolorArea(TRectangle::fromValues(x, y, length, 1), [mode, x](TPixel& pixel, int32_t i) {
        // Alternation counts from the start of the clipped run.
        const int32_t position = i - std::max(0, -x);
        // The XOR undoes itself, so drawing the same line twice brings the colours back, though
        // alpha stays at 255. A mode other than the two tested leaves the pixels as they are.
        if (mode == cmContrast)
            pixel.data = (pixel.data ^ 0x7FFF3Fu) | 0xFF000000u;
        else if (mode == cmBlackWhite)
            pixel.data = position % 2 == 0 ? 0xFF202020u : 0xFFE0E0E0u;
    });
}

void TBaseBitmap::verticalLine(int32_t x, int32_t y, int32_t length, TColoringMode mode)
{
    TRectangle run = ClippedTo(TRectangle::fromValues(x, y, 1, length), getWidth(), getHeight());
    if (run.isEmpty())
        return;
    TPixel buffer[ChunkPixels];
    ForEachChunk(run.height, [&](int32_t offset, int32_t count) {
        getPixelsVertical(run.left, run.top + offset, count, buffer);
        // offset + i carries the alternation across chunks, counted from the first visible pixel.
        for (int32_t i = 0; i < count; ++i) {
            if (mode == cmContrast)
                buffer[i].data = (buffer[i].data ^ 0x7FFF3Fu) | 0xFF000000u;
            else if (mode == cmBlackWhite)
                buffer[i].data = (offset + i) % 2 == 0 ? 0xFF000000u : 0x00FFFFFFu;
        }
        setPixelsVertical(run.left, run.top + offset, count, buffer);
    });
}

// --- Plain pixel arrays -------------------------------------------------------------------------

void TBaseBitmap::clearPixelOpacity(TPixel* pixels, const uint8_t* mask, int32_t count)
{
    // Only alpha is cleared and the colour bits stay in the pixel. A non-zero mask value, however
    // small, keeps the pixel unchanged.
    for (int32_t i = 0; i < count; ++i)
        if (mask[i] == 0)
            pixels[i].data &= 0x00FFFFFFu;
}

void TBaseBitmap::replacePixels(TPixel* pixels, const TPixel* replacingPixels, const uint8_t* mask, int32_t count)
{
    // The mask is a yes or no choice, not a weight: 1 and 255 both copy the whole pixel, alpha
    // included.
    for (int32_t i = 0; i < count; ++i)
        if (mask[i] != 0)
            pixels[i] = replacingPixels[i];
}

void TBaseBitmap::combinePixelsToOpaquePixels(TPixel* opaqueBasePixels, const TPixel* overlayPixels, int32_t count)
{
    // The base has to be opaque already: its alpha is not considered, and a mixed pixel is stored
    // with alpha 255. That spares the alpha union that combinePixelRun needs for bases of any
    // alpha.
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t alpha = overlayPixels[i].alpha;
        if (alpha == 0)
            continue;
        if (alpha == 255)
            opaqueBasePixels[i] = overlayPixels[i];
        else
            opaqueBasePixels[i].data = 0xFF000000u | MixColor(opaqueBasePixels[i].data, overlayPixels[i].data, alpha);
    }
}
