/*
 * Builds and runs the pen tablet settings: which drawing attributes follow the pen pressure, over
 * what range, and what the eraser end does. The controls write straight into the shared
 * AppPresets.penTabletSettings, and loadSettings goes the other way, filling them from there. A
 * row number ties everything together, choosing the texts, the three controls and the stored
 * setting. User edits pass through rowClicked and rangeEdited, which post events for mappings
 * already applied, while events from outside refresh the pressure bar, the lock labels and the
 * rows that are available. The panel is constructed first; initialize then subscribes it to events
 * and loads the values.
 */
#include "ui/panels/pen_tablet_settings_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/pen_pressure_translator.h"
#include "tools/framework/tool_events.h"
#include "ui/controls/spin_edit_track_bar.h"

namespace {

// The fixed texts and limits of one row: a check box with a minimum and a maximum spin edit.
struct TRowText
{
    const char* checkBox;
    const char* caption;
    const char* hint;
    const char* minimumName;
    const char* maximumName;
    // Lowest value, highest value and the value shown until the settings are loaded. For the brush
    // scale the minimum runs from 1 to 900 starting at 1, the maximum from 0 to 900 starting at
    // 100.
    int32_t minimumLow, minimumHigh, minimumStart;
    int32_t maximumLow, maximumHigh, maximumStart;
    // A change of the minimum also resets the applied mappings.
    bool minimumResets;
};

// The order has to agree with the row constants, because the same number picks the texts here and
// the stored setting in setting(). A row inserted at one place only would label one mapping and
// change another.
constexpr TRowText Rows[TFramePenTabletSettings::RowCount] = {
    {"checkBoxBrushSize", "Brush Tip Size (px)", "Enables Tip Size Change (Pixels)", "editMinBrushSize",
     "editMaxBrushSize", 1, 100, 1, 1, 100, 8, true},
    {"checkBoxBrushScale", "Brush Scale (%)", "Enables Image Brush Scale (%)", "editMinBrushScale",
     "editMaxBrushScale", 1, 900, 1, 0, 900, 100, true},
    {"checkBoxDither", "Halftone (%)", "Enables Dithered Drawing (%)", "editMinDitherScale", "editMaxDitherScale", 0,
     100, 0, 0, 100, 100, false},
    {"checkBoxGradient", "Gradient (%)", "Enables Gradient Color Switch (%)", "editMinGradient", "editMaxGradient", 0,
     100, 0, 0, 100, 100, true},
    {"checkBoxModeScale", "Mode Scale (%)", "Enables Paint Mode Scaling (%)", "editMinModeScale", "editMaxModeScale",
     0, 100, 20, 0, 100, 100, false},
    {"checkBoxOpacity", "Opacity (%)", "Enables Opacity Strength (%)", "editMinOpacity", "editMaxOpacity", 0, 100, 0,
     0, 100, 100, false},
    {"checkBoxAnimBrush", "AnimBrush (Frame)", "Enables AnimBrush Frame Playback (Frame No.)", "editMinAnimBrush",
     "editMaxAnimBrush", 1, 9999, 1, 1, 9999, 100, true},
};

// The range bar's frame: 100 percent at one pixel each, 4 pixels inside.
constexpr int32_t RangeInset = 4;

} // namespace

