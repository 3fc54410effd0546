/*
 * Lets the user edit the pattern repeat, shift and repeat grid settings of one project and shows
 * the result in a small picture. The constructor builds the controls, connects them and then fills
 * them from the project; from there each change of a repeat, shift or colour control ends in
 * drawPreview. The preview and OK both read the controls through getSettingsFromControls, so they
 * work from the same values. The project is only read until OkBtnClick writes to it, which is why
 * Cancel has nothing to undo. FLoading holds back the preview while the controls are half filled.
 */
#include "ui/dialogs/dlg_pattern_draw_settings.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "base/pixel_types.h"
#include "canvas/grid_renderer.h"
#include "core/message_dialog_types.h"
#include "model/project/grid_settings.h"
#include "model/project/project.h"
#include "ui/common/color_dialog_util.h"
#include "ui/dialogs/pattern_repeat_limits.h"
#include "ui/dialogs/sheet_dialog_parts.h"

namespace {

// Grid colours carry red in the low byte.
QColor GridQColor(uint32_t color)
{
    // For example 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. The top byte is ignored and
    // the colour is opaque.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The repeat grid shares its recent picks with the rulers.
uint32_t EditWithColorDialog(uint32_t color)
{
    // QColor::rgb() has red in the high byte, the reverse of the grid order, so grid red 0x0000FF
    // goes to the dialog as 0xFF0000. The mask drops the alpha byte.
    uint32_t rgb = GridQColor(color).rgb() & 0xFFFFFFu;
    if (!TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.rulers")))
        return color;
    const QColor chosen = QColor::fromRgb(rgb);
    // Turns the bytes back into grid order; the top byte of the result is zero.
    return static_cast<uint32_t>(chosen.red()) | (static_cast<uint32_t>(chosen.green()) << 8) |
           (static_cast<uint32_t>(chosen.blue()) << 16);
}

} // namespace

// The signals are connected before the values are loaded, so loadFromProject has to guard against
// its own changes. The default colour editor opens the colour dialog; setColorEditor can replace
// it.
TDlgPatternDrawSettings::TDlgPatternDrawSettings(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FProject(project), FColorEditor(EditWithColorDialog)
{
    setObjectName(QStringLiteral("DlgPatternDrawSettings"));
    setWindowTitle(QStringLiteral("Pattern Draw Settings"));
    auto* layout = new QVBoxLayout(this);

    auto* GroupBox1 = new QGroupBox(QStringLiteral("Number of Repeats"), this);
    auto* repeats = new QGridLayout(GroupBox1);
    SpinEditHorizontalRepeat = NamedSpinEdit(this, "SpinEditHorizontalRepeat", 1, MaxPatternRepeats, 2);
    SpinEditVerticalRepeat = NamedSpinEdit(this, "SpinEditVerticalRepeat", 1, MaxPatternRepeats, 2);
    LabelPreviewSize = NamedLabel(this, "LabelPreviewSize", QString());
    repeats->addWidget(new QLabel(QStringLiteral("Horizontal"), GroupBox1), 0, 0);
    repeats->addWidget(SpinEditHorizontalRepeat, 0, 1);
    repeats->addWidget(new QLabel(QStringLiteral("Vertical"), GroupBox1), 1, 0);
    repeats->addWidget(SpinEditVerticalRepeat, 1, 1);
    repeats->addWidget(new QLabel(QStringLiteral("Workspace Size"), GroupBox1), 2, 0);
    repeats->addWidget(LabelPreviewSize, 2, 1);
    layout->addWidget(GroupBox1);

    auto* GroupBox2 = new QGroupBox(QStringLiteral("Shifting"), this);
    auto* shifting = new QGridLayout(GroupBox2);
    ComboBoxShiftMode = new QComboBox(this);
    ComboBoxShiftMode->setObjectName(QStringLiteral("ComboBoxShiftMode"));
    ComboBoxShiftMode->addItems({QStringLiteral("None"), QStringLiteral("Horizontal"), QStringLiteral("Vertical")});
    ComboBoxShiftDeltaPresets = new QComboBox(this);
    ComboBoxShiftDeltaPresets->setObjectName(QStringLiteral("ComboBoxShiftDeltaPresets"));
    // Entry 0 means a free pixel value. The enabling rules in applyShiftMode and applyRelation
    // test for index 0, so it has to stay first.
    ComboBoxShiftDeltaPresets->addItem(QStringLiteral("Individual:"));
    // Entries 1 to 7 read 1/2 to 1/8: the index is the divider less one.
    for (int divider = 2; divider <= 8; ++divider)
        ComboBoxShiftDeltaPresets->addItem(QStringLiteral("1/%1").arg(divider));
    SpinEditShiftValue = NamedSpinEdit(this, "SpinEditShiftValue", 1, 20, 1);
    shifting->addWidget(new QLabel(QStringLiteral("Mode"), GroupBox2), 0, 0);
    shifting->addWidget(ComboBoxShiftMode, 0, 1, 1, 2);
    shifting->addWidget(new QLabel(QStringLiteral("Relation"), GroupBox2), 1, 0);
    shifting->addWidget(ComboBoxShiftDeltaPresets, 1, 1);
    shifting->addWidget(SpinEditShiftValue, 1, 2);
    shifting->addWidget(new QLabel(QStringLiteral("Pixels"), GroupBox2), 1, 3);
    layout->addWidget(GroupBox2);

    auto* gridRow = new QHBoxLayout();
    GridColorShape = new QToolButton(this);
    GridColorShape->setObjectName(QStringLiteral("GridColorShape"));
    GridColorShape->setToolTip(QStringLiteral("Color for Grid Lines"));
    CheckBox1ShowGrid = NamedCheckBox(this, "CheckBox1ShowGrid", QStringLiteral("Show Grid while drawing"));
    gridRow->addWidget(new QLabel(QStringLiteral("Color:"), this));
    gridRow->addWidget(GridColorShape);
    gridRow->addWidget(CheckBox1ShowGrid);
    gridRow->addStretch(1);
    layout->addLayout(gridRow);

    imagePreview = NamedLabel(this, "imagePreview", QString());
    imagePreview->setFixedSize(PreviewWidth, PreviewHeight);
    layout->addWidget(imagePreview);

    OkBtn = NamedButton(this, "OkBtn", QStringLiteral("Ok"));
    OkBtn->setDefault(true);
    Button2 = NamedButton(this, "Button2", QStringLiteral("Cancel"));
    Button2->setAutoDefault(false);
    layout->addLayout(ButtonRow(OkBtn, Button2));

    connect(SpinEditHorizontalRepeat, &QSpinBox::valueChanged, this,
            [this] { repeatChanged(SpinEditHorizontalRepeat, FProject.getWidth(true)); });
    connect(SpinEditVerticalRepeat, &QSpinBox::valueChanged, this,
            [this] { repeatChanged(SpinEditVerticalRepeat, FProject.getHeight(true)); });
    connect(ComboBoxShiftMode, &QComboBox::currentIndexChanged, this, [this] { applyShiftMode(true); });
    connect(ComboBoxShiftDeltaPresets, &QComboBox::currentIndexChanged, this, [this] { applyRelation(true); });
    connect(SpinEditShiftValue, &QSpinBox::valueChanged, this, [this] { drawPreview(); });
    connect(GridColorShape, &QToolButton::clicked, this, [this] { GridColorShapeMouseUp(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(mrCancel); });

    SpinEditHorizontalRepeat->setFocus();
    loadFromProject();
    // loadFromProject blocks the signals of the repeat fields, so repeatChanged has not set this
    // label yet.
    updateWorkspaceSizeLabel();
}

TRectangle TDlgPatternDrawSettings::previewArea() const
{
    return TRectangle::fromValues(0, 0, PreviewWidth, PreviewHeight);
}

void TDlgPatternDrawSettings::loadFromProject()
{
    FLoading = true;
    const TPatternRepeatSettings& settings = FProject.getPatternDrawProcessor()->getSettings();
    {
        // FLoading alone would not do here: repeatChanged does not test it and would limit one
        // value and write the size label while the other field is still old.
        const QSignalBlocker horizontal(SpinEditHorizontalRepeat);
        const QSignalBlocker vertical(SpinEditVerticalRepeat);
        SpinEditHorizontalRepeat->setValue(settings.patternRepeatX);
        SpinEditVerticalRepeat->setValue(settings.patternRepeatY);
    }
    ComboBoxShiftMode->setCurrentIndex(ShiftModeIndex(settings.shiftMode));
    // Called directly because setCurrentIndex sends no signal when the index stays the same. It
    // must come before the shift value is set: the field starts with a maximum of 20, and a stored
    // shift of 30 would be cut to 20.
    applyShiftMode(false);
    const int32_t relation = RelationIndexOfDivider(settings.shiftDivider);
    ComboBoxShiftDeltaPresets->setCurrentIndex(relation);
    // A relation decides the shift by itself, so the pixel field is locked and keeps its number.
    if (relation > 0)
        SpinEditShiftValue->setEnabled(false);
    else
        SpinEditShiftValue->setValue(settings.shiftValue);
    gridColor = FProject.gridSettings.patternRepeatGridColor;
    showGridColor();
    CheckBox1ShowGrid->setChecked(FProject.gridSettings.showPatternRepeatGrid);
    // Must be cleared before the call below, since drawPreview returns at once while it is set.
    FLoading = false;
    drawPreview();
}

// Runs for the user's choice and during loading. It enables the shift controls and fits the pixel
// range to the cell side along which the mode shifts.
void TDlgPatternDrawSettings::applyShiftMode(bool redraw)
{
    const int32_t mode = ComboBoxShiftMode->currentIndex();
    const bool shifting = mode != 0;
    ComboBoxShiftDeltaPresets->setEnabled(shifting);
    SpinEditShiftValue->setEnabled(shifting && ComboBoxShiftDeltaPresets->currentIndex() == 0);
    // A shift by a whole cell would land on the cells again, so the maximum is one pixel less: 31
    // for a cell 32 wide. A side of one pixel still gets 1, which keeps the range from 1 valid.
    // With no shift the last maximum stays.
    if (ShiftModeOfIndex(mode) == prsmHorizontal)
        SpinEditShiftValue->setMaximum(std::max(1, FProject.getWidth(true) - 1));
    else if (ShiftModeOfIndex(mode) == prsmVertical)
        SpinEditShiftValue->setMaximum(std::max(1, FProject.getHeight(true) - 1));
    if (redraw && !FLoading)
        drawPreview();
}

void TDlgPatternDrawSettings::applyRelation(bool redraw)
{
    SpinEditShiftValue->setEnabled(ComboBoxShiftMode->currentIndex() != 0 &&
                                   ComboBoxShiftDeltaPresets->currentIndex() == 0);
    if (redraw && !FLoading)
        drawPreview();
}

// Cuts the repeat count to what LimitedPatternRepeats allows for this cell side. The corrected
// value is set with signals blocked, so the method does not call itself; the label and preview
// then follow from the final value.
void TDlgPatternDrawSettings::repeatChanged(QSpinBox* spin, int32_t cellSize)
{
    const int32_t limited = LimitedPatternRepeats(spin->value(), cellSize);
    if (limited != spin->value()) {
        const QSignalBlocker blocker(spin);
        spin->setValue(limited);
    }
    updateWorkspaceSizeLabel();
    drawPreview();
}

void TDlgPatternDrawSettings::updateWorkspaceSizeLabel()
{
    // Widened before the multiplication, so the product is formed in 64 bits and cannot overflow
    // an int.
    const int64_t width = int64_t{FProject.getWidth(true)} * SpinEditHorizontalRepeat->value();
    const int64_t height = int64_t{FProject.getHeight(true)} * SpinEditVerticalRepeat->value();
    LabelPreviewSize->setText(QStringLiteral("%1x%2").arg(width).arg(height));
}

void TDlgPatternDrawSettings::showGridColor()
{
    QPixmap square(16, 16);
    square.fill(GridQColor(gridColor));
    GridColorShape->setIcon(QIcon(square));
}

TPatternRepeatSettings TDlgPatternDrawSettings::getSettingsFromControls() const
{
    TPatternRepeatControls controls;
    controls.repeatX = SpinEditHorizontalRepeat->value();
    controls.repeatY = SpinEditVerticalRepeat->value();
    controls.shiftModeIndex = ComboBoxShiftMode->currentIndex();
    controls.relationIndex = ComboBoxShiftDeltaPresets->currentIndex();
    controls.shiftPixels = SpinEditShiftValue->value();
    return PatternSettingsFromControls(controls);
}

// Renders the repeat grid onto a white bitmap with local settings and a local processor, so that
// trying out values leaves the project's own ones alone.
void TDlgPatternDrawSettings::drawPreview()
{
    if (FLoading)
        return;
    FScreenBitmap.resize(PreviewWidth, PreviewHeight, false);
    // One white row is built once and copied to each line, which wipes the previous preview.
    const std::vector<TPixel> white(static_cast<size_t>(PreviewWidth), TPixel::fromDword(0xFFFFFFFFu));
    for (int32_t y = 0; y < PreviewHeight; ++y)
        FScreenBitmap.setPixels(0, y, PreviewWidth, white.data());
    TGridSettings grid;
    // The ordinary grid is off and the repeat grid on whatever the check box says, so colour and
    // shift can be judged even when the grid will be hidden.
    grid.enabled = false;
    grid.showPatternRepeatGrid = true;
    grid.patternRepeatGridColor = gridColor;
    TPatternDrawProcessor processor;
    processor.setSettings(
        PreviewPatternSettings(getSettingsFromControls(), FProject.getWidth(true), FProject.getHeight(true)));
    TGridRenderer renderer(grid);
    renderer.setPatternDrawProcessor(&processor);
    // The dialog itself serves as the view: its overrides answer the preview rectangle for each
    // area and a scale of 1.
    renderer.render(FScreenBitmap, previewArea(), previewArea(), *this, true);
    // The deep copy keeps the shown picture apart from the bitmap that the next call overwrites.
    imagePreview->setPixmap(QPixmap::fromImage(FScreenBitmap.image().copy()));
}

void TDlgPatternDrawSettings::GridColorShapeMouseUp()
{
    // Calling an empty std::function throws, so without an editor the colour simply stays. The
    // choice lives in gridColor until OK.
    if (FColorEditor)
        gridColor = FColorEditor(gridColor);
    showGridColor();
    drawPreview();
}

// The one place that writes to the project. Pattern drawing goes off before the settings change;
// the grid's colour and visibility are kept in the grid settings, not in the processor, and are
// stored apart.
void TDlgPatternDrawSettings::OkBtnClick()
{
    FProject.enablePatternDrawing(false);
    FProject.getPatternDrawProcessor()->updateSettings(getSettingsFromControls(), FProject);
    FProject.gridSettings.patternRepeatGridColor = gridColor;
    FProject.gridSettings.showPatternRepeatGrid = CheckBox1ShowGrid->isChecked();
    done(mrOk);
}
