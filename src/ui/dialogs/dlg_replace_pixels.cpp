/*
 * Collects two palette indices, a mode and some limits, previews their effect on one frame and on
 * OK runs the change over the project. FormShow() looks up the active frame and builds the preview
 * object; changes to the controls restart one timer, whose timeout draws or restores the preview.
 * btnOkClick() ends the preview before it starts the real operation, and done() drops the preview
 * and the frame pointer. `project` has to be set before showing, since without a frame there is
 * neither preview nor colour picking.
 */
#include "ui/dialogs/dlg_replace_pixels.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <memory>

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/progress.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/frame_utils.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/replace_pixels_preview.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Each further change within this time starts the wait again, so a run of quick tolerance steps
// draws one preview instead of many.
constexpr int PreviewDelayMs = 100;

// Asks for a redraw of the active frame's pixels after the preview has changed or restored them;
// without an event queue nothing is sent.
void SendPixelDisplayUpdate()
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}

// Keeps the low eight bits as the palette index: 5 stays 5, 261 becomes 5 and -1 becomes 255.
uint8_t ColorIndexOf(int32_t drawingColor)
{
    return static_cast<uint8_t>(drawingColor & 255);
}

} // namespace

TDlgReplacePixels::TDlgReplacePixels(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgReplacePixels"));
    setWindowTitle(QStringLiteral("Swap / Replace Pixels"));
    auto* layout = new QGridLayout(this);
    // The last widget placed in a row advances the counter, so row++ must stay on that widget when
    // a row is extended.
    int row = 0;
    const auto swatch = [this](const char* name) {
        auto* shape = new QToolButton(this);
        shape->setObjectName(QString::fromLatin1(name));
        shape->setFixedSize(24, 24);
        return shape;
    };
    layout->addWidget(new QLabel(QStringLiteral("Replace:"), this), row, 0);
    shapeTargetColor = swatch("shapeTargetColor");
    labelTargetColorIndex = NamedLabel(this, "labelTargetColorIndex", QStringLiteral("0"));
    layout->addWidget(shapeTargetColor, row, 1);
    layout->addWidget(labelTargetColorIndex, row++, 2);
    layout->addWidget(new QLabel(QStringLiteral("By:"), this), row, 0);
    shapeSourceColor = swatch("shapeSourceColor");
    labelSourceColorIndex = NamedLabel(this, "labelSourceColorIndex", QStringLiteral("0"));
    layout->addWidget(shapeSourceColor, row, 1);
    layout->addWidget(labelSourceColorIndex, row++, 2);

    radioButtonReplaceColor = NamedRadioButton(this, "radioButtonReplaceColor", QStringLiteral("Replace"), {});
    radioButtonSwapColors = NamedRadioButton(this, "radioButtonSwapColors", QStringLiteral("Swap"), {});
    radioButtonReplaceColor->setChecked(true);
    layout->addWidget(radioButtonReplaceColor, row, 0);
    layout->addWidget(radioButtonSwapColors, row++, 1, 1, 2);
    labelTolerance = NamedLabel(this, "labelTolerance", QStringLiteral("Tolerance:"));
    spinEditTolerance = NamedSpinEdit(this, "spinEditTolerance", 0, 255, 0);
    layout->addWidget(labelTolerance, row, 0);
    layout->addWidget(spinEditTolerance, row++, 1, 1, 2);
    checkBoxSelectedLayersAndFramesOnly = NamedCheckBox(this, "checkBoxSelectedLayersAndFramesOnly",
                                                        QStringLiteral("Limit to selected Layers/Frames"));
    checkBoxSelectedLayersAndFramesOnly->setChecked(true);
    checkBoxcheckBoxLimitToPixelSelection =
        NamedCheckBox(this, "checkBoxcheckBoxLimitToPixelSelection", QStringLiteral("Limit to Pixel Selection"));
    checkBoxcheckBoxLimitToPixelSelection->setChecked(true);
    checkBoxPreview = NamedCheckBox(this, "checkBoxPreview", QStringLiteral("Preview (active Layer only)"));
    for (QCheckBox* box : {checkBoxSelectedLayersAndFramesOnly, checkBoxcheckBoxLimitToPixelSelection, checkBoxPreview})
        layout->addWidget(box, row++, 0, 1, 3);

    btnOk = NamedButton(this, "btnOk", QStringLiteral("OK"));
    btnOk->setDefault(true);
    btnCancel = NamedButton(this, "btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(btnOk, btnCancel), row, 0, 1, 3);

    timerUpdatePreview = new QTimer(this);
    timerUpdatePreview->setObjectName(QStringLiteral("timerUpdatePreview"));
    timerUpdatePreview->setInterval(PreviewDelayMs);
    timerUpdatePreview->setSingleShot(true);

    connect(shapeTargetColor, &QToolButton::clicked, this,
            [this] { pickColor(shapeTargetColor, labelTargetColorIndex, targetIndex); });
    connect(shapeSourceColor, &QToolButton::clicked, this,
            [this] { pickColor(shapeSourceColor, labelSourceColorIndex, sourceIndex); });
    for (QRadioButton* radio : {radioButtonReplaceColor, radioButtonSwapColors})
        connect(radio, &QRadioButton::toggled, this, [this] {
            updateVisibility();
            restartPreview();
        });
    connect(spinEditTolerance, &QSpinBox::valueChanged, this, [this] { restartPreview(); });
    for (QCheckBox* box : {checkBoxSelectedLayersAndFramesOnly, checkBoxcheckBoxLimitToPixelSelection})
        connect(box, &QCheckBox::toggled, this, [this] { restartPreview(); });
    // Unticked, the frame comes back after the same delay.
    connect(checkBoxPreview, &QCheckBox::toggled, this, [this] {
        // restartPreview() does nothing while the box is unticked and so would not schedule the
        // restore; the timer is therefore started directly for both states.
        timerUpdatePreview->stop();
        timerUpdatePreview->start();
    });
    connect(timerUpdatePreview, &QTimer::timeout, this, [this] { timerUpdatePreviewTimer(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    AttachTrackBarDecorator(spinEditTolerance);
    FormCreate();
}

TDlgReplacePixels::~TDlgReplacePixels()
{
    // The spin box is a child widget that the base class destructor destroys later, so it still
    // exists here.
    DetachTrackBarDecorator(spinEditTolerance);
}

void TDlgReplacePixels::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TDlgReplacePixels::FormShow()
{
    FActiveFrame = project != nullptr
                       ? project->getFramePlane(project->getActiveFrameIndex(), fctIndexedColor)
                       : nullptr;
    // The preview is bound to the frame that is active at this moment. It stays null without a
    // project or frame, and its users test for that.
    FPreview = FActiveFrame != nullptr ? std::make_unique<TReplacePixelsPreview>(*FActiveFrame) : nullptr;
    if (SharedGlobalUIValues != nullptr) {
        // The foreground colour becomes the one replaced and the background colour the one
        // applied. Without the shared state the indices keep their earlier values.
        targetIndex = ColorIndexOf(SharedGlobalUIValues->foregroundDrawingColor());
        sourceIndex = ColorIndexOf(SharedGlobalUIValues->backgroundDrawingColor());
    }
    showColor(shapeTargetColor, labelTargetColorIndex, targetIndex);
    showColor(shapeSourceColor, labelSourceColorIndex, sourceIndex);
    loadFromRegistry(QString());
    updateVisibility();
    // A box that was already ticked emits no signal, so the first preview is started here.
    if (checkBoxPreview->isChecked())
        timerUpdatePreview->start();
}

// Tile-mapped projects hide both limits, and swapping hides the tolerance. The two limit getters
// read the hidden state, so hiding a limit changes what the operation covers as well as how the
// dialog looks.
void TDlgReplacePixels::updateVisibility()
{
    const bool tileMaps = project != nullptr && project->isTileMappingEnabled();
    checkBoxSelectedLayersAndFramesOnly->setVisible(!tileMaps);
    checkBoxcheckBoxLimitToPixelSelection->setVisible(!tileMaps);
    const bool replace = !radioButtonSwapColors->isChecked();
    labelTolerance->setVisible(replace);
    spinEditTolerance->setVisible(replace);
}

bool TDlgReplacePixels::limitToSelectedLayersAndFrames() const
{
    // isHidden() looks at the widget's own state; isVisible() would also be false whenever the
    // dialog itself is off screen.
    return !checkBoxSelectedLayersAndFramesOnly->isHidden() && checkBoxSelectedLayersAndFramesOnly->isChecked();
}

bool TDlgReplacePixels::limitToPixelSelection() const
{
    return !checkBoxcheckBoxLimitToPixelSelection->isHidden() && checkBoxcheckBoxLimitToPixelSelection->isChecked();
}

int32_t TDlgReplacePixels::transparentColor() const
{
    // The result is -1 without a project or without an active layer that has frames.
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayerWithFrames() : nullptr;
    return layer != nullptr ? layer->transparentColor() : -1;
}

TReplacePixelsChoice TDlgReplacePixels::choice() const
{
    TReplacePixelsChoice result;
    result.targetIndex = targetIndex;
    result.sourceIndex = sourceIndex;
    result.tolerance = spinEditTolerance->value();
    result.swap = radioButtonSwapColors->isChecked();
    return result;
}

void TDlgReplacePixels::showColor(QToolButton* shape, QLabel* label, uint8_t index)
{
    // The palette comes from the active frame; without one only the index number can be shown.
    if (FActiveFrame != nullptr)
        TColorDialogUtil::printColorIndexed(shape, label, *FActiveFrame->getRgbTablePtr(), index);
    else
        label->setText(QString::number(index));
}

// `index` refers to targetIndex or sourceIndex. The selection works on a copy, so when it reports
// false the member, the swatch and the preview stay as they were.
void TDlgReplacePixels::pickColor(QToolButton* shape, QLabel* label, uint8_t& index)
{
    if (FActiveFrame == nullptr)
        return;
    uint8_t picked = index;
    if (!TColorDialogUtil::selectColorPaletteEntry(shape, *FActiveFrame->getRgbTablePtr(), picked))
        return;
    index = picked;
    showColor(shape, label, index);
    restartPreview();
}

void TDlgReplacePixels::restartPreview()
{
    if (!checkBoxPreview->isChecked())
        return;
    timerUpdatePreview->stop();
    timerUpdatePreview->start();
}

void TDlgReplacePixels::timerUpdatePreviewTimer()
{
    timerUpdatePreview->stop();
    if (!FPreview)
        return;
    if (checkBoxPreview->isChecked()) {
        // A null mask means no restriction to a selection. `project` is used without a test
        // because FPreview exists only when FormShow() reached a frame through it.
        const TBooleanMap* mask = limitToPixelSelection() && project->isPixelSelectionEnabled()
                                      ? project->pixelSelection()->map()
                                      : nullptr;
        FPreview->show(choice(), mask, transparentColor());
    } else {
        FPreview->restore();
    }
    SendPixelDisplayUpdate();
}

void TDlgReplacePixels::btnOkClick()
{
    // A pending timeout must not draw the preview again once the frame has been put back.
    timerUpdatePreview->stop();
    if (project == nullptr) {
        done(mrCancel);
        return;
    }
    // The operation records the frames as they were before the preview.
    if (FPreview)
        FPreview->finish();
    const int32_t progressId = CreateProgressId();
    ReportProgress(progressId, 1);
    const TReplacePixelsChoice chosen = choice();
    const bool changed =
        TFrameUtils::swapReplaceColors(*project, chosen.targetIndex, chosen.sourceIndex, chosen.tolerance, chosen.swap,
                                       limitToSelectedLayersAndFrames(), limitToPixelSelection());
    ReportProgress(progressId, 100);
    // If nothing was changed the user is told so, and the dialog still closes with mrOk.
    if (!changed)
        ExecuteMessage(GetText(QStringLiteral("STRING_CONST.DlgReplacePixels.warning.nothingChanged")), mtWarning,
                       {mbOK});
    done(mrOk);
}

// OK, the Cancel button and, through QDialog::reject(), the Esc key all end here, which makes this
// the place for cleaning up.
void TDlgReplacePixels::done(int result)
{
    timerUpdatePreview->stop();
    if (FPreview) {
        // On OK, btnOkClick() has already called finish() and the frame may hold the new pixels by
        // now, so the preview is only dropped.
        if (result != mrOk)
            FPreview->finish();
        FPreview.reset();
        SendPixelDisplayUpdate();
    }
    // Settings are stored on Cancel too, but only if the dialog was opened on a frame.
    if (FActiveFrame != nullptr)
        storeToRegistry(QString());
    // The frame is only borrowed, so the pointer is not kept past closing; the next FormShow()
    // looks it up again.
    FActiveFrame = nullptr;
    TBaseDialog::done(result);
}
