// The hidden menu's keys for views, frames, layers and tile mapping: zoom
// levels and view jumps on the view that receives cursor input, the draw
// grids, project switching over the tab bar, Undo All and Redo All, pixel
// rows and columns at the mouse, filling the active frame, stereo depth,
// light table, planes, layer effects and the tile-map engine's edit modes.
// Each command does nothing while no project is open.

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTabBar>
#include <QToolButton>

#include <cmath>

#include "canvas/drawing_area_frame.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "model/commands/layer_utils.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/tile_map_engine.h"
#include "projectio/project_manager.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/mouse_wheel_processing.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_setting_toggles.h"
#include "tools/framework/tool_settings.h"
#include "ui/mainwindow/busy_cursor.h"
#include "ui/mainwindow/history_walk.h"
#include "ui/mainwindow/layer_key_commands.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/project_tab_cycling.h"
#include "ui/mainwindow/tile_edit_mode_keys.h"
#include "ui/mainwindow/tile_mapping_options.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/panels/preview_window.h"
#include "ui/panels/toolbox.h"

namespace {

// Carries the hidden menu's keys to the views, the current project, its layers and its tile-map
// engine. The connect function at the end wires the items, partly through two helpers for
// tile-mapping and layer keys, which receive its command function as a parameter. Handlers fetch
// the project and the active view at the key press and give up when what they need is missing.
// View commands change one view and then move the other to match, while model commands change the
// project first and post the display update after it.
const TUiUpdateElementsSet LayerRefresh{ueActiveFramePixelDisplay, ueLayers};
constexpr int32_t LockedLayersNotificationMs = 5000;

// Null without a framework or an active drawing area. Callers test it together with
// CurrentProject, since a view may be at hand with no project open.
TDrawingAreaFrame* ActiveView()
{
    TDrawingFramework* framework = DrawingFramework();
    return framework != nullptr ? framework->getActiveDrawingArea() : nullptr;
}

// The other view shows what the active one shows.
void OtherViewFollows(const TDrawingAreaFrame& view)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->repositionViews(view.getViewPortProject(), false);
}

// For callers that have computed the centre themselves: it is passed on as it is and not read back
// from the view that was just changed.
void OtherViewFollows(const TFloatPoint& center)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->repositionViews(center, false);
}

// The project position under the mouse pointer in the view, or its centre
// while the pointer is elsewhere.
TFloatPoint MouseOrCenter(const TDrawingAreaFrame& view)
{
    return view.isMouseOnCanvas() ? view.getMouseProjectPos() : view.getZoomCenter();
}

void StepZoom(bool zoomIn)
{
    TDrawingAreaFrame* view = ActiveView();
    if (CurrentProject == nullptr || view == nullptr)
        return;
    const int32_t value = zoomIn ? view->getNextZoomInValue(1) : view->getPreviousZoomOutValue(1);
    // With the pointer on the canvas the zoom is aligned to the pointer's position; elsewhere the
    // view keeps its present centre.
    if (view->isMouseOnCanvas())
        view->setZoomValueAligned(value, view->getMouseCanvasPos(), zoomIn);
    else
        view->setZoomValueAndCenter(value, view->getZoomCenter());
    // Has to follow the zoom change, because the position handed to the other view is read from
    // this one.
    OtherViewFollows(*view);
}

// The centre moves to a border; the coordinate of the other axis stays.
void JumpToBorder(bool horizontal, bool farSide)
{
    TProject* project = CurrentProject;
    TDrawingAreaFrame* view = ActiveView();
    if (project == nullptr || view == nullptr)
        return;
    TFloatPoint center = view->getZoomCenter();
    // The far border is the last pixel, not the size: a project 320 wide puts the centre at x =
    // 319, and the near border is 0. The centre is a local copy, so nothing moves until
    // setZoomCenter.
    if (horizontal)
        center.Fx = farSide ? project->getWidth() - 1 : 0;
    else
        center.Fy = farSide ? project->getHeight() - 1 : 0;
    view->setZoomCenter(center);
    OtherViewFollows(*view);
}

