#pragma once

// TBrushUtils: turns project pixels into the painting brush and shades the
// brush's colours. The brush pick-up tools grab a marked area, the main
// window and the time line grab the selected frames as an animated brush.
//
// A grab is built in a scratch brush and handed over only when complete: a
// grab that fails for lack of memory leaves the brush exactly as it was.

#include <cstdint>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "tools/framework/tool_settings.h"

class TBitmapBrush;
class TBooleanMap;
class TProject;
class TProjectLayer;

class TBrushUtils
{
public:
    TBrushUtils() = delete;

    // Copies `area` (inside the project) of numFrames consecutive frames from
    // firstProjectFrame on, wrapping round after the last frame, into the
    // brush, which becomes a picture brush with frame 1 current. With a mask
    // (project coordinates) only the masked pixels are taken. True at once
    // for an empty area (brush unchanged); false, brush unchanged, when the
    // memory cannot be had.
    static bool getFromRectangleArea(TBitmapBrush& brush, TProject& project, const TRectangle& area,
                                     int32_t firstProjectFrame, int32_t numFrames, bool includeAlpha,
                                     const TBooleanMap* mask, TBrushPickupTransparencyMode transparencyMode,
                                     TFrameLayerSelection layerSelection);
    // The layer choice of the brush pick-up panel.
    static TFrameLayerSelection getBrushPickupLayerSelection(const TBitmapBrush& brush, const TProject& project);
    // The index written where pixels are cut out of the canvas.
    static uint8_t getColorToUseOnCutOutArea(const TProject& project, TBrushPickupTransparencyMode transparencyMode,
                                             const TProjectLayer* layer, uint8_t transparentColor);
    // The time line's selected frames of the whole canvas (and the selection
    // mask) as the brush; tells the user when memory runs short.
    static void grabSelectedFramesAsBrush(TBitmapBrush& brush, TProject& project);
    // One step up or down the palette gradients: a generated brush takes the
    // neighbouring slot of the selected gradient, a picture brush moves each
    // pixel along the first multi-shade gradient holding its colour.
    static void shade(TProject& project, TBitmapBrush& brush, bool up);
};
