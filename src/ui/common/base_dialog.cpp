#include "ui/common/base_dialog.h"

#include "core/message_dialog_types.h"

TBaseDialog::TBaseDialog(QWidget* parent) : QDialog(parent), TBaseForm(static_cast<QWidget&>(*this)) {}

TBaseDialog::~TBaseDialog() = default;

void TBaseDialog::done(int result)
{
    // Every way of closing a dialog ends here.
    FormClose();
    QDialog::done(result);
}

bool TBaseDialog::event(QEvent* event)
{
    return handleFormEvent(event) || QDialog::event(event);
}

void TBaseDialog::closeWithCancel()
{
    done(mrCancel);
}
