/*
 * Keeps the one shared set of paint mode settings, including the halftone pattern with a level for
 * each slot, and copies it to and from the external presets. PaintModeSettings() returns null
 * before InstallPaintModeSettings() and after TearDownPaintModeSettings(), so callers have to
 * check it.
 */
#include "tools/framework/paint_mode_settings.h"

#include "model/imaging/halftone_pattern.h"
#include "model/project/stereo_draw_processor.h"

#include <algorithm>

namespace {

TPaintModeSettings* GlobalPaintModeSettings = nullptr;

} // namespace

TPaintModeSettings::TPaintModeSettings() : FHalftonePattern(std::make_unique<TManagedHalftonePattern>()) {}

TPaintModeSettings::~TPaintModeSettings() = default;

int32_t TPaintModeSettings::getActiveHalfToneLevel256() const
{
    // The slot is a plain member that can hold a value out of range, so it is limited before it
    // indexes the levels.
    const int32_t slot = std::clamp(halftonePatternSlot, 0, HalftoneSlotCount - 1);
    return FHalftonePattern->levels[static_cast<size_t>(slot)];
}

void TPaintModeSettings::setActiveHalftoneLevel256(int32_t level256)
{
    const int32_t slot = std::clamp(halftonePatternSlot, 0, HalftoneSlotCount - 1);
    FHalftonePattern->levels[static_cast<size_t>(slot)] = level256;
}

double TPaintModeSettings::getActiveHalftoneLevel() const
{
    // Maps the stored level to a fraction: 128 gives 0.5 and 256 gives 1.0.
    return getActiveHalfToneLevel256() / 256.0;
}

void TPaintModeSettings::cycleHalftonePatternSlot(int32_t delta)
{
    // Stops at the first and last slot instead of wrapping round.
    halftonePatternSlot = std::clamp(halftonePatternSlot + delta, 0, HalftoneSlotCount - 1);
}

void TPaintModeSettings::applyStereoDrawingDeltaToHalftonePatternOffset(
    const TStereoDrawSettings& settings, const std::vector<int32_t>& stereoDrawingShiftValues)
{
    THalftonePattern& pattern = FHalftonePattern->pattern();
    // The first shift value takes precedence over offsetDelta. With shift 3, baseOffset 10 and
    // pattern width 4 the remainder is 2 and the offset becomes -5.
    const int32_t shift = stereoDrawingShiftValues.empty() ? settings.offsetDelta : stereoDrawingShiftValues.front();
    // An empty pattern has no width to line up with.
    const int32_t remainder = pattern.width() > 0 ? settings.baseOffset % pattern.width() : 0;
    pattern.setOffsetX(-(shift + remainder));
}

void TPaintModeSettings::resetHalftonePatternOffset()
{
    FHalftonePattern->pattern().setOffsetX(0);
}

// ditherInverse, ditherWhileDrawing and transparencyLockEnabled are not written, as applyPresets()
// switches them off anyway.
void TPaintModeSettings::collectPresets(TExternalPresets& presets)
{
    TPaintModePresets& p = presets.paintMode;
    p.Brighten = Brighten;
    p.Translucent = Translucent;
    p.Saturation = Saturation;
    p.Hue = Hue;
    p.alphaShade = alphaShade;
    p.halftonePatternSlot = halftonePatternSlot;
    p.halftonePatternFileName = FHalftonePattern->fileName();
    p.halftonePatternsFolder = halftonePatternsFolder;
    p.transparencyLockType = transparencyLockType;
    p.mixPaintOnAlpha = mixPaintOnAlpha;
}

void TPaintModeSettings::applyPresets(const TExternalPresets& presets)
{
    const TPaintModePresets& p = presets.paintMode;
    Brighten = p.Brighten;
    Translucent = p.Translucent;
    Saturation = p.Saturation;
    Hue = p.Hue;
    alphaShade = p.alphaShade;
    // A stored slot may be out of range, so it is limited on the way in.
    halftonePatternSlot = std::clamp(p.halftonePatternSlot, 0, HalftoneSlotCount - 1);
    FHalftonePattern->setFileName(p.halftonePatternFileName);
    halftonePatternsFolder = p.halftonePatternsFolder;
    // A stored value outside the enumeration falls back to the default.
    transparencyLockType = (p.transparencyLockType >= 0 && p.transparencyLockType < TTransparencyLockTypeCount)
                               ? static_cast<TTransparencyLockType>(p.transparencyLockType)
                               : tlTransparent;
    mixPaintOnAlpha = p.mixPaintOnAlpha;
    // These start off at every program start.
    ditherInverse = false;
    ditherWhileDrawing = false;
    transparencyLockEnabled = false;
}

void InstallPaintModeSettings()
{
    // A second call changes nothing, so the object is not registered twice.
    if (GlobalPaintModeSettings)
        return;
    GlobalPaintModeSettings = new TPaintModeSettings();
    RegisterPresetHolder(GlobalPaintModeSettings);
}

void TearDownPaintModeSettings()
{
    if (!GlobalPaintModeSettings)
        return;
    // Unregistered before deletion, so the preset registry does not keep a pointer to a deleted
    // object.
    UnregisterPresetHolder(GlobalPaintModeSettings);
    delete GlobalPaintModeSettings;
    // Resetting to null lets a later install create new settings.
    GlobalPaintModeSettings = nullptr;
}

TPaintModeSettings* PaintModeSettings()
{
    return GlobalPaintModeSettings;
}
