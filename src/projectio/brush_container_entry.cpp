/*
 * Holds a private copy of one brush and draws it as a square thumbnail. Storing and swapping clone
 * the caller's brush and then redraw: updateThumbnail fills the background, turns the current
 * frame into pixels with alpha, scales them to the area from CalculateBrushThumbnailArea and
 * blends them in. Settings and project colour are read through pointers at each redraw, so a
 * change shows only after the next one.
 */
#include "projectio/brush_container_entry.h"

#include <algorithm>

#include "core/preferences.h"
#include "model/image/bitmap_scaling.h"
#include "model/paint/bitmap_brush.h"

namespace {

// The preferences keep colours as 0xAARRGGBB; the thumbnail shows them opaque.
TPixel Opaque(uint32_t argb)
{
    return TPixel::fromDword(argb | 0xFF000000u);
}

constexpr int32_t PatternCellSize = 8;

} // namespace

// Puts a checkerboard beneath what the bitmap already shows, weighted by each pixel's alpha, and
// leaves it opaque.
void ApplyTransparencyPattern(TBaseBitmap& bitmap, TPixel color1, TPixel color2, int32_t cellSize)
{
    // A cell size of 0 would divide by zero below.
    const int32_t cell = std::max(1, cellSize);
    std::vector<TPixel> row(static_cast<size_t>(std::max(0, bitmap.getWidth())));
    for (int32_t y = 0; y < bitmap.getHeight(); ++y) {
        bitmap.getPixels(0, y, bitmap.getWidth(), row.data());
        for (int32_t x = 0; x < bitmap.getWidth(); ++x) {
            TPixel& pixel = row[static_cast<size_t>(x)];
            // With cells of 8, the pixel at (10, 3) lies in column 1, row 0; the sum is odd, so it
            // gets color2.
            const TPixel under = ((x / cell + y / cell) % 2 == 0) ? color1 : color2;
            const uint32_t a = pixel.alpha;
            const auto mix = [a](uint8_t over, uint8_t back) {
                // The 127 rounds to nearest instead of down. 200 over 100 with alpha 128 gives
                // (25600 + 12700 + 127) / 255 = 150.
                return static_cast<uint8_t>((over * a + back * (255 - a) + 127) / 255);
            };
            pixel.red = mix(pixel.red, under.red);
            pixel.green = mix(pixel.green, under.green);
            pixel.blue = mix(pixel.blue, under.blue);
            pixel.alpha = 255;
        }
        bitmap.setPixels(0, y, bitmap.getWidth(), row.data());
    }
}

// Fits the brush into the square with its proportions kept, and centres it. A 120x40 brush in a 60
// square scales by 0.5 to 60x20 at (0, 20). Both brush sides must be above 0, which
// updateThumbnail checks first.
TRectangle CalculateBrushThumbnailArea(int32_t brushWidth, int32_t brushHeight, int32_t thumbnailSize, bool autoZoom)
{
    double scale = std::min(static_cast<double>(thumbnailSize) / brushWidth,
                            static_cast<double>(thumbnailSize) / brushHeight);
    if (!autoZoom && scale > 1)
        scale = 1;
    // A very long brush keeps at least one pixel: 600x2 in a 60 square would otherwise get height
    // 0.
    const int32_t width = std::max(1, static_cast<int32_t>(brushWidth * scale));
    const int32_t height = std::max(1, static_cast<int32_t>(brushHeight * scale));
    return TRectangle::fromValues((thumbnailSize - width) / 2, (thumbnailSize - height) / 2, width, height);
}

TBrushContainerEntry::TBrushContainerEntry(const TBrushContainerPreferences* settings,
                                           const TPixel* projectBackgroundColor, bool lastEntry)
    : FSettings(settings), FProjectBackgroundColor(projectBackgroundColor), FLastEntry(lastEntry)
{
}

TBrushContainerEntry::~TBrushContainerEntry() = default;

// Only the width is compared, as the thumbnail is square. The picture is not redrawn here.
void TBrushContainerEntry::resize(int32_t newSize)
{
    if (FVisible && FThumbnail.getWidth() != newSize)
        FThumbnail.resize(newSize, newSize, true);
}