// Creates the controls in their starting state without touching the stored settings. Values are
// set before the signals are connected, and the stored ones arrive later through loadSettings.
TFramePenTabletSettings::TFramePenTabletSettings(QWidget* parent)
    : TToolSettingsPanel(QStringLiteral("FramePenTabletSettings"), QString(), parent)
{
    QWidget* host = addColumnGroup(QStringLiteral("panelPen"));
    pageControl = new QTabWidget(host);
    pageControl->setObjectName(QStringLiteral("pageControl"));
    pageControl->setTabPosition(QTabWidget::West);
    addToGroup(host, pageControl);

    auto* pressurePage = new QWidget;
    pressurePage->setObjectName(QStringLiteral("tabSheetPressure"));
    auto* pressureLayout = new QVBoxLayout(pressurePage);
    pressureLayout->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QWidget(pressurePage);
    strip->setObjectName(QStringLiteral("Panel1"));
    // 100 pixels for the range, 4 on either side and 150 for the labels on the right: 258 in all.
    strip->setFixedSize(100 + 2 * RangeInset + 150, 44);
    auto* caption = new QLabel(QStringLiteral("Pressure Range"), strip);
    caption->move(0, 0);
    shapePressure = new QFrame(strip);
    shapePressure->setObjectName(QStringLiteral("shapePressure"));
    shapePressure->setStyleSheet(QStringLiteral("background: #87CEEB;"));
    // Starts with no width; updatePressure widens it as the pen presses.
    shapePressure->setGeometry(RangeInset, 16, 0, 6);
    auto* minLabel = new QLabel(QStringLiteral("Min"), strip);
    minLabel->move(0, 30);
    shapeSelectedPressureRangeBackground = new QFrame(strip);
    shapeSelectedPressureRangeBackground->setObjectName(QStringLiteral("shapeSelectedPressureRangeBackground"));
    shapeSelectedPressureRangeBackground->setFrameShape(QFrame::Box);
    shapeSelectedPressureRangeBackground->setToolTip(QStringLiteral("Drag to change Pressure Sensitivity Limits"));
    shapeSelectedPressureRangeBackground->setGeometry(24, 24, 100 + 2 * RangeInset, 16);
    // Drags on the range are handled in this panel's eventFilter, as a plain QFrame does nothing
    // with them.
    shapeSelectedPressureRangeBackground->installEventFilter(this);
    shapeSelectedPressureRange = new QFrame(strip);
    shapeSelectedPressureRange->setObjectName(QStringLiteral("shapeSelectedPressureRange"));
    shapeSelectedPressureRange->setStyleSheet(QStringLiteral("background: #87CEEB;"));
    // This bar lies on top of the background frame. Letting the mouse through means a drag that
    // begins on the bar still reaches the frame with the filter.
    shapeSelectedPressureRange->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* maxLabel = new QLabel(QStringLiteral("Max"), strip);
    maxLabel->move(24 + 100 + 2 * RangeInset + 4, 26);
    labelLockInfo = new QLabel(QStringLiteral(": Max Lock"), strip);
    labelLockInfo->setObjectName(QStringLiteral("labelLockInfo"));
    labelLockInfo->move(160, 26);
    labelLockInfo->hide();
    labelMaxLockEnabled = new QLabel(QStringLiteral("Max Lock enabled"), strip);
    labelMaxLockEnabled->setObjectName(QStringLiteral("labelMaxLockEnabled"));
    labelMaxLockEnabled->move(160, 8);
    labelMaxLockEnabled->hide();
    pressureLayout->addWidget(strip);

    scrollBox = new QScrollArea(pressurePage);
    scrollBox->setObjectName(QStringLiteral("scrollBox"));
    scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollBox->setWidgetResizable(true);
    // Wheel events go to the viewport and not to the scroll area itself, so the filter has to sit
    // there.
    scrollBox->viewport()->installEventFilter(this);
    auto* rows = new QWidget;
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int32_t row = 0; row < RowCount; ++row) {
        const TRowText& text = Rows[row];
        auto* box = new QCheckBox(QString::fromLatin1(text.caption), rows);
        box->setObjectName(QString::fromLatin1(text.checkBox));
        box->setToolTip(QString::fromLatin1(text.hint));
        auto* minimum = new QSpinBox(rows);
        minimum->setObjectName(QString::fromLatin1(text.minimumName));
        minimum->setRange(text.minimumLow, text.minimumHigh);
        // Set before the connections below: a valueChanged at this point would run rangeEdited,
        // which stores the number and ticks the row.
        minimum->setValue(text.minimumStart);
        auto* maximum = new QSpinBox(rows);
        maximum->setObjectName(QString::fromLatin1(text.maximumName));
        maximum->setRange(text.maximumLow, text.maximumHigh);
        maximum->setValue(text.maximumStart);
        grid->addWidget(box, row, 0);
        grid->addWidget(minimum, row, 1);
        grid->addWidget(maximum, row, 2);
        checkBoxes[static_cast<size_t>(row)] = box;
        minimumEdits[static_cast<size_t>(row)] = minimum;
        maximumEdits[static_cast<size_t>(row)] = maximum;
        // The row is captured by value, so each connection keeps its own number after the loop has
        // moved on.
        connect(box, &QCheckBox::toggled, this, [this, row](bool checked) { rowClicked(row, checked); });
        connect(minimum, &QSpinBox::valueChanged, this, [this, row](int value) { rangeEdited(row, true, value); });
        connect(maximum, &QSpinBox::valueChanged, this, [this, row](int value) { rangeEdited(row, false, value); });
    }
    checkBoxUseGradientHalftone = new QCheckBox(QStringLiteral("Halftone"), rows);
    checkBoxUseGradientHalftone->setObjectName(QStringLiteral("checkBoxUseGradientHalftone"));
    // Sits in a fourth column beside the gradient row and has no part in the row arrays, so
    // loadSettings fills it separately.
    grid->addWidget(checkBoxUseGradientHalftone, rGradient, 3);
    connect(checkBoxUseGradientHalftone, &QCheckBox::toggled, this,
            [](bool checked) { AppPresets.penTabletSettings.useGradientHalftone = checked; });
    scrollBox->setWidget(rows);
    pressureLayout->addWidget(scrollBox, 1);
    pageControl->addTab(pressurePage, QStringLiteral("Pressure"));

    auto* eraserPage = new QWidget;
    eraserPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* eraserLayout = new QVBoxLayout(eraserPage);
    eraserLayout->addWidget(new QLabel(QStringLiteral("Action:"), eraserPage));
    comboBoxEraser = new QComboBox(eraserPage);
    comboBoxEraser->setObjectName(QStringLiteral("comboBoxEraser"));
    comboBoxEraser->addItems({QStringLiteral("Second Color Mode"), QStringLiteral("Erase")});
    eraserLayout->addWidget(comboBoxEraser);
    eraserLayout->addStretch(1);
    // The activated signal comes only from a choice by the user, so setting the index in
    // loadSettings writes nothing back. The index follows the order of the items added above: 1 is
    // Erase, anything else the second colour.
    connect(comboBoxEraser, &QComboBox::activated, this, [](int index) {
        AppPresets.penTabletSettings.eraserMode = index == 1 ? emErase : emSecondColor;
    });
    pageControl->addTab(eraserPage, QStringLiteral("Eraser"));
    pageControl->setMinimumSize(strip->width() + 40, 220);
}

