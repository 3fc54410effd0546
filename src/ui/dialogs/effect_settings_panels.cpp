#include "ui/dialogs/effect_settings_panels.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/project/project_layer.h"
#include "model/project/project.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/stroke_effect_renderer.h"

namespace {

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
    FUpdateTimer->setSingleShot(true);
    FUpdateTimer->setInterval(RefreshDelayMs);
    connect(FUpdateTimer, &QTimer::timeout, this, [this]() { updateTimerTimer(); });
    connect(FRenderOnFlattening, &QCheckBox::toggled, this, [this](bool checked) {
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

void TFrameEffectRendererOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    FEffectRenderer = effectRenderer;
    FInitializing = true;
    FRenderOnFlattening->setChecked(effectRenderer != nullptr && effectRenderer->renderOnFlatten());
    FTopLevel->setChecked(effectRenderer != nullptr && effectRenderer->topLevel());
    FInitializing = false;
}

void TFrameEffectRendererOptions::updateProjectViews()
{
    FUpdateTimer->start();
}

void TFrameEffectRendererOptions::updateTimerTimer()
{
    FUpdateTimer->stop();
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
        FRenderer->setMode(index == 1 ? TStrokeEffectRenderer::smBorder : TStrokeEffectRenderer::smOutline);
        updateProjectViews();
    });
    auto setSize = [this](int value) {
        if (FInitializing || FRenderer == nullptr)
            return;
        const QSignalBlocker trackBlock(FSizeTrack);
        const QSignalBlocker spinBlock(FSizeSpin);
        FSizeTrack->setValue(value);
        FSizeSpin->setValue(value);
        FRenderer->setSize(value);
        updateProjectViews();
    };
    connect(FSizeTrack, &QSlider::valueChanged, this, setSize);
    connect(FSizeSpin, &QSpinBox::valueChanged, this, setSize);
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
}

void TFrameStrokeEffectOptions::setAlphaPercent(int percent)
{
    if (FInitializing || FRenderer == nullptr)
        return;
    const QSignalBlocker trackBlock(FAlphaTrack);
    const QSignalBlocker spinBlock(FAlphaSpin);
    FAlphaTrack->setValue(percent);
    FAlphaSpin->setValue(percent);
    FRenderer->setAlphaTreshold(percent * 255 / 100);
    updateProjectViews();
}

