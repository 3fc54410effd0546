/*
 * Checks that named window layouts survive saving and loading, and that adding, renaming, removing
 * and selecting them keeps names, shortcuts and project assignments consistent. A fixture points
 * the global settings store at a temporary folder and starts the text resources, since the name of
 * the default layout comes from the translated texts. The tests then work on a manager and inspect
 * either its list or the raw keys in the store. The last group covers the import of window
 * positions from an older set of keys.
 */
#include "ui/common/window_layout_manager.h"

#include "core/language.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings_store.h"
#include "core/text_table.h"

#include <QDir>
#include <QFile>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Layouts = QStringLiteral("WindowLayouts");

// The left edge is the third value of each entry, and the other windows are placed relative to it,
// so a test can recognise a set of positions by its main window's left edge alone. The states and
// flags differ between entries, which lets a mixed-up window show in a full comparison.
TAppWindowPositions PositionsAt(int32_t left, int32_t width = 800, int32_t height = 600)
{
    TAppWindowPositions positions;
    positions[TAppWindowPositions::main] = {TWindowState::wsNormal, 10, left, width, height, false, true};
    positions[TAppWindowPositions::layers] = {TWindowState::wsNormal, 20, left + 900, 200, 300, true, true};
    positions[TAppWindowPositions::tilePalette] = {TWindowState::wsMinimized, 30, left + 900, 200, 100, false, false};
    return positions;
}

// Keeps the manager's order and any duplicates, so comparing the result checks both.
QStringList Names(const TWindowLayoutManager& manager)
{
    QStringList names;
    for (const TWindowLayout& layout : manager.layouts())
        names << layout.name;
    return names;
}

class WindowLayoutManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The root folder has to be set before the store is opened on the next line, or the test
        // would work on settings outside its temporary folder.
        TSettingsStore::setRootFolder(folder.filePath("config"));
        root = std::make_unique<TRegIniFile>(GetRegistryRootKey());
        startTexts(QByteArray());
    }
    void TearDown() override
    {
        TearDownLanguage();
        TearDownTextResources();
        root.reset();
        // The store is global: without dropping its cache and moving its root, values of this test
        // could be seen by the next one.
        TSettingsStore::discardCache();
        TSettingsStore::setRootFolder(folder.filePath("unused"));
    }

    // The built-in texts, overridden by the language file when one is given.
    void startTexts(const QByteArray& languageFile)
    {
        // SetUp has already started the texts when a test calls this again with a language file,
        // so the old ones are taken down first. On the call from SetUp there is nothing to take
        // down yet.
        TearDownLanguage();
        TearDownTextResources();
        const QString program = folder.filePath("program");
        QDir().mkpath(program);
        // The block closes the file, and so writes it out, before the text resources are read from
        // the same folder.
        if (!languageFile.isEmpty()) {
            QFile file(program + "/tessary.lang");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(languageFile);
        }
        InitializeTextResources(program);
    }

    // A stored layout whose main window has the given size.
    void storeLayout(int index, const QString& name, int32_t mainWidth, int32_t mainHeight)
    {
        // Indexes start at 0. Only the name and the main window's size are written, so the other
        // values take their defaults on loading. The caller has to write the count itself, under
        // the key numberOfLayous exactly as spelt.
        const QString prefix = QStringLiteral("layout_%1.").arg(index);
        root->WriteString(Layouts, prefix + "name", name);
        root->WriteInteger(Layouts, prefix + "window.main.width", mainWidth);
        root->WriteInteger(Layouts, prefix + "window.main.height", mainHeight);
    }

    QTemporaryDir folder;
    std::unique_ptr<TRegIniFile> root;
    TWindowLayoutManager manager;
};

TEST_F(WindowLayoutManagerTest, SavedLayoutsLoadBackWithEveryValue)
{
    manager.add("Default", PositionsAt(0));
    manager.add("Wide", PositionsAt(-1920, 1900, 1000));
    manager.updateShortCuts({0, 0x2031});
    manager.setTileMapProjectLayoutName("Wide");
    manager.setFontProjectLayoutName("Default");
    manager.saveAll();
    // Flushing writes the values to disk and dropping the cache forces the load to read them from
    // there; otherwise memory could answer and the file would go untested.
    TSettingsStore::flush(GetRegistryRootKey());
    TSettingsStore::discardCache();

    ASSERT_EQ(WindowLayoutManager(), nullptr);
    InitializeWindowLayoutManager();
    // A copy is taken so that the global manager can be torn down before the checks; a failing
    // ASSERT returns early and would leave it in place.
    const TWindowLayoutManager loaded = *WindowLayoutManager();
    TearDownWindowLayoutManager();

    ASSERT_EQ(Names(loaded), (QStringList{"Default", "Wide"}));
    EXPECT_EQ(loaded.layouts()[1].shortCut, 0x2031);
    EXPECT_TRUE(loaded.get("Wide").windowPositions.equals(PositionsAt(-1920, 1900, 1000)));
    EXPECT_EQ(loaded.get("Wide").windowPositions[TAppWindowPositions::tilePalette].state, TWindowState::wsMinimized);
    EXPECT_EQ(loaded.tileMapProjectLayoutName(), "Wide");
    EXPECT_EQ(loaded.fontProjectLayoutName(), "Default");
}

