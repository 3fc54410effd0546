/*
 * Builds the settings panels for the layer effects and fits the right one to a given renderer. A
 * shared base panel supplies a content area, two common checkboxes and a short delay timer; the
 * derived panels put their own controls into that area. Loading a renderer copies its values into
 * the controls while an initializing flag keeps the change handlers quiet. After that, a user edit
 * goes straight into the renderer and then restarts the timer, whose timeout asks the
 * application's event queue to redraw the active frame. Panels keep the renderer both as the
 * general type and as their own specific type, and handlers do nothing while the specific one is
 * null.
 */
#include "ui/dialogs/effect_settings_panels.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project_layer.h"
#include "model/project/project.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/external_project_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/stroke_effect_renderer.h"
#include "projectio/project_manager.h"
#include "ui/common/color_dialog_util.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/dialogs/dlg_palette_management.h"

namespace {

// Quiet time after the last edit before the view is redrawn. Each edit restarts the wait, so
// changes at 0, 20 and 40 ms lead to a single redraw at about 90 ms.
constexpr int RefreshDelayMs = 50;

QSpinBox* SpinEdit(int minimum, int maximum, QWidget* parent)
{
    auto* spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

} // namespace

// --- Base panel ----------------------------------------------------------------------------------------

TFrameEffectRendererOptions::TFrameEffectRendererOptions(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // Derived panels lay out their controls in this widget. It is created in the base constructor,
    // so it already exists when their constructor bodies run, and it stays above the shared
    // checkboxes.
    FContent = new QWidget(this);
    layout->addWidget(FContent);
    FRenderOnFlattening = new QCheckBox(tr("Render on Flattening"), this);
    FRenderOnFlattening->setToolTip(tr("Finalizes the Effect to become Part of the Image Date, e.g. when saving to "
                                       "Image or Animation File or flatten Layers"));
    FTopLevel = new QCheckBox(tr("Display on Top"), this);
    layout->addWidget(FRenderOnFlattening);
    layout->addWidget(FTopLevel);
    layout->addStretch();
    FUpdateTimer = new QTimer(this);
    // Single shot, so one burst of edits gives one timeout instead of a repeating redraw.
    FUpdateTimer->setSingleShot(true);
    FUpdateTimer->setInterval(RefreshDelayMs);
    connect(FUpdateTimer, &QTimer::timeout, this, [this]() { updateTimerTimer(); });
    connect(FRenderOnFlattening, &QCheckBox::toggled, this, [this](bool checked) {
        // The flag is set while initialize() loads values; without this check, loading would write
        // back to the renderer and schedule a redraw though nothing was edited.
        if (FInitializing || FEffectRenderer == nullptr)
            return;
        FEffectRenderer->setRenderOnFlatten(checked);
        updateProjectViews();
    });
    connect(FTopLevel, &QCheckBox::toggled, this, [this](bool checked) {
        if (FInitializing || FEffectRenderer == nullptr)
            return;
        FEffectRenderer->setTopLevel(checked);
        updateProjectViews();
    });
}

// Binds the panel to a renderer and loads the two shared options. A null renderer is accepted:
// both boxes are then cleared and their handlers ignore clicks. The initializing flag is down
// again on return, so a derived initialize() has to raise it anew before it loads its own
// controls.
void TFrameEffectRendererOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    FEffectRenderer = effectRenderer;
    FInitializing = true;
    FRenderOnFlattening->setChecked(effectRenderer != nullptr && effectRenderer->renderOnFlatten());
    FTopLevel->setChecked(effectRenderer != nullptr && effectRenderer->topLevel());
    FInitializing = false;
}

// Schedules the redraw rather than doing it. Calling start() on a running timer restarts its
// interval, which is what merges fast slider moves into one update. Renderer setters are called
// before this, so the delayed redraw sees the last values.
void TFrameEffectRendererOptions::updateProjectViews()
{
    FUpdateTimer->start();
}

