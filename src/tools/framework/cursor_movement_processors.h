#pragma once

// The cursor action processors that most canvas tools put before their
// default processor, in this order: movement lock (Shift axis lock, snapping
// to a grid, aligning the brush to the grid), the colour under the cursor,
// the stroke start.

#include <cstdint>
#include <functional>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/canvas_tool.h"

class TDrawTool;
class TGrid;

// Answers whether the brush's top-left corner is what snaps (a tool's own choice).
using TAlignBrushProvider = std::function<bool()>;

class TMovementLockProcessor : public TCursorActionProcessor
{
public:
    // A Shift move shorter than this on both axes chooses no axis yet.
    static constexpr double AxisChoiceDistance = 0.4;

    explicit TMovementLockProcessor(TDrawingFramework& drawingFramework);

    // Forgets the brush position, both axis locks and a prepared lock.
    void reset();
    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;
    void processMoveLock(TFloatPoint& projectPos);
    void processGridLock(TFloatPoint& projectPos);

    // A grid of the owning tool (not owned); null chooses the tile grid or the lock grid.
    const TGrid* grid() const { return FGrid; }
    void setGrid(const TGrid* grid) { FGrid = grid; }
    bool alignBrush() const { return FAlignBrush; }
    void setAlignBrush(bool value) { FAlignBrush = value; }
    bool applyMoveLock() const { return FApplyMoveLock; }
    void setApplyMoveLock(bool value) { FApplyMoveLock = value; }
    const TFloatPoint& startPosition() const { return FStartPosition; }
    void setStartPosition(const TFloatPoint& position) { FStartPosition = position; }
    void setAlignBrushProvider(TAlignBrushProvider provider) { FAlignBrushProvider = std::move(provider); }
    // Top-left of the brush placement found by the last call.
    const TRectangle& brushPosition() const { return FBrushPosition; }
    bool movementIsLockedX() const { return FMovementIsLockedX; }
    bool movementIsLockedY() const { return FMovementIsLockedY; }

private:
    bool FMovementIsLockedX = false;
    bool FMovementIsLockedY = false;
    TFloatPoint FMovementLockPosition = TFloatPoint::asEmpty();
    bool FMovementLockPrepared = false;
    TDrawingFramework& FDrawingFramework;
    const TGrid* FGrid = nullptr;
    bool FAlignBrush = false;
    TAlignBrushProvider FAlignBrushProvider;
    TRectangle FBrushPosition;
    TFloatPoint FStartPosition = TFloatPoint::asEmpty();
    bool FApplyMoveLock = true;
};

// What the position processor asks of the pipette tool: the colour index and
// alpha value under a pixel. The pipette implements it.
class IColorUnderCursorSource
{
public:
    virtual ~IColorUnderCursorSource() = default;
    virtual void getColorUnderCursor(const TPoint& position, int32_t& colorIndex, int32_t& alphaValue) const = 0;
};

// Reports the colour under the cursor (TColorUnderCursorChangedEvent).
class TCanvasPositionInfoProcessor : public TCursorActionProcessor
{
public:
    explicit TCanvasPositionInfoProcessor(TDrawingFramework& drawingFramework);
    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;

private:
    TDrawingFramework& FDrawingFramework;
};

// Records the draw action and the stroke start position of the tool.
class TCanvasToolStartProcessor : public TCursorActionProcessor
{
public:
    explicit TCanvasToolStartProcessor(TCanvasTool& canvasTool);
    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;

protected:
    // Whether the start was taken (the tool can work and a button draws).
    bool startStroke(TCursorDrawAction drawAction, const TFloatPoint& projectPos);

    TCanvasTool& FCanvasTool;
};

// The above, then the draw tool's preparation for a stroke.
class TDrawToolStartProcessor : public TCanvasToolStartProcessor
{
public:
    explicit TDrawToolStartProcessor(TDrawTool& drawTool);
    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override;

private:
    TDrawTool& FDrawTool;
};