// Exchanges the zoom of the work view with the level stored in the project. At zoom 8 with 2
// stored, the view goes to 2 and 8 is stored, so the next press returns to 8. The level is kept
// per project, and the view is the one passed in, not the one under the cursor.
void SwapZoomLevel(TDrawingAreaFrame* workView)
{
    TProject* project = CurrentProject;
    if (project == nullptr || workView == nullptr)
        return;
    const double leaving = workView->zoomFactor();
    double entering = project->ZoomValueZSP;
    // A stored value of 0 or less means that there is no level to return to yet, so the preferred
    // default is used.
    if (entering <= 0)
        entering = Preferences.DefaultZoom;
    // The old factor was read into leaving before this point, so storing it here does not depend
    // on when the view changes.
    project->ZoomValueZSP = static_cast<float>(leaving);
    // Zooming out keeps the view where it is; zooming in goes to the mouse.
    const TFloatPoint center = leaving >= entering ? workView->getZoomCenter() : MouseOrCenter(*workView);
    workView->setZoomFactorAndCenter(entering, center);
    OtherViewFollows(center);
}

// The callers pass entries 0 to 7. Grids lie over the picture, so redrawing the overlays is enough
// and the pixels are left alone.
void ToggleGrid(int32_t entry)
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    project->gridSettings.toggleGridEntry(entry);
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(vumOverlaysOnly);
}

// Searches by id because the project may have been closed while events were processed during the
// walk; a kept pointer could then refer to a destroyed object. Being open is not enough, it must
// also still be the current one.
bool IsStillCurrent(int32_t projectId)
{
    TProjectManager* manager = ProjectManager();
    TProject* project = manager != nullptr ? manager->findById(projectId) : nullptr;
    return project != nullptr && project == CurrentProject;
}

// Undoes or redoes the history step by step through hooks, so the walk itself needs no knowledge
// of the window, the keyboard or the project list.
void WalkHistoryOfCurrentProject(THistoryWalkDirection direction)
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    THistoryWalkHooks hooks;
    hooks.step = direction == THistoryWalkDirection::backward
                     ? [](TProject& target) { TOperationUtil::executeStandardUndo(&target); }
                     : [](TProject& target) { TOperationUtil::executeStandardRedo(&target); };
    // Lets the window repaint and react between steps. It also lets the user switch or close the
    // project, which is why the walk is given isStillCurrent as well.
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.cancelRequested = [] { return IsEscapeKeyDown(); };
    hooks.isStillCurrent = IsStillCurrent;
    WalkHistory(*project, direction, hooks);
}

