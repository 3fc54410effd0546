/*
 * Implements the dialog that edits one project preset and the one that manages the list of
 * presets. The editor works on its own preset: FormShow fills the controls from it, the handlers
 * for palette, channels, colours, gradients and constraints change it at once, and OKBtnClick
 * reads back the rest. EditProjectPreset copies the caller's preset in and, after OK only, out
 * again; the manager uses it as its default editor callback. The manager's rows hold preset ids,
 * and each change to the list is followed by a save and a refill. Its projectConfigurations must
 * be set before it is shown, or the list stays empty.
 */
#include "ui/dialogs/project_preset_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QShowEvent>
#include <QSpinBox>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/file_utils.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "fileformats/animation_file_accessor.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/image_file_accessor.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "projectio/preset_projects.h"
#include "projectio/project_configurations.h"
#include "projectio/project_preset.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/save_file_dialog.h"
#include "ui/common/scrolling_page.h"
#include "ui/controls/color_slot_renderer.h"
#include "ui/dialogs/color_conversion_dialogs.h"
#include "ui/dialogs/dlg_color_constraint_settings.h"
#include "ui/dialogs/dlg_gradients.h"
#include "ui/dialogs/dlg_palette_management.h"
#include "ui/dialogs/new_project_values.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

const QString PresetFilter = QStringLiteral("Project Presets (*.cfg)|*.cfg");

QComboBox* ComboBox(QWidget* parent, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a dialog are auto-default otherwise, and Enter on a focused one would press
    // it instead of the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

QTextBrowser* NotesBox(QWidget* parent, bool readOnly)
{
    auto* notes = new QTextBrowser(parent);
    notes->setObjectName(QStringLiteral("editNotes"));
    // A QTextBrowser starts out read-only, so the editor's box has to be made writable here.
    notes->setReadOnly(readOnly);
    // The browser must not follow links by itself. It still reports a click through anchorClicked,
    // and OpenNoteLink decides what happens then.
    notes->setOpenLinks(false);
    notes->setOpenExternalLinks(false);
    // Tab moves on to the buttons, as in any other field of the dialog.
    notes->setTabChangesFocus(true);
    QObject::connect(notes, &QTextBrowser::anchorClicked, notes, [](const QUrl& link) { OpenNoteLink(link); });
    return notes;
}

} // namespace

void PickPresetBackgroundColor(QWidget* swatch, TProjectPreset& preset, bool paletteEntry)
{
    if (paletteEntry) {
        // The picker works on a local copy, so the preset keeps its index when the picker returns
        // false. The free colour in the other branch is passed to its picker directly.
        auto index = static_cast<uint8_t>(preset.backgroundColorIndex);
        if (TColorDialogUtil::selectColorPaletteEntry(swatch, preset.paletteData, index))
            preset.backgroundColorIndex = index;
    } else {
        TColorDialogUtil::selectColor(preset.backgroundColor);
    }
}

// Follows the same pattern as the palette entry of the background: a local index, written back
// only when the picker returns true.
void PickPresetTransparentIndex(QWidget* swatch, TProjectPreset& preset)
{
    auto index = static_cast<uint8_t>(preset.transparencyColorIndex);
    if (TColorDialogUtil::selectColorPaletteEntry(swatch, preset.paletteData, index))
        preset.transparencyColorIndex = index;
}

bool IsOpenableNoteLink(const QUrl& link)
{
    // A relative link has an empty scheme and fails the test, as do schemes such as file or
    // mailto.
    const QString scheme = link.scheme().toLower();
    return link.isValid() && (scheme == QStringLiteral("http") || scheme == QStringLiteral("https"));
}

void OpenNoteLink(const QUrl& link)
{
    // Notes come with imported preset files: only web pages leave the program.
    if (IsOpenableNoteLink(link))
        QDesktopServices::openUrl(link);
}

// The default palette chooser of the preset editor. OK with no file selected counts as a cancel,
// so a returned name is never empty.
std::optional<QString> ChoosePaletteFromLibrary(QWidget* owner, const QString& preselected)
{
    TDlgPaletteManagement dialog(owner);
    dialog.selectedPaletteFile = preselected;
    if (dialog.exec() != mrOk || dialog.selectedPaletteFile.isEmpty())
        return std::nullopt;
    return dialog.selectedPaletteFile;
}

// --- The editor ------------------------------------------------------------------------------

