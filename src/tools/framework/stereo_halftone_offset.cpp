/*
 * Ties the halftone pattern's offset to an object's lifetime: the constructor applies the stereo
 * drawing delta, the destructor resets it, both through the settings pointer fetched once at
 * construction.
 */
#include "tools/framework/stereo_halftone_offset.h"

#include "tools/framework/paint_mode_settings.h"

TStereoHalftoneOffset::TStereoHalftoneOffset(const TStereoDrawSettings& settings,
                                             const std::vector<int32_t>& stereoDrawingShiftValues)
    : FSettings(PaintModeSettings())
{
    if (FSettings != nullptr)
        FSettings->applyStereoDrawingDeltaToHalftonePatternOffset(settings, stereoDrawingShiftValues);
}

TStereoHalftoneOffset::~TStereoHalftoneOffset()
{
    if (FSettings != nullptr)
        FSettings->resetHalftonePatternOffset();
}
