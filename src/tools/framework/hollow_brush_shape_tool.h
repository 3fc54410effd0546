#pragma once

// The tools that draw the outline of a shape with the current brush and paint
// mode. THollowBrushShapeTool stamps a brush shape (preview, commit, the
// symmetric copies); THollowBoundingRectangleShapeTool sizes it with a rubber
// band (Shift square, Ctrl centred). With the line settings' extended edit
// mode a release does not draw yet: four-point handles resize and rotate the
// shape, each change an undo step of its own, until the finish shortcut
// draws it. Undo stops where the transform step began, and ending the step
// takes its handle steps out of the history again.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/app_event_subscription.h"
#include "tools/framework/bounding_rectangle_definition.h"
#include "tools/framework/brush_draw_tool.h"
#include "tools/framework/transform_step.h"

class TAppEvent;
class TBrushShape;
class TFourPointTransformation;
class TFourPointTransformationHandler;
class TTwoDimensionBrushShape;

class THollowBrushShapeTool : public TBrushDrawTool
{
public:
    enum TRenderMode : int32_t {
        rmShape = 0,         // the shape itself
        rmCopies = 1,        // only its symmetric copies
        rmShapeAndCopies = 2 // both (the preview)
    };

    explicit THollowBrushShapeTool(TDrawingFramework& drawingFramework);
    ~THollowBrushShapeTool() override;

    // Hands the tool's framework, handler, dotting, brush and project to the shape and prepares it.
    virtual void prepareShapeDrawing(TBrushShape& shape);
    // The area drawn.
    virtual TRectangle renderShape(TRenderMode mode) = 0;

    bool usesPaintMode() const override { return true; }
    void reset() override;
    void stop(bool toolSwitch) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    // Adds the symmetric copies and stores the whole drawing as one step.
    void postProcessAndStoreChanges() override;

    // Draws the shape for good.
    void commitShape();
    // Draws the shape and its copies as a preview.
    void renderPreview();

    TBrushShape* brushShape() const { return FBrushShape; }

protected:
    // Set and owned by the concrete tool.
    TBrushShape* FBrushShape = nullptr;
};

class THollowBoundingRectangleShapeTool : public THollowBrushShapeTool
{
public:
    enum TModificationMode : int32_t { mmInitialAreaSelection, mmExtended };

    explicit THollowBoundingRectangleShapeTool(TDrawingFramework& drawingFramework);
    ~THollowBoundingRectangleShapeTool() override;

    // Hands the shape's size, centre and rotation target to the tool's shape.
    virtual void applyShapeDimensions() = 0;
    // True: a finished drag enters the transform step.
    virtual bool isExtendedEditModeEnabled() const = 0;

    TRectangle renderShape(TRenderMode mode) override;
    bool prepare() override;
    void reset() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    bool isShortCutUsed(TShortCut shortCut) const override;
    int32_t getCursor() const override;
    // The transform step's hint; empty in the first phase (the leaves supply it).
    QString getHint() const override;
    bool getAllowsTemporaryPipette() const override;
    bool getAllowsTemporaryLayerMover() const override;
    void refreshOperation() override;
    void cursorLeave() override;
    void cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos) override;
    void cursorEndDraw(const TFloatPoint& projectPos) override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;

    // The rubber band's size, or in the transform step the quad's edge
    // distances plus one, rounded (with 1e-6 added first).
    int32_t getShapeWidth() const;
    int32_t getShapeHeight() const;
    // The rubber band's centre, or the crossing of the quad's edge-centre lines.
    TFloatPoint getShapeCenter() const;
    // The right edge's centre; moved 1 right when it falls on the centre.
    TFloatPoint getRotationTarget() const;
    double getShapeAngle() const;
    TRectangle getShapeArea() const;

    TModificationMode modificationMode() const { return FModificationMode; }
    const TBoundingRectangleDefinition& boundingRectangle() const { return FBoundingRectangleDefinition; }
    TFourPointTransformationHandler& transformationHandler() const { return *FFourPointTransformationHandler; }
    bool squareMode() const { return FSquareMode; }
    bool centeredMode() const { return FCenteredMode; }
    // The history position when the transform step began; -1 while none
    // (a fresh project's history sits at 0).
    int32_t undoHistoryBookmark() const { return FHandleSteps.bookmark(); }

private:
    void hideShapeOverlays();
    void postShapeInfo(const TFloatPoint& position);
    void updateRubberBand(const TFloatPoint& position);
    bool isNewBrushPosition(const TFloatPoint& position);
    void enterExtendedEditMode();
    void recordHandleStep(const TFourPointTransformation& previous);
    // Transform step only: a setting changed under the preview.
    void refreshShape(bool onlyRevert);
    void processAppEvent(TAppEvent& event);

    TModificationMode FModificationMode = mmInitialAreaSelection;
    TBoundingRectangleDefinition FBoundingRectangleDefinition;
    bool FSquareMode = false;
    bool FCenteredMode = false;
    std::unique_ptr<TFourPointTransformationHandler> FFourPointTransformationHandler;
    THandleStepHistory FHandleSteps;
    TFloatPoint FLastCursorPosition = TFloatPoint::asEmpty();
    TAppEventSubscription FEventSubscription;
};
