/*
 * Tests the search window for commands: filtering the list, choosing a command with Enter and
 * editing a row's key in place. The filter text decides which rows are listed, and the window's
 * size follows their number. Enter closes the window and leaves the choice in shortcutToExecute(),
 * whereas editRow opens the edit window on top and changes the table in effect directly.
 */
#include "ui/dialogs/dlg_find_keyboard_shortcuts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "keyboard_shortcut_dialog_test_support.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"

namespace {

class FindKeyboardShortcutsTest : public KeyboardShortcutDialogTest
{
protected:
    std::unique_ptr<TDlgFindKeyboardShortCuts> open()
    {
        auto dialog = std::make_unique<TDlgFindKeyboardShortCuts>();
        dialog->setModal(true);
        dialog->show();
        return dialog;
    }
};

TEST_F(FindKeyboardShortcutsTest, TheWindowFitsTheResultAndHidesAnEmptyList)
{
    auto dialog = open();
    EXPECT_EQ(dialog->ListViewShortCuts->topLevelItemCount(), KeyboardShortcuts()->count());
    const int allHeight = dialog->sizeHint().height();

    // Extra blanks are ignored and so is case; "save" and "anim" together leave one command.
    dialog->editShortcutFilter->setText(QStringLiteral("  save   anim "));
    EXPECT_EQ(listedNames(dialog->ListViewShortCuts), QStringList({"miSaveAnimation"}));
    const int oneHeight = dialog->sizeHint().height();
    // Heights are only compared with each other, since the real numbers depend on font and style:
    // all rows, then one, then no list at all.
    EXPECT_LT(oneHeight, allHeight);

    dialog->editShortcutFilter->setText(QStringLiteral("no such command"));
    EXPECT_FALSE(dialog->ListViewShortCuts->isVisible());
    EXPECT_LT(dialog->sizeHint().height(), oneHeight);
}

// Enter runs the selected row only when its item and every menu above it
// are enabled; the window closes either way. The hidden menu of the
// keyboard-only commands counts as enabled although Qt calls it disabled.
TEST_F(FindKeyboardShortcutsTest, EnterChoosesAnEnabledCommandOnly)
{
    struct Case
    {
        const char* filter;
        const char* expected; // nullptr: nothing to run
    };
    const Case cases[] = {{"save anim", "miSaveAnimation"}, {"undo", nullptr}, {"paint tool", "shortCutPaintContinuous"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        auto dialog = open();
        dialog->editShortcutFilter->setText(QString::fromLatin1(c.filter));
        // The key goes to the filter field and no row is clicked, so filtering itself has to leave
        // a row selected for Enter to act on.
        QTest::keyClick(dialog->editShortcutFilter, Qt::Key_Return);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->shortcutToExecute().found(), c.expected != nullptr);
        if (c.expected != nullptr) {
            EXPECT_EQ(dialog->shortcutToExecute().name, QString::fromLatin1(c.expected));
        }
    }
}

TEST_F(FindKeyboardShortcutsTest, EditingARowChangesTheTableInEffectAndKeepsTheRow)
{
    auto dialog = open();
    dialog->editShortcutFilter->setText(QStringLiteral("save"));
    WhenModalOpen<TDlgEditKeyboardShortcut>([](TDlgEditKeyboardShortcut& edit) {
        QTest::keyClick(&edit, Qt::Key_F9);
        edit.OkBtn->click();
    });
    // With the filter "save", row 2 is miSaveAnimation. The answer above is registered first
    // because editRow opens the edit window and returns only after it closes.
    dialog->editRow(dialog->ListViewShortCuts->topLevelItem(2));
    EXPECT_TRUE(dialog->shortcutsModified());
    EXPECT_EQ(current("miSaveAnimation"), KeyF9);
    // The row is fetched again by position, so the check holds whether or not the edit rebuilt the
    // list items.
    EXPECT_EQ(dialog->ListViewShortCuts->currentItem(), dialog->ListViewShortCuts->topLevelItem(2));
    EXPECT_EQ(dialog->ListViewShortCuts->topLevelItem(2)->text(2), QStringLiteral("F9"));
    // Saved only with the next save of the table.
    EXPECT_EQ(stored("miSaveAnimation"), QStringLiteral("<none>"));
}

} // namespace
