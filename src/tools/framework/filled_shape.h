#pragma once

// The two bases of the filled shape tools (filled oval and rectangle, in
// normal and in selection mode, and the rectangle and oval selections).
//
// TFilledShape is the shape object: it marks its pixels (limited by the
// selection mask) in the project's modification map, hands them to the
// tool's fill handler and draws itself into frames or into the pixel
// selection through that handler.
//
// TFilledShapeTool owns the fill handler, sets it up for previews and for the
// final fill, and stores the result as one undo step. When the fill mode
// needs a direction (the gradients) the shape is first drawn plainly to mark
// its area, and the prepared shape fill tool takes over to ask the user for
// the direction; it calls back here to store the fill.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "model/image/plane_types.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/tool_settings.h"

class TBooleanMap;
class TFloodFillHandler;
class TFrame;
class TSymmetry;

class TFilledShape;
using TFilledShapeList = std::vector<std::unique_ptr<TFilledShape>>;

class TFilledShape
{
public:
    TFilledShape() = default;
    virtual ~TFilledShape() = default;
    TFilledShape(const TFilledShape&) = delete;
    TFilledShape& operator=(const TFilledShape&) = delete;

    virtual void reset() = 0;
    // Marks the shape's pixels, limited by the mask, in the fill map, sets the
    // bounding rectangle and hands map and rectangle to the fill handler.
    virtual void prepare() = 0;
    // One copy per symmetry point.
    virtual TFilledShapeList createSymmetricShapes(const TSymmetry& symmetry) const = 0;
    virtual std::unique_ptr<TFilledShape> createShiftedShape(const TPoint& delta) const = 0;

    // The fill sets or clears pixel selection bits instead of painting.
    bool modifiesMask() const;
    // Fills the prepared pixels; the fill map keeps every shape pixel.
    void draw(TFrame& colorFrame, TFrame* alphaFrame);
    void drawSelection(TBooleanMap& selection);

    TFloodFillHandler* fillHandler() const { return FFillHandler; }
    void setFillHandler(TFloodFillHandler* fillHandler) { FFillHandler = fillHandler; }
    TBooleanMap* fillMap() const { return FFillMap; }
    void setFillMap(TBooleanMap* fillMap) { FFillMap = fillMap; }
    const TRectangle& boundingRectangle() const { return FBoundingRectangle; }
    TPlaneEditMode planeEditMode() const { return FPlaneEditMode; }
    void setPlaneEditMode(TPlaneEditMode mode) { FPlaneEditMode = mode; }
    const TBooleanMap* mask() const { return FMask; }
    void setMask(const TBooleanMap* mask) { FMask = mask; }

protected:
    TFloodFillHandler* FFillHandler = nullptr; // the tool's
    TBooleanMap* FFillMap = nullptr;           // the project's modification map
    TRectangle FBoundingRectangle;
    TPlaneEditMode FPlaneEditMode = pemColorAndAlpha;
    const TBooleanMap* FMask = nullptr; // the selection mask, or null
};

class TFilledShapeTool : public TDrawTool
{
public:
    enum TFilledShapeToolMode : int32_t { fsmNormal, fsmSelection };
    // What renderShape draws.
    enum TRenderMode : int32_t {
        rmShape = 0,   // prepares and draws the shape itself
        rmCopies = 1,  // only its symmetric copies or its stereo copy
        rmBoth = 2
    };

    TFilledShapeTool(TDrawingFramework& drawingFramework, TFilledShapeToolMode mode);
    ~TFilledShapeTool() override;

    // --- New virtual operations ---------------------------------------------------------
    // Gives the shape the handler, the modification map, the plane edit mode
    // and the selection mask, then prepares it.
    virtual void prepareFilledShapeDrawing(TFilledShape& shape);
    // The changed rectangle.
    virtual TRectangle renderShape(TRenderMode mode) = 0;

    // --- Overrides ----------------------------------------------------------------------
    // The global brush: fills lay it into brush patterns and colour cycling steps it.
    TBitmapBrush* getBrushUsed() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    void stop(bool toolSwitch) override;
    bool usesPaintMode() const override;
    bool modifiesPixelSelection() const override;

    // --- For the concrete tools ---------------------------------------------------------
    void setupFillHandler(TPaintMode paintMode, TShapeFillMode fillMode, bool inverseOperation, bool previewMode);
    // PMSelection in selection mode, the current paint mode while the tool uses it, else PMNone.
    TPaintMode getFillPaintMode() const;
    // The final fill of the shape; the concrete tool's finish calls it.
    void completeShape(const TFloatPoint& position);
    void refreshPreview();
    void onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd);
    void onPreparedFillReset();

    TFilledShapeToolMode toolMode() const { return FToolMode; }
    TFloodFillHandler& fillHandler() const { return *FFillHandler; }
    TFilledShape* filledShape() const { return FFilledShape; }
    bool postFillToolRequired() const { return FPostFillToolRequired; }
    TPaintMode paintModeToApply() const { return FPaintModeToApply; }
    TShapeFillMode fillTypeToApply() const { return FFillTypeToApply; }
    bool inverseOperationToApply() const { return FInverseOperationToApply; }
    const TPoint& fillOrientationStart() const { return FFillOrientationStart; }
    const TPoint& fillOrientationEnd() const { return FFillOrientationEnd; }

protected:
    // The proposed fill mode of the active project (ftPaintMode without one).
    TShapeFillMode proposedFillMode() const;

    TFilledShapeToolMode FToolMode;
    std::unique_ptr<TFloodFillHandler> FFillHandler;
    TFilledShape* FFilledShape = nullptr; // the concrete tool's
    bool FPostFillToolRequired = false;
    bool FInverseOperationToApply = false;
    TPoint FFillOrientationStart = UndefinedPoint;
    TPoint FFillOrientationEnd = UndefinedPoint;
    TPaintMode FPaintModeToApply = PMNone;
    TShapeFillMode FFillTypeToApply = ftPaintMode;
};