// Inserts or removes the pixel row or column under the mouse. The conditions are tested before the
// position is looked at, so a locked layer or pattern drawing is reported even with the pointer
// outside the picture.
void ModifyPixelLineAtMouse(bool column, bool insert)
{
    TProject* project = CurrentProject;
    TDrawingFramework* framework = DrawingFramework();
    // With tile mapping, rows and columns can be inserted but not removed; a removal ends here
    // without a message.
    if (project == nullptr || framework == nullptr || (project->isTileMappingEnabled() && !insert))
        return;
    // Counts the selected layers that are not locked, including those inside selected groups. One
    // unlocked layer is enough to go on; the error appears when the count is 0.
    if (project->layerStack()->getLayerCount(
            flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
            {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups})
        == 0) {
        // Queued as a passing notification, so this function returns without waiting for the user,
        // unlike the message box further down.
        if (TAppEventQueue* queue = AppEventQueue())
            queue->enqueue(std::make_unique<TNotificationDisplayEvent>(
                nkError, GetText(QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked")),
                LockedLayersNotificationMs));
        return;
    }
    if (project->isPatternDrawingEnabled()) {
        ExecuteMessage(
            GetText(QStringLiteral("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction")),
            mtInformation, {mbOK});
        return;
    }
    const TFloatPoint mouse = framework->getMouseProjectPos();
    const int32_t position = static_cast<int32_t>(std::floor(column ? mouse.Fx : mouse.Fy));
    const int32_t limit = column ? project->getWidth() : project->getHeight();
    if (position < 0 || position >= limit)
        return;
    // The colour handed on for the line; it falls back to 0 when the shared values do not exist.
    const int32_t background = SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->backgroundColor() : 0;
    if (column)
        TProcessingUtil::modifyPixelColumn(*project, position, insert, background);
    else
        TProcessingUtil::modifyPixelRow(*project, position, insert, background);
    framework->updateViews(vumAll);
}

// Fills the active frame of the active layer with the first or second colour, restricted to the
// planes being edited. The frame is filled, then saved, then marked and backed up, and the views
// hear of it last. Tile-mapped projects and layers without frames are passed over silently, while
// a locked layer gives an error message.
void FillActiveFrame(bool firstColor)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->isTileMappingEnabled() || SharedGlobalUIValues == nullptr)
        return;
    TProjectLayerStack* stack = project->layerStack();
    const TProjectLayer* layer = stack->activeLayer();
    if (layer == nullptr || !layer->hasFrames())
        return;
    // Asks for the effective lock, not just the layer's own flag, and stops before the frame is
    // touched.
    if (layer->isEffectivelyLocked()) {
        ShowErrorMessageOf("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked");
        return;
    }
    const TSharedGlobalUIValues& colors = *SharedGlobalUIValues;
    const int32_t drawingColor = firstColor ? colors.foregroundDrawingColor() : colors.backgroundDrawingColor();
    const int32_t frame = project->getActiveFrameIndex();
    {
        // The busy cursor covers filling and saving and is gone at the end of this block, before
        // the events redraw the views.
        const TBusyCursorScope busy;
        // The second argument of clearFrame is for the colour plane and the third for alpha; a
        // plane that is not edited gets -1. When alpha alone is edited, the drawing colour is
        // therefore passed as the alpha value. With both planes, the colour and the current
        // opacity are passed separately.
        switch (stack->planeEditMode()) {
        case pemAlphaOnly: project->clearFrame(frame, -1, drawingColor); break;
        case pemColorOnly: project->clearFrame(frame, drawingColor, -1); break;
        case pemColorAndAlpha:
            project->clearFrame(frame, firstColor ? colors.foregroundColor() : colors.backgroundColor(),
                                colors.getOpacity255(false));
            break;
        }
        // Runs after the fill, over the whole frame and the editable planes, so it records the
        // filled state.
        TOperationUtil::saveBitmapData(*project, frame, project->getSizeAsRectangle(), stack->editablePlanes(), true);
    }
    project->setUnsavedChanges(true);
    // Takes the filled frame as the new backup. Left out, the backup would still hold the picture
    // from before the fill.
    project->backupActiveFrameData();
    // At once: the views show the filled frame while the key is still down.
    if (TAppEventQueue* queue = AppEventQueue()) {
        queue->process(TFrameModificationEvent::createForActiveFrame(project));
        TUiUpdateEvent update(TUiUpdateElementsSet{ueActiveFramePixelDisplay});
        queue->process(&update, false);
    }
}

// Shifts the stereo offset by delta relative to its present value. Without a stereo processor in
// the project nothing happens.
void ChangeStereoDelta(int32_t delta)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    TStereoDrawProcessor& stereo = *project->stereoDrawProcessor();
    stereo.setOffsetDelta(stereo.offsetDelta() + delta);
    // An operation in progress was drawn with the old offset, so the active tool is asked to
    // refresh it after the new one is set.
    if (TToolManager* tools = ToolManager())
        if (TCanvasTool* tool = tools->getActiveTool(false))
            tool->refreshOperation();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TToolEvent>(TToolEventElementsSet{teStereoDrawingSettingsChanged}));
}

