#pragma once

// How frames of a project are written to files: the frame range and layers,
// flattening, effects, pixel size and scale. TFrameFrameExportSettings is
// the panel (also hosted by the image-series dialog); TDlgFrameExportSettings
// shows it above OK and Cancel. Settings are written only on OK; no undo step.

#include <cstdint>

#include <QWidget>

#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TFrameRangeAndLayerSelection;
class TProject;

class TFrameFrameExportSettings : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameFrameExportSettings(QWidget* parent = nullptr);

    // A frame that fixes the range to itself; -1 = none.
    int32_t singleFrameIdx = -1;
    bool allowFrameRangeSelectionChange = false;
    bool allowLayerSelectionChange = false;

    TFrameRangeAndLayerSelection* frameRangeAndLayerSelection;
    QComboBox* comboBoxLayerMerging;
    QCheckBox* CheckBoxFlattenToBackgroundColor;
    QCheckBox* CheckBoxIncludeEffects;
    QCheckBox* checkBoxScaleToPixelSize;
    QSpinBox* spinEditZoomScale;

    // Shows the project's settings.
    void initialize(TProject* project);
    // Stores the shown settings into the project; false, nothing stored,
    // when effects are asked for without flattening on layers that have them.
    bool finalize();

private:
    TProject* FProject = nullptr;
};

class TDlgFrameExportSettings : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgFrameExportSettings(QWidget* parent = nullptr);

    // Set by the caller before showing.
    TProject* project = nullptr;
    int32_t singleFrameIdx = -1;
    bool allowFrameRangeSelectionChange = false;
    bool allowLayerSelectionChange = false;

    TFrameFrameExportSettings* exportSettings;
    QPushButton* OKBtn;
    QPushButton* BitBtn2;

    void FormShow();
    void OKBtnClick();

protected:
    void showEvent(QShowEvent* event) override;
};
