#pragma once

#include "ui/common/base_form.h"

#include <QDialog>

// The base of the dialogs: a QDialog with the behaviour of TBaseForm. Every
// way of closing it (accept, reject, close, Escape) sends the close
// notification; Escape in a modal dialog ends it with Cancel. It opens no
// larger than its screen's available area.
class TBaseDialog : public QDialog, public TBaseForm
{
    Q_OBJECT

public:
    explicit TBaseDialog(QWidget* parent = nullptr);
    ~TBaseDialog() override;

    void done(int result) override;
    // Opening, the dialog is sized to fit the available area of its screen
    // (FitWindowIntoScreen); its tall parts scroll where the screen is short.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeWithCancel() override;

private:
    // Some controls (spin boxes) take the release of a key whose press they
    // let through: between the press of Escape and its release the dialog
    // watches the application's key releases itself.
    void watchEscapeRelease(bool watch);

    bool FWatchingEscapeRelease = false;
    // The Escape being released was pressed here, not in a window over this
    // one that closed on the press (a file dialog).
    bool FEscapePressed = false;
};
