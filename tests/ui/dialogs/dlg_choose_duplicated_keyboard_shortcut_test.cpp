#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "keyboard_shortcut_dialog_test_support.h"

namespace {

using ChooseDuplicatedShortcutTest = KeyboardShortcutDialogTest;

// M is on the rectangular selection and the zoom tool (no common cycle).
TEST_F(ChooseDuplicatedShortcutTest, TheChosenCommandKeepsTheKeyAndTheTableIsSaved)
{
    TKeyboardShortcuts& table = *KeyboardShortcuts();
    const int32_t oval = table.findByName("shortCutOvalSelection").index;
    table.setShortCut(oval, KeyM); // a cycle partner of the rectangular selection
    ASSERT_TRUE(table.hasDuplicate(KeyM));

    for (const bool chooseZoom : {false, true}) {
        SCOPED_TRACE(chooseZoom);
        TKeyboardShortcuts before;
        before.assign(table);
        TDlgChooseDuplicatedKeyboardShortcut dialog;
        dialog.setMainShortcut(KeyM);
        dialog.setCurrentShortCuts(&table);
        dialog.show();
        // The earlier command is offered first.
        EXPECT_EQ(dialog.labelShortCut->text(), QStringLiteral("M"));
        EXPECT_EQ(dialog.radioShortcut1->text(), QStringLiteral("Main Tools > Rectangular Select Tool"));
        EXPECT_EQ(dialog.radioShortcut2->text(), QStringLiteral("Main Tools > Zoom Tool"));
        EXPECT_EQ(dialog.labelHint2->text(), QStringLiteral("Hint of shortCutZoomTool"));
        EXPECT_TRUE(dialog.radioShortcut1->isChecked());
        if (chooseZoom) {
            const QString storedBefore = stored("shortCutZoomTool");
            dialog.radioShortcut2->click();
            dialog.CancelBtn->click();
            EXPECT_EQ(table.records(), before.records());
            EXPECT_EQ(stored("shortCutZoomTool"), storedBefore);
            dialog.show();
            dialog.radioShortcut2->click();
        }
        dialog.OkBtn->click();
        EXPECT_EQ(current("shortCutZoomTool"), chooseZoom ? KeyM : 0);
        EXPECT_EQ(current("shortCutRectangularSelection"), chooseZoom ? 0 : KeyM);
        EXPECT_EQ(stored("shortCutZoomTool"), QString::number(chooseZoom ? KeyM : 0));
        // Keeping it for the rectangular selection spares its cycle partner.
        EXPECT_EQ(current("shortCutOvalSelection"), chooseZoom ? 0 : KeyM);
        EXPECT_FALSE(table.hasDuplicate(KeyM));
        // The duplicate again for the second round.
        table.setShortCut(table.findByName("shortCutRectangularSelection").index, KeyM);
        table.setShortCut(oval, KeyM);
        table.setShortCut(table.findByName("shortCutZoomTool").index, KeyM);
    }
}

} // namespace
