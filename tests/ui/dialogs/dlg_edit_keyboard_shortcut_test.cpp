/*
 * Sends key presses and clicks to the shortcut edit window and checks the key it builds, its boxes
 * and OK button, and the label that names the command already using that key. The first three
 * tests create the window with the fixture's open(), fill it from the table in effect and keep
 * control after show(). The last one calls EditKeyboardShortcut, which runs the window itself, so
 * the answer has to be registered with WhenModalOpen before the call.
 */
#include "ui/dialogs/dlg_edit_keyboard_shortcut.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "keyboard_shortcut_dialog_test_support.h"
#include "support/modal_dialog_answer.h"

namespace {

class EditKeyboardShortcutTest : public KeyboardShortcutDialogTest
{
protected:
    // The window is modal, but show() returns at once where exec() would block, so the caller can
    // go on sending it keys. The caller owns the result, and in a loop each turn gets a fresh
    // window.
    std::unique_ptr<TDlgEditKeyboardShortcut> open(const char* name)
    {
        auto dialog = std::make_unique<TDlgEditKeyboardShortcut>();
        dialog->setCurrentShortCuts(KeyboardShortcuts());
        dialog->setShortcutToEdit(KeyboardShortcuts()->findByName(name));
        dialog->setModal(true);
        dialog->show();
        return dialog;
    }
};

// Only the temporary-tool commands may keep a single modifier without a key.
TEST_F(EditKeyboardShortcutTest, OkNeedsAKeyUnlessTheCommandTakesAModifierAlone)
{
    enum TStep : uint8_t { PressCtrl, PressF9, CheckCtrlAndAlt, Reset };
    struct Case
    {
        const char* command;
        TStep step;
        bool okEnabled;
        TShortCut expected;
    };
    // One modifier alone is accepted for shortCutTemporaryPipette, but two without a main key are
    // refused even there; the value then holds both bits plus 0x11. An empty shortcut (0) is
    // confirmable for that command and refused for miSaveImageAs.
    const Case cases[] = {
        {"shortCutTemporaryPipette", PressCtrl, true, ctrlOnlyShortCut},
        {"miSaveImageAs", PressCtrl, false, ctrlOnlyShortCut},
        {"miSaveImageAs", CheckCtrlAndAlt, false, ShortCutCtrlBit | ShortCutAltBit | 0x11},
        {"shortCutTemporaryPipette", CheckCtrlAndAlt, false, ShortCutCtrlBit | ShortCutAltBit | 0x11},
        {"miSaveImageAs", PressF9, true, KeyF9},
        {"shortCutTemporaryPipette", Reset, true, 0},
        {"miSaveImageAs", Reset, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " step " << int(c.step));
        auto dialog = open(c.command);
        switch (c.step) {
        case PressCtrl:
            QTest::keyClick(dialog.get(), Qt::Key_Control, Qt::ControlModifier);
            break;
        case PressF9:
            QTest::keyClick(dialog.get(), Qt::Key_F9);
            break;
        case CheckCtrlAndAlt:
            // The reset has to come first: miSaveImageAs opens with the Ctrl box already checked,
            // and a click would then uncheck it.
            dialog->btnReset->click();
            dialog->checkBoxCtrl->click();
            dialog->checkBoxAlt->click();
            break;
        case Reset:
            dialog->btnReset->click();
            break;
        }
        // The value follows the input at once, so it is compared even in the cases where OK stays
        // disabled.
        EXPECT_EQ(dialog->shortcutToEdit().shortCut, c.expected);
        EXPECT_EQ(dialog->OkBtn->isEnabled(), c.okEnabled);
    }
}

// Enter, Escape and Tab are keys like any other: they neither close the
// window nor move the focus.
TEST_F(EditKeyboardShortcutTest, EveryKeyIsCapturedWithItsModifiers)
{
    auto dialog = open("miSaveImageAs");
    EXPECT_EQ(dialog->editMainKey->text(), QStringLiteral("S"));
    EXPECT_TRUE(dialog->checkBoxCtrl->isChecked() && dialog->checkBoxShift->isChecked());

    struct Case
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TShortCut expected;
        const char* shown;
    };
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 0x1B, "Esc"},
        {Qt::Key_Return, Qt::NoModifier, 0x0D, "Enter"},
        {Qt::Key_Tab, Qt::AltModifier, ShortCutAltBit | 0x09, "Tab"},
        {Qt::Key_Alt, Qt::AltModifier, altOnlyShortCut, ""},
        {Qt::Key_Z, Qt::ControlModifier, ShortCutCtrlBit | 'Z', "Z"},
    };
    // One window serves all cases, so each key has to replace the previous shortcut completely:
    // after Alt alone, Ctrl+Z must clear the Alt box again. Ctrl+Z has to stay the last case,
    // because the label check after the loop reads what it left behind.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        QTest::keyClick(dialog.get(), c.key, c.modifiers);
        EXPECT_EQ(dialog->shortcutToEdit().shortCut, c.expected);
        EXPECT_EQ(dialog->editMainKey->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(dialog->checkBoxAlt->isChecked(), (c.expected & ShortCutAltBit) != 0);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Ctrl+Z belongs to Undo, whose menu is disabled: it is named all the same.
    EXPECT_EQ(dialog->labelUsedFor->text(), QStringLiteral("Menu Edit\nUndo"));
}

TEST_F(EditKeyboardShortcutTest, ExtraKeyBoxesRebuildTheShortcutAndShowItsUser)
{
    auto dialog = open("miSaveAnimation");
    EXPECT_EQ(dialog->labelUsedFor->text(), QString());
    QTest::keyClick(dialog.get(), Qt::Key_S);
    EXPECT_EQ(dialog->labelUsedFor->text(), QString());
    // The box adds its modifier to the S already held, giving Ctrl+S; the Shift box below then
    // turns that into Ctrl+Shift+S.
    dialog->checkBoxCtrl->click();
    EXPECT_EQ(dialog->shortcutToEdit().shortCut, CtrlS);
    // The first command with the key in any group.
    EXPECT_EQ(dialog->labelUsedFor->text(), QStringLiteral("Menu File\nSave Project"));
    dialog->checkBoxShift->click();
    EXPECT_EQ(dialog->shortcutToEdit().shortCut, CtrlShiftS);
    EXPECT_EQ(dialog->labelUsedFor->text(), QStringLiteral("Menu File\nSave Image as..."));
}

// Through the helper OK redefines the command, taking the key from its user;
// Cancel leaves the table alone.
TEST_F(EditKeyboardShortcutTest, OkRedefinesInTheTableAndCancelDoesNot)
{
    TKeyboardShortcuts& table = *KeyboardShortcuts();
    // Cancel goes first, because after an OK turn miSaveAnimation would already hold Ctrl+S.
    for (const bool ok : {false, true}) {
        WhenModalOpen<TDlgEditKeyboardShortcut>([ok](TDlgEditKeyboardShortcut& edit) {
            QTest::keyClick(&edit, Qt::Key_S, Qt::ControlModifier);
            (ok ? edit.OkBtn : edit.CancelBtn)->click();
        });
        EXPECT_EQ(EditKeyboardShortcut(table, table.findByName("miSaveAnimation"), nullptr), ok);
    }
    // Ctrl+S has moved from miSaveProject, which is left with 0, while miPaletteSave keeps the
    // same key because it belongs to another group.
    EXPECT_EQ(current("miSaveAnimation"), CtrlS);
    EXPECT_EQ(current("miSaveProject"), 0);
    EXPECT_EQ(current("miPaletteSave"), CtrlS);
}

} // namespace
