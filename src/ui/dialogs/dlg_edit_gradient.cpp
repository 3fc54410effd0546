/*
 * Lets the user edit a gradient as a row of slots, on a working copy that goes back to the
 * caller's gradient when OK succeeds. setGradient makes the copy and the slot row on it, and must
 * run before the dialog is shown. Mouse events on the slot shapes go through callbacks to the row,
 * and a change of the slots ends in recalculate, which updates the copy against the colour table
 * and redraws shapes and preview. Palette colours are changed in the project itself, not in the
 * copy. The preview options are kept in the settings store from one dialog to the next.
 */
#include "ui/dialogs/dlg_edit_gradient.h"

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/imaging/color_sorter.h"
#include "model/imaging/halftone_pattern.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_settings.h"
#include "model/selection/operation_util.h"
#include "ui/common/color_dialog_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/controls/gradient_preview_renderer.h"
#include "ui/controls/halftone_pattern_slot_renderer.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_basic_color_palette.h"
#include "ui/dialogs/dlg_halftone_pattern_management.h"
#include "ui/dialogs/gradient_list_actions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

const QString SettingsSection = QStringLiteral("settings");
// Pixels the mouse must exceed before a press becomes a drag: a move of 3 is still a click, a move
// of 4 starts dragging.
constexpr int32_t DragThreshold = 3;
constexpr int32_t SelectionBarHeight = 7;

QString SettingsKey()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgEditGradient");
}

// The function-local static is built on first use and shared by every dialog. While it is empty,
// defineColors falls back to PickOneEntry.
TDlgEditGradient::TColorsPicker& ColorsPicker()
{
    static TDlgEditGradient::TColorsPicker picker;
    return picker;
}

// Shared by every dialog like the colours picker. While it is empty, setGradient disables the
// "Edit Palette" button.
TDlgEditGradient::TPaletteEditor& PaletteEditor()
{
    static TDlgEditGradient::TPaletteEditor editor;
    return editor;
}

// Without a full palette picker installed: one entry from the palette pop-up.
std::optional<TPickedGradientColors> PickOneEntry(QWidget* anchor, const TRGBTable8& table, int32_t start)
{
    // The start index is -1 when the gradient is no range, so it is raised to 0 before the cast; a
    // plain cast of -1 would give entry 255.
    uint8_t index = static_cast<uint8_t>(std::max(0, start));
    if (!TDlgBasicColorPalette::pickIndex(anchor, anchor->mapToGlobal(QPoint(0, anchor->height())), table, index))
        return std::nullopt;
    // One index, and false for replaceSelected, which defineColors hands on to the slot row.
    return TPickedGradientColors{{index}, false};
}

void ShowError(const char* key)
{
    ExecuteMessage(GetText(QString::fromLatin1(key)), mtError, {mbOK});
}

QColor SlotColor(const TGradientSlot& slot)
{
    return QColor(slot.colorFromPalette.red, slot.colorFromPalette.green, slot.colorFromPalette.blue);
}

} // namespace

// --- TGradientSlotShape ------------------------------------------------------

TGradientSlotShape::TGradientSlotShape(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events just while a button is down, and the slot read-out in
    // shapeMoved would not follow a hovering mouse.
    setMouseTracking(true);
}

// Places the shape in its panel and paints its look into FImage, which paintEvent then copies to
// the screen. gradientSlot and selected must be set before the call, because a later change of
// them shows only after another render.
void TGradientSlotShape::render(int32_t x, int32_t y, int32_t width, int32_t height, bool renderCursor)
{
    setGeometry(x, y, width, height);
    // A narrow panel can give a width of 0 or less. The image keeps at least one pixel each way,
    // since QPainter cannot paint on an empty image.
    FImage = QImage(std::max(1, width), std::max(1, height), QImage::Format_ARGB32);
    FImage.fill(Qt::white);
    QPainter painter(&FImage);
    // The hidden test comes first, so a hidden slot is hatched grey even when it holds a key
    // colour. A shape without a slot, or with one that is no key index, gets the blue cross
    // pattern.
    if (gradientSlot && gradientSlot->isHiddenSlot()) {
        painter.fillRect(FImage.rect(), QBrush(QColor(128, 128, 128), Qt::FDiagPattern));
    } else if (gradientSlot && gradientSlot->isKeyIndex) {
        painter.fillRect(FImage.rect(), SlotColor(*gradientSlot));
    } else {
        painter.fillRect(FImage.rect(), QBrush(QColor(0, 0, 255), Qt::DiagCrossPattern));
    }
    if (selected)
        painter.fillRect(0, height - SelectionBarHeight, width, SelectionBarHeight, QColor(55, 132, 168));
    // The cursor is a white frame with a black one inside it, so it stands out on dark and light
    // colours alike. A drawRect outline reaches one pixel past the given size: at width 20 the
    // outer frame covers columns 0 to 19 and the inner one 1 to 18.
    if (renderCursor) {
        painter.setPen(Qt::white);
        painter.drawRect(0, 0, width - 1, height - 1);
        painter.setPen(Qt::black);
        painter.drawRect(1, 1, width - 3, height - 3);
    }
    update();
}

