/*
 * Checks the notice shown when the program's default shortcuts have changed while the user was
 * still on the old ones. Three tables are involved: the defaults saved at the last start, the
 * user's saved shortcuts, and the current defaults passed in. The first two go through a settings
 * store in a temporary folder and have to be saved before the comparison. One test checks the list
 * and its text, the other whether the dialog opens at all.
 */
#include "ui/dialogs/dlg_shortcut_changed_info.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "core/keyboard_shortcuts.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "support/fake_ui_services.h"
#include "support/modal_dialog_answer.h"

namespace {

constexpr TShortCut F9 = 120;
constexpr TShortCut KeyP = 'P';
constexpr TShortCut KeyM = 'M';

// Builds a table from name and key pairs. The captions are made from the names, as in "Menu >
// first", and finishLoading is called after the last record has been added.
TKeyboardShortcuts Table(std::initializer_list<std::pair<const char*, TShortCut>> records)
{
    TKeyboardShortcuts table;
    for (const auto& [name, shortCut] : records) {
        TKeyboardShortcut record;
        record.name = QString::fromLatin1(name);
        record.shortCut = shortCut;
        record.fullHierarchyCaption = QStringLiteral("Menu > ") + record.name;
        table.append(record);
    }
    table.finishLoading();
    return table;
}

class ShortcutChangedInfoTest : public ::testing::Test
{
protected:
    // The folder does not exist, so no translation is loaded from it and the lines keep the
    // English wording the tests expect.
    static void SetUpTestSuite() { InitializeTextResources(QStringLiteral("/nonexistent-language-folder/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        TSettingsStore::setRootFolder(FConfig.path());
    }
    void TearDown() override { TSettingsStore::setRootFolder(QString()); }

    // Receives the copied text, so the test can read it without the system clipboard.
    TFakeUiServices ui;

private:
    QTemporaryDir FConfig;
};

TEST_F(ShortcutChangedInfoTest, ListsTheKeysStillOnAChangedDefaultThreeLinesEach)
{
    // The last start's defaults, then what the user kept: "moved" went to M.
    Table({{"first", F9}, {"second", KeyM}, {"moved", F9}, {"same", KeyP}}).saveDefault();
    Table({{"first", F9}, {"second", KeyM}, {"moved", KeyM}, {"same", KeyP}}).saveAsUserSettings();
    // "first" goes from F9 to P and "second" from M to F9 while the user is still on the old key,
    // so both are listed. "moved" also has a new default, but the user chose M for it, and "same"
    // kept its default.
    const TKeyboardShortcuts defaults = Table({{"first", KeyP}, {"second", F9}, {"moved", KeyP}, {"same", KeyP}});

    const std::vector<TModifiedDefaultShortcut> changed = TDlgShortcutChangedInfo::changedDefaults(defaults);
    ASSERT_EQ(changed.size(), 2u);
    TDlgShortcutChangedInfo dialog;
    dialog.addEntries(changed);
    // F9 fills %1 in two places: it is the old key of the first entry and the new key of the
    // second. No line break follows the last entry.
    const QString expected = QStringLiteral("Operation: Menu > first\nBefore: %1\nNew: %2\n"
                                            "Operation: Menu > second\nBefore: %3\nNew: %1")
                                 .arg(ShortCutToTextLocalized(F9), ShortCutToTextLocalized(KeyP),
                                      ShortCutToTextLocalized(KeyM));
    EXPECT_EQ(dialog.memoModifiedDefaultShortcuts->toPlainText(), expected);

    dialog.btnCopyToClipboard->click();
    EXPECT_EQ(ui.clipboardText, expected);
}

TEST_F(ShortcutChangedInfoTest, ShowsOnlyWhenADefaultChangedUnderTheUser)
{
    const TKeyboardShortcuts defaults = Table({{"first", KeyP}});
    // Must run before anything is saved, while the store of this test is still empty.
    EXPECT_FALSE(TDlgShortcutChangedInfo::process(defaults)) << "nothing stored: nothing changed";

    Table({{"first", F9}}).saveDefault();
    Table({{"first", F9}}).saveAsUserSettings();
    int shown = 0;
    // Set up before process is called, because the modal dialog holds that call until it is
    // closed. The handler closes it with OK and counts how often it opened.
    WhenModalOpen<TDlgShortcutChangedInfo>([&](TDlgShortcutChangedInfo& dialog) {
        ++shown;
        EXPECT_EQ(dialog.memoModifiedDefaultShortcuts->toPlainText().count(QStringLiteral("Operation:")), 1);
        dialog.OKBtn->click();
    });
    EXPECT_TRUE(TDlgShortcutChangedInfo::process(defaults));
    EXPECT_EQ(shown, 1);
}

} // namespace
