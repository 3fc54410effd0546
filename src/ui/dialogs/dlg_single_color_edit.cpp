/*
 * Runs a colour editor in which number fields, scroll bars, a hex edit, colour pads, strips,
 * stored picks and a screen picker all work on one selected slot: the main colour, the dark shade
 * or the light shade. A control's handler writes the new colour into FState and calls
 * updateControls with a source tag, which refreshes the other controls with their signals blocked
 * and leaves the originating one as the user set it. FReport then passes changes on to the
 * listener, paced by a single-shot timer. Drawing and updating do nothing until the first
 * showEvent has set FShown, so construction and loading of settings can touch controls in any
 * state. Undo steps are pushed when a gesture ends, not for each movement during a drag.
 */
#include "ui/dialogs/dlg_single_color_edit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/message_dialog_types.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/color/color_table.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "platform/gui/cursor_table.h"
#include "ui/common/screen_colors.h"
#include "ui/controls/color_pad.h"
#include "ui/controls/color_pad_wheels.h"
#include "ui/controls/color_strip_renderer.h"
#include "ui/controls/spin_edit_track_bar.h"
#include "ui/dialogs/dlg_notification.h"

// An RGB spin box that marks the changes its buttons and arrow keys make:
// those step by one level of the channel's bits, typed values are taken as typed.
class TChannelSpinBox : public QSpinBox
{
public:
    using QSpinBox::QSpinBox;

    // True only while stepBy runs. rgbSpinChanged reads it inside the valueChanged signal to tell
    // a step from a typed number.
    bool stepping = false;

    // QSpinBox sends its buttons, arrow keys and wheel through this virtual, while typed text does
    // not pass here.
    void stepBy(int steps) override
    {
        // The base call emits valueChanged synchronously, so the flag must be raised before it and
        // lowered after it. Lowered earlier, a step would be handled as typed input.
        stepping = true;
        QSpinBox::stepBy(steps);
        stepping = false;
    }
};

namespace {

// Interval of the single-shot report timer in milliseconds, which holds live reports to about 20 a
// second at most.
constexpr int ReportIntervalMs = 50;
constexpr int PadSize = 256;
constexpr int PadSliderHeight = 20;
constexpr int32_t ColorPickCursor = 28;
// Distance from one pick shape to the next. The shapes are smaller than the cell, so a gap stays
// between them.
constexpr int PickCell = 24;

const QString SettingsSection = QStringLiteral("settings");
const QString EditModes[] = {QStringLiteral("modeRGB"), QStringLiteral("modeHSB"), QStringLiteral("modeHSL"),
                             QStringLiteral("modeLCh")};
// Both lists are indexed by tab position: loadSettings and storeSettings translate between these
// strings and the tab index. Reordering the tabs means reordering the strings, or stored settings
// open the wrong page.
const QString WheelModes[] = {QStringLiteral("modeRGBSquare"), QStringLiteral("modeRGBWheel"),
                              QStringLiteral("modeRYBWheel"), QStringLiteral("modeLChWheel")};

QString SettingsKey()
{
    // The editor shares its settings with the new-project dialog's key.
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgCreateProject");
}

QCursor PickCursor()
{
    // Falls back to the standard cross when the program cursor is not available, so picking still
    // shows a distinct pointer.
    return ProgramCursor(ColorPickCursor).value_or(QCursor(Qt::CrossCursor));
}

// Paints a frame in one colour through its palette. autoFillBackground is needed, because without
// it Qt does not fill a plain child widget with its Window colour.
void ShowColor(QFrame* frame, const TRGBEntry& color)
{
    QPalette palette = frame->palette();
    palette.setColor(QPalette::Window, QColor(color.red, color.green, color.blue));
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
}

QFrame* ColorPanel(QWidget* parent, const char* name, int width, int height)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setFrameShape(QFrame::Box);
    frame->setFixedSize(width, height);
    frame->setAutoFillBackground(true);
    return frame;
}

// Converts the three values of a group to packed RGB. Group 0 is HSB, 1 is HSL and any other
// number is LCh, the same numbering that updateGroup and groupValueChanged use.
uint32_t GroupColor(int group, int32_t v0, int32_t v1, int32_t v2)
{
    int32_t r = 0, g = 0, b = 0;
    switch (group) {
    case 0: TColorProcessing::HSB2RGB(v0, v1, v2, r, g, b); break;
    case 1: TColorProcessing::HSL2RGB(v0, v1, v2, r, g, b); break;
    default: TColorProcessing::CIELCh2RGB(v0, v1, v2, r, g, b); break;
    }
    // LCh can describe colours outside the RGB gamut, so each channel is clamped to 0..255 before
    // packing. Otherwise an overflowing channel could spill into its neighbour's bits.
    return TColorProcessing::RGBToColorRGB(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
}

// The reverse of GroupColor for one colour. The round trip is not exact: the values are integers,
// and a grey carries no hue, so callers avoid it for the group the user is editing.
void GroupValues(int group, const TRGBEntry& c, int32_t& v0, int32_t& v1, int32_t& v2)
{
    switch (group) {
    case 0: TColorProcessing::RGB2HSB(c.red, c.green, c.blue, v0, v1, v2); break;
    case 1: TColorProcessing::RGB2HSL(c.red, c.green, c.blue, v0, v1, v2); break;
    default: TColorProcessing::RGB2CIELCh(c.red, c.green, c.blue, v0, v1, v2); break;
    }
}

int32_t ChannelBits(const TChannelBitDepthSettings& bits, int channel)
{
    return channel == 0 ? bits.redBits : channel == 1 ? bits.greenBits : bits.blueBits;
}

// Returns a reference, so that a channel can be assigned by its index, as drawRangeStrips does. 0
// is red, 1 is green and any other index is blue.
int32_t& Channel(TRGBEntry& color, int channel)
{
    return channel == 0 ? color.red : channel == 1 ? color.green : color.blue;
}

int32_t Channel(const TRGBEntry& color, int channel)
{
    return channel == 0 ? color.red : channel == 1 ? color.green : color.blue;
}

// Sets a value without emitting valueChanged. updateControls depends on this: with signals on,
// each refreshed control would report a new edit and start another update. QSpinBox still clamps
// the value to its range.
void SetBlocked(QSpinBox* spin, int value)
{
    const QSignalBlocker blocker(spin);
    spin->setValue(value);
}

void SetBlocked(QScrollBar* bar, int value)
{
    const QSignalBlocker blocker(bar);
    bar->setValue(value);
}

// A frame that reports the mouse button released over it.
class TClickFrame : public QFrame
{
public:
    using QFrame::QFrame;
    // May stay empty, in which case releases are ignored.
    std::function<void(Qt::MouseButton)> onRelease;

protected:
    // Accepting the press makes this frame the receiver of the matching release. QWidget's default
    // ignores the press, and the event would go on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Moving off the frame before letting go cancels the click, as with an ordinary button.
        if (onRelease && rect().contains(event->position().toPoint()))
            onRelease(event->button());
    }
};

} // namespace

// --- Colour strips, range bars and pad views ----------------------------------------------

TColorStripView::TColorStripView(QWidget* parent) : QWidget(parent)
{
    setCursor(PickCursor());
    setMinimumHeight(12);
}

// Maps a widget x to the image column that is stretched over it and returns that pixel. With a
// widget 200 wide and an image 100 wide, x = 50 reads column 25. An x outside the widget takes the
// nearest end column, and a strip without an image gives 0, which is black.
uint32_t TColorStripView::colorAt(int x) const
{
    if (image.isNull() || width() <= 0)
        return 0;
    const int column = std::clamp(x * image.width() / width(), 0, image.width() - 1);
    // One row is enough, since paintEvent stretches the image over the full height. The mask drops
    // the alpha byte that QImage::pixel returns, leaving 0xRRGGBB.
    return image.pixel(column, 0) & 0xFFFFFFu;
}

void TColorStripView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (image.isNull())
        painter.fillRect(rect(), Qt::black);
    else
        painter.drawImage(rect(), image);
}

void TColorStripView::mousePressEvent(QMouseEvent* event)
{
    // A left press can serve both callbacks: onPress gets any button, and onLeftDrag also runs at
    // once, so that a click without movement already sets a value.
    const int x = event->position().toPoint().x();
    if (onPress)
        onPress(x, event->button());
    if (event->button() == Qt::LeftButton && onLeftDrag)
        onLeftDrag(x);
}

void TColorStripView::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no single button, so the held buttons are tested. The strip goes on
    // receiving moves when the pointer leaves it, and the clamp then holds x at the nearer end.
    if ((event->buttons() & Qt::LeftButton) && onLeftDrag)
        onLeftDrag(std::clamp(event->position().toPoint().x(), 0, std::max(width() - 1, 0)));
}

void TColorStripView::mouseReleaseEvent(QMouseEvent*)
{
    if (onRelease)
        onRelease();
}

void TColorStripView::resizeEvent(QResizeEvent*)
{
    if (onResize)
        onResize();
}

void TColorStripView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("Copy Colors"));
    // exec returns null when the menu is dismissed, which never equals the action, so nothing is
    // copied then.
    if (menu.exec(event->globalPos()) == copy && onCopyColors)
        onCopyColors();
}

