#pragma once

// TDlgReplacePixels ("Swap / Replace Pixels"): replaces every pixel of one
// palette colour (and of the colours within a tolerance of it) by another
// colour, or swaps two colours, in the project's frames as one undo step.
// While "Preview" is ticked the change shows on the active layer's active
// frame, 100 ms after the last change of a control; every way of closing
// but OK puts that frame's pixels back. The opener sets `project` and shows
// the dialog modally.

#include <cstdint>
#include <memory>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QShowEvent;
class QSpinBox;
class QTimer;
class QToolButton;
class TFrame;
class TProject;
class TReplacePixelsPreview;
struct TReplacePixelsChoice;

class TDlgReplacePixels : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgReplacePixels(QWidget* parent = nullptr);
    ~TDlgReplacePixels() override;

    TProject* project = nullptr;
    // The colour replaced and the colour applied (the shapes' tags).
    uint8_t targetIndex = 0;
    uint8_t sourceIndex = 0;

    QToolButton* shapeTargetColor;
    QLabel* labelTargetColorIndex;
    QToolButton* shapeSourceColor;
    QLabel* labelSourceColorIndex;
    QRadioButton* radioButtonReplaceColor;
    QRadioButton* radioButtonSwapColors;
    QLabel* labelTolerance;
    QSpinBox* spinEditTolerance;
    QCheckBox* checkBoxSelectedLayersAndFramesOnly;
    QCheckBox* checkBoxcheckBoxLimitToPixelSelection;
    QCheckBox* checkBoxPreview;
    QTimer* timerUpdatePreview;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void FormShow();
    void btnOkClick();
    void restartPreview();
    void timerUpdatePreviewTimer();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TReplacePixelsChoice choice() const;
    void showColor(QToolButton* shape, QLabel* label, uint8_t index);
    void pickColor(QToolButton* shape, QLabel* label, uint8_t& index);
    void updateVisibility();
    // A hidden limit counts as unticked.
    bool limitToSelectedLayersAndFrames() const;
    bool limitToPixelSelection() const;
    int32_t transparentColor() const;

    TFrame* FActiveFrame = nullptr;
    std::unique_ptr<TReplacePixelsPreview> FPreview;
};
