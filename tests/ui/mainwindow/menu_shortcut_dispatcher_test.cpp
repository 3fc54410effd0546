// Keys pressed in a small main window with a real menu bar and shortcut
// table: which reach their menu command, which reach the focused control,
// the duplicate chooser, menus rebuilt or freed by a click, the borrowed
// temporary key and the menu key while a shortcut uses it.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "base/shortcut_text.h"
#include "core/keyboard_shortcuts.h"
#include "core/settings_store.h"
#include "platform/gui/key_state.h"
#include "support/modal_dialog_answer.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/common/window_layout_manager.h"
#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

namespace {

// Gives the tests a shown window with a menu bar, a shortcut table loaded from it, five controls
// that treat keys differently, and the dispatcher under test. Items count their runs by object
// name in `runs`, so a test presses a key and reads there what ran. The table behind
// KeyboardShortcuts() is global and is made anew for each test.
class MenuShortcutDispatchTest : public ::testing::Test
{
protected:
    static constexpr TShortCut KeyM = 'M';

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Settings go to a temporary folder, so a test neither reads nor changes the user's own.
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
        InitializeKeyboardShortcuts();
        // The dispatcher runs no command before the application counts as initialized.
        SetApplicationInitialized(true);

        QMenuBar* bar = window.menuBar();
        QMenu* file = menu(bar->addMenu(QStringLiteral("&File")), "miFile");
        item(file, "miSaveProject", "Save Project", "Ctrl+S");
        item(file, "miSelectAll", "Select All", "Ctrl+A");
        recent = menu(file->addMenu(QStringLiteral("Recent Files")), "miRecentFiles");
        // Rebuilt each time it opens, as the recent-files menu is.
        QObject::connect(recent, &QMenu::aboutToShow, recent, [this] {
            recent->clear();
            item(recent, "miReopen", "Reopen", "F5");
            ++rebuilds;
        });
        // Raising the signal by hand fills the menu for the first time, so that loading the table
        // below finds "Reopen" and its F5. The counter is then reset to count only what a test
        // causes.
        recent->aboutToShow();
        rebuilds = 0;
        QMenu* colors = menu(bar->addMenu(QStringLiteral("&Colors")), "miColors");
        item(colors, "miCountColors", "Count Colors");
        QMenu* other = menu(bar->addMenu(QStringLiteral("Other Shortcuts")), "miOtherShortcuts");
        other->menuAction()->setProperty("tag", 1);
        other->menuAction()->setVisible(false);
        // The two tools share M on purpose: this is the duplicate the chooser has to settle.
        item(other, "shortCutRectangularSelection", "Rectangular Select Tool", "M");
        item(other, "shortCutZoomTool", "Zoom Tool", "M");
        // Alt+C is also the mnemonic of "&Colors".
        item(other, "shortCutBrushHandleCenter", "Brush Handle Center", "Alt+C");
        item(other, "shortCutIncreaseBrushSize", "Increase Brush Size", "]");
        item(other, "shortCutSpaceCommand", "Space Command", "Space");
        item(other, "shortCutFindMe", "Command without Key");
        // Loading comes after the items are made, because the table takes its names and keys from
        // the menus as they stand at this moment.
        TMenuShortcuts::loadFromMenu(*KeyboardShortcuts(), bar);

        auto* central = new QWidget(&window);
        auto* layout = new QVBoxLayout(central);
        list = new QListWidget(central);
        // Ctrl+A selects both entries in this mode, which makes the list box a witness for keys
        // that no command took.
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->addItems({QStringLiteral("a"), QStringLiteral("b")});
        edit = new QLineEdit(QStringLiteral("text"), central);
        button = new QPushButton(QStringLiteral("Button"), central);
        spin = new QSpinBox(central);
        spin->setRange(1, 1000);
        spin->setValue(120);
        // Takes the focus by click only, as the canvas views do.
        canvas = new QWidget(central);
        canvas->setFocusPolicy(Qt::ClickFocus);
        canvas->setMinimumSize(50, 50);
        for (QWidget* control : {static_cast<QWidget*>(list), static_cast<QWidget*>(edit),
                                 static_cast<QWidget*>(button), static_cast<QWidget*>(spin), canvas})
            layout->addWidget(control);
        window.setCentralWidget(central);
        dispatcher = InstallMenuShortcutDispatcher(&window, bar);
        window.show();
        QApplication::setActiveWindow(&window);
        // Key handling depends on the active window and the focus, so no test may start before the
        // window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // The window and its dispatcher are members and outlive this call. Clearing the flag first
        // keeps keys from running commands while the table goes away.
        SetApplicationInitialized(false);
        TearDownKeyboardShortcuts();
    }

