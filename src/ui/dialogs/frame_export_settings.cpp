/*
 * Moves a project's frame export settings into a panel of controls and back. The host sets the
 * panel's public flags, calls initialize() to fill the controls, and calls finalize() to check
 * them and write them to the project. The frame range and layers are handled by a nested selection
 * widget, which has to be set up before its own initialize() and finalized before it is read. The
 * dialog adds only OK and Cancel and passes its own fields on to the panel.
 */
#include "ui/dialogs/frame_export_settings.h"

#include <QFrame>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "ui/dialogs/frame_range_selection.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Index of the first entry of comboBoxLayerMerging; the order of the entries there must match it.
constexpr int FlattenLayersItem = 0;
// Offered by both hosts alike, so a stored factor survives either.
constexpr int MaxZoomScale = 600;

} // namespace

// Builds the controls only. They hold no project values until initialize() is called.
TFrameFrameExportSettings::TFrameFrameExportSettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameFrameExportSettings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frameRangeAndLayerSelection = new TFrameRangeAndLayerSelection(this);
    layout->addWidget(frameRangeAndLayerSelection);
    auto* panelSettings = new QWidget(this);
    panelSettings->setObjectName(QStringLiteral("panelSettings"));
    auto* form = new QFormLayout(panelSettings);
    comboBoxLayerMerging = new QComboBox(panelSettings);
    comboBoxLayerMerging->setObjectName(QStringLiteral("comboBoxLayerMerging"));
    comboBoxLayerMerging->addItems({QStringLiteral("Flatten Layers"), QStringLiteral("Create File per Layer")});
    CheckBoxFlattenToBackgroundColor = NamedCheckBox(panelSettings, "CheckBoxFlattenToBackgroundColor",
                                                     QStringLiteral("Flatten to Background Color"), QString());
    CheckBoxIncludeEffects =
        NamedCheckBox(panelSettings, "CheckBoxIncludeEffects", QStringLiteral("Include Effects"), QString());
    checkBoxScaleToPixelSize =
        NamedCheckBox(panelSettings, "checkBoxScaleToPixelSize", QStringLiteral("Apply Pixel Size"), QString());
    spinEditZoomScale = new QSpinBox(panelSettings);
    spinEditZoomScale->setObjectName(QStringLiteral("spinEditZoomScale"));
    // QSpinBox clips to this range, so a stored factor outside 1 to 600 would show, and be saved,
    // as the nearest limit.
    spinEditZoomScale->setRange(1, MaxZoomScale);
    form->addRow(comboBoxLayerMerging);
    form->addRow(CheckBoxFlattenToBackgroundColor);
    form->addRow(CheckBoxIncludeEffects);
    form->addRow(checkBoxScaleToPixelSize);
    form->addRow(QStringLiteral("Scale Factor"), spinEditZoomScale);
    layout->addWidget(panelSettings);
}

// The range is chosen in three steps, a later one overriding an earlier: automatic selection, then
// the stored range, then the single frame. With a stored range of 2 to 10 and singleFrameIdx 5 the
// selection shows 5 to 5. A null project leaves the controls as they are and makes finalize()
// return false.
void TFrameFrameExportSettings::initialize(TProject* project)
{
    FProject = project;
    if (project == nullptr)
        return;
    const TFrameExportSettings& settings = project->frameExportSettings;
    TFrameRangeAndLayerSelection& range = *frameRangeAndLayerSelection;
    range.project = project;
    range.autoSelectRange = true;
    range.FLayerSelection = settings.layerSelection;
    range.allowFrameRangeSelectionChange = allowFrameRangeSelectionChange;
    range.allowLayerSelectionChange = allowLayerSelectionChange;
    // -1 as the first frame means that no range is stored, which is how finalize() records all
    // frames.
    if (settings.firstFrame != -1) {
        range.firstFrame = settings.firstFrame;
        range.lastFrame = settings.lastFrame;
        range.autoSelectRange = false;
    }
    if (singleFrameIdx != -1) {
        range.firstFrame = singleFrameIdx;
        range.lastFrame = singleFrameIdx;
        range.autoSelectRange = false;
        // A single frame also locks the range, even when the host allows changes to it.
        range.allowFrameRangeSelectionChange = false;
    }
    // Comes after all the assignments above, so that the selection starts from the complete set of
    // inputs.
    range.initialize();
    comboBoxLayerMerging->setCurrentIndex(settings.flattenLayers ? FlattenLayersItem : 1);
    CheckBoxFlattenToBackgroundColor->setChecked(settings.flattenToBackgroundColor);
    CheckBoxIncludeEffects->setChecked(settings.includeEffects);
    checkBoxScaleToPixelSize->setChecked(settings.scalePixelSize);
    spinEditZoomScale->setValue(settings.zoomValue);
    // A transparent background has no colour to flatten onto.
    const bool hasBackgroundColor = project->layerStack()->backGroundMode != lbmTransparencyPattern;
    // Disabling the box alone would leave a stored tick in place, and finalize() would write it
    // back.
    if (!hasBackgroundColor)
        CheckBoxFlattenToBackgroundColor->setChecked(false);
    CheckBoxFlattenToBackgroundColor->setEnabled(hasBackgroundColor);
}

