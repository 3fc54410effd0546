// The View menu's windows and workspaces on the real main window: the first
// start's arrangement, saving and reloading a layout, the change mark of
// the Workspaces button, the project's own layout and the see-through canvas.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/application_services.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "model/project/project.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/window_layout_manager.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/full_screen_window.h"
#include "ui/panels/preview_window.h"
#include "ui/panels/work_window.h"

namespace {

// Drives the real main window against temporary settings and documents folders, and checks how
// window positions pass between the windows on screen, the layout manager and the saved settings.
// SetUp starts the services and then the window; tests that depend on the deferred start-up steps
// call runStartUp before they move anything. A typical test moves the preview, triggers a menu
// action, and compares the stored positions or a freshly loaded manager with the place on screen.
// Message boxes never open: the presenter records their text and returns the fixture's answer.
// ProjectLayoutName is tested apart, on a manager without a window.
class MainFormViewMenuTest : public ::testing::Test
{
protected:
    // Both folders are redirected before the services and the window are constructed, so that
    // whatever these two load or store while they start already goes to the temporary folders.
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(QStringList{QStringLiteral("tessary")});
        // The lambda reads answer through this at the moment a message comes up, so a test can
        // change its reply between two triggers. As it holds the fixture's pointer, TearDown has
        // to take it out again.
        SetMessagePresenter([this](const QString& text, TMsgDlgType, TMsgDlgButtons) {
            messages << text;
            return int32_t{answer};
        });
        // Set ahead of the form's construction, so that both values already hold when the window
        // begins its start-up steps.
        Preferences.NewOnStartup = false;
        Preferences.showStartupTips = false;
        form = std::make_unique<TMainForm>();
        form->resize(1024, 768);
        form->show();
        // One round of events lets the window handle being shown. The deferred start-up steps are
        // not waited for here; that is what runStartUp is for.
        QApplication::processEvents();
    }

