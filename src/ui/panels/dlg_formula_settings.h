#pragma once

// The dialog in which the user writes or changes one formula of the formula
// paint mode. It checks the formula with the evaluator (on a formula
// library of its own) before it accepts it; a built-in formula can be
// looked at but not changed.

#include <QString>

#include <array>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
struct TFormula;

class TDlgFormulaSettings : public TBaseDialog
{
    Q_OBJECT
public:
    // The fourteen texts: left button then right button, in TFormula's order.
    enum TText : int32_t {
        txIndexed, txRed, txGreen, txBlue, txHue, txSaturation, txBrightness,
        txIndexed2, txRed2, txGreen2, txBlue2, txHue2, txSaturation2, txBrightness2, TextCount
    };

    explicit TDlgFormulaSettings(QWidget* parent = nullptr);

    // Not owned; OK means it holds the accepted input.
    TFormula* formula = nullptr;

    QLineEdit* editTitle = nullptr;
    QTabWidget* pageControlFormulaTypes = nullptr;
    // The left/right-button pages of each formula page.
    std::array<QTabWidget*, 3> buttonPages{};
    std::array<QPlainTextEdit*, TextCount> textEdits{};
    QCheckBox* checkBoxLimitToGradient = nullptr;
    QLabel* lableDitherMode = nullptr;
    QComboBox* ComboBoxDitherMode = nullptr;

    // The evaluator's complaint about the formula, empty when both sets evaluate.
    static QString checkFormula(const TFormula& formula);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void pageControlFormulaTypesChange();
    void btnOkClick();
};
