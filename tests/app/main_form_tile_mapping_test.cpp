// The Tile Mapping menu of the main window on the program's real services:
// the guards of the library commands and their undo steps, the tile index
// display, turning a project into an ordinary one, the hidden integrity
// check, and the items that wait for the tile dialogs (filled with fakes).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <optional>

#include "app/application_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/window_layout_manager.h"
#include "ui/mainwindow/main_form.h"

#include "main_form_test_support.h"

namespace {

// Each test builds a project, fires menu actions by name and compares engine state, history counts
// and recorded texts. The fixture's openProject() makes a project, with a tile engine on request,
// and switches the window to it; trigger() then runs a command and drains the event queue, so that
// its effects are in place when the test looks. Texts arrive by two routes, the message presenter
// and the fake UI services, and shown() joins them. Presets are global, so a test sets the ones it
// depends on before the command runs.
class MainFormTileMappingTest : public MainFormFixture
{
protected:
    void beforeFormCreated() override
    {
        // This answers the boxes that go through the fake services. The presenter's boxes still
        // fall back to the base fixture's mrNo.
        ui->messageAnswer = mrOk;
        // The integrity check test switches this global preset, so each test begins with it off.
        AppPresets.debugCheckTileMapConsistency = false;
    }

    // The caller gets a plain pointer and does not own the project. With 8x8 tiles, the 16x8
    // canvas holds two tile cells side by side.
    TProject* openProject(bool tileMap)
    {
        TProject* project = ProjectManager()->createNewProject(16, 8, 1, false, false);
        if (tileMap) {
            // Type and engine are both set before the switch, so the window meets a finished
            // tile-map project and not an ordinary one that changes later.
            project->projectType = ptTileMap;
            // EXPECT is used because ASSERT returns without a value, which a function with a
            // result does not allow.
            EXPECT_TRUE(project->initTileMappingEnine(8, 8));
        }
        form->switchProject(project, false);
        // Events queued by the switch are handled here, so that they do not mix with those of the
        // first command.
        AppEventQueue()->processQueuedEvents();
        return project;
    }
    // The project must have an engine: of() gives null once a project is an ordinary one, and the
    // result is dereferenced unchecked.
    static TTileMapEngine& engineOf(const TProject& project) { return *TTileMapEngine::of(project); }
    // A tile no map uses.
    static void addUnusedTile(TProject& project, uint8_t color)
    {
        ITileLibrary& library = *engineOf(project).tileLibrary();
        auto tile = library.createEmptyTile();
        tile->colorFrame()->fill(color);
        // The hashes are reset once the pixels are final and before the library receives the tile,
        // so that none computed for the empty tile can remain.
        tile->resetHashes();
        library.addTile(std::move(tile));
    }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    // The enabled state is not checked here, and QAction ignores a trigger while disabled. A test
    // that expects nothing to happen therefore cannot tell a disabled item from a command that
    // returned early.
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    // The result is grouped by route, presenter texts first, and is not in order of time. Clearing
    // `messages` empties only the first group.
    QStringList shown() const
    {
        QStringList all = messages;
        for (const auto& message : ui->shownMessages)
            all << message.text;
        return all;
    }
    // Looking the text up by its key keeps the expectations valid when the wording changes.
    static QString text(const char* key) { return GetText(QString::fromLatin1(key)); }
};

// There are seven items for six slots, because turning a project into tile maps opens the same
// settings dialog as the settings item.
const char* const DialogItems[] = {"miShowTilePaletteWindow", "miTurnProjectIntoTileMaps", "miTileMapingSettings",
                                   "miConnectedTileMapProjects", "miImportTiles", "miExportTiles",
                                   "miTileMapDataExport"};

TEST_F(MainFormTileMappingTest, DialogItemsWaitForTheirSlotsAndTheDebugItemsAreHidden)
{
    openProject(true);
    // The menu is not opened in this test, so these states come from the missing slots alone and
    // not from the refresh that aboutToShow brings.
    for (const char* name : DialogItems)
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    for (const char* name : {"miShowAllTileNumbers", "miRemoveUnusedTiles", "miOptimizeTiles",
                             "miLoadDependentTileMapProjects", "miTurnIntoNonTileMapProject"})
        EXPECT_TRUE(item(name)->isEnabled()) << name;
    EXPECT_FALSE(item("miRenderTileMap")->isVisible());
    EXPECT_FALSE(item("miDebugCheckTileMapConsistency")->isVisible());

    TMainFormDialogSlots fakes;
    fakes.showTileSet = [](TProject&, bool) {};
    fakes.tileMappingSettings = [](TProject&) { return true; };
    fakes.connectedTileMapProjects = [](TProject&) {};
    fakes.importTiles = [](TProject&, const QString&) { return true; };
    fakes.exportTiles = [](TProject&) {};
    fakes.exportTileMappingData = [](TProject&) {};
    // The slots are moved into the form, and the items must become enabled from this call alone,
    // without reopening the menu or switching the project.
    form->setDialogSlots(std::move(fakes));
    for (const char* name : DialogItems)
        EXPECT_TRUE(item(name)->isEnabled()) << name;
}

// The refusals are provoked one at a time, and the command is let through only at the end, so that
// each guard is seen alone and the counts can show that a refusal changed nothing.
TEST_F(MainFormTileMappingTest, LibraryCommandsNeedConnectedProjectsOpenBeforeSyncModeAndAreOneUndoStep)
{
    TProject* project = openProject(true);
    TTileMapEngine& engine = engineOf(*project);
    addUnusedTile(*project, 3);
    // Both baselines are taken after the unused tile was added, so `tiles - 1` means that exactly
    // this tile went, and its adding is not counted as a step of the command.
    const int32_t tiles = engine.tileLibrary()->getTileCount();
    TOperationHistory* history = TOperationHistory::of(*project);
    const int32_t steps = history->getCount();

    // A closed connected project is named first, even with sync mode off.
    engine.connectedMapProjects().add(QStringLiteral("closed-uid"), documents.filePath(QStringLiteral("other.tsr")));
    // Both guards would now refuse. The single expected message proves that the connected projects
    // are checked first and that the command stops there.
    engine.setSyncModeEnabled(false);
    trigger("miRemoveUnusedTiles");
    EXPECT_EQ(shown(), QStringList{text("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded")});

    engine.connectedMapProjects().clear();
    // shown() also reads the fake services' list, which is left alone, so the next comparison
    // holds only if the first refusal came through the presenter.
    messages.clear();
    trigger("miRemoveUnusedTiles");
    EXPECT_EQ(shown(), QStringList{text("STRING_CONST.tileMapping.error.syncModeRequired")});
    // A refused command must leave the library as it was and record no empty undo step.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), tiles);
    EXPECT_EQ(history->getCount(), steps);

    engine.setSyncModeEnabled(true);
    // The flag is cleared first, since otherwise an earlier change could make the later check pass
    // without the command having set it.
    project->setUnsavedChanges(false);
    trigger("miRemoveUnusedTiles");
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), tiles - 1);
    EXPECT_EQ(history->getCount(), steps + 1);
    EXPECT_TRUE(project->unsavedChanges());
    // One undo must bring the tile back, which shows that the recorded step holds the whole
    // change.
    history->undo();
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), tiles);
}

