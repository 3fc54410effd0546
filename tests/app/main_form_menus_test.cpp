// The Edit, Frame and Animation menus of the main window on the program's
// real services: what each item changes in the project and in its history,
// the states the menus open with, and the items that wait for dialogs of
// other windows (filled here with fakes).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <type_traits>
#include <QMenu>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "model/project/time_line.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/frame_clipboard.h"
#include "platform/known_folders.h"
#include "projectio/selection_file_accessor.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

#include "main_form_test_support.h"

namespace {

// Triggers the main window's menu actions by object name against the real project manager,
// history, clipboard and tool manager, then reads back what changed in the project. A test usually
// opens a project, writes pixels straight into a frame, saves them with backupActiveFrameData so
// that an undo can return to them, triggers an item and compares pixels, history and collected
// messages. The trigger helper also runs the event queue, because part of the effect arrives as
// queued events. The form, the fake user interface and the message lists come from the base
// fixture, while the current project, brush, clipboard and drawing colours are shared by the whole
// program, so tests set what they depend on.
class MainFormMenusTest : public MainFormFixture
{
protected:
    // This answer has to be in place before the form exists. It belongs to the fake user interface
    // and is separate from the fixture's own messageAnswer and answers, which some tests set as
    // well.
    void beforeFormCreated() override { ui->messageAnswer = mrOk; }
    // Notifications and brush redefinitions the commands send.
    bool records(const TAppEvent& event) const override
    {
        // Widens the base filter instead of replacing it, so notifications still arrive. The cast
        // works on a pointer, so an event of another type gives null rather than an exception.
        return MainFormFixture::records(event) || dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr;
    }
    void record(TAppEvent& event) override
    {
        // The qualified call asks the base filter alone. An unqualified call would be virtual,
        // answer true for brush redefinitions too and hand them to the base recorder. The else
        // branch counts whatever is left, so a further event type added to the filter above needs
        // its own branch here.
        if (MainFormFixture::records(event))
            MainFormFixture::record(event);
        else
            ++brushRedefinitions;
    }

    // Creates the project and makes it the form's current one, without running the event queue.
    // Tests that look at states set by queued refreshes call processQueuedEvents themselves
    // afterwards. The returned pointer is borrowed: tests do not delete it, and do not use it
    // again after closing the project.
    TProject* openProject(int32_t width, int32_t height, int32_t frames)
    {
        TProject* project = ProjectManager()->createNewProject(width, height, frames, false, false);
        form->switchProject(project, false);
        return project;
    }
    // Looks the frame up anew on each call through the layer that is active at that moment, so a
    // check after an undo, a crop or a layer change reads the present frame and not a pointer kept
    // from before. Frames count from 1.
    static TFrame* colorFrame(TProject& project, int32_t frame = 1)
    {
        return project.layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, frame);
    }
    // The name has to belong to an existing action, because the callers use the result without a
    // null check. It also finds keys that stand in no visible menu, such as
    // shortCutRemovePixelRow.
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }
    // The queued refreshes run, as at the next idle moment.
    void trigger(const char* name) const
    {
        item(name)->trigger();
        AppEventQueue()->processQueuedEvents();
    }
    // Sends the signal by hand, so the handlers that set the item states run without a popup on
    // the screen. Each opening in these tests is followed by closeMenu, because closing puts back
    // the states under which the keys work.
    void openMenu(const char* name) const { Q_EMIT form->menu(QString::fromLatin1(name))->aboutToShow(); }
    void closeMenu(const char* name) const { Q_EMIT form->menu(QString::fromLatin1(name))->aboutToHide(); }

    // Counts from the start of the test and is not reset in between, so a check compares with the
    // total so far.
    int32_t brushRedefinitions = 0;
};

// Every item of these menus, submenus included.
QList<QAction*> MenuItems(const TMainForm& form)
{
    QList<QAction*> items;
    // The walk has to call itself for submenus, which a plain lambda cannot do by its own name. It
    // is therefore held in a std::function that captures itself by reference, and must be run
    // while that variable is alive.
    std::function<void(QMenu*)> collect = [&items, &collect](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The title of a submenu is collected too, before its contents, so callers see its
            // enabled state as well. Callers that trigger the items have to skip these titles.
            items << action;
            if (action->menu() != nullptr)
                collect(action->menu());
        }
    };
    for (const char* name : {"miEdit", "miFrame", "miAnimation", "miLayers", "miSelection", "miProcessing"})
        collect(form.menu(QString::fromLatin1(name)));
    return items;
}

// Checks the locked state first, then the complete list of items that stay disabled with a project
// open. Because the whole list is compared, an item that is wrongly enabled fails the test just as
// one that is wrongly disabled.
TEST_F(MainFormMenusTest, WithoutAProjectNothingIsUsableAndWithOneOnlyTheWaitingItemsAreDisabled)
{
    for (QAction* action : MenuItems(*form))
        EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();

    openProject(4, 2, 1);
    // The project switch leaves refreshes in the queue. Without this the walk below could still
    // see states from before the project.
    AppEventQueue()->processQueuedEvents();
    QStringList disabled;
    for (QAction* action : MenuItems(*form))
        if (!action->isEnabled())
            disabled << action->objectName();
    // Both lists are sorted, so the position of an item in its menu does not matter. They are
    // joined to one string so that a failure prints the names side by side.
    disabled.sort();
    QStringList expected{
        // Dialogs of other windows.
        QStringLiteral("miClearFrameRanges"), QStringLiteral("miResizeFrame"),
        QStringLiteral("miEnableSpareFrame"), QStringLiteral("miFrameSwapSpareFrame"),
        QStringLiteral("miNumberOfFrames"), QStringLiteral("miInsertFrames"), QStringLiteral("miDeleteFrames"),
        QStringLiteral("miRevertFrames"), QStringLiteral("miCreate3dAnimation"), QStringLiteral("miCreateSpriteSheet"),
        QStringLiteral("miEditLayerProperties"), QStringLiteral("miAlphaLayerEnabled"),
        QStringLiteral("miPatternDrawSettings"), QStringLiteral("miStereoDrawSettings"),
        // Items that need a selection.
        QStringLiteral("miCropToSelection"), QStringLiteral("miSelectNone"), QStringLiteral("miInvertSelection"),
        QStringLiteral("miShowMaskSelection"), QStringLiteral("miSaveSelection")};
    expected.sort();
    EXPECT_EQ(disabled.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

// The same full comparison for menus whose states are worked out on opening. No dialog slot is
// filled here, so the list shows which items depend on one or on some other condition missing in a
// fresh project.
TEST_F(MainFormMenusTest, InTheBrushColorsAndFileAnimationMenusOnlyTheWaitingItemsAreDisabled)
{
    openProject(4, 2, 1);
    AppEventQueue()->processQueuedEvents();
    QStringList disabled;
    std::function<void(QMenu*)> collect = [&disabled, &collect](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            if (!action->isEnabled())
                disabled << action->objectName();
            if (action->menu() != nullptr)
                collect(action->menu());
        }
    };
    for (const char* name : {"miBrush", "miColors", "miAnimationImportExport"}) {
        // The states are read between opening and closing. After closing, items may be enabled
        // again for the sake of their keys, and the list would come out too short.
        openMenu(name);
        collect(form->menu(QString::fromLatin1(name)));
        closeMenu(name);
    }
    disabled.sort();
    QStringList expected{
        QStringLiteral("miAnimBrushSettings"), QStringLiteral("miChangeBrushTransparentColor"),
        QStringLiteral("miEditGradients"), QStringLiteral("miCountColorsUsed"),
        QStringLiteral("miImportColorsfromBrush"), QStringLiteral("miRemapFrameRangeColors"),
        QStringLiteral("miRemapFramesToGradient"), QStringLiteral("miResampleFrameColors"),
        QStringLiteral("miReplaceSwapColors"), QStringLiteral("miColorConstraintSettings"),
        QStringLiteral("miGenerateColorPalette"), QStringLiteral("miChangeColorChannelBits"),
        QStringLiteral("miReduceColors"), QStringLiteral("miRemoveDuplicateColorsByBlacken"),
        QStringLiteral("miRemoveDuplicateColorsByCompacting"), QStringLiteral("miRemoveUnusedColorsByBlacken"),
        QStringLiteral("miRemoveUnusedColorsByCompact"), QStringLiteral("miLoadColorPaletteFromPaletteFile"),
        QStringLiteral("miLoadAnimationAsSingleImages"), QStringLiteral("miSaveAnimationAsSingleImages")};
    expected.sort();
    EXPECT_EQ(disabled.join(u' ').toStdString(), expected.join(u' ').toStdString());
}

// The paint modes get their commands while the Mode menu is locked and join
// their exclusive group there; they come up with every project and lock
// again when the last one closes.
TEST_F(MainFormMenusTest, PaintModeItemsComeUpWithEachProjectAndLockAgainWithoutOne)
{
    QList<QAction*> modes;
    for (QAction* action : form->menu(QStringLiteral("miMode"))->actions())
        if (!action->isSeparator())
            modes << action;
    // Guards the checks below: with an empty or wrongly looked up menu the loops would compare
    // nothing and pass.
    ASSERT_GT(modes.size(), 20);
    const auto expectAll = [&modes](bool enabled) {
        for (const QAction* action : modes)
            EXPECT_EQ(action->isEnabled(), enabled) << action->objectName().toStdString();
    };
    expectAll(false);
    // The second round opens a project after the items have been locked by a close, which is a
    // different path from the first start of the window.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TProject* project = openProject(4, 2, 1);
        AppEventQueue()->processQueuedEvents();
        expectAll(true);
        ASSERT_TRUE(form->closeProject(project));
        AppEventQueue()->processQueuedEvents();
        expectAll(false);
    }
}

