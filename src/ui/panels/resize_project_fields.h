#pragma once

// The size fields of the resize dialog without their widgets: the new size
// in the project's unit (pixels, or tiles of a tile-map project), the same
// as percentages of the project's size, and the aspect ratio that couples
// them. Each operation leaves the fields as the dialog shows them.

#include <cstdint>

// The field that has the keyboard focus when a size is multiplied.
enum class TResizeFocus { None, Width, Height };

class TResizeProjectFields
{
public:
    // The largest frame side in pixels.
    static constexpr int32_t MaxSide = 32000;

    // The project's size in pixels and its tile size (1 x 1 without tiles).
    void setProject(int32_t pixelWidth, int32_t pixelHeight, int32_t tileWidth, int32_t tileHeight);

    // Both fields at once; the percentages follow and the ratio is taken.
    void setSize(int32_t newWidth, int32_t newHeight);
    // A size in pixels, in whole tiles for a tile-map project.
    void setSizeInPixels(int32_t pixelWidth, int32_t pixelHeight);
    // As if typed into the field: the coupled side follows.
    void setWidth(int32_t value);
    void setHeight(int32_t value);
    // Pixels added, rounded up to whole tiles.
    void addWidth(int32_t pixels);
    void addHeight(int32_t pixels);

    // The user's edits of each field.
    void widthChanged();
    void heightChanged();
    void widthPercentChanged();
    void heightPercentChanged();
    void setKeepAspectRatio(bool keep);

    // The focused side times the factor; without a focused side the larger
    // one while the ratio is kept. False when there is no side to act on.
    bool multiply(double factor, TResizeFocus focus);

    // The size the fields give can be confirmed: each side from 1 to its maximum.
    bool canConfirm() const;
    // The largest sides in the fields' unit.
    int32_t maximumWidth() const { return MaxSide / FTileWidth; }
    int32_t maximumHeight() const { return MaxSide / FTileHeight; }
    int32_t pixelWidth() const { return width * FTileWidth; }
    int32_t pixelHeight() const { return height * FTileHeight; }
    bool isProjectSize() const { return pixelWidth() == FPixelWidth && pixelHeight() == FPixelHeight; }

    int32_t width = 128;
    int32_t height = 128;
    int32_t widthPercent = 1;
    int32_t heightPercent = 1;
    bool keepAspectRatio = false;
    double aspectRatio = 1.0;

private:
    void takeAspectRatio();
    void recomputePercentages();
    // The project's size in the fields' unit.
    int32_t unitWidth() const { return FPixelWidth / FTileWidth; }
    int32_t unitHeight() const { return FPixelHeight / FTileHeight; }

    int32_t FPixelWidth = 1;
    int32_t FPixelHeight = 1;
    int32_t FTileWidth = 1;
    int32_t FTileHeight = 1;
};
