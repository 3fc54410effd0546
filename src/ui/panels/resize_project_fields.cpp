/*
 * Keeps a new size, its percentages of the project's size and a width-to-height ratio consistent
 * with one another. The project has to be set first, because the percentages and tile conversions
 * divide by its numbers. Edits of a side or a percentage then derive the coupled side from the
 * stored ratio, which is retaken only when both sides are set together or coupling is switched on.
 */
#include "ui/panels/resize_project_fields.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves away from zero.
int32_t Rounded(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

int32_t PercentOf(int32_t value, int32_t whole)
{
    // An empty whole gives 0 instead of a division by zero; 64 of 128 gives 50.
    return whole > 0 ? Rounded(value * 100.0 / whole) : 0;
}

int32_t TilesFor(int32_t pixels, int32_t tileSize)
{
    // Dividing as double keeps the fraction for ceil: 10 pixels at tile size 8 are 1.25, so 2
    // tiles.
    return static_cast<int32_t>(std::ceil(static_cast<double>(pixels) / tileSize));
}

} // namespace

void TResizeProjectFields::setProject(int32_t pixelWidth, int32_t pixelHeight, int32_t tileWidth, int32_t tileHeight)
{
    FPixelWidth = pixelWidth;
    FPixelHeight = pixelHeight;
    // At least 1, since every conversion to tiles divides by it.
    FTileWidth = std::max(1, tileWidth);
    FTileHeight = std::max(1, tileHeight);
}

void TResizeProjectFields::setSize(int32_t newWidth, int32_t newHeight)
{
    width = newWidth;
    height = newHeight;
    recomputePercentages();
    takeAspectRatio();
}

void TResizeProjectFields::setSizeInPixels(int32_t pixelWidth, int32_t pixelHeight)
{
    // Integer division drops a partial tile: 100 pixels at tile size 16 become 6.
    setSize(pixelWidth / FTileWidth, pixelHeight / FTileHeight);
}

void TResizeProjectFields::setWidth(int32_t value)
{
    if (value != width) {
        width = value;
        widthChanged();
    }
    recomputePercentages();
}

void TResizeProjectFields::setHeight(int32_t value)
{
    if (value != height) {
        height = value;
        heightChanged();
    }
    recomputePercentages();
}

void TResizeProjectFields::addWidth(int32_t pixels)
{
    setWidth(width + TilesFor(pixels, FTileWidth));
}

void TResizeProjectFields::addHeight(int32_t pixels)
{
    setHeight(height + TilesFor(pixels, FTileHeight));
}

void TResizeProjectFields::widthChanged()
{
    // The ratio is 0 after a size of width 0 was taken, and dividing by it must not happen.
    if (keepAspectRatio && aspectRatio > 0)
        height = Rounded(width / aspectRatio);
    // The percentages show what the fields hold, not a size typed before.
    recomputePercentages();
}

void TResizeProjectFields::heightChanged()
{
    if (keepAspectRatio)
        width = Rounded(height * aspectRatio);
    recomputePercentages();
}

void TResizeProjectFields::widthPercentChanged()
{
    // The product is formed in 64 bits and the result truncated: 50 % of 125 gives 62. The typed
    // percentage itself stays as entered.
    width = static_cast<int32_t>(int64_t{widthPercent} * unitWidth() / 100);
    if (keepAspectRatio && aspectRatio > 0) {
        height = Rounded(width / aspectRatio);
        heightPercent = PercentOf(height, unitHeight());
    }
}

void TResizeProjectFields::heightPercentChanged()
{
    height = static_cast<int32_t>(int64_t{heightPercent} * unitHeight() / 100);
    if (keepAspectRatio) {
        width = Rounded(height * aspectRatio);
        widthPercent = PercentOf(width, unitWidth());
    }
}

void TResizeProjectFields::setKeepAspectRatio(bool keep)
{
    keepAspectRatio = keep;
    if (keep)
        takeAspectRatio();
}

bool TResizeProjectFields::multiply(double factor, TResizeFocus focus)
{
    if (focus == TResizeFocus::None) {
        if (!keepAspectRatio)
            return false;
        // Equal sides count as height.
        focus = width > height ? TResizeFocus::Width : TResizeFocus::Height;
    }
    if (focus == TResizeFocus::Width)
        setWidth(Rounded(width * factor));
    else
        setHeight(Rounded(height * factor));
    return true;
}

bool TResizeProjectFields::canConfirm() const
{
    // Multiplied in 64 bits so that a huge typed size cannot wrap around below the limit.
    return width > 0 && height > 0 && int64_t{width} * FTileWidth <= MaxSide &&
           int64_t{height} * FTileHeight <= MaxSide;
}

void TResizeProjectFields::takeAspectRatio()
{
    aspectRatio = height != 0 ? static_cast<double>(width) / height : 1.0;
}

void TResizeProjectFields::recomputePercentages()
{
    widthPercent = PercentOf(width, unitWidth());
    heightPercent = PercentOf(height, unitHeight());
}
