#pragma once

// The rules of the pattern-drawing settings without their widgets: how many
// cells fit the workspace, how the shift controls map onto the settings, and
// the shift of the dialog's small preview grid.

#include <cstdint>

#include "model/project/pattern_draw_processor.h"

// The widest and highest workspace pattern drawing makes.
inline constexpr int32_t MaxPatternWorkspaceSide = 4000;
// The preview's cell.
inline constexpr int32_t PreviewPatternCellWidth = 64;
inline constexpr int32_t PreviewPatternCellHeight = 32;

// The repeats, fewer when they would make the workspace wider than its limit.
int32_t LimitedPatternRepeats(int32_t repeats, int32_t cellSize);

// The shift-mode list: "None", "Horizontal", "Vertical".
int32_t ShiftModeIndex(TPatternRepeatShiftMode mode);
TPatternRepeatShiftMode ShiftModeOfIndex(int32_t index);

// The relation list: "Individual:" (0), then "1/2" .. "1/8".
int32_t RelationIndexOfDivider(int32_t shiftDivider);

struct TPatternRepeatControls
{
    int32_t repeatX = 2;
    int32_t repeatY = 2;
    int32_t shiftModeIndex = 0;
    int32_t relationIndex = 0;
    int32_t shiftPixels = 1;
};

// The settings the controls give (cell size left 0).
TPatternRepeatSettings PatternSettingsFromControls(const TPatternRepeatControls& controls);

// The settings for the preview's 64 x 32 cell: a shift in pixels is scaled
// from the real cell to the preview's.
TPatternRepeatSettings PreviewPatternSettings(TPatternRepeatSettings settings, int32_t cellWidth,
                                              int32_t cellHeight);