void TFrameEffectRendererOptions::updateTimerTimer()
{
    FUpdateTimer->stop();
    // Only the pixels of the active frame are requested, not a refresh of other interface
    // elements. Without an event queue the request is dropped.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}

// --- Stroke --------------------------------------------------------------------------------------------

TFrameStrokeEffectOptions::TFrameStrokeEffectOptions(QWidget* parent) : TFrameEffectRendererOptions(parent)
{
    auto* form = new QFormLayout(contentArea());
    FMode = new QComboBox(contentArea());
    FMode->addItems({tr("Outline"), tr("Border")});
    form->addRow(tr("Mode"), FMode);
    auto* sizeRow = new QHBoxLayout();
    FSizeTrack = new QSlider(Qt::Horizontal, contentArea());
    FSizeTrack->setRange(1, 32);
    FSizeSpin = SpinEdit(1, 32, contentArea());
    sizeRow->addWidget(FSizeTrack);
    sizeRow->addWidget(FSizeSpin);
    form->addRow(tr("Size"), sizeRow);
    auto* offsetRow = new QHBoxLayout();
    FOffsetX = SpinEdit(-100, 100, contentArea());
    FOffsetY = SpinEdit(-100, 100, contentArea());
    offsetRow->addWidget(FOffsetX);
    offsetRow->addWidget(FOffsetY);
    form->addRow(tr("Offset (x, y)"), offsetRow);
    auto* colorRow = new QHBoxLayout();
    FSwatch = new QPushButton(contentArea());
    FSwatch->setFixedSize(32, 20);
    FColorLabel = new QLabel(contentArea());
    colorRow->addWidget(FSwatch);
    colorRow->addWidget(FColorLabel, 1);
    form->addRow(tr("Color"), colorRow);
    // The picker is held as a replaceable function. It gets the palette, a screen position and the
    // index by reference, which is the preselected entry on the way in and the chosen one on the
    // way out; false means that nothing was chosen.
    FChooser = [this](const TRGBTable8& palette, const QPoint& at, uint8_t& index) {
        return TDlgBasicColorPalette::pickIndex(this, at, palette, index);
    };
    auto* alphaRow = new QHBoxLayout();
    FAlphaTrack = new QSlider(Qt::Horizontal, contentArea());
    FAlphaTrack->setRange(0, 100);
    FAlphaSpin = SpinEdit(1, 100, contentArea());
    alphaRow->addWidget(FAlphaTrack);
    alphaRow->addWidget(FAlphaSpin);
    form->addRow(tr("Alpha Threshold (%)"), alphaRow);
    FWarning = new QLabel(contentArea());
    FWarning->setStyleSheet(QStringLiteral("color: red"));
    FWarning->setWordWrap(true);
    form->addRow(FWarning);

    connect(FMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FInitializing || FRenderer == nullptr)
            return;
        // Combo row 1 is the border mode and any other row is the outline; initialize() uses the
        // same mapping in reverse, so the order of the items must stay as it is.
        FRenderer->setMode(index == 1 ? TStrokeEffectRenderer::smBorder : TStrokeEffectRenderer::smOutline);
        updateProjectViews();
    });
    // Shared by slider and spin box, so either one can be the sender. The other is brought to the
    // same value and the renderer is told once.
    auto setSize = [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        // Without the blockers, setting the partner control would emit its own valueChanged and
        // run this handler again inside itself.
        const QSignalBlocker trackBlock(FSizeTrack);
        const QSignalBlocker spinBlock(FSizeSpin);
        FSizeTrack->setValue(value);
        FSizeSpin->setValue(value);
        FRenderer->setSize(value);
        updateProjectViews();
    };
    connect(FSizeTrack, &QSlider::valueChanged, this, setSize);
    connect(FSizeSpin, &QSpinBox::valueChanged, this, setSize);
    // The argument is ignored because either axis may have changed; both are read from the spin
    // boxes and passed on together.
    auto setOffset = [this](int) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setOffsetX(FOffsetX->value());
        FRenderer->setOffsetY(FOffsetY->value());
        updateProjectViews();
    };
    connect(FOffsetX, &QSpinBox::valueChanged, this, setOffset);
    connect(FOffsetY, &QSpinBox::valueChanged, this, setOffset);
    connect(FAlphaTrack, &QSlider::valueChanged, this, [this](int value) { setAlphaPercent(value); });
    connect(FAlphaSpin, &QSpinBox::valueChanged, this, [this](int value) { setAlphaPercent(value); });
    connect(FSwatch, &QPushButton::clicked, this, [this]() { chooseColor(); });
}

// Finds the color table behind the stroke's color index. It is read from the layer's indexed color
// frame at index 1, whichever frame is active. Null comes back if the renderer, its layer, the
// frame planes or that frame is missing, and callers must check for it.
const TRGBTable8* TFrameStrokeEffectOptions::layerPalette() const
{
    const TProjectLayer* layer = FRenderer != nullptr ? FRenderer->layer() : nullptr;
    const TFrame* frame = layer != nullptr && layer->framePlanes() != nullptr
                              ? layer->framePlanes()->getFrame(fctIndexedColor, 1)
                              : nullptr;
    return frame != nullptr ? frame->getRgbTablePtr() : nullptr;
}

void TFrameStrokeEffectOptions::chooseColor()
{
    // A palette can only be found through a renderer, so passing the null check below also proves
    // that FRenderer can be used in the rest of the method.
    const TRGBTable8* palette = layerPalette();
    if (palette == nullptr || !FChooser)
        return;
    // The clamp comes before the narrowing cast; otherwise a stored 256 would wrap to 0 and -1 to
    // 255. With it, 256 preselects entry 255 and -1 preselects entry 0.
    uint8_t index = static_cast<uint8_t>(std::clamp(FRenderer->color(), 0, 255));
    // The picker is placed at the lower left corner of the swatch, in screen coordinates. If it
    // reports false, the renderer keeps its color and no redraw is scheduled.
    if (!FChooser(*palette, FSwatch->mapToGlobal(QPoint(0, FSwatch->height())), index))
        return;
    FRenderer->setColor(index);
    printColor();
    updateProjectViews();
}

void TFrameStrokeEffectOptions::printColor()
{
    const TRGBTable8* palette = layerPalette();
    const int32_t index = FRenderer != nullptr ? FRenderer->color() : 0;
    // The index is checked before it is used on the table. With no palette or an index outside 0
    // to 255 the swatch shows a default entry, while the label still prints the stored number.
    const bool known = palette != nullptr && index >= 0 && index <= 255;
    const TRGBTableEntry entry = known ? (*palette)[static_cast<size_t>(index)] : TRGBTableEntry{};
    const QColor color(entry.red, entry.green, entry.blue);
    FSwatch->setStyleSheet(QStringLiteral("background-color: %1").arg(color.name()));
    FColorLabel->setText(QString::number(index));
}

