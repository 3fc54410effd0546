#pragma once

// TPatternDrawProcessor: the cell grid of pattern drawing. The canvas is
// patternRepeatX x patternRepeatY copies of one cell of patternWidth x
// patternHeight pixels; what is drawn into one cell is copied into all cells.
//
// With a shift the cells of each column (prsmVertical) or each row
// (prsmHorizontal) are moved against those of the column or row before: by
// the cell size divided by shiftDivider when the divider is 2 or more, else
// by shiftValue pixels. Column or row n is shifted n times that amount,
// wrapped into one cell size, so the grid still tiles the canvas; cells cut
// by the canvas edges get their part of every copy.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry_types.h"
#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TProject;

enum TPatternRepeatShiftMode : int32_t { prsmNone, prsmVertical, prsmHorizontal };

// The most cells across or down that the settings dialog offers and a
// project file keeps.
inline constexpr int32_t MaxPatternRepeats = 100;

// The cell size is 0 x 0 until updateSettings sizes the cells.
struct TPatternRepeatSettings
{
    int32_t patternWidth = 0;
    int32_t patternHeight = 0;
    int32_t patternRepeatX = 5;
    int32_t patternRepeatY = 5;
    TPatternRepeatShiftMode shiftMode = prsmNone;
    int32_t shiftValue = 0;
    int32_t shiftDivider = 0;
};

// One cell's piece of a change: the cell, where the piece starts inside it,
// its size and, once split from the frames, its pixels (alpha only when an
// alpha frame was given) and its part of the modification map (when one was
// given).
struct TPatternAttributes
{
    TPatternAttributes();
    ~TPatternAttributes();
    TPatternAttributes(const TPatternAttributes&) = delete;
    TPatternAttributes& operator=(const TPatternAttributes&) = delete;

    TRectangle patternAreaWithinImage;
    TPoint modifiedPixelStartOffset;
    TPoint dataSize;
    std::unique_ptr<TFrame> colorData;
    std::unique_ptr<TFrame> alphaData;
    std::unique_ptr<TBooleanMap> modificationMap;
};
using TPatternAttributesList = std::vector<std::unique_ptr<TPatternAttributes>>;

class TPatternDrawProcessor
{
public:
    const TPatternRepeatSettings& getSettings() const { return FSettings; }
    // Takes the settings (repeat counts below 1 count as 1). The cell is the
    // project's canvas while pattern drawing is off, else the canvas divided by
    // the repeat counts, at least 1 x 1 (a canvas narrower than the repeat
    // count still has cells).
    void updateSettings(const TPatternRepeatSettings& settings, const TProject& project);
    // Takes the settings as they are, cell size included: a grid of its own
    // that no project's canvas sizes (a settings preview).
    void setSettings(const TPatternRepeatSettings& settings) { FSettings = settings; }

    // The top-left corner of the cell that holds pixel (x, y), and that cell.
    TPoint getPatternAreaStart(int32_t x, int32_t y) const;
    TRectangle getPatternArea(int32_t x, int32_t y) const;

    // The pieces of the rectangle, one for each cell it touches, each clipped
    // to the rectangle and to clipTo; no pixels are taken.
    TPatternAttributesList calculateCoveringPatternPositions(const TRectangle& rectangle,
                                                             const TRectangle& clipTo) const;
    // The pieces of the area (clipped to the colour frame) with copies of
    // their pixels and map bits. The alpha frame and the map may be null.
    // Pieces whose copies cannot be had are left out.
    TPatternAttributesList splitToPatternPieces(const TFrame& colorFrame, const TFrame* alphaFrame,
                                                const TBooleanMap* modificationMap,
                                                const TRectangle& modifiedArea) const;

    // Copies what the area holds in each cell it touches into the same place
    // of every cell of the frames, the cells cut by the frame edges included.
    // With a modification map only the pixels whose bit is set are copied. The
    // alpha frame and the map may be null. When writtenAreas is given it
    // receives every rectangle written, the source pieces' own among them.
    void applyPatternRepeat(TFrame* colorFrame, TFrame* alphaFrame, const TBooleanMap* modificationMap,
                            const TRectangle& modifiedArea, std::vector<TRectangle>* writtenAreas = nullptr) const;
    // The same for a selection mask: set and clear bits of the area are copied
    // alike. Without the memory for the work frame the mask stays as it was.
    void applyPatternRepeat(TBooleanMap& selection, const TBooleanMap* modificationMap,
                            const TRectangle& modifiedArea) const;

private:
    // The shift of column (vertical) or row (horizontal) n against cell 0, wrapped into cellSize.
    int32_t shiftOf(int64_t n, int32_t cellSize) const;
    TPoint cellOrigin(int32_t column, int32_t row) const;

    TPatternRepeatSettings FSettings;
};
