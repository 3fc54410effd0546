/*
 * Computes the next value of a tool, paint-mode or brush setting from the current one and a step.
 * The functions hold no state of their own; StepPaintModeValue alone writes, into the settings
 * object it is given, finding the field through PaintModeScaleField or stepping the halftone slot
 * directly.
 */
#include "ui/mainwindow/tool_setting_steps.h"

#include <algorithm>
#include <cmath>

#include "tools/framework/paint_mode_settings.h"

TShapeFillMode SteppedFillMode(TShapeFillMode mode, int32_t delta)
{
    // The remainder of delta lies within one turn either way, so adding the count once makes the
    // sum non-negative: mode 0 with delta -1 gives (0 - 1 + 14) % 14 = 13.
    const int32_t stepped = (static_cast<int32_t>(mode) + delta % ShapeFillModeCount + ShapeFillModeCount)
                            % ShapeFillModeCount;
    return static_cast<TShapeFillMode>(stepped);
}

int32_t SteppedClamped(int32_t value, int32_t delta, int32_t minimum, int32_t maximum)
{
    return std::clamp(value + delta, minimum, maximum);
}

TLineSnapType ToggledEvenLineStepping(TLineSnapType snapType)
{
    return snapType == stIsometric ? stEvenStep : stIsometric;
}

int32_t* PaintModeScaleField(TPaintModeSettings& settings, TPaintMode mode)
{
    switch (mode) {
    case PMBrighten: return &settings.Brighten;
    case PMTranslucent: return &settings.Translucent;
    case PMShiftHue: return &settings.Hue;
    case PMShiftSaturation: return &settings.Saturation;
    default: return nullptr;
    }
}

bool StepPaintModeValue(TPaintModeSettings& settings, TPaintMode mode, int32_t delta)
{
    switch (mode) {
    case PMHalftone:
        settings.halftonePatternSlot = SteppedClamped(settings.halftonePatternSlot, delta, 0,
                                                      TPaintModeSettings::HalftoneSlotCount - 1);
        return true;
    case PMBrighten:
    case PMTranslucent: {
        // PaintModeScaleField returns a field for both modes of this case; a mode added here
        // without one there would dereference null.
        int32_t& value = *PaintModeScaleField(settings, mode);
        value = SteppedClamped(value, delta, 0, 100);
        return true;
    }
    case PMShiftHue:
    case PMShiftSaturation: {
        int32_t& value = *PaintModeScaleField(settings, mode);
        value = SteppedClamped(value, delta, -100, 100);
        return true;
    }
    default: return false;
    }
}

TBrushSize SteppedBrushSize(TBrushSize current, TBrushSize base, int32_t scalePercent, bool increase)
{
    const bool widthDominates = current.height < current.width;
    const double dominant = widthDominates ? current.width : current.height;
    // At least 1, since it divides below.
    const double baseDominant = std::max(1, widthDominates ? base.width : base.height);
    const double change = dominant * scalePercent / 100.0;
    // The new length of the dominant side, at least one pixel away from the old.
    double target = increase ? dominant + change : dominant - change;
    // Side 5 at 10 % aims at 5.5, still 5 whole pixels, so growing goes to 6; shrinking aims at
    // 4.5 and already ends at 4.
    if (increase ? std::trunc(target) <= dominant : std::trunc(target) >= dominant)
        target = increase ? dominant + 1 : dominant - 1;
    // Multiplying before dividing keeps whole results whole.
    const auto scaled = [&](int32_t side) { return side * target / baseDominant; };
    if (increase)
        return {static_cast<int32_t>(std::lround(scaled(base.width))),
                static_cast<int32_t>(std::lround(scaled(base.height)))};
    return {std::max(1, static_cast<int32_t>(std::trunc(scaled(base.width)))),
            std::max(1, static_cast<int32_t>(std::trunc(scaled(base.height))))};
}
