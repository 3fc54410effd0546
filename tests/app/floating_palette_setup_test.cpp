// The palette window as start-up makes it: right after the main window, in
// the tool windows and the layouts, shown by its View item, reached by the
// tools and by its area key, its keys handed to the main window while it is
// active, and its settings stored when the program ends.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTabWidget>

#include "app/floating_palette_setup.h"
#include "app/main_window_setup.h"
#include "core/app_event_queue.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "model/color/color_table.h"
#include "projectio/project_manager.h"
#include "tools/framework/tool_host.h"
#include "ui/common/tooling_form.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/floating_palette.h"

#include "main_form_test_support.h"

namespace {

// Builds the main window through CreateMainWindow, so the tests look at the palette that start-up
// made and not at one of their own. SetUp keeps the main window in `form` and runs one idle pass;
// each test then fetches the palette with FloatingPalette() and works on it through menu actions,
// tool host calls or key presses. A test that needs a project switches the form to it and drains
// the event queue before it shows the palette. Destroying `form` ends the palette as well, which
// the last test relies on.
class FloatingPaletteSetupTest : public MainFormFixture
{
protected:
    bool createsFormInSetUp() const override { return false; }
    void SetUp() override
    {
        MainFormFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-prepared fixture.
        if (HasFatalFailure())
            return;
        form = CreateMainWindow(plainStart());
        form->appOnIdle();
    }
};

TEST_F(FloatingPaletteSetupTest, TheWindowFollowsTheMainWindowIntoTheToolWindowsAndLayouts)
{
    TDlgFloatingPalette* palette = FloatingPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->parentWidget(), form.get());
    EXPECT_TRUE(ToolingForms().contains(palette));
    EXPECT_EQ(FindLayoutWindows(form.get())[TAppWindowPositions::floatingPalette], palette);

    QAction* show = form->menuAction(QStringLiteral("miShowPaletteWindow"));
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isEnabled());
    // The starting visibility is taken as it comes: one trigger has to flip it, and a second one
    // brings the window back if the first has hidden it.
    const bool shown = palette->isVisible();
    show->trigger();
    EXPECT_NE(palette->isVisible(), shown);
    if (!palette->isVisible())
        show->trigger();
    ASSERT_TRUE(palette->isVisible());

    // The area key runs from the main window.
    const bool editArea = palette->editAreaShown();
    form->menuAction(QStringLiteral("shortCutToggleSelectEditColorArea"))->trigger();
    EXPECT_NE(palette->editAreaShown(), editArea);
}

TEST_F(FloatingPaletteSetupTest, ToolsReachTheWindowAndItsKeysGoToTheMainWindowWhileActive)
{
    TDlgFloatingPalette* palette = FloatingPalette();
    ASSERT_NE(palette, nullptr);
    form->switchProject(ProjectManager()->createNewProject(8, 8, 1, false, false), false);
    AppEventQueue()->processQueuedEvents();
    palette->show();

    // The call names no window, so the tool host has to find the palette itself. Choosing colour 5
    // must bring the edit page to the front as well as select entry 5 in the grid.
    ToolHostSelectPaletteColor(5, true);
    EXPECT_EQ(palette->pages()->currentIndex(), TDlgFloatingPalette::pgEdit);
    EXPECT_TRUE(palette->grid().getBooleanSelection()[5]);
    ToolHostEnsureStencilTab();
    EXPECT_EQ(palette->pages()->currentIndex(), TDlgFloatingPalette::pgStencil);

    TMenuShortcutDispatcher* dispatcher = TMenuShortcutDispatcher::of(form.get());
    ASSERT_NE(dispatcher, nullptr);
    // The stencil page was left in front, so the edit page is chosen again before activate() and
    // its keys are the ones checked.
    palette->pages()->setCurrentIndex(TDlgFloatingPalette::pgEdit);
    palette->activate();
    // The edit page's Flip key (X) now belongs to the window.
    const QAction* flip = palette->findAction(QStringLiteral("ActionFlipColors"));
    EXPECT_EQ(flip->shortcut(), QKeySequence(Qt::Key_X));
    // The dispatcher holds keys as TShortCut values; plain X is the letter's code with no modifier
    // bits.
    EXPECT_TRUE(dispatcher->windowSpecificShortcuts().contains(TShortCut('X')));
}

// The main menu's Undo shares the key; in the window it is the window's own.
TEST_F(FloatingPaletteSetupTest, CtrlZInTheActiveWindowUndoesItsStep)
{
    TDlgFloatingPalette* palette = FloatingPalette();
    ASSERT_NE(palette, nullptr);
    TProject* project = ProjectManager()->createNewProject(8, 8, 1, false, false);
    form->switchProject(project, false);
    AppEventQueue()->processQueuedEvents();
    palette->show();
    palette->activateWindow();
    palette->activate();
    // Qt matches shortcuts against the active window, and a test platform need not grant
    // activateWindow(), so the palette is made active directly.
    QApplication::setActiveWindow(palette);
    const TRGBTableEntry before = palette->currentPalette().getColorEntry(static_cast<uint8_t>(palette->grid().getForegroundColor()));
    // The new value has to differ from the old one, or there would be no step to undo: a red of 7
    // becomes 8, any other red becomes 7.
    palette->rgbBar(0)->setValue(before.red == 7 ? 8 : 7);
    palette->finishEditCycle();
    palette->paintBox()->setFocus();
    QTest::keyClick(palette->paintBox(), Qt::Key_Z, Qt::ControlModifier);
    AppEventQueue()->processQueuedEvents();
    EXPECT_EQ(palette->currentPalette().getColorEntry(static_cast<uint8_t>(palette->grid().getForegroundColor())), before);
}

TEST_F(FloatingPaletteSetupTest, SettingsAreStoredWhenTheProgramEnds)
{
    TDlgFloatingPalette* palette = FloatingPalette();
    ASSERT_NE(palette, nullptr);
    palette->optionsMenu()->findChild<QAction*>(QStringLiteral("miAutoCommitMovement"))->setChecked(false);
    // Destroying the main window plays the end of the program. `palette` dangles from here on, so
    // the settings are checked in the store.
    form.reset();
    EXPECT_EQ(FloatingPalette(), nullptr);
    TRegIniFile settings(GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgFloatingPalette"));
    // The default passed here is true, so a value that was not stored would read as true and fail
    // the test.
    EXPECT_FALSE(settings.ReadBool(QStringLiteral("settings"), QStringLiteral("autoCommitMovement"), true));
}

} // namespace