// Takes a change from either alpha control, copies it to the other and stores it in the renderer
// on a scale of 0 to 255.
void TFrameStrokeEffectOptions::setAlphaPercent(int percent)
{
    if (FInitializing || FRenderer == nullptr)
        return;
    // Both controls are silenced, since a change of the partner would otherwise call this method a
    // second time.
    const QSignalBlocker trackBlock(FAlphaTrack);
    const QSignalBlocker spinBlock(FAlphaSpin);
    FAlphaTrack->setValue(percent);
    FAlphaSpin->setValue(percent);
    // Multiplying before dividing keeps the integer arithmetic from collapsing to 0: 50 percent
    // gives 12750 / 100 = 127, and 100 percent gives 255.
    FRenderer->setAlphaTreshold(percent * 255 / 100);
    updateProjectViews();
}

// Loads a stroke renderer into the controls and works out which warnings apply to its layer. The
// layer's state is looked at only here, so the warnings and the enabled state of the alpha
// controls do not change until the panel is initialized again.
void TFrameStrokeEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    // A renderer of another type gives null. The method then stops, and the handlers of this panel
    // stay inactive through their null checks.
    FRenderer = dynamic_cast<TStrokeEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    // Raised again because the base initialize() has already lowered it.
    FInitializing = true;
    FMode->setCurrentIndex(FRenderer->mode() == TStrokeEffectRenderer::smBorder ? 1 : 0);
    // Slider and spin box must both be set here, because the handler that normally keeps them in
    // step returns at once during initialization.
    FSizeTrack->setValue(FRenderer->size());
    FSizeSpin->setValue(FRenderer->size());
    FOffsetX->setValue(FRenderer->offsetX());
    FOffsetY->setValue(FRenderer->offsetY());
    const int percent = FRenderer->alphaTreshold() * 100 / 255;
    FAlphaTrack->setValue(percent);
    FAlphaSpin->setValue(percent);
    const TProjectLayer* layer = FRenderer->layer();
    // The threshold can be edited only when the layer has alpha planes.
    const bool alpha = layer != nullptr && layer->framePlanes() != nullptr && layer->framePlanes()->contains(fctAlpha);
    FAlphaTrack->setEnabled(alpha);
    FAlphaSpin->setEnabled(alpha);
    // Several problems can hold at once, so the texts are collected and shown one per line; with
    // none, the label is hidden and takes no room.
    QStringList warnings;
    if (layer != nullptr && !layer->isIndexedColorTablesEqual())
        warnings << tr("Layer has mixed Color Palettes!");
    if (FRenderer->frameSizeExceedsLimit())
        warnings << tr("Frame Size too large. Only up to 1M Pixel supported by this Effect.");
    if (layer != nullptr && !layer->isUsingTransparency())
        warnings << tr("Layer is not transparent! Must be transparent to apply this Effect!");
    FWarning->setText(warnings.join(QLatin1Char('\n')));
    FWarning->setVisible(!warnings.isEmpty());
    FInitializing = false;
    printColor();
}

// --- Index add -------------------------------------------------------------------------------------------

TFrameIndexAddEffectOptions::TFrameIndexAddEffectOptions(QWidget* parent) : TFrameEffectRendererOptions(parent)
{
    checkBoxTopLevel()->hide();
    auto* form = new QFormLayout(contentArea());
    FAddIndices = new QCheckBox(tr("Add Indices"), contentArea());
    FGrouping = new QCheckBox(tr("Use Grouping/Sub-Palettes"), contentArea());
    FGroupSize = SpinEdit(0, 255, contentArea());
    FGroupStart = SpinEdit(0, 255, contentArea());
    FReplacePalette = new QCheckBox(tr("Replace Palette"), contentArea());
    FSource = new QComboBox(contentArea());
    FSource->addItems({tr("Take from current Layer"), tr("File:")});
    // The translated caption is kept as the base for later texts. The entry is rebuilt from it
    // each time a file is shown, so file names do not pile up behind one another.
    FFileEntryText = FSource->itemText(1);
    FChoose = new QPushButton(QStringLiteral("..."), contentArea());
    FError = new QLabel(contentArea());
    FError->setStyleSheet(QStringLiteral("color: red"));
    FError->hide();
    form->addRow(FAddIndices);
    form->addRow(FGrouping);
    form->addRow(tr("Group Size"), FGroupSize);
    form->addRow(tr("Groups start at"), FGroupStart);
    AttachTrackBarDecorator(FGroupSize);
    AttachTrackBarDecorator(FGroupStart);
    form->addRow(FReplacePalette);
    auto* sourceRow = new QHBoxLayout();
    sourceRow->addWidget(FSource, 1);
    sourceRow->addWidget(FChoose);
    form->addRow(sourceRow);
    form->addRow(FError);
    // The palette library, opened on the folder of the current file.
    FChooser = [this](const QString& current) {
        TDlgPaletteManagement library(this);
        library.selectedPaletteFile = current;
        // An empty result stands for a cancelled dialog, and chooseFile() relies on that to leave
        // the renderer as it is.
        return library.exec() == mrOk ? library.selectedPaletteFile : QString();
    };

    connect(FAddIndices, &QCheckBox::toggled, this, [this](bool checked) {
        // Runs ahead of the initialization check, because what is enabled depends on the boxes
        // themselves and not on who changed them.
        updateEnabledStates();
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setAddIndices(checked);
        updateProjectViews();
    });
    connect(FGrouping, &QCheckBox::toggled, this, [this](bool checked) {
        updateEnabledStates();
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setGrouping(checked);
        updateProjectViews();
    });
    connect(FGroupSize, &QSpinBox::valueChanged, this, [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setGroupSize(value);
        updateProjectViews();
    });
    connect(FGroupStart, &QSpinBox::valueChanged, this, [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setGroupStart(value);
        updateProjectViews();
    });
    connect(FReplacePalette, &QCheckBox::toggled, this, [this](bool checked) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setReplacePalette(checked);
        updateProjectViews();
    });
    connect(FSource, &QComboBox::currentIndexChanged, this, [this](int index) { sourceChanged(index); });
    connect(FChoose, &QPushButton::clicked, this, [this]() { chooseFile(); });
}

