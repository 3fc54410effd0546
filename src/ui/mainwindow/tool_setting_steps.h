#pragma once

// The steps of the keyboard-only commands on tool, paint-mode and brush
// settings, apart from the windows and events around them.

#include <cstdint>

#include "base/enumerations.h"
#include "model/image/line_settings.h"
#include "tools/framework/tool_settings.h"

class TPaintModeSettings;

// The fill mode delta places on, wrapping around the 14 modes.
TShapeFillMode SteppedFillMode(TShapeFillMode mode, int32_t delta);
// value + delta kept within minimum..maximum.
int32_t SteppedClamped(int32_t value, int32_t delta, int32_t minimum, int32_t maximum);
// Isometric snapping becomes even stepping, any other becomes isometric.
TLineSnapType ToggledEvenLineStepping(TLineSnapType snapType);

// The setting the paint-mode value box edits in the mode: Brighten,
// Translucent, Hue or Saturation; null in the other modes.
int32_t* PaintModeScaleField(TPaintModeSettings& settings, TPaintMode mode);
// The mode's value stepped by delta within its range (the halftone slot
// 0..7, Brighten and Translucent 0..100, Hue and Saturation -100..100);
// false in a mode without a value.
bool StepPaintModeValue(TPaintModeSettings& settings, TPaintMode mode, int32_t delta);

struct TBrushSize
{
    int32_t width = 0;
    int32_t height = 0;

    friend bool operator==(const TBrushSize&, const TBrushSize&) = default;
};

// The size one press of "Increase/Decrease Brush Size" gives. The longer side
// of the current brush (the height on a tie) grows or shrinks by
// scalePercent %, at least by one pixel; the base brush (the unscaled pen tip
// of a text or picture brush, else the brush itself) is scaled by the same
// factor, which keeps its proportions. Shrinking never goes below 1 x 1.
TBrushSize SteppedBrushSize(TBrushSize current, TBrushSize base, int32_t scalePercent, bool increase);
