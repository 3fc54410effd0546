/*
 * Tests the window that configures all shortcuts. It edits a working copy of the table: keys
 * pressed in the list, Modify, Remove, Reset and loading a file change only that copy and the rows
 * shown. OK hands the copy to the table in effect and saves it, while Cancel drops it. Questions,
 * file dialogs and messages are answered or recorded by the shared fixture, so a test sets answer
 * or chosenFile before the action that needs it.
 */
#include "ui/dialogs/dlg_keyboard_shortcuts.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "keyboard_shortcut_dialog_test_support.h"
#include "support/modal_dialog_answer.h"
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"

namespace {

class KeyboardShortcutsDialogTest : public KeyboardShortcutDialogTest
{
protected:
    std::unique_ptr<TDlgKeyboardShortCuts> open()
    {
        auto dialog = std::make_unique<TDlgKeyboardShortCuts>();
        dialog->show();
        return dialog;
    }
    // Reads the window's own copy, in contrast to current(), which reads the table in effect;
    // comparing the two shows whether a change has been handed over yet.
    TShortCut working(const TDlgKeyboardShortCuts& dialog, const char* name) const
    {
        return keyOf(dialog.workingCopy(), name);
    }
};

// A key pressed in the list goes to the selected command; Enter, Escape and
// a modifier alone do not. Another command of the group asks first, one of
// the same tool cycle does not.
TEST_F(KeyboardShortcutsDialogTest, KeyInTheListAssignsItAskingOnlyForAnotherCommandOfTheGroup)
{
    struct Case
    {
        const char* command;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        // Set even where no question is expected, so that a wrong question shows in the keys: mrNo
        // would keep the old key where a new one is due, and mrYes would let through a key that
        // has to be ignored.
        int32_t answer;
        TShortCut expected;      // the command's key afterwards
        bool asked;
        const char* other;       // a command whose key must follow
        TShortCut otherExpected;
    };
    // Left, Tab and Down would normally move the selection or the focus, but here they have to be
    // assigned. Ctrl+S for miSaveImageAs shows both answers: after Yes miSaveProject drops to 0,
    // after No both commands keep their keys. M ends up on both selection tools without a
    // question, because they share a cycle.
    const Case cases[] = {
        {"miSaveProject", Qt::Key_Left, Qt::NoModifier, mrNo, 0x25, false, "miSaveImageAs", CtrlShiftS},
        {"miSaveProject", Qt::Key_Tab, Qt::NoModifier, mrNo, 0x09, false, "miSaveImageAs", CtrlShiftS},
        {"miSaveProject", Qt::Key_Down, Qt::ShiftModifier, mrNo, ShortCutShiftBit | 0x28, false, "miUndo",
         ShortCutCtrlBit | 'Z'},
        {"miSaveProject", Qt::Key_Return, Qt::NoModifier, mrYes, CtrlS, false, "miSaveImageAs", CtrlShiftS},
        {"miSaveProject", Qt::Key_Escape, Qt::NoModifier, mrYes, CtrlS, false, "miSaveImageAs", CtrlShiftS},
        {"miSaveProject", Qt::Key_Control, Qt::ControlModifier, mrYes, CtrlS, false, "miSaveImageAs", CtrlShiftS},
        // Taken from Save Project after a Yes; Save Palette is of another group.
        {"miSaveImageAs", Qt::Key_S, Qt::ControlModifier, mrYes, CtrlS, true, "miSaveProject", 0},
        {"miSaveImageAs", Qt::Key_S, Qt::ControlModifier, mrYes, CtrlS, true, "miPaletteSave", CtrlS},
        {"miSaveImageAs", Qt::Key_S, Qt::ControlModifier, mrNo, CtrlShiftS, true, "miSaveProject", CtrlS},
        {"shortCutOvalSelection", Qt::Key_M, Qt::NoModifier, mrNo, KeyM, false, "shortCutRectangularSelection", KeyM},
        // The zoom tool keeps no cycle with the selection tools.
        {"shortCutZoomTool", Qt::Key_O, Qt::NoModifier, mrYes, 'O', true, "shortCutOvalSelection", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " key " << c.key << " answer " << c.answer);
        // The recorded questions outlive a turn, so they are cleared to make the size below count
        // this case alone.
        questions.clear();
        answer = c.answer;
        // A new window copies the table again, so keys assigned in one case do not reach the next.
        auto dialog = open();
        ASSERT_TRUE(selectCommand(dialog->ListViewShortCuts, c.command));
        dialog->ListViewShortCuts->setFocus();
        QTest::keyClick(dialog->ListViewShortCuts, c.key, c.modifiers);
        EXPECT_EQ(working(*dialog, c.command), c.expected);
        EXPECT_EQ(working(*dialog, c.other), c.otherExpected);
        EXPECT_EQ(questions.size(), c.asked ? 1u : 0u);
        EXPECT_TRUE(dialog->isVisible());
        // The table in effect waits for OK.
        EXPECT_EQ(current("miSaveProject"), CtrlS);
        EXPECT_EQ(current("miSaveImageAs"), CtrlShiftS);
    }
    // The question left over is that of the last case, O for the zoom tool, which therefore has to
    // stay last. The assertion stops the test before back() is called on an empty container.
    ASSERT_FALSE(questions.empty());
    EXPECT_EQ(questions.back(), QStringLiteral("The selected shortcut O is already used for the Operation "
                                               "Main Tools: Elliptical Select Tool\"!\nDo you really want to use it?"));
}

TEST_F(KeyboardShortcutsDialogTest, ListFollowsTheFilterAndShowsChangedKeysAtTheSameRow)
{
    auto dialog = open();
    QTreeWidget* list = dialog->ListViewShortCuts;
    EXPECT_EQ(list->topLevelItemCount(), KeyboardShortcuts()->count());
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Menu File"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Ctrl+S"));

    // Typed letter by letter, so the list is filtered anew on the way; the four remaining rows
    // keep the order of the table.
    QTest::keyClicks(dialog->editShortcutFilter, "save");
    EXPECT_EQ(listedNames(list), QStringList({"miSaveProject", "miSaveImageAs", "miSaveAnimation", "miPaletteSave"}));
    ASSERT_TRUE(selectCommand(list, "miSaveAnimation"));
    EXPECT_FALSE(dialog->btnRemove->isEnabled()); // no key to remove
    EXPECT_TRUE(dialog->btnModify->isEnabled());
    EXPECT_EQ(dialog->LabelShortcutDescription->text(), QStringLiteral("Hint of miSaveAnimation"));

    QTest::keyClick(list, Qt::Key_F9);
    // The new key must disturb neither filter nor selection: miSaveAnimation is still the third of
    // four rows and still selected.
    ASSERT_EQ(SelectedShortcutRow(list), list->topLevelItem(2));
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("F9"));
    EXPECT_TRUE(dialog->btnRemove->isEnabled());
}

