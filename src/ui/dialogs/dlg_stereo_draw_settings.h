#pragma once

// "Stereo Drawing Settings": the offsets and the ruler of the project's
// stereo drawing. Written on OK only; the drawing and display modes stay.

#include "ui/common/base_dialog.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QToolButton;
class TProject;

class TDlgStereoDrawSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgStereoDrawSettings(QWidget* parent = nullptr);

    TProject* project = nullptr;

    QSpinBox* SpinEditStereoDrawingOffset;
    QSpinBox* SpinEditTwinOffsetDelta;
    QToolButton* ShapeRulerColor;
    QCheckBox* checkBoxShowOffsetRuler;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void getDataFromProject();
    void storeDataToProject();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
};