// A scroll bar with a colour strip laid over its track. The strip is created second and so stacked
// on top: it takes the mouse on the track, while the arrow buttons beside it still belong to the
// scroll bar.
TRangeScrollBar::TRangeScrollBar(QWidget* parent, int maximum) : QWidget(parent)
{
    FScrollBar = new QScrollBar(Qt::Horizontal, this);
    FScrollBar->setRange(0, maximum);
    FScrollBar->setPageStep(10);
    // The scroll bar is a plain QScrollBar, so its Leave event is watched from here.
    FScrollBar->installEventFilter(this);
    FStrip = new TColorStripView(this);
    setFixedHeight(std::max(FScrollBar->sizeHint().height(), 16));
    setMinimumWidth(180);
}

void TRangeScrollBar::resizeEvent(QResizeEvent*)
{
    FScrollBar->setGeometry(rect());
    // Over the track, between the arrow buttons.
    const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBar);
    // With a width of 180 and arrows of 16, the strip starts at 16 and is 148 wide. The lower
    // bound of 1 keeps the geometry valid when the bar is narrower than its two arrows.
    FStrip->setGeometry(arrow, 0, std::max(width() - 2 * arrow, 1), height());
}

bool TRangeScrollBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event is passed on, so the scroll bar still handles its own leaving.
    if (watched == FScrollBar && event->type() == QEvent::Leave && onLeave)
        onLeave();
    return QWidget::eventFilter(watched, event);
}

// A view of fixed size with a canvas of the same size. The drawing itself comes from the render
// callback, and the canvas stays black while none is set.
TColorPadView::TColorPadView(QWidget* parent, int width, int height)
    : QWidget(parent), FCanvas(width, height, QImage::Format_RGB32)
{
    setFixedSize(width, height);
    FCanvas.fill(Qt::black);
}

void TColorPadView::paintEvent(QPaintEvent*)
{
    // The canvas is rendered afresh at each paint, so a caller only changes the pad's state and
    // asks for an update. The callback must therefore stay valid for as long as the view can be
    // painted.
    if (render)
        render(FCanvas);
    QPainter painter(this);
    painter.drawImage(0, 0, FCanvas);
}

void TColorPadView::mousePressEvent(QMouseEvent* event)
{
    // The true flag marks the start of a drag, and the moves that follow pass false. The point is
    // not clamped, so during a drag it can lie outside the view.
    if (event->button() == Qt::LeftButton && onDrag)
        onDrag(event->position().toPoint(), true);
}

void TColorPadView::mouseMoveEvent(QMouseEvent* event)
{
    if ((event->buttons() & Qt::LeftButton) && onDrag)
        onDrag(event->position().toPoint(), false);
}

void TColorPadView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onRelease)
        onRelease();
}

// --- Creation ---------------------------------------------------------------------------

TDlgSingleColorEdit::TDlgSingleColorEdit(QWidget* parent, TProject* project, const QString& registryIdentifierPicks)
    : TBaseDialog(parent),
      FState(project != nullptr && project->projectSettings() != nullptr ? project->projectSettings()->channels()
                                                                         : TChannelBitDepthSettings{}),
      FRegistryIdentifierPicks(registryIdentifierPicks),
      FReport(TColorEditReport::TTimer{[this] { return FReportTimer->isActive(); }, [this] { FReportTimer->start(); },
                                       [this] { FReportTimer->stop(); }})
{
    setObjectName(QStringLiteral("DlgSingleColorEdit"));
    setWindowTitle(tr("Edit single Color"));
    // The mode follows from whether a project was given. Only project mode accepts a palette index
    // and shows its label.
    FColorEditMode = project != nullptr ? cemProject : cemIndependent;
    // The FReport callbacks set up in the initializer list read this pointer only when they are
    // called, so creating the timer here is early enough. No report may be triggered above this
    // point.
    FReportTimer = new QTimer(this);
    FReportTimer->setObjectName(QStringLiteral("timerConnectedProjectUpdateTimer"));
    FReportTimer->setSingleShot(true);
    FReportTimer->setInterval(ReportIntervalMs);
    // The colour is read when the timer fires, not when it was started, so quick changes within
    // one interval end in a report of the latest main colour.
    connect(FReportTimer, &QTimer::timeout, this, [this] { FReport.timeout(FState.mainColor()); });

    auto* layout = new QVBoxLayout(this);
    // Ties the dialog to its size hint, so it grows and shrinks by itself when showPanels shows or
    // hides a panel.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* editPanel = new QWidget(this);
    buildEditPanel(editPanel);
    layout->addWidget(editPanel);
    buildHarmonyPanel();
    layout->addWidget(panelHarmonies);
    checkBoxShadeScale = new QCheckBox(tr("Individual Scale"), this);
    checkBoxShadeScale->setObjectName(QStringLiteral("checkBoxShadeScale"));
    layout->addWidget(checkBoxShadeScale);
    buildShadePanel();
    layout->addWidget(panelExtendedRamp);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = new QPushButton(tr("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(tr("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &TDlgSingleColorEdit::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TDlgSingleColorEdit::reject);

    auto* actionUndo = new QAction(this);
    actionUndo->setObjectName(QStringLiteral("actionUndo"));
    actionUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(actionUndo, &QAction::triggered, this, &TDlgSingleColorEdit::undo);
    auto* actionRedo = new QAction(this);
    actionRedo->setObjectName(QStringLiteral("actionRedo"));
    actionRedo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    connect(actionRedo, &QAction::triggered, this, &TDlgSingleColorEdit::redo);
    // The actions have no menu or button. Adding them to the dialog is what makes their shortcuts
    // work.
    addAction(actionUndo);
    addAction(actionRedo);

    // Connected before loadSettings runs, so that restoring a ticked box also shows its panel
    // through toggled. An unticked box emits nothing, which is why both panels are hidden by hand
    // below.
    connect(checkBoxHarmoniesAndScales, &QCheckBox::toggled, this, [this] { showPanels(); });
    connect(checkBoxShadeScale, &QCheckBox::toggled, this, [this] { showPanels(); });
    panelHarmonies->hide();
    panelExtendedRamp->hide();

    // Starting point for the comparison in updateControls, which redraws the strips only when the
    // slots differ from this copy.
    FLatestRenderSlotState = FState.slotStates();
    for (QSpinBox* spin : {spinEditDarkShadeColorOpacity, spinEditLightShadeColorOpacity, spinEditNumShadeSteps})
        AttachTrackBarDecorator(spin);
    // Needs the tabs, check boxes, spin boxes and combo box to exist already, because it writes
    // straight into them.
    loadSettings();
    FPicks.load(FRegistryIdentifierPicks);
    refreshPickShapes();
    FormCreate();
}

TDlgSingleColorEdit::~TDlgSingleColorEdit()
{
    // Freed while shown: hiding moves the focus off the controls and the hex
    // edit reports "editing finished". Let that happen now, while the dialog
    // is whole and closing, then cut every control off it, since its members
    // (the pads among them) go before the base class frees the controls.
    FClosing = true;
    // Stops reporting before the members are torn down. The timer is a child of the dialog and
    // still exists here.
    FReport.stop();
    endScreenColorPick();
    hide();
    // Covers the children at every depth, and the connections whose context object is this dialog,
    // so the lambdas that capture it cannot run any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
    // Counterpart of the attaching in the constructor, done while the spin boxes still exist.
    for (QSpinBox* spin : {spinEditDarkShadeColorOpacity, spinEditLightShadeColorOpacity, spinEditNumShadeSteps})
        DetachTrackBarDecorator(spin);
}

// Builds a page with three rows of label, spin box and bar, and stores the controls in group.
// firstSource is the update source of the first row; the other two must follow it directly in the
// enumeration. The value signals are connected later, by connectRgb or connectGroup, so setting
// the ranges here reaches no handler.
QWidget* TDlgSingleColorEdit::buildGroupPage(TValueGroup& group, const char* const names[3],
                                             const QString (&labels)[3], const int (&maxima)[3], int firstSource)
{
    auto* page = new QWidget(pageControlEdit);
    auto* grid = new QGridLayout(page);
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        // The RGB page gets the spin box that marks its steps, and buildEditPanel relies on this
        // when it casts the pointers back.
        QSpinBox* spin = firstSource == usRGBRed ? new TChannelSpinBox(page) : new QSpinBox(page);
        spin->setObjectName(QStringLiteral("spinEdit") + name);
        spin->setRange(0, maxima[i]);
        auto* bar = new TRangeScrollBar(page, maxima[i]);
        bar->setObjectName(QStringLiteral("bar") + name);
        bar->scrollBar()->setObjectName(QStringLiteral("scrollbar") + name);
        grid->addWidget(new QLabel(labels[i], page), i, 0);
        grid->addWidget(spin, i, 1);
        grid->addWidget(bar, i, 2);
        group.spins[static_cast<size_t>(i)] = spin;
        group.bars[static_cast<size_t>(i)] = bar;
        bar->strip()->onResize = [this] { drawRangeStrips(); };
        bar->strip()->onCopyColors = [this, strip = bar->strip()] { copyColors(strip); };
        // Bar changes update the colour continuously but push no history of their own. Pushing on
        // release makes a whole drag along the strip one undo step.
        bar->strip()->onRelease = [this] { FState.pushHistory(); };
        // Clicks on the arrow buttons and wheel turns end in neither a strip release nor a
        // sliderReleased, so their changes are recorded once the pointer leaves the bar.
        bar->onLeave = [this] { FState.pushHistory(); };
        const int source = firstSource + i;
        const int maximum = maxima[i];
        QScrollBar* scroll = bar->scrollBar();
        // Captures the controls and numbers by value, because the loop variables are gone when the
        // user drags. Setting the scroll bar emits valueChanged, which takes the change through
        // the same handler as ordinary scrolling.
        bar->strip()->onLeftDrag = [this, scroll, source, maximum, strip = bar->strip()](int x) {
            const int width = strip->width();
            // The RGB sources come before the others in the enumeration. Their positions depend on
            // the bit depth of the channel, while the other groups use the plain range 0..maximum.
            if (source <= usRGBBlue)
                scroll->setValue(TColorEditValues::rgbStripPosition(
                    x, width, ChannelBits(FState.channelBits(), source - usRGBRed)));
            else
                scroll->setValue(TColorEditValues::scaledStripPosition(x, width, maximum));
        };
        connect(scroll, &QScrollBar::sliderReleased, this, [this] { FState.pushHistory(); });
    }
    return page;
}

