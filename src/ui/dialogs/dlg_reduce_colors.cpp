/*
 * Lets the user choose how colours are reduced and hands the choice back through the dialog's
 * public fields. The caller sets those fields before showing; FormShow() moves them into the
 * controls, and OkBtnClick() moves the controls back into the same fields before closing with
 * mrOk. Cancel leaves the fields as the caller set them. The frame range goes through its own
 * panel, which is initialised on showing and finalised before it is read.
 */
#include "ui/dialogs/dlg_reduce_colors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "ui/dialogs/frame_range_selection.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgReduceColors::TDlgReduceColors(TProject* project, QWidget* parent) : TBaseDialog(parent), FProject(project)
{
    setObjectName(QStringLiteral("DlgReduceColors"));
    setWindowTitle(QStringLiteral("Redefine Colors"));
    auto* layout = new QVBoxLayout(this);
    frameRangeAndLayerSelection = new TFrameRangeAndLayerSelection(this);
    frameRangeAndLayerSelection->project = project;
    layout->addWidget(frameRangeAndLayerSelection);
    panelControls = new QWidget(this);
    panelControls->setObjectName(QStringLiteral("panelControls"));
    auto* controls = new QGridLayout(panelControls);
    radioCurrentPalette = NamedRadioButton(panelControls, "radioCurrentPalette", QStringLiteral("Use current Palette"),
                                           QStringLiteral("Apply current Palette"));
    radioCurrentPalette->setChecked(true);
    radioOptimizedSinglePalette =
        NamedRadioButton(panelControls, "radioOptimizedSinglePalette", QStringLiteral("Optimized single Palette"),
                         QStringLiteral("Create an optimized Palette from selected Frames"));
    radioOptimizedIndividualPalettes =
        NamedRadioButton(panelControls, "radioOptimizedIndividualPalettes",
                         QStringLiteral("Optimized individual Palettes"),
                         QStringLiteral("Create an optimized Palette for each Frame separately"));
    checkBoxReduceColors =
        NamedCheckBox(panelControls, "checkBoxReduceColors", QStringLiteral("Reduce Number of Colors to"),
                      QStringLiteral("Reduce the Number of Palette Colors"));
    // The dialog starts on the current palette, and the reduction is offered only for optimised
    // palettes; radioOptimizedSinglePaletteClick() enables the box when one is chosen.
    checkBoxReduceColors->setEnabled(false);
    spinEditMaxColors = SheetSpinEdit(panelControls, "spinEditMaxColors", 255);
    spinEditMaxColors->setMinimum(2);
    spinEditMaxColors->setValue(128);
    spinEditMaxColors->setToolTip(QStringLiteral("Number of Colors to be used"));
    checkBoxDither = NamedCheckBox(panelControls, "checkBoxDither", QStringLiteral("Dither"),
                                   QStringLiteral("Dither Images to increase Color Resolution"));
    checkBoxDither->setChecked(true);
    controls->addWidget(radioCurrentPalette, 0, 0, 1, 2);
    controls->addWidget(radioOptimizedSinglePalette, 1, 0, 1, 2);
    controls->addWidget(radioOptimizedIndividualPalettes, 2, 0, 1, 2);
    controls->addWidget(checkBoxReduceColors, 3, 0);
    controls->addWidget(spinEditMaxColors, 3, 1);
    controls->addWidget(checkBoxDither, 4, 0, 1, 2);
    controls->addWidget(Bevel(panelControls), 5, 0, 1, 2);
    OkBtn = NamedButton(panelControls, "OkBtn", QStringLiteral("OK"));
    OkBtn->setDefault(true);
    Button2 = NamedButton(panelControls, "Button2", QStringLiteral("Cancel"));
    controls->addLayout(ButtonRow(OkBtn, Button2), 6, 0, 1, 2);
    layout->addWidget(panelControls);
    // The window follows its size hint, so it shrinks when FormShow() hides the frame-range panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A new choice toggles two buttons, so the handler runs twice; that does not matter because it
    // works only from the current button states.
    for (QRadioButton* radio : {radioCurrentPalette, radioOptimizedSinglePalette, radioOptimizedIndividualPalettes})
        connect(radio, &QRadioButton::toggled, this, [this] { radioOptimizedSinglePaletteClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });
    FormCreate();
}

