/*
 * Collects a polygon from cursor strokes and fills it in the active project, inside the pixel
 * selection if one applies. Strokes feed the polygon processor; once a release or the finish key
 * completes the outline, completePolygon() fills it and keeps the paint mode, fill mode, inversion
 * and orientation in members. Storing then follows at once, or, for direction fills, after the
 * prepared shape fill tool calls back with the chosen direction. Both ways end in
 * postProcessAndStoreChanges(), which adds the symmetric copies from those members, stores the
 * modification and resets the tool for the next polygon.
 */
#include "tools/framework/filled_polygon_tool.h"

#include "base/boolean_map.h"
#include "model/image/polygon2d.h"
#include "model/image/symmetry.h"
#include "canvas/drawing_area_frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/modification_map_union.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_utils.h"

namespace {

constexpr uint16_t ShiftKey = 16;

// The default processor, except that a press of the other button during a
// polygon reaches the tool too: it ends the rubber line, and its release
// closes the polygon.
class TPolygonToolCursorActionProcessor : public TDefaultToolCursorActionProcessor
{
public:
    explicit TPolygonToolCursorActionProcessor(TCanvasTool& tool) : TDefaultToolCursorActionProcessor(tool), FTool(tool) {}

    void process(TCursorAction cursorAction, TCursorDrawAction drawAction, TFloatPoint& projectPos) override
    {
        // True only while a polygon is in progress and the press differs from the button that
        // began it. With a polygon begun by cdaForeground, a cdaBackground press takes this path,
        // while another cdaForeground press goes to the default processor.
        const bool otherButton = cursorAction == caStartDraw && drawAction != cdaNone &&
                                 FTool.initialDrawAction() != cdaNone && FTool.initialDrawAction() != drawAction;
        if (otherButton) {
            if (FTool.canApplyOperation()) {
                // Must be set before beginStroke(), which hands activeDrawAction() to the polygon
                // processor. The initial draw action stays as it was, so the button that began the
                // polygon still decides about the colour cycle step.
                FTool.setActiveDrawAction(drawAction);
                FTool.beginStroke(projectPos);
            }
            // Returns even if the operation can't be applied, so the default processor doesn't see
            // a press of the other button during a polygon.
            return;
        }
        TDefaultToolCursorActionProcessor::process(cursorAction, drawAction, projectPos);
    }

private:
    TCanvasTool& FTool;
};

} // namespace

TAbstractFilledPolygonTool::TAbstractFilledPolygonTool(TDrawingFramework& drawingFramework)
    : TDrawTool(drawingFramework),
      FPolygonCanvasSelectionProcessor(std::make_unique<TPolygonCanvasSelectionProcessor>(*this, true))
{
    auto lock = std::make_unique<TMovementLockProcessor>(drawingFramework);
    lock->setAlignBrush(true);
    // The Shift key switches it on (see processKeyToggle).
    lock->setApplyMoveLock(false);
    // The raw pointer has to be taken before the move, which gives up ownership.
    // processKeyToggle() uses it later, so the processor must stay registered as long as the tool
    // handles keys.
    FMovementLockProcessor = lock.get();
    addCursorActionProcessor(std::move(lock));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TPolygonToolCursorActionProcessor>(*this));
}

TAbstractFilledPolygonTool::~TAbstractFilledPolygonTool() = default;

TBitmapBrush* TAbstractFilledPolygonTool::getBrushUsed() const
{
    return CurrentBitmapBrush;
}

bool TAbstractFilledPolygonTool::isInverseFill() const
{
    // A polygon begun with the background button fills inversely. The answer comes from the
    // polygon processor's own record of the first button, so completePolygon() asks before it
    // closes the polygon and keeps the result.
    return FPolygonCanvasSelectionProcessor->firstDrawAction() == cdaBackground;
}

TShapeFillMode TAbstractFilledPolygonTool::proposedFillMode() const
{
    const TProject* project = getActiveProject();
    return project != nullptr ? TToolUtils::getProposedShapeFillType(*project) : ftPaintMode;
}

// --- Cursor flow -------------------------------------------------------------------------

