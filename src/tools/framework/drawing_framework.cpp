/*
 * Routes mouse, pen and key input to the active canvas tool or the canvas element stack, and keeps
 * the magnify and animation views drawn. Input handlers change state and collect dirty areas;
 * processPendingViewUpdates then joins these with the areas the element and layer stacks report
 * and renders them in one pass. Keys run through a chain of takers in which a consumer sets the
 * key to 0. Bus events arrive through a handler registered in the constructor and lead to redraws,
 * a cursor refresh or new pen pressure. One global instance is owned here and handed out as a raw
 * pointer.
 */
#include "tools/framework/drawing_framework.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_view_information.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/render/brush_overlay.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_utils.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/gui/drawing_tablet.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/project_canvas_elements.h"
#include "tools/framework/tool_events.h"
#include "tools/framework/tool_manager.h"

namespace {

// Owns the one instance. It is null before InitializeDrawingFramework and again from the start of
// FinalizeDrawingFramework.
std::unique_ptr<TDrawingFramework> GDrawingFramework;

constexpr uint16_t VkMultiply = 106;

// The view moves of the canvas keys, by (fx, fy) of the visible project size.
struct TViewMove
{
    const char* name;
    // Fractions of the visible project area, not pixels: 0.1 moves the view by a tenth of what it
    // shows, 1 by a whole view. Negative values go left and up.
    double fx;
    double fy;
};
// Must keep exactly four entries, like FastViewMoves: moveViewByShortcuts walks both tables
// through plain pointers with a fixed count of 4.
constexpr TViewMove NormalViewMoves[] = {
    {"shortCutMoveViewRight", 0.1, 0},
    {"shortCutMoveViewLeft", -0.1, 0},
    {"shortCutMoveViewUp", 0, -0.1},
    {"shortCutMoveViewDown", 0, 0.1},
};
constexpr TViewMove FastViewMoves[] = {
    {"shortCutMoveViewRightFast", 1, 0},
    {"shortCutMoveViewLeftFast", -1, 0},
    {"shortCutMoveViewUpFast", 0, -1},
    {"shortCutMoveViewDownFast", 0, 1},
};

// Collects the names from the two move tables, so isShortCutUsed reports the same commands that
// moveViewByShortcuts acts on.
QStringList ViewMoveNames()
{
    QStringList names;
    for (const TViewMove& move : NormalViewMoves)
        names << QString::fromLatin1(move.name);
    for (const TViewMove& move : FastViewMoves)
        names << QString::fromLatin1(move.name);
    return names;
}

// The keys a floating selection takes while it is active.
QStringList FloatingSelectionShortcutNames()
{
    return {QStringLiteral("shortCutMoveObjectRight"),      QStringLiteral("shortCutMoveObjectLeft"),
            QStringLiteral("shortCutMoveObjectUp"),         QStringLiteral("shortCutMoveObjectDown"),
            QStringLiteral("shortCutMoveObjectRight10px"),  QStringLiteral("shortCutMoveObjectLeft10px"),
            QStringLiteral("shortCutMoveObjectUp10px"),     QStringLiteral("shortCutMoveObjectDown10px"),
            QStringLiteral("shortCutCancelOperation"),      QStringLiteral("shortCutFinishOperation"),
            QStringLiteral("shortCutRemoveFloatingObject")};
}

// A project may have no floating definition at all; one that exists counts only while it is both
// active and enabled.
bool IsFloatingSelectionInUse(const TProject& project)
{
    const TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    return definition != nullptr && definition->isActive() && definition->enabled();
}

// Takes ownership of the event. Without a queue the event is simply destroyed and nobody hears of
// it.
void SendOnBus(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

// The clock starts at the first call, so the values mean something only as differences. They are
// never negative, which lets applyPaintModeRollback use -1 for a timer that is not running.
int64_t MonotonicMilliseconds()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

// Sets a flag for the lifetime of the guard.
class TFlagGuard
{
public:
    explicit TFlagGuard(bool& flag) : FFlag(flag) { FFlag = true; }
    // Writes false rather than the value found at construction, so two guards on the same flag
    // must not be nested: the inner one would clear it too early.
    ~TFlagGuard() { FFlag = false; }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    bool& FFlag;
};

// What the floating selection's key handling asks while a key is pressed.
class TFloatingSelectionKeys : public IFloatingSelectionKeyHost
{
public:
    // Keeps its own copy of the key, so it still matches the pressed key whatever keyDown later
    // does to its variable. The object lives only for the duration of one keyDown call.
    TFloatingSelectionKeys(TDrawingFramework& framework, uint16_t key, TShiftState extraKeys)
        : FFramework(framework), FKey(key), FExtraKeys(extraKeys) {}

    bool matches(const QString& commandName) const override
    {
        const INamedShortcuts* shortcuts = NamedShortcuts();
        return shortcuts != nullptr && shortcuts->matches(commandName, FKey, FExtraKeys);
    }
    // Only collects the area; nothing is drawn until processPendingViewUpdates runs.
    void includeForViewUpdate(const TRectangle& area) override { FFramework.includeForViewUpdate(vumAll, area); }
    void processPendingViewUpdates() override { FFramework.processPendingViewUpdates(); }

private:
    TDrawingFramework& FFramework;
    uint16_t FKey;
    TShiftState FExtraKeys;
};

} // namespace

// Passes bus events on to the framework. The queue is given ownership of this object, while the
// framework keeps a pointer to it for the removal. Since it refers to the framework, it has to
// leave the queue before the framework is gone.
class TDrawingFramework::TAppEventHandlerImpl : public TAppEventHandler
{
public:
    explicit TAppEventHandlerImpl(TDrawingFramework& framework) : FFramework(framework) {}
    bool canProcess(const TAppEvent& event) override { return FFramework.canProcessEvent(event); }
    void process(TAppEvent& event) override { FFramework.processEvent(event); }

private:
    TDrawingFramework& FFramework;
};

// The clock is held as a replaceable function, read by the paint mode rollback. The app event
// queue should exist by now: without one no handler is registered, and this instance does not try
// again later.
TDrawingFramework::TDrawingFramework() : FClock(MonotonicMilliseconds)
{
    if (TAppEventQueue* queue = AppEventQueue())
        FAppEventHandler = queue->addHandler(std::make_unique<TAppEventHandlerImpl>(*this));
    // The callback captures this, so the ticket must be given back in the destructor. It lets the
    // framework drop its view pointers when a view dies first.
    FViewLifetimeTicket =
        TCanvasViewLifetime::subscribe([this](ICanvasViewInformation* view) { forgetDestroyedView(view); });
}

// Ends both registrations that point back to this object. The queue is looked up anew instead of
// being remembered, because it may already have been taken down.
TDrawingFramework::~TDrawingFramework()
{
    TCanvasViewLifetime::unsubscribe(FViewLifetimeTicket);
    if (FAppEventHandler != nullptr) {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->removeHandler(FAppEventHandler);
    }
}

// Stops the active tool while the framework still exists. The destructor does not do this, so
// whoever shuts down has to call it beforehand.
void TDrawingFramework::tearDown()
{
    if (TToolManager* manager = ToolManager())
        manager->stopActiveTool();
}

// --- Cursor input ------------------------------------------------------------------------

void TDrawingFramework::cursorDown(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint /*projectPos*/,
                                   TPoint canvasPos)
{
    // After a double click the flag holds until the next release, so a press in between starts no
    // second stroke.
    if (ignoresInput() || FSkipPendingMouseClick)
        return;
    const TAbstractDrawingTablet* tablet = TInputUtils::getDrawingTablet(false);
    // The pressure is applied before the press is handed on, so the brush already has its size,
    // scale and frame for this pressure when a stroke begins.
    if (tablet != nullptr && tablet->isTabletPresent() && tablet->FPenOnSurface)
        processPenPressure(tablet->FPenPressure, false);
    // Must run before the stack sees the press: it may turn the button into another one or into
    // none, and may send a key stroke to the main window.
    const TExtendedMouseButton logicalButton = prepareMouseButtonBehavior(button, extraKeys);
    TCanvasElementStack* stack = elementStack();
    ICanvasViewInformation* view = activeViewInformation();
    if (stack != nullptr && view != nullptr)
        stack->cursorDown(canvasPos, *view, logicalButton, extraKeys);
    processPendingViewUpdates();
}

// Besides passing the move on, this takes the focus back from other controls and lets the layer
// mover come in over floating pixels. The order matters: the question of a temporary tool is asked
// last, so one that has just been activated receives this very move.
void TDrawingFramework::cursorMove(TShiftState /*extraKeys*/, TFloatPoint projectPos, TPoint canvasPos)
{
    if (getProject() == nullptr)
        return;
    // A focused control would take the canvas keys.
    if (FMainWindow != nullptr) {
        QWidget* focused = FMainWindow->focusWidget();
        const auto isInView = [focused](const TDrawingAreaFrame* view) {
            // The view itself or any child widget of it may keep the focus.
            return view != nullptr && (view == focused || view->isAncestorOf(focused));
        };
        if (focused != nullptr && !isInView(FMagnifyFrame) && !isInView(FAnimationFrame))
            focused->clearFocus();
    }
    // Kept for keyDown, which gives it to the temporary tools as the place where the cursor is.
    FLatestProjectPos = projectPos;
    TToolManager* manager = ToolManager();
    const TCanvasTool* tool = currentTool();
    // Offered only while no draw action runs, so a stroke is never interrupted. The flag keeps a
    // nested cursorMove, caused by the call itself, from asking the layer mover again.
    if (manager != nullptr && tool != nullptr && tool->activeDrawAction() == cdaNone &&
        !FControllingFloatingPixels) {
        if (TCanvasTool* layerMover = manager->findTool(tlMoveLayer)) {
            TFlagGuard guard(FControllingFloatingPixels);
            layerMover->controlTemporaryOnFloatingPixels(projectPos);
        }
    }
    // A temporary tool gets the move directly in project coordinates and the element stack is left
    // out; otherwise the stack gets it in canvas coordinates.
    if (manager != nullptr && manager->isTemporaryToolActive()) {
        manager->temporaryTool()->cursorMove(projectPos);
    } else {
        TCanvasElementStack* stack = elementStack();
        ICanvasViewInformation* view = activeViewInformation();
        if (stack != nullptr && view != nullptr)
            stack->cursorMove(canvasPos, *view);
    }
    processPendingViewUpdates();
}

void TDrawingFramework::cursorUp(TExtendedMouseButton button, TShiftState extraKeys, TFloatPoint projectPos,
                                 TPoint canvasPos)
{
    if (ignoresInput())
        return;
    if (FSkipPendingMouseClick) {
        // The release after a double click is swallowed.
        FSkipPendingMouseClick = false;
        // Leaves before finalizeMouseButtonBehavior. A press that came in while the flag was set
        // returned just as early in cursorDown, so it has sent no key stroke that would need its
        // release here.
        return;
    }
    latestProjectCursorUpPosition = projectPos;
    TToolManager* manager = ToolManager();
    if (manager != nullptr && manager->isTemporaryToolActive()) {
        manager->temporaryTool()->cursorEndDraw(projectPos);
    } else {
        TCanvasElementStack* stack = elementStack();
        ICanvasViewInformation* view = activeViewInformation();
        if (stack != nullptr && view != nullptr)
            stack->cursorUp(canvasPos, *view, button, extraKeys);
    }
    // The order is deliberate: the tool ends its stroke, the result is drawn, and only then is a
    // key stroke simulated by the button let go. Releasing the key first could end a tool held by
    // that key before it has seen the end of the stroke.
    processPendingViewUpdates();
    finalizeMouseButtonBehavior(button);
    if (TPenPressureTranslator* translator = PenPressureTranslator())
        translator->setPenDown(false);
}

// The element stack learns of the view first, then the tool, then the listeners on the bus. The
// position is empty if there is neither an active view nor a magnify view.
void TDrawingFramework::cursorEnter()
{
    if (getProject() == nullptr)
        return;
    TCanvasElementStack* stack = elementStack();
    ICanvasViewInformation* view = activeViewInformation();
    if (stack != nullptr && view != nullptr)
        stack->cursorEnter(*view);
    const TFloatPoint position = getMouseProjectPos();
    if (TCanvasTool* tool = currentTool())
        tool->cursorEnter(position);
    SendOnBus(std::make_unique<TCursorEvent>(ceEnter, position));
    processPendingViewUpdates();
}

void TDrawingFramework::cursorLeave()
{
    if (ignoresInput())
        return;
    // With an empty position, a key pressed while the cursor is outside no longer gives the
    // temporary tools an old place on the canvas.
    FLatestProjectPos = TFloatPoint::asEmpty();
    if (TCanvasElementStack* stack = elementStack())
        stack->cursorLeave();
    if (TCanvasTool* tool = currentTool())
        tool->cursorLeave();
    SendOnBus(std::make_unique<TCursorEvent>(ceLeave, getMouseProjectPos()));
    processPendingViewUpdates();
}

void TDrawingFramework::cursorDoubleCick(TFloatPoint projectPos, TPoint /*canvasPos*/)
{
    if (getProject() != nullptr) {
        // A tool that does not support double clicks starts nothing, yet the following click is
        // swallowed all the same.
        TCanvasTool* tool = currentTool();
        if (tool != nullptr && tool->supportsDoubleClick())
            tool->cursorStartDraw(cdaDoubleClick, projectPos);
    }
    // The second press of a double click and the release after it are ignored.
    FSkipPendingMouseClick = true;
    processPendingViewUpdates();
}

// --- Keys ----------------------------------------------------------------------------------

void TDrawingFramework::keyDown(uint16_t& key, TShiftState extraKeys)
{
    // Recorded even when no project is open; everything below needs one.
    FKeysPressed.insert(key);
    TProject* project = getProject();
    if (project == nullptr)
        return;
    // Includes the modifiers. KeyUp sets it back to key 0 with the modifiers that remain.
    FActiveShortCut = ShortCut(key, extraKeys);
    const TCanvasTool* tool = currentTool();
    TToolManager* manager = ToolManager();
    // A shortcut claimed by the current tool wins: the temporary tools are then not even asked.
    if (manager != nullptr && (tool == nullptr || !tool->isShortCutUsed(FActiveShortCut))) {
        // The temporary tools may come in; they never consume the key.
        for (TToolIdentifier id : {tlMoveCanvas, tlMoveLayer, tlPipette}) {
            if (TCanvasTool* temporaryTool = manager->findTool(id))
                temporaryTool->activateTemporaryOnKeyStroke(FLatestProjectPos, key);
        }
    }
    // The tool is fetched again, since one of the temporary tools may have become the active one
    // just above.
    if (TCanvasTool* current = currentTool()) {
        if (current->processKeyToggle(key, extraKeys, true)) {
            // A key of 0 tells the caller that the stroke was consumed; the same holds for the
            // exits further down.
            key = 0;
            return;
        }
    }
    // Comes after the tool and before the view moves, so a tool can take a key from the floating
    // selection, and the floating selection can take one from the view.
    if (IsFloatingSelectionInUse(*project)) {
        TFloatingSelectionKeys keys(*this, key, extraKeys);
        if (TFloatingSelectionUtils::processKeyToggle(*project, keys)) {
            processPendingViewUpdates();
            key = 0;
            return;
        }
    }
    // Takes the key by reference and sets it to 0 on a match, which ends the chain here.
    moveViewByShortcuts(key, extraKeys);
    if (key == 0)
        return;
    // Starting the colour cycling does not consume the key, so the pressure lock still gets to see
    // it.
    if (key == VkMultiply && FMainWindowCommands.playColorCycling)
        FMainWindowCommands.playColorCycling();
    processPressureLock(ShortCut(key, extraKeys), true);
}

void TDrawingFramework::KeyUp(uint16_t& key, TShiftState extraKeys)
{
    if (getProject() == nullptr)
        return;
    FActiveShortCut = ShortCut(0, extraKeys);
    // Stands before the tool's turn, unlike in keyDown: a tool that consumes the release sets the
    // key to 0, and the pressure would then stay locked.
    processPressureLock(ShortCut(key, extraKeys), false);
    if (TCanvasTool* tool = currentTool()) {
        if (tool->processKeyToggle(key, extraKeys, false))
            key = 0;
    }
    // Does nothing in the middle of a stroke; otherwise the pointer is evaluated again, as the
    // released key may have changed what it should show.
    cursorRefresh(false);
}

// Tells whether the canvas would take this shortcut, without carrying anything out. It looks at
// the floating selection, the temporary tools, the current tool and the view moves, and needs an
// open project. A new canvas command handled in keyDown has to be made known here as well.
bool TDrawingFramework::isShortCutUsed(TShortCut shortCut) const
{
    TProject* project = getProject();
    if (project == nullptr)
        return false;
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts != nullptr && IsFloatingSelectionInUse(*project) &&
        shortcuts->matchesAny(FloatingSelectionShortcutNames(), shortCut))
        return true;
    if (TToolManager* manager = ToolManager()) {
        for (TToolIdentifier id : {tlMoveLayer, tlPipette}) {
            const TCanvasTool* temporaryTool = manager->findTool(id);
            // A shortcut of 0 stands for no key. Without the test it would match each temporary
            // tool that has no activation shortcut.
            if (temporaryTool != nullptr && shortCut != 0 && temporaryTool->temporaryActivationShortCut() == shortCut)
                return true;
        }
    }
    if (const TCanvasTool* tool = currentTool()) {
        if (tool->isShortCutUsed(shortCut))
            return true;
    }
    return shortcuts != nullptr && shortcuts->matchesAny(ViewMoveNames(), shortCut);
}