void TDlgReduceColors::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; filling the controls again then would discard what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

// The order decides which value wins: the caller's mode is set first, remembered settings may
// replace it, and the caller's limits and explicit numbers come last.
void TDlgReduceColors::FormShow()
{
    radioOptimizedIndividualPalettes->setEnabled(allowIndividualPalettes);
    switch (colorPaletteSelectionMode) {
    case cpsCurrent:
        radioCurrentPalette->setChecked(true);
        break;
    case cpsIndividualOptimized:
        (allowIndividualPalettes ? radioOptimizedIndividualPalettes : radioOptimizedSinglePalette)->setChecked(true);
        break;
    case cpsSingleOptimized:
        radioOptimizedSinglePalette->setChecked(true);
        break;
    }
    // setChecked() on a button that is already checked emits no toggled signal, so the dependent
    // controls are updated by a direct call.
    radioOptimizedSinglePaletteClick();
    loadFromRegistry(QString());
    // A remembered choice of individual palettes where they are not offered.
    if (!allowIndividualPalettes && radioOptimizedIndividualPalettes->isChecked())
        radioOptimizedSinglePalette->setChecked(true);
    frameRangeAndLayerSelection->FirstFrameSpin->setFocus();
    // This follows loadFromRegistry() so that a remembered tick cannot turn dithering back on for
    // a tile-mapped project.
    if (FProject != nullptr && FProject->isTileMappingEnabled()) {
        checkBoxDither->setChecked(false);
        checkBoxDither->setEnabled(false);
    }
    // With 16 the box is ticked and the field shows 16; with -1 both keep their remembered or
    // initial state. The spin box clamps to its range, so 1 would become 2.
    if (numColorsToReduceTo != -1) {
        checkBoxReduceColors->setChecked(true);
        spinEditMaxColors->setValue(numColorsToReduceTo);
    }
    TFrameRangeAndLayerSelection& panel = *frameRangeAndLayerSelection;
    // A first frame of 0 means that the caller gave no range.
    if (firstFrame != 0) {
        panel.firstFrame = firstFrame;
        panel.lastFrame = lastFrame;
    }
    panel.setVisible(allowFrameRangeChange);
    if (allowFrameRangeChange) {
        // The panel takes its settings through plain fields, so they are all filled in before
        // initialize() runs.
        panel.autoSelectRange = firstFrame == 0;
        panel.FLayerSelection = layerSelection;
        panel.allowLayerSelectionChange = allowLayerSelectionChange;
        panel.project = FProject;
        panel.initialize();
    }
}

void TDlgReduceColors::radioOptimizedSinglePaletteClick()
{
    const bool optimized = radioOptimizedSinglePalette->isChecked() || radioOptimizedIndividualPalettes->isChecked();
    checkBoxReduceColors->setEnabled(optimized);
    spinEditMaxColors->setEnabled(optimized);
}

void TDlgReduceColors::OkBtnClick()
{
    storeToRegistry(QString());
    TFrameRangeAndLayerSelection& panel = *frameRangeAndLayerSelection;
    // isVisibleTo() asks about the panel relative to the dialog, so the answer follows
    // allowFrameRangeChange. With the panel hidden, the range and layer fields keep the caller's
    // values.
    if (panel.isVisibleTo(this)) {
        panel.finalize();
        firstFrame = panel.firstFrame;
        lastFrame = panel.lastFrame;
        layerSelection = panel.getLayerSelection();
    }
    if (radioOptimizedSinglePalette->isChecked())
        colorPaletteSelectionMode = cpsSingleOptimized;
    else if (radioOptimizedIndividualPalettes->isChecked())
        colorPaletteSelectionMode = cpsIndividualOptimized;
    else
        colorPaletteSelectionMode = cpsCurrent;
    dither = checkBoxDither->isChecked();
    // Ticked with 64 in the field gives 64, unticked gives -1, the same coding that FormShow()
    // reads.
    numColorsToReduceTo = checkBoxReduceColors->isChecked() ? spinEditMaxColors->value() : -1;
    done(mrOk);
}
