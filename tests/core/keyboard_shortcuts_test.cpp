/*
 * Checks the keyboard shortcut table from lookup to storage: duplicates and cycles, redefining a
 * key, text search, user keys and defaults in the settings store, import, export, the renaming of
 * old stored names and the two global tables. Most tests build a small table with Record and
 * Table, run one operation and compare the names or keys that result. A key is a plain number in
 * which Ctrl is a bit of its own, and 0 stands for no key. The settings store and the text table
 * are shared by the whole process, so the fixture sets both up again for each test.
 */
#include "core/keyboard_shortcuts.h"

#include "base/shortcut_text.h"
#include "core/ini_file.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr TShortCut KeyM = 'M';
constexpr TShortCut KeyP = 'P';
// The Ctrl bit is 16384 and 'S' is 83, so this key is stored and exported as 16467, the number
// that the export test spells out.
constexpr TShortCut CtrlS = ShortCutCtrlBit | 'S';
// Decimal 120, which is how the stored and imported texts below write this key.
constexpr TShortCut F9 = 0x78;

TKeyboardShortcut Record(const char* name, TShortCut shortCut, int32_t groupId = 0, const char* caption = "",
                         const char* path = "")
{
    TKeyboardShortcut record;
    record.name = QString::fromLatin1(name);
    record.shortCut = shortCut;
    record.groupId = groupId;
    record.caption = QString::fromLatin1(caption);
    record.parentHierarchyCaption = QString::fromLatin1(path);
    record.fullHierarchyCaption = record.parentHierarchyCaption + " > " + record.caption;
    return record;
}

// Builds a table the way a load does: append the records in order, then finishLoading. Record
// leaves index and cycleId alone, so the values the tests read from them come from the table and
// not from the caller.
TKeyboardShortcuts Table(std::initializer_list<TKeyboardShortcut> records)
{
    TKeyboardShortcuts table;
    for (const TKeyboardShortcut& record : records)
        table.append(record);
    table.finishLoading();
    return table;
}

// Keeps the order of the records, so a comparison with a list of names also checks the order of
// the result.
QStringList Names(const std::vector<TKeyboardShortcut>& records)
{
    QStringList names;
    for (const TKeyboardShortcut& record : records)
        names << record.name;
    return names;
}

// A settings store and text table of its own for each test.
class KeyboardShortcutsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its temporary folder.
        ASSERT_TRUE(folder.isValid());
        TSettingsStore::setRootFolder(folder.filePath("config"));
        InitializeTextResources(folder.path());
    }
    void TearDown() override
    {
        TearDownTextResources();
        // The root folder outlives the fixture object, so it is moved off this test's config
        // folder before the next test sets its own.
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    static QString stored(const QString& name)
    {
        const TRegIniFile registry(GetRegistryRootKey());
        // The fallback text tells a missing value from one that is stored but empty.
        return registry.ReadString(ShortCutsSection, name, "<none>");
    }
    static void store(const QString& name, const QString& value)
    {
        TRegIniFile registry(GetRegistryRootKey());
        registry.WriteString(ShortCutsSection, name, value);
    }
    QString writeFile(const char* name, const QByteArray& text) const
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        // EXPECT and not ASSERT, because ASSERT can only be used in functions that return void.
        // The file is opened without text mode, so the line ends in the given bytes are written as
        // they are, and it is closed when the function returns, before a test reads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir folder;
};