void TDrawingFramework::moveViewByShortcuts(uint16_t& key, TShiftState extraKeys)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return;
    // One normal and one fast move at most; after a match the key is 0.
    for (const auto* moves : {NormalViewMoves, FastViewMoves}) {
        // The tables have decayed to pointers and lost their length, hence the literal 4.
        for (int i = 0; i < 4; ++i) {
            if (shortcuts->matches(QString::fromLatin1(moves[i].name), key, extraKeys)) {
                // Cleared before the view moves, so the caller sees the key as consumed even when
                // there is no view to move.
                key = 0;
                moveActiveView(moves[i].fx, moves[i].fy);
                break;
            }
        }
    }
}

// Shifts the zoom centre by a fraction of the visible area. With 200 by 100 project pixels
// visible, a move of (0.1, 0) shifts the centre by 20 pixels to the right, and (0, 1) by 100
// pixels down. The step therefore shrinks as the user zooms in.
void TDrawingFramework::moveActiveView(double fx, double fy)
{
    TDrawingAreaFrame* view = getActiveDrawingArea();
    if (view == nullptr)
        return;
    const TRectangle visible = view->getVisibleProjectArea();
    view->setZoomCenter(view->getZoomCenter().add(fx * visible.width, fy * visible.height));
    // The pointer has stayed where it is on the screen but now lies over another project position.
    cursorRefresh(false);
    // Lets the other view follow if the preferences ask for it.
    repositionViews(view->getViewPortProject(), false);
}