// Loads an index add renderer. The palette file is read only after the flag is lowered, and only
// if the renderer uses one.
void TFrameIndexAddEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    FRenderer = dynamic_cast<TIndexAddEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    FInitializing = true;
    FAddIndices->setChecked(FRenderer->addIndices());
    FGrouping->setChecked(FRenderer->grouping());
    FGroupSize->setValue(FRenderer->groupSize());
    FGroupStart->setValue(FRenderer->groupStart());
    FReplacePalette->setChecked(FRenderer->replacePalette());
    FSource->setCurrentIndex(FRenderer->usePaletteFile() ? 1 : 0);
    FInitializing = false;
    // Called explicitly because toggled is emitted only on a real change: if the boxes already had
    // the loaded state, no handler has run.
    updateEnabledStates();
    if (FRenderer->usePaletteFile())
        refreshPaletteDisplay();
}

// Grouping can be switched only while indices are added, and the two group values follow the check
// mark of the grouping box.
void TFrameIndexAddEffectOptions::updateEnabledStates()
{
    FGrouping->setEnabled(FAddIndices->isChecked());
    const bool grouping = FGrouping->isChecked();
    FGroupSize->setEnabled(grouping);
    FGroupStart->setEnabled(grouping);
}

// Handles a change of the palette source by the user. Entry 1 with a known file shows that file;
// without one the user is asked for it first. For entry 0 only the flag and the view change, since
// refreshPaletteDisplay() returns early when the combo is not on entry 1.
void TFrameIndexAddEffectOptions::sourceChanged(int index)
{
    if (FInitializing || FRenderer == nullptr)
        return;
    if (index == 1) {
        if (!FRenderer->paletteFileName().isEmpty())
            refreshPaletteDisplay();
        else
            chooseFile();
    }
    FRenderer->setUsePaletteFile(FSource->currentIndex() == 1);
    refreshPaletteDisplay();
    updateProjectViews();
}

// Reached from the button and also from sourceChanged() when no file is known yet. A cancelled
// choice returns before anything in the renderer or the combo is touched.
void TFrameIndexAddEffectOptions::chooseFile()
{
    if (FRenderer == nullptr || !FChooser)
        return;
    const QString chosen = FChooser(FRenderer->paletteFileName());
    if (chosen.isEmpty())
        return;
    FRenderer->setPaletteFileName(chosen);
    {
        // Moving the combo from entry 0 to 1 would otherwise run sourceChanged(), which would load
        // the file and schedule a redraw on top of what is done below.
        const QSignalBlocker block(FSource);
        FSource->setCurrentIndex(1);
    }
    // The effect follows what the combo shows: a chosen file is used.
    FRenderer->setUsePaletteFile(true);
    refreshPaletteDisplay();
    updateProjectViews();
}

// Reloads the palette file and shows its outcome: the error text, if there is one, and the bare
// file name in the combo. It does nothing unless the file entry is selected and a path is stored.
void TFrameIndexAddEffectOptions::refreshPaletteDisplay()
{
    if (FRenderer == nullptr || FSource->currentIndex() != 1 || FRenderer->paletteFileName().isEmpty())
        return;
    // Has to come before error() is read, so that the message belongs to this load.
    FRenderer->loadPaletteFile(true);
    const QString error = FRenderer->error();
    FError->setText(error);
    FError->setToolTip(error);
    FError->setVisible(!error.isEmpty());
    // Only the last part of the path is appended, so a path ending in "warm.pal" is shown as
    // "File: warm.pal" in an untranslated interface.
    FSource->setItemText(1, FFileEntryText + QLatin1Char(' ') + QFileInfo(FRenderer->paletteFileName()).fileName());
}

// --- Drop shadow ---------------------------------------------------------------------------------------

