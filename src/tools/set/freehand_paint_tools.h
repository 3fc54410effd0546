#pragma once

// The freehand tools: they paint with the current brush where the cursor
// goes. TPaintDottedTool stamps single dabs (spaced, or aligned to a grid of
// the brush's size); TPaintContinuousTool draws connected brush lines from
// each cursor position to the next, and in selection draw mode paints into
// the pixel selection. Both support symmetry, painting over successive
// animation frames (Alt) and placing the brush through the frames (Ctrl+Alt).

#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/brush_draw_tool.h"

class TBitmapPixelPerfectDrawProcessor;
class TMovementLockProcessor;

class TPaintFreehandTool : public TBrushDrawTool
{
public:
    // Cursor numbers of the tools.
    static constexpr int32_t PaintCursor = 1;
    static constexpr int32_t SelectionDrawingCursor = 31;
    static constexpr int32_t MultiFrameStampCursor = 59;

    explicit TPaintFreehandTool(TDrawingFramework& drawingFramework);
    ~TPaintFreehandTool() override;

    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

    // Ctrl+Alt stamping through frames could be done now.
    bool isMultiFrameStampAvailable() const;
    bool isMultiFrameStampRequested() const;
    TMovementLockProcessor& movementLockProcessor() const { return *FBrushMovementLockProcessor; }

protected:
    // Places the brush through the frames when requested; true when it did (the stroke is then over).
    bool placeMultiFrameStampIfRequested(const TFloatPoint& projectPos);
    // Opens the combined step of animated painting when Alt alone is held.
    void startAnimPaintingIfRequested(bool allowed);
    // Both hints' common tail.
    QString freehandHintSuffix() const;
    bool isFreehandShortCutUsed(TShortCut shortCut, bool animPaintingAllowed) const;
    // The lock processor is reset unless a finished stroke asked to keep the axis.
    void resetMovementLock();

    bool FSkipMoveLockReset = false;
    std::unique_ptr<TMovementLockProcessor> FBrushMovementLockProcessor;

private:
    void placeBrushThroughFrames(const TPoint& topLeft);
};

class TPaintDottedTool : public TPaintFreehandTool
{
public:
    explicit TPaintDottedTool(TDrawingFramework& drawingFramework);

    TToolIdentifier getId() const override { return tlPaintDotted; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    bool usesPaintMode() const override { return true; }
    void reset() override;
    void finish() override;
    void postProcessAndStoreChanges() override;
    void refreshOperation() override;
    void cursorLeave() override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;

private:
    void placeDab(TFloatPoint projectPos, bool testSpacing);

    TRectangle FLastDotPaintPos;
};

class TPaintContinuousTool : public TPaintFreehandTool
{
public:
    TPaintContinuousTool(TDrawingFramework& drawingFramework, bool selectionDrawMode);
    ~TPaintContinuousTool() override;

    TToolIdentifier getId() const override;
    int32_t getCursor() const override;
    QString getHint() const override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    bool usesPaintMode() const override { return !modifiesPixelSelection(); }
    bool modifiesPixelSelection() const override;
    void reset() override;
    void refreshOperation() override;
    void finish() override;
    void postProcessAndStoreChanges() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;

    // PMSelection in selection draw mode, else the framework's paint mode.
    TPaintMode effectivePaintMode() const;
    bool selectionDrawMode() const { return FSelectionDrawMode; }
    bool selectionDrawingWasUsed() const { return FSelectionDrawingWasUsed; }
    void setAllowAnimPainting(bool value) { FAllowAnimPainting = value; }

private:
    void drawSegment(const TFloatPoint& projectPos, bool firstSegment, bool samePixelTest);

    TFloatPoint FLastStrokePos = TFloatPoint::asEmpty();
    bool FSelectionDrawMode;
    bool FSelectionDrawingWasUsed = false;
    std::vector<std::unique_ptr<TBitmapPixelPerfectDrawProcessor>> FPixelPerfectDrawProcessors;
    bool FAllowAnimPainting = true;
    bool FRefreshRequired = false;
};
