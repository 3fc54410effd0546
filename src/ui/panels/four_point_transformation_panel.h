#pragma once

// The panel of the transformation tools: mapping mode, pre- and
// post-processing, preview, reference point, flips and quarter turns,
// handles. It talks to the tools only through the bus: settings changes go
// out as TTransformationSettingsChangedEvent (and come back to reload the
// controls), one-shot commands as TTransformationOperationTriggered.

#include <array>

#include "ui/panels/tool_options_rules.h"
#include "ui/panels/tool_settings_panel.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QToolButton;

class TFrameFourPointTransformation : public TToolSettingsPanel
{
    Q_OBJECT
public:
    explicit TFrameFourPointTransformation(QWidget* parent = nullptr);
    void initialize() override;
    // A set of TFourPointOption; shows exactly those groups.
    void setOptions(uint8_t options);
    uint8_t options() const { return FOptions; }
    void updateShortcuts() {}
    // rpdNone releases all nine buttons.
    void showReferencePointDock(int32_t dock);

    QWidget* panelTransformationMode = nullptr;
    QWidget* panelProcessing = nullptr;
    QWidget* panelReferencePoint = nullptr;
    QWidget* panelMetaTransform = nullptr;
    QWidget* panelExtra = nullptr;
    QRadioButton* radioButtonLinear = nullptr;
    QRadioButton* radioButtonPerspective = nullptr;
    QComboBox* comboBoxPreProcessing = nullptr;
    QComboBox* comboBoxPostProcessing = nullptr;
    QCheckBox* checkBoxPreviewProcessing = nullptr;
    // btnTopLeft .. btnBottomRight, in dock order.
    std::array<QToolButton*, 9> referenceButtons{};
    QCheckBox* checkBoxRelativeReferencePoint = nullptr;
    QPushButton* btnXFlip = nullptr;
    QPushButton* btnYFlip = nullptr;
    QPushButton* btnRotate90Cw = nullptr;
    QPushButton* btnRotate90Ccw = nullptr;
    QCheckBox* checkBoxShowHandles = nullptr;

private:
    void loadSettings();
    void postSettings(int32_t changedElement);
    void postOperation(int32_t operation);

    uint8_t FOptions = AllFourPointOptions;
    QButtonGroup* FReferenceGroup = nullptr;
};
