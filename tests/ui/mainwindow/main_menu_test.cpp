/*
 * Checks the main menu built from its table of rows, then two helpers that work on menus.
 * TMainMenu turns MainMenuRows into nested menus on a bar and hands out actions and menus by
 * object name, and the tests compare that result with the table and press its keys.
 * TMenuStateController disables a menu tree and later restores the states it remembered, so its
 * tests depend on the order of lock, change and unlock. TMenuBarLayoutBatch holds back the bar's
 * layout until its scope ends, which is judged against a second window changed without it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_bar_layout_batch.h"
#include "ui/mainwindow/menu_state_controller.h"

TEST(MainMenu, BuildsEveryRowWithItsShortcutGroupAndTag)
{
    QWidget window;
    QMenuBar bar;
    const TMainMenu menu(&bar, &window);
    for (const TMainMenuRow& row : MainMenuRows()) {
        // Separator rows have the caption "-" and no shortcut, group or tag of interest here;
        // their places are checked by the test of the table order.
        if (qstrcmp(row.caption, "-") == 0)
            continue;
        QAction* action = menu.action(QString::fromLatin1(row.objectName));
        ASSERT_NE(action, nullptr) << row.objectName;
        EXPECT_EQ(action->property(MenuTagProperty).toInt(), row.tag) << row.objectName;
        EXPECT_EQ(action->property(MenuGroupIndexProperty).toInt(), row.groupIndex) << row.objectName;
    }
    EXPECT_EQ(menu.action(QStringLiteral("miSaveProject"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(menu.action(QStringLiteral("miCloseProject"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+W")));
    // Submenus hold their rows: "Create..." sits in "New Project" under "File".
    EXPECT_TRUE(menu.menu(QStringLiteral("miNewProject"))->actions().contains(menu.action(QStringLiteral("miCreateProject"))));
    // A menu lists a submenu through its menuAction, so that is what to look for among the actions
    // of "File".
    EXPECT_TRUE(menu.menu(QStringLiteral("miFile"))->actions().contains(menu.menu(QStringLiteral("miNewProject"))->menuAction()));
}

// Each menu, the bar included, lists its rows in table order: items,
// separators and submenus alike.
TEST(MainMenu, EveryMenuListsItsRowsInTableOrder)
{
    QWidget window;
    QMenuBar bar;
    const TMainMenu menu(&bar, &window);
    QHash<QString, QStringList> expected;
    QStringList open;
    for (const TMainMenuRow& row : MainMenuRows()) {
        // The list holds the names on the path down to the current row. Cutting it to the row's
        // depth drops finished branches, so its last name is the menu holding the row. At
        // miCreateProject, depth 2, it holds miFile and miNewProject; a following row of depth 1
        // cuts it to miFile. This needs a depth that grows by at most one per row.
        open.resize(row.depth);
        const QString holder = row.depth == 0 ? QStringLiteral("bar") : open.back();
        expected[holder].append(QString::fromLatin1(row.objectName));
        open.append(QString::fromLatin1(row.objectName));
    }
    const auto namesOf = [](const QList<QAction*>& actions) {
        QStringList names;
        for (const QAction* action : actions)
            names.append(action->objectName());
        return names;
    };
    // take() also removes the bar's entry, which leaves only names that menu.menu() can look up in
    // the loop. Rows without rows beneath them have no entry, so they are not expected to be
    // menus.
    EXPECT_EQ(namesOf(bar.actions()), expected.take(QStringLiteral("bar")));
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QMenu* holder = menu.menu(it.key());
        ASSERT_NE(holder, nullptr) << it.key().toStdString();
        EXPECT_EQ(namesOf(holder->actions()), it.value()) << it.key().toStdString();
    }
}

// A key given while its item is disabled works once the item is enabled,
// also where several items share it and only one of them is enabled.
TEST(MainMenu, KeysOfItemsEnabledAfterwardsTriggerThem)
{
    QWidget window;
    QMenuBar bar;
    const TMainMenu menu(&bar, &window);
    QAction* copyBrush = menu.action(QStringLiteral("miCopyBrush"));
    // The test means something only while the two items really share their key.
    ASSERT_EQ(copyBrush->shortcut(), menu.action(QStringLiteral("miCopyMerged"))->shortcut());
    int triggered = 0;
    QObject::connect(copyBrush, &QAction::triggered, [&triggered] { ++triggered; });
    // Items start disabled. Enabling just this one leaves a single candidate for the key; with two
    // enabled, Qt would report an ambiguous shortcut and trigger neither.
    copyBrush->setEnabled(true);
    window.show();
    // Qt delivers a shortcut only in the active window, so the key has to wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, 1);
}

TEST(MainMenu, ItemsSitInTheirMenusWithTheirCaptionsAndKeysDoubledKeysIncluded)
{
    QWidget window;
    QMenuBar bar;
    const TMainMenu menu(&bar, &window);
    struct TCase
    {
        const char* menu;
        const char* item;
        const char* caption;
        const char* key;
    };
    // Ctrl+Shift+C and Shift+X each appear twice on purpose: a key given to two items must stay on
    // both. An empty key stands for an item without a shortcut.
    const TCase cases[] = {
        {"miColors", "miEditGradients", "Gradients...", "Q"},
        {"miEdit", "miCopyMerged", "Copy merged", "Ctrl+Shift+C"},
        {"miEdit", "miCopyBrush", "Copy Brush", "Ctrl+Shift+C"},
        {"miFlipFrames", "miFlipFramesHorizontal", "Horizontal", "Shift+X"},
        {"miDoubleBrush", "miDoubleBrushSizeX", "X", "Shift+X"},
        {"miAnimationImportExport", "miLoadAnimationAsSingleImages", "Append single Images...", "Shift+L"},
        {"miRotateCanvas", "miRotateCanvas90Cw", "90\u00b0 CW", ""},
        {"miEnableStereoDrawing", "miEnableStereoDrawingCopy", "Copy", "Ctrl+Alt+U"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.item);
        QAction* action = menu.action(QString::fromLatin1(c.item));
        ASSERT_NE(action, nullptr);
        EXPECT_TRUE(menu.menu(QString::fromLatin1(c.menu))->actions().contains(action));
        // Captions are read as UTF-8 because one of them contains a degree sign, which Latin-1
        // decoding of those bytes would garble.
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.key)));
    }
}

TEST(MainMenu, OtherShortcutsIsHiddenButItsKeysBelongToTheWindow)
{
    QWidget window;
    QMenuBar bar;
    const TMainMenu menu(&bar, &window);
    QAction* hidden = menu.action(QStringLiteral("miOtherShortcuts"));
    EXPECT_EQ(hidden->property(MenuTagProperty).toInt(), 1);
    EXPECT_FALSE(hidden->isVisible());
    QAction* zoom = menu.action(QStringLiteral("shortCutTemporaryRelativeZoomTool"));
    EXPECT_EQ(zoom->shortcut(), QKeySequence(QStringLiteral("Ctrl+Space")));
    // An action added to the window itself has a place to receive its key that does not depend on
    // the hidden menu.
    EXPECT_TRUE(window.actions().contains(zoom));
    // Items start disabled until the window connects their command.
    EXPECT_FALSE(menu.action(QStringLiteral("miPrint"))->isEnabled());
}

// A key the menu gives to several commands of one group asks on its first
// press which of them keeps it: each choice tells what its command does.
TEST(MainMenu, CommandsSharingADefaultKeyAreDescribedWhenTheUserChoosesOne)
{
    QTemporaryDir noLanguageFile;
    // The folder is empty, so the hints have to be found without a language file.
    InitializeTextResources(noLanguageFile.path());
    {
        // The inner block destroys the dialog, the menu and the window before the text resources
        // are torn down.
        QWidget window;
        QMenuBar bar;
        const TMainMenu menu(&bar, &window);
        TKeyboardShortcuts table;
        TMenuShortcuts::loadFromMenu(table, &bar);
        // duplicates() yields records, so a key shared by two commands turns up twice. The set
        // makes the loop open one dialog per key.
        QSet<TShortCut> keys;
        for (const TKeyboardShortcut& record : table.duplicates())
            keys.insert(record.shortCut);
        // Without a shared key the loop below would check nothing and still pass.
        ASSERT_FALSE(keys.isEmpty());
        for (const TShortCut key : keys) {
            SCOPED_TRACE(ShortCutToTextLocalized(key).toStdString());
            TDlgChooseDuplicatedKeyboardShortcut dialog;
            dialog.setMainShortcut(key);
            dialog.setCurrentShortCuts(&table);
            // show() returns at once, unlike exec(), so the choices can be inspected while the
            // dialog is open.
            dialog.show();
            ASSERT_GE(dialog.choices().size(), 2U);
            for (size_t i = 0; i < dialog.choices().size(); ++i) {
                SCOPED_TRACE(dialog.choiceButton(i)->text().toStdString());
                EXPECT_EQ(dialog.choiceHint(i)->text(), dialog.choices()[i].hint);
                EXPECT_FALSE(dialog.choices()[i].hint.isEmpty());
            }
        }
    }
    TearDownTextResources();
}

TEST(MenuStateController, LockingTwiceAndUnlockingOnceRestoresTheStatesBeforeTheFirstLock)
{
    QMenu menu;
    QAction* enabled = menu.addAction(QStringLiteral("on"));
    QAction* disabled = menu.addAction(QStringLiteral("off"));
    // One item is off before the lock, so that restoring can be told from simply enabling
    // everything.
    disabled->setEnabled(false);
    QMenu* sub = menu.addMenu(QStringLiteral("sub"));
    QAction* inner = sub->addAction(QStringLiteral("inner"));

    TMenuStateController controller;
    // The lock also reaches items inside submenus.
    controller.lock(&menu);
    EXPECT_FALSE(enabled->isEnabled());
    EXPECT_FALSE(inner->isEnabled());
    // A second lock must not remember the disabled states as the ones to restore.
    controller.lock(&menu);
    // Locks are not counted: one unlock ends both and brings back the states of the first.
    controller.unlock(&menu);
    EXPECT_TRUE(enabled->isEnabled());
    EXPECT_FALSE(disabled->isEnabled());
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_TRUE(sub->menuAction()->isEnabled());
    // Unlocking again changes nothing.
    enabled->setEnabled(false);
    controller.unlock(&menu);
    EXPECT_FALSE(enabled->isEnabled());
}

TEST(MenuStateController, ChangesMadeWhileLockedComeBackAsAnUnlockAndALockWouldLeaveThem)
{
    QMenu menu;
    QAction* kept = menu.addAction(QStringLiteral("kept"));
    QAction* changed = menu.addAction(QStringLiteral("changed"));
    QAction* enabledMeanwhile = menu.addAction(QStringLiteral("enabled meanwhile"));
    enabledMeanwhile->setEnabled(false);
    QAction outside(QStringLiteral("outside"));

    TMenuStateController controller;
    // Without a lock there is no state to replace, so the call is refused and has no later effect:
    // the item comes back enabled at the end.
    EXPECT_FALSE(controller.setStateToRestore(kept, false));
    controller.lock(&menu);
    // Replaces the remembered state only. The item stays disabled now, and the unlock leaves it
    // that way instead of enabling it.
    EXPECT_TRUE(controller.setStateToRestore(changed, false));
    // An action the locked menu does not hold has no remembered state either.
    EXPECT_FALSE(controller.setStateToRestore(&outside, false));
    EXPECT_FALSE(changed->isEnabled());
    // An item enabled behind the lock's back, one added after it.
    enabledMeanwhile->setEnabled(true);
    QAction* added = menu.addAction(QStringLiteral("added"));
    // Disables everything again without forgetting the first lock. The item switched on meanwhile
    // keeps its remembered "disabled", while the new item is taken in as enabled, the state it was
    // added with.
    controller.relock(&menu);
    for (QAction* action : {kept, changed, enabledMeanwhile, added})
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    controller.unlock(&menu);
    EXPECT_TRUE(kept->isEnabled());
    EXPECT_FALSE(changed->isEnabled());
    EXPECT_FALSE(enabledMeanwhile->isEnabled());
    EXPECT_TRUE(added->isEnabled());
}

// The shown bar lays out only as the batch ends, and then as the same
// changes would have left it without the batch.
TEST(MenuBarLayoutBatch, TheBarLaysOutAtTheEndAsWithoutTheBatch)
{
    const auto build = [](QMainWindow& window) {
        for (const char* caption : {"&File", "&Edit", "&View"})
            window.menuBar()->addMenu(QString::fromLatin1(caption));
        window.show();
    };
    // The longer first caption pushes the later items to the right, so the rectangle of the last
    // item shows whether a layout has taken place.
    const auto change = [](QMenuBar* bar) {
        bar->actions().constFirst()->setText(QStringLiteral("&A much longer caption"));
        for (QAction* item : bar->actions())
            item->setEnabled(false);
    };
    QMainWindow plain;
    QMainWindow batched;
    build(plain);
    build(batched);
    // Item rectangles mean something only in a shown bar, so both windows have to be on screen
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain) && QTest::qWaitForWindowExposed(&batched));
    QMenuBar* bar = batched.menuBar();
    const QRect lastBefore = bar->actionGeometry(bar->actions().constLast());

    change(plain.menuBar());
    {
        // The batch ends with this block; the layout it held back follows as the object is
        // destroyed.
        TMenuBarLayoutBatch batch(bar);
        change(bar);
        // The caption is already the long one, yet the last item still has its old rectangle.
        EXPECT_EQ(bar->actionGeometry(bar->actions().constLast()), lastBefore);
    }
    for (qsizetype i = 0; i < bar->actions().size(); ++i) {
        EXPECT_EQ(bar->actionGeometry(bar->actions()[i]), plain.menuBar()->actionGeometry(plain.menuBar()->actions()[i]))
            << i;
        EXPECT_FALSE(bar->actions()[i]->isEnabled());
    }
    // Confirms that the changes do move the last item, without which the check inside the batch
    // would prove nothing.
    EXPECT_NE(bar->actionGeometry(bar->actions().constLast()), lastBefore);
}