// The caption of the lock label is kept before updateLockLabelInfo first rewrites that label, and
// the track bars are attached before the values are loaded.
void TFramePenTabletSettings::initialize()
{
    shapePressure->resize(0, shapePressure->height());
    subscribe(
        [](const TAppEvent& event) {
            return dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr ||
                   dynamic_cast<const TPenPressureChangeEvent*>(&event) != nullptr ||
                   dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr ||
                   dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr ||
                   dynamic_cast<const TProjectEvent*>(&event) != nullptr;
        },
        [this](TAppEvent& event) {
            if (const auto* pressure = dynamic_cast<const TPenPressureChangeEvent*>(&event)) {
                updatePressure(pressure->pressure());
            } else if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr) {
                updateLockLabelInfo();
            } else if (const auto* brush = dynamic_cast<const TBrushRedefinitionEvent*>(&event)) {
                // The range goes first, so that the value already equals the new frame count when
                // updateEnabledControls lowers the limit to it. The other way round, a value of
                // 100 cut down to 12 would emit valueChanged and tick the row.
                updateAnimBrushRange(brush->brush());
                updateEnabledControls();
            } else if (const auto* project = dynamic_cast<const TProjectEvent*>(&event)) {
                if (project->elements().contains(peProjectChanged))
                    updateEnabledControls();
            } else if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
                if (update->elements().contains(ueProjectAttributes))
                    updateEnabledControls();
            }
            // Tested apart from the chain above, so an update that carries both elements gets both
            // reactions.
            const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event);
            if (update != nullptr && update->elements().contains(uePenPressureSettings))
                loadSettings();
        });
    FInitialLabelLockCaption = labelLockInfo->text();
    updateLockLabelInfo();
    for (int32_t row = 0; row < RowCount; ++row) {
        AttachTrackBarDecorator(minimumEdits[static_cast<size_t>(row)]);
        AttachTrackBarDecorator(maximumEdits[static_cast<size_t>(row)]);
    }
    loadSettings();
}

