/*
 * Implements zooming and panning as canvas tools that act on the active drawing area. A stroke
 * runs through beginStroke, continueStroke and endStroke: the magnifier records the zoom and
 * desktop mouse position at the press, the mover records the canvas position and view centre, and
 * later moves are computed from those starting values instead of from the previous move. The
 * magnifier either zooms during the drag (relative zoom) or waits for finish to choose between a
 * rectangle and a single step. Both tools can also be switched in through the tool manager while a
 * key is held, and their key handlers then give the previous tool back.
 */
#include "tools/set/view_tools.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/utility_tool_support.h"

using namespace UtilityTools;

namespace {

// Both queries ask the window system anew at each call, so a drag sees the current mouse position.
// Without a primary screen the width is 0, which relativeZoomSteps accepts by falling back to a
// unit of one pixel.
TDesktopQueries WindowSystemDesktop()
{
    return {[] {
                const QPoint position = QCursor::pos();
                return TPoint{position.x(), position.y()};
            },
            [] {
                const QScreen* screen = QGuiApplication::primaryScreen();
                return screen != nullptr ? screen->geometry().width() : 0;
            }};
}

// Lets the canvas mover stay active while a modifier is pressed during a temporary pan; other keys
// end it.
bool IsModifierKey(uint16_t key)
{
    return key == VirtualKeyShift || key == VirtualKeyControl || key == VirtualKeyAlt;
}

} // namespace

// --- Magnifier -------------------------------------------------------------------------------------

TMagnifyTool::TMagnifyTool(TDrawingFramework& drawingFramework)
    : TCanvasTool(drawingFramework), FDesktop(WindowSystemDesktop())
{
    FAutoScroll = true;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

// The direction is dropped here and put back by relativeZoomStep. Example: on a 1920 pixel wide
// screen the unit is 38, so a drag of -200 pixels gives q = 5, and 5^1.2 is about 6.9, which makes
// 6 steps. Drags shorter than one unit give 0.
int32_t TMagnifyTool::relativeZoomSteps(int32_t dx, int32_t screenWidth)
{
    // On a screen narrower than 50 pixels every pixel counts as a step's unit.
    const int32_t unit = std::max(screenWidth / 50, 1);
    // Widened before abs, because the absolute value of INT32_MIN does not fit in 32 bits.
    const int64_t q = std::abs(static_cast<int64_t>(dx)) / unit;
    // Far beyond any zoom range; the view limits the value anyway.
    const double steps = std::min(std::trunc(std::pow(static_cast<double>(q), 1.2)), 1.0e6);
    // The cap above keeps this cast within the range of int32_t.
    return static_cast<int32_t>(steps);
}

// Relative zoom comes from the lasting setting or from the held shortcut. Code that must tell the
// two apart tests the temporary flag directly.
bool TMagnifyTool::relativeZoomOn() const
{
    return ToolSettings().magnifierRelativeZoom || FTemporaryRelativeZoomEnabled;
}

TRectangle TMagnifyTool::dragRectangle() const
{
    if (relativeZoomOn() || FStrokeStartPosition.isEmpty())
        return TRectangle::emptyRectangle();
    // While the drag is running there is no end position yet, so the rectangle follows the cursor;
    // finish fills in the end.
    const TFloatPoint end = FStrokeEndPosition.isEmpty() ? FCurrentPosition : FStrokeEndPosition;
    if (end.isEmpty())
        return TRectangle::emptyRectangle();
    // Both corners are floored to pixels first. A drag from (3.7, 8.2) to (10.1, 8.9) spans the
    // pixels (3, 8) to (10, 8), that is 8 by 1, and a plain click gives 1 by 1.
    return TRectangle::fromPoints(Floored(FStrokeStartPosition), Floored(end));
}

// Only the temporary form switches scrolling off; relative zoom chosen in the settings still
// follows the preference.
bool TMagnifyTool::getAutoScroll() const
{
    return !FTemporaryRelativeZoomEnabled && Preferences.allowCanvasAutoScrolling;
}

// Shared by the press and by later moves. It reports the position and the rectangle's size, then
// either performs a relative zoom step or places the cross markers. An empty rectangle sends
// events without values in place of the measurements.
void TMagnifyTool::update(const TFloatPoint& projectPos)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    const TRectangle rectangle = dragRectangle();
    if (rectangle.isEmpty()) {
        SendNow(std::make_unique<TObjectSizeInfoEvent>());
        SendNow(std::make_unique<TObjectStartEndInfoEvent>());
    } else {
        SendNow(std::make_unique<TObjectStartEndInfoEvent>(FStrokeStartPosition, projectPos));
        SendNow(std::make_unique<TObjectSizeInfoEvent>(rectangle));
    }
    if (relativeZoomOn()) {
        hideCrossDots();
        if (FActiveDrawAction == cdaForeground)
            relativeZoomStep();
    } else if (auto* crosses = FindOverlay<TSelectionCrossCanvasOverlay>(getActiveProject(), SelectionCrossesId)) {
        crosses->showCrossDot(1, Floored(projectPos));
        // The second marker and the scrolling towards the cursor belong to a running stroke; while
        // hovering only the first marker is shown.
        if (FInitialDrawAction != cdaNone && !FStrokeStartPosition.isEmpty()) {
            crosses->showCrossDot(2, Floored(FStrokeStartPosition));
            makePointVisible(projectPos);
        }
    }
    drawingFramework().processPendingViewUpdates();
}

