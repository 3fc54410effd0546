/*
 * Builds a polygon outline from mouse input, mixing freehand strokes with straight segments, and
 * hands it out with its symmetric copies. A first press moves the state from stNone to stDraw,
 * where dragging adds a dot per new pixel; a release either closes the outline (stFinalized) or
 * enters stLinePreview, where a rubber line follows the cursor until the next press. FPolygon
 * holds the geometry, while the project's overlay holds matching lines for display, so both are
 * extended together in addPoint. Once finalized, presses and releases leave the polygon alone
 * until reset brings back stNone.
 */
#include "tools/framework/polygon_canvas_selection_processor.h"

#include "canvas/canvas_element_stack.h"
#include "canvas/input_utils.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/image/line.h"
#include "model/image/symmetry.h"
#include "model/project/project.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/symmetry_utils.h"

namespace {

// Takes ownership of the event; without an application queue it is simply destroyed, so callers
// need no check.
void SendEvent(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

TPoint Floored(const TFloatPoint& position)
{
    return position.intPoint(false);
}

} // namespace

TPolygonCanvasSelectionProcessor::TPolygonCanvasSelectionProcessor(TDrawTool& drawTool, bool supportsSymmetry)
    : FDrawTool(drawTool),
      FDrawingFramework(drawTool.drawingFramework()),
      FPolygon(std::make_unique<TPolygon2d>(true)),
      FSupportsSymmetry(supportsSymmetry)
{
    // Runs after FPolygon exists because reset dereferences it; it also clears lines already
    // showing in the active project's overlay.
    reset();
}

TPolygonCanvasSelectionProcessor::~TPolygonCanvasSelectionProcessor() = default;

TProject* TPolygonCanvasSelectionProcessor::project() const
{
    return FDrawTool.getActiveProject();
}

bool TPolygonCanvasSelectionProcessor::isSymmetryEnabled() const
{
    // True guarantees that both the project and its symmetry object exist, which is why callers
    // dereference project()->symmetry() without another check.
    const TProject* active = project();
    return active != nullptr && active->symmetry() != nullptr && active->symmetry()->enabled();
}

TMultiLineShapeCanvasOverlay* TPolygonCanvasSelectionProcessor::outlineOverlay() const
{
    // Looked up on each call rather than stored, so a change of active project is followed. Null
    // when there is no element stack, hence the test at each use.
    const TCanvasElementStack* stack = CanvasElementStackOf(project());
    if (stack == nullptr)
        return nullptr;
    return stack->findElementAs<TMultiLineShapeCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_LIME_SHAPE"));
}

TSinglePixelCanvasOverlay* TPolygonCanvasSelectionProcessor::pixelMarker() const
{
    const TCanvasElementStack* stack = CanvasElementStackOf(project());
    if (stack == nullptr)
        return nullptr;
    return stack->findElementAs<TSinglePixelCanvasOverlay>(QStringLiteral("CANVAS_ELEMENT_SINGLE_PIXEL_POSITION"));
}

bool TPolygonCanvasSelectionProcessor::isCloseKeyDown() const
{
    // The default key goes through the control key query, other configured keys through the
    // general one.
    if (FExtraKeyToCloseOnNextClick == DefaultCloseKey)
        return IsControlKeyDown();
    return IsKeyDown(FExtraKeyToCloseOnNextClick);
}

void TPolygonCanvasSelectionProcessor::releaseMouseCapture()
{
    FDrawTool.releaseCursorCapture();
}

// Returns to stNone, the only state in which a press begins a new polygon. The auto-close flag and
// the configured close key are left as they are, so they carry over to the next outline.
void TPolygonCanvasSelectionProcessor::reset()
{
    FFirstStrokeStartPosition = TFloatPoint::asEmpty();
    FFirstDrawAction = cdaNone;
    FActiveDrawAction = cdaNone;
    FCurrentPosition = TFloatPoint::asEmpty();
    FState = stNone;
    removeRubberLine();
    if (TMultiLineShapeCanvasOverlay* overlay = outlineOverlay())
        overlay->clearFixedLines();
    if (TSinglePixelCanvasOverlay* marker = pixelMarker())
        marker->hideDot();
    FPolygon->reset();
    FIsometricLineLock = false;
    FCloseOnNextClickValid = true;
}

void TPolygonCanvasSelectionProcessor::stop()
{
    removeVisualSelection(true);
    releaseMouseCapture();
    reset();
}

void TPolygonCanvasSelectionProcessor::addPoint(const TPoint& point)
{
    // The first dot has no predecessor, so it yields a one-pixel line: (5,5) gives (5,5)-(5,5),
    // and a following (8,5) gives (5,5)-(8,5). The line must be built before addDot, which changes
    // the last dot.
    const TPoint from = FPolygon->isEmpty() ? point : Floored(FPolygon->getLastDot());
    const TLine line(from, point);
    if (TMultiLineShapeCanvasOverlay* overlay = outlineOverlay()) {
        overlay->addFixedLine(std::make_unique<TLine>(line.clone()));
        if (isSymmetryEnabled()) {
            TLineList copies = line.getSymmetricLines(*project()->symmetry());
            // Entry 0 is the line itself, already added above, so copying starts at 1.
            for (size_t i = 1; i < copies.size(); ++i)
                overlay->addFixedLine(std::move(copies[i]));
        }
    }
    FPolygon->addDot(point);
}

void TPolygonCanvasSelectionProcessor::setRubberLine(const TPoint& first, const TPoint& last)
{
    if (FSelectionPreviewLine) {
        // The isometric lock applies only when an existing line is updated; the first call after a
        // release creates the line with its end unchanged.
        const TPoint end = FIsometricLineLock ? TLine::applyIsomentricLock(first, last) : last;
        FSelectionPreviewLine->setFirstLastDot(first, end);
    } else {
        FSelectionPreviewLine = std::make_unique<TLine>(first, last);
    }
    TMultiLineShapeCanvasOverlay* overlay = outlineOverlay();
    if (overlay == nullptr)
        return;
    // The overlay's dynamic lines hold just the current rubber line and its copies, so they are
    // replaced as a whole on each update.
    overlay->clearDynamicLines();
    if (isSymmetryEnabled()) {
        // The line itself comes first.
        for (std::unique_ptr<TLine>& line : FSelectionPreviewLine->getSymmetricLines(*project()->symmetry()))
            overlay->addDynamicLine(std::move(line));
    } else {
        overlay->addDynamicLine(std::make_unique<TLine>(FSelectionPreviewLine->clone()));
    }
}

void TPolygonCanvasSelectionProcessor::removeRubberLine()
{
    FSelectionPreviewLine.reset();
    if (TMultiLineShapeCanvasOverlay* overlay = outlineOverlay())
        overlay->clearDynamicLines();
}

void TPolygonCanvasSelectionProcessor::closePolygon()
{
    // Going through addPoint repeats the first dot at the end and also draws the closing edge in
    // the overlay. An empty polygon has no first dot to fetch.
    if (!FPolygon->isEmpty())
        addPoint(Floored(FPolygon->getFirstDot()));
    FPolygon->close();
    FState = stFinalized;
    releaseMouseCapture();
}

void TPolygonCanvasSelectionProcessor::cursorStartDraw(TCursorDrawAction drawAction, const TFloatPoint& projectPos)
{
    FActiveDrawAction = drawAction;
    FCurrentPosition = projectPos;
    // The close key held for the very first click does not count: it must be pressed anew.
    if (FState == stNone && isCloseKeyDown())
        FCloseOnNextClickValid = false;
    // A press in stNone fixes which button draws this outline; FFirstDrawAction is what later
    // presses, moves and releases are compared with.
    if (FState == stNone) {
        FFirstDrawAction = drawAction;
        FFirstStrokeStartPosition = projectPos;
        FState = stDraw;
        FPolygon->reset();
        addPoint(Floored(projectPos));
    } else if (FState == stLinePreview) {
        // The other button only ends the rubber line; its release closes the polygon.
        if (drawAction == FFirstDrawAction && FSelectionPreviewLine)
            addPoint(FSelectionPreviewLine->lastDot());
        removeRubberLine();
        // Back in stDraw, the same button can go on freehand from the new corner, and the release
        // is judged by cursorEndDraw again. The corner came from the rubber line's end, not from
        // projectPos, so a locked direction is kept.
        FState = stDraw;
    }
}

void TPolygonCanvasSelectionProcessor::cursorMove(const TFloatPoint& projectPos)
{
    const TPoint position = Floored(projectPos);
    // Moves within one pixel are dropped, which keeps repeated dots out of the polygon. Since
    // cursorStartDraw stores its position too, the pressed pixel is not added a second time.
    if (!FCurrentPosition.isEmpty() && position == Floored(FCurrentPosition))
        return;
    FCurrentPosition = projectPos;
    SendEvent(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    if (TSinglePixelCanvasOverlay* marker = pixelMarker())
        marker->showDot(position);

    // Freehand drawing needs the button that began the outline; dragging with the other one adds
    // nothing.
    if (FState == stDraw && FActiveDrawAction != cdaNone && FActiveDrawAction == FFirstDrawAction) {
        addPoint(position);
        FDrawingFramework.includeForViewUpdate(vumOverlaysOnly, TRectangle::fromValues(position, 1, 1));
        SendEvent(std::make_unique<TObjectStartEndInfoEvent>());
        SendEvent(std::make_unique<TObjectSizeInfoEvent>());
    } else if (FState == stLinePreview) {
        // Measured from the last placed dot. The call leaves FSelectionPreviewLine set, and the
        // ends are read back from it because the lock may have moved the last one away from the
        // cursor.
        setRubberLine(Floored(FPolygon->getLastDot()), position);
        const TPoint first = FSelectionPreviewLine->firstDot();
        const TPoint last = FSelectionPreviewLine->lastDot();
        const TRectangle span = TRectangle::fromPoints(first, last);
        FDrawingFramework.includeForViewUpdate(vumOverlaysOnly, span);
        SendEvent(std::make_unique<TObjectStartEndInfoEvent>(first, last));
        SendEvent(std::make_unique<TObjectSizeInfoEvent>(span.width, span.height, TLine::getDegree(first, last)));
    }
}

void TPolygonCanvasSelectionProcessor::cursorEndDraw(const TFloatPoint& projectPos)
{
    if (FState == stDraw) {
        // Four ways to close: the close key, if it was not already held at the first click;
        // auto-close; a release of the other button; or a last dot near the start. The last needs
        // at least three dots, since after a plain first click the single dot is its own start and
        // would close at once.
        const bool closes = (isCloseKeyDown() && FCloseOnNextClickValid) || FAutoClose ||
                            (FActiveDrawAction != cdaNone && FActiveDrawAction != FFirstDrawAction) ||
                            (FPolygon->getDotCount() > 2 && FPolygon->lastDotCloses(CloseDistance));
        if (closes) {
            closePolygon();
        } else {
            // The cursor stays captured between clicks while the rubber line is shown;
            // closePolygon and stop release it.
            FDrawTool.captureCursor();
            setRubberLine(Floored(FPolygon->getLastDot()), Floored(projectPos));
            FState = stLinePreview;
        }
    }
    // Cleared only after the closing test above, which still needs to know the button.
    FActiveDrawAction = cdaNone;
}

void TPolygonCanvasSelectionProcessor::cursorLeave()
{
    if (TSinglePixelCanvasOverlay* marker = pixelMarker())
        marker->hideDot();
    // Forgetting the position makes the next move count even if the cursor returns to the same
    // pixel, so the marker is shown again.
    FCurrentPosition = TFloatPoint::asEmpty();
}

bool TPolygonCanvasSelectionProcessor::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    bool handled = false;
    // Shortcuts act on key release; presses only feed the close key tracking below.
    if (!down) {
        if (const INamedShortcuts* shortcuts = NamedShortcuts()) {
            if (shortcuts->matches(QStringLiteral("shortCutCancelOperation"), key, extraKeys)) {
                removeVisualSelection(false);
                reset();
                handled = true;
            } else if (shortcuts->matches(QStringLiteral("shortCutFinishOperation"), key, extraKeys) &&
                       !FPolygon->isEmpty() && FState == stLinePreview) {
                // Closes from the last placed dot straight to the first; the rubber line's end is
                // discarded, not added as a corner.
                closePolygon();
                removeRubberLine();
                FActiveDrawAction = cdaNone;
                handled = true;
            }
        }
    }
    // The event itself tells the close key's state best.
    const bool closeKeyDown = key == FExtraKeyToCloseOnNextClick ? down : isCloseKeyDown();
    // Re-arms the close key once it is up and no button is active, so a key held since the first
    // click has to be released before it can close the outline.
    if (!closeKeyDown && FActiveDrawAction == cdaNone)
        FCloseOnNextClickValid = true;
    return handled;
}

void TPolygonCanvasSelectionProcessor::removeVisualSelection(bool keepSymmetryEntries)
{
    TMultiLineShapeCanvasOverlay* overlay = outlineOverlay();
    if (overlay == nullptr)
        return;
    // Clears the original and its copies alike; when copies are to stay, they are redrawn below
    // from the polygon, which must therefore still hold its dots.
    overlay->clearFixedLines();
    if (!keepSymmetryEntries || !isSymmetryEnabled())
        return;
    const TPolygon2dList polygons = getPolygonsToRender();
    // Polygon 0 is the original and is skipped. Without symmetry support in this processor the
    // list has one entry, so nothing is redrawn.
    for (size_t p = 1; p < polygons.size(); ++p) {
        const TPolygon2d& copy = *polygons[p];
        for (int32_t i = 1; i < copy.getDotCount(); ++i)
            overlay->addFixedLine(std::make_unique<TLine>(Floored(copy.getDot(i - 1)), Floored(copy.getDot(i))));
    }
}

TPolygon2dList TPolygonCanvasSelectionProcessor::getPolygonsToRender() const
{
    if (FSupportsSymmetry && isSymmetryEnabled())
        return TSymmetryUtils::getSymmetryPolygons(*FPolygon, *project()->symmetry());
    TPolygon2dList polygons;
    // A clone, so the caller owns the result and may change it without touching the outline in
    // progress.
    polygons.push_back(FPolygon->clone());
    return polygons;
}
