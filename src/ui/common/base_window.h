#pragma once

#include "ui/common/base_form.h"

#include <QWidget>

// The base of the other top-level windows, the tool windows among them: a
// plain QWidget with the behaviour of TBaseForm. Closing it (when the close is
// accepted) sends the close notification; Escape closes it only while modal.
class TBaseWindow : public QWidget, public TBaseForm
{
    Q_OBJECT

public:
    explicit TBaseWindow(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::Window);
    ~TBaseWindow() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};