TEST_F(KeyboardShortcutsDialogTest, RemoveClearsEverySelectedRow)
{
    auto dialog = open();
    QTreeWidget* list = dialog->ListViewShortCuts;
    // Rows are found by the command's table index, which does not depend on their order.
    // setSelected adds to the selection, so all three rows are selected together; this needs a
    // list that allows multiple selection.
    for (const char* name : {"miSaveProject", "shortCutPaintContinuous", "shortCutTemporaryPipette"}) {
        const int32_t index = KeyboardShortcuts()->findByName(name).index;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            if (ShortcutIndexOfRow(list->topLevelItem(row)) == index)
                list->topLevelItem(row)->setSelected(true);
    }
    dialog->btnRemove->click();
    for (const char* name : {"miSaveProject", "shortCutPaintContinuous", "shortCutTemporaryPipette"})
        EXPECT_EQ(working(*dialog, name), 0) << name;
    // A row that was not selected keeps its key.
    EXPECT_EQ(working(*dialog, "miSaveImageAs"), CtrlShiftS);
}

// Modify asks nothing: the edit window's key is taken from any other command.
TEST_F(KeyboardShortcutsDialogTest, ModifyRedefinesWithoutAsking)
{
    auto dialog = open();
    ASSERT_TRUE(selectCommand(dialog->ListViewShortCuts, "miSaveImageAs"));
    // Registered before the click, because btnModify opens the edit window and the click returns
    // only once that window has closed.
    WhenModalOpen<TDlgEditKeyboardShortcut>([](TDlgEditKeyboardShortcut& edit) {
        QTest::keyClick(&edit, Qt::Key_S, Qt::ControlModifier);
        edit.OkBtn->click();
    });
    dialog->btnModify->click();
    EXPECT_EQ(working(*dialog, "miSaveImageAs"), CtrlS);
    // The same Ctrl+S typed into the list would have asked before taking the key from
    // miSaveProject.
    EXPECT_EQ(working(*dialog, "miSaveProject"), 0);
    EXPECT_TRUE(questions.empty());
}