    // Undoes SetUp backwards: the form goes while the services still exist, and the presenter
    // stays until then, so a message raised while the window closes is still caught. The folder
    // overrides fall last, after everything that could write there.
    void TearDown() override
    {
        form.reset();
        SetMessagePresenter({});
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    // Makes the first idle call by hand, then pumps events until the form reports its deferred
    // steps done. Each round handles events for at most 20 ms, so the five-second limit is checked
    // regularly and a step that never ends fails the test instead of hanging it.
    void runStartUp()
    {
        form->appOnIdle();
        QElapsedTimer clock;
        clock.start();
        while (!form->postStartUpActionsDone() && clock.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(form->postStartUpActionsDone());
    }

    // Both accessors go through form on each call rather than keeping a reference, so they stay
    // right when a test replaces the form halfway.
    TWorkspaceController& workspaces() const { return *form->workspaces(); }
    TAnimationWindow& preview() const { return *form->previewWindow(); }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> form;
    QStringList messages;
    // A question that a test does not expect is declined; a test that wants consent sets mrYes
    // first.
    TModalResult answer = mrNo;
};

} // namespace

TEST_F(MainFormViewMenuTest, FirstStartStoresTheDefaultLayoutArrangesThreeColumnsAndWritesTheStateVersion)
{
    // Checked before runStartUp on purpose: showing the window alone must have stored the layout,
    // without help from the deferred steps.
    const TWindowLayoutManager& manager = *WindowLayoutManager();
    ASSERT_EQ(manager.layouts().size(), 1u);
    EXPECT_EQ(manager.layouts()[0].name, TWindowLayoutManager::getDefaultLayoutName());
    EXPECT_TRUE(preview().isVisible());
    // The layout a first start stores has the work window, which shows its
    // home screen, in the middle column (arranged without it, a quit before
    // the deferred steps would leave a layout that hides it).
    const TAppWindowPositions stored = manager.getDefaultLayout().windowPositions;
    EXPECT_TRUE(stored[TAppWindowPositions::magnify].visible);
    // The preview may start no further left than the work window's right edge: with a work window
    // stored at left 200 and width 500, the preview needs a left of 700 or more.
    EXPECT_GE(stored[TAppWindowPositions::preview].left,
              stored[TAppWindowPositions::magnify].left + stored[TAppWindowPositions::magnify].width);

    runStartUp();
    TRegIniFile root(GetRegistryRootKey());
    // The read falls back to 0 when the value is missing, so a result of 1 proves that the
    // start-up wrote it.
    EXPECT_EQ(root.ReadInteger(QStringLiteral("Misc"), QStringLiteral("appStateVersion"), 0), 1);
    // The work window in the middle column, the preview in the right one.
    ASSERT_NE(form->workWindow(), nullptr);
    const TRectangle work = form->workWindow()->getPosition();
    const TRectangle shown = preview().getPosition();
    EXPECT_GE(shown.left, work.left + work.width);
    // The stored default layout is what the windows show now.
    EXPECT_TRUE(workspaces().collectWindowPositions().equals(manager.getDefaultLayout().windowPositions));
}

// The deferred start-up step that brings an older state up to date arranges
// the windows at the first idle moment after the intro. A first start has
// arranged them as its window showed: a window the user moved meanwhile
// (through the window manager) stays there, and so does the stored layout.
// A start with an older stored state arranges them anew.
TEST_F(MainFormViewMenuTest, TheStateStepArrangesOnlyWhereTheStartHasNotAlready)
{
    // The order of the passes counts. The first needs the untouched settings folder of the
    // fixture; the second builds on the layout and version the first one left behind.
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart);
        if (!firstStart) {
            TRegIniFile(GetRegistryRootKey()).WriteInteger(QStringLiteral("Misc"), QStringLiteral("appStateVersion"), 0);
            // The old form is destroyed before the next is constructed. Assigning the new one
            // directly would construct it while the old one still lived, giving two main windows
            // at once.
            form.reset();
            form = std::make_unique<TMainForm>();
            form->resize(1024, 768);
            form->show();
        }
        // The window system's maximise of the main window has come.
        QApplication::processEvents();
        QApplication::processEvents();
        const TRectangle arranged = preview().getPosition();
        // Moves the widget itself, as a window manager would, 60 pixels left and 60 down from its
        // arranged place.
        preview().move(arranged.left - 60, arranged.top + 60);
        const TRectangle moved = preview().getPosition();
        runStartUp();
        EXPECT_EQ(TRegIniFile(GetRegistryRootKey()).ReadInteger(QStringLiteral("Misc"),
                                                                QStringLiteral("appStateVersion"), 0),
                  1);
        // Writes the places the windows have now into the default layout, so the stored position
        // can be compared with the one on screen.
        workspaces().storeDefaultLayoutAtExit();
        const TWindowPositionSettings stored =
            WindowLayoutManager()->getDefaultLayout().windowPositions[TAppWindowPositions::preview];
        // The expected result is the pass itself. On a first start the preview must still be at
        // the moved place; with the version set back to 0 it must have been arranged anew, so both
        // comparisons have to come out false.
        EXPECT_EQ(preview().getPosition().equals(moved), firstStart);
        EXPECT_EQ(stored.left == moved.left && stored.top == moved.top, firstStart);
    }
}

TEST_F(MainFormViewMenuTest, SavedWorkspaceKeepsAMovedWindowAndReloadPutsItBack)
{
    runStartUp();
    // Leftwards: the arrangement puts the preview at the screen's right edge.
    const TRectangle start = preview().getPosition();
    preview().move(start.left - 100, start.top);
    form->menuAction(QStringLiteral("miSaveWindowLayout"))->trigger();
    const TWindowLayoutManager& manager = *WindowLayoutManager();
    EXPECT_EQ(manager.getSelectedLayout().windowPositions[TAppWindowPositions::preview].left, start.left - 100);

    // Saved to the settings: a fresh manager reads the same place.
    TWindowLayoutManager reloaded;
    reloaded.load();
    EXPECT_EQ(reloaded.getDefaultLayout().windowPositions[TAppWindowPositions::preview].left, start.left - 100);

    // Back to the starting place, so that the reload has something to change: the preview must
    // jump from start.left to the saved start.left - 100.
    preview().move(start.left, start.top);
    form->menuAction(QStringLiteral("miReloadWorkspace"))->trigger();
    EXPECT_EQ(preview().getPosition().left, start.left - 100);
}

