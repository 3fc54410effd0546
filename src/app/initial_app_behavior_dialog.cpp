/*
 * Builds the dialog's controls in code, fills them from the global Preferences and AppPresets, and
 * on OK writes them back there and to ExternalPresets. process() drives this: it leaves at once
 * when the behaviour is already defined, otherwise runs the dialog modally and saves only after it
 * was accepted. A change of skin restyles the application at once through the combo box's signal,
 * while the other choices have no effect before OK.
 */
#include "app/initial_app_behavior_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/visual_style.h"
#include "core/preferences.h"

namespace {

// Row of the dark entry in the skin combo box. It must match the order in which the items are
// added, as a different row counts as light.
constexpr int DarkModeIndex = 0;

// Adding the control to the box's layout makes the box its parent, whatever parent it was created
// with, so the two are freed together. The caller still has to place the returned box in a layout.
QWidget* Titled(const QString& title, QWidget* control, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(control);
    return box;
}

} // namespace

TDlgInitialAppBehaviorDefinition::TDlgInitialAppBehaviorDefinition(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgInitialAppBehaviorDefinition"));
    setWindowTitle(QStringLiteral("App Behavior Selection"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("For your Convenience please choose or update the following App "
                                                "Behaviors.\nIf unsure just leave Defaults. You can change these "
                                                "Settings later."),
                                 this));

    auto* keys = new QGroupBox(QStringLiteral("Extra Key Usage"), this);
    auto* keyLayout = new QVBoxLayout(keys);
    // The two radio buttons exclude each other because they share the group box as parent;
    // checking one clears the other.
    radioButtonCtrlAsColorPicker = new QRadioButton(QStringLiteral("Ctrl picks Color, Alt moves Selection/Layer"), keys);
    radioButtonAltAsColorPicker = new QRadioButton(QStringLiteral("Alt picks Color, Ctrl moves Selection/Layer"), keys);
    radioButtonCtrlAsColorPicker->setChecked(true);
    checkBoxPreferAnimPaining = new QCheckBox(QStringLiteral("Prefer Alt for AnimPainting"), keys);
    checkBoxPreferAnimPaining->setToolTip(
        QStringLiteral("A temporary Tool assigned to Alt can collide with AnimPainting Features of certain Tools, "
                       "e.g. Freehand Drawing Tools.\nEnable this Option if you want to prefer AnimPainting for these "
                       "Tools. It will then not activate the temporary Tool assigned to the Alt key."));
    checkBoxPreferAnimBrushStamping = new QCheckBox(QStringLiteral("Prefer Ctrl+Alt for AnimBrush Stamping"), keys);
    checkBoxPreferAnimBrushStamping->setToolTip(
        QStringLiteral("A temporary Tool assigned to Alt or Ctrl can collide with Stamping an AnimBrush over Frames "
                       "with Freehand Drawing Tools.\nEnable this Option if you want to prefer AnimBrush Stamping for "
                       "these Tools. It will then not activate the temporary Tool assigned to the Alt or Ctrl key."));
    for (QWidget* control : {static_cast<QWidget*>(radioButtonCtrlAsColorPicker),
                             static_cast<QWidget*>(radioButtonAltAsColorPicker),
                             static_cast<QWidget*>(checkBoxPreferAnimPaining),
                             static_cast<QWidget*>(checkBoxPreferAnimBrushStamping)})
        keyLayout->addWidget(control);
    layout->addWidget(keys);

    comboBoxDpiSetting = new QComboBox(this);
    // The row number itself is stored as the TDpiAwareness value, so the items must stay in the
    // order of that enum: picking "Hi Res Mode", row 1, stores the value 1.
    comboBoxDpiSetting->addItems({QStringLiteral("Disable"), QStringLiteral("Hi Res Mode"), QStringLiteral("Upscaling")});
    comboBoxDpiSetting->setToolTip(
        QStringLiteral("High Resolution Displays often use more than 96 DPI.\nApplication Elements could therefore "
                       "appear smaller when they do not resize. Check the best matching Setting for your System.\n"
                       "Also see Preferences Section \"Compatibility\" for later Changes."));
    layout->addWidget(Titled(QStringLiteral("DPI Scaling for High Resolution Monitors"), comboBoxDpiSetting, this));

    comboBoxSkinning = new QComboBox(this);
    comboBoxSkinning->addItems({QStringLiteral("Dark Mode"), QStringLiteral("Light Mode")});
    comboBoxSkinning->setToolTip(
        QStringLiteral("High Resolution Displays often use more than 96 DPI.\nApplication Elements could therefore "
                       "appear smaller when they do not scale up. Check the best matching Setting for your System.\n"
                       "Also see Preferences Section \"Comaptibility\" for later Changes."));
    layout->addWidget(Titled(QStringLiteral("UI Skinning"), comboBoxSkinning, this));
    // The dialog wears the skin chosen in it, so the choice shows as it is made.
    connect(comboBoxSkinning, &QComboBox::currentIndexChanged, this,
            [](int index) { ApplyVisualStyle(index == DarkModeIndex); });

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    // The globals are filled before the dialog reports acceptance, so process() saves the new
    // values. Closing the window another way skips this handler.
    connect(ok, &QPushButton::clicked, this, [this] {
        applyChoices();
        accept();
    });
    layout->addWidget(buttons);
    // Comes last because it needs the finished controls. The skin signal is already connected by
    // then, which is why showSettings() has to block it.
    showSettings();
}

void TDlgInitialAppBehaviorDefinition::showSettings()
{
    comboBoxDpiSetting->setCurrentIndex(int(Preferences.dpiAwareness));
    // Unchecking the checked button of an exclusive pair does nothing by itself, so both are set:
    // with false the second call checks Ctrl, with true the first call checks Alt and thereby
    // clears Ctrl.
    radioButtonAltAsColorPicker->setChecked(AppPresets.altPickColorMode);
    radioButtonCtrlAsColorPicker->setChecked(!AppPresets.altPickColorMode);
    // Without the blocker a stored light skin, moving the box from row 0 to row 1, would restyle
    // the application from inside the constructor. It must stand before setCurrentIndex() and
    // holds until the method returns.
    const QSignalBlocker quiet(comboBoxSkinning);
    comboBoxSkinning->setCurrentIndex(Preferences.useDarkSkin ? DarkModeIndex : 1);
}

// Changes the globals in memory only; writing them to storage is left to process().
void TDlgInitialAppBehaviorDefinition::applyChoices()
{
    Preferences.dpiAwareness = static_cast<TDpiAwareness>(comboBoxDpiSetting->currentIndex());
    Preferences.useDarkSkin = comboBoxSkinning->currentIndex() == DarkModeIndex;
    AppPresets.altPickColorMode = radioButtonAltAsColorPicker->isChecked();
    AppPresets.redefineAltKeyUsage = true;
    // Makes later calls of process() return without asking. A dialog closed without OK never gets
    // here, so the next call asks again.
    AppPresets.initialAppBehaviorDefined = true;
    ExternalPresets.tools.animPainting = checkBoxPreferAnimPaining->isChecked();
    ExternalPresets.tools.stampAnimBrush = checkBoxPreferAnimBrushStamping->isChecked();
}

void TDlgInitialAppBehaviorDefinition::process()
{
    if (AppPresets.initialAppBehaviorDefined)
        return;
    // The dialog does not apply the stored skin while loading it, so it is applied here, before
    // the window is built.
    ApplyVisualStyle(Preferences.useDarkSkin);
    TDlgInitialAppBehaviorDefinition dialog;
    if (dialog.exec() == QDialog::Accepted)
        SavePreferences();
}