void CheckTileMapIntegrity()
{
    TProject* project = CurrentProject;
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr)
        return;
    // The check needs sync mode, and its absence is reported as an error so that it cannot be
    // mistaken for a passed check.
    if (!engine->syncModeEnabled()) {
        ShowErrorMessageOf("STRING_CONST.tileMapping.error.syncModeRequired");
        return;
    }
    // An empty report means that nothing was found. The user gets a message either way, so the key
    // visibly did something.
    const QString report = engine->checkIntegrity();
    if (!report.isEmpty())
        ShowErrorMessage(report);
    else
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.info.integrityCheckPassed")), mtInformation,
                       {mbOK});
}

// Returns the whole shortcut value, modifier bits included, or 0 when there is no table. It is
// called at the key press, so reassigned keys are picked up.
uint16_t ShortCutOfItem(const char* name)
{
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    return table != nullptr ? table->findByName(QString::fromLatin1(name)).shortCut : 0;
}

// Enables the item and runs the handler when it is triggered.
using TConnectCommand = std::function<void(const char* name, std::function<void()> handler)>;

// Wraps a call so that it receives the project that is current when the key is pressed, not the
// one at connection time, and is skipped when there is none. The callable is copied into the
// handler, so whatever it captures by reference must outlive the connection.
template <typename TCall>
std::function<void()> WithProject(TCall call)
{
    return [call] {
        if (TProject* project = CurrentProject)
            call(*project);
    };
}

// Tile switching, the engine's edit modes and the integrity check; each
// does nothing for a project without tile mapping.
void ConnectTileMappingKeys(const TConnectCommand& command, TMainForm& form)
{
    command("shortCutNextTile", [] {
        if (TMouseWheelProcessing* wheel = MouseWheelProcessing(); wheel != nullptr && CurrentProject != nullptr)
            wheel->switchBrushTile(1);
    });
    command("shortCutPreviousTile", [] {
        if (TMouseWheelProcessing* wheel = MouseWheelProcessing(); wheel != nullptr && CurrentProject != nullptr)
            wheel->switchBrushTile(-1);
    });
    command("shortCutToggleTileMappingEditMode", [] {
        TProject* project = CurrentProject;
        TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
        if (engine == nullptr)
            return;
        // A mode other than tmumPlaceTiles leads back to tmumPlaceTiles, so the key alternates
        // between placing and modifying.
        engine->setUpdateMode(engine->updateMode() == tmumPlaceTiles ? tmumModifyTiles : tmumPlaceTiles);
        PostUiUpdate(TUiUpdateElementsSet{ueTileMappingEditOptions});
    });
    // The upper panel's check boxes apply what they show when clicked.
    const auto clickTileOption = [&form](QCheckBox* (TTileMappingOptions::*box)() const) {
        // The form is held by reference, which works because the handlers are connected with the
        // form as their context and end with it. The panel and its options are looked up at each
        // press, so they need not exist yet when the keys are connected.
        return [&form, box] {
            TProject* project = CurrentProject;
            // Asked of the panel: without a meta-object of its own a search by
            // type would take any widget for the options.
            TUpperControlPanel* panel = form.upperPanel();
            // Clicking the box instead of setting the engine keeps display and engine in
            // agreement. As with other Qt buttons, a click on a disabled box has no effect.
            TTileMappingOptions* options = panel != nullptr ? panel->tileMappingOptions() : nullptr;
            if (project != nullptr && project->isTileMappingEnabled() && options != nullptr)
                (options->*box)()->click();
        };
    };
    command("shortCutTileMappingSyncMode", clickTileOption(&TTileMappingOptions::syncModeBox));
    command("shortCutTileMappingDuplicateMode", clickTileOption(&TTileMappingOptions::duplicateModeBox));
    // The form is the parent and deletes the object. Projects are looked up by id, so one that has
    // been closed is not found and no pointer to it has to be kept.
    auto* tileModes = new TTileEditModeKeys(&form, [](int32_t projectId) {
        TProjectManager* manager = ProjectManager();
        return manager != nullptr ? manager->findById(projectId) : nullptr;
    });
    tileModes->setObjectName(QStringLiteral("tileEditModeKeys"));
    tileModes->onModesChanged = [](TProject&) { PostUiUpdate(TUiUpdateElementsSet{ueTileMappingEditOptions}); };
    // Installed on the application and not on the form, so key events are seen whichever widget
    // has the focus. Qt removes the filter when the object is destroyed.
    QCoreApplication::instance()->installEventFilter(tileModes);
    // The shortcut goes along with the request, so the key handler knows which key switched the
    // mode on. The name is kept as a pointer and must be a string literal, as in the tables below.
    const auto existingMode = [tileModes](const char* name, TExistingTilesEditMode mode, bool temporary) {
        return [tileModes, name, mode, temporary] {
            if (TProject* project = CurrentProject)
                tileModes->toggleExistingTilesMode(*project, mode, temporary, ShortCutOfItem(name));
        };
    };
    const auto newMode = [tileModes](const char* name, TNewTilesEditMode mode, bool temporary) {
        return [tileModes, name, mode, temporary] {
            if (TProject* project = CurrentProject)
                tileModes->toggleNewTilesMode(*project, mode, temporary, ShortCutOfItem(name));
        };
    };
    // A mode has two items, a lasting one and a temporary one, which differ in nothing but the
    // flag.
    for (const auto& [name, mode, temporary] :
         {std::tuple{"shortCutEnableEditModeAutoPlaceMatching", etemAutoPlaceMatching, false},
          std::tuple{"shortCutTempEditModeAutoPlaceMatching", etemAutoPlaceMatching, true},
          std::tuple{"shortCutEnableEditModeDuplicateAndModify", etemDuplicateAndModify, false},
          std::tuple{"shortCutTempEditModeDuplicateAndModify", etemDuplicateAndModify, true}})
        command(name, existingMode(name, mode, temporary));
    for (const auto& [name, mode, temporary] :
         {std::tuple{"shortCutEnableEditModeReuseMatchingTiles", ntemReuseMatching, false},
          std::tuple{"shortCutTempEditModeReuseMatchingTiles", ntemReuseMatching, true},
          std::tuple{"shortCutEnableEditModeMergeNewTiles", ntemMergeNewTiles, false},
          std::tuple{"shortCutTempEditModeMergeNewTiles", ntemMergeNewTiles, true}})
        command(name, newMode(name, mode, temporary));
    command("shortCutCheckTileMapIntegrity", [] { CheckTileMapIntegrity(); });
}