void TDlgSingleColorEdit::buildEditPanel(QWidget* panel)
{
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    row->addLayout(left);

    pageControlEdit = new QTabWidget(panel);
    pageControlEdit->setObjectName(QStringLiteral("pageControlEdit"));
    {
        static const char* const names[3] = {"RGBRed", "RGBGreen", "RGBBlue"};
        const QString labels[3] = {tr("Red"), tr("Green"), tr("Blue")};
        const int maxima[3] = {255, 255, 255};
        // Only a temporary holder: the RGB controls are copied into rgbSpins and rgbBars, because
        // they have their own handlers and do not go through updateGroup.
        TValueGroup rgb;
        pageControlEdit->addTab(buildGroupPage(rgb, names, labels, maxima, usRGBRed), tr("RGB"));
        for (size_t i = 0; i < 3; ++i) {
            // The cast is valid because buildGroupPage creates TChannelSpinBox objects when it is
            // given usRGBRed.
            rgbSpins[i] = static_cast<TChannelSpinBox*>(rgb.spins[i]);
            rgbBars[i] = rgb.bars[i];
        }
    }
    {
        static const char* const names[3] = {"HSBHue", "HSBSaturation", "HSBBrightness"};
        const QString labels[3] = {tr("Hue"), tr("Saturation"), tr("Brightness")};
        // Hue is an angle that ends at 359, as 360 would be 0 again. The other two are
        // percentages.
        const int maxima[3] = {359, 100, 100};
        pageControlEdit->addTab(buildGroupPage(hsbGroup, names, labels, maxima, usHSBHue), tr("HSB"));
    }
    {
        static const char* const names[3] = {"HSLHue", "HSLSaturation", "HSLLightness"};
        const QString labels[3] = {tr("Hue"), tr("Saturation"), tr("Lightness")};
        const int maxima[3] = {359, 100, 100};
        pageControlEdit->addTab(buildGroupPage(hslGroup, names, labels, maxima, usHSLHue), tr("HSL"));
    }
    {
        static const char* const names[3] = {"LChLuminance", "LChChroma", "LChHue"};
        const QString labels[3] = {tr("Lightness"), tr("Chroma"), tr("Hue")};
        const int maxima[3] = {100, 140, 359};
        pageControlEdit->addTab(buildGroupPage(lchGroup, names, labels, maxima, usLChLuminance), tr("LCh"));
    }
    left->addWidget(pageControlEdit);
    // drawRangeStrips renders only the page that is in front, so the strips of a page are brought
    // up to date when its tab is chosen.
    connect(pageControlEdit, &QTabWidget::currentChanged, this, [this] { drawRangeStrips(); });
    // The handlers are connected once all four groups exist, since a change in one group writes to
    // the controls of the others.
    connectRgb();
    connectGroup(hsbGroup, usHSBHue);
    connectGroup(hslGroup, usHSLHue);
    connectGroup(lchGroup, usLChLuminance);

    auto* hexRow = new QHBoxLayout;
    auto* hexLabel = new QLabel(tr("Web/Hex"), panel);
    EditRGB = new QLineEdit(QStringLiteral("FFFFFF"), panel);
    EditRGB->setObjectName(QStringLiteral("EditRGB"));
    EditRGB->setMaxLength(6);
    EditRGB->setAccessibleName(hexLabel->text());
    hexLabel->setBuddy(EditRGB);
    hexRow->addWidget(hexLabel);
    hexRow->addWidget(EditRGB);
    lablePaletteColorDescription = new QLabel(tr("Palette color"), panel);
    lablePaletteColorDescription->setObjectName(QStringLiteral("lablePaletteColorDescription"));
    ColLabel = new QLabel(panel);
    ColLabel->setObjectName(QStringLiteral("ColLabel"));
    hexRow->addWidget(lablePaletteColorDescription);
    hexRow->addWidget(ColLabel);
    left->addLayout(hexRow);
    // Ctrl+Z and Ctrl+Y are the dialog's undo and redo, also in the edit that has the focus.
    EditRGB->installEventFilter(this);
    // textEdited is emitted for the user's typing but not for setText, so text written by
    // updateControls does not come back as an edit.
    connect(EditRGB, &QLineEdit::textEdited, this, &TDlgSingleColorEdit::hexEdited);
    connect(EditRGB, &QLineEdit::editingFinished, this, &TDlgSingleColorEdit::hexFinished);

    // The opening colour, the main colour and the picks.
    auto* colorRow = new QHBoxLayout;
    ShapeOldColor = ColorPanel(panel, "ShapeOldColor", 40, 40);
    panelMainColor = ColorPanel(panel, "panelMainColor", 40, 40);
    panelMainColor->setToolTip(tr("Main Color"));
    radioButtonMainColor = new QRadioButton(panel);
    radioButtonMainColor->setObjectName(QStringLiteral("radioButtonMainColor"));
    radioButtonMainColor->setToolTip(tr("Edit Main Color"));
    radioButtonMainColor->setChecked(true);
    // clicked is emitted for user actions only. selectSlot can therefore set the radio buttons
    // itself without being called again.
    connect(radioButtonMainColor, &QRadioButton::clicked, this, [this] { selectSlot(cesMain); });
    colorRow->addWidget(ShapeOldColor);
    colorRow->addWidget(panelMainColor);
    colorRow->addWidget(radioButtonMainColor);
    colorRow->addStretch();
    left->addLayout(colorRow);

    panelPickedColors = new QWidget(panel);
    panelPickedColors->setObjectName(QStringLiteral("panelPickedColors"));
    panelPickedColors->setToolTip(tr("Right click to Store, Left click to Pick."));
    // Eight columns by three rows of 24 pixels give 192 by 72.
    panelPickedColors->setFixedSize(8 * PickCell, 3 * PickCell);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 8; ++j) {
            auto* bevel = new QFrame(panelPickedColors);
            bevel->setFrameShape(QFrame::Panel);
            bevel->setFrameShadow(QFrame::Sunken);
            bevel->setGeometry(PickCell * j, PickCell * i, 20, 20);
            auto* shape = new TClickFrame(panelPickedColors);
            shape->setGeometry(PickCell * j + 1, PickCell * i + 1, 19, 19);
            // Shapes are numbered row by row: row 1, column 3 is index 11, with its bevel at (72,
            // 24) and its shape one pixel further in at (73, 25). The same index addresses the
            // colour in FPicks.
            const int index = i * 8 + j;
            shape->setObjectName(QStringLiteral("pickShape%1").arg(index));
            shape->onRelease = [this, index](Qt::MouseButton button) { pickShapeReleased(index, button); };
            pickShapes[static_cast<size_t>(index)] = shape;
        }
    left->addWidget(panelPickedColors);

    auto* pickRow = new QHBoxLayout;
    btnPickColor = new QPushButton(tr("Pick from Screen"), panel);
    btnPickColor->setObjectName(QStringLiteral("btnPickColor"));
    connect(btnPickColor, &QPushButton::clicked, this, &TDlgSingleColorEdit::startScreenColorPick);
    panelPickingScreenColor = ColorPanel(panel, "panelPickingScreenColor", 24, 24);
    labelPickingScreenColorInfo = new QLabel(panel);
    labelPickingScreenColorInfo->setObjectName(QStringLiteral("labelPickingScreenColorInfo"));
    panelPickingScreenColor->hide();
    labelPickingScreenColorInfo->hide();
    pickRow->addWidget(btnPickColor);
    pickRow->addWidget(panelPickingScreenColor);
    pickRow->addWidget(labelPickingScreenColorInfo);
    pickRow->addStretch();
    left->addLayout(pickRow);

    checkBoxHarmoniesAndScales = new QCheckBox(tr("Harmonies / Scales"), panel);
    checkBoxHarmoniesAndScales->setObjectName(QStringLiteral("checkBoxHarmoniesAndScales"));
    left->addWidget(checkBoxHarmoniesAndScales);
    left->addStretch();

    // The pads; the wheels blend with the page they sit on.
    pageControlColorPads = new QTabWidget(panel);
    pageControlColorPads->setObjectName(QStringLiteral("pageControlColorPads"));
    const QColor face = pageControlColorPads->palette().color(QPalette::Window);
    // The pads take the background in BGR order, whereas the strips and slots work with RGB.
    const TColor background = TColorProcessing::RGBToColorBGR(face.red(), face.green(), face.blue());
    FPads[0] = std::make_unique<TColorPadSquare>(PadSize, PadSliderHeight);
    FPads[1] = std::make_unique<TColorPadRGBWheel>(PadSize, PadSliderHeight, background);
    FPads[2] = std::make_unique<TColorPadRYBWheel>(PadSize, PadSliderHeight, background);
    auto lch = std::make_unique<TColorPadCieLChWheel>(PadSize, PadSliderHeight, background);
    // FLChWheel does not own the pad. It is taken before the move because lch is empty afterwards,
    // and FPads[3] keeps the object alive.
    FLChWheel = lch.get();
    FPads[3] = std::move(lch);
    const QString padNames[4] = {tr("Square"), tr("RGB Wheel"), tr("RYB Wheel"), tr("LCh Wheel")};
    static const char* const padObjects[4] = {"SquareColorPad", "RGBWheelColorPad", "RYBWheelColorPad",
                                              "LChWheelColorPad"};
    // The position in FPads, the tab index and the index in both view arrays are the same number.
    // activePad, placeActivePad and drawHarmonies depend on that.
    for (int p = 0; p < 4; ++p) {
        auto* page = new QWidget(pageControlColorPads);
        auto* column = new QVBoxLayout(page);
        auto* padView = new TColorPadView(page, PadSize, PadSize);
        padView->setObjectName(QStringLiteral("image") + QString::fromLatin1(padObjects[p]));
        auto* sliderView = new TColorPadView(page, PadSize, PadSliderHeight);
        sliderView->setObjectName(QStringLiteral("image") + QString::fromLatin1(padObjects[p]) +
                                  QStringLiteral("Slider"));
        TColorPad* pad = FPads[static_cast<size_t>(p)].get();
        pad->FChannelBits = FState.channelBits();
        // Captures a plain pointer to a pad owned by FPads, so the views must not paint after that
        // array has been destroyed. The destructor hides the dialog first for this reason.
        padView->render = [pad](QImage& canvas) { pad->renderMainPad(canvas); };
        sliderView->render = [pad](QImage& canvas) { pad->renderSlider(canvas); };
        padView->onDrag = [this, p](QPoint point, bool press) { padDragged(p, false, point, press); };
        sliderView->onDrag = [this, p](QPoint point, bool press) { padDragged(p, true, point, press); };
        // As with the strips, a complete drag on a pad or its slider becomes one undo step.
        padView->onRelease = [this] { FState.pushHistory(); };
        sliderView->onRelease = [this] { FState.pushHistory(); };
        column->addWidget(padView);
        column->addWidget(sliderView);
        column->addStretch();
        FPadViews[static_cast<size_t>(p)] = padView;
        FSliderViews[static_cast<size_t>(p)] = sliderView;
        pageControlColorPads->addTab(page, padNames[p]);
    }
    connect(pageControlColorPads, &QTabWidget::currentChanged, this, [this] { padTabChanged(); });
    row->addWidget(pageControlColorPads);
}