// --- Views ---------------------------------------------------------------------------------

void TDrawingFramework::processPendingViewUpdates()
{
    // Draws what has been collected since the last call. Both stacks go through the same sequence:
    // prepareRendering, collecting the areas, drawing the views, finalizeRendering. The finalizing
    // has to wait until the second view is drawn, because both views are rendered from the same
    // prepared state.
    TProject* project = getProject();
    if (project == nullptr)
        return;
    TCanvasElementStack* stack = elementStack();
    TRectangleList overlayAreas;
    if (stack != nullptr) {
        stack->prepareRendering();
        // The empty id asks for the areas that concern both views; those of a single view are
        // collected by its canvas id below.
        stack->collectAreasToRender(QString(), overlayAreas);
    }
    overlayAreas.append(FPendingOverlayRenderArea);
    overlayAreas.optimize();

    TRectangleList pixelAreas;
    pixelAreas.append(FPendingPixelRenderArea);
    TProjectLayerStack* layerStack = project->layerStack();
    layerStack->prepareRendering();
    std::vector<TRectangle> layerAreas;
    layerStack->collectAreasToRender(layerAreas);
    pixelAreas.append(layerAreas);
    // Pixels exist only inside the project. The overlay areas are not clipped, as overlays may
    // reach beyond its borders.
    pixelAreas.clip(project->getSizeAsRectangle());
    pixelAreas.optimize();

    // While updates are ignored the areas are still finalized and cleared below, so they are
    // dropped and not kept for later. Whoever lifts the flag has to ask for a redraw.
    if (!FIgnoreViewUpdates) {
        for (TDrawingAreaFrame* view : {FMagnifyFrame, FAnimationFrame}) {
            if (view == nullptr)
                continue;
            // Built anew for each view, so the areas of one view do not cause drawing in the
            // other.
            TRectangleList viewOverlayAreas;
            if (stack != nullptr)
                stack->collectAreasToRender(view->getCanvasId(), viewOverlayAreas);
            viewOverlayAreas.append(overlayAreas);
            renderView(*view, &pixelAreas, viewOverlayAreas);
        }
    }
    if (stack != nullptr)
        stack->finalizeRendering();
    layerStack->finalizeRendering();
    FPendingPixelRenderArea.clear();
    FPendingOverlayRenderArea.clear();
}

