#pragma once

// The panels of the brush pickup tools: the rectangular and polygonal
// pickup (layers to merge, transparency, frames, handle, trim, auto close,
// animated pickup, and a warning when the merged brush may get another
// palette) and the magic-wand pickup (what limits the picked area).

#include <QTimer>

#include <memory>

#include "ui/panels/tool_settings_panel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;
class TLayerComboboxDriver;

class TFrameBrushPickup : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameBrushPickup(QWidget* parent = nullptr);
    ~TFrameBrushPickup() override;
    void initialize() override;
    void updateAllowedControls();
    // Layers, palettes, opacity and effects change without telling the panel.
    void updateLayerWarning();

    bool autoCloseOptionAvailable = false;
    bool assignBrushHandleOptionAvailable = false;

    QComboBox* comboboxLayerSelection = nullptr;
    QLabel* imageWarning = nullptr;
    QComboBox* comboBoxTransparentColorDetection = nullptr;
    QSpinBox* spinEditFramesToGrab = nullptr;
    QWidget* panelHandle = nullptr;
    QCheckBox* checkBoxAutoHandle = nullptr;
    QCheckBox* checkBoxTrim = nullptr;
    QWidget* panelAutoClose = nullptr;
    QCheckBox* checkBoxAutoClose = nullptr;
    QCheckBox* checkBoxAnimBrushPickup = nullptr;
    QTimer projectRefreshTimer;

private:
    void loadSettings();

    std::unique_ptr<TLayerComboboxDriver> FLayerComboboxDriver;
};

class TFrameMagicWandBrushPickup : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameMagicWandBrushPickup(QWidget* parent = nullptr);
    void initialize() override;

    QRadioButton* radioButtonTolerance = nullptr;
    QSpinBox* spinEditTolerance = nullptr;
    QRadioButton* radioButtonBackgroundColor = nullptr;
    QRadioButton* radioButtonTransparency = nullptr;
    QCheckBox* checkBoxIsolated = nullptr;
};