TEST_F(MainFormViewMenuTest, ClosingKeepsTheWindowsPlacesInTheDefaultLayoutOnlyWhileItIsInUse)
{
    runStartUp();
    TWindowLayoutManager& manager = *WindowLayoutManager();
    const TRectangle start = preview().getPosition();
    const TAppWindowPositions arranged = workspaces().collectWindowPositions();
    manager.add(QStringLiteral("Painting"), arranged);
    // Without this the managers loaded in the loop would not find Painting in the settings.
    manager.saveAll();

    // The pass with Painting in use comes first, because it expects the default layout to hold
    // start.left still. The other pass overwrites that with start.left - 100.
    for (const bool defaultInUse : {false, true}) {
        manager.setSelectedLayoutName(defaultInUse ? TWindowLayoutManager::getDefaultLayoutName()
                                                   : QStringLiteral("Painting"));
        preview().move(start.left - 100, start.top);
        workspaces().storeDefaultLayoutAtExit();
        TWindowLayoutManager reloaded;
        reloaded.load();
        EXPECT_EQ(reloaded.getDefaultLayout().windowPositions[TAppWindowPositions::preview].left,
                  defaultInUse ? start.left - 100 : start.left)
            << defaultInUse;
        // Painting must keep its positions in both passes, even while it is the selected layout
        // and the preview has moved away from it.
        EXPECT_TRUE(reloaded.get(QStringLiteral("Painting")).windowPositions.equals(arranged)) << defaultInUse;
    }
    // An offset of 50 differs from the loop's 100, so the value read back can only come from
    // closing the window. The default layout is still selected from the last pass.
    preview().move(start.left - 50, start.top);
    EXPECT_TRUE(form->close());
    TWindowLayoutManager reloaded;
    reloaded.load();
    EXPECT_EQ(reloaded.getDefaultLayout().windowPositions[TAppWindowPositions::preview].left, start.left - 50);
}

TEST_F(MainFormViewMenuTest, ButtonShowsWithTwoLayoutsAndMarksMovedWindows)
{
    runStartUp();
    // The offscreen platform keeps no normal place for a maximised window.
    form->setWindowState(Qt::WindowNoState);
    QApplication::processEvents();
    // Returning to the normal window state may have changed positions, so the layout is saved
    // again to give the change mark a matching starting point.
    form->menuAction(QStringLiteral("miSaveWindowLayout"))->trigger();
    EXPECT_FALSE(workspaces().panel()->isVisible());
    TWindowLayoutManager& manager = *WindowLayoutManager();
    manager.add(QStringLiteral("Painting"), workspaces().collectWindowPositions());
    // The layout was added straight to the manager, not through a menu command, so the test
    // refreshes the menus itself.
    workspaces().updateWorkspaceMenus();
    EXPECT_TRUE(workspaces().panel()->isVisible());
    // The items are numbered by the layouts' order: 1 is the default layout, 2 is Painting, and 3
    // has no layout and stays hidden.
    QAction* second = form->menuAction(QStringLiteral("miUseWindowLayout2"));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->text(), QStringLiteral("Painting"));
    EXPECT_FALSE(form->menuAction(QStringLiteral("miUseWindowLayout3"))->isVisible());
    EXPECT_TRUE(form->menuAction(QStringLiteral("miUseWindowLayout1"))->isChecked());

    QToolButton* button = workspaces().button();
    // Called directly here and below, so the test need not wait for the timer's next tick.
    workspaces().updateChangeIndicator();
    EXPECT_EQ(button->text(), QStringLiteral("Workspaces"));
    preview().move(preview().x() - 100, preview().y());
    workspaces().updateChangeIndicator();
    EXPECT_EQ(button->text(), QStringLiteral("Workspaces*"));
    EXPECT_TRUE(button->toolTip().endsWith(QStringLiteral("Use right Click and Save to update.")));
    // A second check with nothing changed must leave a single star, not add another to the text.
    workspaces().updateChangeIndicator();
    EXPECT_EQ(button->text(), QStringLiteral("Workspaces*"));

    workspaces().popupAction(QStringLiteral("miReloadWorkspacePM"))->trigger();
    QApplication::processEvents();
    workspaces().updateChangeIndicator();
    EXPECT_EQ(button->text(), QStringLiteral("Workspaces"));
    EXPECT_EQ(button->toolTip(), TWindowLayoutManager::getDefaultLayoutName());
    EXPECT_EQ(workspaces().changeIndicatorTimer().interval(), 1000);
    EXPECT_TRUE(workspaces().changeIndicatorTimer().isActive());
}

