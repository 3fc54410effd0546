// The Tile Mapping menu: turning a project into a tile-map project and back,
// the tile set window, the tile indices drawn on the canvas, cleaning the
// tile library, connected projects and the tile dialogs. The engine and the
// broker do the work; the menu adds the conditions, questions and refreshes.

#include <QAction>
#include <QActionGroup>
#include <QFileInfo>
#include <QMenu>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "fileformats/file_accessor_manager.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "ui/common/window_layout_manager.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/workspace_controller.h"

namespace {

// Twenty seconds, given to the notification that follows a conversion.
constexpr int32_t OpaqueLayerHintMs = 20000;

// The refresh after the tile settings or a conversion changed the project.
const TUiUpdateElementsSet TileSettingsRefresh{ueActiveFramePixelDisplay, ueDimensions, ueProjectAttributes,
                                               ueTileLibrary};

// The items of "Show Tile Indices" and the display mode each stands for.
struct TTileIndexItem
{
    const char* objectName;
    TTileIndexDisplayMode mode;
};
// One table serves the connecting, the ticks set when the menu opens and the ticks set after a
// choice, so a new mode needs only a row here and a menu item of the same name.
const TTileIndexItem TileIndexItems[] = {
    {"miShowNoTileNumbers", tidmNone},
    {"miShowAllTileNumbers", tidmAll},
    {"miShowTileNumbersForDuplicates", tidmDuplicates},
    {"miShowTileNumbersForTilesInBrush", tidmBrush},
    {"miShowTileNumbersForMirroredTiles", tidmMirrored},
};

// Shown only over a tile-map project.
const char* const TileMapOnlyItems[] = {
    "miShowTilePaletteWindow", "miShowTileNumbers",   "miRemoveEmptyTiles",         "miRemoveDuplicateTiles",
    "miRemoveUnusedTiles",     "miOptimizeTiles",     "miTileMapingSettings",       "miConnectedTileMapProjects",
    "miLoadDependentTileMapProjects", "miTurnIntoNonTileMapProject", "miImportTiles", "miExportTiles",
    "miTileMapDataExport",     "mitmSplitter1",       "mitmSplitter2",              "mitmSplitter3",
    "mitmSplitter4"};

// Commands a tile-map project does not offer: they would change pixels or
// frames behind the tile maps' back.
const char* const NotForTileMapItems[] = {
    "miCreate3dAnimation",   "shortCutRemovePixelRow", "shortCutRemovePixelColumn",       "miImportImage",
    "miResampleFrameColors", "miReduceColors",         "miSpareFrame",                    "miRevertFrames",
    "shortCutFillWithForegroundColor", "shortCutFillwithBackgroundColor"};

// The folder the tile sheet dialog opens in; it follows the last choice.
QString& TileSheetFolder()
{
    // Lasts until the program ends and is not stored from here. importTilesCommand writes it
    // through the returned reference.
    static QString folder;
    return folder;
}

// Null means either no project or one without an engine. The callers need not tell these apart,
// and the menu treats both as "not a tile map".
TTileMapEngine* CurrentEngine()
{
    TProject* project = CurrentProject;
    return project != nullptr ? TTileMapEngine::of(*project) : nullptr;
}

void SendActiveFrameModification(TProject& project)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(TFrameModificationEvent::createForActiveFrame(&project));
}

// Callers choose the cheapest mode that fits: everything after a map was rendered, overlays only
// when just the tile indices change.
void UpdateViews(TViewUpdateMode mode)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(mode);
}

void RefreshViewCursor()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
}

// Library changes need every connected project open, then sync mode; each
// refusal names its reason.
bool ConnectedProjectsOpen(TTileMapEngine& engine)
{
    if (engine.isAllConnectedProjectsLoaded(false))
        return true;
    ShowErrorMessageOf("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded");
    return false;
}

// Shows the message itself, so a caller only has to return. Test it last in a condition, or the
// user is told about sync mode for a command that could not run anyway.
bool SyncModeOn(const TTileMapEngine& engine)
{
    if (engine.syncModeEnabled())
        return true;
    ShowErrorMessageOf("STRING_CONST.tileMapping.error.syncModeRequired");
    return false;
}