TEST_F(WindowLayoutManagerTest, LoadClampsSizesAndDropsEntriesWithoutNameOrMainWindow)
{
    // The count claims one entry more than is stored, so loading has to skip the gap. A main
    // window 50 pixels wide is dropped and one of 51 x 51 is kept, while sizes that are too large
    // are cut to 8192 x 4096 instead of being refused.
    root->WriteInteger(Layouts, "numberOfLayous", 6);
    storeLayout(0, "Huge", 9000, 5000);
    storeLayout(1, "NegativeHeight", 800, -5);
    storeLayout(2, "", 800, 600);
    storeLayout(3, "Small", 50, 600);
    storeLayout(4, "Kept", 51, 51);
    // layout_5 is missing altogether

    manager.load(*root);

    ASSERT_EQ(Names(manager), (QStringList{"Huge", "Kept"}));
    const TWindowPositionSettings main = manager.get("Huge").windowPositions[TAppWindowPositions::main];
    EXPECT_EQ(main.width, 8192);
    EXPECT_EQ(main.height, 4096);
}

TEST_F(WindowLayoutManagerTest, LoadReadsOutOfRangeStatesAndShortcutsAsNone)
{
    root->WriteInteger(Layouts, "numberOfLayous", 1);
    storeLayout(0, "Odd", 800, 600);
    // Comes back as 0, not wrapped to 70000 - 65536 = 4464. Bad values are replaced one by one,
    // and the layout that holds them is still loaded.
    root->WriteInteger(Layouts, "layout_0.shortCut", 70000);
    root->WriteInteger(Layouts, "layout_0.window.main.state", 7);
    root->WriteString(Layouts, "layout_0.window.layers.left", "not a number");

    manager.load(*root);

    const TWindowLayout layout = manager.get("Odd");
    EXPECT_EQ(layout.shortCut, 0);
    EXPECT_EQ(layout.windowPositions[TAppWindowPositions::main].state, TWindowState::wsNormal);
    EXPECT_EQ(layout.windowPositions[TAppWindowPositions::layers].left, 0);
}

TEST_F(WindowLayoutManagerTest, LoadReplacesWhatTheManagerHeld)
{
    manager.add("Old", PositionsAt(0));
    root->WriteInteger(Layouts, "numberOfLayous", 1);
    storeLayout(0, "Stored", 800, 600);

    manager.load(*root);

    EXPECT_EQ(Names(manager), QStringList{"Stored"});
}

TEST_F(WindowLayoutManagerTest, SaveAllDropsStaleEntriesAndSavingOneRewritesOnlyIt)
{
    manager.add("A", PositionsAt(0));
    manager.add("B", PositionsAt(100));
    manager.add("C", PositionsAt(200));
    manager.save(*root, QString());
    manager.remove("C");
    manager.save(*root, QString());
    // Two layouts use the indexes 0 and 1, so the entry that C left at index 2 has to be erased
    // and not merely left out of the count.
    EXPECT_FALSE(root->ValueExists(Layouts, "layout_2.name"));
    EXPECT_EQ(root->ReadInteger(Layouts, "numberOfLayous", 0), 2);

    // Both layouts change in memory but only B is saved, so the stored A still has its earlier
    // left edge of 0.
    manager.update("A", PositionsAt(300));
    manager.update("B", PositionsAt(400));
    manager.save(*root, "B");
    EXPECT_EQ(root->ReadInteger(Layouts, "layout_0.window.main.left", -1), 0);
    EXPECT_EQ(root->ReadInteger(Layouts, "layout_1.window.main.left", -1), 400);
}

TEST_F(WindowLayoutManagerTest, AddOfAnExistingNameKeepsItsShortcutAndPlace)
{
    manager.add("A", PositionsAt(0));
    manager.add("B", PositionsAt(100));
    manager.updateShortCuts({0x41, 0x42});

    // Only the positions are replaced. The returned layout already carries the shortcut that was
    // kept, so a caller need not look it up again.
    const TWindowLayout stored = manager.add("A", PositionsAt(500));

    EXPECT_EQ(Names(manager), (QStringList{"A", "B"}));
    EXPECT_EQ(stored.shortCut, 0x41);
    EXPECT_EQ(manager.get("A").shortCut, 0x41);
    EXPECT_EQ(manager.get("A").windowPositions[TAppWindowPositions::main].left, 500);
}

