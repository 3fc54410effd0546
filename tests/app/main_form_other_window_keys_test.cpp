// The hidden menu's keys of other windows: read into the shortcut table with
// their window's group, where a key of one window is no duplicate of the
// same key elsewhere; the items never act in the main window, except the
// palette window's area switch once its slot is filled.

#include <gtest/gtest.h>

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QTemporaryDir>

#include "app/application_services.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"
#include "ui/common/key_sequence_shortcut.h"
#include "ui/common/menu_shortcuts.h"
#include "ui/mainwindow/main_form.h"

namespace {

// Loads the main form's menu into a shortcut table and checks the grouping, captions, keys and
// enabled state of items that belong to other windows. The fixture creates the services, then the
// form, and then fills the table from the form's menu bar. Two tests read records from that table;
// the third works on the form's live actions and installs a callback to see which of them
// responds.
const QStringList PlainStart{QStringLiteral("tessary")};

class MainFormOtherWindowKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(PlainStart);
        // Set after the services exist but before the form is built, so the form's constructor
        // already sees both values.
        Preferences.NewOnStartup = false;
        Preferences.showStartupTips = false;
        form = std::make_unique<TMainForm>(PlainStart);
        // The table is filled once, before a test body runs. The test that changes the form later
        // therefore looks at the actions, not at these records.
        TMenuShortcuts::loadFromMenu(table, form->menuBar());
    }
    void TearDown() override
    {
        // The form is destroyed while the services it was created after still exist.
        form.reset();
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }
    // Converts readable key text through QKeySequence into the table's own key type, so expected
    // and loaded keys can be compared directly.
    static TShortCut key(const char* text) { return ShortCutFromKeySequence(QKeySequence(QString::fromLatin1(text))); }
    QAction* item(const char* name) const { return form->menuAction(QString::fromLatin1(name)); }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> form;
    TKeyboardShortcuts table;
};

TEST_F(MainFormOtherWindowKeysTest, EachWindowsKeysFormAGroupOfTheirOwnSoDelIsNoDuplicate)
{
    struct TCase
    {
        const char* name;
        int32_t group;
        const char* path;
        const char* key;
    };
    // The area switch has group 0, the group in which Del is looked up for the main window below;
    // the other rows use groups 11 to 17.
    const TCase cases[] = {
        {"shortCutToggleSelectEditColorArea", 0, "Palette Editor - Common", ""},
        {"shortCutFlipcolors", 11, "Palette Editor - Edit Tab", "X"},
        {"shortCutSetColorsToBlack", 11, "Palette Editor - Edit Tab", "Backspace"},
        {"shortCutQuickColorRamp", 12, "Palette Editor - RGB/HSB Tabs", "R"},
        {"shortCutBrushContainerDelete", 13, "Brush Container", "Del"},
        {"shortCutTileLibraryRemoveSelected", 14, "Tile Set Window", "Del"},
        {"shortCutRotateObjectClockwise5", 15, "Object Transformation", "Ctrl+Shift+Right"},
        {"shortCutRemoveFloatingObject", 16, "Transformation / Floating Object", "Del"},
        {"shortCutDeleteLayer", 17, "Layers Window", "Del"},
    };
    for (const TCase& expected : cases) {
        const TKeyboardShortcut record = table.findByName(QString::fromLatin1(expected.name));
        // Stops at a missing record, since comparing the fields of one that was not found would
        // only add misleading failures.
        ASSERT_TRUE(record.found()) << expected.name;
        EXPECT_EQ(record.groupId, expected.group) << expected.name;
        EXPECT_EQ(record.parentHierarchyCaption, QString::fromLatin1(expected.path)) << expected.name;
        EXPECT_EQ(record.shortCut, key(expected.key)) << expected.name;
    }
    // Del clears frames in the main window and deletes in four other windows.
    EXPECT_TRUE(table.findByShortcut(key("Del"), 0).found());
    // Duplicates within the lower groups are tolerated. If Del in group 13 were matched against
    // Del in group 14, a record with group 13 would be reported and fail, as 13 is not below 11.
    for (const TKeyboardShortcut& duplicate : table.duplicates())
        EXPECT_LT(duplicate.groupId, 11) << duplicate.name.toStdString();
}

TEST_F(MainFormOtherWindowKeysTest, TheTileCopyItemSharesItsCaptionAndKeepsItsOwnHintAndKey)
{
    const TKeyboardShortcut empty = table.findByName(QStringLiteral("shortCutTileLibraryInsertEmptyTile"));
    const TKeyboardShortcut copy = table.findByName(QStringLiteral("shortCutTileLibraryInsertDuplicateTile"));
    // With equal captions, only the name, hint and key tell the two items apart.
    EXPECT_EQ(copy.caption, empty.caption);
    EXPECT_EQ(copy.caption, QStringLiteral("Insert empty Tile"));
    EXPECT_EQ(copy.hint, QStringLiteral("Insert Tile Copy at current Position"));
    EXPECT_EQ(copy.shortCut, key("Shift+Ins"));
    EXPECT_EQ(empty.shortCut, key("Ins"));
}

TEST_F(MainFormOtherWindowKeysTest, OnlyTheAreaSwitchActsHereAndOnlyOnceItsSlotIsFilled)
{
    for (const char* name : {"shortCutBrushContainerDelete", "shortCutRemoveFloatingObject", "shortCutDeleteLayer",
                             "shortCutSelectAllLayers", "shortCutFlipcolors", "shortCutToggleSelectEditColorArea"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;

    // The callback keeps a reference to this local, so it must not run after the test body ends.
    int32_t toggles = 0;
    TMainFormDialogSlots fakes;
    fakes.toggleColorSelectEditArea = [&toggles] { ++toggles; };
    form->setDialogSlots(std::move(fakes));
    // Checked before triggering because a disabled QAction ignores trigger(), which would leave
    // the count at 0.
    ASSERT_TRUE(item("shortCutToggleSelectEditColorArea")->isEnabled());
    item("shortCutToggleSelectEditColorArea")->trigger();
    EXPECT_EQ(toggles, 1);
    // Filling one slot must not enable its neighbours.
    EXPECT_FALSE(item("shortCutDeleteLayer")->isEnabled());
}

} // namespace
