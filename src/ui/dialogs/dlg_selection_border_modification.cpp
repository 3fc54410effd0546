/*
 * Collects a size and a pen shape and passes them, with the mode, to a command supplied by the
 * caller. One dialog serves four modes: the caller sets the mode, the project and the command
 * after construction, showing the dialog sets the matching title and loads remembered values, and
 * OkBtnClick() runs the command before closing. The code here changes no selection itself.
 */
#include "ui/dialogs/dlg_selection_border_modification.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgSelectionBorderModification::TDlgSelectionBorderModification(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgSelectionBorderModification"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(NamedLabel(this, "LabelSize", QStringLiteral("Size")), 0, 0);
    SpinEditSize = SheetSpinEdit(this, "SpinEditSize", 256);
    // The size for a first use; remembered values are loaded later, in FormShow().
    SpinEditSize->setValue(1);
    layout->addWidget(SpinEditSize, 0, 1);
    RadioButtonRound = new QRadioButton(QStringLiteral("Round Shape"), this);
    RadioButtonRound->setObjectName(QStringLiteral("RadioButtonRound"));
    RadioButtonRound->setChecked(true);
    layout->addWidget(RadioButtonRound, 1, 0, 1, 2);
    RadioButtonSquare = new QRadioButton(QStringLiteral("Square Shape"), this);
    RadioButtonSquare->setObjectName(QStringLiteral("RadioButtonSquare"));
    layout->addWidget(RadioButtonSquare, 2, 0, 1, 2);
    layout->addWidget(Bevel(this), 3, 0, 1, 2);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", QStringLiteral(" Cancel"));
    layout->addLayout(ButtonRow(OkBtn, CancelBtn), 4, 0, 1, 2);
    // Has to follow the last layout change, because the size is measured once here and then stays
    // fixed.
    setFixedSize(sizeHint());

    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

QString TDlgSelectionBorderModification::titleOf(TMode mode)
{
    switch (mode) {
    case TBooleanMapOperations::sbmmGrow:
        return GetText(QStringLiteral("STRING_CONST.dlgSelectionBorderModification.title.grow"));
    case TBooleanMapOperations::sbmmShrink:
        return GetText(QStringLiteral("STRING_CONST.dlgSelectionBorderModification.title.shrink"));
    case TBooleanMapOperations::sbmmInsideBorder:
        return GetText(QStringLiteral("STRING_CONST.dlgSelectionBorderModification.title.insideBorder"));
    case TBooleanMapOperations::sbmmOutsideBorder:
        return GetText(QStringLiteral("STRING_CONST.dlgSelectionBorderModification.title.outsideBorder"));
    }
    // Reached only by a value outside the four modes. Without a default case the compiler can warn
    // about a new enumerator that has no title.
    return QString();
}

void TDlgSelectionBorderModification::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

void TDlgSelectionBorderModification::FormShow()
{
    // The mode is assigned after construction, so the constructor cannot set the title yet.
    setWindowTitle(titleOf(modificationMode));
    loadFromRegistry(QString());
}

void TDlgSelectionBorderModification::OkBtnClick()
{
    storeToRegistry(QString());
    // The command runs while the dialog is still open. Size 3 with the round pen, for example,
    // calls it with 3 and stCircle.
    if (applyCommand && project != nullptr)
        applyCommand(*project, modificationMode, SpinEditSize->value(),
                     RadioButtonRound->isChecked() ? TBooleanMapOperations::stCircle
                                                   : TBooleanMapOperations::stSquare);
    done(mrOk);
}