// Returns a reference into the shared settings, so writing to the result changes them at once. A
// number without a case of its own ends at the animated brush setting.
TPenPressureSetting& TFramePenTabletSettings::setting(int32_t row)
{
    TPenTabletSettings& settings = AppPresets.penTabletSettings;
    switch (row) {
    case rBrushSize:
        return settings.brushSizePressureSetting;
    case rBrushScale:
        return settings.brushScalePressureSetting;
    case rHalftone:
        return settings.halftonePressureSetting;
    case rGradient:
        return settings.gradientPressureSetting;
    case rModeScale:
        return settings.modeScalePressureSetting;
    case rOpacity:
        return settings.opacityPressureSetting;
    default:
        return settings.animBrushPressureSetting;
    }
}

// Copies the stored settings into the controls. The rows are filled without events, because an
// ordinary setValue would run rangeEdited and switch on mappings that are stored as off.
void TFramePenTabletSettings::loadSettings()
{
    for (int32_t row = 0; row < RowCount; ++row) {
        const TPenPressureSetting value = setting(row);
        SetCheckedWithoutEvent(checkBoxes[static_cast<size_t>(row)], value.enabled);
        SetSpinValueWithoutEvent(minimumEdits[static_cast<size_t>(row)], value.minScale);
        SetSpinValueWithoutEvent(maximumEdits[static_cast<size_t>(row)], value.maxScale);
    }
    const QSignalBlocker blocker(comboBoxEraser);
    comboBoxEraser->setCurrentIndex(AppPresets.penTabletSettings.eraserMode == emErase ? 1 : 0);
    // Not blocked, but harmless: the toggled handler only stores the same value again.
    checkBoxUseGradientHalftone->setChecked(AppPresets.penTabletSettings.useGradientHalftone);
    updateEnabledControls();
    updateAnimBrushRange(CurrentBitmapBrush);
    updatePressureRange();
}

// Enables the rows that make sense for the current brush and project: tip size for rectangle and
// oval brushes, frames for brushes with more than one, opacity with an alpha plane. A disabled row
// keeps its tick and its stored setting. Halftone, gradient and mode scale are not touched here.
void TFramePenTabletSettings::updateEnabledControls()
{
    const auto follow = [this](int32_t row, bool enabled) {
        checkBoxes[static_cast<size_t>(row)]->setEnabled(enabled);
        minimumEdits[static_cast<size_t>(row)]->setEnabled(enabled);
        maximumEdits[static_cast<size_t>(row)]->setEnabled(enabled);
    };
    follow(rBrushScale, true);
    const TBitmapBrush* brush = CurrentBitmapBrush;
    follow(rBrushSize, brush != nullptr && (brush->brushType() == BtRectangle || brush->brushType() == BtOval));
    const bool animated = brush != nullptr && brush->getFrameCount() > 1;
    follow(rAnimBrush, animated);
    if (animated) {
        minimumEdits[rAnimBrush]->setMaximum(brush->getFrameCount());
        maximumEdits[rAnimBrush]->setMaximum(brush->getFrameCount());
    }
    follow(rOpacity, CurrentProject != nullptr && CurrentProject->isAlphaEnabled());
}

// Shows the whole frame range of a new brush, 1 to its frame count, without storing it. A brush
// with a single frame, or none at all, only sets the minimum back to 1.
void TFramePenTabletSettings::updateAnimBrushRange(const TBitmapBrush* brush)
{
    SetSpinValueWithoutEvent(minimumEdits[rAnimBrush], 1);
    if (brush != nullptr && brush->getFrameCount() > 1) {
        QSpinBox* maximum = maximumEdits[rAnimBrush];
        const QSignalBlocker blocker(maximum);
        // The limit may still be that of the previous brush. After one with 8 frames, a brush with
        // 20 needs the limit raised first, or setValue would stop at 8. It is not lowered here;
        // updateEnabledControls does that.
        maximum->setMaximum(std::max(maximum->maximum(), brush->getFrameCount()));
        maximum->setValue(brush->getFrameCount());
    }
}

// One unit of pressure is one pixel. With limits of 20 and 80 the bar begins at 24 + 20 + 4 = 48
// and is 60 wide; its height is 16 - 2 * 4 = 8. The absolute difference keeps the width positive
// when the minimum exceeds the maximum.
void TFramePenTabletSettings::updatePressureRange()
{
    const TPenTabletSettings& settings = AppPresets.penTabletSettings;
    const QRect background = shapeSelectedPressureRangeBackground->geometry();
    shapeSelectedPressureRange->setGeometry(background.left() + settings.minPressure + RangeInset,
                                            background.top() + RangeInset,
                                            std::abs(settings.maxPressure - settings.minPressure),
                                            background.height() - 2 * RangeInset);
}