// A slot that notes its call and answers "cancelled".
template <typename R, typename... A>
void FakeSlot(std::function<R(A...)>& slot, QStringList& calls, const char* name)
{
    // The list is captured by reference and the name as a bare pointer, so the list must outlive
    // any use of the slot and the name should be a literal.
    slot = [&calls, name](A...) -> R {
        calls << QString::fromLatin1(name);
        // A slot without a result must not return a value, so the branch is dropped at compile
        // time for void. Otherwise the value-initialized result stands for a cancelled dialog:
        // false for a bool, an empty value for an optional.
        if constexpr (!std::is_void_v<R>)
            return R{};
    };
}

// Every slot filled, so that no item is disabled only for lack of its dialog.
TMainFormDialogSlots RecordingSlots(QStringList& calls)
{
    // Slots are named by hand, so a new member of the structure needs a line here. Without it the
    // items behind it stay disabled in the tests that count on filled slots.
    TMainFormDialogSlots dialogs;
    FakeSlot(dialogs.createProject, calls, "createProject");
    FakeSlot(dialogs.saveAllOptions, calls, "saveAllOptions");
    FakeSlot(dialogs.projectSettings, calls, "projectSettings");
    FakeSlot(dialogs.print, calls, "print");
    FakeSlot(dialogs.preferences, calls, "preferences");
    FakeSlot(dialogs.saveWorkspaceAs, calls, "saveWorkspaceAs");
    FakeSlot(dialogs.manageWorkspaces, calls, "manageWorkspaces");
    FakeSlot(dialogs.editGradients, calls, "editGradients");
    FakeSlot(dialogs.frameRange, calls, "frameRange");
    FakeSlot(dialogs.resizeCanvas, calls, "resizeCanvas");
    FakeSlot(dialogs.copyFrameToSpareFrame, calls, "copyFrameToSpareFrame");
    FakeSlot(dialogs.swapWithSpareFrame, calls, "swapWithSpareFrame");
    FakeSlot(dialogs.editLayerProperties, calls, "editLayerProperties");
    FakeSlot(dialogs.toggleAlphaPlane, calls, "toggleAlphaPlane");
    FakeSlot(dialogs.modifySelectionBorder, calls, "modifySelectionBorder");
    FakeSlot(dialogs.patternDrawSettings, calls, "patternDrawSettings");
    FakeSlot(dialogs.stereoDrawSettings, calls, "stereoDrawSettings");
    FakeSlot(dialogs.frameCount, calls, "frameCount");
    FakeSlot(dialogs.insertFrames, calls, "insertFrames");
    FakeSlot(dialogs.create3dAnimation, calls, "create3dAnimation");
    FakeSlot(dialogs.createSpriteSheet, calls, "createSpriteSheet");
    FakeSlot(dialogs.animBrushSettings, calls, "animBrushSettings");
    FakeSlot(dialogs.brushTransparentColor, calls, "brushTransparentColor");
    FakeSlot(dialogs.colorQuantization, calls, "colorQuantization");
    FakeSlot(dialogs.replaceSwapColors, calls, "replaceSwapColors");
    FakeSlot(dialogs.changeColorChannelBits, calls, "changeColorChannelBits");
    FakeSlot(dialogs.generateColorPalette, calls, "generateColorPalette");
    FakeSlot(dialogs.colorConstraintSettings, calls, "colorConstraintSettings");
    FakeSlot(dialogs.paletteLibrary, calls, "paletteLibrary");
    FakeSlot(dialogs.remapColors, calls, "remapColors");
    FakeSlot(dialogs.reduceColors, calls, "reduceColors");
    FakeSlot(dialogs.removeColors, calls, "removeColors");
    FakeSlot(dialogs.importColors, calls, "importColors");
    FakeSlot(dialogs.toggleColorSelectEditArea, calls, "toggleColorSelectEditArea");
    FakeSlot(dialogs.showTileSet, calls, "showTileSet");
    FakeSlot(dialogs.tileMappingSettings, calls, "tileMappingSettings");
    FakeSlot(dialogs.connectedTileMapProjects, calls, "connectedTileMapProjects");
    FakeSlot(dialogs.importTiles, calls, "importTiles");
    FakeSlot(dialogs.exportTiles, calls, "exportTiles");
    FakeSlot(dialogs.exportTileMappingData, calls, "exportTileMappingData");
    FakeSlot(dialogs.frameExportSettings, calls, "frameExportSettings");
    FakeSlot(dialogs.saveAsSingleImages, calls, "saveAsSingleImages");
    FakeSlot(dialogs.loadSingleImages, calls, "loadSingleImages");
    FakeSlot(dialogs.playbackFrameEntry, calls, "playbackFrameEntry");
    FakeSlot(dialogs.textBrush, calls, "textBrush");
    FakeSlot(dialogs.selectGradient, calls, "selectGradient");
    FakeSlot(dialogs.animationSpeed, calls, "animationSpeed");
    FakeSlot(dialogs.lightTableSettings, calls, "lightTableSettings");
    FakeSlot(dialogs.layerEffects, calls, "layerEffects");
    return dialogs;
}

// Triggers the items one by one with no project open and expects no project, no dialog, no file
// request and no message. The slots are filled so that a handler that fails to check for a project
// would show up in slotCalls rather than stop at an empty slot.
TEST_F(MainFormMenusTest, WithoutAProjectNoItemOfTheMenusOrOfTheViewAndWindowKeyGroupsActs)
{
    QStringList slotCalls;
    form->setDialogSlots(RecordingSlots(slotCalls));
    QStringList fileDialogs;
    // Notes the title and answers as if the user had cancelled, so a stray request is recorded and
    // opens no real dialog.
    SetFileDialogPresenter([&fileDialogs](QWidget*, const TFileDialogRequest& request) -> std::optional<QString> {
        fileDialogs << request.title;
        return std::nullopt;
    });
    QList<QAction*> items = MenuItems(*form);
    std::function<void(QMenu*)> collect = [&items, &collect](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            items << action;
            if (action->menu() != nullptr)
                collect(action->menu());
        }
    };
    for (const char* name : {"miBrush", "miColors", "miTileMapping", "miAnimationImportExport"})
        collect(form->menu(QString::fromLatin1(name)));
    for (const char* name : {"miLoadImage", "miSaveImage", "miSaveImageAs", "miLoadAnimation", "miSaveAnimation",
                             "miSaveAnimationAs"})
        items << item(name);
    // The view, frame, layer and tile keys and those of the other windows.
    bool keyGroups = false;
    // The groups in this menu are taken from shortCutsAnimationControl onwards; those before it
    // are passed over. The flag stays set once that group has been met, so the order of the groups
    // decides what is tested.
    for (QAction* group : form->menu(QStringLiteral("miOtherShortcuts"))->actions()) {
        keyGroups = keyGroups || group->objectName() == QStringLiteral("shortCutsAnimationControl");
        if (keyGroups && group->menu() != nullptr)
            collect(group->menu());
    }
    // Without this, a renamed group would leave the flag unset and the keys would silently drop
    // out of the test.
    ASSERT_TRUE(keyGroups);

    // Opening a file is what these items may do without a project; two more
    // work on a window and on a program option.
    const QStringList loads{QStringLiteral("miLoadImage"), QStringLiteral("miLoadAnimation"),
                            QStringLiteral("shortCutToggleSelectEditColorArea"),
                            QStringLiteral("miDebugCheckTileMapConsistency")};
    // Hidden keys and some items stay enabled and check for themselves; even
    // those disabled are reached here past that state: no handler makes or
    // touches a project, calls a dialog or asks for a file.
    for (QAction* action : items) {
        if (action->menu() != nullptr || loads.contains(action->objectName()))
            continue;
        SCOPED_TRACE(action->objectName().toStdString());
        // A disabled action may swallow the trigger, and the handler's own check would then go
        // untested.
        action->setEnabled(true);
        action->trigger();
        AppEventQueue()->processQueuedEvents();
        // Checked after each item and not once at the end, so that the trace names the item which
        // made or opened something.
        EXPECT_EQ(ProjectManager()->getCount(), 0);
        EXPECT_EQ(CurrentProject, nullptr);
    }
    // The presenter holds a reference to the local title list, so it is taken out before that list
    // goes away.
    SetFileDialogPresenter({});
    EXPECT_EQ(slotCalls.join(u' ').toStdString(), "");
    EXPECT_EQ(fileDialogs.join(u' ').toStdString(), "");
    EXPECT_EQ(messages.join(u' ').toStdString(), "");
}