TFrameDropShadowEffectOptions::TFrameDropShadowEffectOptions(QWidget* parent) : TFrameEffectRendererOptions(parent)
{
    checkBoxTopLevel()->hide();
    auto* form = new QFormLayout(contentArea());
    auto* offsetRow = new QHBoxLayout();
    FOffsetX = SpinEdit(-32000, 32000, contentArea());
    FOffsetY = SpinEdit(-32000, 32000, contentArea());
    offsetRow->addWidget(FOffsetX);
    offsetRow->addWidget(FOffsetY);
    form->addRow(tr("Offset (x, y)"), offsetRow);
    FOpacity = SpinEdit(1, 100, contentArea());
    form->addRow(tr("Opacity"), FOpacity);
    AttachTrackBarDecorator(FOpacity);
    auto* colorRow = new QHBoxLayout();
    FSwatch = new QPushButton(contentArea());
    FSwatch->setToolTip(tr("Color to be used as Background for all transparent Parts of the Layer"));
    FColorLabel = new QLabel(contentArea());
    colorRow->addWidget(FSwatch);
    colorRow->addWidget(FColorLabel);
    form->addRow(tr("Color"), colorRow);
    // The color is passed by reference as both the starting value and the result; false leaves the
    // renderer's color alone.
    FChooser = [](uint32_t& color) { return TColorDialogUtil::selectColor(color); };
    auto setOffset = [this](int) {
        if (FInitializing || FRenderer == nullptr)
            return;
        // Both axes go over as one point, so it does not matter which of the two boxes sent the
        // change.
        FRenderer->setDisplayOffset(TPoint{FOffsetX->value(), FOffsetY->value()});
        updateProjectViews();
    };
    connect(FOffsetX, &QSpinBox::valueChanged, this, setOffset);
    connect(FOffsetY, &QSpinBox::valueChanged, this, setOffset);
    connect(FOpacity, &QSpinBox::valueChanged, this, [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setOpacity(value);
        updateProjectViews();
    });
    connect(FSwatch, &QPushButton::clicked, this, [this]() {
        if (FRenderer == nullptr || !FChooser)
            return;
        // Works on a local copy, which reaches the renderer only after the dialog was confirmed.
        uint32_t color = FRenderer->color();
        if (!FChooser(color))
            return;
        FRenderer->setColor(color);
        printColor();
        updateProjectViews();
    });
}

// Loads a drop shadow renderer. The color has no editable control, so it is painted separately by
// printColor().
void TFrameDropShadowEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    FRenderer = dynamic_cast<TDropShadowEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    FInitializing = true;
    FOffsetX->setValue(FRenderer->displayOffset().x);
    FOffsetY->setValue(FRenderer->displayOffset().y);
    FOpacity->setValue(FRenderer->opacity());
    FInitializing = false;
    printColor();
}

void TFrameDropShadowEffectOptions::printColor()
{
    // Only the low 24 bits are shown. A value of 0x80FF0010 becomes FF0010, which fits the six hex
    // digits used below.
    const uint32_t color = FRenderer != nullptr ? FRenderer->color() & 0xFFFFFFu : 0;
    // Padding to six digits is needed for small values: 0x10 must become #000010, as a shorter
    // string would not be the same color to the style sheet.
    FSwatch->setStyleSheet(QStringLiteral("background-color: #%1").arg(color, 6, 16, QLatin1Char('0')));
    FColorLabel->setText(QStringLiteral("%1").arg(color, 6, 16, QLatin1Char('0')).toUpper());
}

// --- Layer mask ------------------------------------------------------------------------------------------

TFrameLayerMaskEffectOptions::TFrameLayerMaskEffectOptions(QWidget* parent) : TFrameEffectRendererOptions(parent)
{
    checkBoxTopLevel()->hide();
    checkBoxRenderOnFlattening()->hide();
    auto* form = new QFormLayout(contentArea());
    FMaskLayer = new QComboBox(contentArea());
    form->addRow(tr("Layer to use as Mask"), FMaskLayer);
    FBrightness = new QCheckBox(tr("Use Brightness as Opacity"), contentArea());
    FBrightness->setToolTip(tr("If enabled then the Brightness of the Pixel Color is used as Opacity. White is fully "
                               "opaque and Black is fully transparent."));
    form->addRow(FBrightness);
    FEmptyMask = new QLabel(tr("Mask Layer is empty. Current Layer will be invisible."), contentArea());
    FEmptyMask->setStyleSheet(QStringLiteral("color: red"));
    form->addRow(FEmptyMask);
    connect(FMaskLayer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FInitializing && FRenderer != nullptr) {
            // Row 0 is the "-" entry for no mask, and clearing the combo reports -1; both are
            // stored as an empty id. Other rows carry the layer id as item data, so equal captions
            // cannot be mixed up.
            FRenderer->setMaskLayerId(index <= 0 ? QString() : FMaskLayer->itemData(index).toString());
            updateProjectViews();
        }
        // Comes after the id was stored, because the label is worked out from the renderer's mask
        // layer and not from the combo.
        updateEmptyMaskLabel();
    });
    connect(FBrightness, &QCheckBox::toggled, this, [this](bool checked) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setUseBrightnessAsOpacity(checked);
        updateProjectViews();
    });
}

