/*
 * Edits the grid layers of one project live: the controls write straight into the project's own
 * settings, and the edit handlers then redraw a small preview and ask the canvas to refresh its
 * overlays. OK therefore has nothing to copy back. A backup taken when the dialog first shows is
 * what every other way of closing restores, in done(). A list row and a layer's index in the
 * settings are the same number, so adding, deleting or moving a layer changes the vector first,
 * then rebuilds the list, selects the row and draws. FFilling silences the list's signals while
 * code changes the list, and skipCheckBoxUpdate holds back caption updates while a layer is being
 * shown.
 */
#include "ui/dialogs/dlg_drawing_grid_settings.h"

#include <QCheckBox>
#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "canvas/grid_renderer.h"
#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/color/color_table.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/global_palette.h"
#include "model/project/grid_settings.h"
#include "model/project/grid_settings_io.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "ui/common/color_dialog_util.h"

namespace {

// The section btnSaveAsDefaultClick writes the default grid settings to.
const QString PreferencesSection = QStringLiteral("Preferences");

// The parent owns the button and deletes it, so callers keep plain pointers.
QPushButton* Button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The range is set before any value arrives, so a later setValue outside it is clamped to the
// nearest end.
QSpinBox* SpinEdit(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QString::fromLatin1(name));
    spin->setRange(minimum, maximum);
    return spin;
}

// The preferences keep ARGB; screen bitmaps want the colour alone, opaque.
TPixel OpaquePixel(uint32_t argb)
{
    // Alpha is the top byte and is dropped: 0x80FF8040 gives red 255, green 128, blue 64 and alpha
    // 255.
    TPixel pixel;
    pixel.red = static_cast<uint8_t>((argb >> 16) & 0xFF);
    pixel.green = static_cast<uint8_t>((argb >> 8) & 0xFF);
    pixel.blue = static_cast<uint8_t>(argb & 0xFF);
    pixel.alpha = 255;
    return pixel;
}

// Grid colours keep red in the low byte.
QColor GridColor(uint32_t color)
{
    // The reverse of the usual RGB order: 0x0000FF is pure red here and 0xFF0000 is pure blue.
    // Bits above the low 24 are ignored.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

// The inverse of GridColor for the low 24 bits. The top byte of the result is zero, as the alpha
// of the QColor is not carried over.
uint32_t GridColorValue(const QColor& color)
{
    return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
           (static_cast<uint32_t>(color.blue()) << 16);
}

// The grid colours share their recent picks with the rulers.
uint32_t EditWithColorDialog(uint32_t color)
{
    // The colour dialog works on red in the high byte, so the value is swapped on the way in and
    // back on the way out: grid red 0x0000FF goes in as 0xFF0000. The mask removes the opaque
    // alpha that rgb() adds. When no colour is chosen the original value is returned untouched.
    uint32_t rgb = GridColor(color).rgb() & 0xFFFFFFu;
    if (!TColorDialogUtil::selectColor(rgb, QStringLiteral("colorEdit.picks.rulers")))
        return color;
    return GridColorValue(QColor::fromRgb(rgb));
}

void SendOverlayRefresh()
{
    // Without an event queue the refresh is silently skipped, so the dialog also works where no
    // queue exists.
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent event(TUiUpdateElementsSet{ueCanvasOverlaysChanged});
        queue->process(&event, false);
    }
}

// Grid layers and pattern-repeat options, not the master switch.
void CopyGridLayers(const TGridSettings& source, TGridSettings& target)
{
    // The target's layers are cleared before the source is read, so source and target must be two
    // different objects; copying settings onto themselves would lose every layer. Pointers to the
    // target's former layers dangle afterwards.
    target.showPatternRepeatGrid = source.showPatternRepeatGrid;
    target.patternRepeatGridColor = source.patternRepeatGridColor;
    target.grids.clear();
    target.grids.reserve(source.grids.size());
    for (const auto& entry : source.grids) {
        // Layers are held by unique_ptr, so each one is copied into a new object. Sharing is
        // impossible, and later edits on one side do not reach the other.
        auto copy = std::make_unique<TGridEntry>();
        copy->assign(*entry);
        target.grids.push_back(std::move(copy));
    }
}

} // namespace

void CopyGridSettings(const TGridSettings& source, TGridSettings& target)
{
    // The full copy, master switch included. Backup and restore need it because the preview turns
    // that switch on; the broadcast to other projects uses CopyGridLayers alone and leaves their
    // switch as it was.
    CopyGridLayers(source, target);
    target.enabled = source.enabled;
}