TDlgProjectPresetEdit::TDlgProjectPresetEdit(QWidget* parent)
    : TBaseDialog(parent), FSelectedPreset(std::make_unique<TProjectPreset>()),
      FPaletteFileChooser(ChoosePaletteFromLibrary)
{
    setObjectName(QStringLiteral("DlgProjectPresetEdit"));
    setWindowTitle(QStringLiteral("Project Preset"));
    // The preset starts in the same state that btnAddClick gives a new one; EditProjectPreset
    // replaces it with the caller's values before the dialog is shown.
    FSelectedPreset->reset();
    FSelectedPreset->channelBitDepthDefined = true;
    FSelectedPreset->channelBitDepthSettings = TChannelBitDepthSettings{8, 8, 8, 8};

    // The settings scroll where the screen is short; OK and Cancel stay below them.
    auto* settings = new QWidget(this);
    settings->setObjectName(QStringLiteral("panelPresetSettings"));
    // Adding a control to this grid moves it from the dialog, its parent in the calls below, into
    // the settings panel. That is why the later search for check boxes has to be the recursive
    // findChildren.
    auto* layout = new QGridLayout(settings);
    layout->setContentsMargins(0, 0, 0, 0);
    // Advanced as the rows are laid out, so the order of the statements below is the order on
    // screen.
    int row = 0;
    labelBuiltInPresetWarning = new QLabel(
        QStringLiteral("This is a built in Preset. If you modify the Settings then they might be reverted with a "
                       "Software Update. Consider creating a Duplicate."),
        this);
    labelBuiltInPresetWarning->setObjectName(QStringLiteral("labelBuiltInPresetWarning"));
    labelBuiltInPresetWarning->setWordWrap(true);
    // A label leaves its background unpainted without this, and the warning colour would not show.
    labelBuiltInPresetWarning->setAutoFillBackground(true);
    QPalette warning = labelBuiltInPresetWarning->palette();
    warning.setColor(QPalette::Window, QColor(255, 210, 210));
    warning.setColor(QPalette::WindowText, Qt::black);
    labelBuiltInPresetWarning->setPalette(warning);
    layout->addWidget(labelBuiltInPresetWarning, row++, 0, 1, 5);
    auto* explanation = new QLabel(QStringLiteral("Only activate Options you would like to define as Preset Values. "
                                                  "Deactivate Options that should not be touched when selecting this "
                                                  "Preset."),
                                   this);
    explanation->setWordWrap(true);
    layout->addWidget(explanation, row++, 0, 1, 5);
    editPresetName = new QLineEdit(this);
    editPresetName->setObjectName(QStringLiteral("editPresetName"));
    editPresetName->setPlaceholderText(QStringLiteral("Preset Name"));
    // The order of the items is fixed by mediaTypeIndex and projectTypeAt: 1 is the tile map, 2
    // the bitmap font. typeChange and updateEnabledStates test these numbers too.
    ComboBoxMediaType = ComboBox(this, "ComboBoxMediaType",
                                 {QStringLiteral("Image or Animation"), QStringLiteral("Tile Maps"),
                                  QStringLiteral("Bitmap Font")});
    // Row is advanced only by the second call, so name and type share one line.
    layout->addWidget(editPresetName, row, 0, 1, 3);
    layout->addWidget(ComboBoxMediaType, row++, 3, 1, 2);

    // Puts the box in column 0 and its controls in the columns after it. The full-width rows span
    // 5 columns, which leaves room for 4 controls, as many as the tile group has.
    const auto group = [&](QCheckBox* box, std::initializer_list<QWidget*> values) {
        layout->addWidget(box, row, 0);
        int column = 1;
        for (QWidget* value : values)
            layout->addWidget(value, row, column++);
        ++row;
    };
    checkBoxCanvasSize = NamedCheckBox(this, "checkBoxCanvasSize", QStringLiteral("Canvas Size"));
    spinCanvasWidth = NamedSpinEdit(this, "spinCanvasWidth", 1, 32768, 64);
    spinCanvasHeight = NamedSpinEdit(this, "spinCanvasHeight", 1, 32768, 64);
    lblTileSize = new QLabel(QStringLiteral("(Tiles)"), this);
    lblTileSize->setObjectName(QStringLiteral("lblTileSize"));
    group(checkBoxCanvasSize, {spinCanvasWidth, spinCanvasHeight, lblTileSize});
    checkBoxFrameCount = NamedCheckBox(this, "checkBoxFrameCount", QStringLiteral("Frame Count"));
    spinEditFrameCount = NamedSpinEdit(this, "spinEditFrameCount", 1, 9999, 1);
    group(checkBoxFrameCount, {spinEditFrameCount});
    checkBoxTileSize = NamedCheckBox(this, "checkBoxTileSize", QStringLiteral("Tile Definition"));
    spinTileWidth = NamedSpinEdit(this, "spinTileWidth", 4, 256, 16);
    spinTileHeight = NamedSpinEdit(this, "spinTileHeight", 4, 256, 16);
    checkBoxTileMirrorX = NamedCheckBox(this, "checkBoxTileMirrorX", QStringLiteral("Mirror X"));
    checkBoxTileMirrorY = NamedCheckBox(this, "checkBoxTileMirrorY", QStringLiteral("Mirror Y"));
    group(checkBoxTileSize, {spinTileWidth, spinTileHeight, checkBoxTileMirrorX, checkBoxTileMirrorY});
    checkBoxColorPalette = NamedCheckBox(this, "checkBoxColorPalette", QStringLiteral("Color Palette"));
    comboboxColorPalette = ComboBox(this, "comboboxColorPalette", {QStringLiteral("Default"), QStringLiteral("File:")});
    buttonOpenColorPaletteManager = Button(this, "buttonOpenColorPaletteManager", QStringLiteral("..."));
    imagePalettePreview = new QLabel(this);
    imagePalettePreview->setObjectName(QStringLiteral("imagePalettePreview"));
    imagePalettePreview->setFixedSize(TFramePaletteManagementEntry::PreviewWidth / 2, 10);
    group(checkBoxColorPalette, {comboboxColorPalette, buttonOpenColorPaletteManager});
    layout->addWidget(imagePalettePreview, row++, 1, 1, 4);
    checkBoxRGBAChannels = NamedCheckBox(this, "checkBoxRGBAChannels", QStringLiteral("RGBA-Channels"));
    labelRGBAChannels = new QLabel(QStringLiteral("8-8-8-8"), this);
    labelRGBAChannels->setObjectName(QStringLiteral("labelRGBAChannels"));
    btnDefineRGBAChannels = Button(this, "btnDefineRGBAChannels", QStringLiteral("Change..."));
    group(checkBoxRGBAChannels, {labelRGBAChannels, btnDefineRGBAChannels});
    checkBoxBackground = NamedCheckBox(this, "checkBoxBackground", QStringLiteral("Background"));
    // The items must keep the order of BackgroundModes in new_project_values.cpp, because only the
    // position is converted. The handlers below also rely on 1 being the palette entry and 4 the
    // free colour.
    ComboBoxBackground = ComboBox(this, "ComboBoxBackground",
                                  {QStringLiteral("None"), QStringLiteral("Palette Entry:"),
                                   QStringLiteral("Black (nearest Palette Entry)"),
                                   QStringLiteral("White (nearest Palette Entry)"), QStringLiteral("Color:")});
    shapeBackgroundColor = new QToolButton(this);
    shapeBackgroundColor->setObjectName(QStringLiteral("shapeBackgroundColor"));
    labelBackgroundColor = new QLabel(this);
    labelBackgroundColor->setObjectName(QStringLiteral("labelBackgroundColor"));
    group(checkBoxBackground, {ComboBoxBackground, shapeBackgroundColor, labelBackgroundColor});
    checkBoxTransparency = NamedCheckBox(this, "checkBoxTransparency", QStringLiteral("Transparency"));
    // Same rule as for the background: the order is that of TransparencyModes, and
    // transparencyChange expects the palette entry at 1.
    comboboxTransparency = ComboBox(this, "comboboxTransparency",
                                    {QStringLiteral("Automatic"), QStringLiteral("Palette Entry:"),
                                     QStringLiteral("Alpha Transparency")});
    shapeTransparentColorIndex = new QToolButton(this);
    shapeTransparentColorIndex->setObjectName(QStringLiteral("shapeTransparentColorIndex"));
    labelTransparentColorIndex = new QLabel(this);
    labelTransparentColorIndex->setObjectName(QStringLiteral("labelTransparentColorIndex"));
    group(checkBoxTransparency, {comboboxTransparency, shapeTransparentColorIndex, labelTransparentColorIndex});
    checkBoxDrawingGrid = NamedCheckBox(this, "checkBoxDrawingGrid", QStringLiteral("Drawing Grid"));
    spinEditDrawingGridWidth = NamedSpinEdit(this, "spinEditDrawingGridWidth", 4, 64, 16);
    spinEditDrawingGridHeight = NamedSpinEdit(this, "spinEditDrawingGridHeight", 4, 64, 16);
    checkBoxShowDrawingGrid = NamedCheckBox(this, "checkBoxShowDrawingGrid", QStringLiteral("Show"));
    checkBoxShowDrawingGrid->setToolTip(QStringLiteral("Show this Grid by Default"));
    group(checkBoxDrawingGrid, {spinEditDrawingGridWidth, spinEditDrawingGridHeight, checkBoxShowDrawingGrid});
    checkBoxLockGrid = NamedCheckBox(this, "checkBoxLockGrid", QStringLiteral("Snap Grid"));
    spinEditLockGridWidth = NamedSpinEdit(this, "spinEditLockGridWidth", 4, 64, 16);
    spinEditLockGridHeight = NamedSpinEdit(this, "spinEditLockGridHeight", 4, 64, 16);
    checkBoxEnableLockGrid = NamedCheckBox(this, "checkBoxEnableLockGrid", QStringLiteral("Enable"));
    checkBoxEnableLockGrid->setToolTip(QStringLiteral("Activate Snap Grid by Default"));
    group(checkBoxLockGrid, {spinEditLockGridWidth, spinEditLockGridHeight, checkBoxEnableLockGrid});
    checkBoxImageFileType = NamedCheckBox(this, "checkBoxImageFileType", QStringLiteral("Image File Type"));
    filterComboBoxImageFileType = ComboBox(this, "filterComboBoxImageFileType", {});
    group(checkBoxImageFileType, {filterComboBoxImageFileType});
    checkBoxAnimationFileType = NamedCheckBox(this, "checkBoxAnimationFileType", QStringLiteral("Animation File Type"));
    filterComboBoxAnimationFileType = ComboBox(this, "filterComboBoxAnimationFileType", {});
    group(checkBoxAnimationFileType, {filterComboBoxAnimationFileType});
    checkBoxPixelRatio = NamedCheckBox(this, "checkBoxPixelRatio", QStringLiteral("Pixel Size"));
    spinEditPixelWidth = NamedSpinEdit(this, "spinEditPixelWidth", 1, 20, 1);
    spinEditPixelWidth->setToolTip(QStringLiteral("Display Width of Pixels"));
    spinEditPixelHeight = NamedSpinEdit(this, "spinEditPixelHeight", 1, 20, 1);
    spinEditPixelHeight->setToolTip(QStringLiteral("Display Height of Pixels"));
    group(checkBoxPixelRatio, {spinEditPixelWidth, spinEditPixelHeight});
    checkBoxGradients = NamedCheckBox(this, "checkBoxGradients", QStringLiteral("Gradients"));
    btnEditGradients = Button(this, "btnEditGradients", QStringLiteral("Edit Collection..."));
    group(checkBoxGradients, {btnEditGradients});
    checkBoxColorConstraints = NamedCheckBox(this, "checkBoxColorConstraints", QStringLiteral("Color Constraints"));
    btnEditColorConstraints = Button(this, "btnEditColorConstraints", QStringLiteral("Edit Constraints..."));
    group(checkBoxColorConstraints, {btnEditColorConstraints});
    editNotes = NotesBox(this, false);
    editNotes->setMaximumHeight(90);
    layout->addWidget(editNotes, row++, 0, 1, 5);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(ScrollWhenShort(settings), 1);
    outer->addLayout(buttons);

    // Kept because resolvePalette rebuilds the item's text from it each time; appending to the
    // current text would pile up file names.
    FInitialPaletteComboboxFileLabel = comboboxColorPalette->itemText(1);
    // Each entry shows the writer's description and carries its type id, which is what the preset
    // stores. Without a manager both lists stay empty and currentData yields an empty id.
    if (TFileAccessorManager* formats = FileAccessorManager()) {
        for (TImageFileAccessor* writer : formats->imageWriteFileAccessors())
            filterComboBoxImageFileType->addItem(writer->getFileBoxDescription(), writer->getFileTypeId());
        for (TAnimationFileAccessor* writer : formats->animationWriteFileAccessors())
            filterComboBoxAnimationFileType->addItem(writer->getFileBoxDescription(), writer->getFileTypeId());
    }

    // clicked fires for the user but not for setChecked, so FormShow can set the boxes without
    // running this for each one; it calls updateEnabledStates itself at the end.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        connect(box, &QCheckBox::clicked, this, [this] { updateEnabledStates(); });
    // A second handler for this box, since it also decides whether the palette is reduced to the
    // channel bits.
    connect(checkBoxRGBAChannels, &QCheckBox::clicked, this, [this] { resolvePalette(); });
    // This signal also fires for changes made by the program. FShowing mutes it while FormShow
    // fills the dialog, which calls typeChange directly.
    connect(ComboBoxMediaType, &QComboBox::currentIndexChanged, this, [this] {
        if (!FShowing)
            typeChange();
    });
    // activated fires only when the user picks an item, so the setCurrentIndex calls in FormShow
    // and in the file chooser do not open the palette library again.
    connect(comboboxColorPalette, &QComboBox::activated, this, [this] { comboboxColorPaletteChange(); });
    connect(buttonOpenColorPaletteManager, &QPushButton::clicked, this, [this] { buttonOpenColorPaletteManagerClick(); });
    connect(ComboBoxBackground, &QComboBox::currentIndexChanged, this, [this] { backgroundChange(); });
    connect(comboboxTransparency, &QComboBox::currentIndexChanged, this, [this] { transparencyChange(); });
    connect(shapeBackgroundColor, &QToolButton::clicked, this, [this] { backgroundSwatchClick(); });
    connect(shapeTransparentColorIndex, &QToolButton::clicked, this, [this] { transparencySwatchClick(); });
    connect(btnDefineRGBAChannels, &QPushButton::clicked, this, [this] { defineChannelsClick(); });
    connect(btnEditColorConstraints, &QPushButton::clicked, this, [this] { editColorConstraintsClick(); });
    connect(btnEditGradients, &QPushButton::clicked, this, [this] { editGradientsClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Whatever the handlers have already changed in FSelectedPreset is dropped with the dialog, as
    // the caller copies it only after mrOk.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Stands here, where TProjectPreset is complete, because the owning pointer needs the full type to
// delete it.
TDlgProjectPresetEdit::~TDlgProjectPresetEdit() = default;

void TDlgProjectPresetEdit::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window
    // returns. Filling the controls again then would throw away what the user has entered.
    if (!event->spontaneous())
        FormShow();
}

// Fills the controls from FSelectedPreset. A zero size, an empty text or an undefined mode means
// that the preset does not define the option: its box is cleared, and number fields keep the start
// values from the constructor, ready for when the user ticks it. The parts derived from several
// controls are refreshed at the end, once everything is set.
void TDlgProjectPresetEdit::FormShow()
{
    TProjectPreset& p = *FSelectedPreset;
    FShowing = true;
    labelBuiltInPresetWarning->setVisible(p.isBuiltIn());
    editPresetName->setText(p.title);
    ComboBoxMediaType->setCurrentIndex(TNewProjectValues::mediaTypeIndex(p.projectType));
    // Called directly, as the signal is muted by FShowing and would not fire at all for an
    // unchanged position.
    typeChange();

    // Both sides are needed: a canvas of 64 x 0 counts as not defined.
    checkBoxCanvasSize->setChecked(p.canvasWidth != 0 && p.canvasHeight != 0);
    if (checkBoxCanvasSize->isChecked()) {
        spinCanvasWidth->setValue(p.canvasWidth);
        spinCanvasHeight->setValue(p.canvasHeight);
    }
    checkBoxFrameCount->setChecked(p.frameCount != 0);
    if (p.frameCount != 0)
        spinEditFrameCount->setValue(p.frameCount);
    // The type is tested as well, so tile sizes in a preset of another type do not tick the box.
    checkBoxTileSize->setChecked(p.projectType == ptTileMap && p.tileWidth != 0 && p.tileHeight != 0);
    if (checkBoxTileSize->isChecked()) {
        spinTileWidth->setValue(p.tileWidth);
        spinTileHeight->setValue(p.tileHeight);
        checkBoxTileMirrorX->setChecked(p.tileMirrorX);
        checkBoxTileMirrorY->setChecked(p.tileMirrorY);
    }
    checkBoxColorPalette->setChecked(!p.paletteFile.isEmpty());
    comboboxColorPalette->setCurrentIndex(p.paletteFile.isEmpty() ? 0 : 1);
    checkBoxRGBAChannels->setChecked(p.channelBitDepthDefined);

    checkBoxBackground->setChecked(p.backgroundPresetMode != bpbUndefined);
    ComboBoxBackground->setCurrentIndex(
        p.backgroundPresetMode == bpbUndefined ? 0 : TNewProjectValues::backgroundIndex(p.backgroundPresetMode));
    checkBoxTransparency->setChecked(p.transparencyPresetMode != tpmUndefined);
    comboboxTransparency->setCurrentIndex(TNewProjectValues::transparencyIndex(p.transparencyPresetMode));

    // The width alone tells whether a grid is defined, because OKBtnClick writes either both sides
    // or 0 and 0. The snap grid and the pixel size below follow the same rule.
    checkBoxDrawingGrid->setChecked(p.drawingGridSize.x != 0);
    if (p.drawingGridSize.x != 0) {
        spinEditDrawingGridWidth->setValue(p.drawingGridSize.x);
        spinEditDrawingGridHeight->setValue(p.drawingGridSize.y);
        checkBoxShowDrawingGrid->setChecked(p.showDrawingGrid);
    }
    checkBoxLockGrid->setChecked(p.lockGridSize.x != 0);
    if (p.lockGridSize.x != 0) {
        spinEditLockGridWidth->setValue(p.lockGridSize.x);
        spinEditLockGridHeight->setValue(p.lockGridSize.y);
        checkBoxEnableLockGrid->setChecked(p.enableLockGrid);
    }
    // findData gives -1 for a type id that the list lacks, and the current choice then stays.
    const auto selectType = [](QComboBox* list, const QString& typeId) {
        const int index = list->findData(typeId);
        if (index >= 0)
            list->setCurrentIndex(index);
    };
    // Sets a default choice in both lists first. It remains when the preset names no type or one
    // without a writer here; the calls with the preset's own ids must therefore come after.
    selectType(filterComboBoxImageFileType, QStringLiteral("png"));
    selectType(filterComboBoxAnimationFileType, QStringLiteral("flc"));
    checkBoxImageFileType->setChecked(!p.imageFileType.isEmpty());
    selectType(filterComboBoxImageFileType, p.imageFileType);
    checkBoxAnimationFileType->setChecked(!p.animationFileType.isEmpty());
    selectType(filterComboBoxAnimationFileType, p.animationFileType);
    checkBoxPixelRatio->setChecked(p.pixelSize.x != 0);
    if (p.pixelSize.x != 0) {
        spinEditPixelWidth->setValue(p.pixelSize.x);
        spinEditPixelHeight->setValue(p.pixelSize.y);
    }
    editNotes->setPlainText(p.notes);
    checkBoxGradients->setChecked(p.gradients.getCount() > 0);
    checkBoxColorConstraints->setChecked(!p.colorConstraints.isEmpty());
    FShowing = false;
    // These two set which swatches are visible. The colours they draw may still come from an older
    // palette table, but resolvePalette next rebuilds the table and draws the swatches once more.
    backgroundChange();
    transparencyChange();
    resolvePalette();
    labelRGBAChannels->setText(TNewProjectValues::channelText(p.channelBitDepthSettings));
    updateEnabledStates();
}

// Canvas width and height count tiles in a tile map, which the extra label says.
void TDlgProjectPresetEdit::typeChange()
{
    lblTileSize->setVisible(ComboBoxMediaType->currentIndex() == 1);
    updateEnabledStates();
}

// Derives the states from the boxes and the type as they are now, so it can run after any change
// without knowing what changed. Disabling a control does not alter its value or tick, and
// switching the type back and forth loses nothing.
void TDlgProjectPresetEdit::updateEnabledStates()
{
    const bool tileMap = ComboBoxMediaType->currentIndex() == 1;
    const bool font = ComboBoxMediaType->currentIndex() == 2;
    checkBoxTileSize->setEnabled(tileMap);
    // The tile controls need both the tile map type and their box, which may still be ticked from
    // before the type was changed.
    for (QWidget* control : std::initializer_list<QWidget*>{spinTileWidth, spinTileHeight, checkBoxTileMirrorX,
                                                            checkBoxTileMirrorY})
        control->setEnabled(tileMap && checkBoxTileSize->isChecked());
    // A bitmap font takes no frame count. The box keeps its tick while disabled, which is why
    // OKBtnClick asks for isEnabled as well.
    checkBoxFrameCount->setEnabled(!font);
    spinEditFrameCount->setEnabled(!font && checkBoxFrameCount->isChecked());
    const auto follow = [](QCheckBox* box, std::initializer_list<QWidget*> controls) {
        for (QWidget* control : controls)
            control->setEnabled(box->isChecked());
    };
    follow(checkBoxCanvasSize, {spinCanvasWidth, spinCanvasHeight});
    follow(checkBoxColorPalette, {comboboxColorPalette, buttonOpenColorPaletteManager});
    follow(checkBoxRGBAChannels, {labelRGBAChannels, btnDefineRGBAChannels});
    follow(checkBoxBackground, {ComboBoxBackground, shapeBackgroundColor, labelBackgroundColor});
    follow(checkBoxTransparency, {comboboxTransparency, shapeTransparentColorIndex, labelTransparentColorIndex});
    follow(checkBoxDrawingGrid, {spinEditDrawingGridWidth, spinEditDrawingGridHeight});
    follow(checkBoxLockGrid, {spinEditLockGridWidth, spinEditLockGridHeight});
    follow(checkBoxImageFileType, {filterComboBoxImageFileType});
    follow(checkBoxAnimationFileType, {filterComboBoxAnimationFileType});
    follow(checkBoxPixelRatio, {spinEditPixelWidth, spinEditPixelHeight});
    follow(checkBoxGradients, {btnEditGradients});
    follow(checkBoxColorConstraints, {btnEditColorConstraints});
}

// Rebuilds paletteData from the start: the default palette, then the file if "File:" is chosen and
// known, then the reduction to the channel bits if their box is ticked. The preview bar and the
// swatches are redrawn from the result. Starting over matters because a reduced table cannot give
// the lost bits back: after a change from 4 bits to 8 the full colours have to come from the
// source again.
void TDlgProjectPresetEdit::resolvePalette()
{
    TProjectPreset& p = *FSelectedPreset;
    const bool fromFile = comboboxColorPalette->currentIndex() == 1 && !p.paletteFile.isEmpty();
    comboboxColorPalette->setItemText(1, p.paletteFile.isEmpty()
                                             ? FInitialPaletteComboboxFileLabel + QStringLiteral(" ---")
                                             : FInitialPaletteComboboxFileLabel + u' ' + p.paletteFile);
    // Also the fallback when "File:" is selected but no file has been chosen yet.
    p.paletteData = DefaultPalette;
    if (fromFile) {
        // The preset's channels reduce the table only while the box defines them.
        const bool defined = p.channelBitDepthDefined;
        const TChannelBitDepthSettings channels = p.channelBitDepthSettings;
        // Channels and flag are saved before the call and put back after it, so the user's choice
        // survives whatever loading does to the two fields. The reduction below goes by the box on
        // screen instead.
        p.channelBitDepthSettings = TChannelBitDepthSettings{8, 8, 8, 8};
        // A failure is reported but does not end the method; the preview and the swatches are
        // drawn from whatever paletteData holds then.
        const QString error = ResolvePresetPalette(p);
        p.channelBitDepthSettings = channels;
        p.channelBitDepthDefined = defined;
        if (!error.isEmpty())
            ExecuteMessage(error, mtError, {mbOK});
    }
    if (checkBoxRGBAChannels->isChecked()) {
        const TChannelBitDepthSettings& c = p.channelBitDepthSettings;
        // Alpha is left out because only red, green and blue of the table are reduced: with
        // 8-8-8-1 the palette stays as it is.
        if (c.redBits != 8 || c.greenBits != 8 || c.blueBits != 8)
            TColorProcessing::rebitTableChannels(p.paletteData, c.redBits, c.greenBits, c.blueBits);
    }
    QImage bar;
    // palette() is the dialog's own widget palette, which supplies the bar's background, not the
    // colours of the preset.
    TColorSlotRenderer::renderMinimalTableBar(p.paletteData, bar, palette().color(QPalette::Base),
                                              imagePalettePreview->width(), imagePalettePreview->height());
    imagePalettePreview->setPixmap(QPixmap::fromImage(bar));
    refreshSwatches();
}

void TDlgProjectPresetEdit::comboboxColorPaletteChange()
{
    // Picking "File:" without a known file opens the library at once. If the user cancels there,
    // the list stays on "File:" with dashes for the name, and resolvePalette uses the default
    // palette.
    if (comboboxColorPalette->currentIndex() == 1 && FSelectedPreset->paletteFile.isEmpty())
        buttonOpenColorPaletteManagerClick();
    resolvePalette();
}

void TDlgProjectPresetEdit::buttonOpenColorPaletteManagerClick()
{
    // The chooser is a replaceable callback; with an empty one the button does nothing.
    if (!FPaletteFileChooser)
        return;
    // The current palette's full path is offered as the preselection, or an empty text when the
    // preset has no file.
    if (const std::optional<QString> chosen =
            FPaletteFileChooser(this, TNewProjectValues::palettePath(*FSelectedPreset))) {
        TNewProjectValues::setPalettePath(*FSelectedPreset, *chosen);
        // The button can be used while the list stands on "Default". Without this step
        // resolvePalette would ignore the file just chosen.
        comboboxColorPalette->setCurrentIndex(1);
    }
    resolvePalette();
}

void TDlgProjectPresetEdit::backgroundChange()
{
    // Only the palette entry (1) and the free colour (4) have something to pick; none, black and
    // white need no swatch.
    const int index = ComboBoxBackground->currentIndex();
    shapeBackgroundColor->setVisible(index == 1 || index == 4);
    labelBackgroundColor->setVisible(index == 1 || index == 4);
    refreshSwatches();
}

void TDlgProjectPresetEdit::transparencyChange()
{
    const bool entry = comboboxTransparency->currentIndex() == 1;
    shapeTransparentColorIndex->setVisible(entry);
    labelTransparentColorIndex->setVisible(entry);
    refreshSwatches();
}

void TDlgProjectPresetEdit::refreshSwatches()
{
    const TProjectPreset& p = *FSelectedPreset;
    // Position 4 shows the free colour. The other positions draw the palette entry, which is
    // visible only at 1 because backgroundChange hides the swatch for the rest.
    if (ComboBoxBackground->currentIndex() == 4)
        TColorDialogUtil::printColor(shapeBackgroundColor, labelBackgroundColor, p.backgroundColor);
    else
        TColorDialogUtil::printColorIndexed(shapeBackgroundColor, labelBackgroundColor, p.paletteData,
                                            static_cast<uint8_t>(p.backgroundColorIndex));
    TColorDialogUtil::printColorIndexed(shapeTransparentColorIndex, labelTransparentColorIndex, p.paletteData,
                                        static_cast<uint8_t>(p.transparencyColorIndex));
}

void TDlgProjectPresetEdit::backgroundSwatchClick()
{
    // The swatch is shown only at positions 1 and 4, so false means the free colour here.
    PickPresetBackgroundColor(shapeBackgroundColor, *FSelectedPreset, ComboBoxBackground->currentIndex() == 1);
    refreshSwatches();
}

void TDlgProjectPresetEdit::transparencySwatchClick()
{
    PickPresetTransparentIndex(shapeTransparentColorIndex, *FSelectedPreset);
    refreshSwatches();
}

void TDlgProjectPresetEdit::defineChannelsClick()
{
    TDlgColorChannels dialog(this);
    // The channel dialog gets the values as they are and hands them back only after OK; until then
    // the preset is unchanged.
    dialog.channelBitDepthSettings = FSelectedPreset->channelBitDepthSettings;
    if (dialog.exec() != mrOk)
        return;
    FSelectedPreset->channelBitDepthSettings = dialog.channelBitDepthSettings;
    labelRGBAChannels->setText(TNewProjectValues::channelText(FSelectedPreset->channelBitDepthSettings));
    // Other channel depths change the palette colours, and with them the preview bar and the
    // swatches.
    resolvePalette();
}

void TDlgProjectPresetEdit::editColorConstraintsClick()
{
    TDlgColorConstraintSettings dialog(this);
    // The dialog edits its own settings, so a cancel leaves the preset's constraints alone.
    dialog.settings.assign(FSelectedPreset->colorConstraints);
    dialog.rgbTable = FSelectedPreset->paletteData;
    if (dialog.exec() == mrOk)
        FSelectedPreset->colorConstraints.assign(dialog.settings);
}

void TDlgProjectPresetEdit::editGradientsClick()
{
    // The palette may have changed since the gradients were last edited, through another file or
    // another channel depth, so they are brought in line with it before they are shown.
    FSelectedPreset->gradients.updateGradients(FSelectedPreset->paletteData);
    // The dialog is given the preset's own collection and its result is not consulted here.
    // Cancelling the whole editor still discards the changes, since they sit in FSelectedPreset.
    TDlgGradients dialog(this, FSelectedPreset->gradients, FSelectedPreset->paletteData, nullptr);
    dialog.execute();
}

// Reads the controls back into FSelectedPreset and marks undefined options the way FormShow
// expects them: 0 for sizes and counts, an empty text for files and types, the undefined modes for
// background and transparency. Channel depths, colours, palette file, gradients and constraints
// were stored by their handlers already, so only their removal is dealt with here.
void TDlgProjectPresetEdit::OKBtnClick()
{
    TProjectPreset& p = *FSelectedPreset;
    p.title = editPresetName->text();
    p.projectType = TNewProjectValues::projectTypeAt(ComboBoxMediaType->currentIndex());
    p.canvasWidth = checkBoxCanvasSize->isChecked() ? spinCanvasWidth->value() : 0;
    p.canvasHeight = checkBoxCanvasSize->isChecked() ? spinCanvasHeight->value() : 0;
    p.frameCount = checkBoxFrameCount->isChecked() && checkBoxFrameCount->isEnabled() ? spinEditFrameCount->value() : 0;
    // Cleared first, so a preset changed from tile map to another type keeps no tile size. The
    // mirror flags are written only together with a size.
    p.tileWidth = 0;
    p.tileHeight = 0;
    if (p.projectType == ptTileMap && checkBoxTileSize->isChecked()) {
        p.tileWidth = spinTileWidth->value();
        p.tileHeight = spinTileHeight->value();
        p.tileMirrorX = checkBoxTileMirrorX->isChecked();
        p.tileMirrorY = checkBoxTileMirrorY->isChecked();
    }
    // "Default" is stored as having no palette file. File and folder are cleared together, as a
    // folder alone has no use in palettePath.
    if (!checkBoxColorPalette->isChecked() || comboboxColorPalette->currentIndex() == 0) {
        p.paletteFile.clear();
        p.paletteFolder.clear();
    }
    // An unchecked group leaves nothing behind that would make it checked next time.
    p.channelBitDepthDefined = checkBoxRGBAChannels->isChecked();
    p.backgroundPresetMode = checkBoxBackground->isChecked()
                                 ? TNewProjectValues::backgroundModeAt(ComboBoxBackground->currentIndex())
                                 : bpbUndefined;
    p.transparencyPresetMode = checkBoxTransparency->isChecked()
                                   ? TNewProjectValues::transparencyModeAt(comboboxTransparency->currentIndex())
                                   : tpmUndefined;
    p.drawingGridSize = checkBoxDrawingGrid->isChecked()
                            ? TPoint{spinEditDrawingGridWidth->value(), spinEditDrawingGridHeight->value()}
                            : TPoint{0, 0};
    // Stored whether or not the grid's box is ticked; FormShow reads this flag and the one of the
    // snap grid only when the matching size is not 0.
    p.showDrawingGrid = checkBoxShowDrawingGrid->isChecked();
    p.lockGridSize = checkBoxLockGrid->isChecked()
                         ? TPoint{spinEditLockGridWidth->value(), spinEditLockGridHeight->value()}
                         : TPoint{0, 0};
    p.enableLockGrid = checkBoxEnableLockGrid->isChecked();
    // The current item's data is the type id that the constructor attached, not the description
    // shown.
    p.imageFileType = checkBoxImageFileType->isChecked() ? filterComboBoxImageFileType->currentData().toString()
                                                         : QString();
    p.animationFileType = checkBoxAnimationFileType->isChecked()
                              ? filterComboBoxAnimationFileType->currentData().toString()
                              : QString();
    p.pixelSize = checkBoxPixelRatio->isChecked() ? TPoint{spinEditPixelWidth->value(), spinEditPixelHeight->value()}
                                                  : TPoint{0, 0};
    // Longer notes are cut to their first 4096 UTF-16 units, and formatting is dropped.
    p.notes = editNotes->toPlainText().left(4096);
    if (!checkBoxGradients->isChecked())
        p.gradients.clear();
    if (!checkBoxColorConstraints->isChecked())
        p.colorConstraints.reset();
    done(mrOk);
}

// Runs the editor on a copy and returns true only after OK. On false the caller's preset is
// untouched, which the manager relies on when it adds or edits.
bool EditProjectPreset(QWidget* owner, TProjectPreset& preset)
{
    TDlgProjectPresetEdit dialog(owner);
    dialog.selectedPreset().assign(preset);
    // The id is set apart from assign, so the dialog's copy is sure to carry the id of the
    // caller's preset.
    dialog.selectedPreset().id = preset.id;
    if (dialog.exec() != mrOk)
        return false;
    preset.assign(dialog.selectedPreset());
    return true;
}

// --- The manager -----------------------------------------------------------------------------

TDlgProjectPresetManagement::TDlgProjectPresetManagement(QWidget* parent)
    : TBaseDialog(parent), FPresetEditor(EditProjectPreset)
{
    setObjectName(QStringLiteral("DlgProjectPresetManagement"));
    setWindowTitle(QStringLiteral("Project Presets"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Available Presets"), this), 0, 0);
    listBoxPresets = new QListWidget(this);
    listBoxPresets->setObjectName(QStringLiteral("listBoxPresets"));
    // Several rows can be selected at once. Delete, Duplicate and Export act on all of them, while
    // Edit takes only the current row.
    listBoxPresets->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list spans 8 grid rows so that the six buttons can stand one below the other beside it,
    // in rows 1 to 6.
    layout->addWidget(listBoxPresets, 1, 0, 8, 1);
    editNotes = NotesBox(this, true);
    layout->addWidget(editNotes, 9, 0, 1, 2);
    btnAdd = Button(this, "btnAdd", QStringLiteral("Add..."));
    btnEdit = Button(this, "btnEdit", QStringLiteral("Edit..."));
    btnDelete = Button(this, "btnDelete", QStringLiteral("Delete"));
    btnDuplicate = Button(this, "btnDuplicate", QStringLiteral("Duplicate..."));
    btnImport = Button(this, "btnImport", QStringLiteral("Import..."));
    btnExport = Button(this, "btnExport", QStringLiteral("Export..."));
    int row = 1;
    for (QPushButton* button : {btnAdd, btnEdit, btnDelete, btnDuplicate, btnImport, btnExport})
        layout->addWidget(button, row++, 1);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Close"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(btnSelect);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons, 10, 0, 1, 2);

    connect(listBoxPresets, &QListWidget::itemSelectionChanged, this, [this] { listClick(); });
    connect(listBoxPresets, &QListWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { btnEditClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnDuplicate, &QPushButton::clicked, this, [this] { btnDuplicateClick(); });
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Closing undoes nothing, because each change to the list was saved when it was made. The
    // result only tells the caller that no preset was picked.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { done(mrClose); });
}

TDlgProjectPresetManagement::~TDlgProjectPresetManagement() = default;

void TDlgProjectPresetManagement::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // As in the editor, a window that the system merely shows again must not be refilled, or the
    // selection would be reset.
    if (!event->spontaneous())
        FormShow();
}

void TDlgProjectPresetManagement::FormShow()
{
    refill();
    // Comes after refill, since the row has to exist before it can be selected.
    if (preselectedPreset != nullptr)
        selectPreset(preselectedPreset);
    // Needed even after refill: without projectConfigurations that method returns early, and the
    // buttons that need a preset would stay enabled.
    listClick();
}

// Returns the preset of the current row, provided that row is selected. With extended selection
// the two can differ: a Ctrl+click may deselect the row it makes current, and the result is then
// null even if other rows are selected. A non-null result also proves that projectConfigurations
// is set, which the button handlers build on. The preset belongs to projectConfigurations; the
// pointer must not be used after it is removed there.
TProjectPreset* TDlgProjectPresetManagement::getSelectedPreset() const
{
    const QListWidgetItem* item = listBoxPresets->currentItem();
    if (item == nullptr || !item->isSelected() || projectConfigurations == nullptr)
        return nullptr;
    return projectConfigurations->getById(item->data(Qt::UserRole).toString());
}

// Rebuilds the rows from projectConfigurations in sorted order and restores the former current
// preset if it still exists.
void TDlgProjectPresetManagement::refill()
{
    if (projectConfigurations == nullptr)
        return;
    projectConfigurations->sort();
    // Looked up before clear() drops the rows that hold the ids. The pointer stays good, as
    // clearing the widget does not touch the presets themselves.
    const TProjectPreset* selected = getSelectedPreset();
    // Without the blocker, clearing and selecting would run listClick on a half-filled list. It
    // lasts until the end of the method, so listClick has to be called by hand.
    const QSignalBlocker block(listBoxPresets);
    listBoxPresets->clear();
    for (const auto& preset : projectConfigurations->presets()) {
        auto* item = new QListWidgetItem(preset->title, listBoxPresets);
        // The id identifies the row from here on; titles can be shared by several presets.
        item->setData(Qt::UserRole, preset->id);
    }
    if (selected != nullptr)
        selectPreset(selected);
    listClick();
}

// Compares ids instead of pointers, so a preset object from elsewhere works as well. The preset
// must not be null; one that is not in the list leaves the selection as it was.
void TDlgProjectPresetManagement::selectPreset(const TProjectPreset* preset)
{
    for (int i = 0; i < listBoxPresets->count(); ++i)
        if (listBoxPresets->item(i)->data(Qt::UserRole).toString() == preset->id) {
            // ClearAndSelect drops the other selected rows, leaving exactly this one.
            listBoxPresets->setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
            break;
        }
    // Called directly because refill uses this method while the list's signals are blocked.
    listClick();
}

// Brings the buttons and the notes in line with the current row. The state depends on
// getSelectedPreset alone, the same test with which the four handlers guard themselves.
void TDlgProjectPresetManagement::listClick()
{
    const TProjectPreset* preset = getSelectedPreset();
    for (QPushButton* button : {btnEdit, btnDelete, btnDuplicate, btnExport})
        button->setEnabled(preset != nullptr);
    editNotes->setPlainText(preset != nullptr ? preset->notes : QString());
}

void TDlgProjectPresetManagement::save()
{
    // Errors of the list file are not shown here.
    if (projectConfigurations != nullptr)
        projectConfigurations->savePresets();
}

void TDlgProjectPresetManagement::btnAddClick()
{
    if (projectConfigurations == nullptr)
        return;
    auto preset = std::make_unique<TProjectPreset>();
    preset->reset();
    preset->channelBitDepthDefined = true;
    preset->channelBitDepthSettings = TChannelBitDepthSettings{8, 8, 8, 8};
    // The preset is not in the list yet, so a cancelled editor leaves nothing to undo; the owning
    // pointer deletes it.
    if (!FPresetEditor || !FPresetEditor(this, *preset))
        return;
    // The plain pointer is taken before ownership moves into the list. It remains valid through
    // the sort in refill, as only the owning pointers change places there and not the preset.
    const TProjectPreset* added = preset.get();
    projectConfigurations->presets().push_back(std::move(preset));
    save();
    refill();
    selectPreset(added);
}

void TDlgProjectPresetManagement::btnEditClick()
{
    TProjectPreset* preset = getSelectedPreset();
    if (preset == nullptr || !FPresetEditor)
        return;
    // The editor works on a copy, so a cancel cannot leave a half-changed entry in the list. The
    // copy constructor assigns a new id, hence the next line puts the original one back.
    TProjectPreset copy(*preset);
    copy.id = preset->id;
    if (!FPresetEditor(this, copy))
        return;
    // The existing object is changed in place instead of being replaced, so pointers to it stay
    // valid.
    preset->assign(copy);
    save();
    // The title may have changed, and with it the row's text and its place in the order.
    refill();
}

void TDlgProjectPresetManagement::btnDuplicateClick()
{
    // Also guards the uses of projectConfigurations below, since the result is null when that is
    // not set.
    if (getSelectedPreset() == nullptr)
        return;
    // The sources are collected before anything is added. Growing the list may move its owning
    // pointers but not the presets, so these plain pointers hold through the loop below.
    std::vector<const TProjectPreset*> sources;
    for (const QListWidgetItem* item : listBoxPresets->selectedItems())
        if (const TProjectPreset* preset = projectConfigurations->getById(item->data(Qt::UserRole).toString()))
            sources.push_back(preset);
    for (const TProjectPreset* source : sources) {
        // The copy constructor gives the duplicate an id of its own.
        auto duplicate = std::make_unique<TProjectPreset>(*source);
        // Marks the copy with an apostrophe, so Sprite becomes Sprite'.
        duplicate->title = source->title + u'\'';
        projectConfigurations->presets().push_back(std::move(duplicate));
    }
    save();
    // refill selects the preset that was current before, so the original stays selected and not
    // its duplicate.
    refill();
}

void TDlgProjectPresetManagement::btnDeleteClick()
{
    if (getSelectedPreset() == nullptr)
        return;
    // One question covers the whole selection; anything but Yes leaves the list alone.
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.presetManagement.warning.deletePreset")), mtConfirmation,
                       {mbYes, mbNo}) != mrYes)
        return;
    // Taken before refill, which rebuilds the rows and forgets the position.
    const int former = listBoxPresets->currentRow();
    std::vector<const TProjectPreset*> doomed;
    for (const QListWidgetItem* item : listBoxPresets->selectedItems()) {
        const TProjectPreset* preset = projectConfigurations->getById(item->data(Qt::UserRole).toString());
        // The default preset is passed over without a message even when it is selected, because
        // readLastPresetId falls back to its id.
        if (preset != nullptr && preset->id != TNewProjectValues::DefaultPresetId)
            doomed.push_back(preset);
    }
    // The pointers are dead once removed; doomed must not be read after this loop.
    for (const TProjectPreset* preset : doomed)
        projectConfigurations->remove(preset);
    save();
    refill();
    const int count = listBoxPresets->count();
    // Selects the row that moved up into the gap. When the last of 5 rows is deleted, former is 4
    // and count is 4, so row 3 is chosen; an empty list gets no selection.
    if (count > 0)
        listBoxPresets->setCurrentRow(std::min(former, count - 1), QItemSelectionModel::ClearAndSelect);
    listClick();
}

void TDlgProjectPresetManagement::btnImportClick()
{
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdOpen;
    request.title = QStringLiteral("Import...");
    request.filter = PresetFilter;
    request.folder = GetUserDataFolder();
    const std::optional<QString> chosen = ExecuteFileDialog(this, request);
    if (!chosen || projectConfigurations == nullptr)
        return;
    // An error is shown but does not end the handler: the list is saved and refilled either way,
    // so whatever the import did add is kept and displayed.
    const QString error = projectConfigurations->importFromFile(*chosen);
    if (!error.isEmpty())
        ExecuteMessage(error, mtError, {mbOK});
    save();
    refill();
}

void TDlgProjectPresetManagement::btnExportClick()
{
    // Makes sure that there is something to export, and that projectConfigurations is set, before
    // the user is asked for a file name.
    if (getSelectedPreset() == nullptr)
        return;
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Export...");
    request.filter = PresetFilter;
    request.defaultSuffix = QStringLiteral("cfg");
    request.folder = GetUserDataFolder();
    const std::optional<TFileDialogAnswer> chosen =
        AskForFileToSave(this, request, [](const TFileDialogAnswer& answer) {
            // The comparison ignores case: set.CFG stays as it is, set.txt becomes set.txt.cfg.
            if (QFileInfo(answer.fileName).suffix().compare(QStringLiteral("cfg"), Qt::CaseInsensitive) == 0)
                return answer.fileName;
            return answer.fileName + QStringLiteral(".cfg");
        },
        QString(), {}, AskToReplaceChosenFile);
    if (!chosen)
        return;
    const QString fileName = chosen->fileName;
    std::vector<const TProjectPreset*> presets;
    for (const QListWidgetItem* item : listBoxPresets->selectedItems())
        if (const TProjectPreset* preset = projectConfigurations->getById(item->data(Qt::UserRole).toString()))
            presets.push_back(preset);
    // Exporting changes nothing in the list, so no save or refill follows; a failure is only
    // reported.
    const QString error = projectConfigurations->exportToFile(presets, fileName);
    if (!error.isEmpty())
        ExecuteMessage(error, mtError, {mbOK});
}