void TDlgSingleColorEdit::buildHarmonyPanel()
{
    panelHarmonies = new QWidget(this);
    panelHarmonies->setObjectName(QStringLiteral("panelHarmonies"));
    auto* grid = new QGridLayout(panelHarmonies);
    const QString names[6] = {tr("Compl."),      tr("Analogous"),   tr("Triadic"),
                              tr("Split Compl."), tr("Rectangular"), tr("Square")};
    const int widths[6] = {40, 60, 60, 60, 80, 80};
    // Creates a strip of fixed width whose left press picks a colour. Other buttons are left out,
    // so a right click opens the copy menu without changing the colour.
    const auto makeStrip = [this](int width) {
        auto* strip = new TColorStripView(panelHarmonies);
        strip->setFixedSize(width, 20);
        strip->onCopyColors = [this, strip] { copyColors(strip); };
        strip->onPress = [this, strip](int x, Qt::MouseButton button) {
            if (button == Qt::LeftButton)
                harmonyPicked(strip, x);
        };
        return strip;
    };
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(new QLabel(names[i], panelHarmonies), 0, i);
        harmonyStrips[static_cast<size_t>(i)] = makeStrip(widths[i]);
        harmonyStrips[static_cast<size_t>(i)]->setObjectName(QStringLiteral("imageHarmony%1").arg(i));
        grid->addWidget(harmonyStrips[static_cast<size_t>(i)], 1, i, Qt::AlignLeft);
    }
    const QString scales[3] = {tr("Lightness"), tr("Saturation"), tr("Hue")};
    static const char* const scaleObjects[3] = {"imageLightnessScale", "imageSaturationScale", "imageHueScale"};
    for (int i = 0; i < 3; ++i) {
        // The three scales share the grid with the six harmonies, so each spans two columns: they
        // start at columns 0, 2 and 4.
        grid->addWidget(new QLabel(scales[i], panelHarmonies), 2, i * 2, 1, 2);
        scaleStrips[static_cast<size_t>(i)] = makeStrip(140);
        scaleStrips[static_cast<size_t>(i)]->setObjectName(QString::fromLatin1(scaleObjects[i]));
        grid->addWidget(scaleStrips[static_cast<size_t>(i)], 3, i * 2, 1, 2, Qt::AlignLeft);
    }
}

void TDlgSingleColorEdit::buildShadePanel()
{
    panelExtendedRamp = new QWidget(this);
    panelExtendedRamp->setObjectName(QStringLiteral("panelExtendedRamp"));
    auto* grid = new QGridLayout(panelExtendedRamp);
    const auto slotRadio = [this](const char* name, TColorEditSlot slot) {
        auto* radio = new QRadioButton(panelExtendedRamp);
        radio->setObjectName(QString::fromLatin1(name));
        radio->setToolTip(tr("Edit Shade Color"));
        connect(radio, &QRadioButton::clicked, this, [this, slot] { selectSlot(slot); });
        return radio;
    };
    // Creates a spin box that redraws the ramp on a change. The initial value is set before
    // connecting, so no redraw is asked for while the panel is half built.
    const auto levelSpin = [this](const char* name, int maximum, int value, const QString& hint) {
        auto* spin = new QSpinBox(panelExtendedRamp);
        spin->setObjectName(QString::fromLatin1(name));
        // The number of shades starts at 1, while the two mixing levels may go down to 0.
        spin->setRange(name == QStringLiteral("spinEditNumShadeSteps") ? 1 : 0, maximum);
        spin->setValue(value);
        spin->setToolTip(hint);
        connect(spin, &QSpinBox::valueChanged, this, [this] { drawShadeScale(); });
        return spin;
    };
    radioButtonDarkShadeColor = slotRadio("radioButtonDarkShadeColor", cesDarkShade);
    radioButtonLightShadeColor = slotRadio("radioButtonLightShadeColor", cesLightShade);
    panelDarkShadeColor = new TClickFrame(panelExtendedRamp);
    panelDarkShadeColor->setObjectName(QStringLiteral("panelDarkShadeColor"));
    panelDarkShadeColor->setFrameShape(QFrame::Box);
    panelDarkShadeColor->setFixedSize(24, 24);
    // The object was created as a TClickFrame just above, so the cast is exact. Clicking the
    // swatch with any button does the same as its radio button.
    static_cast<TClickFrame*>(panelDarkShadeColor)->onRelease = [this](Qt::MouseButton) { selectSlot(cesDarkShade); };
    panelLightShadeColor = new TClickFrame(panelExtendedRamp);
    panelLightShadeColor->setObjectName(QStringLiteral("panelLightShadeColor"));
    panelLightShadeColor->setFrameShape(QFrame::Box);
    panelLightShadeColor->setFixedSize(24, 24);
    static_cast<TClickFrame*>(panelLightShadeColor)->onRelease = [this](Qt::MouseButton) {
        selectSlot(cesLightShade);
    };
    spinEditDarkShadeColorOpacity = levelSpin("spinEditDarkShadeColorOpacity", 100, 90, tr("Mixing Level"));
    spinEditLightShadeColorOpacity = levelSpin("spinEditLightShadeColorOpacity", 100, 90, tr("Mixing Level"));
    spinEditNumShadeSteps = levelSpin("spinEditNumShadeSteps", 10, 2, tr("Number of Shades"));
    comboBoxShadeColorSpace = new QComboBox(panelExtendedRamp);
    comboBoxShadeColorSpace->setObjectName(QStringLiteral("comboBoxShadeColorSpace"));
    // The position in this list is cast to TColorSpace in drawShadeScale and also stored in the
    // settings, so the order has to match that enumeration.
    comboBoxShadeColorSpace->addItems({QStringLiteral("RGB"), QStringLiteral("HSB"), QStringLiteral("HSL"),
                                       QStringLiteral("Lab"), QStringLiteral("LCh")});
    connect(comboBoxShadeColorSpace, &QComboBox::currentIndexChanged, this, [this] { drawShadeScale(); });
    imageShadeScale = new TColorStripView(panelExtendedRamp);
    imageShadeScale->setObjectName(QStringLiteral("imageShadeScale"));
    imageShadeScale->setFixedSize(240, 24);
    imageShadeScale->onCopyColors = [this] { copyColors(imageShadeScale); };
    imageShadeScale->onPress = [this](int x, Qt::MouseButton) { shadePicked(x); };

    grid->addWidget(radioButtonDarkShadeColor, 0, 0);
    grid->addWidget(panelDarkShadeColor, 0, 1);
    grid->addWidget(spinEditDarkShadeColorOpacity, 0, 2);
    grid->addWidget(imageShadeScale, 0, 3);
    grid->addWidget(spinEditLightShadeColorOpacity, 0, 4);
    grid->addWidget(panelLightShadeColor, 0, 5);
    grid->addWidget(radioButtonLightShadeColor, 0, 6);
    auto* options = new QHBoxLayout;
    options->addWidget(new QLabel(tr("Number of Shades"), panelExtendedRamp));
    options->addWidget(spinEditNumShadeSteps);
    options->addWidget(comboBoxShadeColorSpace);
    options->addStretch();
    grid->addLayout(options, 1, 0, 1, 7);
}