void TFramePenTabletSettings::updatePressure(double pressure)
{
    const int32_t width = PressureBarWidth(pressure);
    shapePressure->resize(width, shapePressure->height());
    const TPenPressureTranslator* translator = PenPressureTranslator();
    const bool locked = translator != nullptr && translator->lockPressure();
    // The shortcut hint shows only while the pen presses harder than the lower limit and the lock
    // is off: with a limit of 10, a width of 30 shows it and a width of 10 does not. Once locked,
    // the other label takes its place.
    labelLockInfo->setVisible(width > AppPresets.penTabletSettings.minPressure && !locked);
    labelMaxLockEnabled->setVisible(locked);
}

// Builds the text from the kept caption each time, so repeated shortcut changes replace the key
// name instead of adding another in front. Without a drawing framework the shortcut is 0.
void TFramePenTabletSettings::updateLockLabelInfo()
{
    const TDrawingFramework* framework = DrawingFramework();
    const TShortCut shortCut = framework != nullptr ? framework->lockPressureShortCut() : 0;
    labelLockInfo->setText(ShortCutToTextLocalized(shortCut) + QLatin1Char(' ') + FInitialLabelLockCaption);
    labelLockInfo->adjustSize();
}

// Runs for every change of the tick, whether by the user or through setChecked in rangeEdited.
void TFramePenTabletSettings::rowClicked(int32_t row, bool checked)
{
    setting(row).enabled = checked;
    // While the scale mapping was on, the pressure could alter the brush; switching it off asks
    // for the pen tip to be restored and its attributes to be shown again.
    if (row == rBrushScale && !checked && CurrentBitmapBrush != nullptr) {
        post(std::make_unique<TBrushPenTipRestoreRequiredEvent>(CurrentBitmapBrush));
        post(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueBrushAttributes}));
    }
    // The same four rows that have minimumResets set in the table; the two have to be kept in
    // step.
    if (row == rBrushSize || row == rBrushScale || row == rGradient || row == rAnimBrush)
        postReset();
}

// Stores the limit before ticking the row, so the events that follow from the tick are posted with
// the new value in place. The minimum and maximum are not compared with each other here.
void TFramePenTabletSettings::rangeEdited(int32_t row, bool minimum, int32_t value)
{
    if (minimum)
        setting(row).minScale = value;
    else
        setting(row).maxScale = value;
    // Entering a value switches the mapping on, with the tick's own events.
    checkBoxes[static_cast<size_t>(row)]->setChecked(true);
    // Comes on top of the reset that a fresh tick posts: editing the minimum tip size of an
    // unticked row posts two, of a ticked row one. A new maximum posts none of its own.
    if (minimum && Rows[row].minimumResets)
        postReset();
}

void TFramePenTabletSettings::postReset()
{
    post(std::make_unique<TPenPressureSettingsResetEvent>());
}

// Serves two watched widgets, the pressure range and the viewport of the rows. Mouse events are
// passed on to the base class afterwards, wheel events end here.
bool TFramePenTabletSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == shapeSelectedPressureRangeBackground &&
        (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A move counts only with the left button held, while a single press already changes a
        // limit. The x position is relative to the background frame, so it includes the 4 pixels
        // inside its edge.
        if ((mouse->buttons() & Qt::LeftButton) != 0) {
            TPenTabletSettings& settings = AppPresets.penTabletSettings;
            const TPressureRange range = DragPressureRange({settings.minPressure, settings.maxPressure},
                                                           static_cast<int32_t>(mouse->position().x()));
            settings.minPressure = range.minPressure;
            settings.maxPressure = range.maxPressure;
            updatePressureRange();
        }
    } else if (watched == scrollBox->viewport() && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Qt reports 120 for one notch of an ordinary wheel, positive when turned away from the
        // user. Two notches towards the user give -240, so -2, and the list moves down by 40.
        const int notches = wheel->angleDelta().y() / 120;
        QScrollBar* bar = scrollBox->verticalScrollBar();
        bar->setValue(std::max(0, bar->value() - notches * 20));
        // Handled here completely; passed on, the scroll area would scroll a second time by its
        // own step.
        return true;
    }
    return TToolSettingsPanel::eventFilter(watched, event);
}