TDlgDrawingGridSettings::TDlgDrawingGridSettings(TProject& project, QWidget* parent)
    : TBaseDialog(parent), FProject(project), FColorEditor(EditWithColorDialog)
{
    setObjectName(QStringLiteral("DlgDrawingGridSettings"));
    setWindowTitle(QStringLiteral("Drawing Grid Settings"));
    auto* layout = new QGridLayout(this);

    // Left: the layers and the preview.
    auto* left = new QVBoxLayout();
    left->addWidget(new QLabel(QStringLiteral("Grid Layers"), this));
    CheckListBoxLayers = new QListWidget(this);
    CheckListBoxLayers->setObjectName(QStringLiteral("CheckListBoxLayers"));
    CheckListBoxLayers->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(CheckListBoxLayers, 1);
    auto* listButtons = new QHBoxLayout();
    // Alt+A adds a layer from the keyboard.
    btnAdd = Button(this, "btnAdd", QStringLiteral("&Add"));
    btnDelete = Button(this, "btnDelete", QStringLiteral("Delete"));
    btnUp = Button(this, "btnUp", QStringLiteral("Up"));
    BtnDown = Button(this, "BtnDown", QStringLiteral("Down"));
    for (QPushButton* button : {btnAdd, btnDelete, btnUp, BtnDown}) {
        // In a dialog an auto-default button takes over the Enter key while it has the focus.
        // Turning that off here and on the other side buttons leaves Enter to Ok.
        button->setAutoDefault(false);
        listButtons->addWidget(button);
    }
    left->addLayout(listButtons);
    left->addWidget(new QLabel(QStringLiteral("Preview"), this));
    imagePreview = new QLabel(this);
    imagePreview->setObjectName(QStringLiteral("imagePreview"));
    imagePreview->setFixedSize(PreviewSize, PreviewSize);
    left->addWidget(imagePreview);
    layout->addLayout(left, 0, 0);

    // Right: the selected layer.
    auto* group = new QGroupBox(QStringLiteral("Grid Layer Settings"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* groupLayout = new QGridLayout(group);
    int row = 0;
    groupLayout->addWidget(new QLabel(QStringLiteral("Grid Line Color"), group), row, 0);
    GridColorShape = new QToolButton(group);
    GridColorShape->setObjectName(QStringLiteral("GridColorShape"));
    GridColorShape->setToolTip(QStringLiteral("Color for Grid Lines"));
    GridColorShape->setFixedSize(16, 16);
    GridColorShape->setIconSize(QSize(16, 16));
    groupLayout->addWidget(GridColorShape, row++, 1);
    radioBoxGrid = new QRadioButton(QStringLiteral("Box Grid"), group);
    radioBoxGrid->setObjectName(QStringLiteral("radioBoxGrid"));
    groupLayout->addWidget(radioBoxGrid, row++, 0, 1, 3);
    checkBoxVerticalRule = new QCheckBox(QStringLiteral("Vertical Rules every"), group);
    checkBoxVerticalRule->setObjectName(QStringLiteral("checkBoxVerticalRule"));
    // The box sizes start at 1 because a layer's width and height must not reach zero; the zoom
    // limits below start at 0, which stands for no limit.
    spinEditBoxGridWidth = SpinEdit(group, "spinEditBoxGridWidth", 1, MaxBoxSize);
    groupLayout->addWidget(checkBoxVerticalRule, row, 0);
    groupLayout->addWidget(spinEditBoxGridWidth, row, 1);
    groupLayout->addWidget(new QLabel(QStringLiteral("Pixels"), group), row++, 2);
    checkBoxHorizontalRule = new QCheckBox(QStringLiteral("Horizontal Rules every"), group);
    checkBoxHorizontalRule->setObjectName(QStringLiteral("checkBoxHorizontalRule"));
    spinEditBoxGridHeight = SpinEdit(group, "spinEditBoxGridHeight", 1, MaxBoxSize);
    groupLayout->addWidget(checkBoxHorizontalRule, row, 0);
    groupLayout->addWidget(spinEditBoxGridHeight, row, 1);
    groupLayout->addWidget(new QLabel(QStringLiteral("Pixels"), group), row++, 2);
    btnUseBrushSizeRules = Button(group, "btnUseBrushSizeRules", QStringLiteral("Get Brush Size"));
    groupLayout->addWidget(btnUseBrushSizeRules, row++, 1, 1, 2);
    radioPatternGrid = new QRadioButton(QStringLiteral("Pattern Grid"), group);
    radioPatternGrid->setObjectName(QStringLiteral("radioPatternGrid"));
    groupLayout->addWidget(radioPatternGrid, row++, 0, 1, 3);
    imagePattern = new QLabel(group);
    imagePattern->setObjectName(QStringLiteral("imagePattern"));
    imagePattern->setFixedSize(PatternImageSize, PatternImageSize);
    groupLayout->addWidget(imagePattern, row, 0);
    btnGetPattern = Button(group, "btnGetPattern", QStringLiteral("Get from Brush"));
    groupLayout->addWidget(btnGetPattern, row++, 1, 1, 2, Qt::AlignTop);
    groupLayout->addWidget(new QLabel(QStringLiteral("Display Limit (Zoom Factor)"), group), row++, 0, 1, 3);
    spinEditZoomLimitStart = SpinEdit(group, "spinEditZoomLimitStart", 0, MaxZoomLimit);
    spinEditZoomLimitStart->setToolTip(QStringLiteral("Define Zoom Factor to start Displaying this Grid (0 = no limit)"));
    spinEditZoomLimitEnd = SpinEdit(group, "spinEditZoomLimitEnd", 0, MaxZoomLimit);
    spinEditZoomLimitEnd->setToolTip(QStringLiteral("Define Zoom Factor to end Displaying this Grid (0 = no limit)"));
    auto* limits = new QHBoxLayout();
    limits->addWidget(new QLabel(QStringLiteral("From"), group));
    limits->addWidget(spinEditZoomLimitStart);
    limits->addWidget(new QLabel(QStringLiteral("To"), group));
    limits->addWidget(spinEditZoomLimitEnd);
    groupLayout->addLayout(limits, row++, 0, 1, 3);
    for (QPushButton* button : {btnUseBrushSizeRules, btnGetPattern})
        button->setAutoDefault(false);
    layout->addWidget(group, 0, 1);

    // Bottom: defaults, broadcast, OK and Cancel.
    auto* bottom = new QHBoxLayout();
    btnSaveAsDefault = Button(this, "btnSaveAsDefault", QStringLiteral("Save as Default"));
    btnSaveAsDefault->setAutoDefault(false);
    CheckBoxUseAsGlobalDefault = new QCheckBox(QStringLiteral("Broadcast"), this);
    CheckBoxUseAsGlobalDefault->setObjectName(QStringLiteral("CheckBoxUseAsGlobalDefault"));
    CheckBoxUseAsGlobalDefault->setToolTip(QStringLiteral("Copies the current Settings to all Projecs not saved as Project File"));
    OkBtn = Button(this, "OkBtn", QStringLiteral("Ok"));
    OkBtn->setDefault(true);
    Button2 = Button(this, "Button2", QStringLiteral("Cancel"));
    Button2->setAutoDefault(false);
    bottom->addWidget(btnSaveAsDefault);
    bottom->addWidget(CheckBoxUseAsGlobalDefault);
    bottom->addStretch(1);
    bottom->addWidget(OkBtn);
    bottom->addWidget(Button2);
    layout->addLayout(bottom, 1, 0, 1, 2);

    // The preview's see-through ground uses the two colours from the preferences. They are read
    // once here, so a change of the preferences shows up in the next dialog made.
    FScreenBitmap.setTransparencyColors(OpaquePixel(Preferences.transparencyPatternColor1),
                                        OpaquePixel(Preferences.transparencyPatternColor2));
    FScreenBitmap.resize(PreviewSize, PreviewSize, true);

    // fillList and selectRow also move the current row. FFilling keeps those moves from being
    // handled as a choice by the user, since the callers show the layer and draw by themselves
    // afterwards.
    connect(CheckListBoxLayers, &QListWidget::currentRowChanged, this, [this](int) {
        if (!FFilling)
            CheckListBoxLayersClick();
    });
    // itemChanged fires for a new caption as well as for a toggled check mark. The flag lets
    // through only the changes that do not come from this class filling or renaming items.
    connect(CheckListBoxLayers, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!FFilling)
            CheckListBoxLayersClickCheck(CheckListBoxLayers->row(item));
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { btnAddClick(); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
    connect(BtnDown, &QPushButton::clicked, this, [this] { BtnDownClick(); });
    connect(GridColorShape, &QToolButton::clicked, this, [this] { GridColorShapeMouseUp(); });
    // The radio buttons and check boxes use clicked, which setChecked does not emit, so showing a
    // layer cannot trigger their handlers. The spin edits below use valueChanged, which setValue
    // does emit; showSelectedLayer has to block it, while btnUseBrushSizeRulesClick depends on it.
    connect(radioBoxGrid, &QRadioButton::clicked, this, [this] { radioBoxGridClick(); });
    connect(radioPatternGrid, &QRadioButton::clicked, this, [this] { radioPatternGridClick(); });
    connect(checkBoxHorizontalRule, &QCheckBox::clicked, this, [this] { checkBoxHorizontalRuleClick(); });
    connect(checkBoxVerticalRule, &QCheckBox::clicked, this, [this] { checkBoxVerticalRuleClick(); });
    connect(spinEditBoxGridWidth, &QSpinBox::valueChanged, this, [this] { spinEditBoxGridWidthChange(); });
    connect(spinEditBoxGridHeight, &QSpinBox::valueChanged, this, [this] { spinEditBoxGridHeightChange(); });
    connect(spinEditZoomLimitStart, &QSpinBox::valueChanged, this, [this] { spinEditZoomLimitStartChange(); });
    connect(spinEditZoomLimitEnd, &QSpinBox::valueChanged, this, [this] { spinEditZoomLimitEndChange(); });
    connect(btnUseBrushSizeRules, &QPushButton::clicked, this, [this] { btnUseBrushSizeRulesClick(); });
    connect(btnGetPattern, &QPushButton::clicked, this, [this] { btnGetPatternClick(); });
    connect(btnSaveAsDefault, &QPushButton::clicked, this, [this] { btnSaveAsDefaultClick(); });
    connect(OkBtn, &QPushButton::clicked, this, [this] { accept(); });
    connect(Button2, &QPushButton::clicked, this, [this] { reject(); });
    // These four controls make sense for a box grid only, so eventFilter switches the layer to
    // that mode as soon as one of them gets the focus.
    for (QWidget* boxControl : std::initializer_list<QWidget*>{checkBoxHorizontalRule, checkBoxVerticalRule,
                                                               spinEditBoxGridWidth, spinEditBoxGridHeight})
        boxControl->installEventFilter(this);
    CheckListBoxLayers->setFocus();
    FormCreate();
}

TDlgDrawingGridSettings::~TDlgDrawingGridSettings() = default;

TRectangle TDlgDrawingGridSettings::previewArea() const
{
    return TRectangle::fromValues(0, 0, FScreenBitmap.getWidth(), FScreenBitmap.getHeight());
}

TGridSettings& TDlgDrawingGridSettings::settings() const
{
    // The live settings of the project, not a copy. The method is const but hands out a changeable
    // reference, as constness of the dialog does not extend to the object FProject refers to.
    return FProject.gridSettings;
}

QString TDlgDrawingGridSettings::layerCaption(const TGridEntry& entry)
{
    // Built from mode, size and colour, so only edits of these need refreshCaption. A box layer of
    // 8 by 16 with colour 0x0000FF ends in " 8x16; #FF0000".
    QString caption;
    if (entry.mode == grPattern)
        caption = GetText(QStringLiteral("STRING_CONST.drawGrid.mode.pattern")) +
                  QStringLiteral(" X=%1; Y=%2").arg(entry.patternWidth).arg(entry.patternHeight);
    else
        caption = GetText(QStringLiteral("STRING_CONST.drawGrid.mode.box")) +
                  QStringLiteral(" %1x%2").arg(entry.boxWidth).arg(entry.boxHeight);
    const QColor color = GridColor(entry.color);
    // Each part is padded to two hex digits, so green 10 becomes 0A. toUpper binds to this last
    // piece alone and leaves the translated mode name in its own case.
    return caption + QStringLiteral("; #%1%2%3")
                         .arg(color.red(), 2, 16, QLatin1Char('0'))
                         .arg(color.green(), 2, 16, QLatin1Char('0'))
                         .arg(color.blue(), 2, 16, QLatin1Char('0'))
                         .toUpper();
}

TGridEntry* TDlgDrawingGridSettings::selectedLayer() const
{
    // The row is -1 when nothing is selected. Rows from MaxGridLayers on count as no selection
    // too, even if the settings hold that many layers. The returned pointer survives adding and
    // moving layers, because the vector holds them by pointer, but not deleting that layer or
    // copying other settings over these. The handlers rely on the null result to do nothing.
    const int row = CheckListBoxLayers->currentRow();
    if (row < 0 || row >= MaxGridLayers || row >= static_cast<int>(settings().grids.size()))
        return nullptr;
    return settings().grids[static_cast<size_t>(row)].get();
}

void TDlgDrawingGridSettings::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // Hiding and showing again must not replace the backup, or Cancel would restore a half-edited
    // state.
    if (gridSettingsBackup != nullptr)
        return;
    // The backup has to come before drawPreview, which switches the grids on. Taken later, it
    // would record them as enabled and Cancel could not bring back a switched-off grid.
    gridSettingsBackup = std::make_unique<TGridSettings>();
    CopyGridSettings(settings(), *gridSettingsBackup);
    fillList();
    showSelectedLayer();
    drawPreview();
}

bool TDlgDrawingGridSettings::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed and goes on to the base class, so the control still receives its
    // focus. Merely tabbing into a box control is enough to change the mode of a pattern layer;
    // its pattern data stays in place.
    if (event->type() == QEvent::FocusIn)
        makeSelectedLayerBoxGrid();
    return TBaseDialog::eventFilter(watched, event);
}

void TDlgDrawingGridSettings::fillList()
{
    // Adding items, setting check marks and clearing all emit list signals. The flag stays up for
    // the whole rebuild, so none of them writes back into the layers being read.
    FFilling = true;
    CheckListBoxLayers->clear();
    for (const auto& entry : settings().grids) {
        // Passing the list to the constructor appends the item and hands over its ownership.
        auto* item = new QListWidgetItem(layerCaption(*entry), CheckListBoxLayers);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(entry->enabled ? Qt::Checked : Qt::Unchecked);
    }
    // Set explicitly, "no row" keeps the list from taking the first one on focus.
    CheckListBoxLayers->setCurrentIndex(QModelIndex());
    FFilling = false;
}

void TDlgDrawingGridSettings::selectRow(int row)
{
    // The row signal is suppressed and the layer shown explicitly, which also works when the row
    // number stays the same and no signal would come. The caller still has to draw the preview.
    FFilling = true;
    CheckListBoxLayers->setCurrentRow(row);
    FFilling = false;
    skipCheckBoxUpdate = true;
    showSelectedLayer();
    skipCheckBoxUpdate = false;
}

void TDlgDrawingGridSettings::showSelectedLayer()
{
    // Without a layer the controls are disabled but keep their last values, and drawPattern gets
    // null and paints a plain white image.
    const TGridEntry* entry = selectedLayer();
    for (QWidget* control : std::initializer_list<QWidget*>{
             radioBoxGrid, radioPatternGrid, checkBoxHorizontalRule, checkBoxVerticalRule, spinEditBoxGridWidth,
             spinEditBoxGridHeight, btnUseBrushSizeRules, btnGetPattern, spinEditZoomLimitStart, spinEditZoomLimitEnd})
        control->setEnabled(entry != nullptr);
    if (entry != nullptr) {
        // Showing is no edit: a size the spin edit cannot show stays in the layer.
        const QSignalBlocker blockWidth(spinEditBoxGridWidth);
        const QSignalBlocker blockHeight(spinEditBoxGridHeight);
        const QSignalBlocker blockStart(spinEditZoomLimitStart);
        const QSignalBlocker blockEnd(spinEditZoomLimitEnd);
        const TGridEntryMode mode = entry->mode;
        // Neither radio is checked for a single rule.
        for (QRadioButton* radio : {radioBoxGrid, radioPatternGrid}) {
            // An auto-exclusive radio button that is checked refuses to be unchecked from code.
            // Exclusiveness is lifted for the moment of the change, so that a mode that is neither
            // box nor pattern can clear both.
            radio->setAutoExclusive(false);
            radio->setChecked(radio == radioBoxGrid ? mode == grBox : mode == grPattern);
            radio->setAutoExclusive(true);
        }
        checkBoxHorizontalRule->setChecked(entry->horizontalRule);
        checkBoxVerticalRule->setChecked(entry->verticalRule);
        spinEditBoxGridWidth->setValue(entry->boxWidth);
        spinEditBoxGridHeight->setValue(entry->boxHeight);
        spinEditZoomLimitStart->setValue(entry->zoomStartLimit);
        spinEditZoomLimitEnd->setValue(entry->zoomEndLimit);
        showColor(entry->color);
    }
    drawPattern(entry);
}

void TDlgDrawingGridSettings::showColor(uint32_t color)
{
    QPixmap square(16, 16);
    square.fill(GridColor(color));
    GridColorShape->setIcon(QIcon(square));
}

void TDlgDrawingGridSettings::drawPattern(const TGridEntry* entry)
{
    QImage image(PatternImageSize, PatternImageSize, QImage::Format_ARGB32);
    image.fill(Qt::white);
    if (entry != nullptr && entry->mode == grPattern) {
        // The cells hold colour indexes, not colours, so the same pattern looks different under
        // another active colour table. Without a table the index itself is shown as a grey level:
        // 200 gives (200, 200, 200).
        const TColorTable* table = GetActiveColorTable();
        // A pattern wider or higher than the image is cut at its edges.
        const int width = std::min(entry->patternWidth, PatternImageSize);
        const int height = std::min(entry->patternHeight, PatternImageSize);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The row stride is the pattern's own width, not the width cut to the image, or a
                // wide pattern would be sheared. With a pattern 5 wide, pixel (2, 3) is cell 2 + 3
                // * 5 = 17. Cells beyond the fixed array are left white.
                const int index = x + y * entry->patternWidth;
                if (index >= TGridEntry::PatternCapacity)
                    continue;
                const uint8_t colorIndex = entry->pattern[static_cast<size_t>(index)];
                if (table != nullptr) {
                    const TRGBTableEntry& color = table->rgbTable()[colorIndex];
                    image.setPixel(x, y, qRgb(color.red, color.green, color.blue));
                } else {
                    image.setPixel(x, y, qRgb(colorIndex, colorIndex, colorIndex));
                }
            }
    }
    imagePattern->setPixmap(QPixmap::fromImage(image));
}

