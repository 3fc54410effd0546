#pragma once

#include "ui/common/base_form.h"

#include <QDialog>

// The base of the dialogs: a QDialog with the behaviour of TBaseForm. Every
// way of closing it (accept, reject, close, Escape) sends the close
// notification; Escape in a modal dialog ends it with Cancel.
class TBaseDialog : public QDialog, public TBaseForm
{
    Q_OBJECT

public:
    explicit TBaseDialog(QWidget* parent = nullptr);
    ~TBaseDialog() override;

    void done(int result) override;

protected:
    bool event(QEvent* event) override;
    void closeWithCancel() override;
};
