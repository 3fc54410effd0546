#pragma once

// TFilledBoundingRectangleShapeTool: the base of the filled rectangle and
// oval tools and of the rectangle and oval selections. A drag spans a rubber
// band (Shift square, Ctrl centred) and shows the filled shape live; the
// release fills it, or in the extended edit mode enters a transform step in
// which four-point handles resize and rotate the shape until the finish key
// fills it. Each finished handle drag is an undo step of its own; undo stops
// at the state the transform step began with, and ending the step removes
// those steps from the history again.
//
// The concrete tool owns the shape (a TFilledTwoDimensionShape), makes it the
// tool's FFilledShape and hands it the dimensions in applyShapeDimensions.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/filled_shape.h"
#include "tools/framework/transform_step.h"

class TAppEvent;
class TFourPointTransformation;
class TFourPointTransformationHandler;

class TFilledBoundingRectangleShapeTool : public TFilledShapeTool
{
public:
    enum TModificationMode : int32_t { mmInitialAreaSelection, mmExtended };

    TFilledBoundingRectangleShapeTool(TDrawingFramework& drawingFramework, TFilledShapeToolMode mode);
    ~TFilledBoundingRectangleShapeTool() override;

    // --- New virtual operations ---------------------------------------------------------
    // Hands width, height, rotation centre and target to the tool's shape.
    virtual void applyShapeDimensions() = 0;
    // True: a finished drag enters the transform step; false: it fills at once.
    virtual bool isExtendedEditModeEnabled() const = 0;
    // Shift and Ctrl may switch square and centred mode.
    virtual bool allowsShapeOptionKeys() const { return true; }
    virtual bool allowsExtraShapeOptionKeys() const { return true; }

    // --- Overrides ----------------------------------------------------------------------
    bool getAllowsTemporaryPipette() const override;
    bool getAllowsTemporaryLayerMover() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    QString getHint() const override;
    int32_t getCursor() const override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;
    void refreshOperation() override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    TRectangle renderShape(TRenderMode mode) override;

    // --- The shape's geometry -------------------------------------------------------------
    // The rubber band's size, or in the transform step the quad's edge
    // distances rounded (with 1e-6 added first).
    int32_t shapeWidth() const;
    int32_t shapeHeight() const;
    // The rubber band's centre, or the crossing of the quad's edge-centre diagonals.
    TFloatPoint rotationCenter() const;
    // The middle of the right edge; moved 1.0 right when it falls on the centre.
    TFloatPoint rotationTarget() const;
    double shapeAngle() const;

    TModificationMode modificationMode() const { return FModificationMode; }
    TBoundingRectangleDefinition& boundingRectangle() { return FBoundingRectangleDefinition; }
    const TBoundingRectangleDefinition& boundingRectangle() const { return FBoundingRectangleDefinition; }
    TFourPointTransformationHandler& transformationHandler() const { return *FFourPointTransformationHandler; }
    bool squareMode() const { return FSquareMode; }
    bool centeredMode() const { return FCenteredMode; }
    // The history position when the transform step began; -1 while none.
    int32_t undoHistoryBookmark() const { return FHandleSteps.bookmark(); }

protected:
    bool FStartWithSinglePixel = true;

private:
    void enterTransformStep();
    // Restore, render both, post-process, schedule the view update.
    void redrawPreview();
    void sendShapeInfo(const TFloatPoint& cursorPosition);
    void onOptionsChanged();
    void recordHandleStep(const TFourPointTransformation& previous);
    void hideOverlays();
    void showCrossDot(const TPoint& position);
    // The copies of renderShape: symmetric ones or the stereo one.
    TRectangle renderSymmetricCopies();
    TRectangle renderStereoCopy();
    // Prepares and draws a shape into the selection or the active frames.
    TRectangle drawShape(TFilledShape& shape);
    void processAppEvent(TAppEvent& event);

    TModificationMode FModificationMode = mmInitialAreaSelection;
    TBoundingRectangleDefinition FBoundingRectangleDefinition;
    bool FSquareMode = false;
    bool FCenteredMode = false;
    bool FInitialStrokeBeyondSinglePixelDone = false;
    std::unique_ptr<TFourPointTransformationHandler> FFourPointTransformationHandler;
    THandleStepHistory FHandleSteps;
    TFloatPoint FLastCursorPosition = TFloatPoint::asEmpty();
    TAppEventSubscription FEventSubscription;
};
