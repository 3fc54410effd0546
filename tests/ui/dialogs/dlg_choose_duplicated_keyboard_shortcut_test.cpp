#include "ui/dialogs/dlg_choose_duplicated_keyboard_shortcut.h"

#include <QAction>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "keyboard_shortcut_dialog_test_support.h"

namespace {

using ChooseDuplicatedShortcutTest = KeyboardShortcutDialogTest;

QStringList ChoiceTexts(const TDlgChooseDuplicatedKeyboardShortcut& dialog)
{
    QStringList texts;
    for (size_t i = 0; i < dialog.choices().size(); ++i)
        texts << dialog.choiceButton(i)->text() + QStringLiteral(" / ") + dialog.choiceHint(i)->text();
    return texts;
}

// Every control shows all of its text: as wide as its text needs (word-wrapped
// labels: as high as their width needs) and inside the window.
void ExpectEveryTextFits(const QWidget& window)
{
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible())
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        const auto* label = qobject_cast<const QLabel*>(control);
        if (label != nullptr && label->wordWrap())
            EXPECT_GE(control->height(), control->heightForWidth(control->width()));
        else
            EXPECT_GE(control->width(), control->sizeHint().width());
        EXPECT_GE(control->height(), control->minimumSizeHint().height());
        EXPECT_TRUE(window.rect().contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())));
    }
}

// M is on the rectangular selection, its cycle partner the elliptical one and
// the zoom tool: three commands to choose from.
TEST_F(ChooseDuplicatedShortcutTest, EveryCommandWithTheKeyIsOfferedWithItsHintAndTheChosenOneKeepsIt)
{
    TKeyboardShortcuts& table = *KeyboardShortcuts();
    const int32_t oval = table.findByName("shortCutOvalSelection").index;
    table.setShortCut(oval, KeyM);
    ASSERT_TRUE(table.hasDuplicate(KeyM));

    struct Case
    {
        const char* choose;
        TShortCut rectangle, ovalKey, zoom;
    };
    for (const Case& c : {Case{"zoom", 0, 0, KeyM}, Case{"rectangle", KeyM, KeyM, 0}}) {
        SCOPED_TRACE(c.choose);
        TKeyboardShortcuts before;
        before.assign(table);
        TDlgChooseDuplicatedKeyboardShortcut dialog;
        dialog.setMainShortcut(KeyM);
        dialog.setCurrentShortCuts(&table);
        dialog.show();
        EXPECT_EQ(dialog.labelShortCut->text(), QStringLiteral("M"));
        EXPECT_EQ(dialog.labelExplanation->text(),
                  QStringLiteral("The selected shortcut is used for three operations. Please select the operation "
                                 "you wish to execute with this shortcut."));
        // In table order, each with the hint of its menu item.
        EXPECT_EQ(ChoiceTexts(dialog),
                  (QStringList{
                      "Main Tools > Rectangular Select Tool / Hint of shortCutRectangularSelection",
                      "Main Tools > Elliptical Select Tool / Hint of shortCutOvalSelection",
                      "Main Tools > Zoom Tool / Hint of shortCutZoomTool"}));
        EXPECT_TRUE(dialog.choiceButton(0)->isChecked());
        const size_t choice = QByteArray(c.choose) == "zoom" ? 2 : 0;
        const QString storedBefore = stored("shortCutZoomTool");
        dialog.choiceButton(2)->click();
        dialog.CancelBtn->click();
        EXPECT_EQ(table.records(), before.records());
        EXPECT_EQ(stored("shortCutZoomTool"), storedBefore);

        dialog.show();
        dialog.choiceButton(choice)->click();
        dialog.OkBtn->click();
        // Keeping it for the rectangular selection spares its cycle partner.
        EXPECT_EQ(current("shortCutRectangularSelection"), c.rectangle);
        EXPECT_EQ(current("shortCutOvalSelection"), c.ovalKey);
        EXPECT_EQ(current("shortCutZoomTool"), c.zoom);
        EXPECT_EQ(stored("shortCutZoomTool"), QString::number(c.zoom));
        EXPECT_FALSE(table.hasDuplicate(KeyM));
        // The duplicate again for the next round.
        table.setShortCut(table.findByName("shortCutRectangularSelection").index, KeyM);
        table.setShortCut(oval, KeyM);
        table.setShortCut(table.findByName("shortCutZoomTool").index, KeyM);
    }

    // Two commands: the window's own words; a command without a hint says so.
    table.setShortCut(oval, 'O');
    bar.findChild<QAction*>("shortCutZoomTool")->setStatusTip(QString());
    TMenuShortcuts::loadFromMenu(table, &bar);
    table.setShortCut(table.findByName("shortCutZoomTool").index, KeyM);
    TDlgChooseDuplicatedKeyboardShortcut dialog;
    dialog.setMainShortcut(KeyM);
    dialog.setCurrentShortCuts(&table);
    dialog.show();
    EXPECT_EQ(dialog.labelExplanation->text(),
              QStringLiteral("The selected shortcut is used for two operations. Please select the operation you "
                             "wish to execute with this shortcut."));
    ASSERT_EQ(dialog.choices().size(), 2U);
    EXPECT_EQ(dialog.choiceHint(1)->text(), QStringLiteral("No further description available."));
}

// Long hints wrap and the window grows to show them whole, also in a font
// twice as large (as at 200 % scaling).
TEST_F(ChooseDuplicatedShortcutTest, TheWindowIsSizedToItsTexts)
{
    bar.findChild<QAction*>("shortCutZoomTool")
        ->setStatusTip(QStringLiteral("Zooms in where you click and out with the right mouse button; pressed again it "
                                      "goes back to the tool you used before, so a quick look at the details costs "
                                      "two key strokes."));
    TMenuShortcuts::loadFromMenu(*KeyboardShortcuts(), &bar);
    for (const qreal scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        TDlgChooseDuplicatedKeyboardShortcut dialog;
        QFont font = dialog.font();
        font.setPointSizeF(font.pointSizeF() * scale);
        dialog.setFont(font);
        dialog.setMainShortcut(KeyM);
        dialog.setCurrentShortCuts(KeyboardShortcuts());
        dialog.show();
        ASSERT_EQ(dialog.choices().size(), 2U);
        ExpectEveryTextFits(dialog);
        QCoreApplication::processEvents();
        ExpectEveryTextFits(dialog);
    }
}

} // namespace