void TDlgDrawingGridSettings::refreshCaption()
{
    const TGridEntry* entry = selectedLayer();
    // While a layer is only being shown its caption is already right, so nothing is rewritten.
    if (skipCheckBoxUpdate || entry == nullptr)
        return;
    if (QListWidgetItem* item = CheckListBoxLayers->currentItem()) {
        // setText emits itemChanged, which would otherwise be handled as a toggled check mark and
        // start another redraw.
        FFilling = true;
        item->setText(layerCaption(*entry));
        FFilling = false;
    }
}

void TDlgDrawingGridSettings::drawPreview()
{
    FScreenBitmap.resize(PreviewSize, PreviewSize, false);
    const int32_t width = FScreenBitmap.getWidth();
    const int32_t height = FScreenBitmap.getHeight();
    // One row buffer is reused for all lines; every pixel of it is overwritten before it is
    // stored.
    std::vector<TPixel> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            TPixel& pixel = row[static_cast<size_t>(x)];
            // A colour gradient as ground: green grows downwards, blue to the right and red
            // towards the lower right corner. Multiplying before dividing matters in integers, as
            // y / height alone would be 0 everywhere. In a bitmap of 100 by 100 the pixel (50, 50)
            // gets red 63, green 127 and blue 127.
            pixel.red = static_cast<uint8_t>(x * y * 255 / (width * height));
            pixel.green = static_cast<uint8_t>(y * 255 / height);
            pixel.blue = static_cast<uint8_t>(x * 255 / width);
            // Zero alpha marks the ground as see-through, so that the transparency pattern applied
            // after the grid lines has something to fill.
            pixel.alpha = 0;
        }
        FScreenBitmap.setPixels(0, y, width, row.data());
    }
    // The canvas shows the grids while the dialog is open.
    settings().enabled = true;
    TGridRenderer(FProject).render(FScreenBitmap, previewArea(), previewArea(), *this, false);
    // The see-through ground shows as the canvas shows transparent pixels, under the lines.
    FScreenBitmap.applyTransparencyPattern(previewArea(), 0, 0);
    imagePreview->setPixmap(QPixmap::fromImage(FScreenBitmap.image()));
    refreshCanvasOverlays();
}

