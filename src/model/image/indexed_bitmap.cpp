/*
 * Presents 8-bit indexed pixel planes as 32-bit pixels that are looked up at the moment of
 * reading. Setting a source stores borrowed plane pointers with their size, and setting a palette
 * rebuilds the 256-entry tables the reads depend on. A run read goes through clipRun, which cuts
 * it to the source, and then through a table look-up for the entries that are left. The look-up
 * tables hold finished alpha and colour bits, so a change of palette or transparent index has no
 * effect until they are rebuilt.
 */
#include "model/image/indexed_bitmap.h"

#include <algorithm>

#include "base/cpu_dispatch.h"
#include "model/image/frame.h"

namespace {

// One pixel per index pair: two table look-ups joined by an OR. Built for
// each instruction set (gathers from AVX2 on), chosen when the program loads.
TESSARY_CPU_CLONES
void LookUpColorAndAlpha(uint32_t* target, const uint8_t* colors, const uint8_t* alphas,
                         const uint32_t* rgbValues, const uint32_t* alphaBits, int32_t length)
{
    // The look-ups need no range check: an index is one byte and both tables hold 256 entries.
    for (int32_t i = 0; i < length; ++i)
        target[i] = alphaBits[alphas[i]] | rgbValues[colors[i]];
}

// Leaves the top byte 0 so that callers can OR the alpha in. Red 0x12, green 0x34 and blue 0x56
// give 0x00123456.
uint32_t PackRgb(const TRGBTableEntry& entry)
{
    return uint32_t{entry.red} << 16 | uint32_t{entry.green} << 8 | entry.blue;
}

// Readers treat the bytes from here as rows of exactly width() bytes, one after the other with no
// padding, because clipRun computes y * width + x.
const uint8_t* PixelBytesOf(const TFrame& frame)
{
    return frame.picture().getPointer(0);
}

bool SameSize(const TFrame& a, const TFrame& b)
{
    return a.width() == b.width() && a.height() == b.height();
}

} // namespace

TByteArray8 AlphaLevelsOf(const TFrame& alphaFrame)
{
    TByteArray8 levels{};
    const TRGBTable8& table = *alphaFrame.getRgbTablePtr();
    for (int32_t i = 0; i < 256; ++i)
        levels[i] = table[i].red;
    return levels;
}

// ---------------------------------------------------------------------------
// TIndexedBitmapAdapter
// ---------------------------------------------------------------------------

void TIndexedBitmapAdapter::setSource(const uint8_t* sourceBitmap, int32_t width, int32_t height)
{
    const bool usable = sourceBitmap != nullptr && width > 0 && height > 0;
    // A refused source leaves a null pointer and a size of 0 by 0 together, so the view reports
    // itself as empty and clipRun rejects every run.
    FSourceBitmap = usable ? sourceBitmap : nullptr;
    FSourceBitmapWidth = usable ? width : 0;
    FSourceBitmapHeight = usable ? height : 0;
}

// With a width of 10, the run x = -3, y = 2, count = 8 gives first = 0 and end = 5, so skip = 3,
// length = 5 and offset = 20. The outputs are not written when the result is false.
bool TIndexedBitmapAdapter::clipRun(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length,
                                    int64_t& offset) const
{
    if (FSourceBitmap == nullptr || count <= 0 || y < 0 || y >= FSourceBitmapHeight)
        return false;
    const int64_t first = std::max<int64_t>(x, 0);
    // Added in 64 bits, since x + count can exceed the 32-bit range.
    const int64_t end = std::min<int64_t>(int64_t{x} + count, FSourceBitmapWidth);
    // Catches runs that lie wholly beside the row: x = 12 at width 10 gives first = 12 and end =
    // 10.
    if (end <= first)
        return false;
    skip = static_cast<int32_t>(first - x);
    length = static_cast<int32_t>(end - first);
    offset = int64_t{y} * FSourceBitmapWidth + first;
    return true;
}

// ---------------------------------------------------------------------------
// TIndexedBitmapSimpleTransparency
// ---------------------------------------------------------------------------

TIndexedBitmapSimpleTransparency::TIndexedBitmapSimpleTransparency()
{
    // Feeds the member table through its own setter, so that FRgbaMap agrees with FRGBTable from
    // the start.
    setColorPalette(FRGBTable);
}

TIndexedBitmapSimpleTransparency::TIndexedBitmapSimpleTransparency(const TFrame& sourceFrame,
                                                                   int32_t transparentColor)
    : TIndexedBitmapAdapter(NoPixelBlock{})
{
    setDataSource(sourceFrame, transparentColor);
}

void TIndexedBitmapSimpleTransparency::setDataSource(const uint8_t* sourceBitmap, int32_t sourceBitmapWidth,
                                                     int32_t sourceBitmapHeight, const TRGBTable8& rgbTable,
                                                     int32_t transparentColor)
{
    setSource(sourceBitmap, sourceBitmapWidth, sourceBitmapHeight);
    // Must be stored before setColorPalette runs, which writes the transparent index into
    // FRgbaMap.
    FTransparentColor = transparentColor;
    setColorPalette(rgbTable);
}

void TIndexedBitmapSimpleTransparency::setDataSource(const TFrame& sourceFrame, int32_t transparentColor)
{
    setDataSource(sourceFrame, *sourceFrame.getRgbTablePtr(), transparentColor);
}

