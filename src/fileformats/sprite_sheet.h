#pragma once

// Sprite sheets: the frames of an animation side by side in one image, cell
// by cell, row by row, without spacing. Frame k of the placed range lies in
// column k mod columns and row k div columns.
//
// TBaseSpriteSheet holds the grid; TSpriteSheet composes indexed sheet images
// from frame planes and splits them back; TSpriteSheet32 places 32-bit frame
// images into a 32-bit sheet.

#include <cstdint>

class TBaseBitmap;
class TFrame;
class TFramePlanes;

class TBaseSpriteSheet
{
public:
    // A sheet is never wider than a frame may be, so it can always be made.
    static constexpr int32_t MaxSheetWidth = 32000;

    TBaseSpriteSheet(int32_t frameWidth, int32_t frameHeight);

    // The grid for numFrames frames in the wanted rows (at least 1). A grid
    // wider than MaxSheetWidth keeps as many columns as fit and takes the rows
    // it then needs. The last row may be partly empty.
    void setSizeByRows(int32_t numFrames, int32_t rows);
    // The grid read from a sheet's side file, as it is.
    void setGrid(int32_t numFrames, int32_t columns, int32_t rows);

    int32_t getWidth() const;
    int32_t getHeight() const;
    int32_t rows() const { return FRows; }
    int32_t columns() const { return FColumns; }
    int32_t frameCount() const { return FFrameCount; }
    int32_t frameWidth() const { return FFrameWidth; }
    int32_t frameHeight() const { return FFrameHeight; }

    // numRows at once when it is at least 1 and divides numFrames; otherwise
    // the rows the user confirms in the layout dialog, 0 when cancelled.
    static int32_t requestFrameRowsByDialog(int32_t numFrames, int32_t numRows);

protected:
    int32_t FRows = 0;
    int32_t FColumns = 0;
    int32_t FFrameCount = 0;
    int32_t FFrameWidth = 0;
    int32_t FFrameHeight = 0;
};

class TSpriteSheet : public TBaseSpriteSheet
{
public:
    // The cells have the planes' size; the planes stay the caller's.
    explicit TSpriteSheet(TFramePlanes& framePlanes);

    // Sizes the sheet frames to the sheet and copies frames startFrame ..
    // startFrame + frameCount - 1 into the cells; empty cells hold index 0.
    // planeRestriction: bit 0 colour, bit 1 alpha, 0 both. A sheet frame may
    // be none. False when a sheet frame cannot be sized.
    bool applyFramesToSheet(TFrame* colorSheet, TFrame* alphaSheet, int32_t planeRestriction, int32_t startFrame);
    // Fills frames startFrame .. of the planes from the cells, each with the
    // sheet's colour table. Cells reaching past the sheet image keep what
    // lies outside it.
    void readFramesFromSheet(const TFrame* colorSheet, const TFrame* alphaSheet, int32_t startFrame);

private:
    TFramePlanes& FFramePlanes;
};

class TSpriteSheet32 : public TBaseSpriteSheet
{
public:
    using TBaseSpriteSheet::TBaseSpriteSheet;

    // Replaces the cell of frameIndex (0-based) by the whole frame image.
    void applyFrameToSheet(TBaseBitmap& sheet, const TBaseBitmap& trueColorFrame, int32_t frameIndex) const;
};
