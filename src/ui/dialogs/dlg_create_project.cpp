/*
 * Collects the settings for a new project and has the project manager create it on OK. FPresetData
 * is the working state: a chosen preset or the last used values are loaded into it,
 * applyPresetToControls shows it, and readControls takes the control values back. Colours, channel
 * depths, constraints and palette paths bypass readControls, because their pickers and dialogs
 * write straight into FPresetData. Whatever changes the palette source or the channel depths has
 * to go through resolvePalette, which rebuilds the palette, its preview and the swatches.
 * OKBtnClick leaves the result in project, which is null when creation failed.
 */
#include "ui/dialogs/dlg_create_project.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/project/untitled_name.h"
#include "projectio/preset_projects.h"
#include "projectio/project_configurations.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/dialogs/color_conversion_dialogs.h"
#include "ui/dialogs/dlg_color_constraint_settings.h"
#include "ui/dialogs/new_project_values.h"
#include "ui/dialogs/project_preset_dialogs.h"
#include "ui/dialogs/project_settings_page.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Adding items to an empty QComboBox selects the first one, so a box with items starts at index 0
// and one made without items stays at -1.
QComboBox* ComboBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

// Push buttons in a QDialog are auto-default unless told otherwise, and a focused one would take
// the Enter key from OK. Turning this off keeps Enter on OK.
QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = {})
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The standard FConfigurer, run by OKBtnClick on the newly made project. Without a project manager
// it reports failure.
bool ConfigureWithProjectManager(TProject& project, TProjectPreset& preset, const TProjectSettings& settings)
{
    TProjectManager* manager = ProjectManager();
    return manager != nullptr && manager->configure(project, preset, settings);
}

// Takes a key of the text table, not the message itself.
void ShowError(const QString& key)
{
    ExecuteMessage(GetText(key), mtError, {mbOK});
}

} // namespace

