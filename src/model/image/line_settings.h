#pragma once

// The line tools' settings that a TLine reads. The tool framework owns and edits
// them (its line settings panel) and writes them into each line it draws.

#include <cstdint>

enum TDotMode : int32_t { DContinous, DNthPixel, DNDots };

enum TLineSnapType : int32_t { stIsometric, stEvenStep };

struct TDottingSettings
{
    int32_t n = 0; // dot spacing (every n-th pixel) or dot count, by mode
    TDotMode mode = DContinous;
};

struct TLineSettings
{
    TDottingSettings dottingSettings;
    bool extendedEditMode = false;
    TLineSnapType snapType = stIsometric;
};
