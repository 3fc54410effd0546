/*
 * Holds the arithmetic behind the pattern settings: it caps the repeats, translates between list
 * positions and shift settings, and rescales a shift for the preview. Divider and pixel shift
 * exclude each other, so PatternSettingsFromControls sets one and zeroes the other.
 */
#include "ui/dialogs/pattern_repeat_limits.h"

#include <algorithm>
#include <cmath>

int32_t LimitedPatternRepeats(int32_t repeats, int32_t cellSize)
{
    // The product is formed in 64 bits so that it cannot wrap. With the limit of 4000, 10 repeats
    // of a 500 pixel cell become 8.
    if (cellSize <= 0 || int64_t{repeats} * cellSize <= MaxPatternWorkspaceSide)
        return repeats;
    // A cell wider than the limit still shows once.
    return std::max(1, MaxPatternWorkspaceSide / cellSize);
}

int32_t ShiftModeIndex(TPatternRepeatShiftMode mode)
{
    switch (mode) {
    case prsmHorizontal:
        return 1;
    case prsmVertical:
        return 2;
    default:
        return 0;
    }
}

TPatternRepeatShiftMode ShiftModeOfIndex(int32_t index)
{
    switch (index) {
    case 1:
        return prsmHorizontal;
    case 2:
        return prsmVertical;
    default:
        return prsmNone;
    }
}

// Divider 4 is position 3; 0 and dividers outside 2 to 8 select the individual shift.
int32_t RelationIndexOfDivider(int32_t shiftDivider)
{
    return shiftDivider >= 2 && shiftDivider <= 8 ? shiftDivider - 1 : 0;
}

TPatternRepeatSettings PatternSettingsFromControls(const TPatternRepeatControls& controls)
{
    TPatternRepeatSettings settings;
    settings.patternRepeatX = controls.repeatX;
    settings.patternRepeatY = controls.repeatY;
    settings.shiftMode = ShiftModeOfIndex(controls.shiftModeIndex);
    if (controls.relationIndex > 0) {
        settings.shiftDivider = controls.relationIndex + 1;
        settings.shiftValue = 0;
    } else {
        settings.shiftValue = controls.shiftPixels;
        settings.shiftDivider = 0;
    }
    return settings;
}

// A vertical shift of 10 in a cell 64 high becomes 5 in the preview's 32. A cell side of 0 or less
// leaves the shift unscaled.
TPatternRepeatSettings PreviewPatternSettings(TPatternRepeatSettings settings, int32_t cellWidth, int32_t cellHeight)
{
    // Ties go to the even neighbour.
    if (settings.shiftMode == prsmVertical && cellHeight > 0)
        settings.shiftValue = static_cast<int32_t>(
            std::nearbyint(static_cast<double>(settings.shiftValue) * PreviewPatternCellHeight / cellHeight));
    else if (settings.shiftMode == prsmHorizontal && cellWidth > 0)
        settings.shiftValue = static_cast<int32_t>(
            std::nearbyint(static_cast<double>(settings.shiftValue) * PreviewPatternCellWidth / cellWidth));
    settings.patternWidth = PreviewPatternCellWidth;
    settings.patternHeight = PreviewPatternCellHeight;
    return settings;
}