TEST_F(WindowLayoutManagerTest, UpdateAddsMissingLayoutsButNeverNamelessOnesOrUnknownPositions)
{
    TWindowLayout layout{"New", 0x51, PositionsAt(0)};
    // Updating with a whole layout adds it when the name is new, while updating by name and
    // positions changes existing layouts only.
    manager.update(layout);
    manager.update(TWindowLayout{"", 0x52, PositionsAt(0)});
    manager.update("Unknown", PositionsAt(0));

    EXPECT_EQ(Names(manager), QStringList{"New"});
    EXPECT_EQ(manager.get("New").shortCut, 0x51);
    // Looking up an unknown name gives a layout without a name, which is how a caller can tell
    // that nothing was found.
    EXPECT_TRUE(manager.get("Unknown").name.isEmpty());
}

TEST_F(WindowLayoutManagerTest, RenameFollowsAssignmentsAndRefusesClashes)
{
    manager.add("A", PositionsAt(0));
    manager.add("B", PositionsAt(100));
    manager.setSelectedLayoutName("A");
    manager.setTileMapProjectLayoutName("A");
    manager.setFontProjectLayoutName("B");

    // B is taken, so the rename is refused; the next call names a layout that does not exist and
    // must not create one.
    manager.update("A", QString("B"));
    manager.update("Missing", QString("C"));
    EXPECT_EQ(Names(manager), (QStringList{"A", "B"}));

    // The layout keeps its place in the list. The selection and the tile map assignment pointed to
    // A and follow it to C, while the font assignment pointed to B and stays.
    manager.update("A", QString("C"));
    EXPECT_EQ(Names(manager), (QStringList{"C", "B"}));
    EXPECT_EQ(manager.selectedLayoutName(), "C");
    EXPECT_EQ(manager.tileMapProjectLayoutName(), "C");
    EXPECT_EQ(manager.fontProjectLayoutName(), "B");
}

TEST_F(WindowLayoutManagerTest, RemoveTakesEveryEntryOfTheNameAndSelectsTheDefault)
{
    root->WriteInteger(Layouts, "numberOfLayous", 3);
    storeLayout(0, "Twice", 800, 600);
    storeLayout(1, "Default", 800, 600);
    // Loading does not merge equal names, whereas add would replace the first entry. Another
    // layout lies between the two, so a removal that stopped at the first match would leave this
    // one behind.
    storeLayout(2, "Twice", 900, 600);
    manager.load(*root);
    manager.setSelectedLayoutName("Default");

    manager.remove("Twice");

    EXPECT_EQ(Names(manager), QStringList{"Default"});
    EXPECT_EQ(manager.selectedLayoutName(), TWindowLayoutManager::getDefaultLayoutName());
    EXPECT_TRUE(manager.isDefaultActive());
}

TEST_F(WindowLayoutManagerTest, SelectedLayoutFallsBackToTheDefault)
{
    manager.setDefaultLayout(PositionsAt(0));
    manager.add("Other", PositionsAt(100));
    EXPECT_TRUE(manager.isDefaultActive());

    manager.setSelectedLayoutName("Other");
    EXPECT_FALSE(manager.isDefaultActive());
    EXPECT_EQ(manager.getSelectedLayout().name, "Other");

    // The setter accepts a name that no layout has; the fallback happens when the selected layout
    // is looked up.
    manager.setSelectedLayoutName("Gone");
    EXPECT_EQ(manager.getSelectedLayout().name, TWindowLayoutManager::getDefaultLayoutName());
}

TEST_F(WindowLayoutManagerTest, TheDefaultLayoutIsFoundByItsTranslatedName)
{
    // With these texts the default layout is called Standard, so a layout named Default is an
    // ordinary one and setDefaultLayout adds a second entry beside it.
    startTexts("tessary.languagename^=de\r\nSTRING_CONST.layout.entry.default.caption=Standard\r\n");
    manager.add("Default", PositionsAt(0));
    manager.setDefaultLayout(PositionsAt(100));

    EXPECT_EQ(Names(manager), (QStringList{"Default", "Standard"}));
    EXPECT_FALSE(TWindowLayoutManager::matchesDefault("Default"));
    EXPECT_EQ(manager.getSelectedLayout().name, "Standard");
}

