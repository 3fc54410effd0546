/*
 * Puts TBaseForm in front of QWidget's event handling, and calls FormClose from closeEvent when
 * the close is still accepted after QWidget's part.
 */
#include "ui/common/base_window.h"

#include <QCloseEvent>

TBaseWindow::TBaseWindow(QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), TBaseForm(static_cast<QWidget&>(*this))
{
}

TBaseWindow::~TBaseWindow() = default;

bool TBaseWindow::event(QEvent* event)
{
    return handleFormEvent(event) || QWidget::event(event);
}

void TBaseWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}
