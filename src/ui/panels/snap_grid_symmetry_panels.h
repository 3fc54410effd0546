#pragma once

// The "Snap Grid" and "Symmetry" tabs: settings of the active project, not
// of a tool, so both follow the project the main window activates and are
// disabled while none is open.

#include <QTimer>

#include <functional>

#include "ui/panels/tool_settings_panel.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TProject;

class TFrameLockGridSettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    // After the last grid change the panel waits this long, then announces it once.
    static constexpr int32_t UpdateDelayMs = 50;

    explicit TFrameLockGridSettings(QWidget* parent = nullptr);
    void initialize() override;
    void loadSettingsFromProject(TProject* project);
    TProject* project() const { return FProject; }

    QSpinBox* spinEditWidth = nullptr;
    QSpinBox* spinEditHeight = nullptr;
    QPushButton* FromBrush = nullptr;
    QSpinBox* ALeft = nullptr;
    QSpinBox* ATop = nullptr;
    QCheckBox* CheckBoxDotLines = nullptr;
    QCheckBox* checkBoxInbound = nullptr;
    QCheckBox* checkBoxShowGrid = nullptr;
    QTimer updateTimer;

private:
    void gridChanged();
    void announce();

    TProject* FProject = nullptr;
};

class TFrameSymmetrySettings : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameSymmetrySettings(QWidget* parent = nullptr);
    void initialize() override;
    void switchProject(TProject* project);
    TProject* project() const { return FProject; }
    // "Place": the main window activates the symmetry-centre tool.
    std::function<void()> onPlaceSymmetryCenter;

    QPushButton* btnPlaceSymmetryCenter = nullptr;
    QLineEdit* editSymmetryX = nullptr;
    QLineEdit* editSymmetryY = nullptr;
    QComboBox* ComboBoxMode = nullptr;
    QSpinBox* NumSymmetryDotsSpin = nullptr;
    QCheckBox* checkBoxShowRulerOnCanvas = nullptr;

private:
    void centerEdited(bool xAxis);
    // fromUser: a user's choice, stored in the symmetry.
    void modeChanged(bool fromUser);
    // Only the multi-dot types use the dot count.
    void updateDotCountField();
    void refreshOverlays();
    void announce();

    TProject* FProject = nullptr;
};