// The Plugins menu title is drawn disabled while it has no item, also with a
// project open; with an item it follows the project.
TEST_F(MainFormMenusTest, PluginsMenuIsEnabledOnlyWithAProjectAndAnItem)
{
    // The enabled state is read from the action that stands for the menu in the menu bar, not from
    // the menu object itself.
    QAction* plugins = form->menu(QStringLiteral("miPlugins"))->menuAction();
    ASSERT_TRUE(form->menu(QStringLiteral("miPlugins"))->actions().isEmpty());
    EXPECT_FALSE(plugins->isEnabled());
    TProject* project = openProject(4, 2, 1);
    EXPECT_FALSE(plugins->isEnabled());
    // The item is added while a project is open, then the project is closed and another opened.
    // This shows both halves of the rule: an item without a project leaves the title disabled, and
    // an item with a project enables it.
    form->menu(QStringLiteral("miPlugins"))->addAction(QStringLiteral("A plug-in"));
    form->closeProject(project);
    EXPECT_FALSE(plugins->isEnabled());
    openProject(4, 2, 1);
    EXPECT_TRUE(plugins->isEnabled());
}

// The window is disabled while it is busy and at its start; enabled again,
// it must not make the locked submenus, the locked single items or an empty
// Plugins menu usable.
TEST_F(MainFormMenusTest, WithoutAProjectLockedSubmenusAndItemsStayLockedWhenTheWindowIsEnabledAgain)
{
    // Gives the action that shows the submenu in its parent, which is where the locked state is
    // kept.
    const auto title = [this](const char* name) { return form->menu(QString::fromLatin1(name))->menuAction(); };
    ASSERT_TRUE(form->menu(QStringLiteral("miPlugins"))->actions().isEmpty());
    // A submenu of a locked menu, File > Animation, an empty Plugins menu, and
    // View > Adjust Zoom Grid (a single item).
    QList<QAction*> locked{title("miSpareFrame"), title("miAnimationImportExport"), title("miPlugins"),
                           item("miAdjustZoomgrid")};
    // The first round checks the state as the window was built, the second the state after it has
    // been disabled and enabled once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (QAction* action : locked)
            EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
        form->setEnabled(false);
        form->setEnabled(true);
    }

    openProject(4, 2, 1);
    // Index 2, the Plugins menu, is left out here because it still has no item. It is checked on
    // its own below.
    for (QAction* action : {locked[0], locked[1], locked[3]})
        EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    // Still empty: nothing to offer.
    EXPECT_FALSE(title("miPlugins")->isEnabled());
    form->setEnabled(false);
    EXPECT_TRUE(title("miAnimationImportExport")->isEnabled()) << "the item keeps its own state";
    form->setEnabled(true);
    EXPECT_TRUE(title("miAnimationImportExport")->isEnabled());
}

// Commands that change pixels or frames behind the tile maps' back are off
// for a tile-map project, its keys included, and come back with an ordinary one.
TEST_F(MainFormMenusTest, ATileMapProjectDisablesTheCommandsThatBypassItsMaps)
{
    QStringList slotCalls;
    // With the slots filled, items such as miCreate3dAnimation can be enabled in the ordinary
    // project. Otherwise they would be disabled in both kinds of project and the comparison would
    // show nothing.
    form->setDialogSlots(RecordingSlots(slotCalls));
    // The list mixes single items, a whole submenu and hidden keys, because a key must not reach a
    // command whose menu item is off.
    const char* const bypassing[] = {
        "miCreate3dAnimation", "shortCutRemovePixelRow",   "shortCutRemovePixelColumn", "miImportImage",
        "miResampleFrameColors", "miReduceColors",         "miSpareFrame",              "miRevertFrames",
        "shortCutFillWithForegroundColor", "shortCutFillwithBackgroundColor"};
    const auto expectEnabled = [this, &bypassing](bool enabled) {
        for (const char* name : bypassing)
            EXPECT_EQ(item(name)->isEnabled(), enabled) << name;
    };
    TProject* ordinary = openProject(4, 2, 2);
    AppEventQueue()->processQueuedEvents();
    expectEnabled(true);

    TProject* tiles = ProjectManager()->createNewProject(16, 8, 2, false, false);
    // The type and the mapping are set before the switch, so the form already meets a tile-map
    // project when it works out the states. The sizes divide evenly: 16 x 8 by 8 and 8, and
    // further down 4 x 2 by 2 and 2.
    tiles->projectType = ptTileMap;
    ASSERT_TRUE(tiles->initTileMappingEnine(8, 8));
    form->switchProject(tiles, false);
    AppEventQueue()->processQueuedEvents();
    expectEnabled(false);
    // File > Animation closed again leaves Import Image off.
    openMenu("miAnimationImportExport");
    closeMenu("miAnimationImportExport");
    EXPECT_FALSE(item("miImportImage")->isEnabled());
    // The spare frame keys reach their items under the disabled submenu:
    // the commands refuse the project themselves.
    for (const char* name : {"miEnableSpareFrame", "miFrameToSpareFrame", "miFrameSwapSpareFrame"}) {
        item(name)->setEnabled(true);
        trigger(name);
    }
    EXPECT_FALSE(tiles->isSpareFrameEnabled());
    EXPECT_EQ(slotCalls.join(u' ').toStdString(), "");

    form->switchProject(ordinary, false);
    AppEventQueue()->processQueuedEvents();
    expectEnabled(true);
    // A project turned into tile maps refreshes its attributes.
    ordinary->projectType = ptTileMap;
    ASSERT_TRUE(ordinary->initTileMappingEnine(2, 2));
    // Changing the type of the project that is already current involves no switch, so this queued
    // update is what makes the form work out the states again.
    AppEventQueue()->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueProjectAttributes}));
    AppEventQueue()->processQueuedEvents();
    expectEnabled(false);
}

// The question at closing names the modified projects it is about.
TEST_F(MainFormMenusTest, TheUnsavedChangesQuestionNamesTheModifiedProjects)
{
    QStringList slotCalls;
    form->setDialogSlots(RecordingSlots(slotCalls));
    TProject* first = openProject(4, 2, 1);
    TProject* second = openProject(4, 2, 1);
    TProject* untouched = openProject(4, 2, 1);
    // The path includes a folder, but the question is expected to show hero.tsr alone. The second
    // project carries its untitled name as file name, which the question shows unchanged.
    first->setFileName(documents.filePath(QStringLiteral("hero.tsr")));
    second->setFileName(second->untitledName());
    untouched->setFileName(documents.filePath(QStringLiteral("calm.tsr")));
    for (TProject* project : {first, second})
        project->setUnsavedChanges(true);
    untouched->setUnsavedChanges(false);
    messages.clear();
    messageAnswer = mrNo;
    // Answering No lets the closing go on, hence true. A single question covers both modified
    // projects, listed in the order they were opened, and leaves out the unmodified one.
    EXPECT_TRUE(form->askToSaveModifiedProjects(false, true));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first().toStdString(),
              (GetText(QStringLiteral("STRING_CONST.102e")) + QStringLiteral("\n\nProject hero.tsr\nProject ")
               + second->untitledName())
                  .toStdString());
}

// --- Edit -------------------------------------------------------------------------------------------