void TDlgDrawingGridSettings::refreshCanvasOverlays()
{
    SendOverlayRefresh();
}

void TDlgDrawingGridSettings::makeSelectedLayerBoxGrid()
{
    // The mode is written directly because setChecked does not run radioBoxGridClick. Without a
    // selected layer nothing happens.
    if (TGridEntry* entry = selectedLayer()) {
        entry->mode = grBox;
        radioBoxGrid->setChecked(true);
    }
}

// --- Layer list ----------------------------------------------------------------------------

void TDlgDrawingGridSettings::CheckListBoxLayersClick()
{
    // Handles a change of row by mouse or keyboard. The layers themselves stay as they are; only
    // the controls and the preview follow.
    skipCheckBoxUpdate = true;
    showSelectedLayer();
    skipCheckBoxUpdate = false;
    drawPreview();
}

void TDlgDrawingGridSettings::CheckListBoxLayersClickCheck(int row)
{
    // Works on the row whose mark was toggled, which need not be the selected one.
    if (row < 0 || row >= static_cast<int>(settings().grids.size()))
        return;
    settings().grids[static_cast<size_t>(row)]->enabled =
        CheckListBoxLayers->item(row)->checkState() == Qt::Checked;
    drawPreview();
}

void TDlgDrawingGridSettings::btnAddClick()
{
    auto& grids = settings().grids;
    // At the limit the click is ignored, since selectedLayer would not accept a row beyond it.
    if (static_cast<int>(grids.size()) >= MaxGridLayers)
        return;
    auto entry = std::make_unique<TGridEntry>();
    entry->color = NewLayerColor;
    entry->enabled = true;
    entry->mode = grBox;
    // The smallest box with both rules on: a valid layer that the user then widens. The new layer
    // goes to index 0, so layers A, B become new, A, B and row 0 is selected.
    entry->boxWidth = 1;
    entry->boxHeight = 1;
    entry->horizontalRule = true;
    entry->verticalRule = true;
    // On top: the first layer is drawn over all others.
    grids.insert(grids.begin(), std::move(entry));
    fillList();
    selectRow(0);
    drawPreview();
}