// Two records clash when they share a key and a group but not a cycle. M gives the rectangular
// selection and the zoom tool, P gives the two palette records of group 1, and the P of
// shortCutPaintDotted stands alone in group 0.
TEST_F(KeyboardShortcutsTest, DuplicatesAreReportedOncePerKeyAndGroupAndSpareOneCycle)
{
    TKeyboardShortcuts table = Table({
        Record("shortCutRectangularSelection", KeyM),
        Record("shortCutOvalSelection", KeyM),
        Record("shortCutZoomTool", KeyM),
        Record("miSaveProject", CtrlS),
        Record("shortCutPaletteSave", CtrlS, 1),
        Record("shortCutPaletteA", KeyP, 1),
        Record("shortCutPaletteB", KeyP, 1),
        Record("shortCutPaintDotted", KeyP),
    });

    // The oval selection shares M with the rectangular one in their cycle, and
    // M was reported from the rectangular selection already.
    EXPECT_EQ(Names(table.duplicates()),
              QStringList({"shortCutRectangularSelection", "shortCutZoomTool", "shortCutPaletteA", "shortCutPaletteB"}));
    EXPECT_EQ(table.findByName("shortCutOvalSelection").cycleId, SelectionToolCycle);
    EXPECT_TRUE(table.hasDuplicate(KeyM));
    EXPECT_FALSE(table.hasDuplicate(CtrlS)); // two groups, no clash
    EXPECT_FALSE(table.hasDuplicate(0));
    EXPECT_EQ(table.findInDuplicated(KeyM).name, "shortCutRectangularSelection");

    // The partner is the first other record that really clashes: the oval selection comes earlier
    // in the table than the zoom tool but is passed over, as it shares the cycle of the
    // rectangular one.
    EXPECT_EQ(table.getDuplicate(table.findByName("shortCutRectangularSelection")).name, "shortCutZoomTool");
    EXPECT_EQ(table.getDuplicate(table.findByName("shortCutZoomTool")).name, "shortCutRectangularSelection");
    EXPECT_EQ(table.getDuplicate(table.findByName("shortCutPaletteB")).name, "shortCutPaletteA");
    EXPECT_FALSE(table.getDuplicate(table.findByName("miSaveProject")).found());

    // A changed key is seen at once.
    table.setShortCut(table.findByName("shortCutZoomTool").index, F9);
    // M is now held only by the two selection tools of one cycle, so it is no longer a duplicate.
    EXPECT_EQ(Names(table.duplicates()), QStringList({"shortCutPaletteA", "shortCutPaletteB"}));
    table.setShortCut(99, KeyM); // outside the table: nothing
    table.setShortCut(-1, KeyM);
    EXPECT_EQ(table.count(), 8);
}

TEST_F(KeyboardShortcutsTest, RedefineTakesTheKeyFromItsGroupButNotFromItsCycle)
{
    struct Case
    {
        const char* holder;
        int32_t holderGroup;
        bool holderKeepsKey;
    };
    const Case cases[] = {
        {"shortCutPaintContinuous", 0, false}, // another cycle, same group
        {"shortCutOvalSelection", 0, true},    // the same cycle
        {"shortCutPaletteSave", 1, true},      // another group
    };
    for (const Case& c : cases) {
        TKeyboardShortcuts table = Table({
            Record("shortCutRectangularSelection", KeyM),
            Record(c.holder, F9, c.holderGroup),
        });
        // Gives F9 to record 0 and takes it from other holders, whose key becomes 0, unless they
        // are in another group or in the same cycle as record 0.
        table.redefine(0, F9);
        EXPECT_EQ(table.at(0).shortCut, F9) << c.holder;
        EXPECT_EQ(table.at(1).shortCut, c.holderKeepsKey ? F9 : 0) << c.holder;
    }
}