// Rebuilds the list of possible masks from the renderer's project and selects the stored one.
// Clearing and filling the combo emits index changes, so the initializing flag must be up to keep
// the stored mask id from being overwritten.
void TFrameLayerMaskEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    FRenderer = dynamic_cast<TLayerMaskEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    FInitializing = true;
    FMaskLayer->clear();
    FMaskLayer->addItem(QStringLiteral("-"));
    TProject* project = FRenderer->layerProject();
    if (project != nullptr)
        for (TProjectLayer* layer : project->layerStack()->layers())
            if (layer != FRenderer->layer())
                FMaskLayer->addItem(layer->caption(), layer->id());
    // An id that is not in the list gives -1 and falls back to the "-" row. This changes the
    // display only; the id in the renderer stays as it was.
    const int current = FMaskLayer->findData(FRenderer->maskLayerId());
    FMaskLayer->setCurrentIndex(current > 0 ? current : 0);
    FBrightness->setChecked(FRenderer->useBrightnessAsOpacity());
    // Brightness as opacity is offered only for projects without alpha.
    FBrightness->setVisible(project != nullptr && !project->isAlphaEnabled());
    FInitializing = false;
    updateEmptyMaskLabel();
}

// Decides whether the mask has any content in the active frame. Alpha data takes precedence: the
// frame counts as empty if it is blank for the value 0. Without an alpha frame, the indexed color
// frame is compared with the layer's transparent color, where -1 means that none is set.
void TFrameLayerMaskEffectOptions::updateEmptyMaskLabel()
{
    // Starting from true makes a missing project, mask layer or frame count as empty.
    bool empty = true;
    TProject* project = FRenderer != nullptr ? FRenderer->layerProject() : nullptr;
    const TProjectLayer* mask =
        project != nullptr ? project->layerStack()->getLayerById(FRenderer->maskLayerId()) : nullptr;
    if (mask != nullptr && mask->framePlanes() != nullptr) {
        const int32_t frame = project->getActiveFrameIndex();
        if (const TFrame* alpha = mask->framePlanes()->getFrame(fctAlpha, frame))
            empty = alpha->isBlank(0);
        else if (mask->transparentColor() != -1)
            if (const TFrame* color = mask->framePlanes()->getFrame(fctIndexedColor, frame))
                empty = color->isBlank(static_cast<uint8_t>(mask->transparentColor()));
        if (!mask->framePlanes()->contains(fctAlpha) && mask->transparentColor() == -1)
            empty = true;
    }
    FEmptyMask->setVisible(empty);
}

// --- External project ------------------------------------------------------------------------------------

namespace {

// The layer selections the effect offers, in this order, with the keys of their captions.
struct TLayerSelectionEntry
{
    TFrameLayerSelection selection;
    const char* captionKey;
};
// The selection value is stored as item data and looked up from there, so rows can be reordered
// without changing what a choice means.
const TLayerSelectionEntry LayerSelectionEntries[] = {
    {flsAll, "STRING_CONST.layerSelection.all"},
    {flsSelected, "STRING_CONST.layerSelection.selected"},
    {flsVisible, "STRING_CONST.layerSelection.visible"},
    {flsCurrent, "STRING_CONST.layerSelection.current"},
    {flsPredefined, "STRING_CONST.layerSelection.predefined"},
};

// A file name shortened in the middle to what the combo shows; the whole name as its hint.
void AddShortenedItem(QComboBox* combo, const QString& name, int projectId)
{
    // The lower bound keeps names readable when the combo is still narrow. A combo 120 wide leaves
    // 170 for the text, and one 400 wide leaves 370.
    const int width = std::max(combo->width(), 200) - 30;
    combo->addItem(combo->fontMetrics().elidedText(name, Qt::ElideMiddle, width), projectId);
    // count() - 1 is the item just added. The shown text may be elided, so the project is
    // identified by the id in the item data and never by its caption.
    combo->setItemData(combo->count() - 1, name, Qt::ToolTipRole);
}

// A number in the user's regional format; 0 when the text is none.
double RegionalNumber(const QString& text)
{
    // The fields are parsed while the user types, so unfinished input such as a lone minus sign is
    // normal and gives 0. With a German locale "1,5" is read as 1.5.
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? value : 0.0;
}

} // namespace