// Works out the zoom from the stroke's start each time, so dragging back to the start restores the
// original zoom. With a starting zoom of 4, a width of 1920 and dx = 200 the target is 4 + 6 = 10.
// Desktop coordinates are used because the project position under the mouse shifts as the view
// zooms.
void TMagnifyTool::relativeZoomStep()
{
    TDrawingAreaFrame* view = getActiveDrawingArea();
    if (view == nullptr || FDesktopMousePosStrokeStart == UndefinedPoint || !FDesktop.mousePosition)
        return;
    const int32_t dx = FDesktop.mousePosition().x - FDesktopMousePosStrokeStart.x;
    const int32_t steps = relativeZoomSteps(dx, FDesktop.screenWidth ? FDesktop.screenWidth() : 0);
    const int32_t zoom = dx >= 0 ? FZoomLevelStrokeStart + steps : FZoomLevelStrokeStart - steps;
    const int32_t current = view->getZoomValue();
    if (zoom == current)
        return;
    // The project point under the press stays under the place of the press.
    view->setZoomValueAligned(zoom, view->desktopScreenPosToCanvasPos(FDesktopMousePosStrokeStart),
                              FStrokeStartPosition, zoom > current);
    makeAreaVisible(view->getVisibleProjectArea());
}

void TMagnifyTool::beginStroke(const TFloatPoint& projectPos)
{
    // Recorded before update, which may already run a relative zoom step. That first step then
    // measures from the press, and a mouse that has not moved leaves the zoom unchanged.
    if (FActiveDrawAction == cdaForeground) {
        if (const TDrawingAreaFrame* view = getActiveDrawingArea())
            FZoomLevelStrokeStart = view->getZoomValue();
        if (FDesktop.mousePosition)
            FDesktopMousePosStrokeStart = FDesktop.mousePosition();
    }
    update(projectPos);
}

void TMagnifyTool::continueStroke(const TFloatPoint& projectPos)
{
    // An empty position never counts as the same pixel, so moves from or to no position still
    // update.
    if (!SamePixel(FPreviousPosition, projectPos))
        update(projectPos);
}

void TMagnifyTool::endStroke(const TFloatPoint& projectPos)
{
    // finish ends in reset, which clears the temporary flag. Returning here keeps relative zoom on
    // while the shortcut is held, so several drags can follow one another.
    if (FTemporaryRelativeZoomEnabled)
        return;
    FStrokeEndPosition = projectPos;
    finish();
}