// Light table, layer order and states, planes, effects and frame rotation.
void ConnectLayerKeys(const TConnectCommand& command, const TMainForm& form)
{
    // For toggles that report whether they changed something: a false result posts no update, so a
    // key without effect causes no redraw. The toggle is a plain function pointer, so lambdas
    // passed here must not capture.
    const auto layerToggle = [](bool (*toggle)(TProject&), TUiUpdateElementsSet refresh) {
        return [toggle, refresh] {
            if (TProject* project = CurrentProject; project != nullptr && toggle(*project))
                PostUiUpdate(refresh);
        };
    };
    command("shortCutToggleLightTable", layerToggle(ToggleLightTableOfActiveLayer, LayerRefresh));
    command("shortCutLightTableToggleAllLayers", layerToggle(ToggleLightTableOfVisibleLayers, LayerRefresh));
    command("shortCutToggleLightTableTintMode", WithProject([](TProject& project) {
                project.lightTableSettings.tint = !project.lightTableSettings.tint;
                PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay});
            }));
    command("shortCutLightTableSettings", WithProject([&form](TProject& project) {
                // The slot is read at the key press, so a dialog registered after the connection
                // is still found; an empty slot makes the key do nothing. The update is posted
                // once the dialog has returned.
                if (const auto& dialog = form.dialogSlots().lightTableSettings) {
                    dialog(project);
                    PostUiUpdate(LayerRefresh);
                }
            }));
    command("shortCutNextLayer", WithProject([](TProject& project) {
                project.layerStack()->gotoNextLayer();
                PostUiUpdate(TUiUpdateElementsSet{ueLayerSelection});
            }));
    command("shortCutPreviousLayer", WithProject([](TProject& project) {
                project.layerStack()->gotoPreviousLayer();
                PostUiUpdate(TUiUpdateElementsSet{ueLayerSelection});
            }));
    // The counterpart of layerToggle for calls without a result: as it cannot be told whether
    // anything changed, the update is posted each time.
    const auto layerCommand = [](void (*call)(TProject&)) {
        return WithProject([call](TProject& project) {
            call(project);
            PostUiUpdate(LayerRefresh);
        });
    };
    command("shortCutMoveLayerBottom", layerCommand(TLayerUtils::moveLayersBottom));
    command("shortCutMoveLayerTopmost", layerCommand(TLayerUtils::moveLayersTop));
    command("shortCutMoveLayerDown", layerCommand(TLayerUtils::moveLayersDown));
    command("shortCutMoveLayerUp", layerCommand(TLayerUtils::moveLayersUp));
    command("shortCutUnGroupSelectedLayers", layerCommand(TLayerUtils::ungroupSelectedLayers));
    command("shortCutGroupSelectedLayers", layerCommand(TLayerUtils::groupSelectedLayers));
    command("shortCutToggleLayerVisibility", WithProject([](TProject& project) {
                TProjectLayerStack* stack = project.layerStack();
                TProjectLayer* active = stack->activeLayer();
                if (active == nullptr)
                    return;
                // Forgets the visibilities stored for solo mode before the change by hand;
                // otherwise leaving solo mode later could bring back the old ones over it.
                stack->emptySoloModeLayerStore();
                // The active layer decides the new state for the whole selection. If it is visible
                // and another selected layer is hidden, both are hidden afterwards, instead of
                // swapping.
                stack->setSelectedVisible(!active->isVisible(), active);
                PostUiUpdate(LayerRefresh);
            }));
    command("shortCutToggleLayerSoloMode", WithProject([](TProject& project) {
                TProjectLayerStack* stack = project.layerStack();
                const TProjectLayer* active = stack->activeLayer();
                if (active == nullptr)
                    return;
                // Solo mode is tied to a layer id. Pressing the key on the layer that has it
                // restores the others; on a different layer it enables solo mode for that one.
                if (stack->isSoloModeEnabled(active->id()))
                    stack->restoreSoloModeLayers(active->id());
                else
                    stack->enableSoloMode(active->id());
                PostUiUpdate(LayerRefresh);
            }));
    command("shortCutToggleLayerLock", WithProject([](TProject& project) {
                TLayerUtils::toggleLayerLock(project, project.layerStack()->activeLayer());
                PostUiUpdate(LayerRefresh);
            }));
    command("shortCutToggleLayerCollapseState", WithProject([](TProject& project) {
                TLayerUtils::toggleLayerCollapseState(project, project.layerStack()->activeLayer());
                PostUiUpdate(LayerRefresh);
            }));
    // Colour and alpha use the same function with a different plane. Its result decides whether an
    // update is posted.
    command("shortCutToggleColorPlaneVisibility", layerToggle([](TProject& project) {
                return ToggleVisiblePlane(project, fctIndexedColor);
            }, LayerRefresh));
    command("shortCutToggleAlphaPlane", layerToggle([](TProject& project) {
                return ToggleVisiblePlane(project, fctAlpha);
            }, LayerRefresh));
    command("shortCutToggleLayerEffects", layerToggle(ToggleEffectsOfActiveLayer, LayerRefresh));
    command("shortCutToggleAllLayerEffects", layerToggle(ToggleEffectsOfVisibleLayers, LayerRefresh));
    // Shifting moves frames and not just layer states, so FrameChangeRefresh is posted here in
    // place of LayerRefresh.
    command("shortCutShiftLayerFramePositionForward", layerToggle([](TProject& project) {
                return ShiftSelectedFramePositions(project, rdRight);
            }, FrameChangeRefresh));
    command("shortCutShiftLayerFramePositionBackward", layerToggle([](TProject& project) {
                return ShiftSelectedFramePositions(project, rdLeft);
            }, FrameChangeRefresh));
    command("shortCutOpenLayerEffectsSettings", WithProject([&form](TProject& project) {
                const auto& dialog = form.dialogSlots().layerEffects;
                // The order of the conditions matters: an empty slot is caught before it is handed
                // on, and the update follows just when the edit reports success.
                if (dialog && TLayerUtils::editLayerEffects(project, project.layerStack()->activeLayer(), dialog))
                    PostUiUpdate(LayerRefresh);
            }));
}

} // namespace