TFrameExternalProjectEffectOptions::TFrameExternalProjectEffectOptions(QWidget* parent)
    : TFrameEffectRendererOptions(parent)
{
    auto* form = new QFormLayout(contentArea());
    FProjects = new QComboBox(contentArea());
    form->addRow(tr("Project to display"), FProjects);
    FNotLoaded = new QLabel(tr("Project not loaded yet or not valid!"), contentArea());
    FNotSaved = new QLabel(tr("Save this Project to a Project File first!"), contentArea());
    for (QLabel* label : {FNotLoaded, FNotSaved}) {
        label->setStyleSheet(QStringLiteral("color: red"));
        label->hide();
        form->addRow(label);
    }
    auto* offsetRow = new QHBoxLayout();
    FOffsetX = SpinEdit(-32000, 32000, contentArea());
    FOffsetY = SpinEdit(-32000, 32000, contentArea());
    offsetRow->addWidget(FOffsetX);
    offsetRow->addWidget(FOffsetY);
    form->addRow(tr("Static Offset (x, y)"), offsetRow);
    auto* frameOffsetRow = new QHBoxLayout();
    FFrameOffsetX = new QLineEdit(contentArea());
    FFrameOffsetY = new QLineEdit(contentArea());
    frameOffsetRow->addWidget(FFrameOffsetX);
    frameOffsetRow->addWidget(FFrameOffsetY);
    form->addRow(tr("Frame multiplied Offset (x, y)"), frameOffsetRow);
    auto* frameRow = new QHBoxLayout();
    FFrameMode = new QComboBox(contentArea());
    FFrameMode->addItems({tr("Frame Offset"), tr("Single Frame")});
    // One value serves both modes: it is an offset or a frame number depending on the combo beside
    // it, and is therefore allowed to be negative.
    FFrameValue = SpinEdit(-32000, 32000, contentArea());
    frameRow->addWidget(FFrameMode, 1);
    frameRow->addWidget(FFrameValue);
    form->addRow(tr("Frame Display Mode"), frameRow);
    auto* layerRow = new QHBoxLayout();
    FLayerSelection = new QComboBox(contentArea());
    for (const TLayerSelectionEntry& entry : LayerSelectionEntries)
        FLayerSelection->addItem(GetText(QString::fromLatin1(entry.captionKey)), static_cast<int>(entry.selection));
    FLayers = new QComboBox(contentArea());
    layerRow->addWidget(FLayerSelection);
    layerRow->addWidget(FLayers, 1);
    form->addRow(tr("Layers to display"), layerRow);
    FRepeatX = new QCheckBox(tr("Repeat horizontally"), contentArea());
    FRepeatY = new QCheckBox(tr("Repeat vertically"), contentArea());
    form->addRow(FRepeatX);
    form->addRow(FRepeatY);

    connect(FProjects, &QComboBox::currentIndexChanged, this, [this](int index) { projectChosen(index); });
    auto setOffset = [this](int) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setDisplayOffset(TPoint{FOffsetX->value(), FOffsetY->value()});
        updateProjectViews();
    };
    connect(FOffsetX, &QSpinBox::valueChanged, this, setOffset);
    connect(FOffsetY, &QSpinBox::valueChanged, this, setOffset);
    connect(FFrameOffsetX, &QLineEdit::textChanged, this, [this]() { frameOffsetEdited(); });
    connect(FFrameOffsetY, &QLineEdit::textChanged, this, [this]() { frameOffsetEdited(); });
    connect(FFrameMode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setFrameSelection(index == 1 ? epfsSingleFrame : epfsOffset);
        updateProjectViews();
    });
    connect(FFrameValue, &QSpinBox::valueChanged, this, [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setFrameSelectionValue(value);
        updateProjectViews();
    });
    connect(FLayerSelection, &QComboBox::currentIndexChanged, this, [this]() {
        // Done before the check so that the layer combo is also enabled or disabled while values
        // are being loaded.
        updateLayerComboState();
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setLayerSelection(static_cast<TFrameLayerSelection>(FLayerSelection->currentData().toInt()));
        // The layer the combo shows is the one drawn.
        if (FRenderer->layerSelection() == flsPredefined)
            applyLayerChoice();
        updateProjectViews();
    });
    connect(FLayers, &QComboBox::currentIndexChanged, this, [this]() {
        if (FInitializing || FRenderer == nullptr)
            return;
        applyLayerChoice();
        updateProjectViews();
    });
    auto setRepeat = [this](bool) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setRepeatX(FRepeatX->isChecked());
        FRenderer->setRepeatY(FRepeatY->isChecked());
        updateProjectViews();
    };
    connect(FRepeatX, &QCheckBox::toggled, this, setRepeat);
    connect(FRepeatY, &QCheckBox::toggled, this, setRepeat);
}

// Loads an external project renderer. The project list is filled first, then the plain values,
// then the layers of the shown project. The flag covers the whole sequence, so none of these steps
// writes back to the renderer.
void TFrameExternalProjectEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    FRenderer = dynamic_cast<TExternalProjectEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    FInitializing = true;
    fillProjects();
    FOffsetX->setValue(FRenderer->displayOffset().x);
    FOffsetY->setValue(FRenderer->displayOffset().y);
    // Written in the regional format because frameOffsetEdited() reads the text back in that same
    // format.
    FFrameOffsetX->setText(QLocale().toString(FRenderer->frameMultipliedOffset().Fx));
    FFrameOffsetY->setText(QLocale().toString(FRenderer->frameMultipliedOffset().Fy));
    FFrameMode->setCurrentIndex(FRenderer->frameSelection() == epfsSingleFrame ? 1 : 0);
    FFrameValue->setValue(FRenderer->frameSelectionValue());
    const int selection = FLayerSelection->findData(static_cast<int>(FRenderer->layerSelection()));
    // A selection that is not in the table falls back to the first row, which shows all layers.
    FLayerSelection->setCurrentIndex(std::max(selection, 0));
    fillLayers();
    FRepeatX->setChecked(FRenderer->repeatX());
    FRepeatY->setChecked(FRenderer->repeatY());
    FInitializing = false;
    // Needed even after setCurrentIndex() above, as that emits no signal when the row stays the
    // same.
    updateLayerComboState();
}

