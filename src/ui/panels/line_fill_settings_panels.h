/*
 * Declares two subclasses of TToolSettingsPanel with the same layout: public flags for what a tool
 * permits, public pointers to the controls, and private handlers behind them. The flags start
 * false and the pointers null, so a new panel permits nothing until its owner sets a flag. The
 * flags are plain data, so writing one runs no code and any refresh of the controls needs a
 * separate call.
 */
#pragma once

// The panels of the outlined shapes (dotting, extended edit, Shift lock,
// pixel-perfect drawing) and of the filled shapes and flood fill (fill mode,
// tolerance, isolation, auto close, layers, the gradients' halftone
// pattern). The tool options window sets which groups a tool allows.

#include <QPoint>

#include "ui/panels/tool_options_rules.h"
#include "ui/panels/tool_settings_panel.h"

// Forward declarations suffice because this header holds only pointers to these classes. A source
// file that calls into a control must include the matching Qt header itself.
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TFrameLineSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameLineSettings(QWidget* parent = nullptr);
    void initialize() override;
    void updateSettings();
    void updateAllowedControls();

    bool allowExtendedEdit = false;
    bool allowEvenStepping = false;
    bool allowPixelPerfectDrawing = false;

    // Null until assigned, so code that reaches a control through the panel must run after that
    // point.
    QRadioButton* Continous = nullptr;
    QRadioButton* Every = nullptr;
    QRadioButton* Total = nullptr;
    QSpinBox* NSpinEdit = nullptr;
    QCheckBox* checkBoxExtendedEditMode = nullptr;
    QCheckBox* checkBoxPixelPerfectDrawing = nullptr;
    QRadioButton* radioButtonShiftIsomentricLock = nullptr;
    QRadioButton* radioButtonShiftEvenSegmentsLock = nullptr;
    QWidget* panelExtendedEditMode = nullptr;
    QWidget* panelEvenStepping = nullptr;
    QWidget* panelPixelPerfectDrawing = nullptr;

private:
    void dotModeClicked(int32_t mode);
    void postLineSettings();
};

class TFrameFillSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameFillSettings(QWidget* parent = nullptr);
    void initialize() override;
    void updateAllowedControls();
    void openHalftonePatternPopupMenu(const QPoint& screenPos);
    void loadSettings();

    bool floodFill = false;
    bool stopOnVisibleLayersOptionAvailable = false;
    bool autoCloseOptionAvailable = false;
    bool paintModeAvailable = false;
    bool extendedEditModeAvailable = false;

    QWidget* panelExtendedEditMode = nullptr;
    QWidget* panelPaintMode = nullptr;
    QWidget* panelTolerance = nullptr;
    QWidget* panelHalftonePattern = nullptr;
    QWidget* panelIsolatedFill = nullptr;
    QWidget* panelStopOnVisibleLayers = nullptr;
    QWidget* panelAutoClose = nullptr;
    QCheckBox* checkBoxExtendedEditMode = nullptr;
    QComboBox* StyleCombo = nullptr;
    QSpinBox* ToleranceSpin = nullptr;
    QCheckBox* checkBoxUseHalftone = nullptr;
    QLabel* imageHaftonePattern = nullptr;
    QPushButton* btnSelectHalftonePattern = nullptr;
    QLabel* labelCaptionSpread = nullptr;
    QSpinBox* spinEditHalftoneSpread = nullptr;
    QLabel* imagePatternMismatchWarning = nullptr;
    QCheckBox* checkBoxIsolatedFill = nullptr;
    QCheckBox* checkBoxStopOnVisibleLayers = nullptr;
    QCheckBox* checkBoxAutoClose = nullptr;
    QMenu* popupMenuHalftonePatterns = nullptr;

    // Static, so other code can classify a fill mode without having a panel at hand.
    static bool isGradientMode(int32_t fillMode);
    static bool isTransitionMode(int32_t fillMode);

protected:
    // Qt calls this only for objects on which the panel has been installed as a filter. Returning
    // true stops the event before the watched object sees it.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint getPixelSize() const;
    void arrangePatternPreview();
    void drawPatternPreview();
    void updateSpreadVisibility();
    void updatePatternMismatchWarning();
    void postFillSettings();
    void selectHalftonePattern();
    void useBrushAsPattern();
};