void TAbstractFilledPolygonTool::beginStroke(const TFloatPoint& projectPos)
{
    // Only the first press of a polygon sets this; later presses, also those of the other button,
    // leave it alone. finish() and stop() take cdaNone to mean that no polygon was begun.
    if (initialDrawAction() == cdaNone)
        setInitialDrawAction(activeDrawAction());
    // Passed on again at each press, so a changed setting takes effect during a polygon that is
    // already begun.
    FPolygonCanvasSelectionProcessor->setAutoClose(getAutoClose());
    FPolygonCanvasSelectionProcessor->cursorStartDraw(activeDrawAction(), projectPos);
    drawingFramework().processPendingViewUpdates();
}

void TAbstractFilledPolygonTool::continueStroke(const TFloatPoint& projectPos)
{
    FPolygonCanvasSelectionProcessor->cursorMove(projectPos);
    // The view follows the cursor while a rubber line is shown, even with no button held, because
    // the line's next corner may lie outside the visible part.
    if (FPolygonCanvasSelectionProcessor->selectionPreviewLine() != nullptr || activeDrawAction() != cdaNone)
        makeAreaVisible(TRectangle::fromValues(projectPos.intPoint(false), 1, 1));
    drawingFramework().processPendingViewUpdates();
}

void TAbstractFilledPolygonTool::endStroke(const TFloatPoint& projectPos)
{
    // Cleared up front; completePolygon() below sets it again if the direction is still to be
    // chosen.
    FPostFillToolRequired = false;
    // A polygon that was finalized before this release is not completed a second time; only the
    // change to stFinalized made by this release triggers the fill.
    if (FPolygonCanvasSelectionProcessor->state() != TPolygonCanvasSelectionProcessor::stFinalized) {
        FPolygonCanvasSelectionProcessor->cursorEndDraw(projectPos);
        if (FPolygonCanvasSelectionProcessor->state() == TPolygonCanvasSelectionProcessor::stFinalized)
            completePolygon();
    }
    drawingFramework().processPendingViewUpdates();
    setActiveDrawAction(cdaNone);
}

bool TAbstractFilledPolygonTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    bool handled = FPolygonCanvasSelectionProcessor->processKeyToggle(key, extraKeys, down);
    // Finish and cancel act on key release only, so a held key that repeats its press doesn't run
    // them repeatedly.
    if (!down) {
        if (const INamedShortcuts* shortcuts = NamedShortcuts()) {
            if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys)) {
                finish();
                handled = true;
            } else if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
                stop(false);
                handled = true;
            }
        }
    }
    // Selection tools leave Shift alone here. For the others at most one of the two locks is on:
    // each branch switches the other one off first, so a release clears both, even if the rubber
    // line appeared or vanished while Shift was held.
    if (key == ShiftKey && !modifiesPixelSelection()) {
        // Shift snaps the rubber line to isometric directions, else it locks the movement axis.
        if (FPolygonCanvasSelectionProcessor->selectionPreviewLine() != nullptr) {
            FMovementLockProcessor->setApplyMoveLock(false);
            FPolygonCanvasSelectionProcessor->setIsometricLineLock(down);
        } else {
            FPolygonCanvasSelectionProcessor->setIsometricLineLock(false);
            FMovementLockProcessor->setApplyMoveLock(down);
        }
        refreshOperation();
    }
    return handled;
}

void TAbstractFilledPolygonTool::cursorLeave()
{
    TDrawTool::cursorLeave();
    FPolygonCanvasSelectionProcessor->cursorLeave();
    drawingFramework().processPendingViewUpdates();
}

// --- Filling -----------------------------------------------------------------------------

TRectangle TAbstractFilledPolygonTool::fillPolygonArea(const TPolygon2d& polygon, TPaintMode paintMode,
                                                       TShapeFillMode fillMode, bool inverseOperation,
                                                       const TPoint& directionStart, const TPoint& directionEnd)
{
    TProject* project = getActiveProject();
    if (project == nullptr || project->modificationMap() == nullptr)
        return TRectangle::emptyRectangle();
    // A tool that modifies the pixel selection must not be confined by the existing one, so it
    // gets a null mask, as does a project whose selection is disabled.
    const bool masked = project->isPixelSelectionEnabled() && !modifiesPixelSelection();
    const TBooleanMap* mask = masked ? project->pixelSelection()->map() : nullptr;
    TBooleanMap& modificationMap = *project->modificationMap();
    const TRectangle area = TFloodFillHandler::detectAreaToFill(modificationMap, mask, polygon);
    // With nothing to fill, the empty area is returned and no paint is applied, so callers can
    // include the result without a check.
    if (!area.isEmpty())
        TToolUtils::applyShapeFill(*project, modificationMap, area, directionStart, directionEnd, paintMode, fillMode,
                                   inverseOperation, true);
    return area;
}