TEST_F(KeyboardShortcutsTest, UnknownNamesAndNoKeyNeverMatch)
{
    const TKeyboardShortcuts table = Table({
        Record("shortCutCancelOperation", 0x1B),
        Record("shortCutWithoutKey", 0),
    });
    EXPECT_TRUE(table.matches("SHORTCUTCANCELOPERATION", 0x1B));
    EXPECT_FALSE(table.matches("shortCutCancelOperation", 0x0D));
    // An unknown name yields a record whose key is 0, so comparing keys alone would make this a
    // match. Key 0 has to be refused before the comparison, for unknown names and for known
    // commands without a key alike.
    EXPECT_FALSE(table.matches("shortCutUnknown", 0));
    EXPECT_FALSE(table.matches("shortCutWithoutKey", 0));
    EXPECT_TRUE(table.matchesAny({"shortCutUnknown", "shortCutCancelOperation"}, 0x1B));
    EXPECT_FALSE(table.matchesAny({"shortCutUnknown", "shortCutWithoutKey"}, 0));

    const TKeyboardShortcut missing = table.findByName("shortCutUnknown");
    EXPECT_EQ(missing.index, -1);
    EXPECT_EQ(missing.shortCut, 0);
    // Group -1 finds the record although it belongs to group 0, while group 1 below does not.
    EXPECT_EQ(table.findByShortcut(0x1B, -1).name, "shortCutCancelOperation");
    EXPECT_FALSE(table.findByShortcut(0x1B, 1).found());
}

TEST_F(KeyboardShortcutsTest, TextSearchNeedsEveryWordInPathCaptionHintOrKey)
{
    TKeyboardShortcuts table;
    table.append(Record("miSaveAnimation", 0, 0, "Save Animation", "Menu File"));
    table.append(Record("miSaveImage", CtrlS, 0, "Save Image", "Menu File"));
    TKeyboardShortcut hinted = Record("miExport", 0, 0, "Export", "Menu Animation");
    hinted.hint = "Saves the frames";
    table.append(hinted);
    table.finishLoading();

    // Each word may be found in a different field. For miExport, "save" is part of "Saves" in the
    // hint and "anim" is part of "Animation" in the path.
    EXPECT_EQ(Names(table.findByText("save anim")), QStringList({"miSaveAnimation", "miExport"}));
    EXPECT_EQ(Names(table.findByText("  SAVE   ctrl+s ")), QStringList({"miSaveImage"}));
    // A blank text has no words to fail on, so all three records are returned.
    EXPECT_EQ(table.findByText("   ").size(), 3u);
    EXPECT_TRUE(table.findByText("save print").empty());
}

TEST_F(KeyboardShortcutsTest, UserKeysAndDefaultsRoundTripThroughTheSettingsStore)
{
    TKeyboardShortcuts table = Table({Record("miSaveProject", CtrlS), Record("shortCutZoomTool", KeyM)});
    table.saveAsUserSettings();
    EXPECT_EQ(stored("miSaveProject"), QString::number(CtrlS));
    table.saveDefault();
    EXPECT_EQ(stored("D_shortCutZoomTool"), QString::number(KeyM));

    // The decimal text for F9. The broken text on the next line must leave the zoom tool on M
    // instead of turning it into key 0.
    store("miSaveProject", "120");
    store("shortCutZoomTool", "not a number");
    store("shortCutGone", "5"); // a command that no longer exists stays stored
    table.updateFromUserSettings();
    EXPECT_EQ(table.findByName("miSaveProject").shortCut, F9);
    EXPECT_EQ(table.findByName("shortCutZoomTool").shortCut, KeyM);
    table.saveAsUserSettings();
    EXPECT_EQ(stored("shortCutGone"), "5");
}

