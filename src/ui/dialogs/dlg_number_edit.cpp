/*
 * Lets the user enter one number and accepts it only within the opener's limits. Every change of
 * the spin box, and every call that sets limits, runs updateOkButton, where the range hint decides
 * whether the button is enabled. The opener sets the limits and, if wanted, an anchor point, then
 * reads value() afterwards.
 */
#include "ui/dialogs/dlg_number_edit.h"

#include <QHBoxLayout>
#include <QPoint>
#include <QPushButton>
#include <QSpinBox>

#include <limits>

#include "core/message_dialog_types.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgNumberEdit::TDlgNumberEdit(QWidget* parent) : TBaseDialog(parent), FRangeHint(this)
{
    setObjectName(QStringLiteral("DlgNumberEdit"));
    setWindowTitle(QStringLiteral("Enter Value"));
    auto* layout = new QHBoxLayout(this);
    // The spin box takes any number, so that one outside the limits can be
    // typed and shown as refused instead of being swallowed by the box.
    SpinEdit = NamedSpinEdit(this, "SpinEdit", -999999999, 999999999, 0);
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("Ok"));
    OkBtn->setDefault(true);
    layout->addWidget(SpinEdit);
    layout->addWidget(OkBtn);
    layout->addWidget(FRangeHint.label());
    connect(SpinEdit, &QSpinBox::valueChanged, this, [this] { updateOkButton(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        if (OkBtn->isEnabled())
            done(mrOk);
    });
}

void TDlgNumberEdit::setLimits(int32_t minimum, int32_t maximum, int32_t value)
{
    FMinimum = minimum;
    FMaximum = maximum;
    // The limits are stored first because a changed value signals updateOkButton at once. The
    // direct call after it covers an unchanged value, which sends no signal.
    SpinEdit->setValue(value);
    updateOkButton();
}

int32_t TDlgNumberEdit::value() const
{
    return SpinEdit->value();
}

void TDlgNumberEdit::placeAbove(const QPoint& screenPoint)
{
    FAnchor = screenPoint;
    if (isVisible())
        moveToAnchor();
}

void TDlgNumberEdit::moveToAnchor()
{
    // For a point at y 500 and a window 80 high including its title bar, the top lands at 400.
    if (FAnchor)
        move(FAnchor->x(), FAnchor->y() - 20 - frameGeometry().height());
}

void TDlgNumberEdit::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Placed once its layout has given it its height.
    moveToAnchor();
    SpinEdit->setFocus();
    SpinEdit->selectAll();
    updateOkButton();
}

void TDlgNumberEdit::updateOkButton()
{
    OkBtn->setEnabled(FRangeHint.check({{QString(), SpinEdit->value(), FMinimum, FMaximum}}));
}