// One library clean-up through the broker, which records it as one undo step.
void OptimizeTiles(TTileOptimization optimization, const TUiUpdateElementsSet& refresh, bool frameChanged)
{
    TTileMapEngine* engine = CurrentEngine();
    TTileMapOperationBroker* broker = TileMapOperationBroker();
    // The order decides what the user sees: nothing without an engine or broker, then the message
    // about connected projects, and the one about sync mode only if all are loaded. At most one
    // message appears.
    if (engine == nullptr || broker == nullptr || !ConnectedProjectsOpen(*engine) || !SyncModeOn(*engine))
        return;
    TProject& project = engine->project();
    // Ends a tool's unfinished work before the tiles under it change.
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    broker->optimize(project, optimization);
    // False only for removing unused tiles by themselves, where the refresh leaves out the pixel
    // display as well.
    if (frameChanged)
        SendActiveFrameModification(project);
    PostUiUpdate(refresh);
}

void RenderMap()
{
    TProject* project = CurrentProject;
    TTileMapEngine* engine = CurrentEngine();
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    // Having an engine is not enough: the project's type must be ptTileMap too.
    if (engine == nullptr || layer == nullptr || project->projectType != ptTileMap)
        return;
    // Covers the whole canvas, but only the active layer in the active frame.
    engine->renderMap(project->getSizeAsRectangle(), layer->id(), project->getActiveFrameIndex());
    SendActiveFrameModification(*project);
    UpdateViews(vumAll);
}

// Switching the check on asks first; switching it off asks nothing.
void ToggleIntegrityCheck(QAction& item)
{
    // The question stands after the && and so is asked only while the check is off.
    if (!AppPresets.debugCheckTileMapConsistency
        && ExecuteMessage(GetText(QStringLiteral("STRING_CONST.debug.confirm.autoTileIntegrityCheck")), mtWarning,
                          {mbYes, mbNo})
               != mrYes) {
        // Qt flips a checkable action's tick before it emits triggered, so a refusal has to take
        // the tick back.
        item.setChecked(false);
        return;
    }
    AppPresets.debugCheckTileMapConsistency = !AppPresets.debugCheckTileMapConsistency;
    // The tick is set from the stored flag and not left to the click, so the two cannot drift
    // apart.
    item.setChecked(AppPresets.debugCheckTileMapConsistency);
}

} // namespace