TEST_F(MainFormViewMenuTest, ChoosingAWorkspaceAppliesAndSelectsIt)
{
    runStartUp();
    TWindowLayoutManager& manager = *WindowLayoutManager();
    TAppWindowPositions painting = workspaces().collectWindowPositions();
    // Painting differs from the default layout in place and in visibility; the checks below follow
    // the visibility.
    painting[TAppWindowPositions::preview].left += 40;
    painting[TAppWindowPositions::preview].visible = false;
    manager.add(QStringLiteral("Painting"), painting);
    workspaces().updateWorkspaceMenus();

    workspaces().popupAction(QStringLiteral("miWorkspacesButtonUseWindowLayout2"))->trigger();
    EXPECT_EQ(manager.selectedLayoutName(), QStringLiteral("Painting"));
    EXPECT_FALSE(preview().isVisible());
    // The choice was made in the button's popup, yet the check mark of the View menu has to
    // follow: both lists show the same selection.
    EXPECT_TRUE(form->menuAction(QStringLiteral("miUseWindowLayout2"))->isChecked());
    EXPECT_FALSE(form->menuAction(QStringLiteral("miUseWindowLayout1"))->isChecked());

    form->menuAction(QStringLiteral("miUseWindowLayout1"))->trigger();
    EXPECT_TRUE(preview().isVisible());
    EXPECT_TRUE(manager.isDefaultActive());
}

TEST_F(MainFormViewMenuTest, AssignToProjectTwiceRemovesTheAssignmentAndMarksTheProjectBothTimes)
{
    runStartUp();
    TProject* project = ProjectManager()->createNewProject(32, 32, 1, false, false);
    form->switchProject(project, false);
    QAction* assign = workspaces().popupAction(QStringLiteral("miAssignWorkspaceToProjectPM"));

    // Cleared before each trigger, so that a set flag afterwards can only come from that trigger.
    project->setUnsavedChanges(false);
    assign->trigger();
    // No other workspace was chosen, so the selected layout, whose name the project receives, is
    // the default one.
    EXPECT_EQ(project->windowLayoutName(), TWindowLayoutManager::getDefaultLayoutName());
    EXPECT_TRUE(assign->isChecked());
    EXPECT_TRUE(project->unsavedChanges());

    project->setUnsavedChanges(false);
    assign->trigger();
    EXPECT_TRUE(project->windowLayoutName().isEmpty());
    EXPECT_FALSE(assign->isChecked());
    EXPECT_TRUE(project->unsavedChanges());
}

TEST_F(MainFormViewMenuTest, ShowWindowItemsFollowTheWindowsAndLaterWindowsWait)
{
    QAction* showPreview = form->menuAction(QStringLiteral("miShowAnimationWindow"));
    ASSERT_TRUE(preview().isVisible());
    // The preview starts out visible, so the first trigger hides it and the second brings it back,
    // with the check mark following each time.
    showPreview->trigger();
    EXPECT_FALSE(preview().isVisible());
    EXPECT_FALSE(showPreview->isChecked());
    showPreview->trigger();
    EXPECT_TRUE(preview().isVisible());
    EXPECT_TRUE(showPreview->isChecked());

    for (const char* name : {"miShowLayerWindow", "miShowPaletteWindow", "miShowBrushContainer", "miShowToolOptions",
                             "miSaveWindowLayoutAs", "miWindowLayoutSettings"})
        EXPECT_FALSE(form->menuAction(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_FALSE(workspaces().popupAction(QStringLiteral("miSaveWorkspaceAsPM"))->isEnabled());
    EXPECT_FALSE(workspaces().popupAction(QStringLiteral("miManageWorkspacesPM"))->isEnabled());
}

TEST_F(MainFormViewMenuTest, SetDefaultLayoutAsksFirstAndStoresTheArrangementOnYes)
{
    runStartUp();
    const TRectangle arranged = preview().getPosition();
    preview().move(arranged.left - 60, arranged.top + 30);
    QAction* reset = form->menuAction(QStringLiteral("miSetDefaultWindowLayout"));

    // After a no the question has been asked once, but the preview stays 60 pixels left of its
    // arranged place.
    answer = mrNo;
    reset->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("If you continue then all the Windows will be repositioned")));
    EXPECT_EQ(preview().getPosition().left, arranged.left - 60);

    // The same action with a yes puts the preview back at arranged.left and stores that value in
    // the default layout.
    answer = mrYes;
    reset->trigger();
    EXPECT_EQ(preview().getPosition().left, arranged.left);
    EXPECT_EQ(WindowLayoutManager()->getDefaultLayout().windowPositions[TAppWindowPositions::preview].left,
              arranged.left);
}