    // The menu and its action get the same name because they are looked up separately: findChild
    // for a QMenu finds the one, action() the other.
    QMenu* menu(QMenu* created, const char* name)
    {
        created->setObjectName(QString::fromLatin1(name));
        created->menuAction()->setObjectName(QString::fromLatin1(name));
        return created;
    }
    QAction* item(QMenu* parent, const char* name, const char* caption, const char* key = "")
    {
        QAction* action = parent->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        // The window holds every item, as the main window does, so Qt's own
        // shortcut handling would see them.
        window.addAction(action);
        // The name is captured, not the action, because a command may free its own item; the
        // counter then still has a valid key.
        const QString command = action->objectName();
        QObject::connect(action, &QAction::triggered, &window, [this, command] { ++runs[command]; });
        return action;
    }
    // Searches anew on each call. A kept pointer would dangle once "Recent Files" has rebuilt its
    // items.
    QAction* action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
    // Reads the key from the shortcut table; the action's own shortcut is a second copy that the
    // tests check separately.
    TShortCut current(const char* name) const
    {
        return KeyboardShortcuts()->findByName(QString::fromLatin1(name)).shortCut;
    }
    void focus(QWidget* control)
    {
        control->setFocus();
        // A failure here ends only this helper, not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([control] { return control->hasFocus(); }, 5000));
    }

    QTemporaryDir folder;
    QMainWindow window;
    QMenu* recent = nullptr;
    QListWidget* list = nullptr;
    QLineEdit* edit = nullptr;
    QPushButton* button = nullptr;
    QSpinBox* spin = nullptr;
    QWidget* canvas = nullptr;
    TMenuShortcutDispatcher* dispatcher = nullptr;
    // Runs per object name; a command that has not run reads as 0.
    QHash<QString, int> runs;
    int rebuilds = 0;
};

TEST_F(MenuShortcutDispatchTest, AKeyRunsItsCommandUnlessTheItemOrAMenuAboveItIsDisabled)
{
    struct Case
    {
        const char* what;
        bool itemEnabled;
        bool menuEnabled;
        bool runs;
    };
    const Case cases[] = {
        {"enabled", true, true, true},
        {"item disabled", false, true, false},
        {"File menu disabled", true, false, false},
    };
    focus(list);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runs.clear();
        // The case before may have left both entries selected, which would falsify the count of
        // selected items.
        list->clearSelection();
        action("miSelectAll")->setEnabled(c.itemEnabled);
        // In the last case the item itself stays enabled and only the menu above it is off, which
        // must be enough to block the key.
        action("miFile")->setEnabled(c.menuEnabled);
        QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(runs.value("miSelectAll"), c.runs ? 1 : 0);
        // A key no command takes goes on to the list box, which selects all.
        EXPECT_EQ(list->selectedItems().size(), c.runs ? 0 : 2);
    }
}