void TDlgSingleColorEdit::connectRgb()
{
    for (int ch = 0; ch < 3; ++ch) {
        TChannelSpinBox* spin = rgbSpins[static_cast<size_t>(ch)];
        QScrollBar* bar = rgbBars[static_cast<size_t>(ch)]->scrollBar();
        connect(spin, &QSpinBox::valueChanged, this, [this, ch] { rgbSpinChanged(ch); });
        // Qt emits actionTriggered after moving the slider position but before the value takes it
        // over. Changing the position here therefore decides the value that valueChanged then
        // reports.
        connect(bar, &QScrollBar::actionTriggered, this, [this, bar, ch](int action) {
            TColorEditValues::TScrollStep step = TColorEditValues::ssOther;
            switch (action) {
            case QAbstractSlider::SliderSingleStepAdd: step = TColorEditValues::ssLineUp; break;
            case QAbstractSlider::SliderSingleStepSub: step = TColorEditValues::ssLineDown; break;
            case QAbstractSlider::SliderPageStepAdd: step = TColorEditValues::ssPageUp; break;
            case QAbstractSlider::SliderPageStepSub: step = TColorEditValues::ssPageDown; break;
            // Dragging the handle and jumps to either end are passed on as ssOther.
            default: break;
            }
            // Replaces Qt's own step by one that suits the bit depth of the channel. On a channel
            // with fewer than 8 bits, a step of one could fall back to the level it came from.
            bar->setSliderPosition(TColorEditValues::scrolledChannel(bar->sliderPosition(), step,
                                                                     ChannelBits(FState.channelBits(), ch)));
        });
        connect(bar, &QScrollBar::valueChanged, this, [this, ch] { rgbScrollChanged(ch); });
    }
}

void TDlgSingleColorEdit::connectGroup(TValueGroup& group, int firstSource)
{
    // Turns the source into the group number, as each group takes three consecutive sources:
    // usHSBHue gives 0, three further gives 1 for HSL and six further gives 2 for LCh.
    const int index = (firstSource - usHSBHue) / 3;
    for (int i = 0; i < 3; ++i) {
        connect(group.spins[static_cast<size_t>(i)], &QSpinBox::valueChanged, this,
                [this, index, i] { groupValueChanged(index, i, false); });
        connect(group.bars[static_cast<size_t>(i)]->scrollBar(), &QScrollBar::valueChanged, this,
                [this, index, i] { groupValueChanged(index, i, true); });
    }
}

// --- Opening ----------------------------------------------------------------------------

void TDlgSingleColorEdit::setSelectedColor(TColor color)
{
    // TColor keeps red in its low byte and the slots work with 0xRRGGBB, so pure red arrives as
    // 0x0000FF and is stored as 0xFF0000.
    FState.setSelectedColor(TColorProcessing::BGRToRGB(static_cast<uint32_t>(color)));
    ShowColor(ShapeOldColor, FState.mainColor());
}

void TDlgSingleColorEdit::setSelectedColorIndex(int32_t index, const TRGBTableEntry& rgbTableEntry)
{
    // Without a project there is no palette entry to edit, so the call has no effect, not even on
    // the colour.
    if (FColorEditMode != cemProject)
        return;
    // Set before the colour, so the report already names the right entry by the time anything is
    // passed on.
    FReport.paletteIndex = index;
    ColLabel->setText(QString::number(index));
    setSelectedColor(TColorProcessing::RGBToColorBGR(rgbTableEntry.red, rgbTableEntry.green, rgbTableEntry.blue));
}

TColor TDlgSingleColorEdit::getSelectedColor() const
{
    // Returns the main colour whatever slot is selected; the two shade colours are not part of the
    // result.
    const TRGBEntry& main = FState.mainColor();
    return TColorProcessing::RGBToColorBGR(main.red, main.green, main.blue);
}

void TDlgSingleColorEdit::showEvent(QShowEvent* event)
{
    TBaseDialog::showEvent(event);
    // A dialog can be shown again after it was hidden. Running the set-up twice would replace the
    // remembered opening colour with an edited one.
    if (FShown)
        return;
    // Has to come before the calls below: updateControls and the draw methods return at once while
    // this is false.
    FShown = true;
    for (auto& pad : FPads)
        pad->FChannelBits = FState.channelBits();
    {
        const QSignalBlocker blocker(EditRGB);
        EditRGB->setText(TColorEditValues::hexText(FState.editedSlot()));
    }
    // A colour typed at once replaces the shown one.
    EditRGB->setFocus();
    EditRGB->selectAll();
    updateControls(usShownOrPicked, false);
    lablePaletteColorDescription->setVisible(FColorEditMode == cemProject);
    ColLabel->setVisible(FColorEditMode == cemProject);
    // Comes after updateControls, which reduces the slot to the project's bit depth. The
    // remembered colour, to which reject returns, is thus the reduced one.
    FState.rememberInitialColor();
    // The opener shows the opening colour already.
    FReport.setLastReported(FState.initialColor());
    // Drawn without a condition, because updateControls draws only when the slots differ from the
    // copy made in the constructor, and an unchanged colour would leave the strips empty.
    drawRangeStrips();
    drawHarmonies();
    drawShadeScale();
}

// --- The update -------------------------------------------------------------------------

void TDlgSingleColorEdit::updateControls(TUpdateSource source, bool fromScrollBar)
{
    // Controls that lose the focus while the dialog closes change nothing.
    if (!FShown || FClosing)
        return;
    // Comes first, so that every control below shows the colour as the channel depths can hold it.
    FState.reduceEditedSlot();
    const TRGBEntry& color = FState.editedSlot();
    for (int ch = 0; ch < 3; ++ch) {
        // Of a spin box and its bar, only the one the user is operating is left alone. With source
        // usRGBRed and fromScrollBar true, the red spin box is written and the red bar is not;
        // with false it is the other way round, so a number being typed is not overwritten.
        const bool ownSource = source == usRGBRed + ch;
        if (!(ownSource && !fromScrollBar))
            SetBlocked(rgbSpins[static_cast<size_t>(ch)], Channel(color, ch));
        if (!(ownSource && fromScrollBar))
            SetBlocked(rgbBars[static_cast<size_t>(ch)]->scrollBar(), Channel(color, ch));
    }
    for (int group = 0; group < 3; ++group)
        updateGroup(group, source, fromScrollBar);
    // Rewriting the text while the user types would move the cursor and complete half-typed
    // values. hexFinished tidies it up later.
    if (source != usHex) {
        const QSignalBlocker blocker(EditRGB);
        EditRGB->setText(TColorEditValues::hexText(color));
    }
    ShowColor(panelMainColor, FState.slotStates().mainColorSlot);
    ShowColor(panelDarkShadeColor, FState.slotStates().darkShadeColorSlot);
    ShowColor(panelLightShadeColor, FState.slotStates().lightShadeColorSlot);
    // Rendering the strips is the costly part, so it is skipped when no slot has changed since the
    // last time.
    if (!FState.slotStates().equals(FLatestRenderSlotState)) {
        drawRangeStrips();
        if (source != usHarmonyPick)
            drawHarmonies();
        if (source != usShadePick)
            drawShadeScale();
        // Taken after drawing, and also when one strip was left out on purpose; that strip is
        // drawn again with the next change from another source.
        FLatestRenderSlotState = FState.slotStates();
    }
    // The pad the user is dragging keeps its pointer. Placing it again from the rounded colour
    // could make it jump. This must come after updateGroup, since the LCh wheel is placed from the
    // spin boxes.
    if (source != usPad)
        placeActivePad();
    FReport.updated();
}

// Brings one value group in line with the edited colour. If the change came from this group, only
// the partner of the changed control is set.
void TDlgSingleColorEdit::updateGroup(int group, TUpdateSource source, bool fromScrollBar)
{
    TValueGroup& values = group == 0 ? hsbGroup : group == 1 ? hslGroup : lchGroup;
    const int first = usHSBHue + 3 * group;
    // The other two values stay as they are. Recomputing them from RGB would lose information:
    // with saturation pulled down to 0 the colour is grey, and a hue of 200 could not be recovered
    // from it.
    if (source >= first && source < first + 3) {
        const auto i = static_cast<size_t>(source - first);
        if (fromScrollBar)
            SetBlocked(values.spins[i], values.bars[i]->scrollBar()->value());
        else
            SetBlocked(values.bars[i]->scrollBar(), values.spins[i]->value());
        return;
    }
    int32_t v[3] = {0, 0, 0};
    // The LCh wheel knows its own values, so they are taken from it directly and not from the
    // rounded RGB colour. That keeps the fields in step with the pointer.
    if (group == 2 && source == usPad && lchWheelActive())
        FLChWheel->getSelectedColorLCh(v[0], v[1], v[2]);
    else
        GroupValues(group, FState.editedSlot(), v[0], v[1], v[2]);
    for (size_t i = 0; i < 3; ++i) {
        SetBlocked(values.spins[i], v[i]);
        SetBlocked(values.bars[i]->scrollBar(), v[i]);
    }
}