// Fills the mirrored copies with the same modes as the original and returns the area they cover,
// which is empty without an enabled symmetry. It reads the processor's polygons and the fill
// orientation members, so it has to run before reset() and after the final direction is known.
TRectangle TAbstractFilledPolygonTool::fillSymmetricPolygons(TPaintMode paintMode, TShapeFillMode fillMode,
                                                             bool inverseOperation)
{
    TRectangle result = TRectangle::emptyRectangle();
    TProject* project = getActiveProject();
    if (project == nullptr || project->modificationMap() == nullptr || project->symmetry() == nullptr ||
        !project->symmetry()->enabled())
        return result;
    TBooleanMap& modificationMap = *project->modificationMap();
    // Each copy is filled over a map of its own pixels only, so that a
    // structure fill sees one polygon.
    TModificationMapUnion united(modificationMap);
    if (!united.valid())
        return result;
    const TPolygon2dList polygons = FPolygonCanvasSelectionProcessor->getPolygonsToRender();
    const std::unique_ptr<TSymmetry> starts = createSymmetryFor(TFloatPoint::from(FFillOrientationStart));
    const std::unique_ptr<TSymmetry> ends = createSymmetryFor(TFloatPoint::from(FFillOrientationEnd));
    // Index 0 is the polygon itself, which completePolygon() has already filled. The index also
    // picks the mirrored orientation points, so polygon 2 is filled in the direction from starts
    // point 2 to ends point 2.
    for (size_t i = 1; i < polygons.size(); ++i) {
        const auto index = static_cast<int32_t>(i);
        result.include(united.addCopy([&]() {
            // The copies' points are mirrored pixel positions just short of the
            // next pixel: floored, as their outlines are shown, they fill the
            // mirror image of the polygon's pixels instead of a shifted one that
            // the bounding area then cuts by a column.
            polygons[i]->makeDiscrete(false);
            return fillPolygonArea(*polygons[i], paintMode, fillMode, inverseOperation,
                                   starts->getPoint(index).intPoint(false), ends->getPoint(index).intPoint(false));
        }));
    }
    united.finish();
    return result;
}