// Builds the controls and connects them last, so setting the start values runs no handler. Preset
// list, remembered values and preview are filled in by FormShow, not here.
TDlgCreateProject::TDlgCreateProject(QWidget* parent)
    : TBaseDialog(parent), FPresetData(std::make_unique<TProjectPreset>()),
      FProjectSettings(std::make_unique<TProjectSettings>(nullptr)),
      FProjectConfigurations(std::make_unique<TProjectConfigurations>()),
      FPaletteFileChooser(ChoosePaletteFromLibrary), FConfigurer(ConfigureWithProjectManager)
{
    setObjectName(QStringLiteral("DlgCreateProject"));
    setWindowTitle(QStringLiteral("Create new Project"));
    FPresetData->id = TNewProjectValues::DefaultPresetId;
    // The default settings are the starting point for "Settings...", which edits FProjectSettings;
    // OKBtnClick hands the same object to the configurer.
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    FProjectSettings->loadDefaults(defaults);

    auto* layout = new QGridLayout(this);
    int row = 0;
    EditProjectName = new QLineEdit(this);
    EditProjectName->setObjectName(QStringLiteral("EditProjectName"));
    EditProjectName->setPlaceholderText(QStringLiteral("Project Name"));
    // Shown, not drawn: the project made on OK takes this number.
    EditProjectName->setText(NextUntitledProjectName());
    layout->addWidget(EditProjectName, row++, 0, 1, 4);
    // The order of the entries matters: ComboBoxMediaTypeChange tests for index 1, tile maps, and
    // index 2, bitmap font.
    ComboBoxMediaType = ComboBox(this, "ComboBoxMediaType",
                                 {QStringLiteral("Image or Animation"), QStringLiteral("Tile Maps"),
                                  QStringLiteral("Bitmap Font")});
    layout->addWidget(ComboBoxMediaType, row++, 0, 1, 4);
    comboBoxPreset = ComboBox(this, "comboBoxPreset", {});
    comboBoxPreset->setMaxVisibleItems(20);
    btnSelectPreset = Button(this, "btnSelectPreset", QStringLiteral("..."), QStringLiteral("Preset Management"));
    layout->addWidget(comboBoxPreset, row, 0, 1, 3);
    layout->addWidget(btnSelectPreset, row++, 3);

    // The tile controls sit in a panel of their own so that ComboBoxMediaTypeChange can show or
    // hide them as one.
    panelTileSettings = new QWidget(this);
    panelTileSettings->setObjectName(QStringLiteral("panelTileSettings"));
    auto* tiles = new QGridLayout(panelTileSettings);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->addWidget(new QLabel(QStringLiteral("Tile Map Settings"), panelTileSettings), 0, 0, 1, 4);
    spinTileWidth = NamedSpinEdit(panelTileSettings, "spinTileWidth", 4, 256, 16, QStringLiteral("Width of Map Tile"));
    spinTileHeight = NamedSpinEdit(panelTileSettings, "spinTileHeight", 4, 256, 16, QStringLiteral("Height of Map Tile"));
    checkBoxTileMirrorX = new QCheckBox(QStringLiteral("Mirror X"), panelTileSettings);
    checkBoxTileMirrorX->setObjectName(QStringLiteral("checkBoxTileMirrorX"));
    checkBoxTileMirrorX->setToolTip(QStringLiteral("Reduce Number of Tile by using horizontal Mirror Display"));
    checkBoxTileMirrorY = new QCheckBox(QStringLiteral("Mirror Y"), panelTileSettings);
    checkBoxTileMirrorY->setObjectName(QStringLiteral("checkBoxTileMirrorY"));
    checkBoxTileMirrorY->setToolTip(QStringLiteral("Reduce Number of Tile by using vertical Mirror Display"));
    tiles->addWidget(spinTileWidth, 1, 0);
    tiles->addWidget(spinTileHeight, 1, 1);
    tiles->addWidget(checkBoxTileMirrorX, 1, 2);
    tiles->addWidget(checkBoxTileMirrorY, 1, 3);
    layout->addWidget(panelTileSettings, row++, 0, 1, 4);

    lblProjectWidth = Label(this, "lblProjectWidth", QStringLiteral("Width (Pixels)"));
    lblProjectHeight = Label(this, "lblProjectHeight", QStringLiteral("Height (Pixels)"));
    lblFrames = Label(this, "lblFrames", QStringLiteral("Frames"));
    spinCanvasWidth = NamedSpinEdit(this, "spinCanvasWidth", 1, 32768, 128);
    spinCanvasHeight = NamedSpinEdit(this, "spinCanvasHeight", 1, 32768, 128);
    spinFrameCount = NamedSpinEdit(this, "spinFrameCount", 1, 9999, 1);
    btnUseBrushDimensions =
        Button(this, "btnUseBrushDimensions", QStringLiteral("From Brush"), QStringLiteral("Use current Brush Dimensions"));
    layout->addWidget(lblProjectWidth, row, 0);
    layout->addWidget(lblProjectHeight, row, 1);
    layout->addWidget(lblFrames, row++, 2);
    layout->addWidget(spinCanvasWidth, row, 0);
    layout->addWidget(spinCanvasHeight, row, 1);
    layout->addWidget(spinFrameCount, row, 2);
    layout->addWidget(btnUseBrushDimensions, row++, 3);

    // resolvePalette, readControls and applyPresetToControls rely on these positions: 0 is the
    // default palette, 1 the current project's and 2 a file.
    comboboxColorPalette = ComboBox(this, "comboboxColorPalette",
                                    {QStringLiteral("Default"), QStringLiteral("Take from current Project"),
                                     QStringLiteral("File:")});
    buttonOpenColorPaletteManager =
        Button(this, "buttonOpenColorPaletteManager", QStringLiteral("..."), QStringLiteral("Select Color Palette"));
    layout->addWidget(comboboxColorPalette, row, 0, 1, 3);
    layout->addWidget(buttonOpenColorPaletteManager, row++, 3);
    imagePalettePreview = Label(this, "imagePalettePreview", QString());
    imagePalettePreview->setFixedSize(PreviewSize, PreviewSize);
    // Spans the five rows filled on the right below: channels, background mode, background colour,
    // transparency mode and transparent index. A further row there needs a larger span.
    layout->addWidget(imagePalettePreview, row, 0, 5, 2);
    labelRGBAChannels = Label(this, "labelRGBAChannels", QStringLiteral("8-8-8-8"));
    btnDefineRGBAChannels = Button(this, "btnDefineRGBAChannels", QStringLiteral("Change..."));
    layout->addWidget(labelRGBAChannels, row, 2);
    layout->addWidget(btnDefineRGBAChannels, row++, 3);
    // Only entries 1 and 4 need a colour swatch, and refreshSwatches treats 4 as a free colour.
    // Inserting an entry shifts these indexes.
    ComboBoxBackground = ComboBox(this, "ComboBoxBackground",
                                  {QStringLiteral("None"), QStringLiteral("Palette Entry:"),
                                   QStringLiteral("Black (nearest Palette Entry)"),
                                   QStringLiteral("White (nearest Palette Entry)"), QStringLiteral("Color:")});
    ComboBoxBackground->setToolTip(QStringLiteral("Background Display Mode"));
    layout->addWidget(ComboBoxBackground, row++, 2, 1, 2);
    panelBackgroundColor = new QWidget(this);
    panelBackgroundColor->setObjectName(QStringLiteral("panelBackgroundColor"));
    auto* background = new QHBoxLayout(panelBackgroundColor);
    background->setContentsMargins(0, 0, 0, 0);
    shapeBackgroundColor = new QToolButton(panelBackgroundColor);
    shapeBackgroundColor->setObjectName(QStringLiteral("shapeBackgroundColor"));
    shapeBackgroundColor->setToolTip(QStringLiteral("Color that is used to display as Background"));
    labelBackgroundColor = Label(panelBackgroundColor, "labelBackgroundColor", QString());
    background->addWidget(shapeBackgroundColor);
    background->addWidget(labelBackgroundColor, 1);
    layout->addWidget(panelBackgroundColor, row++, 2, 1, 2);
    // Entry 1 shows the index swatch, and btnOptionsClick reads entry 2 as alpha transparency.
    comboboxTransparency = ComboBox(this, "comboboxTransparency",
                                    {QStringLiteral("Automatic"), QStringLiteral("Palette Entry:"),
                                     QStringLiteral("Alpha Transparency")});
    layout->addWidget(comboboxTransparency, row++, 2, 1, 2);
    panelTransparentColorIndex = new QWidget(this);
    panelTransparentColorIndex->setObjectName(QStringLiteral("panelTransparentColorIndex"));
    auto* transparent = new QHBoxLayout(panelTransparentColorIndex);
    transparent->setContentsMargins(0, 0, 0, 0);
    shapeTransparentColorIndex = new QToolButton(panelTransparentColorIndex);
    shapeTransparentColorIndex->setObjectName(QStringLiteral("shapeTransparentColorIndex"));
    shapeTransparentColorIndex->setToolTip(QStringLiteral("Color Index that is made transparent"));
    labelTransparentColorIndex = Label(panelTransparentColorIndex, "labelTransparentColorIndex", QString());
    transparent->addWidget(shapeTransparentColorIndex);
    transparent->addWidget(labelTransparentColorIndex, 1);
    layout->addWidget(panelTransparentColorIndex, row++, 2, 1, 2);

    auto* lower = new QHBoxLayout();
    btnEditColorConstraints = Button(this, "btnEditColorConstraints", QStringLiteral("Edit Color Constraints..."));
    btnOptions = Button(this, "btnOptions", QStringLiteral("Settings..."));
    btnSaveAsPreset = Button(this, "btnSaveAsPreset", QStringLiteral("Save as Preset..."));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    for (QPushButton* button : {btnEditColorConstraints, btnOptions, btnSaveAsPreset})
        lower->addWidget(button);
    lower->addStretch(1);
    lower->addWidget(OKBtn);
    lower->addWidget(CancelBtn);
    layout->addLayout(lower, row, 0, 1, 4);

    // Keeps the bare caption, since resolvePalette rewrites the entry with the file name each
    // time. Building on the current text instead would string the names together.
    FInitialPaletteComboboxFileLabel = comboboxColorPalette->itemText(2);
    FPreview = QImage(PreviewSize, PreviewSize, QImage::Format_RGB32);

    connect(ComboBoxMediaType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxMediaTypeChange(); });
    // activated is sent for a user's choice only, also when the same entry is picked again,
    // whereas currentIndexChanged also follows changes made by code. Code that sets the preset or
    // palette box therefore has to call the handler or resolvePalette itself.
    connect(comboBoxPreset, &QComboBox::activated, this, [this] { comboBoxPresetChange(); });
    connect(comboboxColorPalette, &QComboBox::activated, this, [this] { comboboxColorPaletteChange(); });
    connect(ComboBoxBackground, &QComboBox::currentIndexChanged, this, [this] { ComboBoxBackgroundChange(); });
    connect(comboboxTransparency, &QComboBox::currentIndexChanged, this, [this] { comboboxTransparencyChange(); });
    connect(btnUseBrushDimensions, &QPushButton::clicked, this, [this] { btnUseBrushDimensionsClick(); });
    connect(btnDefineRGBAChannels, &QPushButton::clicked, this, [this] { btnDefineRGBAChannelsClick(); });
    connect(btnOptions, &QPushButton::clicked, this, [this] { btnOptionsClick(); });
    connect(buttonOpenColorPaletteManager, &QPushButton::clicked, this, [this] { buttonOpenColorPaletteManagerClick(); });
    connect(btnSelectPreset, &QPushButton::clicked, this, [this] { btnSelectPresetClick(); });
    connect(btnEditColorConstraints, &QPushButton::clicked, this, [this] { btnEditColorConstraintsClick(); });
    connect(btnSaveAsPreset, &QPushButton::clicked, this, [this] { btnSaveAsPresetClick(); });
    connect(shapeBackgroundColor, &QToolButton::clicked, this, [this] { shapeBackgroundColorMouseUp(); });
    connect(shapeTransparentColorIndex, &QToolButton::clicked, this, [this] { shapeTransparentColorIndexMouseUp(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Defined here, where the types held by the unique_ptr members are complete, as their deletion
// requires.
TDlgCreateProject::~TDlgCreateProject() = default;

void TDlgCreateProject::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Only a show requested by the program loads the values. One sent by the window system, such
    // as after minimising, would otherwise discard what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

void TDlgCreateProject::FormShow()
{
    // A list file that cannot be read leaves the list empty.
    FProjectConfigurations->loadPresets();
    // Already applies a preset through comboBoxPresetChange. The two calls after it then put the
    // last used preset and values in its place, so they have to follow.
    fillPresetList();
    loadLastValues();
    applyPresetToControls();
}

// --- Presets ---------------------------------------------------------------------------------

TProjectPreset* TDlgCreateProject::selectedPreset() const
{
    if (comboBoxPreset->currentIndex() < 0)
        return nullptr;
    // Looks the preset up by the id stored with the entry, because the box order differs from the
    // list order: the default preset comes first. The result belongs to FProjectConfigurations.
    return FProjectConfigurations->getById(comboBoxPreset->currentData().toString());
}

void TDlgCreateProject::fillPresetList()
{
    // Must be read before the box is cleared, so that the same preset can be selected again after
    // the rebuild.
    const QString remembered = comboBoxPreset->currentData().toString();
    {
        const QSignalBlocker block(comboBoxPreset);
        comboBoxPreset->clear();
        // The default preset goes to the top, and the loop below skips it so that it does not
        // appear twice.
        if (const TProjectPreset* first = FProjectConfigurations->getById(TNewProjectValues::DefaultPresetId))
            comboBoxPreset->addItem(first->title, first->id);
        for (const auto& preset : FProjectConfigurations->presets())
            if (preset->id != TNewProjectValues::DefaultPresetId)
                comboBoxPreset->addItem(preset->title, preset->id);
        const int index = comboBoxPreset->findData(remembered);
        // If the remembered preset is gone, the first entry is taken; an empty list leaves nothing
        // selected.
        comboBoxPreset->setCurrentIndex(index >= 0 ? index : (comboBoxPreset->count() > 0 ? 0 : -1));
    }
    // Loads the selected preset into FPresetData again even if the selection is the same, so
    // control entries not saved as a preset are replaced.
    comboBoxPresetChange();
}

void TDlgCreateProject::selectPreset(const TProjectPreset* preset)
{
    // A null preset or one that is not in the box leaves the selection as it is; the call at the
    // end then applies the current selection again.
    if (preset != nullptr) {
        const int index = comboBoxPreset->findData(preset->id);
        if (index >= 0) {
            const QSignalBlocker block(comboBoxPreset);
            comboBoxPreset->setCurrentIndex(index);
        }
    }
    comboBoxPresetChange();
}

void TDlgCreateProject::comboBoxPresetChange()
{
    // Fills the dialog's own FPresetData, so later edits change this working state and not the
    // entry in the list. With nothing selected, the last used values take the place of a preset.
    if (const TProjectPreset* preset = selectedPreset())
        FPresetData->assign(*preset);
    else
        loadLastValues();
    applyPresetToControls();
}

void TDlgCreateProject::loadLastValues()
{
    if (!FProjectConfigurations->presets().empty()) {
        const TProjectPreset* last = FProjectConfigurations->getById(TNewProjectValues::readLastPresetId());
        if (last != nullptr) {
            // Keeps the box in step with the preset being loaded. The blocker stops the signals of
            // this change, and the callers run applyPresetToControls afterwards.
            const int index = comboBoxPreset->findData(last->id);
            const QSignalBlocker block(comboBoxPreset);
            comboBoxPreset->setCurrentIndex(index);
            FPresetData->assign(*last);
        }
    }
    // Runs after the preset was assigned, so the remembered values it sets win over those of the
    // preset. It also runs when no last preset was found.
    TNewProjectValues::loadLastValues(*FPresetData);
}

void TDlgCreateProject::applyPresetToControls()
{
    const TProjectPreset& p = *FPresetData;
    // While this is set, ComboBoxBackgroundChange does not redraw the swatches, as paletteData
    // still belongs to the previous state until resolvePalette has run.
    FApplying = true;
    ComboBoxMediaType->setCurrentIndex(TNewProjectValues::mediaTypeIndex(p.projectType));
    // Called directly because setCurrentIndex sends no signal if the index stays the same, and the
    // labels and the tile panel must be set in that case too.
    ComboBoxMediaTypeChange();
    // Zero stands for a value the preset does not define, so the control keeps what it shows. The
    // same holds for height, frames and tile sizes.
    if (p.canvasWidth != 0)
        spinCanvasWidth->setValue(p.canvasWidth);
    if (p.canvasHeight != 0)
        spinCanvasHeight->setValue(p.canvasHeight);
    if (p.frameCount != 0)
        spinFrameCount->setValue(p.frameCount);
    // The mirror flags have no undefined state of their own, so they are taken over only together
    // with a defined tile width.
    if (p.tileWidth != 0) {
        spinTileWidth->setValue(p.tileWidth);
        checkBoxTileMirrorX->setChecked(p.tileMirrorX);
        checkBoxTileMirrorY->setChecked(p.tileMirrorY);
    }
    if (p.tileHeight != 0)
        spinTileHeight->setValue(p.tileHeight);
    // A preset leads only to "Default" or "File:"; "Take from current Project" is left to the
    // user's choice.
    comboboxColorPalette->setCurrentIndex(p.paletteFile.isEmpty() ? 0 : 2);
    ComboBoxBackground->setCurrentIndex(TNewProjectValues::backgroundIndex(p.backgroundPresetMode));
    comboboxTransparency->setCurrentIndex(TNewProjectValues::transparencyIndex(p.transparencyPresetMode));
    FApplying = false;
    // Reads the palette box and the paths in FPresetData, so it has to come after the box has been
    // set. It ends by drawing the swatches that were held back.
    resolvePalette();
    labelRGBAChannels->setText(TNewProjectValues::channelText(p.channelBitDepthSettings));
    ComboBoxBackgroundChange();
    comboboxTransparencyChange();
}

// --- Controls --------------------------------------------------------------------------------

void TDlgCreateProject::ComboBoxMediaTypeChange()
{
    const int type = ComboBoxMediaType->currentIndex();
    const bool tileMap = type == 1;
    panelTileSettings->setVisible(tileMap);
    const auto text = [](const char* name) {
        return GetText(QStringLiteral("STRING_CONST.newProject.label.") + QString::fromLatin1(name));
    };
    lblProjectWidth->setText(text(tileMap ? "widthAsTiles" : "widthAsPixels"));
    lblProjectHeight->setText(text(tileMap ? "heightAsTiles" : "heightAsPixels"));
    lblFrames->setText(text(tileMap ? "framesAsTileMaps" : "framesAsFrames"));
    // For tile maps the size fields count tiles, so the dimensions of a brush do not fit them.
    btnUseBrushDimensions->setVisible(!tileMap);
    // The field is only disabled for a bitmap font; readControls still takes the number it holds.
    spinFrameCount->setEnabled(type != 2);
    // Showing or hiding the tile panel changes the space the form needs.
    adjustSize();
}

void TDlgCreateProject::resolvePalette()
{
    TProjectPreset& p = *FPresetData;
    const int source = comboboxColorPalette->currentIndex();
    // Shows "File: ---" while no file is set, otherwise the caption followed by the file name.
    comboboxColorPalette->setItemText(2, p.paletteFile.isEmpty()
                                             ? FInitialPaletteComboboxFileLabel + QStringLiteral(" ---")
                                             : FInitialPaletteComboboxFileLabel + u' ' + p.paletteFile);
    // Every source starts from the default palette, so it remains in place if there is no current
    // project, no active layer with frames, no indexed frame or no file name.
    p.paletteData = DefaultPalette;
    if (source == 1 && CurrentProject != nullptr) {
        if (const TProjectLayer* layer = CurrentProject->layerStack()->activeLayerWithFrames())
            if (const TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, CurrentProject->getActiveFrameIndex()))
                p.paletteData = *frame->getRgbTablePtr();
    } else if (source == 2 && !p.paletteFile.isEmpty()) {
        // Read at full depth here; the reduction below is the same for every source.
        const TChannelBitDepthSettings channels = p.channelBitDepthSettings;
        // The real depths are put aside for the read and restored right after it. The error is
        // shown only then, so the preset is complete again while the message box is open.
        p.channelBitDepthSettings = TChannelBitDepthSettings{8, 8, 8, 8};
        const QString error = ResolvePresetPalette(p);
        p.channelBitDepthSettings = channels;
        if (!error.isEmpty())
            ExecuteMessage(error, mtError, {mbOK});
    }
    const TChannelBitDepthSettings& c = p.channelBitDepthSettings;
    // Alpha is not tested, since only the three colour channels are reduced. As the table is
    // rebuilt from its source on each call, going from 8-8-8 to 4-4-4 and back to 8-8-8 brings the
    // full colours back.
    if (c.redBits != 8 || c.greenBits != 8 || c.blueBits != 8)
        TColorProcessing::rebitTableChannels(p.paletteData, c.redBits, c.greenBits, c.blueBits);
    drawPalettePreview(p.paletteData, FPreview);
    imagePalettePreview->setPixmap(QPixmap::fromImage(FPreview));
    refreshSwatches();
}

void TDlgCreateProject::drawPalettePreview(const TRGBTable8& rgbTable, QImage& image)
{
    const double w = image.width();
    const double h = image.height();
    // Rounds halves up, and each cell ends where the next begins, so there are no gaps. With a
    // width of 100 the edges 6.25, 12.5 and 18.75 become 6, 13 and 19, giving cells 7 and 6 wide.
    const auto bound = [](double value) { return static_cast<int>(std::floor(value + 0.5)); };
    QPainter painter(&image);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            const TRGBTableEntry& entry = rgbTable[static_cast<size_t>(r * 16 + c)];
            const int left = bound(c * w / 16);
            const int top = bound(r * h / 16);
            painter.fillRect(left, top, bound((c + 1) * w / 16) - left, bound((r + 1) * h / 16) - top,
                             QColor(entry.red, entry.green, entry.blue));
        }
    painter.setPen(Qt::black);
    // The outline of a one pixel pen reaches one pixel beyond the given size, so this keeps the
    // right and bottom edges inside the image.
    painter.drawRect(0, 0, image.width() - 1, image.height() - 1);
}

void TDlgCreateProject::refreshSwatches()
{
    const TProjectPreset& p = *FPresetData;
    // The free colour comes from backgroundColor. In the other modes the swatch shows a palette
    // entry, so paletteData must be resolved before this is called.
    if (ComboBoxBackground->currentIndex() == 4)
        TColorDialogUtil::printColor(shapeBackgroundColor, labelBackgroundColor, p.backgroundColor);
    else
        TColorDialogUtil::printColorIndexed(shapeBackgroundColor, labelBackgroundColor, p.paletteData,
                                            static_cast<uint8_t>(p.backgroundColorIndex));
    TColorDialogUtil::printColorIndexed(shapeTransparentColorIndex, labelTransparentColorIndex, p.paletteData,
                                        static_cast<uint8_t>(p.transparencyColorIndex));
}

void TDlgCreateProject::comboboxColorPaletteChange()
{
    // Choosing "File:" without a file opens the chooser at once. If the user cancels it, the box
    // stays on "File:" and the resolve below falls back to the default palette.
    if (comboboxColorPalette->currentIndex() == 2 && FPresetData->paletteFile.isEmpty())
        buttonOpenColorPaletteManagerClick();
    resolvePalette();
}

void TDlgCreateProject::buttonOpenColorPaletteManagerClick()
{
    if (!FPaletteFileChooser)
        return;
    // An empty optional means the chooser was cancelled, and path, box and palette stay as they
    // are.
    if (const std::optional<QString> chosen = FPaletteFileChooser(this, TNewProjectValues::palettePath(*FPresetData))) {
        TNewProjectValues::setPalettePath(*FPresetData, *chosen);
        // The button also works while another source is selected, so the box is moved to "File:".
        // This sends no activated signal, hence the resolve that follows.
        comboboxColorPalette->setCurrentIndex(2);
        resolvePalette();
    }
}

void TDlgCreateProject::ComboBoxBackgroundChange()
{
    const int index = ComboBoxBackground->currentIndex();
    // The swatch is of use only for a palette entry or a free colour; the other modes need no
    // choice.
    panelBackgroundColor->setVisible(index == 1 || index == 4);
    if (!FApplying)
        refreshSwatches();
}

void TDlgCreateProject::comboboxTransparencyChange()
{
    panelTransparentColorIndex->setVisible(comboboxTransparency->currentIndex() == 1);
}

void TDlgCreateProject::shapeBackgroundColorMouseUp()
{
    // The flag selects between a palette entry and a free colour. The panel is visible for entries
    // 1 and 4 only, so false means the free colour.
    PickPresetBackgroundColor(shapeBackgroundColor, *FPresetData, ComboBoxBackground->currentIndex() == 1);
    refreshSwatches();
}

void TDlgCreateProject::shapeTransparentColorIndexMouseUp()
{
    PickPresetTransparentIndex(shapeTransparentColorIndex, *FPresetData);
    refreshSwatches();
}

void TDlgCreateProject::btnUseBrushDimensionsClick()
{
    // Without a current brush the button does nothing. The frame count is taken over along with
    // the size.
    if (const TBitmapBrush* brush = CurrentBitmapBrush) {
        spinCanvasWidth->setValue(brush->width());
        spinCanvasHeight->setValue(brush->height());
        spinFrameCount->setValue(brush->getFrameCount());
    }
}

void TDlgCreateProject::btnDefineRGBAChannelsClick()
{
    TDlgColorChannels dialog(this);
    // The dialog edits its own value, which is taken over only after OK.
    dialog.channelBitDepthSettings = FPresetData->channelBitDepthSettings;
    if (dialog.exec() != mrOk)
        return;
    FPresetData->channelBitDepthSettings = dialog.channelBitDepthSettings;
    labelRGBAChannels->setText(TNewProjectValues::channelText(FPresetData->channelBitDepthSettings));
    // The palette has to be rebuilt from its source at the new depth; the preview and the swatches
    // follow from that.
    resolvePalette();
}

void TDlgCreateProject::btnEditColorConstraintsClick()
{
    TDlgColorConstraintSettings dialog(this);
    // The constraints are edited in the dialog's own settings, so Cancel leaves the preset as it
    // was. The table passed along is the resolved one, already reduced to the channel depths.
    dialog.settings.assign(FPresetData->colorConstraints);
    dialog.rgbTable = FPresetData->paletteData;
    if (dialog.exec() == mrOk)
        FPresetData->colorConstraints.assign(dialog.settings);
}

void TDlgCreateProject::btnOptionsClick()
{
    TDlgProjectSettings dialog(this);
    dialog.projectSettings().assign(*FProjectSettings, false);
    // A pixel size set in the preset takes precedence over the one in FProjectSettings, but only
    // if both sides are positive.
    if (FPresetData->pixelSize.x > 0 && FPresetData->pixelSize.y > 0)
        dialog.projectSettings().setPixelSize(FPresetData->pixelSize);
    dialog.projectRGBTable = FPresetData->paletteData;
    dialog.projectUsesAlphaTransparency = comboboxTransparency->currentIndex() == 2;
    dialog.defaultSettingsMode = false;
    if (dialog.exec() != mrOk)
        return;
    FProjectSettings->assign(dialog.projectSettings(), false);
    // Copies the pixel size back, as the preset's value would otherwise override the new one the
    // next time the settings are opened.
    FPresetData->pixelSize = FProjectSettings->pixelSize();
}

void TDlgCreateProject::btnSelectPresetClick()
{
    TDlgProjectPresetManagement dialog(this);
    // The dialog works on the same preset list as this one, which therefore has to outlive it and
    // be shown afresh afterwards.
    dialog.projectConfigurations = FProjectConfigurations.get();
    dialog.preselectedPreset = selectedPreset();
    const bool ok = dialog.exec() == mrOk;
    const TProjectPreset* chosen = ok ? dialog.getSelectedPreset() : nullptr;
    // The choice is kept as an id and looked up again once the box has been refilled.
    const QString chosenId = chosen != nullptr ? chosen->id : QString();
    // Runs after Cancel too, since the shared list is not a copy that Cancel would discard.
    fillPresetList();
    if (!chosenId.isEmpty())
        selectPreset(FProjectConfigurations->getById(chosenId));
}

void TDlgCreateProject::btnSaveAsPresetClick()
{
    auto preset = std::make_unique<TProjectPreset>();
    readControls(*preset);
    // The user edits a second object. If that is cancelled, the new preset is dropped on return
    // and the list has not been touched. The suggested title is the project name, set by
    // readControls.
    TProjectPreset edited(*preset);
    edited.id = preset->id;
    edited.notes.clear();
    if (!EditProjectPreset(this, edited))
        return;
    preset->assign(edited);
    // Has to be taken before the move below, after which preset is null.
    const QString id = preset->id;
    FProjectConfigurations->presets().push_back(std::move(preset));
    FProjectConfigurations->sort();
    FProjectConfigurations->savePresets();
    // Refilling selects the previous preset again, so the new one is selected in a separate step.
    // Both steps load FPresetData, and the new preset is what remains.
    fillPresetList();
    selectPreset(FProjectConfigurations->getById(id));
}

void TDlgCreateProject::readControls(TProjectPreset& target)
{
    // A different target first receives the values that have no control here, such as colours,
    // constraints and channel depths. OKBtnClick passes FPresetData itself, which already holds
    // them.
    if (&target != FPresetData.get())
        target.assign(*FPresetData);
    target.title = EditProjectName->text();
    target.projectType = TNewProjectValues::projectTypeAt(ComboBoxMediaType->currentIndex());
    target.canvasWidth = spinCanvasWidth->value();
    target.canvasHeight = spinCanvasHeight->value();
    target.frameCount = spinFrameCount->value();
    target.tileWidth = spinTileWidth->value();
    target.tileHeight = spinTileHeight->value();
    target.tileMirrorX = checkBoxTileMirrorX->isChecked();
    target.tileMirrorY = checkBoxTileMirrorY->isChecked();
    // A path left from an earlier choice of "File:" is dropped here; otherwise
    // applyPresetToControls would later take the palette for a file palette.
    if (comboboxColorPalette->currentIndex() != 2) {
        target.paletteFile.clear();
        target.paletteFolder.clear();
    }
    target.backgroundPresetMode = TNewProjectValues::backgroundModeAt(ComboBoxBackground->currentIndex());
    const TChannelBitDepthSettings& c = target.channelBitDepthSettings;
    // Alpha counts here, unlike in resolvePalette: 8-8-8-1 is a defined depth although its palette
    // colours need no reduction.
    target.channelBitDepthDefined = c.redBits != 8 || c.greenBits != 8 || c.blueBits != 8 || c.alphaBits != 8;
    target.transparencyPresetMode = TNewProjectValues::transparencyModeAt(comboboxTransparency->currentIndex());
}

void TDlgCreateProject::OKBtnClick()
{
    // FPresetData has to be up to date first, as the channels, the remembered values, the size
    // test and the configurer all read from it.
    readControls(*FPresetData);
    FProjectSettings->setChannels(FPresetData->channelBitDepthSettings);
    const TProjectPreset* chosen = selectedPreset();
    // Stored before the size test, so the entries are remembered even if the size is refused or
    // the project cannot be made.
    TNewProjectValues::storeLastValues(*FPresetData, chosen != nullptr ? chosen->id : QString());
    if (!TNewProjectValues::isProjectSizeAllowed(*FPresetData)) {
        ShowError(QStringLiteral("STRING_CONST.0186"));
        // The dialog stays open so that the size can be corrected.
        return;
    }
    TProjectManager* manager = ProjectManager();
    // A project that could not be set up, also for memory running out while
    // it is made, leaves no half-made tab behind.
    project = nullptr;
    // The configurer receives the new project with the preset and settings gathered above. A
    // missing manager or an empty configurer leaves project null and ends in the error below.
    if (manager != nullptr && FConfigurer)
        project = manager->createNewProject(
            [this](TProject& made) { return FConfigurer(made, *FPresetData, *FProjectSettings); });
    if (project != nullptr) {
        done(mrOk);
        return;
    }
    ShowError(QStringLiteral("STRING_CONST.000D"));
    // Unlike a refused size, a failed creation closes the dialog, and the caller sees it as a
    // cancel with a null project.
    done(mrCancel);
}