TEST_F(MainFormMenusTest, EditMenuOpensWithTheHistoryAndClipboardStatesAndItsKeysWorkAgainWhenClosed)
{
    TProject* project = openProject(4, 2, 1);
    // The pixel is written past the history, so it adds no step. The backup makes it part of the
    // state to which the undo further down returns.
    colorFrame(*project)->setPixel(0, 0, 5);
    project->backupActiveFrameData();
    FrameClipboard()->clear();

    openMenu("miEdit");
    EXPECT_FALSE(item("miUndo")->isEnabled());
    EXPECT_FALSE(item("miRedo")->isEnabled());
    for (const char* name : {"miPasteToFloatingSelectionFromClipboard", "miPasteToNewLayersFromClipboard",
                             "miGetBrushfromClipboard", "miEmptyClipboard"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    closeMenu("miEdit");

    // In a frame 4 pixels wide the flip moves column 0 to column 4 - 1 - 0 = 3. The colour is
    // therefore looked for at (0, 0) after the undo and at (3, 0) after the redo.
    trigger("miFlipFramesHorizontal");
    trigger("miCopySelectionToClipboard");
    openMenu("miEdit");
    EXPECT_TRUE(item("miUndo")->isEnabled());
    EXPECT_FALSE(item("miRedo")->isEnabled());
    EXPECT_TRUE(item("miPasteToFloatingSelectionFromClipboard")->isEnabled());
    closeMenu("miEdit");

    trigger("miUndo");
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 5);
    openMenu("miEdit");
    EXPECT_FALSE(item("miUndo")->isEnabled());
    EXPECT_TRUE(item("miRedo")->isEnabled());
    closeMenu("miEdit");
    // Closed, the menu leaves Undo to its key, which checks the history itself.
    EXPECT_TRUE(item("miUndo")->isEnabled());
    // The menu is closed here, so this also shows that Redo works from its key and not just while
    // the menu is open.
    trigger("miRedo");
    EXPECT_EQ(colorFrame(*project)->getPixel(3, 0), 5);

    trigger("miEmptyClipboard");
    EXPECT_TRUE(FrameClipboard()->isEmpty());
}

TEST_F(MainFormMenusTest, PastesRecordOneClosedStepAndNothingWithAnEmptyClipboard)
{
    TProject* project = openProject(4, 2, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    colorFrame(*project)->setPixel(1, 1, 6);
    project->backupActiveFrameData();
    FrameClipboard()->clear();
    // The setup may already have left steps behind, so the checks below count from this number and
    // not from zero.
    const int32_t steps = history->getCount();

    trigger("miPasteToFloatingSelectionFromClipboard");
    trigger("miPasteToNewLayersFromClipboard");
    EXPECT_EQ(history->getCount(), steps);
    EXPECT_FALSE(history->isCombinedOperationOpen());

    trigger("miCopySelectionToClipboard");
    // Copying adds no step of its own: after the copy and this paste the history has grown by
    // exactly one.
    trigger("miPasteToFloatingSelectionFromClipboard");
    ASSERT_NE(project->floatingSelection(), nullptr);
    EXPECT_TRUE(project->floatingSelection()->isActive());
    EXPECT_EQ(history->getCount(), steps + 1);
    EXPECT_FALSE(history->isCombinedOperationOpen());

    // Taken while the floating selection of the first paste is still active. The paste to a new
    // layer must cope with that and still add one layer and one closed step.
    const int32_t layers = project->layerStack()->count();
    trigger("miPasteToNewLayersFromClipboard");
    EXPECT_EQ(project->layerStack()->count(), layers + 1);
    EXPECT_EQ(history->getCount(), steps + 2);
    EXPECT_FALSE(history->isCombinedOperationOpen());
    trigger("miUndo");
    EXPECT_EQ(project->layerStack()->count(), layers);
}

namespace {

// Another program's 32-bit picture as the clipboard gives it: the header
// and, with `rows`, every pixel (an opaque grey).
QByteArray ForeignDib(int32_t width, int32_t height, bool rows = true)
{
    // The product is worked out in 64 bits: 30000 x 30000 x 4 is 3,600,000,000, more than a signed
    // 32-bit number can hold. Without rows just the 40 header bytes are made, so a huge picture
    // can be declared without its memory.
    const int64_t pixelBytes = rows ? int64_t{width} * height * 4 : 0;
    // The fill value also lands in the header, so the calls below have to set each of its ten
    // 32-bit fields.
    QByteArray dib(static_cast<qsizetype>(40 + pixelBytes), '\x80');
    // Writes the lowest byte first, as the header format wants it: 40 becomes the bytes 40, 0, 0,
    // 0.
    auto put = [&dib](int offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            dib[offset + i] = static_cast<char>(value >> (8 * i));
    };
    put(0, 40);
    put(4, static_cast<uint32_t>(width));
    put(8, static_cast<uint32_t>(height));
    // Two 16-bit fields in one write: the plane count 1 in the lower half and 32 bits per pixel in
    // the upper half. The bytes are 1, 0, 32, 0, so a test can damage the plane count through byte
    // 12 alone.
    put(12, 1u | 32u << 16);
    // The zeros include the compression field, which marks the pixels as uncompressed.
    for (int offset = 16; offset < 40; offset += 4)
        put(offset, 0);
    return dib;
}

} // namespace

// A picture the clipboard cannot give is refused with the reason by every
// command that takes the clipboard, and changes nothing; the program never
// tries to make room for it.
TEST_F(MainFormMenusTest, PastesOfAPictureThatCannotBeTakenSayWhy)
{
    TProject* project = openProject(4, 2, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    FrameClipboard()->clear();
    const QString notPasted = GetText(QStringLiteral("STRING_CONST.clipboard.error.imageNotPasted"));
    // 30000 x 30000 is 900,000,000 pixels, above the limit of 268435456, although each side stays
    // under 32000. The refusal thus comes from the pixel count and not from the width or height.
    const QString tooLarge = notPasted + QStringLiteral("\r\nIt is 30000 x 30000 Pixels, larger than the Program can take. "
                                                       "A Picture may have at most 268435456 Pixels and be at most "
                                                       "32000 Pixels wide and high.");
    const QString unreadable = notPasted + QStringLiteral("\r\nIt is damaged or of a Type the Program can not read.");
    const QString notReceived =
        notPasted + QStringLiteral("\r\nIt could not be received: the Program offering it stopped sending it.");
    QByteArray damaged = ForeignDib(2, 2);
    damaged[12] = 2; // two planes
    // A case offers either bitmap data, which the program has to judge itself, or a refusal noted
    // when the picture was fetched, with no data. An empty message means that the user must be
    // told nothing.
    struct Case
    {
        const char* what;
        QByteArray dib;
        std::optional<TRefusedClipboardPicture> refused;
        QString message;
    };
    const Case cases[] = {
        {"a PNG declaring 30000 x 30000 pixels", {}, TRefusedClipboardPicture{QSize(30000, 30000), true}, tooLarge},
        {"a bitmap header declaring 30000 x 30000 pixels", ForeignDib(30000, 30000, false), std::nullopt, tooLarge},
        {"a picture that cannot be decoded", {}, TRefusedClipboardPicture{QSize(8, 8), false}, unreadable},
        {"a damaged bitmap", damaged, std::nullopt, unreadable},
        {"a picture whose transfer broke off", {}, TRefusedClipboardPicture{QSize(), false, true}, notReceived},
        // The user stopped the transfer and is told nothing.
        {"a picture whose transfer was cancelled", {}, TRefusedClipboardPicture{QSize(), false, true, true}, QString()},
    };
    const int32_t steps = history->getCount();
    const int32_t layers = project->layerStack()->count();
    const int32_t projects = ProjectManager()->getCount();
    for (const Case& c : cases)
        for (const char* command : {"miPasteToFloatingSelectionFromClipboard", "miPasteToNewLayersFromClipboard",
                                    "miGetBrushfromClipboard", "miCreateProjectfromClipboard"}) {
            // The offer and the refusal are set anew for each command, so that each of the four
            // meets the same clipboard whatever the one before it did.
            ui->setClipboardImage(c.dib, QString());
            ui->refusedPicture = c.refused;
            messages.clear();
            trigger(command);
            // The messages are joined before comparing, so a second message beside the right one
            // fails as well.
            EXPECT_EQ(messages.join(u'|').toStdString(), c.message.toStdString()) << c.what << ", " << command;
            EXPECT_EQ(history->getCount(), steps) << c.what << ", " << command;
            EXPECT_FALSE(history->isCombinedOperationOpen()) << c.what << ", " << command;
        }
    EXPECT_EQ(project->layerStack()->count(), layers);
    EXPECT_EQ(ProjectManager()->getCount(), projects);
    EXPECT_EQ(CurrentProject, project);
    EXPECT_FALSE(form->isBusyPanelShown());
}

// Another program's picture is converted while the busy panel shows, as
// other long work does; the panel goes once the paste is done, not when the
// progress display's job of the picture's transfer ends before.
TEST_F(MainFormMenusTest, APictureOfAnotherProgramIsConvertedUnderTheBusyPanel)
{
    TProject* project = openProject(16, 16, 1);
    FrameClipboard()->clear();
    // The first command pastes into the open project, the second makes a new project and switches
    // to it. This is why the check for a floating selection below applies just while the current
    // project is still the old one.
    for (const char* command : {"miPasteToFloatingSelectionFromClipboard", "miCreateProjectfromClipboard"}) {
        ui->setClipboardImage(ForeignDib(8, 4), QString());
        int reads = 0;
        int readsWhileBusy = 0;
        // Runs at each read of the picture and notes whether the panel is shown. It then hides the
        // panel as the end of a transfer would, so a command that showed it once and left it to
        // others would fail at its next read or while converting.
        ui->onClipboardImageRead = [&] {
            ++reads;
            readsWhileBusy += form->isBusyPanelShown() ? 1 : 0;
            // What the progress display does when the transfer's job ends.
            form->showBusyPanel(false);
        };
        trigger(command);
        // The hook refers to counters of this round of the loop, so it is removed before they go.
        ui->onClipboardImageRead = {};
        // Without at least one read, the comparison on the next line would hold with zero on both
        // sides.
        EXPECT_GT(reads, 0) << command;
        EXPECT_EQ(readsWhileBusy, reads) << command;
        EXPECT_FALSE(form->isBusyPanelShown()) << command;
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
        if (CurrentProject == project) {
            ASSERT_NE(project->floatingSelection(), nullptr);
            EXPECT_TRUE(project->floatingSelection()->isActive());
        }
    }
    ASSERT_NE(CurrentProject, project);
    // The new project takes its width from the picture, 8, and not from the project open before,
    // which is 16 wide.
    EXPECT_EQ(CurrentProject->getWidth(), 8);
}

// Another program's picture can take seconds to come through the window
// system: the menus' states, also the check a key makes before it runs its
// item, only ask whether a picture is offered, so that nothing is fetched
// before the busy panel shows.
TEST_F(MainFormMenusTest, TheMenuStatesAndThePasteKeyFetchNoPictureBeforeTheBusyPanel)
{
    TProject* project = openProject(16, 16, 1);
    FrameClipboard()->clear();
    ui->setClipboardImage(ForeignDib(8, 4), QString());
    int reads = 0;
    int readsWithoutPanel = 0;
    // Counts reads made without the panel instead of hiding it, since this test is about when the
    // first read happens.
    ui->onClipboardImageRead = [&] {
        ++reads;
        readsWithoutPanel += form->isBusyPanelShown() ? 0 : 1;
    };
    for (const auto& [menuName, itemName] : {std::pair{"miEdit", "miPasteToFloatingSelectionFromClipboard"},
                                             std::pair{"miNewProject", "miCreateProjectfromClipboard"}}) {
        openMenu(menuName);
        EXPECT_TRUE(item(itemName)->isEnabled()) << itemName;
        closeMenu(menuName);
    }
    // Both items were enabled although nothing had been read, so their states rest on the offer
    // alone.
    EXPECT_EQ(reads, 0);

    // Ctrl+V as the running program takes it.
    TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
    ASSERT_NE(dispatcher, nullptr);
    // The flag is raised just around the key press, as the dispatcher is to act like in the
    // running program, and lowered again so that the rest of the test runs as before.
    SetApplicationInitialized(true);
    EXPECT_TRUE(dispatcher->isShortCut('V', Qt::ControlModifier, false, nullptr));
    SetApplicationInitialized(false);
    // The key may leave its work in the queue, so the queue is run before the hook is removed and
    // the counts are read.
    AppEventQueue()->processQueuedEvents();
    ui->onClipboardImageRead = {};
    EXPECT_GT(reads, 0);
    EXPECT_EQ(readsWithoutPanel, 0);
    ASSERT_NE(project->floatingSelection(), nullptr);
    EXPECT_TRUE(project->floatingSelection()->isActive());
}

// Follows one pixel through two scrolls, (0, 0) to (1, 0) to (1, 1), and back through two undos,
// so each scroll must be a step of its own.
TEST_F(MainFormMenusTest, ScrollMovesTheFrameAsOneStepAndLeavesNoCombinedStepOpen)
{
    TProject* project = openProject(4, 2, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    colorFrame(*project)->setPixel(0, 0, 5);
    project->backupActiveFrameData();
    const int32_t steps = history->getCount();

    trigger("miScrollFrameRight");
    EXPECT_EQ(colorFrame(*project)->getPixel(1, 0), 5);
    EXPECT_FALSE(history->isCombinedOperationOpen());
    EXPECT_EQ(history->getCount(), steps + 1);
    trigger("miScrollFrameDown");
    EXPECT_EQ(colorFrame(*project)->getPixel(1, 1), 5);
    trigger("miUndo");
    trigger("miUndo");
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 5);

    // Pattern drawing refuses it with its own message.
    ASSERT_TRUE(project->enablePatternDrawing(true));
    // Counted after pattern drawing is on, so that a step made by switching it on is not mistaken
    // for one made by the refused scroll.
    const int32_t before = history->getCount();
    trigger("miScrollFrameLeft");
    EXPECT_EQ(history->getCount(), before);
    EXPECT_FALSE(history->isCombinedOperationOpen());
}

// Every command of the paste family runs under one progress job and hands
// its work over to run while the windows answer (reading the picture once,
// and for a paste placing it); the user's Cancel in the last of those runs,
// when all else is done, leaves the steps, layers, projects and brush as
// they were, and tells nothing. Without the Cancel each one pastes.
TEST_F(MainFormMenusTest, EveryPasteCommandWorksWhileAnsweringAndACancelChangesNothing)
{
    TProject* project = openProject(16, 16, 1);
    FrameClipboard()->clear();
    ui->setClipboardImage(ForeignDib(24, 20), QString());
    TOperationHistory* history = TOperationHistory::of(*project);
    // Gathers what a paste could change into one value. Compared as a whole, it proves that a
    // cancelled command changed nothing and that a completed one changed something.
    const auto state = [&] {
        return std::tuple{history->getCount(), project->layerStack()->count(), ProjectManager()->getCount(),
                          CurrentProject, CurrentBitmapBrush->width(), CurrentBitmapBrush->height()};
    };
    // The number of pieces of work each command hands over: the pastes into the project read the
    // picture and then place it, while the brush and the new project just read it.
    const struct
    {
        const char* command;
        int runs;
    } commands[] = {{"miPasteToFloatingSelectionFromClipboard", 2},
                    {"miPasteToNewLayersFromClipboard", 2},
                    {"miGetBrushfromClipboard", 1},
                    {"miCreateProjectfromClipboard", 1}};
    // The cancelled round comes first. As it must leave no trace, the second round starts from the
    // same state and its changes come from the completed commands alone.
    for (const bool cancel : {true, false})
        for (const auto& c : commands) {
            SCOPED_TRACE(std::string(c.command) + (cancel ? ", cancelled" : ""));
            int runs = 0;
            // Runs the work at once on this thread and answers whether it was completed. For a
            // paste with two runs, the reading of run 1 completes and the stop is already set when
            // run 2 begins, so the command has the picture in hand and must still give up.
            ui->answeringWork = [&](const std::function<void(TWorkProgress& progress)>& work) {
                TWorkProgress progress;
                if (++runs == c.runs && cancel)
                    progress.stop();
                work(progress);
                return !progress.stopped();
            };
            ui->progressReports.clear();
            messages.clear();
            const auto before = state();
            trigger(c.command);
            ui->answeringWork = nullptr;
            EXPECT_EQ(runs, c.runs);
            // The first part of a report is its job number. A set of them shrinks to one entry
            // when reading and placing report under the same job, which is how the user sees a
            // single progress display.
            std::set<int32_t> jobs;
            for (const auto& report : ui->progressReports)
                jobs.insert(report.first);
            EXPECT_EQ(jobs.size(), 1u);
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
            // Works in both directions: the state must be equal when cancelled and must differ
            // when not.
            EXPECT_EQ(state() == before, cancel);
        }
}

// Takes the same clipboard content to the brush twice, before and after a change to the frame's
// palette, so the hint can come from that change alone.
TEST_F(MainFormMenusTest, PasteToBrushHintsOnlyWhenTheBrushPaletteDiffersFromTheEditedFrame)
{
    TProject* project = openProject(4, 2, 1);
    colorFrame(*project)->setPixel(0, 0, 3);
    project->backupActiveFrameData();
    trigger("miCopySelectionToClipboard");

    trigger("miGetBrushfromClipboard");
    // Nothing was selected, so the copy took the whole frame and the brush is 4 wide.
    EXPECT_EQ(CurrentBitmapBrush->width(), 4);
    EXPECT_TRUE(notifications.isEmpty());
    EXPECT_EQ(brushRedefinitions, 0);

    TRGBTableEntry& entry = (*colorFrame(*project)->getRgbTablePtr())[3];
    // Flipping all bits gives a different value whatever the colour was, for example 100 becomes
    // 155. Entry 3 is the one the painted pixel uses, and the clipboard still holds the palette
    // from before.
    entry.red = static_cast<uint8_t>(entry.red ^ 0xFF);
    trigger("miGetBrushfromClipboard");
    ASSERT_EQ(notifications.size(), 1);
    EXPECT_EQ(notifications.first(), GetText(QStringLiteral("STRING_CONST.hint.importBrushColors")));
    EXPECT_EQ(brushRedefinitions, 1);

    // Copy Brush puts the brush back on the clipboard.
    FrameClipboard()->clear();
    trigger("miCopyBrush");
    EXPECT_FALSE(FrameClipboard()->isEmpty());
}

// Covers a guard that stops a tool from starting, a second request while the tool already runs,
// and a rotation that has to go to the tool instead of the frame.
TEST_F(MainFormMenusTest, TransformCommandsStartTheirToolOnceAndComplainWhenItCannotStart)
{
    TProject* project = openProject(4, 2, 1);
    colorFrame(*project)->setPixel(1, 1, 5);
    project->backupActiveFrameData();
    // With no tool active the manager gives null, which is turned into tlUndefined so that the
    // states can be compared without further checks.
    const auto activeTool = [] {
        const TCanvasTool* tool = ToolManager()->getActiveTool(false);
        return tool != nullptr ? tool->getId() : tlUndefined;
    };

    // Locked layers: the guard speaks, no tool starts.
    project->layerStack()->activeLayer()->setLocked(true);
    const TToolIdentifier before = activeTool();
    trigger("miRotateSelection");
    EXPECT_EQ(activeTool(), before);
    project->layerStack()->activeLayer()->setLocked(false);

    trigger("miSelectAll");
    trigger("miFreeTransformSelection");
    // The tool may decline to start. In that case the user must have been told why, and the rest
    // of the test, which needs it running, is left out.
    if (activeTool() != tlFourPointPixelTransformation) {
        EXPECT_EQ(notifications.last(), GetText(QStringLiteral("STRING_CONST.layerModification.error.nothingToDo")));
        return;
    }
    // The address is kept because a restarted tool could carry the same identifier. The same
    // object afterwards shows that the second request left the running one alone.
    const TCanvasTool* running = ToolManager()->getActiveTool(false);
    notifications.clear();
    trigger("miFreeTransformSelection");
    EXPECT_EQ(ToolManager()->getActiveTool(false), running);
    EXPECT_TRUE(notifications.isEmpty());
    // A rotation now turns the held pixels, not the frame.
    const int32_t position = TOperationHistory::of(*project)->getPosition();
    trigger("miRotateFrames180");
    // Turning the 4 x 2 frame by 180 degrees would bring the pixel from (1, 1) to (2, 0). Finding
    // another colour there, with the history position unchanged, shows that the frame itself was
    // not turned.
    EXPECT_NE(colorFrame(*project)->getPixel(2, 0), 5);
    EXPECT_EQ(TOperationHistory::of(*project)->getPosition(), position);
    // The tool lets go of the pixels before the project goes.
    TProcessingUtil::cancelAnyTooling(project, false, true, false);
}

// --- Frame ------------------------------------------------------------------------------------------

TEST_F(MainFormMenusTest, ClearSelectedFramesRefusesLockedLayersAndFillsWithTheColourPlaneSecondColour)
{
    TProject* project = openProject(4, 2, 1);
    colorFrame(*project)->setPixel(0, 0, 5);
    project->backupActiveFrameData();
    // A colour that differs from the painted 5, so the checks can tell a filled pixel from an
    // untouched one.
    SharedGlobalUIValues->setBackgroundDrawingColor(7);
    TProjectLayer* layer = project->layerStack()->activeLayer();

    layer->setLocked(true);
    trigger("miClearFrame");
    EXPECT_EQ(messages, QStringList{GetText(QStringLiteral("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked"))});
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 5);

    layer->setLocked(false);
    trigger("miClearFrame");
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 7);
    // The first and the last pixel of the frame stand for the whole area being filled.
    EXPECT_EQ(colorFrame(*project)->getPixel(3, 1), 7);
    trigger("miUndo");
    EXPECT_EQ(colorFrame(*project)->getPixel(0, 0), 5);
}

TEST_F(MainFormMenusTest, KeyFrameStepsStopAtTheLastKeyFrameAndIgnoreSingleFrameProjects)
{
    TProject* project = openProject(4, 2, 6);
    // The call is the whole setup: afterwards frame 4 counts as a key frame among the six.
    ASSERT_NE(project->timeLine()->getKeyFrame(4, true), nullptr);
    project->setActiveFrameIndex(1);
    trigger("miNextKeyFrame");
    EXPECT_EQ(project->getActiveFrameIndex(), 4);
    // No key frame follows frame 4, so the active frame stays. It neither moves to the last frame
    // nor wraps round to the first.
    trigger("miNextKeyFrame");
    EXPECT_EQ(project->getActiveFrameIndex(), 4);
    project->setActiveFrameIndex(6);
    trigger("miPreviousKeyFrame");
    EXPECT_EQ(project->getActiveFrameIndex(), 4);

    TProject* single = openProject(4, 2, 1);
    trigger("miNextKeyFrame");
    EXPECT_EQ(single->getActiveFrameIndex(), 1);
}

// Crops at three stages: with no selection, with one that is enabled but empty, and with a real
// one. The first two must leave both the size and the history alone.
TEST_F(MainFormMenusTest, CropToSelectionNeedsASelectionAndEndsItAsOneUndoableStep)
{
    TProject* project = openProject(8, 8, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    colorFrame(*project)->setPixel(3, 4, 9);
    project->backupActiveFrameData();
    const int32_t steps = history->getCount();

    trigger("miCropToSelection");
    ASSERT_TRUE(project->enablePixelSelection(true));
    // The selection was enabled directly on the project and not by a command, so the form is told
    // by hand. Otherwise the item could still be disabled and the trigger would test nothing.
    form->processUiUpdate(TUiUpdateElementsSet{uePixelSelectionChanged});
    trigger("miCropToSelection"); // empty selection
    EXPECT_EQ(project->getWidth(), 8);
    EXPECT_EQ(history->getCount(), steps);

    // The two fills mark columns 2 to 4 in rows 3 and 4, a block of 3 x 2. The painted pixel at
    // (3, 4) lands at (3 - 2, 4 - 3) = (1, 1) after the crop.
    project->pixelSelection()->map()->fill(2, 3, 3, true);
    project->pixelSelection()->map()->fill(2, 4, 3, true);
    form->processUiUpdate(TUiUpdateElementsSet{uePixelSelectionChanged});
    trigger("miCropToSelection");
    EXPECT_EQ(project->getWidth(), 3);
    EXPECT_EQ(project->getHeight(), 2);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_EQ(colorFrame(*project)->getPixel(1, 1), 9);
    EXPECT_FALSE(history->isCombinedOperationOpen());
    trigger("miUndo");
    EXPECT_EQ(project->getWidth(), 8);
}

// The item states are read with the menu open and the commands are run with it closed, since
// opening disables items that do not apply.
TEST_F(MainFormMenusTest, SpareFrameItemsFollowTheSpareFrameAndTheActiveLayer)
{
    TProject* project = openProject(4, 2, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    openMenu("miSpareFrame");
    EXPECT_FALSE(item("miDeleteSpareFrame")->isEnabled());
    EXPECT_FALSE(item("miFrameToSpareFrame")->isEnabled());
    EXPECT_FALSE(item("miFrameSwapSpareFrame")->isEnabled());
    closeMenu("miSpareFrame");

    // Frame <- Spare Frame makes an empty spare frame and records the frame.
    colorFrame(*project)->setPixel(2, 1, 8);
    project->backupActiveFrameData();
    const int32_t steps = history->getCount();
    trigger("miFrameToSpareFrame");
    ASSERT_TRUE(project->isSpareFrameEnabled());
    EXPECT_NE(colorFrame(*project)->getPixel(2, 1), 8);
    EXPECT_EQ(history->getCount(), steps + 1);
    // The undo gives back the frame's pixels but leaves the spare frame in existence, as the item
    // states checked next show.
    trigger("miUndo");
    EXPECT_EQ(colorFrame(*project)->getPixel(2, 1), 8);

    openMenu("miSpareFrame");
    EXPECT_TRUE(item("miDeleteSpareFrame")->isEnabled());
    EXPECT_TRUE(item("miFrameToSpareFrame")->isEnabled());
    // Its command belongs to a window not built yet.
    EXPECT_FALSE(item("miFrameSwapSpareFrame")->isEnabled());
    closeMenu("miSpareFrame");
    trigger("miDeleteSpareFrame");
    EXPECT_FALSE(project->isSpareFrameEnabled());
}

// Checks that filling one slot enables its own item and leaves the others waiting, and that a
// refusal comes before the user is bothered with a dialog.
TEST_F(MainFormMenusTest, DialogItemsWaitForTheirSlotsAndResizeRefusesPatternDrawingBeforeAsking)
{
    TProject* project = openProject(4, 2, 1);
    for (const char* name : {"miResizeFrame", "miClearFrameRanges", "miDeleteFrames", "miNumberOfFrames",
                             "miEditGradients", "miEnableSpareFrame", "miCreateSpriteSheet"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;

    int32_t resizeDialogs = 0;
    TMainFormDialogSlots dialogs;
    // Answers false as a cancelled dialog would, so the test can count the calls while the project
    // keeps its size.
    dialogs.resizeCanvas = [&resizeDialogs](TProject&) {
        ++resizeDialogs;
        return false;
    };
    form->setDialogSlots(dialogs);
    EXPECT_TRUE(item("miResizeFrame")->isEnabled());
    EXPECT_FALSE(item("miDeleteFrames")->isEnabled());

    ASSERT_TRUE(project->enablePatternDrawing(true));
    trigger("miResizeFrame");
    EXPECT_EQ(resizeDialogs, 0);
    EXPECT_EQ(messages,
              QStringList{GetText(QStringLiteral("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction"))});
    ASSERT_TRUE(project->enablePatternDrawing(false));
    trigger("miResizeFrame");
    EXPECT_EQ(resizeDialogs, 1);

    // Without a project the filled items rest with the rest of the menu.
    form->closeProject(project);
    EXPECT_FALSE(item("miResizeFrame")->isEnabled());
}

// --- Animation --------------------------------------------------------------------------------------

TEST_F(MainFormMenusTest, FrameCountAndFrameRangeDeletionEachRecordOneStep)
{
    TProject* project = openProject(4, 2, 10);
    TOperationHistory* history = TOperationHistory::of(*project);
    // The dialogs below capture these two by reference, so the test changes the next answer by
    // assigning to them, without setting the slots again.
    std::optional<TFrameRangeAnswer> range;
    std::optional<int32_t> count;
    QStringList classifiers;
    TMainFormDialogSlots dialogs;
    dialogs.frameRange = [&](TProject&, const TFrameRangeRequest& request) {
        classifiers << request.registryClassifier;
        return range;
    };
    dialogs.frameCount = [&count](TProject&) { return count; };
    form->setDialogSlots(dialogs);

    // Each frame carries its number, so the survivors show which frames went.
    for (int32_t frame = 1; frame <= 10; ++frame)
        colorFrame(*project, frame)->setPixel(0, 0, static_cast<uint8_t>(frame));
    struct TCase
    {
        int32_t first, last;
        std::vector<int32_t> kept;
    };
    // The whole range keeps the last frame; a range past the end is cut there.
    const TCase cases[] = {
        {1, 10, {10}},
        {3, 3, {1, 2, 4, 5, 6, 7, 8, 9, 10}},
        {8, 25, {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const TCase& deletion : cases) {
        SCOPED_TRACE(testing::Message() << deletion.first << "-" << deletion.last);
        const int32_t position = history->getPosition();
        range = TFrameRangeAnswer{deletion.first, deletion.last, flsAll};
        trigger("miDeleteFrames");
        std::vector<int32_t> kept;
        for (int32_t frame = 1; frame <= project->getFrameCount(); ++frame)
            kept.push_back(colorFrame(*project, frame)->getPixel(0, 0));
        EXPECT_EQ(kept, deletion.kept);
        EXPECT_EQ(history->getPosition(), position + 1);
        EXPECT_FALSE(history->isCombinedOperationOpen());
        // Brings all ten frames back, so that each case starts from the same project.
        trigger("miUndo");
        EXPECT_EQ(project->getFrameCount(), 10);
        EXPECT_EQ(colorFrame(*project, 1)->getPixel(0, 0), 1);
    }
    EXPECT_EQ(classifiers.first(), QStringLiteral("deleteFrames"));
    // Both ends lie behind the last frame 10, so there is nothing to cut down to. The command
    // refuses with a message instead of deleting.
    range = TFrameRangeAnswer{11, 12, flsAll};
    trigger("miDeleteFrames");
    EXPECT_EQ(messages.last(), GetText(QStringLiteral("STRING_CONST.general.error.notPossible")));

    count = 4;
    trigger("miNumberOfFrames");
    EXPECT_EQ(project->getFrameCount(), 4);
    count = 12;
    // Marks the last frame so that a copy of it would be noticed. If the added frames repeated
    // frame 4, their pixel (0, 0) would hold 3 and differ from their pixel (1, 1).
    colorFrame(*project, 4)->setPixel(0, 0, 3);
    trigger("miNumberOfFrames");
    ASSERT_EQ(project->getFrameCount(), 12);
    EXPECT_EQ(colorFrame(*project, 12)->getPixel(0, 0), colorFrame(*project, 5)->getPixel(1, 1));
    trigger("miUndo");
    EXPECT_EQ(project->getFrameCount(), 4);
    trigger("miUndo");
    EXPECT_EQ(project->getFrameCount(), 10);
    EXPECT_FALSE(history->isCombinedOperationOpen());
}

// Each mark is a step of its own: one undo takes the end back from 6 to the last frame, 8, and
// leaves the start at 3.
TEST_F(MainFormMenusTest, PlaybackMarksTakeTheActiveFrameAsUndoableSteps)
{
    TProject* project = openProject(4, 2, 8);
    project->setActiveFrameIndex(3);
    trigger("miMarkStart");
    project->setActiveFrameIndex(6);
    trigger("miMarkEnd");
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 6);
    trigger("miUndo");
    EXPECT_EQ(project->timeLine()->playbackEndFrame(), 8);
    EXPECT_EQ(project->timeLine()->playbackStartFrame(), 3);
}

// Builds a project from two gradients with different speeds, then changes them so that the cycle
// becomes too long. The number of projects is checked after each attempt, as a refused one must
// not leave a project behind.
TEST_F(MainFormMenusTest, ColorCyclingBuildsTheCycleAsANewProjectAndRefusesHugeOnesBeforeMakingOne)
{
    TProject* project = openProject(4, 2, 1);
    TGradientCollection* gradients = project->getGradients();
    ASSERT_NE(gradients, nullptr);
    TGradient* slow = gradients->addGradient();
    slow->setRange(16, 31);
    slow->cycleEnabled = true;
    slow->speed = 10;
    slow->title = QStringLiteral("Slow");
    TGradient* fast = gradients->addGradient();
    fast->setRange(32, 47);
    fast->cycleEnabled = true;
    fast->speed = 20;
    fast->title = QStringLiteral("Fast");
    const TRGBTable8 palette = *colorFrame(*project)->getRgbTablePtr();
    const int32_t projects = ProjectManager()->getCount();

    // Declined: nothing is made.
    answers = {mrNo};
    trigger("miCreateFromColorCycling");
    EXPECT_EQ(ProjectManager()->getCount(), projects);

    // The new project's size and frame count are confirmed through the bus.
    ui->messageAnswer = mrYes;
    answers = {mrYes, mrOk};
    messages.clear();
    trigger("miCreateFromColorCycling");
    EXPECT_TRUE(messages.first().contains(QStringLiteral("Slow\nFast\n")));
    EXPECT_TRUE(messages.first().contains(QStringLiteral("\"Layer 1\"")));
    ASSERT_EQ(ProjectManager()->getCount(), projects + 1);
    TProject* cycled = CurrentProject;
    ASSERT_NE(cycled, project);
    // Both ranges hold 16 colours. The fast gradient moves on with every frame and the slow one,
    // at half the speed, with every second, so both are back at their start after 16 x 2 = 32
    // frames. The delay of 50 agrees with 1000 / 20.
    EXPECT_EQ(cycled->getFrameCount(), 32);
    EXPECT_EQ(cycled->delays[1], 50);
    EXPECT_EQ(cycled->delays[32], 50);
    const TRGBTable8& second = *colorFrame(*cycled, 2)->getRgbTablePtr();
    // Frame 2: the fast gradient turned once, the slow one not yet.
    EXPECT_TRUE(RgbTablesEqual(*colorFrame(*cycled, 1)->getRgbTablePtr(), palette));
    // One turn brings the last colour of the range to its first place, so entry 32 shows what was
    // at 47. Entry 16 is unchanged because the slow gradient has not moved yet.
    EXPECT_EQ(second[32].red, palette[47].red);
    EXPECT_EQ(second[16].red, palette[16].red);

    // The project just made has become the current one, so the form must go back to the one that
    // holds the gradients.
    form->switchProject(project, false);
    fast->speed = 7;
    slow->speed = 9;
    // The range now has 112 - 16 + 1 = 97 colours, a prime number, against 16 in the other, and
    // the speeds 7 and 9 have no common factor. The two therefore come back to their start
    // together only after a very long run.
    slow->setRange(16, 112);
    messages.clear();
    answers = {mrYes};
    trigger("miCreateFromColorCycling");
    EXPECT_EQ(ProjectManager()->getCount(), projects + 1);
    // The question comes first and the refusal second, so the length is checked after the user has
    // agreed but before a project is made.
    ASSERT_EQ(messages.size(), 2) << messages.join(u"|").toStdString();
    EXPECT_TRUE(messages.last().startsWith(GetText(QStringLiteral("STRING_CONST.01CD")))) << messages.last().toStdString();
}

// Each attempt breaks more than one condition or the last one left, so the message shows which is
// checked first. A fresh project of two frames is refused for having no changes, not for its
// frames.
TEST_F(MainFormMenusTest, CreateFromModificationHistoryRefusesInTheGivenOrder)
{
    TProject* project = openProject(4, 2, 2);
    trigger("miCreateAnimationFromUndoHistory");
    EXPECT_EQ(messages.last(),
              GetText(QStringLiteral("STRING_CONST.error.createFromModificationHistory.noChangesAvailable")));
    trigger("miFlipFramesHorizontal");
    trigger("miCreateAnimationFromUndoHistory");
    EXPECT_EQ(messages.last(),
              GetText(QStringLiteral("STRING_CONST.error.createFromModificationHistory.onlySingleFrameProjects")));

    TProject* single = openProject(4, 2, 1);
    colorFrame(*single)->setPixel(0, 0, 4);
    single->backupActiveFrameData();
    // A change that gives this single-frame project a history also marks it as unsaved, which is
    // the one obstacle left.
    trigger("miFlipFramesHorizontal");
    trigger("miCreateAnimationFromUndoHistory");
    EXPECT_EQ(messages.last(),
              GetText(QStringLiteral("STRING_CONST.error.createFromModificationHistory.unsavedChanges")));
    // Clears the mark without writing a file. The same command then goes through and the new
    // project becomes the current one.
    single->setUnsavedChanges(false);
    const int32_t projects = ProjectManager()->getCount();
    trigger("miCreateAnimationFromUndoHistory");
    EXPECT_EQ(ProjectManager()->getCount(), projects + 1);
    EXPECT_NE(CurrentProject, single);
    EXPECT_NE(CurrentProject, project);
}

// --- Layers, Selection, Processing ------------------------------------------------------------------

TEST_F(MainFormMenusTest, SelectionCommandsRecordTheOldSelectionAndEmptyResultsSwitchItOff)
{
    TProject* project = openProject(4, 2, 1);
    TOperationHistory* history = TOperationHistory::of(*project);
    colorFrame(*project)->setPixel(2, 1, 5);
    project->backupActiveFrameData();

    // Goes through the commands on one project, where each undo must return the selection as it
    // was before the last command and not merely switch it on or off.
    trigger("miSelectAll");
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(3, 1));
    // The item is among those disabled without a selection, so this also shows that Select All
    // refreshed the states.
    EXPECT_TRUE(item("miInvertSelection")->isEnabled());
    // Inverting a full selection leaves nothing: the selection goes off.
    trigger("miInvertSelection");
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_FALSE(history->isCombinedOperationOpen());
    trigger("miUndo");
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(0, 0));

    trigger("miSelectNone");
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    trigger("miUndo");
    EXPECT_TRUE(project->isPixelSelectionEnabled());
    // Switched off once more, so that the search for a colour below starts without a selection.
    trigger("miSelectNone");

    // No pixel of the colour: no selection, but the step is there.
    SharedGlobalUIValues->setForegroundDrawingColor(9);
    int32_t position = history->getPosition();
    trigger("miSelectCurrentForegroundColor");
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    EXPECT_EQ(history->getPosition(), position + 1);
    // Colour 5 stands in one pixel, (2, 1). A match there and none at (0, 0) shows that the mask
    // follows the colour and does not cover the frame.
    SharedGlobalUIValues->setForegroundDrawingColor(5);
    trigger("miSelectCurrentForegroundColor");
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(2, 1));
    EXPECT_FALSE(project->pixelSelection()->map()->getValue(0, 0));
    EXPECT_FALSE(history->isCombinedOperationOpen());
}

// Writes a real selection file larger than the project and loads it through the menu, with the
// file dialog answered by the test.
TEST_F(MainFormMenusTest, ALoadedSelectionIsClippedToTheProjectAndUndoBringsTheOldOneBack)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("wide.sel"));
    TBooleanMap wide;
    ASSERT_TRUE(wide.resize(10, 6, false));
    // One mark lies inside the 4 x 2 project and one, at (8, 5), outside it. The first must
    // survive the loading, while the second has no place in the smaller mask.
    wide.setValue(1, 1);
    wide.setValue(8, 5);
    TSelectionFileAccessor writer;
    ASSERT_TRUE(writer.setSelection(wide) && writer.saveToFile(file));

    TProject* project = openProject(4, 2, 1);
    QStringList titles;
    QStringList chosen{file};
    // Hands out the prepared file once and then answers as cancelled. A second request would not
    // reuse the file and would show as a second title.
    SetFileDialogPresenter([&titles, &chosen](QWidget*, const TFileDialogRequest& request) -> std::optional<QString> {
        titles << request.title;
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen.takeFirst();
    });
    trigger("miLoadSelection");
    SetFileDialogPresenter({});
    EXPECT_EQ(titles, QStringList{QStringLiteral("Open Selection")});
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    const TBooleanMap* mask = project->pixelSelection()->map();
    EXPECT_EQ(mask->getWidth(), 4);
    EXPECT_TRUE(mask->getValue(1, 1));
    EXPECT_FALSE(mask->getValue(0, 0));
    // The folder of the chosen file is remembered in the program's presets.
    EXPECT_EQ(AppPresets.selectionFolder, folder.path());

    trigger("miUndo");
    EXPECT_FALSE(project->isPixelSelectionEnabled());
}

// Switches each of the two drawing modes on while the other is active and expects the newcomer to
// be refused, then checks that choosing an active mode again switches it off.
TEST_F(MainFormMenusTest, StereoModesToggleAndPatternDrawingAndStereoDrawingExcludeEachOther)
{
    TProject* project = openProject(4, 2, 1);
    // A reference to the project's own settings, so each later check reads the present values
    // without fetching them again.
    const TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    trigger("miEnableStereoDrawingCopy");
    EXPECT_EQ(settings.mode, tdmCopy);
    EXPECT_TRUE(item("miEnableStereoDrawing")->isChecked());
    EXPECT_TRUE(item("miEnableStereoDrawingCopy")->isChecked());
    // Pattern drawing refuses to start beside stereo drawing.
    trigger("miEnablePatternDrawing");
    EXPECT_FALSE(project->isPatternDrawingEnabled());
    // The click itself may have put a check mark on the item, so the refused command has to take
    // it off again.
    EXPECT_FALSE(item("miEnablePatternDrawing")->isChecked());
    trigger("miEnableStereoDrawingCopy");
    EXPECT_EQ(settings.mode, tdmNone);
    EXPECT_TRUE(item("miDisable3DStereoDrawing")->isChecked());

    trigger("miEnablePatternDrawing");
    EXPECT_TRUE(project->isPatternDrawingEnabled());
    EXPECT_TRUE(item("miEnablePatternDrawing")->isChecked());
    messages.clear();
    trigger("miEnableStereoDrawingClone");
    EXPECT_EQ(settings.mode, tdmNone);
    EXPECT_EQ(messages,
              QStringList{GetText(QStringLiteral("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction"))});
    // Switching pattern drawing on was a step in the history, and the refused stereo command added
    // none after it, so one undo switches it off.
    trigger("miUndo");
    EXPECT_FALSE(project->isPatternDrawingEnabled());

    trigger("miEnable3DAnaglyphView");
    EXPECT_EQ(settings.displayMode, tddRedBlueAnaglyph);
    trigger("miEnable3DAnaglyphView");
    EXPECT_EQ(settings.displayMode, tddNone);
    EXPECT_FALSE(item("miEnable3DView")->isChecked());
}

// The counts go up by two, down by one with the undo and up again with the duplicate, so each
// command makes one layer and one step. The last two items stay disabled because their dialog
// slots are not filled here.
TEST_F(MainFormMenusTest, LayerItemsCallTheLayerCommandsAsUndoableSteps)
{
    TProject* project = openProject(4, 2, 1);
    const int32_t layers = project->layerStack()->count();
    trigger("miNewAnimationLayer");
    trigger("miNewSingleImageLayer");
    EXPECT_EQ(project->layerStack()->count(), layers + 2);
    trigger("miUndo");
    EXPECT_EQ(project->layerStack()->count(), layers + 1);
    trigger("miDuplicateLayer");
    EXPECT_EQ(project->layerStack()->count(), layers + 2);
    EXPECT_FALSE(item("miEditLayerProperties")->isEnabled());
    EXPECT_FALSE(item("miAlphaLayerEnabled")->isEnabled());
}

} // namespace