TEST_F(MenuShortcutDispatchTest, EditFieldsAndTabNavigationKeepTheirKeys)
{
    // An edit field keeps the keys it edits with; the others run commands.
    focus(edit);
    // Starts without a selection, so that "text" being selected afterwards is the work of Ctrl+A.
    edit->deselect();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSelectAll"), 0);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("text"));
    // M belongs to two commands, but typed into the field it is a letter.
    QTest::keyClick(edit, Qt::Key_M);
    // Leaves time for a chooser to open in case one had been queued for later.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The whole text was still selected from Ctrl+A, so the typed letter replaces it instead of
    // being appended.
    EXPECT_EQ(edit->text(), QStringLiteral("m"));
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSaveProject"), 1);
    // A number field (the frame delay) alike.
    focus(spin);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    // The spin box edits through a line edit inside it, and that is where the selection shows.
    EXPECT_EQ(spin->findChild<QLineEdit*>()->selectedText(), QStringLiteral("120"));
    QTest::keyClick(spin, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSelectAll"), 0);
    // One run came from the line edit above and one from the spin box.
    EXPECT_EQ(runs.value("miSaveProject"), 2);

    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    focus(button);
    // The push button can be reached by Tab, so Space belongs to it: it is clicked once and the
    // command on the same key stays silent.
    QTest::keyClick(button, Qt::Key_Space);
    EXPECT_EQ(runs.value("shortCutSpaceCommand"), 0);
    EXPECT_EQ(clicks, 1);
    // A control outside tab navigation (the canvas) leaves Space to its command.
    focus(canvas);
    QTest::keyClick(canvas, Qt::Key_Space);
    EXPECT_EQ(runs.value("shortCutSpaceCommand"), 1);
}

TEST_F(MenuShortcutDispatchTest, AKeyThatRunsACommandIsNotTakenByTheMenuMnemonic)
{
    focus(canvas);
    QTest::keyClick(canvas, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(runs.value("shortCutBrushHandleCenter"), 1);
    // An open "Colors" menu would be the active popup, so null means that the mnemonic did not act
    // as well.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // The item's own QAction shortcut ran nothing besides.
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    // Exactly one run: the key has two possible routes, the dispatcher and Qt's own shortcut, and
    // only one may fire.
    EXPECT_EQ(runs.value("miSaveProject"), 1);

    // A command that does not apply at the moment keeps its key: the key
    // runs nothing and opens no menu either.
    QAction* center = action("shortCutBrushHandleCenter");
    // The property marks an item that has a command and is disabled merely for now. Its key is
    // swallowed, unlike that of the disabled "Select All" in the first test, which lacks the
    // property and lets the key go on to the list box.
    center->setProperty(HasCommandProperty, true);
    center->setEnabled(false);
    QTest::keyClick(canvas, Qt::Key_C, Qt::AltModifier);
    // Still the one run from the first press.
    EXPECT_EQ(runs.value("shortCutBrushHandleCenter"), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(MenuShortcutDispatchTest, AnItemOfAHiddenSubmenuRunsNoKeyWhileTheHiddenBarMenuRunsItsItems)
{
    QMenu* colors = window.findChild<QMenu*>(QStringLiteral("miColors"));
    // This submenu is added after SetUp loaded the shortcut table, and its key is expected to work
    // all the same.
    QMenu* indices = menu(colors->addMenu(QStringLiteral("Tile Indices")), "miShowTileNumbers");
    item(indices, "miShowAllTileNumbers", "Show All", "Alt+D");
    focus(canvas);
    QTest::keyClick(canvas, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(runs.value("miShowAllTileNumbers"), 1);
    // Hidden, as for a project without tile maps: not offered, not run.
    indices->menuAction()->setVisible(false);
    QTest::keyClick(canvas, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(runs.value("miShowAllTileNumbers"), 1);
    // The keyboard-only commands' menu is hidden from the bar all along.
    QTest::keyClick(canvas, Qt::Key_BracketRight);
    EXPECT_EQ(runs.value("shortCutIncreaseBrushSize"), 1);
}

TEST_F(MenuShortcutDispatchTest, WithTheLeftButtonHeldOnlyTheAllowedKeysWork)
{
    // Created before the press so that it can follow the button going down and up.
    const TKeyStateTracker tracker;
    dispatcher->applyShortcutDefinitions();
    focus(canvas);
    // A press without a release keeps the button down for the two keys that follow.
    QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(canvas, Qt::Key_BracketRight);
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("shortCutIncreaseBrushSize"), 1);
    EXPECT_EQ(runs.value("miSaveProject"), 0);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    // The single run is the one after the release: the key pressed during the hold was dropped,
    // not postponed.
    EXPECT_EQ(runs.value("miSaveProject"), 1);
}

TEST_F(MenuShortcutDispatchTest, ADuplicateKeyAsksWhichCommandKeepsItAndRunsTheChoiceOnce)
{
    struct Case
    {
        const char* what;
        bool ok;
        bool chooseZoom;
    };
    // Cancel comes first because it leaves the duplicate in place for the second case; choosing
    // settles it for good.
    const Case cases[] = {{"cancel", false, false}, {"zoom", true, true}};
    focus(canvas);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        runs.clear();
        ASSERT_TRUE(KeyboardShortcuts()->hasDuplicate(KeyM));
        bool asked = false;
        // Armed before the key is pressed, since the answer has to be ready when the modal dialog
        // opens.
        WhenModalOpen<TDlgChooseDuplicatedKeyboardShortcut>([&](TDlgChooseDuplicatedKeyboardShortcut& dialog) {
            asked = true;
            // The choices start at 0, so index 1 is the zoom tool, the second of the two items
            // with M.
            if (c.chooseZoom)
                dialog.choiceButton(1)->click();
            (c.ok ? dialog.OkBtn : dialog.CancelBtn)->click();
        });
        QTest::keyClick(canvas, Qt::Key_M);
        ASSERT_TRUE(QTest::qWaitFor([&asked] { return asked; }, 3000));
        // The extra wait gives a second run of the chosen command the chance to show up in the
        // count.
        QTest::qWait(50);
        EXPECT_EQ(runs.value("shortCutZoomTool"), c.ok ? 1 : 0);
        EXPECT_EQ(runs.value("shortCutRectangularSelection"), 0);
        EXPECT_EQ(current("shortCutZoomTool"), KeyM);
        // After OK the command not chosen loses its key in the table, where 0 means none, and in
        // its menu item as well. Cancel leaves M with both.
        EXPECT_EQ(current("shortCutRectangularSelection"), c.ok ? 0 : KeyM);
        EXPECT_EQ(action("shortCutRectangularSelection")->shortcut().isEmpty(), c.ok);
    }
    // Settled: the key now runs the zoom tool straight away.
    QTest::keyClick(canvas, Qt::Key_M);
    // One run came from the choice in the last case and one from this press; no dialog is answered
    // here.
    EXPECT_EQ(runs.value("shortCutZoomTool"), 2);
}

TEST_F(MenuShortcutDispatchTest, AMenuRebuiltOrFreedByTheClickIsFollowed)
{
    focus(canvas);
    // Opening "Recent Files" replaces its items: the new "Reopen" runs.
    QTest::keyClick(canvas, Qt::Key_F5);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(runs.value("miReopen"), 1);

    // A command that frees its own item and the menu bar.
    QObject::connect(action("miSaveProject"), &QAction::triggered, &window, [this] { delete window.menuBar(); });
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSaveProject"), 1);
    // The item is gone with the bar, so the same key now finds nothing to run and the count stays
    // at 1.
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSaveProject"), 1);
}

TEST_F(MenuShortcutDispatchTest, RepeatedModifiersAndTheKeysBeforeTheFirstIdleMomentRunNothing)
{
    // Gives the command the bare Ctrl key, whose key code 17 is passed to the calls below.
    action("shortCutFindMe")->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Control));
    // A held modifier keeps repeating; if repeats counted, holding Ctrl would run the command
    // again and again.
    EXPECT_FALSE(dispatcher->isShortCut(17, Qt::ControlModifier, true, canvas));
    SetApplicationInitialized(false);
    // A first press, not a repeat, but the application does not count as initialized yet, so it is
    // refused too.
    EXPECT_FALSE(dispatcher->isShortCut(17, Qt::ControlModifier, false, canvas));
    SetApplicationInitialized(true);
    EXPECT_EQ(runs.value("shortCutFindMe"), 0);
    EXPECT_TRUE(dispatcher->isShortCut(17, Qt::ControlModifier, false, canvas));
    EXPECT_EQ(runs.value("shortCutFindMe"), 1);
    // A lone modifier is remembered under a value of its own for Ctrl.
    EXPECT_EQ(dispatcher->latestShortCutUsed(), ctrlOnlyShortCut);
}

TEST_F(MenuShortcutDispatchTest, AWindowSpecificKeyIsLeftToTheToolWindow)
{
    focus(canvas);
    // A shortcut is the key code combined with modifier bits, here Ctrl and S.
    dispatcher->windowSpecificShortcuts() << TShortCut(ShortCutCtrlBit | 'S');
    QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(runs.value("miSaveProject"), 0);
    // This value in the list stands for all keys at once, so "]" is left alone without being
    // listed.
    dispatcher->windowSpecificShortcuts() = {TMenuShortcutDispatcher::AllShortcuts};
    QTest::keyClick(canvas, Qt::Key_BracketRight);
    EXPECT_EQ(runs.value("shortCutIncreaseBrushSize"), 0);
}

TEST_F(MenuShortcutDispatchTest, TheWorkspaceItemsKeysGoToTheLayouts)
{
    InitializeWindowLayoutManager();
    TWindowLayout layout;
    layout.name = QStringLiteral("Mine");
    // The layout is stored without a key, so the key found below can only come from the menu item.
    WindowLayoutManager()->update(layout);
    QMenu* workspaces = menu(window.menuBar()->addMenu(QStringLiteral("Workspaces")), "miWorkspaces");
    item(workspaces, "miUseWindowLayout1", "Mine", "Ctrl+1");
    // Copies the key of the workspace item into the one layout there is: Ctrl+1 on the item
    // becomes the layout's shortcut.
    dispatcher->applyShortcutDefinitions();
    ASSERT_EQ(WindowLayoutManager()->layouts().size(), 1U);
    EXPECT_EQ(WindowLayoutManager()->layouts()[0].shortCut, TShortCut(ShortCutCtrlBit | '1'));
    TearDownWindowLayoutManager();
}

TEST_F(MenuShortcutDispatchTest, TheTemporaryKeyRunsTheCommandAndIsGoneASecondLater)
{
    focus(canvas);
    const int32_t index = KeyboardShortcuts()->findByName(QStringLiteral("shortCutFindMe")).index;
    QElapsedTimer clock;
    // Started before the call, so the measured time includes the whole delay until the key is
    // taken back.
    clock.start();
    dispatcher->runWithTemporaryShortCut(index);
    // The key is in the table as soon as the call returns, while the command runs later from the
    // event loop.
    EXPECT_EQ(current("shortCutFindMe"), TMenuShortcutDispatcher::TemporaryShortCut);
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs.value("shortCutFindMe") == 1; }, 10000));
    // The command has run but the borrowed key is still there; its removal is a later, separate
    // step.
    EXPECT_EQ(current("shortCutFindMe"), TMenuShortcutDispatcher::TemporaryShortCut);
    ASSERT_TRUE(QTest::qWaitFor([this] { return current("shortCutFindMe") == 0; }, 10000));
    // A timer may fire a little early, never much.
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_TRUE(action("shortCutFindMe")->shortcut().isEmpty());
    // Taking the key away must not run the command again.
    EXPECT_EQ(runs.value("shortCutFindMe"), 1);
}

