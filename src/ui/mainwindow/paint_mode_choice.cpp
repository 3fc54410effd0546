/*
 * Pairs the Mode menu's items with their paint modes and decides which mode a choice leads to. The
 * look-up by mode walks the same table that the menu list exposes, so an entry added there serves
 * both.
 */
#include "ui/mainwindow/paint_mode_choice.h"

namespace {

const TPaintModeMenuItem Items[] = {
    {"miPaintModePaint", PMPaint},
    {"miPaintModeErase", PMErase},
    {"miPaintModeSelection", PMSelection},
    {"miPaintModeHalftone", PMHalftone},
    {"miPaintModeColorize", PMColorize},
    {"miPaintModeTranslucent", PMTranslucent},
    {"miPaintModeShade", PMShade},
    {"miPaintModeMultiShade", PMMultiShade},
    {"miPaintModeSingleColor", PMSingleColor},
    {"miPaintModeReplace", PMReplace},
    {"miPaintModeGray", PMGray},
    {"miPaintModeDifference", PMDifference},
    {"miPaintModeInvert", PMInvert},
    {"miPaintModeBrighten", PMBrighten},
    {"miPaintModeShiftHue", PMShiftHue},
    {"miPaintModeSaturation", PMShiftSaturation},
    {"miPaintModeBlendHue", PMHue},
    {"miPaintModeColorCycle", PMCycle},
    {"miPaintModeRubthrough", PMRub},
    {"miPaintModeSmear", PMSmear},
    {"miPaintModeBlend", PMBlend},
    {"miPaintModeFormula", PMFormula},
    {"miPaintModeHighPass", PMHighPass},
    {"miPaintModeSoften", PMLowPass},
    {"miPaintModeSoftenMore", PMBlur},
    {"miPaintModeLightEdgesSE", PMLightEdgesSE},
    {"miPaintModeLightEdgesNW", PMLightEdgesNW},
    {"miPaintModeEmboss1", PMEmboss},
    {"miPaintModeEmboss2", PMEmboss2},
};

} // namespace

// The span views the static table, so it stays valid as long as the program runs.
std::span<const TPaintModeMenuItem> PaintModeMenuItems()
{
    return Items;
}

const char* PaintModeMenuItemName(TPaintMode mode)
{
    for (const TPaintModeMenuItem& item : Items) {
        if (item.mode == mode)
            return item.objectName;
    }
    return nullptr;
}

TPaintMode TPaintModeChoice::choose(TPaintMode current, TPaintMode mode, bool togglesBack)
{
    // PMNone means no mode was left yet, so there is nothing to return to. Example with
    // togglesBack: choosing PMErase during PMPaint stores PMPaint; choosing PMErase again returns
    // PMPaint and leaves the stored mode alone.
    if (togglesBack && mode == current && FPrevious != PMNone)
        return FPrevious;
    FPrevious = current;
    return mode;
}