// Only collects; processPendingViewUpdates does the drawing. Changed pixels also need the overlays
// above them drawn again, so vumAll puts the area into both lists.
void TDrawingFramework::includeForViewUpdate(TViewUpdateMode mode, const TRectangle& area)
{
    if (mode == vumAll)
        FPendingPixelRenderArea.add(area);
    FPendingOverlayRenderArea.add(area);
}

void TDrawingFramework::updateViews(TViewUpdateMode mode)
{
    updateViews(mode, getOverallProjectViewsArea());
}

// Draws at once, past the pending lists and without preparing the stacks. For overlays only, the
// views get an empty list of pixel areas. Calls made while updates are ignored are lost.
void TDrawingFramework::updateViews(TViewUpdateMode mode, const TRectangle& area)
{
    if (FIgnoreViewUpdates)
        return;
    TRectangleList overlayAreas;
    overlayAreas.add(area);
    TRectangleList pixelAreas;
    if (mode == vumAll)
        pixelAreas.add(area);
    renderViews(&pixelAreas, overlayAreas);
}

void TDrawingFramework::renderViews(const TRectangleList* pixelAreas, const TRectangleList& overlayAreas)
{
    for (TDrawingAreaFrame* view : {FMagnifyFrame, FAnimationFrame}) {
        if (view != nullptr)
            renderView(*view, pixelAreas, overlayAreas);
    }
}