TEST_F(MainFormTileMappingTest, ChoosingTheShownIndexModeAgainSwitchesTheDisplayOff)
{
    TProject* project = openProject(true);
    // The first choice turns the display from off to tidmAll, and the same choice made again leads
    // to tidmNone instead of keeping tidmAll.
    trigger("miShowAllTileNumbers");
    EXPECT_EQ(engineOf(*project).showTileIndexesOnCanvas(), tidmAll);
    EXPECT_TRUE(item("miShowAllTileNumbers")->isChecked());

    trigger("miShowAllTileNumbers");
    EXPECT_EQ(engineOf(*project).showTileIndexesOnCanvas(), tidmNone);
    // The check mark has to move to the item for no numbers, although that item was not the one
    // triggered.
    EXPECT_TRUE(item("miShowNoTileNumbers")->isChecked());
    EXPECT_FALSE(item("miShowAllTileNumbers")->isChecked());

    trigger("miShowTileNumbersForMirroredTiles");
    EXPECT_EQ(engineOf(*project).showTileIndexesOnCanvas(), tidmMirrored);
    trigger("miShowNoTileNumbers");
    EXPECT_EQ(engineOf(*project).showTileIndexesOnCanvas(), tidmNone);
}

TEST_F(MainFormTileMappingTest, TheSyncAndDuplicateKeysClickTheUpperPanelsBoxes)
{
    TProject* project = openProject(true);
    TTileMapEngine& engine = engineOf(*project);
    AppEventQueue()->processQueuedEvents();
    // The later checks expect a flip from these starting states, so a different default must stop
    // the test here.
    ASSERT_TRUE(engine.syncModeEnabled());
    ASSERT_FALSE(engine.duplicateModeEnabled());
    // The window comes alive at its first idle moment.
    form->setEnabled(true);
    // Duplicates are made only while tiles are placed.
    if (engine.updateMode() != tmumPlaceTiles)
        trigger("shortCutToggleTileMappingEditMode");
    // The toggle above runs only if another mode was active. If placing is still not reached, the
    // duplicate key could not be judged, hence the ASSERT.
    ASSERT_EQ(engine.updateMode(), tmumPlaceTiles);
    trigger("shortCutTileMappingDuplicateMode");
    EXPECT_TRUE(engine.duplicateModeEnabled());
    // Sync mode starts switched on, so the first press turns it off and the second turns it on
    // again.
    trigger("shortCutTileMappingSyncMode");
    EXPECT_FALSE(engine.syncModeEnabled());
    trigger("shortCutTileMappingSyncMode");
    EXPECT_TRUE(engine.syncModeEnabled());
}

