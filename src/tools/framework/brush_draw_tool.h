#pragma once

// TBrushDrawTool: the base of the tools that paint with the current brush
// through a paint mode (freehand tools, brush-outlined shapes, lines, spray).
// It owns the tool's paint-mode draw handler and prepares it at each stroke
// start, keeps an animated brush's frame across a stroke, and paints over
// successive animation frames. Its cursor action processor, the last in the
// tools' lists, turns cursor actions into the stroke hooks and does the
// common start and end work of every brush stroke.

#include <cstdint>
#include <memory>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"

class TPaintModeDrawHandler;

class TBrushDrawTool : public TDrawTool
{
public:
    explicit TBrushDrawTool(TDrawingFramework& drawingFramework);
    ~TBrushDrawTool() override;

    void reset() override;
    void refreshOperation() override;
    // The drawing framework's current brush.
    TBitmapBrush* getBrushUsed() const override;
    // True while the framework's paint mode is PMSelection.
    bool modifiesPixelSelection() const override;
    bool isBrushDrawTool() const override { return true; }

    // Fills the draw handler for a stroke and prepares it.
    void preparePaintModeDrawHandler(const TPoint& initialBrushPos, bool inverseOperation, bool usePressure,
                                     TPaintMode mode);
    // Empty for an empty position; else the brush area for the position (origin rounded).
    TRectangle getBrushArea(const TFloatPoint& projectPos) const;
    // Empty for the undefined point.
    TRectangle getBrushAreaAt(const TPoint& topLeft) const;
    // After a stamp: the brush moves on a frame unless pressure chooses the frame.
    void advanceAnimBrush();
    void rewindAnimBrush();
    // While painting over frames: stores the step so far and goes to the next frame.
    void storeAnimPaintingStep();
    void advanceAnimPaintingFrame();

    TPaintModeDrawHandler& paintModeDrawHandler() const { return *FPaintModeDrawHandler; }
    bool animPaintingActive() const { return FAnimPaintingActive; }
    void setAnimPaintingActive(bool value) { FAnimPaintingActive = value; }
    bool rewindAnimBrushAfterUse() const { return FRewindAnimBrushAfterUse; }
    bool showBrushSymmetry() const { return FShowBrushSymmentry; }
    int32_t startDrawAnimBrushFrame() const { return FStartDrawAnimBrushFrame; }
    void setStartDrawAnimBrushFrame(int32_t frame) { FStartDrawAnimBrushFrame = frame; }
    int32_t startDrawAnimBrushPlayDirection() const { return FStartDrawAnimBrushPlayDirection; }
    void setStartDrawAnimBrushPlayDirection(int32_t direction) { FStartDrawAnimBrushPlayDirection = direction; }
    const TRectangle& previousBrushPosition() const { return FPreviousBrushPosition; }
    void setPreviousBrushPosition(const TRectangle& area) { FPreviousBrushPosition = area; }

protected:
    bool FAnimPaintingActive = false;
    int32_t FStartDrawAnimBrushFrame = 0;
    int32_t FStartDrawAnimBrushPlayDirection = 1;
    bool FRewindAnimBrushAfterUse = false;
    std::unique_ptr<TPaintModeDrawHandler> FPaintModeDrawHandler;
    TRectangle FPreviousBrushPosition;
    bool FShowBrushSymmentry = false;
};

// The last processor of the brush tools: cursor actions to stroke hooks.
// Moves reach continueStroke on any layer (the brush preview follows).
class TDefaultBrushDrawToolCursorActionProcessor : public TCursorActionProcessor
{
public:
    explicit TDefaultBrushDrawToolCursorActionProcessor(TBrushDrawTool& brushDrawTool);
    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;

    bool canContinue() const { return FCanContinue; }
    bool storeAnimBrushFrameOnStartDraw() const { return FStoreAnimBrushFrameOnStartDraw; }
    void setStoreAnimBrushFrameOnStartDraw(bool value) { FStoreAnimBrushFrameOnStartDraw = value; }

private:
    void startStroke(TCursorDrawAction drawAction);
    void finishStroke(const TFloatPoint& projectPos);

    TBrushDrawTool& FBrushDrawTool;
    bool FCanContinue = false;
    bool FStoreAnimBrushFrameOnStartDraw = true;
};
