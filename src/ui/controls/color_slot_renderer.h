#pragma once

#include <QColor>
#include <QImage>

#include <cstdint>

#include "base/pixel_types.h"

// Small drawings of a palette's colours as a row of slots.
class TColorSlotRenderer
{
public:
    TColorSlotRenderer() = delete;

    static constexpr int32_t MinimalBarHeight = 10;
    static constexpr int32_t MinimalSlotWidth = 8;

    // The entries a minimal bar shows: those before the closing run of
    // entries equal to entry 255 (so entry 255 itself never shows); 0 when
    // all entries are equal.
    static int32_t minimalEntryCount(const TRGBTable8& rgbTable);
    // 8 pixels, or (width - 1) div count where 8 would overflow the width.
    static int32_t minimalSlotWidth(int32_t entryCount, int32_t width);
    // Fills width x height with the background, then the shown entries as a
    // row of slots 10 pixels high from the top-left corner. The image is
    // made at least width x height.
    static void renderMinimalTableBar(const TRGBTable8& rgbTable, QImage& image, const QColor& backgroundColor,
                                      int32_t width, int32_t height);
};