void TGradientSlotShape::paintEvent(QPaintEvent*)
{
    QPainter(this).drawImage(0, 0, FImage);
}

// The base handler is not called, so the event stays accepted and does not travel on to the panel.
// The same holds for the move and release handlers.
void TGradientSlotShape::mousePressEvent(QMouseEvent* event)
{
    if (onPress)
        onPress(this, event);
}

void TGradientSlotShape::mouseMoveEvent(QMouseEvent* event)
{
    if (onMove)
        onMove(this, event);
}

void TGradientSlotShape::mouseReleaseEvent(QMouseEvent* event)
{
    if (onRelease)
        onRelease(this, event);
}

// QWidget's own handler would treat the second click as another press. Here it does not reach
// onPress, so shapePressed runs once for a double click, on its first click, before onDoubleClick.
void TGradientSlotShape::mouseDoubleClickEvent(QMouseEvent*)
{
    if (onDoubleClick)
        onDoubleClick(this);
}

void TGradientSlotShape::leaveEvent(QEvent*)
{
    if (onLeave)
        onLeave(this);
}

// --- TDlgEditGradient --------------------------------------------------------

void TDlgEditGradient::setColorsPicker(TColorsPicker picker)
{
    ColorsPicker() = std::move(picker);
}

void TDlgEditGradient::setPaletteEditor(TPaletteEditor editor)
{
    PaletteEditor() = std::move(editor);
}

// Edits a gradient of a project: colours come from its active frame, and storeUndoData decides
// whether OK records an undo step. A null project is allowed and leaves the pixel size as it was
// initialised.
TDlgEditGradient::TDlgEditGradient(QWidget* parent, TProject* project, bool storeUndoData)
    : TBaseDialog(parent), FProject(project), FStoreUndoData(storeUndoData)
{
    if (project && project->projectSettings()) {
        const TPoint size = project->projectSettings()->pixelSize();
        // Both sides are kept at 1 or more because the size is a factor in the preview dimensions;
        // a 0 would make them vanish.
        pixelSize = QPoint(std::max(1, size.x), std::max(1, size.y));
    }
    createControls();
}

// For use without a project: the colour table is copied, so the caller's table need not outlive
// the dialog.
TDlgEditGradient::TDlgEditGradient(QWidget* parent, const TRGBTable8& rgbTable) : TBaseDialog(parent), FRGBTable(rgbTable)
{
    createControls();
}

TDlgEditGradient::~TDlgEditGradient()
{
    // Runs after OK and Cancel alike, so the preview options survive a cancelled edit. The
    // controls can still be read here, because Qt deletes child widgets in the base destructor,
    // after this body.
    savePreviewSettings();
    DetachTrackBarDecorator(spinEditHalftoneSpread);
    DetachTrackBarDecorator(spinEditFixedPatternSpace);
}

