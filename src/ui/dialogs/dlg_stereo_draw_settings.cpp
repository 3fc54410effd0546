/*
 * Edits the settings held by the project's stereo draw processor. The caller sets the project
 * before showing the dialog; each show then copies the settings into the controls, and the colour
 * swatch itself holds the picked colour in between. OK copies everything back, while Cancel leaves
 * the project as it was. The registry is served separately, on every show and on every finish.
 */
#include "ui/dialogs/dlg_stereo_draw_settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/pixel_types.h"
#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "model/project/stereo_draw_processor.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Loading and storing must use the same key, or the dialog would not find what it saved.
const QString Classifier = QStringLiteral("stereo");

QSpinBox* OffsetField(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* field = new QSpinBox(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(minimum, maximum);
    field->setToolTip(QStringLiteral("Dots that are used to display the Symmetry Effect"));
    return field;
}

} // namespace

TDlgStereoDrawSettings::TDlgStereoDrawSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgStereoDrawSettings"));
    setWindowTitle(QStringLiteral("Stereo Drawing Settings"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // A spin box clamps setValue to its range, so a base offset of 20000 would appear as 16384,
    // and OK would write that back.
    SpinEditStereoDrawingOffset = OffsetField(this, "SpinEditStereoDrawingOffset", 0, 16384);
    SpinEditTwinOffsetDelta = OffsetField(this, "SpinEditTwinOffsetDelta", -32, 32);
    ShapeRulerColor = new QToolButton(this);
    ShapeRulerColor->setObjectName(QStringLiteral("ShapeRulerColor"));
    ShapeRulerColor->setToolTip(QStringLiteral("Ruler color"));
    ShapeRulerColor->setFixedSize(40, 20);
    checkBoxShowOffsetRuler =
        NamedCheckBox(this, "checkBoxShowOffsetRuler", QStringLiteral("Show Offset Ruler"), QString());
    form->addRow(QStringLiteral("Base Offset"), SpinEditStereoDrawingOffset);
    form->addRow(QStringLiteral("Delta"), SpinEditTwinOffsetDelta);
    form->addRow(ShapeRulerColor, checkBoxShowOffsetRuler);
    layout->addLayout(form);
    layout->addWidget(Bevel(this));
    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OkBtn, Button2));
    // The window follows the layout's size hint and cannot be resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A pick changes only the swatch. The project gets the colour when storeDataToProject reads
    // the swatch again.
    connect(ShapeRulerColor, &QToolButton::clicked, this, [this] {
        uint32_t rgb = SwatchColor(ShapeRulerColor);
        if (TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.rulers")))
            ShowSwatchColor(ShapeRulerColor, rgb);
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // This is the one path that writes to the project; Cancel and Escape reach done without
        // it.
        storeDataToProject();
        done(mrOk);
    });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgStereoDrawSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // The registry comes first so that the project's values, loaded next, win wherever both set
    // the same control.
    loadFromRegistry(Classifier);
    getDataFromProject();
    SpinEditStereoDrawingOffset->setFocus();
}

void TDlgStereoDrawSettings::getDataFromProject()
{
    // Without a project or a processor the controls keep what they already show.
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    const TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    SpinEditStereoDrawingOffset->setValue(settings.baseOffset);
    SpinEditTwinOffsetDelta->setValue(settings.offsetDelta);
    // The settings keep 0x00BBGGRR, the swatch shows RGB.
    ShowSwatchColor(ShapeRulerColor, SwapRedBlue(settings.rulerColor));
    checkBoxShowOffsetRuler->setChecked(settings.showRulers);
}

void TDlgStereoDrawSettings::storeDataToProject()
{
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    // The reference is not const, so the assignments below change the processor's settings
    // directly.
    TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    settings.baseOffset = SpinEditStereoDrawingOffset->value();
    settings.offsetDelta = SpinEditTwinOffsetDelta->value();
    settings.showRulers = checkBoxShowOffsetRuler->isChecked();
    // Swaps back to the order the settings use: pure red is 0xFF0000 in the swatch and 0x0000FF in
    // the settings.
    settings.rulerColor = SwapRedBlue(SwatchColor(ShapeRulerColor));
}

// Runs for OK and Cancel alike, so the registry is written even when the project is not.
void TDlgStereoDrawSettings::done(int result)
{
    TBaseDialog::done(result);
    storeToRegistry(Classifier);
}
