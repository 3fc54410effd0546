/*
 * Checks the way between a Qt menu bar and the shortcut table, and the conversion between key
 * sequences and 16-bit shortcut codes. Loading walks the menus and makes one record for each
 * visible leaf item; storing writes the table's keys back to the actions by name. The fixture's
 * menu has one example of each special case, and its tests start by loading it into an empty
 * table. Duplicates are worked out in the table, from the key, the group and the selection cycle.
 */
#include "ui/common/menu_shortcuts.h"

#include "core/keyboard_shortcuts.h"
#include "core/text_table.h"
#include "ui/common/key_sequence_shortcut.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The Ctrl bit plus the letter code: 0x4000 + 0x53 = 0x4053.
constexpr uint16_t CtrlS = 0x4000 | 'S';
constexpr uint16_t KeyM = 'M';

// A small main menu: File with a separator, a hidden item and a submenu; a
// menu with its own shortcut group; a menu of run-time items; and the hidden
// "Other Shortcuts" menu (tag 1) with a "Main Tools" submenu.
class MenuShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Loaded before the menu is read, because record captions such as "Menu File" contain text
        // that is not in the menu itself.
        InitializeTextResources(folder.path());

        QMenu* file = menu(bar.addMenu("&File"), "miFile");
        item(file, "miSaveProject", "&Save Project", "Ctrl+S");
        // The separator gets a name on purpose, so its absence from the table cannot come from a
        // missing name.
        file->addSeparator()->setObjectName("miFileSeparator1");
        item(file, "miHiddenItem", "Hidden")->setVisible(false);
        QMenu* import = menu(file->addMenu("Import"), "miImport");
        import->menuAction()->setShortcut(QKeySequence("F2"));
        item(import, "miImportFrames", "Frames...", "F3");

        // Group 7 sets this menu apart from the others, which have group 0, so its Ctrl+S may
        // repeat the one in File.
        QMenu* palette = menu(bar.addMenu("Palette"), "miPalette", 7);
        item(palette, "miPaletteSave", "Save Palette", "Ctrl+S");

        // Tag -1 marks items made at run time: they get no record when loading and keep their key
        // when storing.
        QMenu* recent = menu(file->addMenu("Recent Files"), "miRecentFiles", 0, -1);
        item(recent, "miRecent1", "project.tsr", "F4");

        QMenu* other = menu(bar.addMenu("Other Shortcuts"), "miOtherShortcuts", 0, 1);
        // Hidden as a whole, yet its items must be recorded, unlike the single hidden item in
        // File.
        other->menuAction()->setVisible(false);
        QMenu* tools = menu(other->addMenu("Main Tools"), "miMainTools");
        item(tools, "shortCutPaintContinuous", "Paint Tool", "B");
        // Three tools on M: the first two are selection tools, the third is not, so one key covers
        // both a permitted and a clashing share.
        item(tools, "shortCutRectangularSelection", "Rectangular Select Tool", "M");
        item(tools, "shortCutOvalSelection", "Elliptical Select Tool", "M");
        item(tools, "shortCutZoomTool", "Zoom Tool", "M");
        item(other, "shortCutTemporaryPipette", "Temporary Pipette", "Alt+P");
    }
    void TearDown() override { TearDownTextResources(); }

    // Sets the properties on the menu's action as well as the name on both objects, so that
    // action("miImport") finds the entry that opens the submenu.
    static QMenu* menu(QMenu* menu, const char* name, int group = 0, int tag = 0)
    {
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        menu->menuAction()->setProperty("groupIndex", group);
        menu->menuAction()->setProperty("tag", tag);
        return menu;
    }
    static QAction* item(QMenu* menu, const char* name, const char* caption, const char* keys = "")
    {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        // Portable text is read the same way on each platform and in each language.
        action->setShortcut(QKeySequence(QString::fromLatin1(keys), QKeySequence::PortableText));
        action->setStatusTip(QString("Hint of ") + name);
        return action;
    }
    QAction* action(const char* name) const { return bar.findChild<QAction*>(name); }

    QTemporaryDir folder;
    QMenuBar bar;
};

TEST_F(MenuShortcutsTest, RecordsCarryPathsGroupsAndKeysOfVisibleLeafItems)
{
    TKeyboardShortcuts table;
    TMenuShortcuts::loadFromMenu(table, &bar);

    QStringList names;
    for (const TKeyboardShortcut& record : table.records())
        names << record.name;
    // The order is that of the menus, with a submenu's items in its place. Left out are the
    // separator, the hidden item, the recent file and the submenu entries themselves.
    EXPECT_EQ(names, QStringList({"miSaveProject", "miImportFrames", "miPaletteSave", "shortCutPaintContinuous",
                                  "shortCutRectangularSelection", "shortCutOvalSelection", "shortCutZoomTool",
                                  "shortCutTemporaryPipette"}));

    struct Case
    {
        const char* name;
        const char* path;
        const char* full;
        int32_t group;
    };
    const Case cases[] = {
        {"miSaveProject", "Menu File", "Menu File > Save Project", 0},
        {"miImportFrames", "Menu File > Import", "Menu File > Import > Frames...", 0},
        {"miPaletteSave", "Menu Palette", "Menu Palette > Save Palette", 7},
        {"shortCutPaintContinuous", "Main Tools", "Main Tools > Paint Tool", 0},
        {"shortCutTemporaryPipette", "", " > Temporary Pipette", 0},
    };
    // The "&" of "&File" is dropped. Menus under "Other Shortcuts" start without "Menu", and an
    // item placed directly in it has an empty path, so its full caption begins with the bare " >
    // ".
    for (const Case& c : cases) {
        const TKeyboardShortcut record = table.findByName(c.name);
        EXPECT_EQ(record.parentHierarchyCaption, c.path) << c.name;
        EXPECT_EQ(record.fullHierarchyCaption, c.full) << c.name;
        EXPECT_EQ(record.groupId, c.group) << c.name;
    }

    const TKeyboardShortcut save = table.findByName("miSaveProject");
    EXPECT_EQ(save.caption, "Save Project");
    EXPECT_EQ(save.shortCut, CtrlS);
    EXPECT_EQ(save.hint, "Hint of miSaveProject");
    // The record points back to the very action it was read from.
    EXPECT_EQ(save.executionElement, action("miSaveProject"));
    EXPECT_TRUE(table.findByName("shortCutTemporaryPipette").allowExtraKeyOnly);
    EXPECT_FALSE(save.allowExtraKeyOnly);

    // Ctrl+S in two groups is no clash; M is shared in the selection cycle.
    EXPECT_EQ(table.findByName("shortCutOvalSelection").cycleId, SelectionToolCycle);
    // Three records hold M but two are listed: the oval tool is not reported, while the
    // rectangular tool and the zoom tool are. Neither Ctrl+S record appears.
    ASSERT_EQ(table.duplicates().size(), 2u);
    EXPECT_EQ(table.duplicates()[0].name, "shortCutRectangularSelection");
    EXPECT_EQ(table.duplicates()[1].name, "shortCutZoomTool");
    EXPECT_TRUE(table.hasDuplicate(KeyM));
}

