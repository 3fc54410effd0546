#pragma once

// One slot of a brush container: an optional stored brush and a square
// 32-bit thumbnail of it, drawn with the owning container's settings.

#include <memory>

#include "base/pixel_types.h"
#include "core/preference_records.h"
#include "model/image/base_bitmap.h"

class TBitmapBrush;

// Lays a checkerboard of two colours (cells of `cellSize` pixels) under the
// semi-transparent pixels of the bitmap, leaving it opaque.
void ApplyTransparencyPattern(TBaseBitmap& bitmap, TPixel color1, TPixel color2, int32_t cellSize);

// Where a brush of that size lands in a thumbnail of side `thumbnailSize`:
// the scaled size (never below 1) and the top-left corner, centred; scale
// above 1 only with autoZoom.
TRectangle CalculateBrushThumbnailArea(int32_t brushWidth, int32_t brushHeight, int32_t thumbnailSize,
                                       bool autoZoom);

class TBrushContainerEntry
{
public:
    // Empty and visible; the settings and colour belong to the container.
    TBrushContainerEntry(const TBrushContainerPreferences* settings, const TPixel* projectBackgroundColor,
                         bool lastEntry);
    ~TBrushContainerEntry();
    TBrushContainerEntry(const TBrushContainerEntry&) = delete;
    TBrushContainerEntry& operator=(const TBrushContainerEntry&) = delete;

    bool lastEntry() const { return FLastEntry; }
    bool visible() const { return FVisible; }
    void setVisible(bool value) { FVisible = value; }
    bool isEmpty() const { return FBrush == nullptr; }
    // None for an empty slot.
    const TBitmapBrush* brush() const { return FBrush.get(); }
    const TBaseBitmap& thumbnail() const { return FThumbnail; }

    // Resizes a visible slot's thumbnail to newSize x newSize.
    void resize(int32_t newSize);
    // Stores a copy; false, nothing changed, when it cannot be made.
    bool storeBrush(const TBitmapBrush& brush);
    // Copies the stored brush into `brush`; an empty slot changes nothing and answers true.
    bool getBrush(TBitmapBrush& brush) const;
    // Exchanges the stored brush with `brush` (an empty slot takes a copy and
    // leaves `brush` as it is); false, nothing changed, when a copy fails.
    bool swapBrush(TBitmapBrush& brush);
    void updateThumbnail();

private:
    const TBrushContainerPreferences* FSettings;
    const TPixel* FProjectBackgroundColor;
    bool FLastEntry;
    bool FVisible = true;
    std::unique_ptr<TBitmapBrush> FBrush;
    TBaseBitmap FThumbnail;
};