// Connects the menu's commands and keeps its items in step with the current project each time it
// opens. The actions are used without a null test, so every name here must exist in the menu. Run
// it once only: a second run would connect each handler again, and the integrity check would then
// toggle twice per click.
void TMainForm::connectTileMappingCommands()
{
    // Gives the action back so that the caller can go on setting it up, as the loop over the index
    // items does.
    const auto command = [this](const char* name, auto handler) {
        QAction* action = enableCommand(name);
        QObject::connect(action, &QAction::triggered, this, handler);
        return action;
    };
    command("miTurnProjectIntoTileMaps", [this] { turnProjectIntoTileMapsCommand(); });
    command("miShowTilePaletteWindow", [this] { showTileSetCommand(); });

    // The menu is the group's parent and deletes it.
    auto* indexGroup = new QActionGroup(menu(QStringLiteral("miShowTileNumbers")));
    indexGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (const TTileIndexItem& item : TileIndexItems) {
        // In an exclusive group a click on the ticked item leaves the tick but still emits
        // triggered. setTileIndexDisplay relies on that to switch the display off.
        QAction* action = command(item.objectName, [this, mode = item.mode] { setTileIndexDisplay(mode); });
        action->setCheckable(true);
        indexGroup->addAction(action);
    }
    menuAction(QStringLiteral("miShowNoTileNumbers"))->setChecked(true);

    command("miRemoveEmptyTiles", [] {
        OptimizeTiles(TTileOptimization{toRemoveEmptyTiles}, TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary},
                      true);
    });
    command("miRemoveDuplicateTiles", [] {
        OptimizeTiles(TTileOptimization{toRemoveDuplicateTiles},
                      TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueTileLibrary}, true);
    });
    command("miRemoveUnusedTiles",
            [] { OptimizeTiles(TTileOptimization{toRemoveUnusedTiles}, TUiUpdateElementsSet{ueTileLibrary}, false); });
    command("miOptimizeTiles", [] {
        // The full clean-up takes the wider refresh, which adds the dimensions and project
        // attributes to the pixels and library.
        OptimizeTiles(TTileOptimization{toRemoveDuplicateTiles, toRemoveUnusedTiles, toRemoveEmptyTiles},
                      TileSettingsRefresh, true);
    });
    command("miRenderTileMap", [] { RenderMap(); });
    QAction* integrityCheck = menuAction(QStringLiteral("miDebugCheckTileMapConsistency"));
    command("miDebugCheckTileMapConsistency", [integrityCheck] { ToggleIntegrityCheck(*integrityCheck); });
    integrityCheck->setCheckable(true);
    // setChecked emits toggled but not triggered, so setting the first state does not bring up the
    // question.
    integrityCheck->setChecked(AppPresets.debugCheckTileMapConsistency);
    // Hidden; the command exists all the same.
    integrityCheck->setVisible(false);

    command("miTileMapingSettings", [this] {
        TTileMapEngine* engine = CurrentEngine();
        // The sync mode test comes last because it shows a message; without an engine or a dialog
        // the command ends silently.
        if (engine == nullptr || !FDialogs.tileMappingSettings || !SyncModeOn(*engine))
            return;
        TProject& project = engine->project();
        TProcessingUtil::cancelAnyTooling(&project, false, false, false);
        // The answer is not read, so the project list and the views are refreshed however the
        // dialog closed.
        FDialogs.tileMappingSettings(project);
        updateProjectList();
        PostUiUpdate(TileSettingsRefresh);
    });
    command("miConnectedTileMapProjects", [this] {
        TTileMapEngine* engine = CurrentEngine();
        if (engine == nullptr || !FDialogs.connectedTileMapProjects || !SyncModeOn(*engine))
            return;
        FDialogs.connectedTileMapProjects(engine->project());
        updateProjectList();
    });
    command("miLoadDependentTileMapProjects", [this] {
        if (TTileMapEngine* engine = CurrentEngine()) {
            engine->loadConnectedProjects();
            updateProjectList();
        }
    });
    command("miTurnIntoNonTileMapProject", [this] { turnIntoOrdinaryProjectCommand(); });
    command("miImportTiles", [this] { importTilesCommand(); });
    command("miExportTiles", [this] {
        // Exporting asks for neither sync mode nor open connected projects, unlike the commands
        // that change the library.
        if (TTileMapEngine* engine = CurrentEngine(); engine != nullptr && FDialogs.exportTiles)
            FDialogs.exportTiles(engine->project());
    });
    command("miTileMapDataExport", [this] {
        if (TTileMapEngine* engine = CurrentEngine(); engine != nullptr && FDialogs.exportTileMappingData)
            FDialogs.exportTileMappingData(engine->project());
    });

    // The items, the index display's check and the loading of connected
    // projects follow the project the menu opens over.
    QMenu* tileMenu = menu(QStringLiteral("miTileMapping"));
    QObject::connect(tileMenu, &QMenu::aboutToShow, this, [this, tileMenu] {
        TTileMapEngine* engine = CurrentEngine();
        // Goes through the menu's own entries, so splitters are matched by object name like
        // commands, and a listed name that is not directly in this menu has no effect.
        for (QAction* action : tileMenu->actions())
            for (const char* name : TileMapOnlyItems)
                if (action->objectName() == QLatin1String(name))
                    action->setVisible(engine != nullptr);
        // The opposite of miTurnIntoNonTileMapProject in the list above, so only one direction of
        // the conversion is offered at a time.
        menuAction(QStringLiteral("miTurnProjectIntoTileMaps"))->setVisible(engine == nullptr);
        // While the project entries are locked, their enabled state is left alone. Otherwise the
        // item is usable only as long as a connected project is still to be loaded.
        if (engine != nullptr && !projectSpecificMenuEntriesLocked())
            menuAction(QStringLiteral("miLoadDependentTileMapProjects"))
                ->setEnabled(!engine->isAllConnectedProjectsLoaded(false));
        // Without an engine the tick falls back to miShowNoTileNumbers.
        const TTileIndexDisplayMode shown = engine != nullptr ? engine->showTileIndexesOnCanvas() : tidmNone;
        for (const TTileIndexItem& item : TileIndexItems)
            menuAction(QString::fromLatin1(item.objectName))->setChecked(item.mode == shown);
        menuAction(QStringLiteral("miDebugCheckTileMapConsistency"))
            ->setChecked(AppPresets.debugCheckTileMapConsistency);
    });
}