TEST_F(MainFormViewMenuTest, ATileSetInTheLayoutStaysHiddenWithoutATileMapProject)
{
    runStartUp();
    // A plain tooling form takes the tile palette's place in the layout, so the test can watch its
    // visibility directly.
    TToolingForm tileSet(form.get());
    // The lookup replaces only the tile palette entry and leaves the other windows as
    // FindLayoutWindows reports them. It refers to the local tileSet, so it must be removed before
    // the test ends.
    workspaces().setWindowsLookup([this, &tileSet] {
        TLayoutWindows windows = FindLayoutWindows(form.get());
        windows[TAppWindowPositions::tilePalette] = &tileSet;
        return windows;
    });
    TAppWindowPositions positions = workspaces().collectWindowPositions();
    positions[TAppWindowPositions::tilePalette] =
        TWindowPositionSettings{TWindowState::wsNormal, 100, 100, 200, 200, false, true};
    workspaces().applyWindowPositions(positions);
    EXPECT_FALSE(tileSet.isVisible());

    TProject* project = ProjectManager()->createNewProject(32, 32, 1, false, false);
    project->projectType = ptTileMap;
    form->switchProject(project, false);
    // The very same positions are applied a second time; only the current project's type has
    // changed, so that type decides whether the window shows.
    workspaces().applyWindowPositions(positions);
    EXPECT_TRUE(tileSet.isVisible());
    workspaces().setWindowsLookup({});
}

TEST_F(MainFormViewMenuTest, MainWindowOffersLinesInsideItsWorkSpaceForSnapping)
{
    const QRect area = WorkSpaceScreenRect(*form);
    ASSERT_FALSE(area.isEmpty());
    struct TCase
    {
        TBaseForm::TFormSide side;
        TRectangle expected;
    };
    // Each side is offered the line near the opposite edge of the work space, one pixel inside.
    // For an area with top 100 and bottom 767, a top side gets y = 766 and a bottom side y = 101.
    // The lines take their length from the whole form, not from the area.
    const TCase cases[] = {
        {TBaseForm::fsTop, TRectangle::fromValues(area.left(), area.bottom() - 1, form->width(), 1)},
        {TBaseForm::fsBottom, TRectangle::fromValues(area.left(), area.top() + 1, form->width(), 1)},
        {TBaseForm::fsLeft, TRectangle::fromValues(area.right() - 1, area.top(), 1, form->height())},
        {TBaseForm::fsRight, TRectangle::fromValues(area.left() + 1, area.top(), 1, form->height())},
    };
    for (const TCase& entry : cases) {
        const TRectangle line = form->getSnapToArea(entry.side);
        EXPECT_EQ(line.left, entry.expected.left) << entry.side;
        EXPECT_EQ(line.top, entry.expected.top) << entry.side;
        EXPECT_EQ(line.width, entry.expected.width) << entry.side;
        EXPECT_EQ(line.height, entry.expected.height) << entry.side;
    }
    // A hidden main window offers nothing to snap to, which shows as an empty rectangle.
    form->hide();
    EXPECT_TRUE(form->getSnapToArea(TBaseForm::fsTop).isEmpty());
}

TEST(ProjectLayoutNameTest, OwnLayoutFirstThenTheProjectTypesThenTheSelected)
{
    TWindowLayoutManager manager;
    // Only the names matter to the choice, so the layouts carry default positions.
    manager.add(QStringLiteral("Own"), TAppWindowPositions());
    manager.add(QStringLiteral("Tiles"), TAppWindowPositions());
    manager.add(QStringLiteral("Font"), TAppWindowPositions());
    manager.setSelectedLayoutName(QStringLiteral("Font"));
    struct TCase
    {
        const char* own;
        TProjectType type;
        const char* tileMapLayout;
        const char* fontLayout;
        const char* expected;
    };
    // In the second row the project names Gone, which the manager does not have, so its tile map
    // type leads to Tiles. In the third the project names none and its font type leads to Own. The
    // last two find no usable layout by either way and end at the selected Font.
    const TCase cases[] = {
        {"Own", ptTileMap, "Tiles", "Font", "Own"},
        {"Gone", ptTileMap, "Tiles", "", "Tiles"},
        {"", ptBitmapFont, "Tiles", "Own", "Own"},
        // A type's layout that no longer exists, or the other type's: the selected one.
        {"", ptTileMap, "Gone", "Own", "Font"},
        {"", ptUnspecified, "Tiles", "Own", "Font"},
    };
    for (const TCase& entry : cases) {
        TProject project;
        project.setWindowLayoutName(QString::fromLatin1(entry.own));
        project.projectType = entry.type;
        manager.setTileMapProjectLayoutName(QString::fromLatin1(entry.tileMapLayout));
        manager.setFontProjectLayoutName(QString::fromLatin1(entry.fontLayout));
        EXPECT_EQ(ProjectLayoutName(manager, project), QString::fromLatin1(entry.expected)) << entry.own;
    }
}

