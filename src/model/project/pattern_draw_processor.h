#pragma once

// TPatternDrawProcessor: the cell grid of pattern drawing. The canvas is
// patternRepeatX x patternRepeatY copies of one cell of patternWidth x
// patternHeight pixels; what is drawn into one cell is copied into all cells.

#include <cstdint>

#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TProject;

enum TPatternRepeatShiftMode : int32_t { prsmNone, prsmVertical, prsmHorizontal };

struct TPatternRepeatSettings
{
    int32_t patternWidth = 16;
    int32_t patternHeight = 16;
    int32_t patternRepeatX = 3;
    int32_t patternRepeatY = 3;
    TPatternRepeatShiftMode shiftMode = prsmNone;
    int32_t shiftValue = 0;
    int32_t shiftDivider = 1;
};

class TPatternDrawProcessor
{
public:
    const TPatternRepeatSettings& getSettings() const { return FSettings; }
    // Takes the settings; the cell becomes the project's current canvas size
    // (repeat counts below 1 count as 1).
    void updateSettings(const TPatternRepeatSettings& settings, const TProject& project);
    // Copies the content of the area of its cell into the same place of every
    // other cell of the frames (the alpha frame and the map may be null; the
    // map gets every written pixel marked).
    void applyPatternRepeat(TFrame* colorFrame, TFrame* alphaFrame, TBooleanMap* modificationMap,
                            const TRectangle& modifiedArea) const;

private:
    void repeatInFrame(TFrame& frame, const TRectangle& cellArea, TBooleanMap* modificationMap) const;

    TPatternRepeatSettings FSettings;
};
