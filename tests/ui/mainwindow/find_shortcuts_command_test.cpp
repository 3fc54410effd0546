// "Find Shortcuts" with the find window's answer given: the chosen command
// runs once, by click, by its key or by the borrowed key; a key edited in the
// window reaches the menu; a command that is disabled, or under a disabled
// menu, runs nothing by any path.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <string>

#include "base/shortcut_text.h"
#include "core/keyboard_shortcuts.h"
#include "core/settings_store.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/mainwindow/find_shortcuts_command.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_shortcut_dispatcher.h"

namespace {

constexpr TShortCut KeyF9 = 0x78;

// File: Save Project Ctrl+S (a command of its own). Hidden "Other Shortcuts"
// with "Layers": two commands that only act on their key, one keyed (K), one
// keyless.
class FindShortcutsCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath(QStringLiteral("config")));
        InitializeKeyboardShortcuts();
        SetApplicationInitialized(true);

        QMenuBar* bar = window.menuBar();
        QMenu* file = menu(bar->addMenu(QStringLiteral("&File")), "miFile");
        item(file, "miSaveProject", "Save Project", "Ctrl+S", true);
        QMenu* other = menu(bar->addMenu(QStringLiteral("Other Shortcuts")), "miOtherShortcuts");
        other->menuAction()->setProperty(MenuTagProperty, 1);
        other->menuAction()->setVisible(false);
        QMenu* layers = menu(other->addMenu(QStringLiteral("Layers")), "shortCutsLayers");
        item(layers, "shortCutKeyed", "Keyed Command", "K", false);
        item(layers, "shortCutKeyless", "Keyless Command", "", false);
        TMenuShortcuts::loadFromMenu(*KeyboardShortcuts(), bar);

        canvas = new QWidget(&window);
        canvas->setFocusPolicy(Qt::ClickFocus);
        window.setCentralWidget(canvas);
        dispatcher = InstallMenuShortcutDispatcher(&window, bar);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        canvas->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return canvas->hasFocus(); }, 5000));
    }
    void TearDown() override
    {
        SetApplicationInitialized(false);
        TearDownKeyboardShortcuts();
    }

    QMenu* menu(QMenu* created, const char* name)
    {
        created->setObjectName(QString::fromLatin1(name));
        created->menuAction()->setObjectName(QString::fromLatin1(name));
        return created;
    }
    // hasCommand: clicked directly; otherwise the command acts on its key,
    // which the dispatch turns into a click of the item.
    void item(QMenu* parent, const char* name, const char* caption, const char* key, bool hasCommand)
    {
        QAction* action = parent->addAction(QString::fromLatin1(caption));
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(QString::fromLatin1(key)));
        action->setProperty(HasCommandProperty, hasCommand);
        window.addAction(action);
        const QString command = action->objectName();
        QObject::connect(action, &QAction::triggered, &window, [this, command] { ++runs[command]; });
    }
    QAction* action(const char* name) const { return window.findChild<QAction*>(QString::fromLatin1(name)); }
    static TKeyboardShortcut record(const char* name)
    {
        return KeyboardShortcuts()->findByName(QString::fromLatin1(name));
    }

    // Runs the command as if the find window had answered so.
    void runFind(TFindShortcutsAnswer answer)
    {
        TFindShortcutsCommand(*dispatcher, [&answer] { return answer; }).run();
    }
    // Lets posted keys arrive.
    static void settle() { QTest::qWait(100); }

    QTemporaryDir folder;
    QMainWindow window;
    QWidget* canvas = nullptr;
    TMenuShortcutDispatcher* dispatcher = nullptr;
    QHash<QString, int> runs;
};

TEST_F(FindShortcutsCommandTest, EachChosenCommandRunsOnceByItsOwnPath)
{
    for (const char* name : {"miSaveProject", "shortCutKeyed"}) {
        SCOPED_TRACE(name);
        runs.clear();
        runFind({record(name), false});
        settle();
        EXPECT_EQ(runs.value(QString::fromLatin1(name)), 1);
        EXPECT_EQ(runs.size(), 1);
    }
    // A command with its own click runs at once, without a key.
    runs.clear();
    runFind({record("miSaveProject"), false});
    EXPECT_EQ(runs.value("miSaveProject"), 1);
}

TEST_F(FindShortcutsCommandTest, AKeylessKeyboardCommandRunsOnceAndIsKeylessASecondLater)
{
    QElapsedTimer clock;
    clock.start();
    runFind({record("shortCutKeyless"), false});
    EXPECT_EQ(record("shortCutKeyless").shortCut, TMenuShortcutDispatcher::TemporaryShortCut);
    ASSERT_TRUE(QTest::qWaitFor([this] { return runs.value("shortCutKeyless") == 1; }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([] { return record("shortCutKeyless").shortCut == 0; }, 10000));
    EXPECT_GE(clock.elapsed(), 950);
    EXPECT_TRUE(action("shortCutKeyless")->shortcut().isEmpty());
    EXPECT_EQ(runs.value("shortCutKeyless"), 1);
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(FindShortcutsCommandTest, AKeyEditedInTheWindowShowsInTheMenu)
{
    // The window edits the table itself and says so.
    KeyboardShortcuts()->redefine(record("miSaveProject").index, KeyF9);
    runFind({TKeyboardShortcut{}, true});
    EXPECT_EQ(action("miSaveProject")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(runs.isEmpty());
    // The command chosen after its key was edited is sent its new key.
    KeyboardShortcuts()->redefine(record("shortCutKeyed").index, ShortCutCtrlBit | 'J');
    runFind({record("shortCutKeyed"), true});
    settle();
    EXPECT_EQ(action("shortCutKeyed")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    EXPECT_EQ(runs.value("shortCutKeyed"), 1);
}

// Whatever the window answered, a command that cannot run now runs by no path,
// and the keyless one borrows no key.
TEST_F(FindShortcutsCommandTest, ADisabledItemOrMenuRunsNothing)
{
    struct Case
    {
        const char* command;
        const char* disabled;
    };
    const Case cases[] = {
        {"miSaveProject", "miSaveProject"}, {"miSaveProject", "miFile"},
        {"shortCutKeyed", "shortCutKeyed"}, {"shortCutKeyed", "shortCutsLayers"},
        {"shortCutKeyless", "shortCutKeyless"}, {"shortCutKeyless", "shortCutsLayers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " with " + c.disabled + " disabled");
        runs.clear();
        const TKeyboardShortcut chosen = record(c.command);
        action(c.disabled)->setEnabled(false);
        runFind({chosen, false});
        settle();
        EXPECT_TRUE(runs.isEmpty());
        EXPECT_EQ(record(c.command).shortCut, chosen.shortCut);
        action(c.disabled)->setEnabled(true);
    }
}

} // namespace