void TDrawingFramework::renderView(TDrawingAreaFrame& view, const TRectangleList* pixelAreas,
                                   const TRectangleList& overlayAreas)
{
    view.renderCanvas(pixelAreas, overlayAreas, -1);
}

void TDrawingFramework::repositionViews(const TFloatPoint& projectPositionToMakeVisible, bool /*forceCenter*/)
{
    if (projectPositionToMakeVisible.isEmpty())
        return;
    // A point is always focused, never centred.
    repositionViews(TRectangle::fromPoints(projectPositionToMakeVisible), false);
}

// Moves the view that is not active, and only if the preference for that direction is set. With
// the magnify view active the animation view follows, and the other way round. Without a following
// view the call has no effect, not even on pending updates.
void TDrawingFramework::repositionViews(const TRectangle& areaToEnsure, bool forceCenter)
{
    const TDrawingAreaFrame* active = getActiveDrawingArea();
    if (active == nullptr)
        return;
    TDrawingAreaFrame* following = nullptr;
    if (active == FMagnifyFrame && AppPresets.animWindowFollowsMagnify)
        following = FAnimationFrame;
    else if (active == FAnimationFrame && AppPresets.magnifyWindowFollowsPreview)
        following = FMagnifyFrame;
    if (following == nullptr)
        return;
    // The pending areas are drawn while the following view still shows its old section.
    processPendingViewUpdates();
    if (forceCenter)
        following->centerDrawingArea(areaToEnsure.getCenter());
    else
        following->focusArea(areaToEnsure);
}

void TDrawingFramework::rearrangeDrawingAreas()
{
    for (TDrawingAreaFrame* view : {FMagnifyFrame, FAnimationFrame}) {
        if (view != nullptr)
            view->rearrangeDrawingArea();
    }
}

// Joins the viewport and the visible area of both views, so a full update also reaches overlays
// outside the project. Empty without views.
TRectangle TDrawingFramework::getOverallProjectViewsArea() const
{
    TRectangle area = TRectangle::emptyRectangle();
    for (const TDrawingAreaFrame* view : {FMagnifyFrame, FAnimationFrame}) {
        if (view == nullptr)
            continue;
        area.include(view->getViewPortProject());
        area.include(view->getVisibleProjectArea());
    }
    return area;
}

TFloatPoint TDrawingFramework::getMouseProjectPos() const
{
    const TDrawingAreaFrame* view = getActiveDrawingArea();
    return view != nullptr ? view->getMouseProjectPos() : TFloatPoint::asEmpty();
}

// Needs an active view that was really set; the fallback to the magnify view does not count here.
// With false a running draw action is left alone.
void TDrawingFramework::cursorRefresh(bool allowMidOperation)
{
    if (FActiveDrawingArea == nullptr || (currentDrawAction() != cdaNone && !allowMidOperation))
        return;
    if (TCanvasElementStack* stack = elementStack())
        stack->cursorEnter(*FActiveDrawingArea);
    FActiveDrawingArea->mouseRefresh();
}

// Falls back to the magnify view until a view has been made active, and may still be null if there
// is none.
TDrawingAreaFrame* TDrawingFramework::getActiveDrawingArea() const
{
    return FActiveDrawingArea != nullptr ? FActiveDrawingArea : FMagnifyFrame;
}

void TDrawingFramework::setActiveDrawingArea(TDrawingAreaFrame* view)
{
    const bool withProject = getProject() != nullptr;
    if (withProject) {
        // The old and the new view both get their overlays redrawn, as what they show may depend
        // on which one is active. The areas are only collected here and drawn with the next
        // pending update.
        for (const TDrawingAreaFrame* changed : {FActiveDrawingArea, view}) {
            if (changed != nullptr)
                includeForViewUpdate(vumOverlaysOnly, changed->getVisibleProjectArea());
        }
    }
    FActiveDrawingArea = view;
    TCanvasElementStack* stack = elementStack();
    if (withProject && stack != nullptr && view != nullptr)
        stack->cursorEnter(*view);
}

// --- Mouse buttons -----------------------------------------------------------------------