// Has to run once, and after the code that connects the selection and filled-shape items, because
// the loop at its end looks at what is connected by then. A second run would double the handlers,
// so that toggles cancel themselves, and would install another tile-mode event filter.
void TMainForm::connectViewFrameKeyCommands()
{
    // Wraps enableCommand, a matter of the form, into a function that the helpers outside the
    // class can call. The form as context ends the connections when it is destroyed.
    const TConnectCommand command = [this](const char* name, std::function<void()> handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, std::move(handler));
    };
    // These are the groups that hold the items, not commands; they are enabled and get no handler.
    for (const char* group : {"shortCutsAnimationControl", "shortCutsZoomLevels", "shortCutsDrawGrid",
                              "shortCutsNavigation", "shortCutsTileMapping", "shortCutsMiscellaneous",
                              "shortCutsStereoDrawing", "shortCutsLayers"})
        enableCommand(group);

    // Animation control.
    command("shortCutAnimationSpeedSetting", [this] { animationSpeedCommand(std::nullopt); });
    command("shortCutCycleGradient", [this] {
        if (CurrentProject != nullptr)
            if (auto* button = findChild<QAbstractButton*>(QStringLiteral("btnPlayColorCycling")))
                button->click();
    });

    // Zooming and grids.
    for (int32_t factor = 1; factor <= 10; ++factor)
        command(QStringLiteral("shortCutZoom%1").arg(factor).toLatin1().constData(), [factor] {
            // Sets the zoom of the active view alone; the other view is not moved along, unlike
            // with the stepping keys.
            if (TDrawingAreaFrame* view = ActiveView(); view != nullptr && CurrentProject != nullptr)
                view->setZoomFactor(factor);
        });
    command("shortCutZoomOut", [] { StepZoom(false); });
    command("shortCutZoomIn", [] { StepZoom(true); });
    // Works on FWorkView wherever the pointer is, while the other zoom keys use the active view.
    command("shortCutSwapZoomLevel", [this] { SwapZoomLevel(FWorkView); });
    command("shortCutToggleRelativeZoomMode", [] {
        ToolSettings().magnifierRelativeZoom = !ToolSettings().magnifierRelativeZoom;
        PostUiUpdate(TUiUpdateElementsSet{ueMagnifyToolSettings});
    });
    // Items count from 1 and entries from 0, so shortCutToggleZoomGrid3 toggles entry 2. The name
    // is a temporary that is gone after the call, so command must use it at once and not keep the
    // pointer.
    for (int32_t entry = 0; entry < 8; ++entry)
        command(QStringLiteral("shortCutToggleZoomGrid%1").arg(entry + 1).toLatin1().constData(),
                [entry] { ToggleGrid(entry); });

    // Navigation.
    command("shortCutNudge", [] {
        TDrawingAreaFrame* view = ActiveView();
        if (CurrentProject == nullptr || view == nullptr || !view->isMouseOnCanvas())
            return;
        // Read before the view is moved, because the same pointer lies over a different project
        // position afterwards. The zoom factor is passed unchanged, so just the centre moves.
        const TFloatPoint center = view->getMouseProjectPos();
        view->setZoomFactorAndCenter(view->zoomFactor(), center);
        OtherViewFollows(center);
    });
    // The first argument selects the horizontal axis, the second the far side, so (false, true) is
    // the bottom.
    command("shortCutCanvasBottom", [] { JumpToBorder(false, true); });
    command("shortCutCanvasTop", [] { JumpToBorder(false, false); });
    command("shortCutCanvasRight", [] { JumpToBorder(true, true); });
    command("shortCutCanvasLeft", [] { JumpToBorder(true, false); });
    const auto stepProject = [this](bool forward) {
        QTabBar* tabs = FLowerPanel->tabBar();
        // Tabs without a project are skipped by the test passed in. A negative result means that
        // there is no tab to go to, and the current one stays.
        const int32_t index = ProjectTabAfterStep(tabs->count(), tabs->currentIndex(), forward,
                                                  [this](int32_t tab) { return projectOfTab(tab) != nullptr; });
        if (index >= 0)
            tabs->setCurrentIndex(index);
    };
    command("shortCutPreviousProject", [stepProject] { stepProject(false); });
    command("shortCutNextProject", [stepProject] { stepProject(true); });
    command("shortCutToggleAnimationWindowCenterPosition", [this] {
        if (CurrentProject != nullptr && previewWindow() != nullptr)
            previewWindow()->toggleCenterView();
    });
    command("shortCutToggleFullScreen", [this] { toggleFullScreen(); });
    command("shortCutOpenProjectList", [this] {
        if (CurrentProject != nullptr)
            FLowerPanel->allProjectsButton()->showMenu();
    });

    ConnectTileMappingKeys(command, *this);

    // Miscellaneous.
    command("shortCutClearRequester", [this] {
        if (CurrentProject != nullptr && FToolbox != nullptr)
            FToolbox->openClearRequester();
    });
    command("shortCutUndoAll", [] { WalkHistoryOfCurrentProject(THistoryWalkDirection::backward); });
    command("shortCutRedoAll", [] { WalkHistoryOfCurrentProject(THistoryWalkDirection::forward); });
    // The arguments are column and insert, in this order: (true, false) removes a column.
    command("shortCutInsertPixelColumn", [] { ModifyPixelLineAtMouse(true, true); });
    command("shortCutInsertPixelRow", [] { ModifyPixelLineAtMouse(false, true); });
    command("shortCutRemovePixelColumn", [] { ModifyPixelLineAtMouse(true, false); });
    command("shortCutRemovePixelRow", [] { ModifyPixelLineAtMouse(false, false); });
    command("shortCutFillWithForegroundColor", [] { FillActiveFrame(true); });
    command("shortCutFillwithBackgroundColor", [] { FillActiveFrame(false); });
    command("shortCutBackgroundFixed", [this] {
        if (CurrentProject != nullptr && FToolbox != nullptr)
            FToolbox->toggleFixedBackground();
    });
    command("shortCutToggleCanvasWindowTransparency", [this] {
        // A preset of the application and not of a project; the canvas is brought into line by the
        // call that follows.
        AppPresets.semiTransparentCanvas = !AppPresets.semiTransparentCanvas;
        updateCanvasTransparency();
    });

    // Stereo drawing.
    command("shortCutStereoDrawDeltaPlus", [] { ChangeStereoDelta(1); });
    command("shortCutStereoDrawDeltaMinus", [] { ChangeStereoDelta(-1); });

    ConnectLayerKeys(command, *this);

    // The selection and filled-shape tools' option toggles, unless their
    // group's own file connected them already.
    for (const auto& [name, toggle] :
         {std::pair{"shortCutToggleFilledShapeToolExtendedEditMode", &ToggleFilledShapeExtendedEditMode},
          std::pair{"shortCutToggleExtendedSelectionShapeEditMode", &ToggleSelectionShapeExtendedEditMode},
          std::pair{"shortcutTogglePolygonSelectionAutoClose", &TogglePolygonSelectionAutoClose},
          std::pair{"shortCutToggleMagicWandSelctionIsolated", &ToggleMagicWandSelectionIsolated}}) {
        QAction* action = menuAction(QString::fromLatin1(name));
        // An item without the property gets its handler here. Connecting one that has a handler
        // already would flip its option twice per key press, and an item missing from the menu is
        // passed over.
        if (action != nullptr && !action->property(HasCommandProperty).toBool())
            command(name, toggle);
    }
}