TEST_F(MainFormViewMenuTest, SwitchingToAProjectWithItsOwnLayoutAppliesIt)
{
    runStartUp();
    TWindowLayoutManager& manager = *WindowLayoutManager();
    TAppWindowPositions painting = workspaces().collectWindowPositions();
    // The preview's visibility is the sign to watch: the default layout shows it, Painting hides
    // it.
    painting[TAppWindowPositions::preview].visible = false;
    manager.add(QStringLiteral("Painting"), painting);
    TProject* plain = ProjectManager()->createNewProject(32, 32, 1, false, false);
    TProject* own = ProjectManager()->createNewProject(32, 32, 1, false, false);
    own->setWindowLayoutName(QStringLiteral("Painting"));

    form->switchProject(plain, false);
    EXPECT_TRUE(manager.isDefaultActive());
    EXPECT_TRUE(preview().isVisible());
    form->switchProject(own, false);
    EXPECT_EQ(manager.selectedLayoutName(), QStringLiteral("Painting"));
    EXPECT_FALSE(preview().isVisible());
    EXPECT_TRUE(form->menuAction(QStringLiteral("miUseWindowLayout2"))->isChecked());

    // Back to a project without a layout of its own: the selected one stays as the user left it.
    preview().show();
    // Painting is still selected and would hide the preview, so a preview that stays visible
    // proves that the switch did not apply the layout again.
    form->switchProject(plain, false);
    EXPECT_EQ(manager.selectedLayoutName(), QStringLiteral("Painting"));
    EXPECT_TRUE(preview().isVisible());
    // A forced refresh of the same project keeps the windows where they are.
    preview().hide();
    // The default layout would show the preview, so if the forced refresh applied the project's
    // layout, the preview hidden just before would reappear.
    plain->setWindowLayoutName(TWindowLayoutManager::getDefaultLayoutName());
    form->switchProject(plain, true);
    EXPECT_FALSE(preview().isVisible());
}

TEST_F(MainFormViewMenuTest, SeeThroughCanvasKeysTheWorkSpaceOrHidesTheWindowsBehindTheFullScreen)
{
    // The presets are global and outlive the fixture, so the value is kept and put back at the
    // end; tests that run later then meet the setting they would have had.
    const bool stored = AppPresets.semiTransparentCanvas;
    AppPresets.semiTransparentCanvas = false;
    TProject* project = ProjectManager()->createNewProject(32, 32, 1, false, false);
    form->switchProject(project, false);
    EXPECT_FALSE(form->testAttribute(Qt::WA_TranslucentBackground));

    form->menuAction(QStringLiteral("shortCutToggleCanvasWindowTransparency"))->trigger();
    ASSERT_TRUE(AppPresets.semiTransparentCanvas);
    EXPECT_TRUE(form->testAttribute(Qt::WA_TranslucentBackground));
    // The work window turns partly see-through while the main window itself is not fully
    // transparent; complete vanishing is kept for the full-screen case below.
    EXPECT_LT(form->workWindow()->windowOpacity(), 1.0);
    EXPECT_FALSE(form->isFullyTransparent());

    // The full-screen window shows the canvas: the work space is no longer
    // keyed, and the main and tool windows vanish until it closes.
    form->toggleFullScreen();
    ASSERT_NE(FullScreenMagnifyWindow(), nullptr);
    EXPECT_FALSE(form->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(form->isFullyTransparent());
    EXPECT_TRUE(preview().isFullyTransparent());
    EXPECT_TRUE(form->workWindow()->isFullyTransparent());
    // The second toggle closes the full-screen window and must restore the state from before: the
    // work space keyed again and the windows back.
    form->toggleFullScreen();
    ASSERT_EQ(FullScreenMagnifyWindow(), nullptr);
    EXPECT_TRUE(form->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(form->isFullyTransparent());
    EXPECT_FALSE(preview().isFullyTransparent());

    // Without a current project nothing shows through.
    form->switchProject(nullptr, false);
    // The preset is still on at this point, so the attribute can only have gone because the
    // project did.
    EXPECT_FALSE(form->testAttribute(Qt::WA_TranslucentBackground));
    AppPresets.semiTransparentCanvas = stored;
}