TExtendedMouseButton TDrawingFramework::prepareMouseButtonBehavior(TExtendedMouseButton button,
                                                                   TShiftState extraKeys)
{
    // Set for the three configurable buttons only. All other cases return from the switch, so it
    // is not null afterwards.
    const TMouseButtonSettings* settings = nullptr;
    switch (button) {
    case embLeft:
        // Holding the configured key makes the left button act as the right one; 0 means that no
        // key is assigned.
        if (FLeftToRightMouseButtonShortCut != 0 && IsShortCutKeyDown(FLeftToRightMouseButtonShortCut))
            return embRight;
        return embLeft;
    case embRight:
        return embRight;
    case embMiddle:
        settings = &Preferences.mouseButtonSettings.middle;
        break;
    case embExtra1:
        settings = &Preferences.mouseButtonSettings.extra1;
        break;
    case embExtra2:
        settings = &Preferences.mouseButtonSettings.extra2;
        break;
    default:
        return embNone;
    }
    switch (settings->behavior) {
    case mbbDisabled:
        return embNone;
    case mbbSecondDrawAction:
        return embRight;
    case mbbKeyStroke:
        break;
    }
    // With no new key stroke this stays 0, and finalizeMouseButtonBehavior has nothing to release.
    FMouseButtonBehaviorShortCut = 0;
    const bool shift = extraKeys.contains(ssShift);
    const bool alt = extraKeys.contains(ssAlt);
    const bool ctrl = extraKeys.contains(ssCtrl);
    TShortCut keyStroke = 0;
    TExtendedMouseButton result = embNone;
    // Exactly one modifier combination picks the key stroke. The additional left button applies
    // only without modifiers: a plain press with additionalLMB sends the key and also draws as
    // embLeft, while the same press with Shift sends keyStrokeShift and returns embNone.
    // Combinations without a branch, such as Shift with Ctrl, send nothing.
    if (!shift && !alt && !ctrl) {
        keyStroke = settings->keyStroke;
        result = settings->additionalLMB ? embLeft : embNone;
    } else if (shift && !alt && !ctrl) {
        keyStroke = settings->keyStrokeShift;
    } else if (ctrl && !shift && !alt) {
        keyStroke = settings->keyStrokeCtrl;
    } else if (alt && !shift && !ctrl) {
        keyStroke = settings->keyStrokeAlt;
    } else if (ctrl && alt && !shift) {
        // Windows reports AltGr as Ctrl and Alt together.
        keyStroke = settings->keyStrokeAltGr;
    }
    if (keyStroke != 0) {
        // The stroke and its button are noted before the key goes out, so that only the release of
        // this same button lets the key go.
        FMouseButtonBehaviorShortCut = keyStroke;
        FMouseButtonBehaviorShortCutButton = button;
        sendKeyStroke(keyStroke, true);
    }
    return result;
}

// Counterpart of prepareMouseButtonBehavior: releases the simulated key. Another button going up
// in the meantime changes nothing.
void TDrawingFramework::finalizeMouseButtonBehavior(TExtendedMouseButton button)
{
    if (FMouseButtonBehaviorShortCut == 0 || button != FMouseButtonBehaviorShortCutButton)
        return;
    const TShortCut keyStroke = FMouseButtonBehaviorShortCut;
    // Cleared before the key goes up, so that anything called from there finds no pending stroke
    // and cannot release it twice.
    FMouseButtonBehaviorShortCut = 0;
    sendKeyStroke(keyStroke, false);
    uint16_t key = 0;
    TShiftState modifiers;
    ShortCutToKey(keyStroke, key, modifiers);
    // The framework handles the release directly as well, besides the one sent to the window. A
    // key set to 0 by the tool affects only the local copy.
    KeyUp(key, modifiers);
}

void TDrawingFramework::sendKeyStroke(TShortCut shortCut, bool keyDown)
{
    uint16_t key = 0;
    TShiftState modifiers;
    ShortCutToKey(shortCut, key, modifiers);
    SendKeyStrokeToWindow(FMainWindow.data(), key, KeyFlagsOf(modifiers), false, keyDown);
}

// --- Pen pressure ----------------------------------------------------------------------------

void TDrawingFramework::processPenPressure(double pressure, bool reset)
{
    const TAbstractDrawingTablet* tablet = TInputUtils::getDrawingTablet(false);
    if (tablet == nullptr || !tablet->isTabletPresent())
        return;
    TPenPressureTranslator* translator = PenPressureTranslator();
    // Follows the pressure even if the value is unchanged or the tool ignores pressure, since the
    // pen state is needed apart from the brush.
    if (translator != nullptr)
        translator->setPenDown(pressure > 0);
    // Tablets repeat equal values; without this test each of them would change the brush and
    // announce it again.
    if (pressure == FLatestProcessedPressure && !reset)
        return;
    // A reset is not remembered: the next reading is still compared with the last real one.
    if (!reset)
        FLatestProcessedPressure = pressure;
    const auto* drawTool = dynamic_cast<const TDrawTool*>(currentTool());
    if (translator == nullptr || drawTool == nullptr || !drawTool->supportsPressure())
        return;
    translator->setPressure(pressure);
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    // A reset applies even without the pen on the canvas.
    const bool requirePenOnCanvas = !reset;
    // The event names only ueBrushAttributes, which canProcessEvent does not accept, so it does
    // not come back to this framework.
    const auto announceBrushChange = [] {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBrushAttributes}));
    };
    // Size, scale and animation frame are tested independently, so one reading may change several
    // of them and announce each change.
    if (translator->canApplyBrushSize(*brush, requirePenOnCanvas)) {
        translator->applyBrushSize(*brush);
        announceBrushChange();
    }
    if (translator->canApplyBrushScale(requirePenOnCanvas)) {
        translator->applyBrushScale(*brush);
        announceBrushChange();
    }
    if (translator->canApplyAnimBrush(*brush, requirePenOnCanvas)) {
        translator->applyAnimBrush(*brush);
        announceBrushChange();
    }
}

void TDrawingFramework::processPressureLock(TShortCut shortCut, bool down)
{
    TPenPressureTranslator* translator = PenPressureTranslator();
    // 0 means that no lock key is assigned and must not match an empty shortcut.
    if (FLockPressureShortCut == 0 || shortCut != FLockPressureShortCut || translator == nullptr)
        return;
    // Read before the change: only the step from locked to unlocked is announced, not a release
    // without a lock. The event comes back through processEvent into processPenPressure.
    const bool wasLocked = translator->lockPressure();
    translator->setLockPressure(down);
    // The pressure kept while locked reaches the tools and panels.
    if (wasLocked && !down) {
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TPenPressureChangeEvent>(translator->pressure()));
    }
}

// --- Paint mode ------------------------------------------------------------------------------