// Disables the commands that do not suit a tile map and gives them back for other projects. Call
// it whenever the current project or its tile mapping changes, since the state is worked out from
// both at the moment of the call.
void TMainForm::updateTileMappingState()
{
    const TProject* project = CurrentProject;
    const bool tileMap = project != nullptr && project->isTileMappingEnabled();
    for (const char* name : NotForTileMapItems) {
        QAction* action = menuAction(QString::fromLatin1(name));
        // An action without HasCommandProperty stays disabled over an ordinary project too.
        const bool enabled = !tileMap && action->property(HasCommandProperty).toBool();
        // When keepStateForUnlock returns true, the action must not be touched here.
        if (!keepStateForUnlock(action, enabled))
            action->setEnabled(enabled);
    }
    // Some of them also need the active layer's frames.
    updateLayerDependentMenus();
}

void TMainForm::setTileIndexDisplay(TTileIndexDisplayMode mode)
{
    TTileMapEngine* engine = CurrentEngine();
    if (engine == nullptr)
        return;
    // Choosing the mode in force switches the display off.
    if (engine->showTileIndexesOnCanvas() == mode)
        mode = tidmNone;
    // With tidmAll in force, choosing "miShowAllTileNumbers" again stores tidmNone, and the loop
    // moves the tick to "miShowNoTileNumbers". The ticks are written afresh because the exclusive
    // group would have kept the clicked item ticked.
    engine->setShowTileIndexesOnCanvas(mode);
    for (const TTileIndexItem& item : TileIndexItems)
        menuAction(QString::fromLatin1(item.objectName))->setChecked(item.mode == mode);
    UpdateViews(vumOverlaysOnly);
}

void TMainForm::showTileSetCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.showTileSet)
        return;
    // Read once before the slot runs, so the flag passed on and the test below agree. The preset
    // is set only over a tile-map project; for others the window opens without changing it.
    const bool tileMap = project->isTileMappingEnabled();
    FDialogs.showTileSet(*project, tileMap);
    if (tileMap)
        AppPresets.showTileLibraryWindow = true;
}