void TDlgDrawingGridSettings::btnDeleteClick()
{
    auto& grids = settings().grids;
    const int row = CheckListBoxLayers->currentRow();
    // The last remaining layer cannot be deleted. The selection check also guarantees that row is
    // a valid offset for erase.
    if (grids.size() < 2 || selectedLayer() == nullptr)
        return;
    grids.erase(grids.begin() + row);
    fillList();
    // The layer that moved into the gap is selected, or the new last one if there is none. Of
    // three layers, deleting row 2 selects min(2, 1) = 1, and deleting row 0 selects row 0 again.
    selectRow(std::min(row, static_cast<int>(grids.size()) - 1));
    drawPreview();
}

void TDlgDrawingGridSettings::btnUpClick()
{
    auto& grids = settings().grids;
    const int row = CheckListBoxLayers->currentRow();
    // The null check comes first and rules out row -1; row 0 has no neighbour above. Moving a
    // layer up brings it in front of the one it changes places with.
    if (selectedLayer() == nullptr || row == 0)
        return;
    // Only the pointers change places, so the layer objects keep their addresses and contents. The
    // selection follows the moved layer to its new row.
    std::swap(grids[static_cast<size_t>(row)], grids[static_cast<size_t>(row - 1)]);
    fillList();
    selectRow(row - 1);
    drawPreview();
}