TEST_F(WindowLayoutManagerTest, ShortcutsGoToAsManyLayoutsAsBothListsHold)
{
    struct TCase
    {
        int layouts;
        std::vector<TShortCut> shortCuts;
        std::vector<TShortCut> expected;
    };
    // Shortcuts are assigned by position up to the shorter of the two lists. With five layouts and
    // three shortcuts the last two keep their 9; with three layouts the shortcuts 4 and 5 are
    // ignored.
    for (const TCase& test : {TCase{5, {1, 2, 3}, {1, 2, 3, 9, 9}}, TCase{3, {1, 2, 3, 4, 5}, {1, 2, 3}}}) {
        TWindowLayoutManager layouts;
        for (int i = 0; i < test.layouts; ++i)
            layouts.update(TWindowLayout{QString::number(i), 9, PositionsAt(i)});
        layouts.updateShortCuts(test.shortCuts);
        std::vector<TShortCut> result;
        for (const TWindowLayout& layout : layouts.layouts())
            result.push_back(layout.shortCut);
        EXPECT_EQ(result, test.expected) << test.layouts << " layouts";
    }
}

// Writes windows under the older keys, where the end of the prefix, _1 or _2, tells which of two
// sets a window belongs to. The stored window state 2 is read as maximized.
class WindowLayoutLegacyImportTest : public WindowLayoutManagerTest
{
protected:
    void storeLegacyWindow(const QString& prefix, int32_t left, int32_t visible)
    {
        root->WriteInteger("Windows", prefix + ".left", left);
        root->WriteInteger("Windows", prefix + ".top", 5);
        root->WriteInteger("Windows", prefix + ".width", 700);
        root->WriteInteger("Windows", prefix + ".height", 500);
        root->WriteInteger("Windows", prefix + ".windowState", 2);
        root->WriteInteger("Windows", prefix + ".visible", visible);
    }
};

TEST_F(WindowLayoutLegacyImportTest, ImportsBothSetsOnceAndErasesWhatItRead)
{
    storeLegacyWindow("main_1", 0, 1);
    // The old animationWindow entry becomes the preview window of the new layout.
    storeLegacyWindow("animationWindow_1", 40, 1);
    storeLegacyWindow("main_2", 100, 1);
    // The two shortcut keys do not follow one pattern, so they have to be matched letter for
    // letter. The third key is no layout shortcut and must survive the import.
    root->WriteInteger("ShortCuts", "RestorePrositionSizesZoom1", 0x70);
    root->WriteInteger("ShortCuts", "RestorePositionSizes2", 0x71);
    root->WriteInteger("ShortCuts", "miSaveProject", 0x53);

    manager.load(*root);

    ASSERT_EQ(Names(manager), (QStringList{"Default", "Alternative"}));
    const TWindowLayout first = manager.get("Default");
    EXPECT_EQ(first.shortCut, 0x70);
    EXPECT_EQ(first.windowPositions[TAppWindowPositions::main].state, TWindowState::wsMaximized);
    EXPECT_EQ(first.windowPositions[TAppWindowPositions::preview].left, 40);
    EXPECT_EQ(manager.get("Alternative").shortCut, 0x71);
    EXPECT_EQ(manager.get("Alternative").windowPositions[TAppWindowPositions::main].left, 100);
    EXPECT_FALSE(root->ValueExists("Windows", "main_1.visible"));
    EXPECT_FALSE(root->ValueExists("ShortCuts", "RestorePrositionSizesZoom1"));
    EXPECT_TRUE(root->ValueExists("ShortCuts", "miSaveProject"));

    // The old keys are gone by now, so the second manager has to get its names from what the first
    // load stored as layouts.
    TWindowLayoutManager again;
    again.load(*root);
    EXPECT_EQ(Names(again), Names(manager));
}

TEST_F(WindowLayoutLegacyImportTest, ASecondSetEqualToTheFirstOrHiddenIsNotImported)
{
    // The value 0 makes the second set equal to the first. The value -1 is not a position but
    // selects the other variant, a set at 300 that is marked as not visible.
    for (const int32_t secondLeft : {0, -1}) {
        storeLegacyWindow("main_1", 0, 1);
        if (secondLeft >= 0)
            storeLegacyWindow("main_2", secondLeft, 1);
        else
            storeLegacyWindow("main_2", 300, 0);

        TWindowLayoutManager imported;
        imported.load(*root);
        EXPECT_EQ(Names(imported), QStringList{"Default"}) << secondLeft;
    }
}

TEST_F(WindowLayoutLegacyImportTest, NothingIsImportedWhileTheOldMainWindowWasNotVisible)
{
    storeLegacyWindow("main_1", 0, 0);

    manager.load(*root);

    EXPECT_TRUE(manager.isEmpty());
    // The old values are erased only when they are imported, so here they stay in the store.
    EXPECT_TRUE(root->ValueExists("Windows", "main_1.left"));
}

} // namespace
