/*
 * Writes each edit of caption, opacity and transparent colour straight into the layer set by the
 * caller, while a copy of its start-up settings is kept aside. initialize takes that copy and
 * fills the controls, either when called directly or on the first show. Opacity and colour changes
 * start a single-shot timer, whose tick backs up the active frame data and asks for a redraw. Both
 * buttons end in done, which stops the timer, records the edit as an undo step or puts the copy
 * back, and then drops the copy.
 */
#include "ui/dialogs/dlg_layer_settings.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/layer_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "base/pixel_types.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "ui/common/color_dialog_util.h"
#include "ui/controls/clamping_spin_box.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/color_swatch_button.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Each change restarts the wait, so a burst gives one redraw: changes at 0, 60 and 120 ms lead to
// a single tick at about 220 ms.
constexpr int UpdateIntervalMs = 100;
constexpr uint32_t White = 0xFFFFFF;

void SendPixelDisplayUpdate()
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}

} // namespace

TDlgLayerSettings::TDlgLayerSettings(QWidget* parent) : TBaseDialog(parent)
{
    setObjectName(QStringLiteral("DlgLayerSettings"));
    setWindowTitle(QStringLiteral("Edit Layer Properties"));
    auto* layout = new QGridLayout(this);

    layout->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    editLayerName = new QLineEdit(this);
    editLayerName->setObjectName(QStringLiteral("editLayerName"));
    editLayerName->setMaxLength(100);
    editLayerName->setToolTip(QStringLiteral("Define a Name  for this Layer to be displayed in the Layer List"));
    layout->addWidget(editLayerName, 0, 1, 1, 2);

    layout->addWidget(new QLabel(QStringLiteral("Opacity:"), this), 1, 0);
    auto* opacity = new TClampingSpinBox(this);
    opacity->setMaximumDigits(4);
    SpinEditOpacity = opacity;
    SpinEditOpacity->setObjectName(QStringLiteral("SpinEditOpacity"));
    SpinEditOpacity->setRange(0, 100);
    SpinEditOpacity->setValue(100);
    layout->addWidget(SpinEditOpacity, 1, 1);
    AttachTrackBarDecorator(SpinEditOpacity);

    panelTransparentColor = new QWidget(this);
    panelTransparentColor->setObjectName(QStringLiteral("panelTransparentColor"));
    auto* transparency = new QHBoxLayout(panelTransparentColor);
    transparency->setContentsMargins(0, 0, 0, 0);
    transparency->addWidget(new QLabel(QStringLiteral("Transparent Color:"), panelTransparentColor));
    ShapeTransparentColor = new QToolButton(panelTransparentColor);
    ShapeTransparentColor->setObjectName(QStringLiteral("ShapeTransparentColor"));
    ShapeTransparentColor->setToolTip(QStringLiteral("Color that is choosen to be completely invisible for this layer.\n"));
    ShapeTransparentColor->setFixedSize(24, 24);
    transparency->addWidget(ShapeTransparentColor);
    labelTransparentColorIndex = NamedLabel(panelTransparentColor, "labelTransparentColorIndex", QStringLiteral("-"));
    transparency->addWidget(labelTransparentColorIndex);
    BtnGuess = NamedButton(panelTransparentColor, "BtnGuess", QStringLiteral("Guess"));
    BtnGuess->setToolTip(QStringLiteral("Selects the Color that is used for all Corner Pixels in all Frames of the Layer."));
    BtnOpaque = NamedButton(panelTransparentColor, "BtnOpaque", QStringLiteral("Opaque"));
    BtnOpaque->setToolTip(QStringLiteral("Disables Transparency"));
    // Push buttons inside a dialog are auto-default, so Enter could trigger one of these when it
    // has the focus; turning that off leaves Enter to Ok.
    for (QPushButton* button : {BtnGuess, BtnOpaque}) {
        button->setAutoDefault(false);
        transparency->addWidget(button);
    }
    layout->addWidget(panelTransparentColor, 2, 0, 1, 3);

    OKBtn = NamedButton(this, "OKBtn", QStringLiteral("Ok"));
    OKBtn->setDefault(true);
    BtnCancel = NamedButton(this, "BtnCancel", QStringLiteral("Cancel"));
    layout->addLayout(ButtonRow(OKBtn, BtnCancel), 3, 0, 1, 3);

    UpdateTimer = new QTimer(this);
    UpdateTimer->setObjectName(QStringLiteral("UpdateTimer"));
    UpdateTimer->setInterval(UpdateIntervalMs);
    UpdateTimer->setSingleShot(true);

    connect(editLayerName, &QLineEdit::textChanged, this, &TDlgLayerSettings::nameChanged);
    connect(SpinEditOpacity, &QSpinBox::valueChanged, this, &TDlgLayerSettings::opacityChanged);
    connect(ShapeTransparentColor, &QToolButton::clicked, this, &TDlgLayerSettings::pickTransparentColor);
    connect(BtnGuess, &QPushButton::clicked, this, &TDlgLayerSettings::guessTransparentColor);
    connect(BtnOpaque, &QPushButton::clicked, this, &TDlgLayerSettings::makeOpaque);
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(UpdateTimer, &QTimer::timeout, this, &TDlgLayerSettings::updateTimerTick);
    FormCreate();
}