// Lists the projects held by the project manager and selects the one the renderer shows. If the
// renderer names a file but has no project for it, that file is added as an extra entry and the
// "not loaded" label appears. With neither, the index stays -1 and the combo shows no selection.
void TFrameExternalProjectEffectOptions::fillProjects()
{
    const QSignalBlocker block(FProjects);
    FProjects->clear();
    const TProject* shown = FRenderer->getExternalProject();
    int current = -1;
    if (const TProjectManager* manager = ProjectManager())
        for (int32_t i = 0; i < manager->getCount(); ++i) {
            const TProject* project = manager->getProject(i);
            // The count before the insertion is the row that this project is about to get.
            if (project == shown)
                current = FProjects->count();
            AddShortenedItem(FProjects, project->fileName(), project->integerId());
        }
    const bool missing = shown == nullptr && !FRenderer->projectFile().isEmpty();
    if (missing) {
        current = FProjects->count();
        // The id -1 marks an entry that has no project object behind it.
        AddShortenedItem(FProjects, FRenderer->projectFile(), -1);
    }
    FProjects->setCurrentIndex(current);
    FNotLoaded->setVisible(missing);
    updateNotSavedLabel();
}

// Switches the renderer to another open project. An entry whose id the manager does not find is
// ignored, and the renderer keeps its project.
void TFrameExternalProjectEffectOptions::projectChosen(int index)
{
    if (FInitializing || FRenderer == nullptr || index < 0)
        return;
    const TProjectManager* manager = ProjectManager();
    const TProject* project = manager != nullptr ? manager->findById(FProjects->itemData(index).toInt()) : nullptr;
    if (project == nullptr)
        return;
    // Must come first: the label and the layer list below both ask the renderer for its external
    // project.
    FRenderer->chooseProject(*project);
    FNotLoaded->hide();
    updateNotSavedLabel();
    fillLayers();
    // fillLayers() silences the combo, so its handler has not stored the new selection. Without
    // this call the renderer would keep a layer id from the project shown before.
    applyLayerChoice();
    updateProjectViews();
}

// Rebuilds the layer choice for the external project without emitting signals. With no project the
// combo is left empty and its index is -1.
void TFrameExternalProjectEffectOptions::fillLayers()
{
    const QSignalBlocker block(FLayers);
    FLayers->clear();
    const TProject* project = FRenderer->getExternalProject();
    if (project == nullptr)
        return;
    for (const TProjectLayer* layer : project->layerStack()->layers())
        if (layer != FRenderer->layer())
            FLayers->addItem(layer->caption(), layer->id());
    // A stored id that this project does not contain selects the first layer; on an empty list the
    // index remains -1.
    const int stored = FLayers->findData(FRenderer->preselectedLayerId());
    FLayers->setCurrentIndex(stored >= 0 ? stored : 0);
}

// Copies the combo's layer id into the renderer, or an empty id if the list is empty. Callers must
// have checked FRenderer and schedule the redraw themselves.
void TFrameExternalProjectEffectOptions::applyLayerChoice()
{
    FRenderer->setPreselectedLayerId(FLayers->currentIndex() >= 0 ? FLayers->currentData().toString() : QString());
}

// A single layer can be picked only in the predefined mode; in the other modes the combo keeps its
// selection but is disabled.
void TFrameExternalProjectEffectOptions::updateLayerComboState()
{
    FLayers->setEnabled(FLayerSelection->currentData().toInt() == flsPredefined);
}

// Shows the hint for a project that is open but has no file yet. With no project at all it stays
// hidden.
void TFrameExternalProjectEffectOptions::updateNotSavedLabel()
{
    const TProject* project = FRenderer != nullptr ? FRenderer->getExternalProject() : nullptr;
    FNotSaved->setVisible(project != nullptr && !project->hasProjectFile());
}

// Runs on each change of either text field and sends both numbers, so a field that cannot be
// parsed counts as 0 until its text is valid.
void TFrameExternalProjectEffectOptions::frameOffsetEdited()
{
    if (FInitializing || FRenderer == nullptr)
        return;
    FRenderer->setFrameMultipliedOffset(
        TFloatPoint{RegionalNumber(FFrameOffsetX->text()), RegionalNumber(FFrameOffsetY->text())});
    updateProjectViews();
}

// Chooses the panel class by the renderer's type identifier and fills it before handing it over.
// An unknown type gets the plain base panel with just the two shared checkboxes. The caller owns
// the result, but a given parent would also delete it as a Qt child, so the returned pointer must
// be destroyed or released before the parent goes.
std::unique_ptr<TFrameEffectRendererOptions> CreateEffectSettingsPanel(TLayerEffectRenderer* effectRenderer,
                                                                       QWidget* parent)
{
    std::unique_ptr<TFrameEffectRendererOptions> panel;
    const QString type = effectRenderer != nullptr ? effectRenderer->getTypeIdentifier() : QString();
    if (type == TLayerEffectStack::StrokeEffectId)
        panel = std::make_unique<TFrameStrokeEffectOptions>(parent);
    else if (type == TLayerEffectStack::IndexAddEffectId)
        panel = std::make_unique<TFrameIndexAddEffectOptions>(parent);
    else if (type == TLayerEffectStack::DropShadowEffectId)
        panel = std::make_unique<TFrameDropShadowEffectOptions>(parent);
    else if (type == TLayerEffectStack::LayerMaskEffectId)
        panel = std::make_unique<TFrameLayerMaskEffectOptions>(parent);
    else if (type == TLayerEffectStack::ExternalProjectEffectId)
        panel = std::make_unique<TFrameExternalProjectEffectOptions>(parent);
    else
        panel = std::make_unique<TFrameEffectRendererOptions>(parent);
    panel->initialize(effectRenderer);
    return panel;
}