TEST_F(MenuShortcutsTest, StoringWritesTheTableAndClearsWhatItDoesNotName)
{
    TKeyboardShortcuts table;
    TMenuShortcuts::loadFromMenu(table, &bar);
    // Records are changed by index, so the index is looked up by name first.
    table.setShortCut(table.findByName("miSaveProject").index, 0x78); // F9
    // With its record gone, storing must clear the action's F3 instead of leaving it active.
    table.remove("miImportFrames");
    TMenuShortcuts::storeToMenu(table, &bar);

    EXPECT_EQ(action("miSaveProject")->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_TRUE(action("miImportFrames")->shortcut().isEmpty());
    EXPECT_TRUE(action("miImport")->shortcut().isEmpty());        // a submenu keeps none
    EXPECT_EQ(action("miRecent1")->shortcut(), QKeySequence("F4")); // run-time items stay
    // Both actions still exist with their own records, so changing one Ctrl+S leaves the other
    // alone.
    EXPECT_EQ(action("miPaletteSave")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_FALSE(table.requiresExtraKeyUsage());

    // A key of the extra kind. The same question was answered with false above, when the table
    // held ordinary keys.
    table.setShortCut(table.findByName("miPaletteSave").index, 0x5D); // the menu key
    TMenuShortcuts::storeToMenu(table, &bar);
    EXPECT_TRUE(table.requiresExtraKeyUsage());
}

TEST_F(MenuShortcutsTest, ReaddingAnItemReplacesItsRecordAndKeepsTheOthers)
{
    TKeyboardShortcuts table;
    TMenuShortcuts::loadFromMenu(table, &bar);
    // Changed in the menu alone; the table still has F3 until the item is added again.
    action("miImportFrames")->setShortcut(QKeySequence("Ctrl+S"));
    // Takes the submenu's action and goes down to the items in it, so the one frame item is read
    // anew.
    TMenuShortcuts::addFromMenuItem(table, action("miImport"), true);

    EXPECT_EQ(table.count(), 8);
    const TKeyboardShortcut frames = table.findByName("miImportFrames");
    // The old record at index 1 is removed and the new one appended. The later records move down
    // by one, and the count stays 8 with the new record last.
    EXPECT_EQ(frames.index, 7);
    EXPECT_EQ(frames.shortCut, CtrlS);
    EXPECT_EQ(frames.fullHierarchyCaption, "Menu File > Import > Frames...");
    // Index and position must stay equal after the removal, as setShortCut is called with the
    // stored index.
    for (int32_t i = 0; i < table.count(); ++i)
        EXPECT_EQ(table.at(i).index, i);
    // The new key clashes with Save Project at once.
    EXPECT_EQ(table.getDuplicate(table.findByName("miSaveProject")).name, "miImportFrames");
}

TEST(KeySequenceShortcutTest, KeysConvertBothWays)
{
    struct Case
    {
        QKeySequence keys;
        uint16_t shortCut;
    };
    // Shift+Alt+F24 adds up to 0x2000 + 0x8000 + 0x87 = 0xA087. The keypad plus has a code of its
    // own, 107, and an empty sequence is 0.
    const Case cases[] = {
        {QKeySequence("Ctrl+S"), CtrlS},
        {QKeySequence("Shift+Alt+F24"), 0x2000 | 0x8000 | 0x87},
        {QKeySequence(Qt::Key_Menu), 0x5D},
        {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus), 107},
        {QKeySequence(Qt::Key_Escape), 0x1B},
        {QKeySequence(), 0},
    };
    // Each pair is tested in both directions, so no key may change on the way there and back.
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutFromKeySequence(c.keys), c.shortCut) << c.keys.toString().toStdString();
        EXPECT_EQ(KeySequenceFromShortCut(c.shortCut), c.keys) << c.shortCut;
    }
    // A key without a code gives 0, the same as no shortcut, and a code without a key gives an
    // empty sequence.
    EXPECT_EQ(ShortCutFromKeySequence(QKeySequence(Qt::Key_VolumeUp)), 0);
    EXPECT_TRUE(KeySequenceFromShortCut(0x0E).isEmpty()); // no key has that code
}

} // namespace