// --- Edit controls ----------------------------------------------------------------------

void TDlgSingleColorEdit::rgbSpinChanged(int channel)
{
    TChannelSpinBox* spin = rgbSpins[static_cast<size_t>(channel)];
    // The stepping flag decides how the state treats the number: a step is turned into a level of
    // the channel, typed input is taken as it is.
    const int32_t value = FState.setChannelFromSpin(channel, spin->value(), spin->stepping);
    // After a step the spin box shows the level that was really set. After typing it is left
    // alone, so that the next digit can follow.
    if (spin->stepping)
        SetBlocked(spin, value);
    updateControls(static_cast<TUpdateSource>(usRGBRed + channel), false);
    FState.pushHistory();
}

void TDlgSingleColorEdit::rgbScrollChanged(int channel)
{
    // Pushes no history, because this runs many times during a drag. The release and leave
    // callbacks of the bar do that.
    FState.setChannel(channel, rgbBars[static_cast<size_t>(channel)]->scrollBar()->value());
    updateControls(static_cast<TUpdateSource>(usRGBRed + channel), true);
}

void TDlgSingleColorEdit::groupValueChanged(int group, int index, bool fromScrollBar)
{
    TValueGroup& values = group == 0 ? hsbGroup : group == 1 ? hslGroup : lchGroup;
    int32_t v[3];
    // Starts from the spin boxes, which hold the values of the group as the user set them, so hue
    // and saturation survive changes that make them invisible in RGB.
    for (size_t i = 0; i < 3; ++i)
        v[i] = values.spins[i]->value();
    // The spin box has not followed the bar yet, so the changed value is read from the bar;
    // updateGroup brings the spin box up to date afterwards.
    if (fromScrollBar)
        v[index] = values.bars[static_cast<size_t>(index)]->scrollBar()->value();
    else
        SetBlocked(values.bars[static_cast<size_t>(index)]->scrollBar(), v[index]);
    FState.setEditedColorRGB(GroupColor(group, v[0], v[1], v[2]));
    updateControls(static_cast<TUpdateSource>(usHSBHue + 3 * group + index), fromScrollBar);
    // A spin box change is complete in itself and is recorded now. Changes by the bar wait for the
    // release or leave callback.
    if (!fromScrollBar)
        FState.pushHistory();
}

void TDlgSingleColorEdit::hexEdited(const QString& text)
{
    // Runs on each keystroke, so incomplete text passes through hexColor as well. No history is
    // pushed for it here.
    FState.setEditedColor(TColorEditValues::hexColor(text, FState.channelBits()));
    updateControls(usHex, false);
}

void TDlgSingleColorEdit::hexFinished()
{
    // Hiding the dialog takes the focus from the edit and so triggers this signal. An edit at that
    // point could overwrite the colour that reject has just restored.
    if (FClosing)
        return;
    // Takes the text over once more before it is replaced by the normal form of the resulting
    // colour, so that short or rounded input ends up showing what is in effect.
    hexEdited(EditRGB->text());
    const QSignalBlocker blocker(EditRGB);
    EditRGB->setText(TColorEditValues::hexText(FState.editedSlot()));
}

// Makes a slot the target of further edits and loads its colour into the controls. The state is
// switched first, since updateControls reads the edited slot from it.
void TDlgSingleColorEdit::selectSlot(TColorEditSlot slot)
{
    FState.selectSlot(slot);
    QRadioButton* radios[3] = {radioButtonMainColor, radioButtonDarkShadeColor, radioButtonLightShadeColor};
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker blocker(radios[i]);
        // The radio buttons lie in different parents, so Qt does not exclude them from each other
        // across the panels. Within a group, Qt also refuses to uncheck the checked button, hence
        // exclusivity is off while the states are set.
        radios[i]->setAutoExclusive(false);
        // Compares the array position with the slot, so the array has to follow the order of the
        // TColorEditSlot values.
        radios[i]->setChecked(i == slot);
        radios[i]->setAutoExclusive(true);
    }
    updateControls(usSlot, false);
}

void TDlgSingleColorEdit::undo()
{
    if (FState.undo())
        restoreFromHistory();
}

void TDlgSingleColorEdit::redo()
{
    if (FState.redo())
        restoreFromHistory();
}

void TDlgSingleColorEdit::restoreFromHistory()
{
    // A history step may also change which slot is selected. Going through selectSlot sets the
    // radio buttons and, as usSlot belongs to no control, refreshes them all.
    selectSlot(FState.selectedSlot());
}

// --- Pads -------------------------------------------------------------------------------

TColorPad* TDlgSingleColorEdit::activePad() const
{
    // currentIndex is -1 for a tab widget without a page. The clamp makes the result a valid pad
    // in any case.
    return FPads[static_cast<size_t>(std::clamp(pageControlColorPads->currentIndex(), 0, 3))].get();
}

bool TDlgSingleColorEdit::lchWheelActive() const
{
    return activePad() == FLChWheel;
}

// Moves the pointer of the visible pad to the edited colour. The hidden pads are left behind and
// catch up through padTabChanged.
void TDlgSingleColorEdit::placeActivePad()
{
    if (lchWheelActive()) {
        // Uses the LCh fields and not the RGB colour, because a hue at chroma 0 would be lost on
        // the way through RGB and the pointer would jump.
        FLChWheel->setSelectedColorLCh(lchGroup.spins[0]->value(), lchGroup.spins[1]->value(),
                                       lchGroup.spins[2]->value());
    } else {
        const TRGBEntry& color = FState.editedSlot();
        activePad()->setSelectedColorRGB(color.red, color.green, color.blue);
    }
    const auto index = static_cast<size_t>(std::clamp(pageControlColorPads->currentIndex(), 0, 3));
    FPadViews[index]->QWidget::update();
    FSliderViews[index]->QWidget::update();
}

void TDlgSingleColorEdit::padDragged(int pad, bool slider, QPoint point, bool press)
{
    TColorPad* colorPad = FPads[static_cast<size_t>(pad)].get();
    // Points from the view can lie outside it during a drag. With a size of 256, x = -5 becomes 0
    // and x = 300 becomes 255.
    if (slider)
        colorPad->sliderPosition = std::clamp(point.x(), 0, colorPad->FSize - 1);
    else
        colorPad->setPointerPosition(point, press);
    int32_t r = 0, g = 0, b = 0;
    colorPad->getSelectedColorRGB(r, g, b);
    FState.setEditedColor(TRGBEntry{r, g, b});
    // updateControls leaves the pads out for usPad, so both views are refreshed here. A drag on
    // the slider also changes the main pad, and the other way round.
    FPadViews[static_cast<size_t>(pad)]->QWidget::update();
    FSliderViews[static_cast<size_t>(pad)]->QWidget::update();
    updateControls(usPad, false);
}

void TDlgSingleColorEdit::padTabChanged()
{
    // Loading the settings may switch the tab before the dialog is shown; showEvent does the
    // drawing then.
    if (!FShown)
        return;
    placeActivePad();
    // The kind of wheel determines the hue circle in which the harmonies are worked out, so
    // another tab can give other colours for the same main colour.
    drawHarmonies();
    drawShadeScale();
}

// --- Strips -----------------------------------------------------------------------------

void TDlgSingleColorEdit::drawRangeStrips()
{
    // Until the dialog is shown the layout has not given the strips their final widths. Later
    // changes in width come back here through onResize.
    if (!FShown)
        return;
    const TChannelBitDepthSettings& bits = FState.channelBits();
    const int tab = pageControlEdit->currentIndex();
    // Tab 0 is RGB. Each strip varies one channel and holds the other two at the edited colour, so
    // it shows what moving the bar would give.
    if (tab <= 0) {
        const TRGBEntry base = FState.editedSlot();
        for (int ch = 0; ch < 3; ++ch) {
            TColorStripView* strip = rgbBars[static_cast<size_t>(ch)]->strip();
            const int width = std::max(strip->width(), 1);
            TColorStripRenderer::renderColorFunction(
                strip->image, width,
                [&](int32_t x) {
                    TRGBEntry color = base;
                    // Spreads 0..255 over the width and then rounds to a level the channel can
                    // hold. On a strip 51 pixels wide each pixel stands for 5, so x = 10 gives 50
                    // before rebit.
                    Channel(color, ch) =
                        TColorProcessing::rebit(static_cast<int32_t>(std::lrint(255.0 / width * x)), ChannelBits(bits, ch));
                    return TColorEditValues::colorRGB(color);
                },
                bits);
            strip->QWidget::update();
        }
        return;
    }
    // The tabs after RGB are HSB, HSL and LCh, so subtracting one gives the group number used
    // throughout.
    const int group = tab - 1;
    TValueGroup& values = group == 0 ? hsbGroup : group == 1 ? hslGroup : lchGroup;
    const double scales[3][3] = {{359, 100, 100}, {359, 100, 100}, {100, 145.9, 359}};
    for (int i = 0; i < 3; ++i) {
        TColorStripView* strip = values.bars[static_cast<size_t>(i)]->strip();
        const int width = std::max(strip->width(), 1);
        // Read from the fields, not converted from the colour, so the hue strip and the others
        // keep the values the user set even for a grey.
        int32_t v[3] = {values.spins[0]->value(), values.spins[1]->value(), values.spins[2]->value()};
        TColorStripRenderer::renderColorFunction(
            strip->image, width,
            [&](int32_t x) {
                int32_t w[3] = {v[0], v[1], v[2]};
                // Only value i runs along the strip. For a saturation strip 200 pixels wide, x =
                // 50 gives 25.
                w[i] = static_cast<int32_t>(std::lrint(scales[group][i] / width * x));
                return GroupColor(group, w[0], w[1], w[2]);
            },
            bits);
        strip->QWidget::update();
    }
}

