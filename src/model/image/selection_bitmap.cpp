/*
 * Copies selection bits row by row between a mask and a 1-bit bitmap, without converting single
 * pixels.
 */
#include "model/image/selection_bitmap.h"

#include <algorithm>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/bitmap.h"

std::unique_ptr<TBitmap> SelectionTo1BppBitmap(const TBooleanMap& mask)
{
    auto bitmap = std::make_unique<TBitmap>();
    // If either call fails, the unfinished bitmap is freed by its unique_ptr and the caller gets
    // null.
    if (!bitmap->setPixelFormat(pf1bit) || !bitmap->setSize(mask.getWidth(), mask.getHeight()))
        return nullptr;
    TRGBTableEntry black{};
    TRGBTableEntry white{};
    white.red = white.green = white.blue = 255;
    bitmap->setPalette({black, white});
    for (int32_t y = 0; y < mask.getHeight(); ++y)
        mask.getAsBits(0, y, mask.getWidth(), bitmap->scanLine(y));
    return bitmap;
}

bool FillSelectionFrom1BppBitmap(TBooleanMap& mask, const TBitmap& bitmap)
{
    if (bitmap.pixelFormat() != pf1bit)
        return false;
    // Only the shared top-left part is read, so neither side is overrun when the sizes differ.
    const int32_t width = std::min(mask.getWidth(), bitmap.width());
    const int32_t height = std::min(mask.getHeight(), bitmap.height());
    for (int32_t y = 0; y < height; ++y)
        mask.setAsBits(0, y, width, bitmap.scanLine(y));
    return true;
}