TEST_F(KeyboardShortcutsDialogTest, OkHandsTheCopyOverAndSavesItWhileResetAndCancelChangeNothing)
{
    // F9 makes the table differ from the default Ctrl+S; without it the reset would change nothing
    // that could be seen.
    KeyboardShortcuts()->redefine(KeyboardShortcuts()->findByName("miSaveProject").index, KeyF9);
    {
        auto dialog = open();
        EXPECT_EQ(working(*dialog, "miSaveProject"), KeyF9);
        dialog->btnResetToDefault->click();
        EXPECT_EQ(working(*dialog, "miSaveProject"), CtrlS);
        EXPECT_EQ(dialog->ListViewShortCuts->topLevelItem(0)->text(2), QStringLiteral("Ctrl+S"));
        // The copy and the list already show Ctrl+S here, yet after Cancel the table still has to
        // hold F9.
        dialog->CancelBtn->click();
        EXPECT_EQ(dialog->result(), mrCancel);
    }
    EXPECT_EQ(current("miSaveProject"), KeyF9);
    // redefine() alone does not write to the store either, so nothing has been saved up to this
    // point.
    EXPECT_EQ(stored("miSaveProject"), QStringLiteral("<none>"));

    auto dialog = open();
    ASSERT_TRUE(selectCommand(dialog->ListViewShortCuts, "miSaveAnimation"));
    QTest::keyClick(dialog->ListViewShortCuts, Qt::Key_A, Qt::ShiftModifier);
    dialog->OkBtn->click();
    EXPECT_EQ(dialog->result(), mrOk);
    EXPECT_EQ(current("miSaveAnimation"), ShortCutShiftBit | 'A');
    // OK saves the whole table, not just the command edited here: the F9 set by redefine() at the
    // start is written too. Keys are stored as decimal numbers, F9 as 120.
    EXPECT_EQ(stored("miSaveProject"), QStringLiteral("120"));
    EXPECT_EQ(stored("miSaveAnimation"), QString::number(ShortCutShiftBit | 'A'));
}

TEST_F(KeyboardShortcutsDialogTest, FilesGetTheSccExtensionAndErrorsAreShown)
{
    auto dialog = open();
    // This is the name the replaced file dialog will return. The file is then expected under
    // keys.scc, so the extension txt is exchanged rather than extended.
    chosenFile = folder.filePath("keys.txt");
    dialog->btnSaveToFile->click();
    ASSERT_EQ(fileRequests.size(), 1u);
    EXPECT_EQ(fileRequests[0].kind, TFileDialogRequest::fdSave);
    EXPECT_EQ(fileRequests[0].title, QStringLiteral("Save short cut configuration file"));
    EXPECT_EQ(fileRequests[0].defaultSuffix, QStringLiteral("scc"));
    QFile saved(folder.filePath("keys.scc"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("miSaveProject=" + QByteArray::number(CtrlS)));

    // A file of other keys comes into the copy and the list.
    {
        // The inner scope matters: the QFile destructor closes the file and flushes its text
        // before the window reads it.
        QFile other(folder.filePath("other.scc"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("[ShortCuts]\nmiSaveProject=120\nSaveImage1=0\n");
    }
    chosenFile = folder.filePath("other.scc");
    dialog->btnLoadFromFile->click();
    // 120 from the file arrives as F9 in the copy and in the first row of the list.
    EXPECT_EQ(working(*dialog, "miSaveProject"), KeyF9);
    EXPECT_EQ(working(*dialog, "miSaveImageAs"), 0);
    EXPECT_EQ(dialog->ListViewShortCuts->topLevelItem(0)->text(2), QStringLiteral("F9"));
    EXPECT_TRUE(ui.shownMessages.empty());

    // A folder in place of a file cannot be read.
    chosenFile = folder.path();
    dialog->btnLoadFromFile->click();
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].type, mtError);
    EXPECT_FALSE(ui.shownMessages[0].text.isEmpty());
    // A failed load leaves the copy as the previous load made it, with F9 and not the default.
    EXPECT_EQ(working(*dialog, "miSaveProject"), KeyF9);

    // Cancelled dialogs do nothing.
    chosenFile.reset();
    dialog->btnSaveToFile->click();
    dialog->btnLoadFromFile->click();
    // The one message is still that of the folder; cancelling adds none.
    EXPECT_EQ(ui.shownMessages.size(), 1u);
    // Both loads and the save worked on the copy, so without OK the table in effect still has
    // Ctrl+S.
    EXPECT_EQ(current("miSaveProject"), CtrlS);
}

} // namespace