void TFrameStrokeEffectOptions::initialize(TLayerEffectRenderer* effectRenderer)
{
    TFrameEffectRendererOptions::initialize(effectRenderer);
    FRenderer = dynamic_cast<TStrokeEffectRenderer*>(effectRenderer);
    if (FRenderer == nullptr)
        return;
    FInitializing = true;
    FMode->setCurrentIndex(FRenderer->mode() == TStrokeEffectRenderer::smBorder ? 1 : 0);
    FSizeTrack->setValue(FRenderer->size());
    FSizeSpin->setValue(FRenderer->size());
    FOffsetX->setValue(FRenderer->offsetX());
    FOffsetY->setValue(FRenderer->offsetY());
    const int percent = FRenderer->alphaTreshold() * 100 / 255;
    FAlphaTrack->setValue(percent);
    FAlphaSpin->setValue(percent);
    const TProjectLayer* layer = FRenderer->layer();
    const bool alpha = layer != nullptr && layer->framePlanes() != nullptr && layer->framePlanes()->contains(fctAlpha);
    FAlphaTrack->setEnabled(alpha);
    FAlphaSpin->setEnabled(alpha);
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
    FFileEntryText = FSource->itemText(1);
    FChoose = new QPushButton(QStringLiteral("..."), contentArea());
    FError = new QLabel(contentArea());
    FError->setStyleSheet(QStringLiteral("color: red"));
    FError->hide();
    form->addRow(FAddIndices);
    form->addRow(FGrouping);
    form->addRow(tr("Group Size"), FGroupSize);
    form->addRow(tr("Groups start at"), FGroupStart);
    form->addRow(FReplacePalette);
    auto* sourceRow = new QHBoxLayout();
    sourceRow->addWidget(FSource, 1);
    sourceRow->addWidget(FChoose);
    form->addRow(sourceRow);
    form->addRow(FError);
    FChooser = [this](const QString& current) {
        return QFileDialog::getOpenFileName(this, tr("Color Palettes"), current);
    };

    connect(FAddIndices, &QCheckBox::toggled, this, [this](bool checked) {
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
    updateEnabledStates();
    if (FRenderer->usePaletteFile())
        refreshPaletteDisplay();
}

void TFrameIndexAddEffectOptions::updateEnabledStates()
{
    FGrouping->setEnabled(FAddIndices->isChecked());
    const bool grouping = FGrouping->isChecked();
    FGroupSize->setEnabled(grouping);
    FGroupStart->setEnabled(grouping);
}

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

void TFrameIndexAddEffectOptions::chooseFile()
{
    if (FRenderer == nullptr || !FChooser)
        return;
    const QString chosen = FChooser(FRenderer->paletteFileName());
    if (chosen.isEmpty())
        return;
    FRenderer->setPaletteFileName(chosen);
    {
        const QSignalBlocker block(FSource);
        FSource->setCurrentIndex(1);
    }
    // The effect follows what the combo shows: a chosen file is used.
    FRenderer->setUsePaletteFile(true);
    refreshPaletteDisplay();
    updateProjectViews();
}

void TFrameIndexAddEffectOptions::refreshPaletteDisplay()
{
    if (FRenderer == nullptr || FSource->currentIndex() != 1 || FRenderer->paletteFileName().isEmpty())
        return;
    FRenderer->loadPaletteFile(true);
    const QString error = FRenderer->error();
    FError->setText(error);
    FError->setToolTip(error);
    FError->setVisible(!error.isEmpty());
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
    auto* colorRow = new QHBoxLayout();
    FSwatch = new QPushButton(contentArea());
    FSwatch->setToolTip(tr("Color to be used as Background for all transparent Parts of the Layer"));
    FColorLabel = new QLabel(contentArea());
    colorRow->addWidget(FSwatch);
    colorRow->addWidget(FColorLabel);
    form->addRow(tr("Color"), colorRow);
    FChooser = [this](uint32_t& color) {
        const QColor chosen = QColorDialog::getColor(QColor::fromRgb(color), this);
        if (!chosen.isValid() || (chosen.rgb() & 0xFFFFFFu) == color)
            return false;
        color = chosen.rgb() & 0xFFFFFFu;
        return true;
    };
    auto setOffset = [this](int) {
        if (FInitializing || FRenderer == nullptr)
            return;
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
        uint32_t color = FRenderer->color();
        if (!FChooser(color))
            return;
        FRenderer->setColor(color);
        printColor();
        updateProjectViews();
    });
}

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
    const uint32_t color = FRenderer != nullptr ? FRenderer->color() & 0xFFFFFFu : 0;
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
            FRenderer->setMaskLayerId(index <= 0 ? QString() : FMaskLayer->itemData(index).toString());
            updateProjectViews();
        }
        updateEmptyMaskLabel();
    });
    connect(FBrightness, &QCheckBox::toggled, this, [this](bool checked) {
        if (FInitializing || FRenderer == nullptr)
            return;
        FRenderer->setUseBrightnessAsOpacity(checked);
        updateProjectViews();
    });
}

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
    const int current = FMaskLayer->findData(FRenderer->maskLayerId());
    FMaskLayer->setCurrentIndex(current > 0 ? current : 0);
    FBrightness->setChecked(FRenderer->useBrightnessAsOpacity());
    FBrightness->setVisible(project != nullptr && !project->isAlphaEnabled());
    FInitializing = false;
    updateEmptyMaskLabel();
}

void TFrameLayerMaskEffectOptions::updateEmptyMaskLabel()
{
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
    else
        panel = std::make_unique<TFrameEffectRendererOptions>(parent);
    panel->initialize(effectRenderer);
    return panel;
}