TEST_F(KeyboardShortcutsTest, OnlyKeysTheUserLeftAtTheOldDefaultTakeTheNewDefault)
{
    // The last start's defaults: all three had F9.
    Table({Record("kept", F9), Record("changed", F9), Record("dropped", F9)}).saveDefault();
    // With F9 as the old default, "kept" is still on it and takes P. "changed" was moved to M by
    // the user, and "dropped" has no key in the new defaults, so both stay as they are.
    const TKeyboardShortcuts defaults = Table({Record("kept", KeyP), Record("changed", KeyP), Record("dropped", 0)});
    TKeyboardShortcuts user = Table({Record("kept", F9), Record("changed", KeyM), Record("dropped", F9)});

    const std::vector<TModifiedDefaultShortcut> report = user.getUnchangedShortcutsHavingNewDefaults(defaults);
    ASSERT_EQ(report.size(), 1u);
    EXPECT_EQ(report[0].name, "kept");
    EXPECT_EQ(report[0].previousShortCut, F9);
    EXPECT_EQ(report[0].newShortCut, KeyP);

    EXPECT_TRUE(user.overrideUnchangedWithNewDefaults(defaults));
    EXPECT_EQ(user.findByName("kept").shortCut, KeyP);
    EXPECT_EQ(user.findByName("changed").shortCut, KeyM);
    EXPECT_EQ(user.findByName("dropped").shortCut, F9);
    // Nothing is left to change: "kept" is already on P, and "dropped" still has no new default to
    // take.
    EXPECT_FALSE(user.overrideUnchangedWithNewDefaults(defaults));
}

TEST_F(KeyboardShortcutsTest, ImportTakesKnownAndRenamedCommandsOnly)
{
    TKeyboardShortcuts table = Table({
        Record("miSaveImageAs", 0),
        Record("miSaveProject", CtrlS),
        Record("shortCutZoomTool", KeyM),
        Record("shortCutOvalSelection", KeyP),
    });
    // Only the [ShortCuts] section counts, so miSaveProject=1 under [Other] is ignored. SaveImage1
    // is an old name of miSaveImageAs and brings it F9, the unknown name adds no record, "oops"
    // leaves M in place, and 77 puts the oval selection on M, where it clashes with the zoom tool.
    const QString file = writeFile("keys.scc", "[Other]\r\nmiSaveProject=1\r\n"
                                               "[ShortCuts]\r\nSaveImage1=120\r\nshortCutUnknown=77\r\n"
                                               "shortCutZoomTool=oops\r\nshortCutOvalSelection=77\r\n");
    EXPECT_EQ(table.importFromFile(file), "");
    EXPECT_EQ(table.findByName("miSaveImageAs").shortCut, F9);
    EXPECT_EQ(table.findByName("miSaveProject").shortCut, CtrlS);
    EXPECT_EQ(table.findByName("shortCutZoomTool").shortCut, KeyM);
    EXPECT_EQ(table.count(), 4);
    // Cycles and duplicates follow the imported keys.
    EXPECT_EQ(Names(table.duplicates()), QStringList({"shortCutZoomTool", "shortCutOvalSelection"}));
}

TEST_F(KeyboardShortcutsTest, UnreadableOrMissingFilesGiveTheirErrorAndChangeNothing)
{
    TKeyboardShortcuts table = Table({Record("miSaveProject", CtrlS)});
    const TKeyboardShortcuts before = table;
    // A folder with the name of a shortcut file exists but cannot be opened as a file, which gives
    // an error path other than the missing file.
    ASSERT_TRUE(QDir(folder.path()).mkdir("folder.scc"));
    for (const QString& name : {folder.filePath("folder.scc"), folder.filePath("missing.scc")}) {
        EXPECT_NE(table.importFromFile(name), "") << name.toStdString();
        EXPECT_EQ(table.records(), before.records());
    }
    EXPECT_NE(table.exportToFile(folder.filePath("folder.scc")), "");
    EXPECT_NE(table.exportToFile(folder.filePath("no/such/folder/keys.scc")), "");
}

