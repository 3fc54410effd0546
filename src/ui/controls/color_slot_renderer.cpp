/*
 * Draws the leading colours of a 256-entry palette as a row of small slots. The number of entries
 * shown is found first, because the slot width depends on it.
 */
#include "ui/controls/color_slot_renderer.h"

#include <QPainter>

#include <algorithm>

int32_t TColorSlotRenderer::minimalEntryCount(const TRGBTable8& rgbTable)
{
    const TRGBTableEntry& last = rgbTable[255];
    // Walks back while the entry before `count` equals entry 255: if entry 3 differs and 4 to 255
    // are equal, the result is 4.
    int32_t count = 255;
    while (count > 0) {
        const TRGBTableEntry& entry = rgbTable[static_cast<size_t>(count - 1)];
        if (entry.red != last.red || entry.green != last.green || entry.blue != last.blue)
            break;
        --count;
    }
    return count;
}

int32_t TColorSlotRenderer::minimalSlotWidth(int32_t entryCount, int32_t width)
{
    // 100 entries in 500 pixels would need 800, so each gets 499 / 100 = 4.
    if (entryCount > 0 && entryCount * MinimalSlotWidth > width)
        return (width - 1) / entryCount;
    return MinimalSlotWidth;
}

void TColorSlotRenderer::renderMinimalTableBar(const TRGBTable8& rgbTable, QImage& image,
                                               const QColor& backgroundColor, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    // The image only grows, so a larger one is reused and its pixels outside width x height stay
    // untouched.
    if (image.isNull() || image.width() < width || image.height() < height)
        image = QImage(std::max(width, image.width()), std::max(height, image.height()), QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width, height, backgroundColor);
    const int32_t count = minimalEntryCount(rgbTable);
    const int32_t slot = minimalSlotWidth(count, width);
    for (int32_t i = 0; i < count; ++i) {
        const TRGBTableEntry& entry = rgbTable[static_cast<size_t>(i)];
        painter.fillRect(i * slot, 0, slot, MinimalBarHeight, QColor(entry.red, entry.green, entry.blue));
    }
}