void TDrawingFramework::setPaintModeAutoRollback(TPaintMode newMode, TPaintModeReselectMethod rollbackMethod)
{
    // Setting the mode that is already active leaves an earlier rollback untouched.
    if (newMode == FPaintMode)
        return;
    FRollbackPaintMode = FPaintMode;
    FPaintModeRollbackMethod = std::move(rollbackMethod);
    FPaintModeOnlyTemporary = false;
    FPaintMode = newMode;
    // No timer object is running: only the start is noted, and applyPaintModeRollback measures the
    // time that has passed.
    FPaintModeRollbackTimerStart = FClock();
}

void TDrawingFramework::applyPaintModeRollback()
{
    // The one-shot timer: a key held past the delay made the change temporary.
    if (FPaintModeRollbackTimerStart >= 0 && FClock() - FPaintModeRollbackTimerStart >= PaintModeRollbackDelayMs)
        FPaintModeOnlyTemporary = true;
    // Stopped in any case. After a short tap the new mode therefore stays, and a later call does
    // not measure from the old start. With a delay of 300 ms, for example, a mode set at 1000 is
    // kept by a call at 1200 and taken back by one at 1350.
    FPaintModeRollbackTimerStart = -1;
    if (!FPaintModeOnlyTemporary || !FPaintModeRollbackMethod)
        return;
    // Moved out and cleared before the call, because the method may set a paint mode again and
    // store a new rollback; clearing afterwards would wipe that one out. A moved-from
    // std::function has no defined content, hence the explicit nullptr.
    const TPaintModeReselectMethod method = std::move(FPaintModeRollbackMethod);
    FPaintModeRollbackMethod = nullptr;
    FPaintModeOnlyTemporary = false;
    method(FRollbackPaintMode, false);
}

// --- Stereo shift values ---------------------------------------------------------------------

void TDrawingFramework::applyLatestOffsetToStereoDrawingShiftValue(int32_t index)
{
    const TProject* project = getProject();
    if (project == nullptr || index < 0)
        return;
    const int32_t offset = project->stereoDrawProcessor()->offsetDelta();
    // Gaps are filled with the current offset as well: with {3}, index 2 and an offset of 5 the
    // list becomes {3, 5, 5}. Existing entries before the index keep their values.
    if (FStereoDrawingShiftValues.size() < static_cast<size_t>(index) + 1)
        FStereoDrawingShiftValues.resize(static_cast<size_t>(index) + 1, offset);
    FStereoDrawingShiftValues[static_cast<size_t>(index)] = offset;
}

// An index without a stored value yields 0, the same as no shift.
int32_t TDrawingFramework::getStereoDrawingShiftValue(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= FStereoDrawingShiftValues.size())
        return 0;
    return FStereoDrawingShiftValues[static_cast<size_t>(index)];
}

// The remaining values move down by one index.
void TDrawingFramework::removeFirstStereoDrawingShiftValue()
{
    if (!FStereoDrawingShiftValues.empty())
        FStereoDrawingShiftValues.erase(FStereoDrawingShiftValues.begin());
}

// Ends a series of shifts: the first stored value becomes the processor's offset again before the
// list is emptied. Without a project the list is only emptied. The backup is not touched.
void TDrawingFramework::resetStereoDrawingShiftValues()
{
    TProject* project = getProject();
    if (project != nullptr && !FStereoDrawingShiftValues.empty())
        project->stereoDrawProcessor()->setOffsetDelta(FStereoDrawingShiftValues.front());
    FStereoDrawingShiftValues.clear();
}

// Holds a single level: a second backup replaces the first. Restoring copies it back, so it can be
// repeated.
void TDrawingFramework::backupStereoDrawingShiftValues()
{
    FStereoDrawingShiftValuesBackup = FStereoDrawingShiftValues;
}

void TDrawingFramework::restoreStereoDrawingShiftValues()
{
    FStereoDrawingShiftValues = FStereoDrawingShiftValuesBackup;
}

// --- Queries ---------------------------------------------------------------------------------

TProject* TDrawingFramework::getProject() const
{
    return CurrentProject;
}

TCanvasElementStack* TDrawingFramework::elementStack() const
{
    return CanvasElementStackOf(getProject());
}

// True while strokes change the tiles themselves. An engine is only looked up through a project,
// so once engine is not null the project can be used too.
bool TDrawingFramework::isTileModificationToolInUse() const
{
    const TProject* project = getProject();
    const TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    const TToolManager* manager = ToolManager();
    return engine != nullptr && project->isTileMappingEnabled() && engine->syncModeEnabled() &&
           engine->updateMode() == tmumModifyTiles && manager != nullptr && manager->isDrawingToolActive();
}

// Excludes isTileModificationToolInUse, as the engine has one update mode at a time.
bool TDrawingFramework::isTilePlacementToolInUse() const
{
    const TProject* project = getProject();
    const TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    const TToolManager* manager = ToolManager();
    return engine != nullptr && project->isTileMappingEnabled() && engine->syncModeEnabled() &&
           engine->updateMode() == tmumPlaceTiles && manager != nullptr && manager->isDrawingToolActive();
}

void TDrawingFramework::processAnimPaintingFrameSwitch()
{
    if (FMainWindowCommands.gotoNextFrame)
        FMainWindowCommands.gotoNextFrame();
}

// Having auto scroll is not enough; the view scrolls along only during a draw action.
bool TDrawingFramework::toolAutoScrollsNow() const
{
    const TCanvasTool* tool = currentTool();
    return tool != nullptr && tool->getAutoScroll() && tool->activeDrawAction() != cdaNone;
}

void TDrawingFramework::toolRefreshOperation()
{
    if (TCanvasTool* tool = currentTool())
        tool->refreshOperation();
}

