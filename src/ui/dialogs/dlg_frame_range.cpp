/*
 * Lets the user pick a range of frames and layers through one embedded
 * TFrameRangeAndLayerSelection panel. Its fields serve both ways: the caller presets them before
 * execute(), FormShow() hands them to the panel, and OKBtnClick() writes the panel's answer back.
 * When there is nothing to choose, execute() shows no window but still passes through the panel,
 * so the fields are filled the same way.
 */
#include "ui/dialogs/dlg_frame_range.h"

#include <QFrame>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/message_dialog_types.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "ui/common/base_form.h"
#include "ui/dialogs/frame_range_selection.h"
#include "ui/dialogs/sheet_dialog_parts.h"

TDlgFrameRange::TDlgFrameRange(TProject* project, QWidget* parent) : TBaseDialog(parent), project(project)
{
    setObjectName(QStringLiteral("DlgFrameRange"));
    setWindowTitle(QStringLiteral("Select Range of Frames"));
    auto* layout = new QVBoxLayout(this);
    frameRangeAndLayerSelection = new TFrameRangeAndLayerSelection(this);
    frameRangeAndLayerSelection->project = project;
    layout->addWidget(frameRangeAndLayerSelection);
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

// Several layers count only if the caller lets them be changed: one frame and three layers are a
// choice with allowLayerSelectionChange, and none without it.
bool TDlgFrameRange::hasChoice() const
{
    if (project == nullptr)
        return false;
    const bool layersToChoose = allowLayerSelectionChange && project->layerStack()->count() > 1;
    return layersToChoose || project->getFrameCount() > 1;
}

int TDlgFrameRange::execute()
{
    if (hasChoice())
        return exec();
    // Nothing to choose: the one frame, and the layers as preset where there
    // are several (the panel's default would widen a fixed choice to all).
    if (layerSelection != flsUndefined && project != nullptr && project->layerStack()->count() > 1)
        frameRangeAndLayerSelection->FLayerSelection = layerSelection;
    frameRangeAndLayerSelection->project = project;
    // No show event prepares the panel on this path, so it is initialized here before OKBtnClick()
    // reads it.
    frameRangeAndLayerSelection->initialize();
    OKBtnClick();
    return mrOk;
}

void TDlgFrameRange::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    FormShow();
}

void TDlgFrameRange::FormShow()
{
    TFrameRangeAndLayerSelection& panel = *frameRangeAndLayerSelection;
    // Loaded first, so that the caller's presets below are applied last.
    if (!registryClassifier.isEmpty())
        loadFromRegistry(registryClassifier);
    panel.FirstFrameSpin->setFocus();
    // A firstFrame of 0 means no preset. With 3 and 8 the panel gets exactly that range and its
    // automatic selection is switched off.
    if (firstFrame != 0) {
        panel.firstFrame = firstFrame;
        panel.lastFrame = lastFrame;
        panel.autoSelectRange = false;
    } else {
        panel.autoSelectRange = autoSelectRange;
    }
    if (layerSelection != flsUndefined)
        panel.FLayerSelection = layerSelection;
    panel.allowLayerSelectionChange = allowLayerSelectionChange;
    panel.allowFrameRangeSelectionChange = allowFrameRangeSelectionChange;
    panel.preferCurrentFrame = preferCurrentFrame;
    panel.project = project;
    // Comes last, once all the panel's inputs are set.
    panel.initialize();
}

void TDlgFrameRange::OKBtnClick()
{
    TFrameRangeAndLayerSelection& panel = *frameRangeAndLayerSelection;
    // Must precede the reads below, which take the panel's final values.
    panel.finalize();
    firstFrame = panel.firstFrame;
    lastFrame = panel.lastFrame;
    layerSelection = panel.getLayerSelection();
    // Reached only on OK; cancelling stores nothing here and leaves the fields as they were.
    if (!registryClassifier.isEmpty())
        storeToRegistry(registryClassifier);
    // Called from execute() without a window there is nothing to close, so only the result is set.
    if (isVisible())
        done(mrOk);
    else
        setResult(mrOk);
}