void TDlgSingleColorEdit::drawHarmonies()
{
    if (!FShown)
        return;
    // Harmonies and scales are built on the main colour even while a shade slot is being edited.
    const TRGBEntry& main = FState.mainColor();
    const int pad = pageControlColorPads->currentIndex();
    // Pad 2 is the RYB wheel and pad 3 the LCh wheel; the square and the RGB wheel both use the
    // RGB hue circle.
    const THarmonyHueMode mode = pad == 2 ? hmRYBHue : pad == 3 ? hmLChHue : hmRGBHue;
    // In the order of the captions in buildHarmonyPanel; the two lists must be changed together.
    // The same holds for the three scales below.
    const THueHarmonyType types[6] = {htOposite, htAnalogous, htTriadic, htSplitComplementary, htRectangular,
                                      htSquare};
    for (size_t i = 0; i < 6; ++i) {
        TColorStripView* strip = harmonyStrips[i];
        TColorStripRenderer::renderColorList(
            strip->image, strip->width(),
            TColorProcessing::getHarmonies(main.red, main.green, main.blue, mode, types[i]),
            FState.channelBits());
        strip->QWidget::update();
    }
    const std::vector<uint32_t> scales[3] = {TColorEditStrips::lightnessScale(main),
                                             TColorEditStrips::saturationScale(main),
                                             TColorEditStrips::hueScale(main)};
    for (size_t i = 0; i < 3; ++i) {
        TColorStripRenderer::renderColorList(scaleStrips[i]->image, scaleStrips[i]->width(), scales[i],
                                             FState.channelBits());
        scaleStrips[i]->QWidget::update();
    }
}

void TDlgSingleColorEdit::drawShadeScale()
{
    if (!FShown)
        return;
    const TColorEditSlotStates& states = FState.slotStates();
    TColorStripRenderer::renderColorList(
        imageShadeScale->image, imageShadeScale->width(),
        TColorEditStrips::shadeScale(states.mainColorSlot, states.darkShadeColorSlot, states.lightShadeColorSlot,
                                     spinEditDarkShadeColorOpacity->value(), spinEditLightShadeColorOpacity->value(),
                                     spinEditNumShadeSteps->value(),
                                     static_cast<TColorSpace>(comboBoxShadeColorSpace->currentIndex())),
        FState.channelBits());
    imageShadeScale->QWidget::update();
}

void TDlgSingleColorEdit::harmonyPicked(TColorStripView* strip, int x)
{
    const TRGBEntry color = TColorEditValues::entryOf(strip->colorAt(x));
    // The strips contain the main colour too. Clicking it goes back to editing the main slot, and
    // would otherwise copy the main colour over a shade slot.
    if (color.equals(FState.mainColor())) {
        selectSlot(cesMain);
        return;
    }
    // Goes into whichever slot is selected, so a harmony can also be taken as the dark or light
    // shade.
    FState.setEditedColor(color);
    updateControls(usHarmonyPick, false);
    FState.pushHistory();
}

void TDlgSingleColorEdit::shadePicked(int x)
{
    const TRGBEntry color = TColorEditValues::entryOf(imageShadeScale->colorAt(x));
    {
        const QSignalBlocker blocker(radioButtonMainColor);
        radioButtonMainColor->setChecked(true);
    }
    // A shade goes to the main colour. The slot has to be switched before setEditedColor, which
    // writes to the selected one. The state is called directly, so that only the single update
    // below runs.
    FState.selectSlot(cesMain);
    FState.setEditedColor(color);
    // This source keeps the ramp as it is, although the main colour it was built from has changed.
    // Another shade of the same ramp can still be clicked.
    updateControls(usShadePick, false);
    FState.pushHistory();
}

void TDlgSingleColorEdit::copyColors(const TColorStripView* strip)
{
    // A strip that has not been drawn yet has no image and nothing to copy.
    if (strip == nullptr || strip->image.isNull())
        return;
    // The colours are read back from the rendered image, so the clipboard gets them as shown,
    // after reduction to the channel depths.
    TClipboardUtils::storeRGBColors(TColorStripRenderer::collectColorRuns(strip->image));
    ShowNotification(GetText(QStringLiteral("STRING_CONST.dlgSingleColorEdit.hint.pasteColors")), nkInfo, false,
                     QStringLiteral("copyColorsPasteInPaletteWindow"), 20000);
}

// --- Picks ------------------------------------------------------------------------------

void TDlgSingleColorEdit::refreshPickShapes()
{
    // The hint on the panel is the common part; each shape puts the details of its own colour in
    // front of it.
    const QString hint = panelPickedColors->toolTip();
    for (int i = 0; i < TColorEditPicks::Count; ++i) {
        const uint32_t color = FPicks.colorAt(i);
        QFrame* shape = pickShapes[static_cast<size_t>(i)];
        ShowColor(shape, TColorEditValues::entryOf(color));
        shape->setToolTip(TColorProcessing::getColorDetailsText(color, -1) + QStringLiteral("  ") + hint);
    }
}

void TDlgSingleColorEdit::pickShapeReleased(int index, Qt::MouseButton button)
{
    // Right stores the edited colour in the clicked place, left fetches it from there. A stored
    // pick changes only FPicks for now; accept writes it to the settings, so cancelling drops it.
    if (button == Qt::RightButton) {
        FPicks.setColor(index, FState.editedSlot());
        refreshPickShapes();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    FState.setEditedColorRGB(FPicks.colorAt(index));
    // A pick may have more bits than the project allows. Reducing it here makes the hex text below
    // show the colour that is really set.
    FState.reduceEditedSlot();
    {
        const QSignalBlocker blocker(EditRGB);
        EditRGB->setText(TColorEditValues::hexText(FState.editedSlot()));
    }
    // A colour typed at once replaces the shown one.
    EditRGB->setFocus();
    EditRGB->selectAll();
    updateControls(usShownOrPicked, false);
    FState.pushHistory();
}

// --- Picking from the screen ------------------------------------------------------------

void TDlgSingleColorEdit::startScreenColorPick()
{
    // Set first, since the mouse and key handlers look at this flag to decide whether an event
    // belongs to the picking.
    FScreenColorPickModeActive = true;
    // Without tracking, Qt reports movement only while a button is held, and the preview would not
    // follow the pointer.
    setMouseTracking(true);
    grabMouse(PickCursor());
    // Makes sure Escape and Enter reach the dialog's event method and not the control that has the
    // focus.
    grabKeyboard();
    panelPickingScreenColor->show();
    labelPickingScreenColorInfo->show();
    // Shows the colour under the pointer at once, before the first movement.
    screenPickMovedTo(QCursor::pos());
}

void TDlgSingleColorEdit::screenPickMovedTo(const QPoint& globalPoint)
{
    if (!FScreenColorPickModeActive)
        return;
    // Only the preview changes here. The edited slot is not touched until the button is released.
    const uint32_t rgb = TColorProcessing::BGRToRGB(GetScreenPixelColor(globalPoint));
    ShowColor(panelPickingScreenColor, TColorEditValues::entryOf(rgb));
    labelPickingScreenColorInfo->setText(TColorProcessing::getColorDetailsText(rgb, -1));
}

void TDlgSingleColorEdit::screenPickReleased(const QPoint& globalPoint, Qt::MouseButton button)
{
    if (!FScreenColorPickModeActive)
        return;
    // The left button takes the colour under the pointer. Any other button ends the picking
    // without a change.
    if (button == Qt::LeftButton) {
        FState.setEditedColorRGB(TColorProcessing::BGRToRGB(GetScreenPixelColor(globalPoint)));
        // No control is the origin of this change, so usSlot is passed to have them all rewritten.
        updateControls(usSlot, false);
        FState.pushHistory();
    }
    endScreenColorPick();
}

void TDlgSingleColorEdit::endScreenColorPick()
{
    // Makes repeated calls harmless: the picker ends itself, and done and the destructor call this
    // in any case.
    if (!FScreenColorPickModeActive)
        return;
    FScreenColorPickModeActive = false;
    releaseKeyboard();
    releaseMouse();
    setMouseTracking(false);
    panelPickingScreenColor->hide();
    labelPickingScreenColorInfo->hide();
}

void TDlgSingleColorEdit::mouseMoveEvent(QMouseEvent* event)
{
    if (FScreenColorPickModeActive) {
        // Global coordinates are needed, as the pointer may be far outside the dialog while the
        // mouse is grabbed.
        screenPickMovedTo(event->globalPosition().toPoint());
        return;
    }
    TBaseDialog::mouseMoveEvent(event);
}

void TDlgSingleColorEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (FScreenColorPickModeActive) {
        // While picking, releases are kept from the base class, since they belong to the screen
        // and not to the dialog.
        screenPickReleased(event->globalPosition().toPoint(), event->button());
        return;
    }
    TBaseDialog::mouseReleaseEvent(event);
}