// Fills the finished polygon and decides whether it can be stored now. The settings go into
// members rather than locals because the copies are filled later, possibly only after the prepared
// shape fill tool has called back.
void TAbstractFilledPolygonTool::completePolygon()
{
    FInverseOperationToApply = isInverseFill();
    FPolygonCanvasSelectionProcessor->closePolygon();
    const TPolygon2d& polygon = FPolygonCanvasSelectionProcessor->polygon();
    const TFloatPoint center = polygon.getOverallArea().getCenter();
    // Start and end both begin at the centre of the polygon's bounds, or at UndefinedPoint if
    // there is none. A direction fill replaces both in onPreparedFillFinished().
    FFillOrientationStart = center.isEmpty() ? UndefinedPoint : center.intPoint(false);
    FFillOrientationEnd = FFillOrientationStart;

    const TShapeFillMode proposed = proposedFillMode();
    TRectangle area;
    if (modifiesPixelSelection()) {
        FPaintModeToApply = PMSelection;
        FFillTypeToApply = ftPaintMode;
        area = fillPolygonArea(polygon, FPaintModeToApply, FFillTypeToApply, FInverseOperationToApply,
                               FFillOrientationStart, FFillOrientationEnd);
    } else if (!usesPaintMode() && TFloodFillHandler::isDirectionFillMode(proposed)) {
        FPaintModeToApply = drawingFramework().paintMode();
        FFillTypeToApply = proposed;
        // Painted plainly first: that marks the area the direction fill takes.
        area = fillPolygonArea(polygon, PMPaint, ftPaintMode, FInverseOperationToApply, FFillOrientationStart,
                               FFillOrientationEnd);
        FPostFillToolRequired = true;
    } else {
        FPaintModeToApply = drawingFramework().paintMode();
        FFillTypeToApply = proposed;
        area = fillPolygonArea(polygon, FPaintModeToApply, FFillTypeToApply, FInverseOperationToApply,
                               FFillOrientationStart, FFillOrientationEnd);
    }
    FModifiedArea.include(area);
    includeAreaForViewUpdate(area);

    if (FPostFillToolRequired) {
        auto* fillTool = ToolManager() != nullptr
                             ? dynamic_cast<TPreparedShapeFillTool*>(ToolManager()->findTool(tlPreparedShapeFill))
                             : nullptr;
        // Stays false if there is no tool manager, the tool isn't found or it refuses to start.
        // Both callbacks capture this object, so it must outlive the prepared fill.
        const bool started =
            fillTool != nullptr &&
            fillTool->start(FModifiedArea, FFillOrientationStart, FInverseOperationToApply, getActiveDrawingArea(),
                            false, getId(),
                            [this](const TPoint& start, const TPoint& end) { onPreparedFillFinished(start, end); },
                            [this] { onPreparedFillReset(); });
        if (started) {
            FPolygonCanvasSelectionProcessor->removeVisualSelection(true);
            drawingFramework().processPendingViewUpdates();
            // Comes last, with FPostFillToolRequired still true: a stop() reaching this tool
            // during the switch then returns early instead of discarding the polygon that the
            // callbacks need.
            ToolManager()->setActiveTool(tlPreparedShapeFill);
        } else {
            // Falls back to the plain fill made above: with the flag cleared, the check below
            // stores it at once.
            FPostFillToolRequired = false;
        }
    }
    if (!FPostFillToolRequired)
        postProcessAndStoreChanges();
}

// Takes over the chosen direction before storing, so that the symmetric copies are filled along
// its mirror images.
void TAbstractFilledPolygonTool::onPreparedFillFinished(const TPoint& orientationStart, const TPoint& orientationEnd)
{
    FFillOrientationStart = orientationStart;
    FFillOrientationEnd = orientationEnd;
    postProcessAndStoreChanges();
}

// The prepared fill was given up, so the polygon is dropped without being stored.
void TAbstractFilledPolygonTool::onPreparedFillReset()
{
    reset();
}

// The order matters: the copies are added first so that one stored modification holds them
// together with the original, and reset() comes last because the steps before it read the polygon
// and the initial draw action.
void TAbstractFilledPolygonTool::postProcessAndStoreChanges()
{
    FModifiedArea.include(fillSymmetricPolygons(FPaintModeToApply, FFillTypeToApply, FInverseOperationToApply));
    storeModification(true);
    if (initialDrawAction() == cdaForeground)
        applyColorCycleStep(false);
    reset();
}

// --- Lifecycle ---------------------------------------------------------------------------

void TAbstractFilledPolygonTool::reset()
{
    TDrawTool::reset();
    // Refreshed at each reset, so every new polygon starts with the current setting: the other
    // button closes the polygon exactly when it doesn't stop the tool.
    FPolygonCanvasSelectionProcessor->setCloseOnOtherMouseButton(!stopOnOtherMouseButton());
    FPolygonCanvasSelectionProcessor->reset();
    FPostFillToolRequired = false;
}

bool TAbstractFilledPolygonTool::prepare()
{
    const bool prepared = TDrawTool::prepare();
    reset();
    return prepared;
}

void TAbstractFilledPolygonTool::finish()
{
    // Completes only a polygon that was begun and has left the processor's initial state;
    // otherwise there is nothing to fill and the tool is just reset.
    if (initialDrawAction() != cdaNone && !FPolygonCanvasSelectionProcessor->isInitial()) {
        completePolygon();
        drawingFramework().processPendingViewUpdates();
    } else {
        reset();
    }
}

void TAbstractFilledPolygonTool::stop(bool /*toolSwitch*/)
{
    // Without a polygon in progress a reset is enough.
    if (initialDrawAction() == cdaNone) {
        reset();
        return;
    }
    // The prepared shape fill tool is in charge and calls back.
    if (FPostFillToolRequired)
        return;
    reset();
    FPolygonCanvasSelectionProcessor->stop();
    drawingFramework().processPendingViewUpdates();
}
