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
    for (int32_t i = 0; i < 256; ++i) {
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

void TLayerRowSource::read(int32_t x, int32_t y, int32_t count, TPixel* pixels) const
{
    const int64_t offset = int64_t(y) * FWidth + x;
    const uint8_t* colors = FColors + offset;
    uint32_t* out = &pixels[0].data;
    if (FAlpha == nullptr) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = FColorBits[colors[i]];
        return;
    }
    const uint8_t* alpha = FAlpha + offset;
    for (int32_t i = 0; i < count; ++i)
        out[i] = FColorBits[colors[i]] | FAlphaBits[alpha[i]];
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