bool TDlgSingleColorEdit::event(QEvent* event)
{
    const bool keyPress = event->type() == QEvent::KeyPress;
    if (keyPress || event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Escape ends picking and nothing else: its release does not cancel the dialog.
            if (keyPress && FScreenColorPickModeActive) {
                endScreenColorPick();
                // The key is still down at this point. The flag remembers that its release belongs
                // to the picking.
                FSwallowEscapeRelease = true;
                return true;
            }
            if (!keyPress && FSwallowEscapeRelease) {
                // A held key can send repeated releases. They are swallowed as well, and only the
                // real one clears the flag.
                if (!key->isAutoRepeat())
                    FSwallowEscapeRelease = false;
                return true;
            }
        }
        if (keyPress && FScreenColorPickModeActive && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The grabs are released before the click, so the dialog closes by the normal route of
            // the OK button. The colour under the pointer is not taken.
            endScreenColorPick();
            OKBtn->click();
            return true;
        }
    }
    return TBaseDialog::event(event);
}

bool TDlgSingleColorEdit::eventFilter(QObject* watched, QEvent* event)
{
    // Before a key becomes a shortcut, Qt asks the focused widget with this event. A line edit
    // would claim Ctrl+Z and Ctrl+Y for its own undo.
    if (watched == EditRGB && event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool control = key->modifiers() == Qt::ControlModifier;
        if (control && (key->key() == Qt::Key_Z || key->key() == Qt::Key_Y)) {
            // Ignored for Qt but kept from the edit: the key is then treated as a shortcut and
            // reaches the dialog's actions. Combinations with further modifiers are left to the
            // edit.
            event->ignore();
            return true;
        }
    }
    return TBaseDialog::eventFilter(watched, event);
}

// --- Panels and settings ----------------------------------------------------------------

void TDlgSingleColorEdit::showPanels()
{
    panelHarmonies->setVisible(checkBoxHarmoniesAndScales->isChecked());
    panelExtendedRamp->setVisible(checkBoxShadeScale->isChecked());
    // With the panel hidden, the user could neither see nor change the selected shade slot, so
    // edits go back to the main colour.
    if (!checkBoxShadeScale->isChecked() && FState.selectedSlot() != cesMain)
        selectSlot(cesMain);
    drawHarmonies();
    drawShadeScale();
}

void TDlgSingleColorEdit::loadSettings()
{
    const TRegIniFile reg(SettingsKey());
    // The first mode is the default. A stored string that matches none of the four leaves the tab
    // as it is.
    const QString editMode = reg.ReadString(SettingsSection, QStringLiteral("editMode"), EditModes[0]);
    const QString wheelMode = reg.ReadString(SettingsSection, QStringLiteral("wheelMode"), WheelModes[0]);
    for (int i = 0; i < 4; ++i) {
        if (editMode == EditModes[i])
            pageControlEdit->setCurrentIndex(i);
        if (wheelMode == WheelModes[i])
            pageControlColorPads->setCurrentIndex(i);
    }
    // The present state of the box is the default, so a missing entry changes nothing. A change
    // emits toggled, which shows the panel.
    checkBoxHarmoniesAndScales->setChecked(
        reg.ReadBool(SettingsSection, QStringLiteral("harmoniesActive"), checkBoxHarmoniesAndScales->isChecked()));
    checkBoxShadeScale->setChecked(
        reg.ReadBool(SettingsSection, QStringLiteral("shadeScaleActive"), checkBoxShadeScale->isChecked()));
    // setValue clamps, so a stored number outside the range ends at the nearest limit.
    spinEditDarkShadeColorOpacity->setValue(reg.ReadInteger(SettingsSection, QStringLiteral("shadeScaleDarkOpacity"),
                                                            spinEditDarkShadeColorOpacity->value()));
    spinEditLightShadeColorOpacity->setValue(reg.ReadInteger(
        SettingsSection, QStringLiteral("shadeScaleLightOpacity"), spinEditLightShadeColorOpacity->value()));
    spinEditNumShadeSteps->setValue(
        reg.ReadInteger(SettingsSection, QStringLiteral("shadeScaleNumSteps"), spinEditNumShadeSteps->value()));
    const int space = reg.ReadInteger(SettingsSection, QStringLiteral("shadeScaleColorSpace"), 0);
    // An index outside the list is ignored, because it would later be cast to a colour space that
    // does not exist.
    if (space >= 0 && space < comboBoxShadeColorSpace->count())
        comboBoxShadeColorSpace->setCurrentIndex(space);
    const auto color = [&reg](const char* name, uint32_t defaultValue) {
        // The settings hold signed integers, so the packed colour is cast on the way in and out.
        // White, 0xFFFFFF, is kept as 16777215.
        const auto stored = static_cast<uint32_t>(
            reg.ReadInteger(SettingsSection, QString::fromLatin1(name), static_cast<int32_t>(defaultValue)));
        return TColorEditValues::entryOf(stored);
    };
    FState.setShadeColors(color("shadeScaleDarkColor", 0), color("shadeScaleLightColor", 0xFFFFFF));
}

void TDlgSingleColorEdit::storeSettings()
{
    TRegIniFile reg(SettingsKey());
    // The clamp keeps the index within the four strings even if no tab is current.
    reg.WriteString(SettingsSection, QStringLiteral("editMode"),
                    EditModes[std::clamp(pageControlEdit->currentIndex(), 0, 3)]);
    reg.WriteString(SettingsSection, QStringLiteral("wheelMode"),
                    WheelModes[std::clamp(pageControlColorPads->currentIndex(), 0, 3)]);
    reg.WriteBool(SettingsSection, QStringLiteral("harmoniesActive"), checkBoxHarmoniesAndScales->isChecked());
    reg.WriteBool(SettingsSection, QStringLiteral("shadeScaleActive"), checkBoxShadeScale->isChecked());
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleDarkOpacity"), spinEditDarkShadeColorOpacity->value());
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleLightOpacity"),
                     spinEditLightShadeColorOpacity->value());
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleNumSteps"), spinEditNumShadeSteps->value());
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleColorSpace"), comboBoxShadeColorSpace->currentIndex());
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleDarkColor"),
                     static_cast<int32_t>(TColorEditValues::colorRGB(FState.slotStates().darkShadeColorSlot)));
    reg.WriteInteger(SettingsSection, QStringLiteral("shadeScaleLightColor"),
                     static_cast<int32_t>(TColorEditValues::colorRGB(FState.slotStates().lightShadeColorSlot)));
    reg.UpdateFile();
}

// --- Closing ----------------------------------------------------------------------------

void TDlgSingleColorEdit::accept()
{
    // Called for OK only: after a cancel, the tabs, panels, ramp settings and picks of this
    // session are not remembered.
    storeSettings();
    FPicks.store(FRegistryIdentifierPicks);
    done(mrOk);
}

void TDlgSingleColorEdit::reject()
{
    // A live-edited palette entry gets its old colour back.
    FState.restoreInitialColor();
    // Hands over the opening colour, so that a listener which followed the edits can return to it.
    // It comes before done, which stops the reporting.
    FReport.cancel(FState.initialColor());
    done(mrCancel);
}

void TDlgSingleColorEdit::closeWithCancel()
{
    reject();
}

void TDlgSingleColorEdit::done(int result)
{
    // Must be set before the base class hides the dialog, since the hex edit then loses the focus
    // and hexFinished would run. OK and Cancel both come through here.
    FClosing = true;
    FReport.stop();
    // Closing in the middle of a pick would otherwise leave mouse and keyboard grabbed.
    endScreenColorPick();
    TBaseDialog::done(result);
}

// --- Openers ----------------------------------------------------------------------------

TColor EditSingleColorWithListener(QWidget* parent, TColor color, TDlgSingleColorEdit::TCDUpdateListener listener,
                                   const QString& registryIdentifierPicks)
{
    // Without a project the dialog runs in independent mode with default channel depths.
    TDlgSingleColorEdit dialog(parent, nullptr, registryIdentifierPicks);
    dialog.setUpdateListener(std::move(listener));
    // Set before exec, because the first showEvent takes the opening colour from the state.
    dialog.setSelectedColor(color);
    // Returns the colour that was passed in unless OK was pressed, so the caller cannot tell a
    // cancel from an unchanged choice. EditSingleColorRGB makes that difference visible.
    return dialog.exec() == mrOk ? dialog.getSelectedColor() : color;
}

TColor EditSingleColor(QWidget* parent, TColor color, const QString& registryIdentifierPicks)
{
    return EditSingleColorWithListener(parent, color, {}, registryIdentifierPicks);
}

std::optional<uint32_t> EditSingleColorRGB(QWidget* parent, uint32_t rgb, const QString& registryIdentifierPicks)
{
    TDlgSingleColorEdit dialog(parent, nullptr, registryIdentifierPicks);
    // The mask removes a possible alpha byte before the conversion, so 0xFF102030 opens as
    // 0x102030.
    dialog.setSelectedColor(TColor(TColorProcessing::RGBToBGR(rgb & 0xFFFFFFu)));
    // An empty result means cancelled, as opposed to a confirmed colour that happens to equal the
    // old one.
    if (dialog.exec() != mrOk)
        return std::nullopt;
    return TColorProcessing::BGRToRGB(static_cast<uint32_t>(dialog.getSelectedColor()));
}
