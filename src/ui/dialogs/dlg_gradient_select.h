#pragma once

// TDlgGradientSelect ("Select Gradient"): a borderless tool window that pops
// up at a screen point with the project's gradients; one press on an entry
// picks it and closes. "Add..." adds one through the editor (one undo step),
// "Gradient Manager..." asks the caller for the manager instead.

#include "ui/common/tooling_form.h"

#include <QPoint>

class QEventLoop;
class QPushButton;
class TFrameGradientList;
class TGradient;
class TProject;

class TDlgGradientSelect : public TToolingForm
{
    Q_OBJECT

public:
    explicit TDlgGradientSelect(TProject& project, QWidget* parent = TBaseForm::mainForm());
    ~TDlgGradientSelect() override;

    // Shows the window modally with its top-left corner at the screen point;
    // mrOk when a gradient was picked or added.
    int showModal(const QPoint& topLeft);
    void closeWith(int result);

    TGradient* selectedGradient = nullptr;
    bool gotoGradientEditor = false;

    QWidget* panelGradients;
    QPushButton* btnAdd;
    QPushButton* btnGradientManager;
    TFrameGradientList* frameGradientList;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void gradientPicked(TGradient* gradient);
    void addGradient();
    void releaseList();

    TProject& FProject;
    QEventLoop* FLoop = nullptr;
    int FResult = 0;
    bool FListReleased = false;
};
