#pragma once

// TPolygonTool: an open or closed outline with the brush that mixes freehand
// parts and straight segments. Dragging paints freehand, releasing starts a
// segment that follows the cursor, the next click fixes it and a drag from
// there continues freehand. Releasing near the first point (after a
// segment), the other mouse button, Ctrl + click, the finish shortcut or a
// frame or layer switch ends the polygon. Each fixed segment and each
// freehand part is an undo step of its own; undo is refused while a part is
// being drawn.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/brush_draw_tool.h"

class TAppEvent;
class TLineTool;
class TPaintContinuousTool;

class TPolygonTool : public TBrushDrawTool
{
public:
    static constexpr int32_t PolygonCursor = 17;
    // A release closer than this to the first point closes the polygon.
    static constexpr double CloseDistance = 2.0;

    enum TDrawMode : int32_t { dmNone, dmFree, dmLine };

    explicit TPolygonTool(TDrawingFramework& drawingFramework);
    ~TPolygonTool() override;

    TToolIdentifier getId() const override { return tlPolygon; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override;
    bool modifiesPixelSelection() const override;
    bool getAllowsTemporaryPipette() const override;
    bool getAllowsTemporaryLayerMover() const override;
    bool prepare() override;
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    void postProcessAndStoreChanges() override;
    void refreshOperation() override;
    void cursorEnter(const TFloatPoint& projectPos) override;
    void cursorLeave() override;
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

    TDrawMode drawMode() const { return FDrawMode; }
    const TFloatPoint& veryFirstDot() const { return FVeryFirstDot; }
    const TFloatPoint& lastStrokeOrLineEndDot() const { return FLastStrokeOrLineEndDot; }

private:
    void startFreehandPart(const TFloatPoint& from);
    void startSegment(const TFloatPoint& projectPos);
    void cancelPolygon();
    void closeOpenStep();
    void sendToolEvent(bool stereo);
    void sendEmptyInfo();
    void processAppEvent(TAppEvent& event);

    TDrawMode FDrawMode = dmNone;
    std::unique_ptr<TPaintContinuousTool> FPaintContinuousTool;
    std::unique_ptr<TLineTool> FLineTool;
    TFloatPoint FLastStrokeOrLineEndDot = TFloatPoint::asEmpty();
    TFloatPoint FVeryFirstDot = TFloatPoint::asEmpty();
    // Where the freehand tool's stroke last went (its start, then its moves).
    TFloatPoint FLastFreehandPosition = TFloatPoint::asEmpty();
    TDefaultBrushDrawToolCursorActionProcessor* FBrushDrawToolCursorActionProcessor = nullptr;
    TAppEventSubscription FEventSubscription;
};