// Builds the controls, connects them and loads the preview options. No gradient exists yet, so
// handlers that use FGradientToEdit or FRow must not fire before setGradient has run.
void TDlgEditGradient::createControls()
{
    setObjectName(QStringLiteral("DlgEditGradient"));
    setWindowTitle(QStringLiteral("Edit Gradient"));
    // Must exist before loadPreviewSettings and arrangePatternOptions at the end of this method,
    // which both use it.
    FHalftonePattern = std::make_unique<TManagedHalftonePattern>();
    FHalftonePattern->setFileName(GetDefaultHalftonePatternFile());

    auto* layout = new QVBoxLayout(this);
    editTitle = new QLineEdit(this);
    layout->addWidget(editTitle);

    panelSlotShapes = new QWidget(this);
    panelSlotShapes->setObjectName(QStringLiteral("panelSlotShapes"));
    panelSlotShapes->setMinimumSize(589, 42);
    panelSlotShapes->setAutoFillBackground(true);
    layout->addWidget(panelSlotShapes);

    auto* infoRow = new QHBoxLayout;
    labelEntriesCount = new QLabel(this);
    labelLinearRange = new QLabel(QStringLiteral("Linear Range"), this);
    labelLinearRange->setToolTip(QStringLiteral("All Colors are in a Sequence within the Palette. E.g. required for use "
                                                "with Formula Paint Mode Variables or Color Cycling"));
    labelDistinctEntries = new QLabel(QStringLiteral("Distinct  Entries"), this);
    labelDistinctEntries->setToolTip(
        QStringLiteral("Each Color only appears once. So the Gradient can be used  for Shade  Paint Modes."));
    // Stays hidden until the mouse moves over a slot; onLeave hides it again.
    labelSlotData = new QLabel(this);
    labelSlotData->hide();
    for (QWidget* widget : std::initializer_list<QWidget*>{labelEntriesCount, labelLinearRange, labelDistinctEntries})
        infoRow->addWidget(widget);
    infoRow->addStretch();
    infoRow->addWidget(labelSlotData);
    layout->addLayout(infoRow);
    labelDuplicateColorsWarning = new QLabel(
        QStringLiteral("This Gradient can not be used with the Paint Modes Shade or Multi Shade, because one or more "
                       "Colors appear twice."),
        this);
    labelDuplicateColorsWarning->setWordWrap(true);
    layout->addWidget(labelDuplicateColorsWarning);

    auto* buttonRow = new QHBoxLayout;
    btnAddAutoSlot = new QPushButton(QStringLiteral("Add A&uto Slot"), this);
    btnRemoveSlot = new QPushButton(QStringLiteral("&Remove"), this);
    btAddPaletteColors = new QPushButton(QStringLiteral("&Define Colors..."), this);
    btnEditPalette = new QPushButton(QStringLiteral("Edit &Palette..."), this);
    btnFunctions = new QToolButton(this);
    btnFunctions->setText(QStringLiteral("Functions"));
    popupMenuFunctions = new QMenu(this);
    for (QWidget* widget : std::initializer_list<QWidget*>{btnAddAutoSlot, btnRemoveSlot, btAddPaletteColors,
                                                           btnEditPalette, btnFunctions})
        buttonRow->addWidget(widget);
    buttonRow->addStretch();
    layout->addLayout(buttonRow);

    auto* cyclingRow = new QHBoxLayout;
    checkBoxCyclingEnabled = new QCheckBox(QStringLiteral("Enable for Cycling, Speed:"), this);
    speedScrollbar = new QScrollBar(Qt::Horizontal, this);
    speedScrollbar->setRange(0, 100);
    // Set before valueChanged is connected further down; afterwards the same call would reach
    // FGradientToEdit, which is still null here.
    speedScrollbar->setValue(1);
    speedScrollbar->setMinimumWidth(200);
    labelCycleSpeed = new QLabel(this);
    cyclingRow->addWidget(checkBoxCyclingEnabled);
    cyclingRow->addWidget(speedScrollbar);
    cyclingRow->addWidget(labelCycleSpeed);
    cyclingRow->addStretch();
    layout->addLayout(cyclingRow);
    checkBoxMultiShade = new QCheckBox(QStringLiteral("Enable for Multi Shade Paint Mode"), this);
    layout->addWidget(checkBoxMultiShade);

    imageFinalGradient = new QLabel(this);
    imageFinalGradient->setMinimumSize(589, 40);
    layout->addWidget(imageFinalGradient);
    auto* previewRow = new QHBoxLayout;
    comboBoxPreviewOrientation = new QComboBox(this);
    comboBoxPreviewOrientation->addItems({QStringLiteral("horizontal"), QStringLiteral("vertical")});
    checkBoxUsePattern = new QCheckBox(QStringLiteral("Apply Pattern"), this);
    btnSelectHalftonePattern = new QPushButton(QStringLiteral("Select ..."), this);
    previewRow->addWidget(comboBoxPreviewOrientation);
    previewRow->addWidget(checkBoxUsePattern);
    previewRow->addWidget(btnSelectHalftonePattern);
    previewRow->addStretch();
    layout->addLayout(previewRow);
    imagePatternPreview = new QLabel(this);
    layout->addWidget(imagePatternPreview);

    panelRepeatingPatternOptions = new QWidget(this);
    auto* spreadRow = new QHBoxLayout(panelRepeatingPatternOptions);
    spreadRow->setContentsMargins(0, 0, 0, 0);
    spreadRow->addWidget(new QLabel(QStringLiteral("Spread:"), panelRepeatingPatternOptions));
    spinEditHalftoneSpread = new QSpinBox(panelRepeatingPatternOptions);
    spinEditHalftoneSpread->setRange(1, 100);
    spinEditHalftoneSpread->setValue(100);
    spreadRow->addWidget(spinEditHalftoneSpread);
    spreadRow->addStretch();
    layout->addWidget(panelRepeatingPatternOptions);
    panelFixedPatternOptions = new QWidget(this);
    auto* fixedRow = new QHBoxLayout(panelFixedPatternOptions);
    fixedRow->setContentsMargins(0, 0, 0, 0);
    checkBoxFitPattern = new QCheckBox(QStringLiteral("Fit Pattern"), panelFixedPatternOptions);
    auto* spaceCaption = new QLabel(QStringLiteral("Space:"), panelFixedPatternOptions);
    spinEditFixedPatternSpace = new QSpinBox(panelFixedPatternOptions);
    spinEditFixedPatternSpace->setRange(0, 50);
    spinEditFixedPatternSpace->setValue(4);
    fixedRow->addWidget(checkBoxFitPattern);
    fixedRow->addWidget(spaceCaption);
    fixedRow->addWidget(spinEditFixedPatternSpace);
    fixedRow->addStretch();
    layout->addWidget(panelFixedPatternOptions);

    auto* okRow = new QHBoxLayout;
    okRow->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral(" Cancel"), this);
    okRow->addWidget(OKBtn);
    okRow->addWidget(BitBtn2);
    layout->addLayout(okRow);

    // Each decorator attached here is detached again in the destructor, so a further decorated
    // spin box needs a line in both places.
    AttachTrackBarDecorator(spinEditHalftoneSpread);
    AttachTrackBarDecorator(spinEditFixedPatternSpace);

    popupMenuFunctions->addAction(QStringLiteral("Fixate Auto Slots"), this, [this] {
        FGradientToEdit->fixateAutoSlots();
        recalculate();
    });
    popupMenuFunctions->addAction(QStringLiteral("Flip"), this, [this] {
        FGradientToEdit->flip();
        recalculate();
    });
    QMenu* sortMenu = popupMenuFunctions->addMenu(QStringLiteral("Sort"));
    // setGradient finds the sort menu by this name to hide it for alpha gradients, so the two
    // strings must stay the same.
    sortMenu->setObjectName(QStringLiteral("miSort"));
    // The position of a name is the index sortBy uses in its sorter array, so both lists must keep
    // the same order: entry 2, "Saturation", runs the saturation sorter.
    const char* const sortNames[] = {"Brightness", "Hue", "Saturation", "Color"};
    for (int32_t i = 0; i < 4; ++i)
        sortMenu->addAction(QString::fromLatin1(sortNames[i]), this, [this, i] { sortBy(i); });
    popupMenuFunctions->addSeparator();
    popupMenuFunctions->addAction(QStringLiteral("Reset"), this, [this] {
        FGradientToEdit->assign(*FGradientProvided);
        // The restored gradient may have fewer slots than the edited one, so cursor and selection
        // are dropped rather than left on positions that may be gone.
        FRow->setCursor(-1);
        FRow->deselectAll();
        recalculate();
    });
    popupMenuFunctions->addAction(QStringLiteral("Clear"), this, [this] {
        FGradientToEdit->clear();
        FRow->setCursor(-1);
        FRow->deselectAll();
        recalculate();
    });
    connect(btnFunctions, &QToolButton::clicked, this,
            [this] { popupMenuFunctions->popup(btnFunctions->mapToGlobal(QPoint(0, btnFunctions->height()))); });

    connect(btnAddAutoSlot, &QPushButton::clicked, this, [this] {
        if (FRow->addAutoSlot())
            recalculate();
    });
    connect(btnRemoveSlot, &QPushButton::clicked, this, [this] {
        if (FRow->removeSlots())
            recalculate();
    });
    connect(btAddPaletteColors, &QPushButton::clicked, this, [this] { defineColors(); });
    connect(btnEditPalette, &QPushButton::clicked, this, [this] {
        // Works on the project's own palette, so a true answer means the slot colours have to be
        // read again.
        if (FProject && PaletteEditor() && PaletteEditor()(this, *FProject))
            recalculate();
    });
    // The signal is clicked, not toggled, so setChecked from code does not run the handler. Code
    // that sets the box and wants the rule checked must call cyclingClicked itself, as the speed
    // bar and showEvent do.
    connect(checkBoxCyclingEnabled, &QCheckBox::clicked, this, [this] { cyclingClicked(); });
    // Moving the speed bar also switches cycling on, which may fail the range rule and show its
    // message. Code that merely loads a speed therefore has to block this signal, as setGradient
    // does.
    connect(speedScrollbar, &QScrollBar::valueChanged, this, [this](int value) {
        FGradientToEdit->speed = value;
        labelCycleSpeed->setText(QString::number(value));
        if (!checkBoxCyclingEnabled->isChecked()) {
            checkBoxCyclingEnabled->setChecked(true);
            cyclingClicked();
        }
    });
    connect(checkBoxMultiShade, &QCheckBox::clicked, this,
            [this] { FGradientToEdit->multiShadeEnabled = checkBoxMultiShade->isChecked(); });
    connect(comboBoxPreviewOrientation, &QComboBox::currentIndexChanged, this, [this] { updateGradientPreview(); });
    connect(checkBoxUsePattern, &QCheckBox::clicked, this, [this] { updateGradientPreview(); });
    connect(spinEditHalftoneSpread, &QSpinBox::valueChanged, this, [this] {
        updatePatternPreview();
        updateGradientPreview();
    });
    connect(spinEditFixedPatternSpace, &QSpinBox::valueChanged, this, [this] { updateGradientPreview(); });
    // Reacts to user clicks alone. The enabled states are therefore set once more by hand after
    // the settings have been loaded.
    connect(checkBoxFitPattern, &QCheckBox::clicked, this, [this, spaceCaption] {
        spaceCaption->setEnabled(checkBoxFitPattern->isChecked());
        spinEditFixedPatternSpace->setEnabled(checkBoxFitPattern->isChecked());
        updateGradientPreview();
    });
    connect(btnSelectHalftonePattern, &QPushButton::clicked, this, [this] { selectHalftonePattern(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { okClicked(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    loadPreviewSettings();
    spaceCaption->setEnabled(checkBoxFitPattern->isChecked());
    spinEditFixedPatternSpace->setEnabled(checkBoxFitPattern->isChecked());
    arrangePatternOptions();
}

// Starts editing the given gradient. The pointer is kept for "Reset", for the undo step and for
// the write-back on OK, so the gradient must outlive the dialog's work. Edits go to a copy, which
// is why Cancel has nothing to restore in it.
void TDlgEditGradient::setGradient(TGradient* gradient)
{
    FGradientProvided = gradient;
    FGradientToEdit = std::make_unique<TGradient>(gradient->planeType());
    FGradientToEdit->assign(*gradient);
    FGradientToEdit->setId(gradient->id());
    // The row works directly on the copy, so it has to be made anew whenever the copy is replaced.
    FRow = std::make_unique<TGradientSlotRow>(*FGradientToEdit);
    editTitle->setText(gradient->title);
    {
        // Unblocked, a changed speed would tick the cycling box through the valueChanged handler,
        // even for a gradient not marked for cycling.
        const QSignalBlocker blocker(speedScrollbar);
        speedScrollbar->setValue(FGradientToEdit->speed);
    }
    labelCycleSpeed->setText(QString::number(FGradientToEdit->speed));
    checkBoxMultiShade->setChecked(FGradientToEdit->multiShadeEnabled);
    checkBoxCyclingEnabled->setChecked(FGradientToEdit->cycleEnabled);
    // Multi shade, sorting and palette editing are not offered for alpha gradients. The palette
    // button also needs a project, and is enabled only if an editor is installed by now.
    const bool alpha = gradient->planeType() == fctAlpha;
    checkBoxMultiShade->setVisible(!alpha);
    for (QAction* action : popupMenuFunctions->actions())
        if (action->menu() && action->menu()->objectName() == QStringLiteral("miSort"))
            action->setVisible(!alpha);
    btnEditPalette->setVisible(!alpha && FProject != nullptr);
    btnEditPalette->setEnabled(bool(PaletteEditor()));
    // The first slot becomes cursor and selection; an empty gradient gets -1, meaning no cursor.
    FRow->setCursor(FGradientToEdit->getLength() > 0 ? 0 : -1);
    FRow->selectCursor();
    FGradientToEdit->update(getColorTable());
}

int TDlgEditGradient::execute()
{
    return exec();
}

// Draws shapes and previews for the first time, from the sizes the layout has given the controls.
// setGradient must have run, since the row and the copy are used here without a null check.
void TDlgEditGradient::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    editTitle->setFocus();
    // A gradient marked for cycling that is no range loses the mark, with the message.
    if (checkBoxCyclingEnabled->isChecked())
        cyclingClicked();
    updateSlotShapes();
    updateGradientPreview();
    updatePatternPreview();
}

void TDlgEditGradient::resizeEvent(QResizeEvent* event)
{
    TBaseDialog::resizeEvent(event);
    // A resize can arrive before setGradient has made the row, and there is nothing to draw then.
    if (FRow) {
        updateSlotShapes();
        updateGradientPreview();
    }
}

// The palette the slot indexes refer to: that of the project's active frame on the gradient's
// plane, or the dialog's own table when project, gradient or frame is missing. With a frame the
// answer refers to its live table, so copy it before changing anything, as editSlotColor does.
const TRGBTable8& TDlgEditGradient::getColorTable() const
{
    if (FProject && FGradientToEdit)
        if (const TFrame* frame = FProject->getFramePlane(FProject->getActiveFrameIndex(), FGradientToEdit->planeType()))
            return *frame->getRgbTablePtr();
    return FRGBTable;
}

// To be called after each change to the slots or the palette. The update comes first, because
// shapes and preview draw from its results.
void TDlgEditGradient::recalculate()
{
    FGradientToEdit->update(getColorTable());
    updateSlotShapes();
    updateGradientPreview();
}

// Position of the shape in the row, counted from 0, or -1 for a shape that is not in the list.
int32_t TDlgEditGradient::shapeIndex(const TGradientSlotShape* shape) const
{
    const auto it = std::find(FSlotShapes.begin(), FSlotShapes.end(), shape);
    return it == FSlotShapes.end() ? -1 : static_cast<int32_t>(it - FSlotShapes.begin());
}

// Brings the widgets in line with the slot row: the number of shapes, their slots, selection,
// cursor and places, then the labels below. Shapes hold bare slot pointers, so this must run after
// slots were added, removed or replaced.
void TDlgEditGradient::updateSlotShapes()
{
    const int32_t count = FRow->shapeCount();
    // Shapes are reused in row order; the spare ones go.
    while (static_cast<int32_t>(FSlotShapes.size()) > count) {
        delete FSlotShapes.back();
        FSlotShapes.pop_back();
    }
    while (static_cast<int32_t>(FSlotShapes.size()) < count) {
        auto* shape = new TGradientSlotShape(panelSlotShapes);
        shape->onPress = [this](TGradientSlotShape* s, QMouseEvent* e) { shapePressed(s, e); };
        shape->onMove = [this](TGradientSlotShape* s, QMouseEvent* e) { shapeMoved(s, e); };
        shape->onRelease = [this](TGradientSlotShape* s, QMouseEvent* e) { shapeReleased(s, e); };
        shape->onDoubleClick = [this](TGradientSlotShape*) { editSlotColor(); };
        shape->onLeave = [this](TGradientSlotShape*) {
            labelSlotData->clear();
            labelSlotData->hide();
        };
        shape->show();
        FSlotShapes.push_back(shape);
    }
    // Two pixels are taken off each dimension for a one-pixel margin around the row. With shapes
    // 20 wide, shape 3 starts at 20 * 3 + 1 = 61.
    const int32_t width = TGradientSlotRow::shapeWidth(panelSlotShapes->width() - 2, count);
    const int32_t height = panelSlotShapes->height() - 2;
    for (int32_t i = 0; i < count; ++i) {
        TGradientSlotShape* shape = FSlotShapes[static_cast<size_t>(i)];
        shape->gradientSlot = FRow->slotOfShape(i);
        shape->selected = FRow->isSelected(i);
        shape->render(width * i + 1, 1, width, height, i == FRow->cursor());
    }
    // These two labels serve as indicators: enabled when the property holds, greyed out when it
    // does not.
    labelLinearRange->setEnabled(FGradientToEdit->isRangeGradient());
    labelDistinctEntries->setEnabled(FGradientToEdit->hasDistinctEntries());
    labelDuplicateColorsWarning->setVisible(!FGradientToEdit->hasDistinctEntries());
    labelEntriesCount->setText(QStringLiteral("(%1)").arg(FGradientToEdit->getLength()));
}

// Passes the click with Shift and Ctrl to the row, which handles cursor and selection, and arms a
// possible drag. Both drag fields are reset first, so nothing is left over from an earlier press.
void TDlgEditGradient::shapePressed(TGradientSlotShape* shape, QMouseEvent* event)
{
    const int32_t index = shapeIndex(shape);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    FRow->press(index, modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    FMouseStartDragX = -1;
    FDraggedShape = -1;
    // Only a plain left press can start a drag; with Shift or Ctrl held the click is a matter of
    // selection. The position is relative to the shape, as is the one shapeMoved compares it with.
    if (event->button() == Qt::LeftButton && !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        FMouseStartDragX = static_cast<int32_t>(event->position().x());
    updateSlotShapes();
}

// Shows the data of the slot under the mouse and turns an armed press into a drag once the mouse
// has gone far enough sideways.
void TDlgEditGradient::shapeMoved(TGradientSlotShape* shape, QMouseEvent* event)
{
    const TGradientSlot* slot = shape->gradientSlot;
    if (slot && slot->isKeyIndex && !slot->isHiddenSlot()) {
        const TRGBTableEntry& color = slot->colorFromPalette;
        // Slot 3 on palette entry 17 with the colour 255, 128, 0 reads "#3 : 17/255,128,0
        // #FF8000". Each hex part is padded to two digits, otherwise the 0 would shorten the code.
        labelSlotData->setText(QStringLiteral("#%1 : %2/%3,%4,%5 #%6")
                                   .arg(slot->slotIndex)
                                   .arg(slot->paletteIndex)
                                   .arg(color.red)
                                   .arg(color.green)
                                   .arg(color.blue)
                                   .arg(QStringLiteral("%1%2%3")
                                            .arg(color.red, 2, 16, QLatin1Char('0'))
                                            .arg(color.green, 2, 16, QLatin1Char('0'))
                                            .arg(color.blue, 2, 16, QLatin1Char('0'))
                                            .toUpper()));
    } else {
        labelSlotData->clear();
    }
    labelSlotData->show();
    if ((event->buttons() & Qt::LeftButton) && FMouseStartDragX >= 0
        && std::abs(static_cast<int32_t>(event->position().x()) - FMouseStartDragX) > DragThreshold) {
        // Disarms the press so the drag starts once. The source is remembered as a row position,
        // which is what dropShape expects.
        FMouseStartDragX = -1;
        FDraggedShape = shapeIndex(shape);
    }
}

void TDlgEditGradient::shapeReleased(TGradientSlotShape* shape, QMouseEvent* event)
{
    // Both fields are cleared before the drop, so the drag is over whatever the outcome. Without a
    // started drag, source is -1 and the release does nothing.
    FMouseStartDragX = -1;
    const int32_t source = FDraggedShape;
    FDraggedShape = -1;
    if (source < 0)
        return;
    // The press grabbed the mouse: find the shape under the release point.
    const QPoint at = panelSlotShapes->mapFromGlobal(shape->mapToGlobal(event->position().toPoint()));
    const auto* target = qobject_cast<TGradientSlotShape*>(panelSlotShapes->childAt(at));
    // A release outside the shapes finds no target and leaves the row as it is.
    if (target)
        dropShape(source, shapeIndex(target));
}

void TDlgEditGradient::dropShape(int32_t source, int32_t target)
{
    if (FRow->drop(source, target))
        recalculate();
}

// Adds colours picked by the user to the row. A range gradient passes its first and last palette
// index as a starting selection, for example 16 and 31; otherwise both stay -1. A cancelled or
// empty pick changes nothing.
void TDlgEditGradient::defineColors()
{
    int32_t rangeStart = -1;
    int32_t rangeEnd = -1;
    if (FGradientToEdit->isRangeGradient() && !FGradientToEdit->isEmpty()) {
        rangeStart = FGradientToEdit->getFirstSlot()->paletteIndex;
        rangeEnd = FGradientToEdit->getLastSlot()->paletteIndex;
    }
    const std::optional<TPickedGradientColors> picked =
        ColorsPicker() ? ColorsPicker()(btAddPaletteColors, getColorTable(), FGradientToEdit->planeType(), rangeStart,
                                        rangeEnd)
                       : PickOneEntry(btAddPaletteColors, getColorTable(), rangeStart);
    if (!picked || picked->indexes.empty())
        return;
    FRow->insertColors(picked->indexes, picked->replaceSelected);
    recalculate();
}

// Changes the palette colour behind the slot at the cursor, so other users of that palette entry
// change with it. It needs a project and an indexed-colour gradient, and skips hidden slots and
// slots without a palette index.
void TDlgEditGradient::editSlotColor()
{
    if (!FProject || FGradientToEdit->planeType() != fctIndexedColor || !FRow->hasCursor())
        return;
    const TGradientSlot* slot = FRow->slotOfShape(FRow->cursor());
    if (!slot || slot->isHiddenSlot() || slot->paletteIndex < 0)
        return;
    const TRGBTableEntry& color = getColorTable()[static_cast<size_t>(slot->paletteIndex)];
    // Red goes into the high byte and blue into the low one: 255, 128, 0 becomes 0xFF8000. The
    // unpacking below must keep that order.
    uint32_t rgb = (uint32_t{color.red} << 16) | (uint32_t{color.green} << 8) | color.blue;
    if (!TColorDialogUtil::selectColor(rgb))
        return;
    TProjectLayer* layer = FProject->layerStack()->activeLayer();
    const QString layerId = layer ? layer->id() : QString();
    const int32_t frame = FProject->getActiveFrameIndex();
    // Saved before setColorPalette, so that the undo step holds the old colours.
    TOperationUtil::savePaletteOperation(*FProject, layerId, frame, false);
    // A copy, because the live table must stay unchanged until setColorPalette takes the whole new
    // one.
    TRGBTable8 table = getColorTable();
    TRGBTableEntry& entry = table[static_cast<size_t>(slot->paletteIndex)];
    entry.red = static_cast<uint8_t>(rgb >> 16);
    // The cast keeps just the low byte: 0xFF8000 >> 8 is 0xFF80, which leaves 0x80 for green.
    entry.green = static_cast<uint8_t>(rgb >> 8);
    entry.blue = static_cast<uint8_t>(rgb);
    FProject->setColorPalette(layerId, frame, table, fpsBackupCurrent);
    recalculate();
}

// Applies the state of the cycling box to the copy. If the gradient may not cycle, the user gets a
// message and the box is cleared first, so that cycleEnabled ends up false.
void TDlgEditGradient::cyclingClicked()
{
    if (checkBoxCyclingEnabled->isChecked() && !GradientRules::cyclingAllowed(*FGradientToEdit)) {
        ShowError("STRING_CONST.gradient.colorCyclingRequiresRangeGradient");
        const QSignalBlocker blocker(checkBoxCyclingEnabled);
        checkBoxCyclingEnabled->setChecked(false);
    }
    FGradientToEdit->cycleEnabled = checkBoxCyclingEnabled->isChecked();
}

void TDlgEditGradient::sortBy(int32_t sorter)
{
    // Refused while the gradient has auto slots; they can be turned into fixed ones with "Fixate
    // Auto Slots" first.
    if (FGradientToEdit->hasAutoSlots()) {
        ShowError("STRING_CONST.gradient.sortingNotPossibleWithAutoSlots");
        return;
    }
    TColorSorterByBrightness brightness;
    TColorSorterByHue hue;
    TColorSorterBySaturation saturation;
    TColorSorterByColor byColor;
    TColorSorter* const sorters[] = {&brightness, &hue, &saturation, &byColor};
    FGradientToEdit->sort(*sorters[sorter]);
    recalculate();
}

// Does nothing before setGradient, because the orientation and pattern controls exist earlier than
// the gradient.
void TDlgEditGradient::updateGradientPreview()
{
    if (!FGradientToEdit)
        return;
    THalftonePattern& pattern = FHalftonePattern->pattern();
    // The spin box holds percent, the pattern a fraction: 25 becomes 0.25.
    pattern.setSpread(spinEditHalftoneSpread->value() / 100.0);
    const TPatternOrientation orientation = comboBoxPreviewOrientation->currentIndex() == 1 ? pdVertical : pdHorizontal;
    const QSize size = imageFinalGradient->size();
    if (checkBoxUsePattern->isChecked())
        TGradientPreviewRenderer::renderPreview(FPreviewImage, size, *FGradientToEdit, &pattern, orientation,
                                                pixelSize * 2, checkBoxFitPattern->isChecked(),
                                                spinEditFixedPatternSpace->value());
    else
        TGradientPreviewRenderer::printFlatPreview(FPreviewImage, size, *FGradientToEdit, orientation);
    imageFinalGradient->setPixmap(QPixmap::fromImage(FPreviewImage));
}

void TDlgEditGradient::updatePatternPreview()
{
    THalftonePatternSlotRenderer::renderPreview(FPatternImage, imagePatternPreview->size(), FHalftonePattern->pattern(),
                                                pixelSize, 2);
    imagePatternPreview->setPixmap(QPixmap::fromImage(FPatternImage));
}

// Shows the options that suit the pattern and sizes its preview. A fixed pattern that is not empty
// gets the fit and space controls, any other the spread control.
void TDlgEditGradient::arrangePatternOptions()
{
    THalftonePattern& pattern = FHalftonePattern->pattern();
    const bool fixed = pattern.patternType() == ptFixed && !pattern.isEmpty();
    panelRepeatingPatternOptions->setVisible(!fixed);
    panelFixedPatternOptions->setVisible(fixed);
    if (fixed)
        imagePatternPreview->setFixedSize(std::min(256, pattern.width() * 2 * pixelSize.x()),
                                          std::min(128, pattern.height() * 2 * pixelSize.y()));
    else
        imagePatternPreview->setFixedSize(256, 48);
}

void TDlgEditGradient::selectHalftonePattern()
{
    TDlgHalftonePatternManagement dialog(this);
    dialog.pixelSize = pixelSize;
    THalftonePatternManager* manager = HalftonePatternManager();
    // The dialog's own pattern is a separate object, so the manager's matching one is looked up by
    // file name to preselect it.
    dialog.selectedHalftonePattern = manager ? manager->getPatternByFileName(FHalftonePattern->fileName()) : nullptr;
    if (dialog.execute() != mrOk || !dialog.selectedHalftonePattern)
        return;
    // Options and preview size depend on the pattern type, so they are arranged before the
    // previews are drawn.
    FHalftonePattern->assign(dialog.selectedHalftonePattern);
    arrangePatternOptions();
    updatePatternPreview();
    updateGradientPreview();
}

// Checks the rules, then writes the copy back to the caller's gradient. A broken multi shade rule
// stops here with a message and keeps the dialog open; a broken cycling rule just clears the mark
// and goes on.
void TDlgEditGradient::okClicked()
{
    if (checkBoxMultiShade->isChecked() && !GradientRules::multiShadeAllowed(*FGradientToEdit)) {
        ShowError("STRING_CONST.gradient.shadePaintModeRequiresUniqueSlots");
        return;
    }
    if (checkBoxCyclingEnabled->isChecked() && !GradientRules::cyclingAllowed(*FGradientToEdit)) {
        const QSignalBlocker blocker(checkBoxCyclingEnabled);
        checkBoxCyclingEnabled->setChecked(false);
        FGradientToEdit->cycleEnabled = false;
    }
    // The undo step must be recorded while FGradientProvided still has its old content, so this
    // stays ahead of the assign below.
    if (FStoreUndoData && FProject)
        if (TGradientCollection* gradients = FProject->gradients(FGradientToEdit->planeType()))
            TGradientListActions(*gradients, TOperationHistory::of(*FProject), nullptr)
                .recordModification(*FGradientProvided);
    FGradientToEdit->title = editTitle->text();
    FGradientProvided->assign(*FGradientToEdit);
    // Comes after the write-back, so the tile map engine forwards the gradients with the new
    // content.
    if (FProject && FProject->isTileMappingEnabled())
        if (TTileMapEngine* engine = TTileMapEngine::of(*FProject))
            engine->forwardGradients();
    done(mrOk);
}

// Reads the preview options, with defaults for values not stored yet. It runs before a gradient is
// set, from createControls.
void TDlgEditGradient::loadPreviewSettings()
{
    const TRegIniFile reg(SettingsKey());
    FHalftonePattern->setFileName(
        reg.ReadString(SettingsSection, QStringLiteral("halftonePatternFileName"), GetDefaultHalftonePatternFile()));
    if (const THalftonePatternManager* manager = HalftonePatternManager())
        FHalftonePattern->assign(manager->getPatternByFileName(FHalftonePattern->fileName()));
    // These three controls are already connected to the preview methods. Blocking their signals
    // keeps the previews from being drawn half-way through loading; showEvent draws them later.
    const QSignalBlocker spread(spinEditHalftoneSpread);
    const QSignalBlocker orientation(comboBoxPreviewOrientation);
    const QSignalBlocker space(spinEditFixedPatternSpace);
    spinEditHalftoneSpread->setValue(reg.ReadInteger(SettingsSection, QStringLiteral("halftonePatternSpread"), 100));
    comboBoxPreviewOrientation->setCurrentIndex(
        std::clamp(reg.ReadInteger(SettingsSection, QStringLiteral("previewOrientation"), 0), 0, 1));
    checkBoxUsePattern->setChecked(reg.ReadBool(SettingsSection, QStringLiteral("enablePattern"), false));
    checkBoxFitPattern->setChecked(reg.ReadBool(SettingsSection, QStringLiteral("fitPattern"), false));
    spinEditFixedPatternSpace->setValue(reg.ReadInteger(SettingsSection, QStringLiteral("fixedPatternSpace"), 4));
}

// Writes the options under the same names that loadPreviewSettings reads, so a renamed key must
// change in both. The pattern is stored as its file name, not its content.
void TDlgEditGradient::savePreviewSettings()
{
    TRegIniFile reg(SettingsKey());
    reg.WriteString(SettingsSection, QStringLiteral("halftonePatternFileName"), FHalftonePattern->fileName());
    reg.WriteInteger(SettingsSection, QStringLiteral("halftonePatternSpread"), spinEditHalftoneSpread->value());
    reg.WriteInteger(SettingsSection, QStringLiteral("previewOrientation"), comboBoxPreviewOrientation->currentIndex());
    reg.WriteBool(SettingsSection, QStringLiteral("enablePattern"), checkBoxUsePattern->isChecked());
    reg.WriteBool(SettingsSection, QStringLiteral("fitPattern"), checkBoxFitPattern->isChecked());
    reg.WriteInteger(SettingsSection, QStringLiteral("fixedPatternSpace"), spinEditFixedPatternSpace->value());
    reg.UpdateFile();
}