void TDlgDrawingGridSettings::BtnDownClick()
{
    auto& grids = settings().grids;
    const int row = CheckListBoxLayers->currentRow();
    // The last row has no neighbour below: with three layers, row 2 gives 3 >= 3 and the click is
    // ignored.
    if (selectedLayer() == nullptr || row + 1 >= static_cast<int>(grids.size()))
        return;
    std::swap(grids[static_cast<size_t>(row)], grids[static_cast<size_t>(row + 1)]);
    fillList();
    selectRow(row + 1);
    drawPreview();
}

// --- Layer settings ------------------------------------------------------------------------

void TDlgDrawingGridSettings::GridColorShapeMouseUp()
{
    TGridEntry* entry = selectedLayer();
    if (entry == nullptr)
        return;
    // FColorEditor is set to EditWithColorDialog in the constructor, which returns the old colour
    // when the user cancels. With no editor set the colour also stays, and the redraw that follows
    // changes nothing.
    entry->color = FColorEditor ? FColorEditor(entry->color) : entry->color;
    showColor(entry->color);
    refreshCaption();
    drawPreview();
}

void TDlgDrawingGridSettings::radioBoxGridClick()
{
    if (TGridEntry* entry = selectedLayer()) {
        // Only the mode changes. Box size and pattern are kept side by side in the layer, so
        // switching back and forth loses neither.
        entry->mode = grBox;
        refreshCaption();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::radioPatternGridClick()
{
    if (TGridEntry* entry = selectedLayer()) {
        entry->mode = grPattern;
        refreshCaption();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::checkBoxHorizontalRuleClick()
{
    if (TGridEntry* entry = selectedLayer()) {
        // The caption does not mention the rules, so the preview alone has to follow.
        entry->horizontalRule = checkBoxHorizontalRule->isChecked();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::checkBoxVerticalRuleClick()
{
    if (TGridEntry* entry = selectedLayer()) {
        entry->verticalRule = checkBoxVerticalRule->isChecked();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::spinEditBoxGridWidthChange()
{
    if (TGridEntry* entry = selectedLayer()) {
        // The lower bound of 1 is repeated here, so the layer keeps a usable width whatever range
        // the spin edit is given.
        entry->boxWidth = std::max(spinEditBoxGridWidth->value(), 1);
        refreshCaption();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::spinEditBoxGridHeightChange()
{
    if (TGridEntry* entry = selectedLayer()) {
        entry->boxHeight = std::max(spinEditBoxGridHeight->value(), 1);
        refreshCaption();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::spinEditZoomLimitStartChange()
{
    TGridEntry* entry = selectedLayer();
    // Zero is accepted, as it means no limit. The limits do not appear in the caption, so it is
    // not rebuilt.
    if (entry != nullptr && spinEditZoomLimitStart->value() >= 0) {
        entry->zoomStartLimit = spinEditZoomLimitStart->value();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::spinEditZoomLimitEndChange()
{
    TGridEntry* entry = selectedLayer();
    if (entry != nullptr && spinEditZoomLimitEnd->value() >= 0) {
        entry->zoomEndLimit = spinEditZoomLimitEnd->value();
        drawPreview();
    }
}

void TDlgDrawingGridSettings::btnUseBrushSizeRulesClick()
{
    TGridEntry* entry = selectedLayer();
    if (entry == nullptr || CurrentBitmapBrush == nullptr)
        return;
    // The layer gets its new size through the valueChanged handlers of the two spin edits, which
    // also clamp a brush larger than their range.
    spinEditBoxGridWidth->setValue(CurrentBitmapBrush->width());
    spinEditBoxGridHeight->setValue(CurrentBitmapBrush->height());
    // Set after the sizes, then shown and drawn once more, because the handlers have already drawn
    // the preview with the former mode.
    entry->mode = grBox;
    radioBoxGrid->setChecked(true);
    refreshCaption();
    drawPreview();
}

void TDlgDrawingGridSettings::btnGetPatternClick()
{
    TGridEntry* entry = selectedLayer();
    if (entry == nullptr || CurrentBitmapBrush == nullptr)
        return;
    // Trimmed and measured as a copy: a refused brush stays as the user made it.
    std::unique_ptr<TBitmapBrush> trimmed = CurrentBitmapBrush->clone();
    if (trimmed == nullptr)
        return;
    // Trimming comes before measuring, so empty borders do not count against the limit and do not
    // become part of the pattern.
    trimmed->trim();
    const int32_t width = trimmed->width();
    const int32_t height = trimmed->height();
    const TFrame* frame = trimmed->getCurrentFrame(fctIndexedColor);
    // The product is taken in 64 bits, as two large 32-bit sides could overflow and slip under the
    // limit. A brush without an indexed frame is refused with the same message. The layer is
    // untouched up to this point, so a refusal changes nothing in it.
    if (int64_t{width} * height > MaxPatternCells || frame == nullptr) {
        if (IUiServices* services = InstalledUiServices())
            services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.drawGrid.pattern.tooLarge")), mtWarning,
                                        TMsgDlgButtons{mbOK});
        return;
    }
    entry->patternWidth = width;
    entry->patternHeight = height;
    // Clears what a larger former pattern left behind the cells written below.
    entry->pattern.fill(0);
    // Stored row by row without gaps, with the trimmed width as stride, just as drawPattern reads
    // it. A brush trimmed to 5 by 3 fills cells 0 to 14, and its pixel (2, 1) lands in cell 2 + 1
    // * 5 = 7.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            entry->pattern[static_cast<size_t>(x + y * width)] = frame->getPixel(x, y);
    entry->mode = grPattern;
    radioPatternGrid->setChecked(true);
    FProject.calculateGridLineDefinitions();
    // Shows the new pattern in the small image, which drawPreview does not touch.
    showSelectedLayer();
    refreshCaption();
    drawPreview();
}

// --- Closing and defaults ------------------------------------------------------------------

void TDlgDrawingGridSettings::btnSaveAsDefaultClick()
{
    // Stores the settings as they stand at this moment, accepted or not. A later Cancel restores
    // the project only and leaves the saved defaults in place.
    TRegIniFile registry(GetRegistryRootKey());
    TPropertyContainerFacade container(&registry);
    WriteGridSettings(container, PreferencesSection, settings());
    registry.UpdateFile();
}

void TDlgDrawingGridSettings::accept()
{
    if (CheckBoxUseAsGlobalDefault->isChecked()) {
        if (TProjectManager* manager = ProjectManager())
            for (int32_t i = 0; i < manager->getCount(); ++i) {
                // Projects with a file of their own are left out. This project must be skipped as
                // well, because CopyGridLayers clears its target first and would wipe the layers
                // it is about to read.
                TProject* other = manager->getProject(i);
                if (other != &FProject && !other->hasProjectFile())
                    CopyGridLayers(settings(), other->gridSettings);
            }
    }
    // The preview switched the grids on; with no enabled layer there is nothing to show, so the
    // master switch goes off again. With at least one enabled layer it stays on after OK.
    if (settings().getEnabledGridCount() == 0)
        settings().enabled = false;
    done(mrOk);
}

void TDlgDrawingGridSettings::reject()
{
    // Passes mrCancel, so done() sees a result other than mrOk and restores the backup.
    done(mrCancel);
}

void TDlgDrawingGridSettings::done(int result)
{
    // Cancel, Escape and closing the window all undo every change, the
    // preview's switching on of the grids included.
    if (result != mrOk && gridSettingsBackup != nullptr)
        CopyGridSettings(*gridSettingsBackup, settings());
    // Comes after the restore, so the canvas is refreshed from the final settings and not from the
    // discarded ones. Without a backup, when the dialog was never shown, there was nothing to
    // undo.
    refreshCanvasOverlays();
    TBaseDialog::done(result);
}

bool ExecuteDrawingGridSettingsDialog(TProject& project, QWidget* parent)
{
    {
        // The inner block destroys the dialog before the last refresh is sent.
        TDlgDrawingGridSettings dialog(project, parent);
        dialog.exec();
    }
    SendOverlayRefresh();
    // Tells whether the grids are on now, not whether OK was pressed: after Cancel it is the state
    // from before the dialog.
    return project.gridSettings.enabled;
}
