/*
 * Declares Qt panels built on TToolSettingsPanel whose controls are public pointers, null until
 * something assigns them, so code holding a panel can reach its widgets directly. Construction and
 * initialize() are separate steps, and panels that have updateSettings() or loadSettings() offer
 * the reload as a call of its own. Four panels share TSingleFlagToolPanel, which ties one check
 * box to a bool held by reference; their own classes add only a constructor.
 */
#pragma once

// The small settings panels of single tools and the "Control" tab: each
// edits a few global settings at once and reloads them, without running its
// handlers, when another part of the program announces a change.

#include "ui/panels/tool_settings_panel.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFrameContinuousPaintSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameContinuousPaintSettings(QWidget* parent = nullptr);
    void initialize() override;
    void updateSettings();

    QCheckBox* checkBoxPixelPerfectDrawing = nullptr;
    QCheckBox* checkBoxStampAnimBrush = nullptr;
    QCheckBox* checkBoxAnimPainting = nullptr;
};

class TFrameSingleDotSpacing : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameSingleDotSpacing(QWidget* parent = nullptr);
    void initialize() override;
    // The two animated-brush check boxes.
    void loadSettings();

    // Qt makes radio buttons exclusive only among children of one parent or inside one button
    // group, so this button and radioButtonBrushSizeAligned have to stay together for one choice
    // to clear the other.
    QRadioButton* radioButtonDotSpace = nullptr;
    QSpinBox* spinEditDotSpace = nullptr;
    QRadioButton* radioButtonBrushSizeAligned = nullptr;
    // Named as in TFrameContinuousPaintSettings but a separate widget: toggling one box does not
    // by itself move the other, so each panel needs its own reload.
    QCheckBox* checkBoxStampAnimBrush = nullptr;
    QCheckBox* checkBoxAnimPainting = nullptr;
};

class TFrameSpraySettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameSpraySettings(QWidget* parent = nullptr);
    void initialize() override;
    void loadSettings();

    QSpinBox* RadiusSpin = nullptr;
    QSpinBox* PressureSpin = nullptr;
    QRadioButton* Airbrush = nullptr;
    QRadioButton* Pixelbrush = nullptr;
    QCheckBox* checkBoxFlat = nullptr;

private:
    void sprayTypeClick();
};

class TFramePipette : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFramePipette(QWidget* parent = nullptr);
    void initialize() override;

    QComboBox* comboboxLayerSelection = nullptr;
    QCheckBox* checkBoxPickOnce = nullptr;
    QComboBox* comboBoxPickMode = nullptr;
    QCheckBox* checkBoxDoubleClickToEditLayer = nullptr;
};

class TFrameMouseControl : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameMouseControl(QWidget* parent = nullptr);
    void initialize() override;

    QComboBox* ComboBoxMouseWheel = nullptr;
    QComboBox* comboBoxMouseWheelShift = nullptr;
    QComboBox* comboBoxMouseWheelCtrl = nullptr;
    QComboBox* comboBoxMouseWheelAlt = nullptr;
};

// One check box bound to one global flag, reloaded (with its handler) on a
// UI update with the panel's element: the shape selection, polygon
// selection, magnifier and move-layer panels.
class TSingleFlagToolPanel : public TToolSettingsPanel
{
    Q_OBJECT
public:
    void initialize() override;
    void updateSettings();

    QCheckBox* checkBox = nullptr;

protected:
    // Protected, so only a derived panel can supply the texts, the flag and the element. The flag
    // is taken by non-const reference and must be a real bool variable, not a temporary or a
    // converted value.
    TSingleFlagToolPanel(const QString& objectName, const QString& heading, const QString& checkBoxName,
                         const QString& caption, const QString& hint, bool& setting, int32_t reloadElement,
                         QWidget* parent);

private:
    // Bound once at construction and never rebindable; the bool it refers to has to outlive the
    // panel.
    bool& FSetting;
    int32_t FReloadElement;
};

class TFrameShapeSelectionSettings : public TSingleFlagToolPanel
{
    Q_OBJECT
public:
    explicit TFrameShapeSelectionSettings(QWidget* parent = nullptr);
};

class TFramePolygonSelectionSettings : public TSingleFlagToolPanel
{
    Q_OBJECT
public:
    explicit TFramePolygonSelectionSettings(QWidget* parent = nullptr);
};

class TFrameMagnifySettings : public TSingleFlagToolPanel
{
    Q_OBJECT
public:
    explicit TFrameMagnifySettings(QWidget* parent = nullptr);
};

class TFrameMoveLayerSettings : public TSingleFlagToolPanel
{
    Q_OBJECT
public:
    explicit TFrameMoveLayerSettings(QWidget* parent = nullptr);
};

class TFrameMagicWandSelectionSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameMagicWandSelectionSettings(QWidget* parent = nullptr);
    void initialize() override;
    void loadSettings();

    QSpinBox* spinEditTolerance = nullptr;
    QCheckBox* checkBoxIsolated = nullptr;
};

// Unlike the other direct children of TToolSettingsPanel here, it declares no initialize(), so a
// call runs the inherited one.
class TFrameCropSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameCropSettings(QWidget* parent = nullptr);

    QPushButton* btnSelectMinimum = nullptr;
};
