#pragma once

// The first-run dialog: which key picks colours, whether Alt and Ctrl+Alt
// prefer the anim-painting features, the DPI scaling and the skin. There is
// no Cancel: closing the window without OK changes nothing.

#include "ui/common/base_dialog.h"

class QCheckBox;
class QComboBox;
class QRadioButton;

class TDlgInitialAppBehaviorDefinition : public TBaseDialog
{
    Q_OBJECT

public:
    explicit TDlgInitialAppBehaviorDefinition(QWidget* parent = nullptr);

    // Shows the dialog modally unless the behaviour was defined before; OK
    // stores the choices and saves every preference.
    static void process();

    QRadioButton* radioButtonCtrlAsColorPicker = nullptr;
    QRadioButton* radioButtonAltAsColorPicker = nullptr;
    QCheckBox* checkBoxPreferAnimPaining = nullptr;
    QCheckBox* checkBoxPreferAnimBrushStamping = nullptr;
    QComboBox* comboBoxDpiSetting = nullptr;
    QComboBox* comboBoxSkinning = nullptr;

    // Takes the choices into the preferences (the OK button).
    void applyChoices();

private:
    void showSettings();
};
