/*
 * Offers each event to TBaseForm before QMainWindow sees it, and calls FormClose once
 * QMainWindow::closeEvent has run and left the close accepted.
 */
#include "ui/common/base_main_window.h"

#include <QCloseEvent>

TBaseMainWindow::TBaseMainWindow(QWidget* parent)
    : QMainWindow(parent), TBaseForm(static_cast<QWidget&>(*this))
{
}

TBaseMainWindow::~TBaseMainWindow() = default;

bool TBaseMainWindow::event(QEvent* event)
{
    return handleFormEvent(event) || QMainWindow::event(event);
}

void TBaseMainWindow::closeEvent(QCloseEvent* event)
{
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}
