#pragma once

#include "ui/common/base_form.h"

#include <QMainWindow>

// The base of the main window: a QMainWindow with the behaviour of TBaseForm.
// Closing it (when the close is accepted) sends the close notification.
class TBaseMainWindow : public QMainWindow, public TBaseForm
{
    Q_OBJECT

public:
    explicit TBaseMainWindow(QWidget* parent = nullptr);
    ~TBaseMainWindow() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