// Carries out the click or rectangle zoom. In relative zoom the view has already changed during
// the drag, so only the clean-up remains.
void TMagnifyTool::finish()
{
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    // Needed when finish is reached without endStroke.
    if (FStrokeEndPosition.isEmpty())
        FStrokeEndPosition = FCurrentPosition;
    TDrawingAreaFrame* view = getActiveDrawingArea();
    const TProject* project = getActiveProject();
    if (!relativeZoomOn() && view != nullptr && project != nullptr) {
        TRectangle rectangle = dragRectangle();
        // Clipped before measuring, so only the part inside the project decides between rectangle
        // and step.
        rectangle.clip(project->getSizeAsRectangle());
        // Both sides must exceed 4 pixels: 5 by 5 zooms to the rectangle, while 40 by 4 counts as
        // a click and changes the zoom by one step.
        if (rectangle.width > 4 && rectangle.height > 4) {
            view->zoomTo(rectangle);
        } else if (!FStrokeEndPosition.isEmpty()) {
            const int32_t step = FInitialDrawAction == cdaForeground ? 1 : -1;
            view->setZoomValueAndCenter(view->getZoomValue() + step, FStrokeEndPosition);
            makeAreaVisible(view->getViewPortProject());
        }
    }
    hideCrossDots();
    reset();
    drawingFramework().processPendingViewUpdates();
}

void TMagnifyTool::hideCrossDots()
{
    if (auto* crosses = FindOverlay<TSelectionCrossCanvasOverlay>(getActiveProject(), SelectionCrossesId))
        crosses->hideCrossDots();
}

// An undefined desktop position makes relativeZoomStep do nothing until the next press records
// one. The activation shortcut is configuration and is kept.
void TMagnifyTool::reset()
{
    TCanvasTool::reset();
    FDesktopMousePosStrokeStart = UndefinedPoint;
    FZoomLevelStrokeStart = 0;
    FTemporaryRelativeZoomEnabled = false;
}

bool TMagnifyTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

void TMagnifyTool::stop(bool /*toolSwitch*/)
{
    reset();
    if (getActiveProject() != nullptr) {
        hideCrossDots();
        drawingFramework().processPendingViewUpdates();
    }
}

void TMagnifyTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    hideCrossDots();
}

void TMagnifyTool::activateTemporaryRelativeZoom(const TFloatPoint& position)
{
    TToolManager* manager = ToolManager();
    const TProject* project = getActiveProject();
    // Refuses when the magnifier is already the active tool or a mouse button is down, so a stroke
    // in progress is not interrupted.
    if (manager == nullptr || project == nullptr || manager->getActiveTool(false) == this || IsAnyMouseButtonDown())
        return;
    if (position.isEmpty() || !project->getSizeAsRectangle().isInArea(position))
        return;
    if (manager->isShortCutUsedByCurrentToolForStereoDrawing(FTemporaryRelativeActivationShortCut))
        return;
    manager->setTemporaryTool(tlMagnify, getActiveDrawingArea(), false);
    // After the manager's prepare, which resets the tool.
    FTemporaryRelativeZoomEnabled = true;
}

bool TMagnifyTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    TToolManager* manager = ToolManager();
    // Tests the real state of the shortcut instead of the key passed in, so whichever key event
    // arrives first after the release gives the previous tool back.
    if (manager != nullptr && manager->temporaryTool() == this &&
        !IsShortCutKeyDown(FTemporaryRelativeActivationShortCut)) {
        manager->releaseTemporaryTool();
        return true;
    }
    if (key == VirtualKeyControl) {
        refreshOperation();
        return true;
    }
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

bool TMagnifyTool::isShortCutUsed(TShortCut shortCut) const
{
    return shortCut != 0 && shortCut == FTemporaryRelativeActivationShortCut;
}

QString TMagnifyTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.magnify.usage.hint"));
}

int32_t TMagnifyTool::getCursor() const
{
    const int32_t cursor = TCanvasTool::getCursor();
    // A cursor chosen by the base class takes precedence over the magnifier's own.
    return cursor != crDefault ? cursor : MagnifyCursor;
}

// --- Canvas mover ----------------------------------------------------------------------------------