// All checks come before the first write, so a refusal leaves the project's settings untouched.
// Returning false tells the host to stay open.
bool TFrameFrameExportSettings::finalize()
{
    if (FProject == nullptr)
        return false;
    const bool flatten = comboBoxLayerMerging->currentIndex() == FlattenLayersItem;
    if (CheckBoxIncludeEffects->isChecked() && !flatten && FProject->layerStack()->hasEffectsToBeRendered()) {
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.error.includingEffectsInExportRequiresFlattenLayers")));
        return false;
    }
    TFrameRangeAndLayerSelection& range = *frameRangeAndLayerSelection;
    range.finalize();
    TFrameExportSettings& settings = FProject->frameExportSettings;
    // A locked range or a single frame was not the user's choice of range, so the stored one is
    // kept: exporting only frame 5 does not replace a stored 2 to 10.
    if (allowFrameRangeSelectionChange && singleFrameIdx == -1) {
        const int32_t frameCount = FProject->getFrameCount();
        // A range that covers the whole project is stored as -1, so it still means all frames
        // after the project has grown. In a project of 8 frames, 1 to 8 becomes -1 and 3 to 20
        // becomes 3 to 8.
        if (range.firstFrame > 1 || range.lastFrame < frameCount) {
            settings.firstFrame = std::clamp(range.firstFrame, 1, frameCount);
            // Uses the first frame just clamped as its lower limit, so the stored range cannot run
            // backwards: 6 to 2 becomes 6 to 6. The order of these two lines matters.
            settings.lastFrame = std::clamp(range.lastFrame, settings.firstFrame, frameCount);
        } else {
            settings.firstFrame = -1;
            settings.lastFrame = -1;
        }
    }
    settings.layerSelection = range.getLayerSelection();
    settings.flattenLayers = flatten;
    settings.flattenToBackgroundColor = CheckBoxFlattenToBackgroundColor->isChecked();
    settings.includeEffects = CheckBoxIncludeEffects->isChecked();
    settings.scalePixelSize = checkBoxScaleToPixelSize->isChecked();
    settings.zoomValue = spinEditZoomScale->value();
    return true;
}

// --- The dialog ---------------------------------------------------------------------------------

TDlgFrameExportSettings::TDlgFrameExportSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgFrameExportSettings"));
    setWindowTitle(QStringLiteral("Export Settings"));
    auto* layout = new QVBoxLayout(this);
    exportSettings = new TFrameFrameExportSettings(this);
    layout->addWidget(exportSettings);
    layout->addWidget(Bevel(this));
    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    BitBtn2 = NamedButton(this, "BitBtn2", QStringLiteral(" Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BitBtn2));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgFrameExportSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

// The flags have to reach the panel before initialize(), which reads them. As this runs on each
// show, edits left from a cancelled showing are replaced by the project's settings.
void TDlgFrameExportSettings::FormShow()
{
    exportSettings->singleFrameIdx = singleFrameIdx;
    exportSettings->allowFrameRangeSelectionChange = allowFrameRangeSelectionChange;
    exportSettings->allowLayerSelectionChange = allowLayerSelectionChange;
    exportSettings->initialize(project);
    exportSettings->frameRangeAndLayerSelection->setFocus();
}

// The dialog stays open when the panel refuses, so the user can correct the choice after the error
// message.
void TDlgFrameExportSettings::OKBtnClick()
{
    if (exportSettings->finalize())
        done(mrOk);
}
