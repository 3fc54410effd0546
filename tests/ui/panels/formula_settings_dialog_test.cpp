/*
 * Drives the formula settings dialog without a modal loop. A test fills a TFormula, hands the
 * dialog its address, changes widgets and clicks a button found by object name. It then checks the
 * dialog's result, the error messages and which formula fields were written back. Messages reach
 * the tests through a presenter that the fixture installs, so an error becomes an entry in a list
 * instead of a box waiting for a user.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <vector>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "tools/framework/math_lib.h"
#include "ui/common/dialog_presenters.h"
#include "ui/panels/dlg_formula_settings.h"

namespace {

class FormulaSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Returning mrOk answers each message as if the user had confirmed it, so the click that
        // caused it runs on to its end.
        SetMessagePresenter([this](const QString& text, TMsgDlgType type, TMsgDlgButtons) {
            EXPECT_EQ(type, mtError);
            errors.push_back(text);
            return int32_t(mrOk);
        });
    }
    // The presenter captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    void TearDown() override { SetMessagePresenter({}); }

    // Shows the dialog on the formula (without a modal loop).
    void open(TFormula& formula)
    {
        // Set before show(), because the tests expect filled widgets as soon as open() returns.
        // Only the address is kept, so an accepted edit shows up in the caller's object.
        dialog.formula = &formula;
        dialog.show();
    }
    QPlainTextEdit& text(TDlgFormulaSettings::TText which) { return *dialog.textEdits[static_cast<size_t>(which)]; }
    void pressOk() { dialog.findChild<QPushButton*>(QStringLiteral("btnOk"))->click(); }
    // Visibility is checked too, because QDialog::Rejected is 0, which is also the result of a
    // dialog that has not finished yet.
    bool closedWith(QDialog::DialogCode code) const { return !dialog.isVisible() && dialog.result() == code; }

    TDlgFormulaSettings dialog;
    std::vector<QString> errors;
};

TEST_F(FormulaSettingsDialogTest, ShowsTheFormulaAndStoresTheInputOnOk)
{
    TFormula formula;
    formula.title = QStringLiteral("Glow");
    formula.formulaType = ftRgb;
    formula.formulaRed = "ar+1";
    formula.formulaRed2 = "ar-1";
    formula.limitToGradient = true;
    formula.ditherType = dtRandom;
    open(formula);
    EXPECT_EQ(dialog.editTitle->text(), QStringLiteral("Glow"));
    // Page order has to match the formula type values, since the type serves directly as the tab
    // index.
    EXPECT_EQ(dialog.pageControlFormulaTypes->currentIndex(), int(ftRgb));
    EXPECT_EQ(text(TDlgFormulaSettings::txRed2).toPlainText(), QStringLiteral("ar-1"));
    EXPECT_TRUE(dialog.checkBoxLimitToGradient->isChecked());
    EXPECT_EQ(dialog.ComboBoxDitherMode->currentIndex(), int(dtRandom));

    // The limit and dither controls belong to the channel pages only.
    const auto channelControlsShown = [this] {
        return dialog.checkBoxLimitToGradient->isVisible() && dialog.lableDitherMode->isVisible() &&
               dialog.ComboBoxDitherMode->isVisible();
    };
    EXPECT_TRUE(channelControlsShown());
    dialog.pageControlFormulaTypes->setCurrentIndex(ftIndexed);
    // Checked one by one: a negated channelControlsShown() would already hold with a single
    // control hidden.
    EXPECT_FALSE(dialog.checkBoxLimitToGradient->isVisible());
    EXPECT_FALSE(dialog.ComboBoxDitherMode->isVisible());
    dialog.pageControlFormulaTypes->setCurrentIndex(ftHsb);
    EXPECT_TRUE(channelControlsShown());

    // Only red given: green and blue use it, and the formula passes.
    dialog.pageControlFormulaTypes->setCurrentIndex(ftRgb);
    dialog.editTitle->setText(QStringLiteral("Glow 2"));
    text(TDlgFormulaSettings::txRed).setPlainText(QStringLiteral("(ar+br)/2"));
    dialog.ComboBoxDitherMode->setCurrentIndex(dtOrdered);
    pressOk();
    // The streamed front() is evaluated only when the expectation fails, so an empty list is never
    // read.
    EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
    EXPECT_TRUE(closedWith(QDialog::Accepted));
    EXPECT_EQ(formula.title, QStringLiteral("Glow 2"));
    EXPECT_EQ(formula.formulaType, ftRgb);
    EXPECT_EQ(formula.formulaRed, QByteArray("(ar+br)/2"));
    // The fallback to red is not written back; green stays empty in the stored formula.
    EXPECT_TRUE(formula.formulaGreen.isEmpty());
    EXPECT_EQ(formula.ditherType, dtOrdered);
}

TEST_F(FormulaSettingsDialogTest, AMissingTextKeepsTheDialogOpenOnTheFieldToFill)
{
    TFormula formula;
    formula.formulaType = ftHsb;
    formula.formulaHue = "ah";
    formula.formulaBrightness = "ab";
    open(formula);
    QTabWidget& hsbButtons = *dialog.buttonPages[ftHsb];
    // Starts on the second tab, so that index 0 after OK proves the dialog switched to the tab
    // with the missing saturation text.
    hsbButtons.setCurrentIndex(1);
    dialog.editTitle->setText(QStringLiteral("changed"));
    pressOk();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], GetText(QStringLiteral("STRING_CONST.dlgFormulaSettings.enterFormula")));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(hsbButtons.currentIndex(), 0);
    // focusWidget() names the child that would take the focus, even if the test window is not the
    // active one.
    EXPECT_EQ(dialog.focusWidget(), &text(TDlgFormulaSettings::txSaturation));
    EXPECT_TRUE(formula.title.isEmpty()) << "nothing copied before the texts are complete";
}

TEST_F(FormulaSettingsDialogTest, TheEvaluatorsComplaintKeepsTheDialogOpen)
{
    // A broken right-button text is refused although the left one is fine.
    TFormula formula;
    formula.formulaIndexed = "a+b";
    formula.formulaIndexed2 = "a+(";
    open(formula);
    pressOk();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_FALSE(errors[0].isEmpty());
    // The texts were not edited, so the formula still holds the same "a+(" that the dialog
    // checked, and both complaints must agree.
    EXPECT_EQ(errors[0], TDlgFormulaSettings::checkFormula(formula));
    EXPECT_TRUE(dialog.isVisible());

    // Mended, it passes.
    text(TDlgFormulaSettings::txIndexed2).setPlainText(QStringLiteral("a+(b)"));
    pressOk();
    // The list is not cleared between clicks, so a count still at 1 means the second OK raised no
    // message.
    EXPECT_EQ(errors.size(), 1U);
    EXPECT_TRUE(closedWith(QDialog::Accepted));
    EXPECT_EQ(formula.formulaIndexed2, QByteArray("a+(b)"));
}

TEST_F(FormulaSettingsDialogTest, BuiltInFormulasAndCancelLeaveTheFormulaAlone)
{
    TFormula builtIn;
    builtIn.builtIn = true;
    builtIn.formulaIndexed = "a";
    open(builtIn);
    text(TDlgFormulaSettings::txIndexed).setPlainText(QStringLiteral("b"));
    pressOk();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0], GetText(QStringLiteral("STRING_CONST.dlgFormulaSettings.defaultFormulaCanNotBeModified")));
    // Unlike a missing or broken text, this error closes the dialog, and as rejected although OK
    // was pressed.
    EXPECT_TRUE(closedWith(QDialog::Rejected));
    EXPECT_EQ(builtIn.formulaIndexed, QByteArray("a"));

    TFormula own;
    own.formulaIndexed = "a";
    // Reuses the dialog, now pointing at the second formula.
    open(own);
    text(TDlgFormulaSettings::txIndexed).setPlainText(QStringLiteral("b"));
    dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
    EXPECT_TRUE(closedWith(QDialog::Rejected));
    EXPECT_EQ(own.formulaIndexed, QByteArray("a"));
}

TEST_F(FormulaSettingsDialogTest, FormulaFieldsTakeNoLineBreaks)
{
    TFormula formula;
    open(formula);
    QPlainTextEdit& edit = text(TDlgFormulaSettings::txIndexed);
    // The break is dropped without a space in its place: "a\n+b" becomes "a+b".
    edit.setPlainText(QStringLiteral("a\n+b"));
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("a+b"));
    // Overlong text is cut, not refused: of 1100 characters the first limit of 1024 remains and 76
    // are lost.
    edit.setPlainText(QString(1100, QLatin1Char('a')));
    EXPECT_EQ(edit.toPlainText().size(), 1024);
}

} // namespace