QString TDrawingFramework::toolHint() const
{
    const TCanvasTool* tool = currentTool();
    return tool != nullptr ? tool->getHint() : QString();
}

int32_t TDrawingFramework::toolCursor() const
{
    const TCanvasTool* tool = currentTool();
    return tool != nullptr ? tool->getCursor() : crDefault;
}

// The shortcuts are copied, so this has to be called again whenever the assignments change.
void TDrawingFramework::applyNamedShortcuts(const INamedShortcuts& shortcuts)
{
    FLockPressureShortCut = shortcuts.shortCutOf(QStringLiteral("shortCutLockPressure"));
    FLeftToRightMouseButtonShortCut = shortcuts.shortCutOf(QStringLiteral("shortCutSimulateRightMouseButton"));
}

TCursorDrawAction TDrawingFramework::currentDrawAction() const
{
    const TCanvasTool* tool = currentTool();
    return tool != nullptr ? tool->activeDrawAction() : cdaNone;
}

// May be null, without a tool manager or without an active tool, so callers have to test the
// result.
TCanvasTool* TDrawingFramework::currentTool() const
{
    const TToolManager* manager = ToolManager();
    return manager != nullptr ? manager->getActiveTool(false) : nullptr;
}

// Has no fallback to the magnify view, unlike getActiveDrawingArea: before a view is activated the
// element stack gets no cursor input.
ICanvasViewInformation* TDrawingFramework::activeViewInformation() const
{
    return FActiveDrawingArea;
}

// Guards press, release and leaving. Moving and entering need only a project and do without the
// brush test.
bool TDrawingFramework::ignoresInput() const
{
    // Closing: the event loop has ended, as the views themselves test it.
    return QCoreApplication::closingDown() || getProject() == nullptr || CurrentBitmapBrush == nullptr;
}

void TDrawingFramework::forgetDestroyedView(ICanvasViewInformation* view)
{
    // One view can be in two fields at once, as the active and as the magnify view, so the loop
    // runs through all three. Only addresses are compared, because the view is already being
    // destroyed.
    for (TDrawingAreaFrame** field : {&FActiveDrawingArea, &FMagnifyFrame, &FAnimationFrame}) {
        if (*field != nullptr && static_cast<ICanvasViewInformation*>(*field) == view)
            *field = nullptr;
    }
}

// --- Bus -----------------------------------------------------------------------------------

bool TDrawingFramework::canProcessEvent(const TAppEvent& event) const
{
    if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        // An update event is accepted only if it concerns the canvas; one about brush attributes
        // alone, for instance, is left to others.
        const TUiUpdateElementsSet elements = update->elements();
        return elements.contains(ueActiveFramePixelDisplay) || elements.contains(ueCanvasOverlaysChanged) ||
               elements.contains(uePixelSelectionChanged) || elements.contains(ueColorPalettes);
    }
    // Keep this list in step with processEvent, whose last branch takes whatever is left for a
    // brush event. A type added only here would redraw the brush preview.
    return dynamic_cast<const TPenPressureChangeEvent*>(&event) != nullptr ||
           dynamic_cast<const TPenPressureSettingsResetEvent*>(&event) != nullptr ||
           dynamic_cast<const TCursorUpdateEvent*>(&event) != nullptr ||
           dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr ||
           dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr ||
           dynamic_cast<const TBrushActiveFrameChangedEvent*>(&event) != nullptr ||
           dynamic_cast<const TRenderCanvasEvent*>(&event) != nullptr;
}

void TDrawingFramework::processEvent(TAppEvent& event)
{
    TProject* project = getProject();
    if (project == nullptr)
        return;
    if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        const TUiUpdateElementsSet elements = update->elements();
        // A palette change alters how the pixels look, so it counts as a pixel change; the
        // remaining accepted elements concern overlays only.
        const bool pixels = elements.contains(ueActiveFramePixelDisplay) || elements.contains(ueColorPalettes);
        updateViews(pixels ? vumAll : vumOverlaysOnly);
    } else if (const auto* render = dynamic_cast<const TRenderCanvasEvent*>(&event)) {
        updateViews(vumAll, render->area());
    } else if (dynamic_cast<const TCursorUpdateEvent*>(&event) != nullptr) {
        cursorRefresh(false);
    } else if (const auto* pressure = dynamic_cast<const TPenPressureChangeEvent*>(&event)) {
        processPenPressure(pressure->pressure(), false);
    } else if (dynamic_cast<const TPenPressureSettingsResetEvent*>(&event) != nullptr) {
        // The true makes the zero pressure count even if it equals the last reading and no pen is
        // on the canvas.
        processPenPressure(0, true);
    } else {
        // One of the brush events: the brush preview shows the changed brush.
        if (TProjectOverlay* overlay = project->layerStack()->overlays().find(TBrushOverlay::OverlayId))
            overlay->markChanged();
        // Marking the overlay only makes the stack report its area; this call draws it.
        processPendingViewUpdates();
    }
}

// Null before the initialization and during the shutdown, so callers have to test it.
TDrawingFramework* DrawingFramework()
{
    return GDrawingFramework.get();
}

void InitializeDrawingFramework()
{
    InitializeDrawingFramework(std::make_unique<TDrawingFramework>());
}

// Takes ownership and replaces an earlier framework. The new one already exists at this point, so
// for a moment both are registered on the bus.
void InitializeDrawingFramework(std::unique_ptr<TDrawingFramework> framework)
{
    GDrawingFramework = std::move(framework);
}

void FinalizeDrawingFramework()
{
    // Moved into a local variable first, so DrawingFramework() already returns null while the
    // destructor runs at the end of this scope.
    std::unique_ptr<TDrawingFramework> framework = std::move(GDrawingFramework);
}