TEST_F(KeyboardShortcutsTest, ExportUpdatesItsSectionAndKeepsTheOtherLines)
{
    const QString file = writeFile("keys.scc", "[Mine]\r\nnote=1\r\n"
                                               "[ShortCuts]\r\nmiSaveProject=1\r\nshortCutGone=5\r\n");
    const TKeyboardShortcuts table = Table({Record("miSaveProject", CtrlS), Record("shortCutZoomTool", KeyM)});
    ASSERT_EQ(table.exportToFile(file), "");

    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(text.contains("[Mine]\r\nnote=1\r\n")) << text.toStdString();
    // miSaveProject is rewritten in its place, the entry without a record in the table survives,
    // and the key that was not in the file yet goes to the end of the section.
    EXPECT_TRUE(text.contains("[ShortCuts]\r\nmiSaveProject=16467\r\nshortCutGone=5\r\nshortCutZoomTool=77\r\n"))
        << text.toStdString();

    TKeyboardShortcuts reread = Table({Record("miSaveProject", 0), Record("shortCutZoomTool", 0)});
    EXPECT_EQ(reread.importFromFile(file), "");
    EXPECT_EQ(reread.findByName("miSaveProject").shortCut, CtrlS);
    EXPECT_EQ(reread.findByName("shortCutZoomTool").shortCut, KeyM);
}

TEST_F(KeyboardShortcutsTest, MigrationFollowsRenameChainsOnceAndTwiceChangesNothing)
{
    // Paintfull1 reaches its final name through miToolsPaintConinuous. The value must arrive at
    // the end of the chain with no entry left at the middle name, and the D_ default must take the
    // same path.
    store("Paintfull1", "80");
    store("D_Paintfull1", "81");
    store("SaveImage1", "120");
    store("Z2", "50"); // no pair names it: untouched
    TKeyboardShortcuts::migrateNames();

    EXPECT_EQ(stored("shortCutPaintContinuous"), "80");
    EXPECT_EQ(stored("D_shortCutPaintContinuous"), "81");
    EXPECT_EQ(stored("miToolsPaintConinuous"), "<none>");
    EXPECT_EQ(stored("Paintfull1"), "<none>");
    EXPECT_EQ(stored("D_Paintfull1"), "<none>");
    EXPECT_EQ(stored("miSaveImageAs"), "120");
    EXPECT_EQ(stored("Z2"), "50");
    EXPECT_EQ(stored("Version"), "1");

    // A second run, even with an old name stored again, changes nothing.
    store("SaveImage1", "5");
    // The whole settings tree is compared and not just one value, so a second run that moved
    // SaveImage1 or touched another entry would show up.
    QStringList before;
    TSettingsStore::tree(GetRegistryRootKey()).GetStrings(before);
    TKeyboardShortcuts::migrateNames();
    QStringList after;
    TSettingsStore::tree(GetRegistryRootKey()).GetStrings(after);
    EXPECT_EQ(after, before);
}

TEST_F(KeyboardShortcutsTest, WindowsAndMenuKeysRequireExtraKeyUsage)
{
    struct Case
    {
        TShortCut shortCut;
        bool required;
    };
    // 0x5B and 0x5C are the left and right Windows keys and 0x5D is the menu key. The second case
    // adds Ctrl, so the check has to look at the key code without its modifier bits.
    for (const Case c : {Case{0x5B, true}, Case{0x5C | ShortCutCtrlBit, true}, Case{0x5D, true}, Case{F9, false}}) {
        TKeyboardShortcuts table = Table({Record("a", c.shortCut)});
        table.updateExtraKeyUsageCheck();
        EXPECT_EQ(table.requiresExtraKeyUsage(), c.required) << c.shortCut;
    }
}

TEST_F(KeyboardShortcutsTest, GlobalTablesLiveBetweenInitializeAndTearDown)
{
    EXPECT_EQ(KeyboardShortcuts(), nullptr);
    InitializeKeyboardShortcuts();
    ASSERT_NE(KeyboardShortcuts(), nullptr);
    ASSERT_NE(DefaultKeyboardShortcuts(), nullptr);
    // The current keys and the defaults must be two objects, or changing a user key would change
    // the default with it.
    EXPECT_NE(KeyboardShortcuts(), DefaultKeyboardShortcuts());
    TearDownKeyboardShortcuts();
    EXPECT_EQ(KeyboardShortcuts(), nullptr);
    EXPECT_EQ(DefaultKeyboardShortcuts(), nullptr);
}

} // namespace