TDlgLayerSettings::~TDlgLayerSettings()
{
    // Has to happen here, while the spin box still exists: child widgets are destroyed by the
    // QWidget destructor, which runs after this body.
    DetachTrackBarDecorator(SpinEditOpacity);
}

// Null when the layer is unset or belongs to no stack, so callers test the result before using it.
TProject* TDlgLayerSettings::project() const
{
    return layer != nullptr && layer->layerStack() != nullptr ? layer->layerStack()->project() : nullptr;
}

void TDlgLayerSettings::showEvent(QShowEvent* event)
{
    // A show event also arrives when a minimised window is restored. Without this test the copy
    // would be taken again from the edited layer, and Cancel could no longer undo the earlier
    // edits.
    if (!FLayerCopyFromStartup)
        initialize();
    TBaseDialog::showEvent(event);
}

void TDlgLayerSettings::initialize()
{
    if (layer == nullptr)
        return;
    FLayerCopyFromStartup = std::make_unique<TProjectLayer>(layer->layerStack(), layer->layerType());
    FLayerCopyFromStartup->assignSettings(*layer, true);
    {
        // Filling the controls must not count as an edit: unblocked, setText could write the
        // caption back and setValue could start the redraw timer.
        const QSignalBlocker blockName(editLayerName);
        const QSignalBlocker blockOpacity(SpinEditOpacity);
        editLayerName->setText(layer->caption());
        SpinEditOpacity->setValue(layer->opacity);
    }
    showTransparentColor();
    updateControlVisibility();
    editLayerName->setFocus();
}

void TDlgLayerSettings::updateControlVisibility()
{
    const TProject* owner = project();
    panelTransparentColor->setVisible(layer != nullptr && layer->hasFrames());
    // Guess and Opaque appear only for projects without alpha and without a tile map engine; the
    // swatch and its label depend just on the layer having frames.
    const bool indexedTransparency =
        owner != nullptr && !owner->isAlphaEnabled() && owner->tileMapEngine() == nullptr;
    BtnGuess->setVisible(indexedTransparency);
    BtnOpaque->setVisible(indexedTransparency);
}

void TDlgLayerSettings::showTransparentColor()
{
    const TProject* owner = project();
    const int32_t index = layer != nullptr ? layer->transparentColor() : -1;
    const TFrame* plane = owner != nullptr ? owner->getFramePlane(owner->getActiveFrameIndex(), fctIndexedColor) : nullptr;
    // An index outside 0 to 255, such as the -1 that makeOpaque sets, or a missing indexed plane
    // shows white and a dash, since there is no palette entry to read.
    if (index < 0 || index > 255 || plane == nullptr) {
        ShowSwatchColor(ShapeTransparentColor, White);
        labelTransparentColorIndex->setText(QStringLiteral("-"));
        return;
    }
    const TRGBTableEntry& entry = (*plane->getRgbTablePtr())[static_cast<size_t>(index)];
    // Packs the entry as 0xRRGGBB: red 255, green 128 and blue 0 give 0xFF8000.
    ShowSwatchColor(ShapeTransparentColor, (uint32_t{entry.red} << 16) | (uint32_t{entry.green} << 8) | entry.blue);
    labelTransparentColorIndex->setText(QString::number(index));
}

void TDlgLayerSettings::nameChanged()
{
    if (layer != nullptr)
        layer->setCaption(editLayerName->text());
}

