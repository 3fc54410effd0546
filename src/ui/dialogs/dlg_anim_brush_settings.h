#pragma once

// TDlgAnimBrushSettings: how the current brush plays its frames while
// drawing (mode and step), which frame is current, how many frames the brush
// pick-up tools grab and whether the brush rewinds after each stroke. OK
// writes all of it; Cancel changes nothing.

#include <array>
#include <cstdint>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QToolButton;
class TBitmapBrush;

class TDlgAnimBrushSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgAnimBrushSettings(QWidget* parent = nullptr);

    // Set by the opener before showing.
    TBitmapBrush* brush = nullptr;
    // The pick-up tools' frame count: shown, and after OK the new value.
    int32_t framesToGrab = 10;
    // A double click on "Frames to grab" takes it.
    int32_t projectFrameCount = 1;

    // Fills the controls from the brush (also done on show).
    void initialize();
    void accept() override;

    QSpinBox* FrameSpin = nullptr;
    QSpinBox* AnimStepSpin = nullptr;
    QSpinBox* CurrentFrameSpin = nullptr;
    // In the order of TAnimBrushPlaybackMode.
    std::array<QToolButton*, 5> playbackButtons{};
    QCheckBox* CheckBoxRewind = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* Button2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // OK only while every value is in its range.
    void validate();
    int32_t brushFrameCount() const;

    bool FInitialized = false;
};
