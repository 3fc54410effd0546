#pragma once

// TCropTool: cuts the whole project to a rectangle. A drag spans the
// rectangle (everything outside is dimmed); releasing on a non-empty area
// shows resize handles on its corners and edges, whose moves can be undone
// one by one while the tool stays open. The finish shortcut crops (one undo
// step) and returns to the previous tool; the cancel shortcut abandons the
// rectangle. Handle steps never outlive the tool's session in the history.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/transform_step.h"

class TAppEvent;
class TFourPointTransformation;
class TFourPointTransformationHandler;

class TCropTool : public TCanvasTool
{
public:
    static constexpr int32_t CropCursor = 24;

    enum TModificationMode : int32_t { mmInitialAreaSelection, mmExtended };

    explicit TCropTool(TDrawingFramework& drawingFramework);
    ~TCropTool() override;

    // Selects the smallest area holding every opaque pixel of the layers and
    // frames in question and shows its handles (the crop settings panel's
    // "Select Minimum").
    void preselectMinArea();

    bool getAllowsTemporaryLayerMover() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    TToolIdentifier getId() const override { return tlCrop; }
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;
    bool isShortCutUsed(TShortCut shortCut) const override;

    TModificationMode modificationMode() const { return FModificationMode; }
    // The rubber band's rectangle clipped to the project; empty without one.
    TRectangle getCropArea() const;
    // The history position when the handles came up; -1 while none.
    int32_t undoHistoryBookmark() const { return FHandleSteps.bookmark(); }
    TFourPointTransformationHandler& transformationHandler() const { return *FFourPointTransformationHandler; }

private:
    void updateArea(const TFloatPoint& start, const TFloatPoint& end);
    void sendAreaInformation(const TFloatPoint& cursorPosition);
    void sendHandleInformation(const TFloatPoint& cursorPosition);
    void enterExtendedMode();
    // The crop area from the handles: the handle in use is the end, its
    // opposite corner the start.
    void deriveAreaFromHandles();
    void recordHandleStep(const TFourPointTransformation& previous);
    void onOptionsChanged();
    void showFocusedArea(const TRectangle& area);
    void hideCrossDots();
    void showCrossDot(const TPoint& position);
    void clearOverlays();
    void processAppEvent(TAppEvent& event);

    TModificationMode FModificationMode = mmInitialAreaSelection;
    TBoundingRectangleDefinition FBoundingRectangleDefinition;
    std::unique_ptr<TFourPointTransformationHandler> FFourPointTransformationHandler;
    THandleStepHistory FHandleSteps;
    TFloatPoint FLastAreaPosition = TFloatPoint::asEmpty();
    TAppEventSubscription FEventSubscription;
};