void TDlgLayerSettings::opacityChanged(int value)
{
    if (layer == nullptr)
        return;
    // The value lands in the layer at once and only the redraw waits. The clamp repeats the spin
    // box range, so the layer keeps to 0 to 100 even if that range is changed.
    layer->opacity = std::clamp(value, 0, 100);
    UpdateTimer->start();
}

void TDlgLayerSettings::pickTransparentColor()
{
    TProject* owner = project();
    if (layer == nullptr || owner == nullptr)
        return;
    // With tile mapping on and more than one layer, no layer can have a transparent colour of its
    // own, so the user gets an error and nothing changes.
    if (owner->isTileMappingEnabled() && owner->layerStack()->count() > 1) {
        ShowErrorBox(GetText(QStringLiteral("STRING_CONST.tileMapping.error.noTransparencySettingPerLayer")));
        return;
    }
    const TFrame* plane = owner->getFramePlane(owner->getActiveFrameIndex(), fctIndexedColor);
    if (plane == nullptr)
        return;
    // An opaque layer has -1, which would turn into 255 in a uint8_t; max makes the picker start
    // at entry 0 instead.
    uint8_t index = static_cast<uint8_t>(std::max(layer->transparentColor(), 0));
    // The index is applied only after a confirmed pick, so cancelling leaves an opaque layer
    // opaque rather than giving it entry 0.
    if (TColorDialogUtil::selectColorPaletteEntry(ShapeTransparentColor, *plane->getRgbTablePtr(), index))
        layer->setTransparentColor(index);
    showTransparentColor();
    UpdateTimer->start();
}

void TDlgLayerSettings::guessTransparentColor()
{
    if (layer == nullptr)
        return;
    layer->guessTransparentColor(true);
    showTransparentColor();
    UpdateTimer->start();
}

void TDlgLayerSettings::makeOpaque()
{
    if (layer == nullptr)
        return;
    layer->setTransparentColor(-1);
    showTransparentColor();
    UpdateTimer->start();
}

void TDlgLayerSettings::updateTimerTick()
{
    UpdateTimer->stop();
    if (TProject* current = CurrentProject)
        current->backupActiveFrameData();
    SendPixelDisplayUpdate();
}

void TDlgLayerSettings::done(int result)
{
    // Stopped first, so no pending tick fires once the edit is being recorded or undone.
    UpdateTimer->stop();
    if (result == QDialog::Accepted)
        recordChanges();
    else
        restoreStartupSettings();
    // Both branches read the copy, so it is dropped only afterwards; its absence makes the next
    // show take a new one.
    FLayerCopyFromStartup.reset();
    TBaseDialog::done(result);
}

void TDlgLayerSettings::recordChanges()
{
    TProject* owner = project();
    if (layer == nullptr || owner == nullptr || !FLayerCopyFromStartup)
        return;
    // The step must capture the settings from before the dialog: the layer is
    // set back for the capture and then given the edited settings again.
    TProjectLayer edited(layer->layerStack(), TProjectLayer::ltMultiFrame);
    edited.assignSettings(*layer, true);
    layer->assignSettings(*FLayerCopyFromStartup, true);
    // With alpha, the end of this method also recolours pixels, which a settings-only step would
    // not cover, so the step then takes the complete backup.
    const bool withPixels = owner->isAlphaEnabled();
    if (TOperationHistory* history = TOperationHistory::of(*owner)) {
        auto operation = std::make_unique<TLayerOperation>(history, QString(), layer,
                                                           withPixels ? lotCompleteBackup : lotChangeSettings);
        if (operation->store())
            history->append(std::move(operation));
    }
    // Stands outside the history branch, so the edits return even when there is no history or
    // store has failed.
    layer->assignSettings(edited, true);
    // With an alpha plane, fully transparent pixels carry the transparent colour.
    if (withPixels && layer->hasFrames() && layer->transparentColor() >= 0)
        TFramePlanesCompositing(*layer->framePlanes()).setColorForZeroAlpha(
            static_cast<uint8_t>(layer->transparentColor()));
}

void TDlgLayerSettings::restoreStartupSettings()
{
    if (layer == nullptr || !FLayerCopyFromStartup)
        return;
    layer->assignSettings(*FLayerCopyFromStartup, true);
    // Asked for directly, because done has already stopped the timer.
    SendPixelDisplayUpdate();
}