TEST_F(MenuShortcutDispatchTest, TheMenuKeyOpensNoContextMenuWhileAShortcutUsesIt)
{
    int requests = 0;
    canvas->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(canvas, &QWidget::customContextMenuRequested, [&requests] { ++requests; });
    // The round without the key comes first and shows that the canvas does ask for a menu, so the
    // silence of the second round is due to the shortcut.
    for (const bool menuKeyUsed : {false, true}) {
        SCOPED_TRACE(menuKeyUsed);
        requests = 0;
        // 93 is the key code of the menu key; 0 leaves the command without a key.
        KeyboardShortcuts()->setShortCut(KeyboardShortcuts()->findByName(QStringLiteral("shortCutFindMe")).index,
                                         menuKeyUsed ? 93 : 0);
        // Carries the changed table over to the menu items, so that both hold the same key.
        TMenuShortcuts::storeToMenu(*KeyboardShortcuts(), window.menuBar());
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), canvas->mapToGlobal(QPoint(5, 5)));
        // The event has the keyboard as its reason, as when the menu key is pressed. sendEvent
        // passes it through the event filters and returns when it is handled, so the count can be
        // read at once.
        QApplication::sendEvent(canvas, &event);
        EXPECT_EQ(requests, menuKeyUsed ? 0 : 1);
    }
}

} // namespace