bool TBrushContainerEntry::storeBrush(const TBitmapBrush& brush)
{
    // Cloned first, so a failed copy leaves the old brush in the slot.
    std::unique_ptr<TBitmapBrush> copy = brush.clone();
    if (!copy)
        return false;
    FBrush = std::move(copy);
    updateThumbnail();
    return true;
}

// An empty slot counts as success and leaves `brush` as it was.
bool TBrushContainerEntry::getBrush(TBitmapBrush& brush) const
{
    return FBrush == nullptr || brush.assign(*FBrush);
}

bool TBrushContainerEntry::swapBrush(TBitmapBrush& brush)
{
    // The copy must be taken before `assign` overwrites the caller's brush. If the assignment
    // fails, the slot still has its own brush.
    std::unique_ptr<TBitmapBrush> copy = brush.clone();
    if (!copy)
        return false;
    if (FBrush != nullptr && !brush.assign(*FBrush))
        return false;
    FBrush = std::move(copy);
    updateThumbnail();
    return true;
}

void TBrushContainerEntry::updateThumbnail()
{
    if (FBrush == nullptr || !FVisible)
        return;
    const int32_t side = FThumbnail.getWidth();
    if (side <= 0 || FBrush->width() <= 0 || FBrush->height() <= 0)
        return;
    const TFrame* color = FBrush->getCurrentFrame(fctIndexedColor);
    const TFrame* alpha = FBrush->isAlphaEnabled() ? FBrush->getCurrentFrame(fctAlpha) : nullptr;
    if (color == nullptr)
        return;
    const bool pattern = FSettings->backgroundType == bcbtPattern;
    // Starts fully transparent, so that the alpha left after blending tells
    // ApplyTransparencyPattern where the pattern shows through.
    if (pattern)
        FThumbnail.fill(TPixel::fromDword(0));
    else if (FSettings->backgroundType == bcbtProjectBackground)
        FThumbnail.fill(TPixel::fromDword(FProjectBackgroundColor->data | 0xFF000000u));
    else
        FThumbnail.fill(Opaque(FSettings->backgroundColor));

    TBaseBitmap picture;
    if (!picture.resize(color->width(), color->height(), false))
        return;
    const TRGBTable8& table = *color->getRgbTablePtr();
    std::vector<TPixel> row(static_cast<size_t>(color->width()));
    for (int32_t y = 0; y < color->height(); ++y) {
        for (int32_t x = 0; x < color->width(); ++x) {
            const uint8_t index = color->getPixel(x, y);
            const TRGBTableEntry& entry = table[index];
            uint8_t level = index == FBrush->transparentColor() ? 0 : 255;
            // An alpha plane replaces the transparent colour test altogether. Its pixels are
            // indices too, and the red value of their table entry is the opacity.
            if (alpha != nullptr)
                level = (*alpha->getRgbTablePtr())[alpha->getPixel(x, y)].red;
            TPixel& pixel = row[static_cast<size_t>(x)];
            pixel.red = entry.red;
            pixel.green = entry.green;
            pixel.blue = entry.blue;
            pixel.alpha = level;
        }
        picture.setPixels(0, y, color->width(), row.data());
    }
    const TRectangle area = CalculateBrushThumbnailArea(color->width(), color->height(), side, FSettings->autoZoom);
    TBaseBitmap scaled;
    if (!scaled.resize(area.width, area.height, true))
        return;
    const TRectangle whole = TRectangle::fromValues(0, 0, area.width, area.height);
    // Shrinking on either side averages through the kernel; otherwise nearest pixels keep enlarged
    // brushes sharp.
    if (area.width < color->width() || area.height < color->height())
        StretchWithKernel(scaled, whole, picture, picture.getSizeAsRectangle(), rkLinear);
    else
        StretchNearest(scaled, whole, picture, picture.getSizeAsRectangle());
    FThumbnail.combinePixels(area.left, area.top, area.width, area.height, scaled, 0, 0, 255);
    if (pattern)
        ApplyTransparencyPattern(FThumbnail, Opaque(Preferences.transparencyPatternColor1),
                                 Opaque(Preferences.transparencyPatternColor2), PatternCellSize);
}
