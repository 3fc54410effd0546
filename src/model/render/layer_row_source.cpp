#include "model/render/layer_row_source.h"

#include <algorithm>

#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"

namespace
{
constexpr int32_t ChunkPixels = 2048;

uint32_t PackRgb(const TRGBTableEntry& entry)
{
    return uint32_t(entry.red) << 16 | uint32_t(entry.green) << 8 | entry.blue;
}
} // namespace

TLayerRowSource TLayerRowSource::simple(const TFrame& colorFrame, const TRGBTable8& table, int32_t transparentColor)
{
    TLayerRowSource source;
    source.FColors = colorFrame.picture().getPointer();
    source.FWidth = colorFrame.width();
    source.FHeight = colorFrame.height();
    for (int32_t i = 0; i < 256; ++i)
        source.FColorBits[i] = 0xFF000000u | PackRgb(table[i]);
    if (transparentColor >= 0 && transparentColor <= 255) {
        source.FColorBits[transparentColor] &= 0x00FFFFFFu;
        source.FSkipByte = transparentColor;
    }
    return source;
}

TLayerRowSource TLayerRowSource::withAlpha(const TFrame& colorFrame, const TFrame& alphaFrame,
                                           const TRGBTable8& table)
{
    TLayerRowSource source;
    if (alphaFrame.width() != colorFrame.width() || alphaFrame.height() != colorFrame.height())
        return source;
    source.FColors = colorFrame.picture().getPointer();
    source.FAlpha = alphaFrame.picture().getPointer();
    source.FWidth = colorFrame.width();
    source.FHeight = colorFrame.height();
    const TByteArray8 levels = AlphaLevelsOf(alphaFrame);
    source.FAlphaIsLevel = true;
    for (int32_t i = 0; i < 256; ++i) {
        source.FAlphaIsLevel = source.FAlphaIsLevel && levels[i] == i;
        source.FColorBits[i] = PackRgb(table[i]);
        source.FAlphaBits[i] = uint32_t(levels[i]) << 24;
        if (levels[i] == 0 && source.FSkipByte < 0)
            source.FSkipByte = i;
    }
    return source;
}

TLayerRowSource TLayerRowSource::forLayerFrame(const TFrame* colorFrame, const TFrame* alphaFrame,
                                               const TRGBTable8& table, bool alphaEnabled,
                                               TPlaneTypeSet visiblePlanes, int32_t transparentColor)
{
    if (colorFrame == nullptr)
        return TLayerRowSource();
    if (!alphaEnabled)
        return simple(*colorFrame, table, transparentColor);
    if (!visiblePlanes.contains(fctIndexedColor)) {
        // The alpha plane alone: its gray levels, opaque.
        if (alphaFrame == nullptr)
            return TLayerRowSource();
        return simple(*alphaFrame, *alphaFrame->getRgbTablePtr(), -1);
    }
    if (!visiblePlanes.contains(fctAlpha))
        return simple(*colorFrame, table, -1);
    if (alphaFrame == nullptr)
        return simple(*colorFrame, table, transparentColor);
    return withAlpha(*colorFrame, *alphaFrame, table);
}

namespace
{
// Reading is most of the time of composing indexed layers: the loops are
// built for AVX2 (gathers) and plain x86-64, chosen at load time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define TESSARY_ROW_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TESSARY_ROW_CLONES
#endif

TESSARY_ROW_CLONES
void ReadThroughTable(const uint8_t* colors, const uint32_t* table, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = table[colors[i]];
}

TESSARY_ROW_CLONES
void ReadWithAlphaTable(const uint8_t* colors, const uint8_t* alpha, const uint32_t* colorBits,
                        const uint32_t* alphaBits, int32_t count, uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = colorBits[colors[i]] | alphaBits[alpha[i]];
}

TESSARY_ROW_CLONES
void ReadWithAlphaLevels(const uint8_t* colors, const uint8_t* alpha, const uint32_t* colorBits, int32_t count,
                         uint32_t* out)
{
    for (int32_t i = 0; i < count; ++i)
        out[i] = colorBits[colors[i]] | uint32_t(alpha[i]) << 24;
}
} // namespace

void TLayerRowSource::read(int32_t x, int32_t y, int32_t count, TPixel* pixels) const
{
    const int64_t offset = int64_t(y) * FWidth + x;
    const uint8_t* colors = FColors + offset;
    uint32_t* out = &pixels[0].data;
    if (FAlpha == nullptr)
        ReadThroughTable(colors, FColorBits.data(), count, out);
    else if (FAlphaIsLevel)
        ReadWithAlphaLevels(colors, FAlpha + offset, FColorBits.data(), count, out);
    else
        ReadWithAlphaTable(colors, FAlpha + offset, FColorBits.data(), FAlphaBits.data(), count, out);
}

void TLayerRowSource::combineInto(TBaseBitmap& target, const TRectangle& sourceArea, int32_t destX, int32_t destY,
                                  int32_t opacity) const
{
    if (!isValid())
        return;
    TRectangle source = sourceArea;
    TRectangle dest = TRectangle::fromValues(destX, destY, sourceArea.width, sourceArea.height);
    source.clipAndDelta(dest, TRectangle::fromValues(0, 0, FWidth, FHeight));
    dest.clipAndDelta(source, TRectangle::fromValues(0, 0, target.getWidth(), target.getHeight()));
    if (source.isEmpty() || dest.isEmpty())
        return;
    TPixel buffer[ChunkPixels];
    for (int32_t row = 0; row < source.height; ++row)
        forEachVisibleRun(source.left, source.top + row, source.width, [&](int32_t offset, int32_t length) {
            for (int32_t done = 0; done < length; done += ChunkPixels) {
                const int32_t count = std::min(ChunkPixels, length - done);
                read(source.left + offset + done, source.top + row, count, buffer);
                target.combinePixels(dest.left + offset + done, dest.top + row, count, buffer, opacity);
            }
        });
}
