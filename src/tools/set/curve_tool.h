#pragma once

// TCurveTool: a bent line in two phases. A straight line is dragged as with
// the line tool; after the release the line stays as the base of a curve
// whose bend follows the cursor, and the next click with the same button
// draws the curve as one undo step. Another button cancels.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/brush_draw_tool.h"

class TAppEvent;
class TLineTool;

class TCurveTool : public TBrushDrawTool
{
public:
    static constexpr int32_t CurveCursor = 19;

    explicit TCurveTool(TDrawingFramework& drawingFramework);
    ~TCurveTool() override;

    TToolIdentifier getId() const override { return tlCurve; }
    int32_t getCursor() const override;
    QString getHint() const override;
    bool usesPaintMode() const override { return true; }
    bool getAllowsTemporaryPipette() const override;
    bool getAllowsTemporaryLayerMover() const override;
    bool prepare() override;
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    void refreshOperation() override;
    void cursorLeave() override;
    void cursorMove(const TFloatPoint& projectPos) override;
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos) override;
    void cursorEndDraw(const TFloatPoint& projectPos) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

    // True while the straight base line is being dragged.
    bool lineDefinitionMode() const { return FInitialLineDefinitionMode; }
    const TFloatPoint& lineStart() const { return FLineStart; }
    const TFloatPoint& lineEnd() const { return FLineEnd; }

private:
    void enterCurvePhase(const TFloatPoint& projectPos);
    void drawCurve(const TFloatPoint& position, bool preview);
    TRectangle drawCurves(const TCurvePointsArray& curves, bool preview);
    void drawBrushCurve(const TCurvePoints& curve, const TRectangle& curveArea);
    TRectangle drawStereoCurves(const TCurvePointsArray& curves, bool preview);
    void applyCurve(const TFloatPoint& position);
    void resetStereoShiftValues();
    void sendToolEvent(bool stereo);
    void processAppEvent(TAppEvent& event);

    std::unique_ptr<TLineTool> FLineTool;
    bool FInitialLineDefinitionMode = true;
    bool FTemporaryToolsAllowed = true;
    TFloatPoint FLineStart = TFloatPoint::asEmpty();
    TFloatPoint FLineEnd = TFloatPoint::asEmpty();
    TAppEventSubscription FEventSubscription;
};