TEST_F(MainFormTileMappingTest, TurnIntoOrdinaryProjectAsksAndRemovesTheEngineOfEveryConnectedProject)
{
    TProject* other = openProject(true);
    TProject* project = openProject(true);
    // The link is made from the second project, which is the one shown in the window; the other
    // one is open but not current.
    engineOf(*project).addConnectedProject(*other);
    // With a connected project closed the command would face a different situation, so this is
    // made certain first.
    ASSERT_TRUE(engineOf(*project).isAllConnectedProjectsLoaded(false));

    // The list is consumed answer by answer, and this one serves the question of the next trigger.
    // After a refusal the engine must still be there.
    answers = {mrNo};
    trigger("miTurnIntoNonTileMapProject");
    EXPECT_TRUE(project->isTileMappingEnabled());
    EXPECT_EQ(messages, QStringList{text("STRING_CONST.tileMapping.confirmation.turnIntoNormalProject")});

    answers = {mrYes};
    // Both flags are cleared so that the loop below proves that the conversion marked each project
    // as changed, including the one not shown.
    project->setUnsavedChanges(false);
    other->setUnsavedChanges(false);
    trigger("miTurnIntoNonTileMapProject");
    for (TProject* each : {project, other}) {
        EXPECT_FALSE(each->isTileMappingEnabled());
        // The engine itself is gone, not merely switched off, so engineOf() must not be used on
        // either project from here on.
        EXPECT_EQ(TTileMapEngine::of(*each), nullptr);
        EXPECT_TRUE(each->unsavedChanges());
    }
}

TEST_F(MainFormTileMappingTest, TurnProjectIntoTileMapsRefusesBeforeTheDialogAndTellsOfOpaqueLayers)
{
    TProject* project = openProject(false);
    int32_t dialogs = 0;
    QList<bool> tileSetShown;
    TMainFormDialogSlots fakes;
    // The fake does the work of the settings dialog: it sets the type, creates the engine and
    // reports success, so the rest of the command runs on a project that is really converted.
    fakes.tileMappingSettings = [&dialogs](TProject& converted) {
        ++dialogs;
        converted.projectType = ptTileMap;
        return converted.initTileMappingEnine(8, 8);
    };
    fakes.showTileSet = [&tileSetShown](TProject&, bool show) { tileSetShown << show; };
    form->setDialogSlots(std::move(fakes));

    // Two layers with different palettes.
    project->layerStack()->setLayerColorPalettesEqual(false);
    trigger("miTurnProjectIntoTileMaps");
    EXPECT_EQ(shown(), QStringList{text("STRING_CONST.tileMapping.error.singleColorPaletteRequires")});
    // The count shows that the palette check comes before the dialog, so the user is not asked for
    // settings that cannot be used.
    EXPECT_EQ(dialogs, 0);

    project->layerStack()->setLayerColorPalettesEqual(true);
    messages.clear();
    // Starting from false shows that the conversion itself turns the tile window on.
    AppPresets.showTileLibraryWindow = false;
    // The layout named for tile-map projects follows the conversion.
    TWindowLayoutManager* layouts = WindowLayoutManager();
    TAppWindowPositions positions;
    positions[TAppWindowPositions::main].width = 800;
    positions[TAppWindowPositions::main].height = 600;
    layouts->add(QStringLiteral("Tiles"), positions);
    layouts->setTileMapProjectLayoutName(QStringLiteral("Tiles"));
    // The notification expected below is about an opaque layer, so the test means nothing without
    // one.
    ASSERT_TRUE(project->layerStack()->hasOpaqueLayer());
    trigger("miTurnProjectIntoTileMaps");
    EXPECT_EQ(dialogs, 1);
    // The change to the layer is reported by a notification, which needs no answer; a message box
    // here would be an error.
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(tileSetShown, QList<bool>{true});
    EXPECT_TRUE(AppPresets.showTileLibraryWindow);
    EXPECT_TRUE(notifications.contains(
        text("STRING_CONST.tileMapping.info.opaqueLayerMadeTransparentAndBackgroundColorDefined")));
    EXPECT_EQ(layouts->selectedLayoutName(), QStringLiteral("Tiles"));
}