// The settings dialog does the conversion itself, so this method only checks the conditions before
// it and refreshes after it. The conditions are tested in turn, and the first that fails shows its
// message and ends the command.
void TMainForm::turnProjectIntoTileMapsCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->isTileMappingEnabled() || !FDialogs.tileMappingSettings)
        return;
    // Comes before the checks, so playback stays stopped even when one of them refuses.
    stopAnimation();
    if (project->isPatternDrawingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
        return;
    }
    if (project->isStereoDrawingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.disableStereoDrawingBeforeUsingThisFunction");
        return;
    }
    if (!project->layerStack()->isLayerColorPalettesEqual()) {
        ShowErrorMessageOf("STRING_CONST.tileMapping.error.singleColorPaletteRequires");
        return;
    }
    TProcessingUtil::cancelAnyTooling(project, false, false, false);
    // The conversion makes opaque layers transparent: the user is told afterwards.
    const bool opaqueLayerMadeTransparent = !project->isAlphaEnabled() && project->layerStack()->hasOpaqueLayer();
    // The opaque-layer flag had to be read before this call, as a successful conversion leaves
    // nothing opaque to find. A false answer skips the tile set and the hint, but the refreshes
    // below still run.
    if (FDialogs.tileMappingSettings(*project)) {
        showTileSetCommand();
        if (opaqueLayerMadeTransparent)
            if (TAppEventQueue* queue = AppEventQueue()) {
                TNotificationDisplayEvent hint(
                    nkInfo,
                    GetText(QStringLiteral(
                        "STRING_CONST.tileMapping.info.opaqueLayerMadeTransparentAndBackgroundColorDefined")),
                    OpaqueLayerHintMs);
                queue->process(&hint, false);
            }
    }
    updateProjectList();
    SendActiveFrameModification(*project);
    PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueDimensions, ueLayers, ueProjectAttributes,
                                      ueTileLibrary});
    // A layout named for tile-map projects follows, unless the project names its own.
    const TWindowLayoutManager* layouts = WindowLayoutManager();
    // Without a layout named for tile-map projects nothing is applied here, not even the project's
    // own.
    if (layouts == nullptr || workspaces() == nullptr || layouts->tileMapProjectLayoutName().isEmpty())
        return;
    const QString own = project->windowLayoutName();
    // The project's own layout wins if it exists. Otherwise the mapping state is asked again,
    // because the dialog may have been refused: a converted project gets the tile-map layout, an
    // unconverted one an empty name, which applies nothing.
    const QString layout = layouts->exists(own) ? own
                           : project->isTileMappingEnabled() ? layouts->tileMapProjectLayoutName()
                                                             : QString();
    if (!layout.isEmpty())
        workspaces()->applyWindowLayout(layout, true);
}

void TMainForm::turnIntoOrdinaryProjectCommand()
{
    TTileMapEngine* engine = CurrentEngine();
    // All connected projects must be open because each of them is turned back as well, and the
    // loop below reaches only those the engine lists.
    if (engine == nullptr || !ConnectedProjectsOpen(*engine))
        return;
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.tileMapping.confirmation.turnIntoNormalProject")),
                       mtConfirmation, {mbYes, mbNo})
        != mrYes)
        return;
    // Refers to the project and not to the engine, so it stays usable after the engine is removed.
    TProject& current = engine->project();
    TProcessingUtil::cancelAnyTooling(&current, false, false, false);
    // The engine goes with its project: take the list first, the current project last.
    const QList<TProject*> connected = engine->getConnectedProjects();
    for (TProject* project : connected)
        if (project != &current) {
            // Each project loses its engine and is marked as changed, so closing it without saving
            // would lose the conversion.
            project->removeTileMapEngine();
            project->setUnsavedChanges(true);
        }
    // From here on the engine pointer must not be used.
    current.removeTileMapEngine();
    current.setUnsavedChanges(true);
    switchProject(&current, true);
}

void TMainForm::importTilesCommand()
{
    TTileMapEngine* engine = CurrentEngine();
    TFileAccessorManager* manager = FileAccessorManager();
    // The import slot is tested before the file dialog opens, so the user is not asked for a file
    // that nothing could take.
    if (engine == nullptr || manager == nullptr || !FDialogs.importTiles || !SyncModeOn(*engine))
        return;
    TProject& project = engine->project();
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QStringLiteral("Open Image as Tile Sheet");
    request.folder = TileSheetFolder();
    request.filter = manager->imageReadFileFilter();
    if (const std::optional<QString> chosen = ExecuteFileDialog(this, request)) {
        // Done only once a file is chosen; cancelling the file dialog leaves a running tool as it
        // was.
        TProcessingUtil::cancelAnyTooling(&project, false, false, false);
        // Kept before the import runs, so the next dialog opens in this folder even if the import
        // is refused.
        TileSheetFolder() = QFileInfo(*chosen).absolutePath();
        if (FDialogs.importTiles(project, *chosen)) {
            SendActiveFrameModification(project);
            PostUiUpdate(TUiUpdateElementsSet{ueActiveFramePixelDisplay, ueColorPalettes, ueTileLibrary});
        }
    }
    // Runs after a cancelled file dialog too; only the early return above skips it.
    RefreshViewCursor();
}
