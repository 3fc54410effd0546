#pragma once

// TAbstractFilledPolygonTool: the base of the tools whose shape is a polygon
// drawn with the polygon editor (the filled polygon, the polygon selection).
// When the polygon closes, its inside is marked in the project's
// modification map and filled with the current paint mode or shape-fill
// mode (or set into the pixel selection); the symmetric copies are filled
// when the change is stored, each with its mirrored direction, and the whole
// change becomes one undo step. A fill mode that needs a direction first
// paints the polygon plainly and hands the area to the prepared shape fill
// tool, which calls back to store the fill.

#include <cstdint>
#include <memory>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/rectangle.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/tool_settings.h"

class TMovementLockProcessor;
class TPolygon2d;
class TPolygonCanvasSelectionProcessor;

class TAbstractFilledPolygonTool : public TDrawTool
{
public:
    explicit TAbstractFilledPolygonTool(TDrawingFramework& drawingFramework);
    ~TAbstractFilledPolygonTool() override;

    // --- New virtual operations ---------------------------------------------------------
    // The polygon closes at the first button release.
    virtual bool getAutoClose() const = 0;
    // The polygon's first press was the background button.
    virtual bool isInverseFill() const;

    // --- Overrides ----------------------------------------------------------------------
    // The global brush: fills lay it into brush patterns and colour cycling steps it.
    TBitmapBrush* getBrushUsed() const override;
    void beginStroke(const TFloatPoint& projectPos) override;
    void continueStroke(const TFloatPoint& projectPos) override;
    void endStroke(const TFloatPoint& projectPos) override;
    void postProcessAndStoreChanges() override;
    void reset() override;
    bool prepare() override;
    void stop(bool toolSwitch) override;
    void finish() override;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down) override;
    void cursorLeave() override;

    // --- Own operations -----------------------------------------------------------------
    // Marks the polygon's inside (limited by the selection mask unless the
    // tool edits the selection) in the modification map and fills it; the area.
    TRectangle fillPolygonArea(const TPolygon2d& polygon, TPaintMode paintMode, TShapeFillMode fillMode,
                               bool inverseOperation, const TPoint& directionStart, const TPoint& directionEnd);
    // Fills the symmetric copies (empty with the symmetry off); afterwards the
    // modification map holds the main polygon and every copy.
    TRectangle fillSymmetricPolygons(TPaintMode paintMode, TShapeFillMode fillMode, bool inverseOperation);
    // Closes the polygon and fills it (or hands it to the prepared shape fill tool).
    void completePolygon();
    void onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd);
    void onPreparedFillReset();

    TPolygonCanvasSelectionProcessor& polygonProcessor() const { return *FPolygonCanvasSelectionProcessor; }
    TMovementLockProcessor& movementLockProcessor() const { return *FMovementLockProcessor; }
    bool postFillToolRequired() const { return FPostFillToolRequired; }
    TPaintMode paintModeToApply() const { return FPaintModeToApply; }
    TShapeFillMode fillTypeToApply() const { return FFillTypeToApply; }
    bool inverseOperationToApply() const { return FInverseOperationToApply; }
    const TPoint& fillOrientationStart() const { return FFillOrientationStart; }
    const TPoint& fillOrientationEnd() const { return FFillOrientationEnd; }

protected:
    // The proposed fill mode of the active project (ftPaintMode without one).
    TShapeFillMode proposedFillMode() const;

    std::unique_ptr<TPolygonCanvasSelectionProcessor> FPolygonCanvasSelectionProcessor;
    TPaintMode FPaintModeToApply = PMNone;
    TShapeFillMode FFillTypeToApply = ftPaintMode;
    bool FInverseOperationToApply = false;
    bool FPostFillToolRequired = false;
    TPoint FFillOrientationStart = UndefinedPoint;
    TPoint FFillOrientationEnd = UndefinedPoint;
    TMovementLockProcessor* FMovementLockProcessor = nullptr; // owned through the processor list
};
