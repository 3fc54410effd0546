#pragma once

// The small dialogs of the frame commands: the number of frames
// (TDlgFrameCount), frames to insert after the active one
// (TDlgInsertFrames) and the speed of a range of frames
// (TDlgAnimationSpeed). The first two only answer; the caller changes the
// project. The speed dialog writes the delays itself as one undo step.

#include <cstdint>

#include "ui/common/base_dialog.h"
#include "ui/dialogs/range_hint.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TFrameRangeAndLayerSelection;
class TProject;

// The most frames a project holds.
inline constexpr int32_t MaxProjectFrames = 9999;

// Frames per second from a delay in milliseconds (1000 for none), and the
// delay of a speed (nothing for none); both truncate.
int32_t FpsFromMs(int32_t ms);
int32_t MsFromFps(int32_t fps);

class TDlgFrameCount : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgFrameCount(QWidget* parent = nullptr);

    // The field starts with the project's frame count.
    TProject* project = nullptr;

    QSpinBox* FrameSpin;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FrameSpinChange();

    TRangeHint FRangeHint;
};

class TDlgInsertFrames : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgInsertFrames(QWidget* parent = nullptr);

    // At most as many frames as the project still has room for.
    TProject* project = nullptr;
    bool copyPrevious = false;

    QSpinBox* FrameSpin;
    QCheckBox* CheckBoxCopy;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FrameSpinChange();

    TRangeHint FRangeHint;
};

class TDlgAnimationSpeed : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgAnimationSpeed(TProject* project, QWidget* parent = nullptr);

    TProject* project;

    QRadioButton* radioFps;
    QRadioButton* radioMs;
    QSpinBox* spinEditFps;
    QSpinBox* SpinEditMs;
    TFrameRangeAndLayerSelection* frameRangeAndLayerSelection;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    // The range's frames take the delay; one undo step.
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateFpsFromMs();
    void updateMsFromFps();
};
