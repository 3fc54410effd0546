#pragma once

// "Redefine Colors": how the colours of a range of frames are reduced: into
// the current palette, one optimised palette over all chosen frames or one
// per frame, optionally to fewer colours and dithered. The frame-range panel
// sits above the choices when the range may be changed.

#include <cstdint>

#include "base/enumerations.h"
#include "ui/common/base_dialog.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;
class TFrameRangeAndLayerSelection;
class TProject;

class TDlgReduceColors : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgReduceColors(TProject* project, QWidget* parent = nullptr);

    TFrameLayerSelection layerSelection = flsAll;
    bool allowLayerSelectionChange = true;
    bool allowFrameRangeChange = true;
    bool allowIndividualPalettes = true;
    int32_t firstFrame = 0;
    int32_t lastFrame = 0;
    // -1: keep the number of colours.
    int32_t numColorsToReduceTo = -1;
    bool dither = false;
    TColorPaletteSelectionMode colorPaletteSelectionMode = cpsCurrent;

    TFrameRangeAndLayerSelection* frameRangeAndLayerSelection;
    QWidget* panelControls;
    QRadioButton* radioCurrentPalette;
    QRadioButton* radioOptimizedSinglePalette;
    QRadioButton* radioOptimizedIndividualPalettes;
    QCheckBox* checkBoxReduceColors;
    QSpinBox* spinEditMaxColors;
    QCheckBox* checkBoxDither;
    QPushButton* OkBtn;
    QPushButton* Button2;

    void FormShow();
    void radioOptimizedSinglePaletteClick();
    void OkBtnClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    TProject* FProject;
};
