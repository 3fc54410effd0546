#pragma once

// TBrushPickupTool: the base of the tools that make the current brush from
// project pixels (a rectangle, a polygon, a magic-wand area). The left
// button copies; the right button cuts, filling the grabbed pixels of every
// chosen layer with the cut-out colour as one undo step. Alt held while
// grabbing takes several frames into an animated brush: the time line's
// selected range, or a preset number of frames from the active one.
//
// A grab that cannot get its memory tells the user and leaves brush and
// canvas as they were: nothing is cut then.

#include <cstdint>

#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/tool_settings.h"

class TBooleanMap;

class TBrushPickupTool : public TDrawTool
{
public:
    static constexpr uint16_t AltKey = 18;
    // How long the out-of-memory notice stays.
    static constexpr int32_t NotEnoughMemoryCloseTime = 20000;

    explicit TBrushPickupTool(TDrawingFramework& drawingFramework);

    void reset() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    // A project, frames when the tool needs them, and a visible selected frame layer.
    bool canApplyOperation() const override;
    bool usesPaintMode() const override { return false; }
    bool modifiesPixelSelection() const override { return false; }

    // Makes the current brush from the area (masked pixels only, when a mask
    // is given) and, when asked, cuts the pixels out. False when the brush
    // could not be made (the user has been told).
    bool grab(bool cut, const TRectangle& area, const TBooleanMap* mask, TBrushPickupTransparencyMode transparencyMode);
    // The frames a grab takes: (first, count).
    TPoint framesToGrab() const;
    // The dotted paint tool with the single-dot preference, else the last brush tool.
    void returnToDrawing();
    // Stores a cut as one undo step, then resets.
    void postProcessAndStoreChanges() override;

    bool animBrushMode() const { return FAnimBrushMode; }

protected:
    // Fills the grabbed pixels of the frames of every unlocked chosen layer
    // with the cut-out colour (alpha 0) as one combined undo step. While
    // tiles are placed the cells under the area become tile 0 instead.
    void cutOut(int32_t firstFrame, int32_t frameCount, const TRectangle& area, const TBooleanMap* mask,
                TFrameLayerSelection layerSelection, uint8_t brushTransparentColor);
    // The Alt shortcut while the animated-brush grab is allowed.
    bool isAnimBrushShortCut(TShortCut shortCut) const;

    bool FAnimBrushMode = false;
};
