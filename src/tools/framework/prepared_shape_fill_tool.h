#pragma once

// TPreparedShapeFillTool: the follow-up step of a fill whose mode needs a
// direction (the gradients). A master tool (flood fill, a filled shape, the
// filled polygon) has marked the area in the project's modification map and
// keeps it there; it starts this tool with that area and a start point and
// activates it. Every cursor move, button down or not, previews the fill from
// the start point to the cursor with a direction line; Space held at the
// button press drags the start point instead. The click that ends the
// direction hands both points to the master's post-process function, which
// performs and stores the real fill, and the master becomes active again.
// Cancelling, a tool switch or a change of the active frame or layer reverts
// the preview.

#include <cstdint>
#include <functional>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/draw_tool.h"

class ICanvasViewInformation;

// The master's method taking the direction; it stores the fill itself.
using TPreparedShapeFillToolPostProcessFunction =
    std::function<void(const TPoint& orientationStart, const TPoint& orientationEnd)>;
// The master's method called once at the first reset after a start.
using TPreparedShapeFillToolOriginatorResetFunction = std::function<void()>;

class TPreparedShapeFillTool : public TDrawTool
{
public:
    // Cursor number where the base gives the default cursor.
    static constexpr int32_t FillCursor = 3;

    explicit TPreparedShapeFillTool(TDrawingFramework& drawingFramework);
    ~TPreparedShapeFillTool() override;

    // Prepares a fill of affectedArea (clipped to the project) from
    // fillStartPosition; false when the clipped area is empty. The caller then
    // activates tlPreparedShapeFill through the tool manager. windowToCapture
    // (may be null) keeps the mouse until the fill ends. With revertOnFinish
    // the preview is undone before the post-process function runs.
    bool start(const TRectangle& affectedArea, const TPoint& fillStartPosition, bool inverseOperation,
               ICanvasViewInformation* windowToCapture, bool revertOnFinish, TToolIdentifier masterTool,
               TPreparedShapeFillToolPostProcessFunction postProcessFunction,
               TPreparedShapeFillToolOriginatorResetFunction resetFunction);
    // One preview of the fill towards endPosition (undoes the previous one).
    void applyFill(const TPoint& endPosition);

    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    // Does not call the base reset: the start point goes to the largest
    // integer, the area and both functions are forgotten (the reset
    // function is called once before).
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlPreparedShapeFill; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    // Space without modifiers belongs to the start-point drag.
    bool isShortCutUsed(TShortCut shortCut) const override;
    bool usesPaintMode() const override { return false; }

    // --- State ------------------------------------------------------------------------
    const TPoint& fillStartPosition() const { return FFillStartPosition; }
    const TPoint& fillEndPosition() const { return FFillEndPosition; }
    const TRectangle& affectedArea() const { return FAffectedArea; }
    bool inverseOperation() const { return FInverseOperation; }
    TToolIdentifier masterToolId() const { return FMasterToolId; }
    bool revertOnFinish() const { return FRevertOnFinish; }
    bool isPostProcessFunctionRunning() const { return FPostProcessFunctionRunning; }
    // A Space drag of the start point is under way.
    bool isDraggingStartPoint() const { return !FDragStartPosition.isEmpty(); }
    // Whether a fill has been started and not yet ended.
    bool isPrepared() const { return !FAffectedArea.isEmpty(); }

private:
    // Stops the tool on a change of the active frame or layer (not while the
    // master stores its fill).
    void onProjectChange();
    void showDirectionLine(const TFloatPoint& endPosition);
    void hideDirectionLine();
    void releaseWindowCapture();
    void activateMasterTool();
    void forgetDestroyedView(ICanvasViewInformation* view);

    TPoint FFillStartPosition;
    TPoint FFillEndPosition;
    TRectangle FAffectedArea;
    bool FInverseOperation = false;
    TToolIdentifier FMasterToolId = tlUndefined;
    TPreparedShapeFillToolPostProcessFunction FPostProcessFunction;
    TPreparedShapeFillToolOriginatorResetFunction FResetFunction;
    bool FPostProcessFunctionRunning = false;
    bool FRevertOnFinish = false;
    TFloatPoint FDragStartPosition = TFloatPoint::asEmpty();
    TFloatPoint FFillStartPositionOnStartDrag = TFloatPoint::asEmpty();
    ICanvasViewInformation* FCapturedWindow = nullptr;
    TAppEventSubscription FEventSubscription;
    int32_t FViewLifetimeTicket = 0;
};