TEST_F(MainFormTileMappingTest, HiddenIntegrityCheckAsksOnlyWhenSwitchedOn)
{
    openProject(true);
    // Hidden items take no trigger; a debug build shows this one.
    item("miDebugCheckTileMapConsistency")->setVisible(true);
    // The item is made both visible and enabled because QAction drops the trigger otherwise.
    item("miDebugCheckTileMapConsistency")->setEnabled(true);
    answers = {mrNo};
    trigger("miDebugCheckTileMapConsistency");
    EXPECT_FALSE(AppPresets.debugCheckTileMapConsistency);
    // Refusing must also take back the check mark, or the menu would show a state that the preset
    // does not have.
    EXPECT_FALSE(item("miDebugCheckTileMapConsistency")->isChecked());
    EXPECT_EQ(messages.size(), 1);

    answers = {mrYes};
    trigger("miDebugCheckTileMapConsistency");
    EXPECT_TRUE(AppPresets.debugCheckTileMapConsistency);
    EXPECT_TRUE(item("miDebugCheckTileMapConsistency")->isChecked());

    // Switching off asks nothing: the count stays at two. A question here would find the answer
    // list empty and be refused by the default mrNo.
    trigger("miDebugCheckTileMapConsistency");
    EXPECT_FALSE(AppPresets.debugCheckTileMapConsistency);
    EXPECT_EQ(messages.size(), 2);
}

TEST_F(MainFormTileMappingTest, ImportTilesNeedsSyncModeAndHandsTheChosenSheetToTheDialog)
{
    TProject* project = openProject(true);
    QStringList imported;
    TMainFormDialogSlots fakes;
    fakes.importTiles = [&imported](TProject&, const QString& fileName) {
        imported << fileName;
        return true;
    };
    form->setDialogSlots(std::move(fakes));

    engineOf(*project).setSyncModeEnabled(false);
    trigger("miImportTiles");
    EXPECT_EQ(shown(), QStringList{text("STRING_CONST.tileMapping.error.syncModeRequired")});
    // No file dialog may open before the sync mode guard, so the user does not choose a file in
    // vain.
    EXPECT_TRUE(dialogTitles.isEmpty());

    engineOf(*project).setSyncModeEnabled(true);
    // Neither `chosenFiles` nor `chosenFile` is set, so the presenter reports a cancelled dialog
    // and the import slot must stay uncalled.
    trigger("miImportTiles");
    EXPECT_EQ(dialogTitles, QStringList{QStringLiteral("Open Image as Tile Sheet")});
    EXPECT_TRUE(imported.isEmpty());

    // Unlike the list of files, this value is not used up and answers every later file dialog of
    // the test.
    chosenFile = documents.filePath(QStringLiteral("tiles.png"));
    trigger("miImportTiles");
    EXPECT_EQ(imported, QStringList{*chosenFile});
}

TEST_F(MainFormTileMappingTest, CommandsOfAnOrdinaryProjectDoNothing)
{
    TProject* project = openProject(false);
    // The history may already hold steps from creating the project, so the count is compared with
    // this value and not with zero.
    const int32_t steps = TOperationHistory::of(*project)->getCount();
    for (const char* name : {"miShowAllTileNumbers", "miRemoveEmptyTiles", "miOptimizeTiles",
                             "miTurnIntoNonTileMapProject", "miLoadDependentTileMapProjects"})
        trigger(name);
    EXPECT_TRUE(shown().isEmpty()) << shown().join(u'\n').toStdString();
    EXPECT_EQ(TOperationHistory::of(*project)->getCount(), steps);
}

TEST_F(MainFormTileMappingTest, TheMenuOpensWithTheItemsOfTheProjectsKind)
{
    // Emitting the signal by hand runs the refresh of the items without popping up a real menu.
    const auto open = [this] { Q_EMIT form->menu(QStringLiteral("miTileMapping"))->aboutToShow(); };
    openProject(false);
    open();
    EXPECT_TRUE(item("miTurnProjectIntoTileMaps")->isVisible());
    EXPECT_FALSE(item("miRemoveUnusedTiles")->isVisible());
    EXPECT_FALSE(item("miShowTileNumbers")->isVisible());

    TProject* project = openProject(true);
    // Opening again is what adapts the items to the new kind of project, so it must follow the
    // switch.
    open();
    EXPECT_FALSE(item("miTurnProjectIntoTileMaps")->isVisible());
    EXPECT_TRUE(item("miRemoveUnusedTiles")->isVisible());
    // Loading connected projects is offered while one of them is closed.
    EXPECT_FALSE(item("miLoadDependentTileMapProjects")->isEnabled());
    // The entry names a file that this test does not create, so it counts as a connected project
    // that is not open.
    engineOf(*project).connectedMapProjects().add(QStringLiteral("closed-uid"),
                                                  documents.filePath(QStringLiteral("other.tsr")));
    // The item's state is worked out when the menu opens; adding the connection has to be followed
    // by another opening.
    open();
    EXPECT_TRUE(item("miLoadDependentTileMapProjects")->isEnabled());
}

} // namespace