void TIndexedBitmapSimpleTransparency::setDataSource(const TFrame& sourceFrame, const TRGBTable8& rgbTable,
                                                     int32_t transparentColor)
{
    setDataSource(PixelBytesOf(sourceFrame), sourceFrame.width(), sourceFrame.height(), rgbTable,
                  transparentColor);
}

void TIndexedBitmapSimpleTransparency::setColorPalette(const TRGBTable8& rgbTable)
{
    FRGBTable = rgbTable;
    for (int32_t i = 0; i < 256; ++i)
        FRgbaMap[i].data = 0xFF000000u | PackRgb(FRGBTable[i]);
    // The range test lets -1 stand for no transparent index and keeps other values from writing
    // outside the map. Only the alpha is cleared, so the colour stays: 0xFF123456 becomes
    // 0x00123456.
    if (FTransparentColor >= 0 && FTransparentColor <= 255)
        FRgbaMap[FTransparentColor].data &= 0x00FFFFFFu;
}

void TIndexedBitmapSimpleTransparency::getPixel(int32_t x, int32_t y, TPixel& pixel) const
{
    getPixels(x, y, 1, &pixel);
}

void TIndexedBitmapSimpleTransparency::getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    int32_t skip = 0;
    int32_t length = 0;
    int64_t offset = 0;
    if (pixels == nullptr || !clipRun(x, y, pixelCount, skip, length, offset))
        return;
    const uint8_t* indexes = FSourceBitmap + offset;
    // Skipping the clipped entries keeps pixels[i] in step with column x + i, even when the run
    // starts left of the source.
    TPixel* target = pixels + skip;
    for (int32_t i = 0; i < length; ++i)
        target[i] = FRgbaMap[indexes[i]];
}

// ---------------------------------------------------------------------------
// TIndexedBitmapAlphaTransparency
// ---------------------------------------------------------------------------

TIndexedBitmapAlphaTransparency::TIndexedBitmapAlphaTransparency()
{
    // FAlphaBits starts out as zeros, but level 0 has to map to TransparentPixel, so the table is
    // built once here.
    setAlphaPalette(FAlphaTable);
}

TIndexedBitmapAlphaTransparency::TIndexedBitmapAlphaTransparency(const TFrame& colorFrame,
                                                                 const TFrame& alphaFrame)
{
    setDataSource(colorFrame, alphaFrame, *colorFrame.getRgbTablePtr());
}

void TIndexedBitmapAlphaTransparency::setDataSource(const uint8_t* sourceBitmap, const uint8_t* sourceAlpha,
                                                    int32_t sourceBitmapWidth, int32_t sourceBitmapHeight,
                                                    const TRGBTable8& rgbTable, const TByteArray8& alphaTable)
{
    // Without alpha bytes there is nothing to read either.
    setSource(sourceAlpha != nullptr ? sourceBitmap : nullptr, sourceBitmapWidth, sourceBitmapHeight);
    // Tests the stored pointer, not the argument, so a refused size clears the alpha plane too.
    // getPixels relies on both planes being set or null together, as clipRun checks only
    // FSourceBitmap.
    FSourceAlpha = FSourceBitmap != nullptr ? sourceAlpha : nullptr;
    setColorPalette(rgbTable);
    setAlphaPalette(alphaTable);
}

void TIndexedBitmapAlphaTransparency::setDataSource(const TFrame& colorFrame, const TFrame& alphaFrame,
                                                    const TRGBTable8& rgbTable)
{
    // Both planes are read at one offset, so they must have one layout.
    const bool matching = SameSize(colorFrame, alphaFrame);
    // On a mismatch the null planes lead to an empty view, while both palettes are still taken
    // over.
    setDataSource(matching ? PixelBytesOf(colorFrame) : nullptr, matching ? PixelBytesOf(alphaFrame) : nullptr,
                  colorFrame.width(), colorFrame.height(), rgbTable, AlphaLevelsOf(alphaFrame));
}

void TIndexedBitmapAlphaTransparency::setColorPalette(const TRGBTable8& rgbTable)
{
    FRgbTable = rgbTable;
    for (int32_t i = 0; i < 256; ++i)
        FRgbValues[i] = PackRgb(FRgbTable[i]);
}

void TIndexedBitmapAlphaTransparency::setAlphaPalette(const TByteArray8& alphaTable)
{
    FAlphaTable = alphaTable;
    // Level 0x80 becomes 0x80000000, which turns colour 0x00123456 into 0x80123456. Level 0 sets
    // all colour bits instead, so the OR gives 0x00FFFFFF for any colour.
    for (int32_t i = 0; i < 256; ++i)
        FAlphaBits[i] = FAlphaTable[i] != 0 ? uint32_t{FAlphaTable[i]} << 24 : TransparentPixel;
}

void TIndexedBitmapAlphaTransparency::getPixel(int32_t x, int32_t y, TPixel& pixel) const
{
    getPixels(x, y, 1, &pixel);
}

void TIndexedBitmapAlphaTransparency::getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const
{
    int32_t skip = 0;
    int32_t length = 0;
    int64_t offset = 0;
    if (pixels == nullptr || !clipRun(x, y, pixelCount, skip, length, offset))
        return;
    const uint8_t* colors = FSourceBitmap + offset;
    const uint8_t* alphas = FSourceAlpha + offset;
    const uint32_t* rgbValues = FRgbValues.data();
    const uint32_t* alphaBits = FAlphaBits.data();
    // Writing the run through the first pixel's data member relies on a TPixel being exactly one
    // 32-bit value.
    LookUpColorAndAlpha(&pixels[skip].data, colors, alphas, rgbValues, alphaBits, length);
}