TMoveCanvasTool::TMoveCanvasTool(TDrawingFramework& drawingFramework) : TCanvasTool(drawingFramework)
{
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

bool TMoveCanvasTool::activateTemporaryOnKeyStroke(const TFloatPoint& /*position*/, uint16_t key)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr || getActiveProject() == nullptr)
        return false;
    const TCanvasTool* active = manager->getActiveTool(false);
    // The low byte of a shortcut is its key and the higher bits are modifiers: 0x4041 & 0xFF gives
    // 0x41. Zero means that no key is assigned.
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    if (active == this || activationKey == 0 || activationKey != key)
        return false;
    // The active tool keeps the key if it uses the shortcut itself or is in the middle of a
    // stroke.
    if (active != nullptr &&
        (active->isShortCutUsed(FTemporaryActivationShortCut) || active->activeDrawAction() != cdaNone))
        return false;
    manager->setTemporaryTool(tlMoveCanvas, getActiveDrawingArea(), false);
    return true;
}

// Stores the press in canvas coordinates, which do not shift when the view is panned, unlike
// project coordinates.
void TMoveCanvasTool::beginStroke(const TFloatPoint& projectPos)
{
    const TDrawingAreaFrame* view = getActiveDrawingArea();
    if (view == nullptr)
        return;
    FMoveStartCursorCanvasPosition = view->projectToCanvas(projectPos);
    FMoveStartProjectOnCanvasCenterPosition = view->getZoomCenter();
}

void TMoveCanvasTool::continueStroke(const TFloatPoint& projectPos)
{
    TDrawingAreaFrame* view = getActiveDrawingArea();
    if (view == nullptr)
        return;
    if (FActiveDrawAction == cdaForeground && !FMoveStartProjectOnCanvasCenterPosition.isEmpty()) {
        // The view maps the cursor's project position back to where the
        // mouse is on the canvas now.
        const TPoint canvasPos = view->projectToCanvas(projectPos);
        const TFloatPoint multiplier = view->getCanvasToProjectMultiplier();
        // Moves the centre against the mouse so that the picture follows it. With a multiplier of
        // 0.25, a mouse 40 canvas pixels to the right of the press puts the centre 10 project
        // pixels to the left of its starting place.
        const TFloatPoint center = FMoveStartProjectOnCanvasCenterPosition.subtract(
            (canvasPos.x - FMoveStartCursorCanvasPosition.x) * multiplier.Fx,
            (canvasPos.y - FMoveStartCursorCanvasPosition.y) * multiplier.Fy);
        view->centerDrawingArea(center);
        drawingFramework().repositionViews(TRectangle::fromValues(Floored(center), 1, 1), true);
        // Converted again after centring, because projectPos was the position under the mouse
        // before the view moved.
        SendNow(std::make_unique<TCursorPositionInfoEvent>(view->canvasToProject(canvasPos), false));
        return;
    }
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

void TMoveCanvasTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    finish();
}

bool TMoveCanvasTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

bool TMoveCanvasTool::processKeyToggle(uint16_t key, TShiftState /*extraKeys*/, bool down)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr || manager->temporaryTool() != this)
        return false;
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    // Ends the pan when the activation key goes up or another non-modifier key goes down. Repeated
    // down events of the activation key itself leave it running.
    const bool release = (down && !IsModifierKey(key) && key != activationKey) || (!down && key == activationKey);
    if (!release)
        return false;
    manager->releaseTemporaryTool();
    return true;
}

bool TMoveCanvasTool::isShortCutUsed(TShortCut shortCut) const
{
    // Compares the key bytes only, so the same key with different modifiers also counts as used.
    return shortCut != 0 && (shortCut & 0xFF) == (FTemporaryActivationShortCut & 0xFF);
}

QString TMoveCanvasTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.moveCanvas.usage.hint"));
}

int32_t TMoveCanvasTool::getCursor() const
{
    const int32_t cursor = TCanvasTool::getCursor();
    return cursor != crDefault ? cursor : MoveCanvasCursor;
}
