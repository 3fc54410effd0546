/*
 * Maps the current project onto a paint box that is larger than the panel showing it. The state is
 * the scale factor and two view ports: FViewPortProject is the part of the project shown,
 * FViewPortCanvas the place where it lands on the paint box. Zooming, scrolling and resizing save
 * the rendered area, change the scale or a view port, let updateViewPorts fit the sizes, and then
 * render. The saving has to come first because updateViewPorts marks the rendered pixels as
 * outdated. updateViewPorts also rewrites the view centre, so code that wants to keep a centre
 * copies it beforehand.
 */
#include "canvas/drawing_area_frame.h"

// The view's components, its geometry (view ports, zoom, scrolling, alignment)
// and its answers as ICanvasViewInformation. Rendering, input and the
// information panels live in the other drawing_area_frame_*.cpp files.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_input.h"
#include "canvas/canvas_paint_box.h"
#include "canvas/canvas_zoom.h"
#include "canvas/frame_coordinate_display.h"
#include "canvas/info_panel.h"
#include "canvas/input_utils.h"
#include "canvas/screen_bitmap.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "platform/gui/mouse_capture.h"

const QString TDrawingAreaFrame::WorkWindowId = QStringLiteral("workWindow");
const QString TDrawingAreaFrame::FullScreenWindowId = QStringLiteral("fullScreenWindow");
// applyStandardConfiguration does not compare with this identifier: a view that is neither of the
// two above gets the preview settings.
const QString TDrawingAreaFrame::PreviewWindowId = QStringLiteral("previewWindow");

namespace {

// The paint box reaches this far beyond every edge of the visible panel.
constexpr int32_t PaintBoxMargin = 50;

// Cuts towards zero, not downwards: 1.7 becomes 1 and -1.7 becomes -1. The geometry below relies
// on this one kind of rounding for positions and sizes.
int32_t Trunc(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

// Runs a callback whenever the watched widget has been resized.
class TResizeWatcher : public QObject
{
public:
    TResizeWatcher(QObject* parent, std::function<void()> onResize) : QObject(parent), FOnResize(std::move(onResize))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends the resize event after the widget has taken its new size, so the callback can
        // read the new width and height.
        if (event->type() == QEvent::Resize)
            FOnResize();
        // Passing on the base result leaves the event unfiltered, so the widget still handles its
        // own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FOnResize;
};

// Push buttons are at least 80 pixels wide in most styles; the view's short
// captions need only their text and the usual margins.
void FitButtonToCaption(QPushButton* button)
{
    // The width is fixed from the caption and font at the time of the call: set the text first, as
    // a later caption does not widen the button.
    const QFontMetrics metrics = button->fontMetrics();
    button->setFixedWidth(metrics.horizontalAdvance(button->text()) + 2 * metrics.averageCharWidth()
                          + 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
}

// The zoom label's widest texts: 64x, a whole percentage and one below 10 %.
int WidestZoomLabel(const QFontMetrics& metrics)
{
    // Used as the label's minimum width, so that the zoom bar beside it does not change its length
    // when the text goes from 1x to 1.6%.
    int widest = 0;
    for (const char* text : {"64x", "88%", "8.8%"})
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromLatin1(text)));
    return widest + 4;
}

} // namespace

// --- Construction ---------------------------------------------------------------------------

TDrawingAreaFrame::TDrawingAreaFrame(QWidget* parent, const QString& canvasId)
    : QWidget(parent), FCanvasId(canvasId), FScreenBitmap(std::make_unique<TScreenBitmap>())
{
    // With a square size of 0 or less the screen bitmap keeps its own colours and square size.
    if (Preferences.transparencyPatternSquareSize > 0) {
        FScreenBitmap->setTransparencyColors(TPixel::fromDword(Preferences.transparencyPatternColor1),
                                             TPixel::fromDword(Preferences.transparencyPatternColor2));
        FScreenBitmap->setTransparencyPatternSquareSize(Preferences.transparencyPatternSquareSize);
    }
    buildComponents();

    // Another view that this one follows may go away first.
    FViewLifetimeTicket = TCanvasViewLifetime::subscribe([this](ICanvasViewInformation* view) {
        // The listener runs for each view that goes away, this one included. Both sides are
        // compared as interface pointers, since the frame has more than one base class.
        if (FFrameToFollow && static_cast<ICanvasViewInformation*>(FFrameToFollow) == view)
            FFrameToFollow = nullptr;
    });

    // Without an event queue the view still works but receives no application events. The queue
    // takes over the handler; the view keeps what addHandler returns in order to remove it later.
    if (AppEventQueue()) {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [this](const TAppEvent& event) { return canProcessEvent(event); };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) { processEvent(event); };
        FAppEventHandler = AppEventQueue()->addHandler(std::move(handler));
    }
}

// The order matters: listeners are told while the view is still whole, and the event handler is
// removed before the members its callbacks use are gone.
TDrawingAreaFrame::~TDrawingAreaFrame()
{
    // Elements, the input hub and other views forget this view first.
    TCanvasViewLifetime::notifyDestroyed(this);
    TCanvasViewLifetime::unsubscribe(FViewLifetimeTicket);
    // Released only when this paint box holds the capture, so that closing one view does not end a
    // drag in another window.
    if (GetMouseCaptureWindow() == FPaintbox)
        ReleaseMouseCapture();
    tearDown();
    // The callbacks capture this, so the handler must not outlive the view. The queue may already
    // be gone at this point.
    if (FAppEventHandler && AppEventQueue())
        AppEventQueue()->removeHandler(FAppEventHandler);
}

void TDrawingAreaFrame::buildComponents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    FPanelPaintbox = new QWidget(this);
    FPanelPaintbox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The paint box and the scroll bars are placed by layoutPaintBoxPanel rather than by a Qt
    // layout, because the paint box has to reach beyond its parent.
    FPaintbox = new TCanvasPaintBox(FPanelPaintbox, *this);
    FScrollBarHorizontal = new QScrollBar(Qt::Horizontal, FPanelPaintbox);
    FScrollBarVertical = new QScrollBar(Qt::Vertical, FPanelPaintbox);
    for (QScrollBar* bar : {FScrollBarHorizontal, FScrollBarVertical}) {
        // The controls take no focus, so that a click on them leaves the keyboard with the view.
        bar->setFocusPolicy(Qt::NoFocus);
        // Hidden until updateScrollBars runs with a project and shows them.
        bar->hide();
    }
    connect(FScrollBarHorizontal, &QScrollBar::valueChanged, this, [this] { scrollBarHorizontalChange(); });
    connect(FScrollBarVertical, &QScrollBar::valueChanged, this, [this] { scrollBarVerticalChange(); });
    // The panel is watched instead of the frame, as it also changes its size when the bottom rows
    // grow or shrink.
    FPanelPaintbox->installEventFilter(new TResizeWatcher(this, [this] { layoutPaintBoxPanel(); }));
    layout->addWidget(FPanelPaintbox, 1);

    FPanelBottom = new QWidget(this);
    auto* bottomLayout = new QVBoxLayout(FPanelBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->setSpacing(0);
    FPanelBottomUpperHalf = new QWidget(FPanelBottom);
    FPanelBottomUpperHalf->setLayout(new QHBoxLayout);
    FPanelBottomUpperHalf->layout()->setContentsMargins(0, 0, 0, 0);
    FPanelBottomLowerHalf = new QWidget(FPanelBottom);
    bottomLayout->addWidget(FPanelBottomUpperHalf);
    bottomLayout->addWidget(FPanelBottomLowerHalf);
    layout->addWidget(FPanelBottom);

    auto* lowerLayout = new QHBoxLayout(FPanelBottomLowerHalf);
    lowerLayout->setContentsMargins(0, 2, 0, 2);
    FPanelBrushDetails = new TInfoPanel(FPanelBottomLowerHalf, QStringLiteral("Brush"));
    FPanelFontCharacter = new TInfoPanel(FPanelBottomLowerHalf, QStringLiteral("Font Character"));
    FPanelStereoDrawing = new TInfoPanel(FPanelBottomLowerHalf, QStringLiteral("Stereo Drawing"));
    FPanelTileInfo = new TInfoPanel(FPanelBottomLowerHalf, QStringLiteral("Tile"));
    FPanelProjectSize = new TInfoPanel(FPanelBottomLowerHalf, QStringLiteral("Project Size"));
    FBtnResizeProject = new QPushButton(GetText(QStringLiteral("STRING_CONST.0239")));
    FBtnResizeProject->setFocusPolicy(Qt::NoFocus);
    FitButtonToCaption(FBtnResizeProject);
    FPanelProjectSize->setTrailingWidget(FBtnResizeProject);
    connect(FBtnResizeProject, &QPushButton::clicked, this, [this] { btnResizeProjectClick(); });

    FPanelZooming = new QWidget(FPanelBottomLowerHalf);
    auto* zoomLayout = new QHBoxLayout(FPanelZooming);
    zoomLayout->setContentsMargins(0, 0, 0, 0);
    zoomLayout->setSpacing(3);
    FCheckBoxAllowBelowOne = new QCheckBox(QStringLiteral("< 1:1"), FPanelZooming);
    FCheckBoxAllowBelowOne->setChecked(true);
    FCheckBoxAllowBelowOne->setFocusPolicy(Qt::NoFocus);
    FCheckBoxAllowBelowOne->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    FScrollBarZoom = new QScrollBar(Qt::Horizontal, FPanelZooming);
    FScrollBarZoom->setRange(0, ZoomBarMaximum);
    FScrollBarZoom->setPageStep(10);
    // Set before valueChanged is connected below, so building the view does not start a zoom.
    FScrollBarZoom->setValue(ZoomBarMiddle);
    FScrollBarZoom->setFocusPolicy(Qt::NoFocus);
    // Narrow views (the preview, any view at a large display scale) keep every
    // zoom control whole: the bar gives way first, down to a few arrow widths.
    FScrollBarZoom->setMinimumWidth(fontMetrics().averageCharWidth() * 6);
    FLabelZoomMultiplier = new QLabel(QStringLiteral("1x"), FPanelZooming);
    FLabelZoomMultiplier->setMinimumWidth(WidestZoomLabel(fontMetrics()));
    FBtnNoZoom = new QPushButton(QStringLiteral("1:1"), FPanelZooming);
    FBtnNoZoom->setFocusPolicy(Qt::NoFocus);
    FitButtonToCaption(FBtnNoZoom);
    zoomLayout->addWidget(FCheckBoxAllowBelowOne);
    zoomLayout->addWidget(FScrollBarZoom, 1);
    zoomLayout->addWidget(FLabelZoomMultiplier);
    zoomLayout->addWidget(FBtnNoZoom);
    connect(FScrollBarZoom, &QScrollBar::valueChanged, this, [this] { scrollBarZoomChange(); });
    // clicked is not emitted by setChecked, so initialize and setAllowBelowOne can set the box
    // without running this handler.
    connect(FCheckBoxAllowBelowOne, &QCheckBox::clicked, this, [this] { checkBoxAllowBelowOneClick(); });
    connect(FBtnNoZoom, &QPushButton::clicked, this, [this] { btnNoZoomClick(); });

    lowerLayout->addWidget(FPanelBrushDetails);
    lowerLayout->addWidget(FPanelFontCharacter);
    lowerLayout->addWidget(FPanelStereoDrawing);
    lowerLayout->addWidget(FPanelTileInfo);
    lowerLayout->addStretch(1);
    // The zoom controls take most of the row up to their design width of 263
    // pixels, centred between the two stretches.
    FPanelZooming->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    FPanelZooming->setMaximumWidth(263);
    lowerLayout->addWidget(FPanelZooming, 10);
    lowerLayout->addStretch(1);
    lowerLayout->addWidget(FPanelProjectSize);
    FPanelBottom->installEventFilter(new TResizeWatcher(this, [this] { arrangeBottomRows(); }));

    FSelectionUpdateTimer = new QTimer(this);
    // Ticks ten times a second from here on, with or without a project.
    FSelectionUpdateTimer->setInterval(100);
    connect(FSelectionUpdateTimer, &QTimer::timeout, this, [this] { selectionUpdateTimerTimer(); });
    FSelectionUpdateTimer->start();

    auto* escape = new QAction(this);
    escape->setShortcut(Qt::Key_Escape);
    // Limits Escape to the time when the view or one of its children has the focus, so several
    // views can each have this action. The action must be added to the view for the context to
    // apply, and the view must accept focus.
    escape->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QAction::triggered, this, [this] { actionEscapeExecute(); });
    addAction(escape);
    setFocusPolicy(Qt::StrongFocus);
}

// Sets the options that follow from the view's identifier and the user's presets. Call it before
// initialize, which reads allowBelowOne and FShowCoordinates.
void TDrawingAreaFrame::applyStandardConfiguration()
{
    const bool work = FCanvasId == WorkWindowId;
    const bool fullScreen = FCanvasId == FullScreenWindowId;
    allowBelowOne = work         ? AppPresets.allowMagnifyWindowBelowOne
                    : fullScreen ? AppPresets.allowFullScreenWindowBelowOne
                                 : AppPresets.allowAnimWindowBelowOne;
    panAroundCanvas = (work || fullScreen) && AppPresets.panArroundCanvas;
    // Only the preview centres a fitting project regardless of panning; updateViewPorts centres it
    // in the other views when panAroundCanvas is off.
    centerOnFit = !work && !fullScreen;
    showZoomGrid = work || fullScreen;
    showSelection = work;
    // The work view follows the preset, the full screen view has the light table on and the
    // preview has it off.
    showLightTable = work ? AppPresets.renderLightTableInMagnifyWindow : fullScreen;
    autoActivate = true;
    // Here the preview is on and the full screen view off, while the work view follows the user's
    // option.
    showAnimationPlayback = work ? OptionFlags.animationPlaybackInMagnifyWindow : !fullScreen;
    FShowCoordinates = work || fullScreen;
    FShowExtraAttributes = work || fullScreen;
    FShowTwinImageAs3d = !work && !fullScreen;
}

void TDrawingAreaFrame::initialize()
{
    FCheckBoxAllowBelowOne->setChecked(allowBelowOne);
    // Shifts the paint box so that canvas position (50, 50) is the panel's top left corner.
    FPaintbox->move(-PaintBoxMargin, -PaintBoxMargin);
    if (FShowCoordinates) {
        // Created once; calling initialize again reuses the display and does not add a second one
        // to the row.
        if (!FCoordinateDisplayFrame) {
            FCoordinateDisplayFrame = new TFrameCoordinateDisplay(FPanelBottomUpperHalf);
            FPanelBottomUpperHalf->layout()->addWidget(FCoordinateDisplayFrame);
            static_cast<QHBoxLayout*>(FPanelBottomUpperHalf->layout())->addStretch(1);
            FCoordinateDisplayFrame->initialize();
        }
        FPanelBottomUpperHalf->setMinimumHeight(fontMetrics().height() + 6);
        FPanelBottomUpperHalf->show();
        updateStereoDrawingInfo();
        updateBrushDetails();
        updateProjectSizeInfo();
        arrangeBottomRows();
    } else {
        FPanelBottomUpperHalf->hide();
    }
}

void TDrawingAreaFrame::tearDown()
{
    if (FCoordinateDisplayFrame)
        FCoordinateDisplayFrame->tearDown();
}

TProject* TDrawingAreaFrame::project() const
{
    // May be null and may change between calls, so the methods ask anew and return early without a
    // project.
    return CurrentProject;
}

TCanvasElementStack* TDrawingAreaFrame::elementStack() const
{
    const TProject* current = project();
    // The project knows the stack only through the IProjectCanvasElements interface. The result is
    // null without a project and also when the project holds another implementation or none.
    return current ? dynamic_cast<TCanvasElementStack*>(current->canvasElementStack()) : nullptr;
}

QWidget* TDrawingAreaFrame::paintBox() const
{
    return FPaintbox;
}

int32_t TDrawingAreaFrame::verticalScrollBarWidth() const
{
    // Taken from the style, not from the widget, so that the space is reserved even while the bar
    // is hidden or not yet laid out.
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBarVertical);
}

int32_t TDrawingAreaFrame::horizontalScrollBarHeight() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBarHorizontal);
}

int32_t TDrawingAreaFrame::visibleWidth() const
{
    // The panel less the space of the vertical bar: a panel of 400 with a bar of 16 leaves 384.
    // The examples below go on with these numbers and a paint box of 500.
    return FPanelPaintbox->width() - verticalScrollBarWidth();
}

int32_t TDrawingAreaFrame::visibleHeight() const
{
    return FPanelPaintbox->height() - horizontalScrollBarHeight();
}

void TDrawingAreaFrame::layoutPaintBoxPanel()
{
    // The paint box reaches 50 pixels beyond the panel on every side.
    FPaintbox->setGeometry(-PaintBoxMargin, -PaintBoxMargin, FPanelPaintbox->width() + 2 * PaintBoxMargin,
                           FPanelPaintbox->height() + 2 * PaintBoxMargin);
    const int32_t barWidth = verticalScrollBarWidth();
    const int32_t barHeight = horizontalScrollBarHeight();
    // Each bar ends where the other begins, which leaves the corner between them free.
    FScrollBarHorizontal->setGeometry(0, FPanelPaintbox->height() - barHeight,
                                      std::max(0, FPanelPaintbox->width() - barWidth), barHeight);
    FScrollBarVertical->setGeometry(FPanelPaintbox->width() - barWidth, 0, barWidth,
                                    std::max(0, FPanelPaintbox->height() - barHeight));
    // The paint box is a sibling that covers the whole panel, so the bars have to be lifted above
    // it to stay visible and usable.
    FScrollBarHorizontal->raise();
    FScrollBarVertical->raise();
    if (project())
        rearrangeDrawingArea();
}

// --- ICanvasViewInformation -----------------------------------------------------------------

TRectangle TDrawingAreaFrame::getCanvasArea() const
{
    return TRectangle::fromValues(0, 0, FPaintbox->width(), FPaintbox->height());
}

TRectangle TDrawingAreaFrame::getVisibleCanvasArea() const
{
    return TRectangle::fromValues(PaintBoxMargin, PaintBoxMargin, visibleWidth(), visibleHeight());
}

TRectangle TDrawingAreaFrame::getVisibleProjectArea() const
{
    return TCanvasCoordinateCalculator::build(*this).canvasToProject(getVisibleCanvasArea());
}

TPoint TDrawingAreaFrame::getPixelSize() const
{
    const TProject* current = project();
    if (!current)
        return {0, 0};
    return current->projectSettings()->pixelSize();
}

bool TDrawingAreaFrame::isCursorCaptured(bool requireMouseDown) const
{
    const QWidget* holder = GetMouseCaptureWindow();
    // captureCursor gives the capture to the paint box, but a capture held by the view itself
    // counts as well.
    if (holder != FPaintbox && holder != this)
        return false;
    // Without requireMouseDown the buttons are not ignored: the answer is true only while none is
    // down.
    return requireMouseDown ? IsAnyMouseButtonDown() : !IsAnyMouseButtonDown();
}

void TDrawingAreaFrame::captureCursor()
{
    CaptureMouse(FPaintbox);
}

void TDrawingAreaFrame::releaseCursorCapture()
{
    ReleaseMouseCapture();
}

// --- Coordinates ----------------------------------------------------------------------------

TFloatPoint TDrawingAreaFrame::canvasToProject(const TPoint& position) const
{
    // The calculator is built for each call, so the result belongs to the current scale and view
    // ports. Convert before changing them when the old position is wanted.
    return TCanvasCoordinateCalculator::build(*this).canvasToProject(position);
}

TRectangle TDrawingAreaFrame::canvasToProject(const TRectangle& area) const
{
    return TCanvasCoordinateCalculator::build(*this).canvasToProject(area);
}

TPoint TDrawingAreaFrame::projectToCanvas(const TFloatPoint& position) const
{
    return TCanvasCoordinateCalculator::build(*this).projectToCanvas(position, true);
}

TRectangle TDrawingAreaFrame::projectToCanvas(const TRectangle& projectArea) const
{
    return TCanvasCoordinateCalculator::build(*this).projectToCanvas(projectArea);
}

TRectangle TDrawingAreaFrame::projectToProjectViewPort(const TRectangle& projectArea) const
{
    // Works on a copy, leaving the caller's rectangle as it is. With a view port starting at 100,
    // an area starting at 130 comes out at 30, its place on the bitmap of the view port.
    TRectangle moved = projectArea;
    return moved.move(-FViewPortProject.left, -FViewPortProject.top);
}

TFloatPoint TDrawingAreaFrame::getProjectToCanvasMultiplier() const
{
    // getPixelSize returns (0, 0) without a project; (1, 1) stands in here so that the multiplier
    // does not collapse to 0. A scale of 2 with a pixel aspect of (1, 2) gives (2, 4).
    const TPoint pixelSize = project() ? getPixelSize() : TPoint{1, 1};
    return TFloatPoint::from(double{FScaleFactor} * pixelSize.x, double{FScaleFactor} * pixelSize.y);
}

TFloatPoint TDrawingAreaFrame::getCanvasToProjectMultiplier() const
{
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    // A zero multiplier gives 0 instead of a division by zero.
    return TFloatPoint::from(toCanvas.Fx != 0 ? 1 / toCanvas.Fx : 0, toCanvas.Fy != 0 ? 1 / toCanvas.Fy : 0);
}

TPoint TDrawingAreaFrame::desktopScreenPosToCanvasPos(const TPoint& screenPos) const
{
    const QPoint local = FPaintbox->mapFromGlobal(QPoint(screenPos.x, screenPos.y));
    return {local.x(), local.y()};
}

TFloatPoint TDrawingAreaFrame::desktopScreenPosToProject(const TPoint& screenPos) const
{
    return canvasToProject(desktopScreenPosToCanvasPos(screenPos));
}

TPoint TDrawingAreaFrame::getMouseCanvasPos() const
{
    // Reads where the cursor is now, which can be further on than the position of the mouse event
    // being handled.
    const QPoint global = QCursor::pos();
    return desktopScreenPosToCanvasPos({global.x(), global.y()});
}

TFloatPoint TDrawingAreaFrame::getMouseProjectPos() const
{
    return canvasToProject(getMouseCanvasPos());
}

bool TDrawingAreaFrame::isMouseOnCanvas() const
{
    // Tests the panel the user sees, whereas isCursorOverCanvas tests the paint box and so also
    // accepts positions up to 50 pixels outside the panel.
    return FPanelPaintbox->rect().contains(FPanelPaintbox->mapFromGlobal(QCursor::pos()));
}

bool TDrawingAreaFrame::isCursorOverCanvas() const
{
    return FPaintbox->rect().contains(FPaintbox->mapFromGlobal(QCursor::pos()));
}

void TDrawingAreaFrame::setMouseCursorTo(double x, double y)
{
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    // The distance from the view port's start is scaled and added to the place of the view port on
    // the paint box. Project x 110 with a view port starting at 100, 4x and a canvas start of 50
    // gives 10 * 4 + 50 = 90.
    const int32_t canvasX = Trunc((x - FViewPortProject.left) * toCanvas.Fx + FViewPortCanvas.left);
    const int32_t canvasY = Trunc((y - FViewPortProject.top) * toCanvas.Fy + FViewPortCanvas.top);
    QCursor::setPos(FPaintbox->mapToGlobal(QPoint(canvasX, canvasY)));
}

TPoint TDrawingAreaFrame::getCanvasCenter() const
{
    // The middle of the visible part, not of the whole paint box: a visible width of 384 gives 192
    // + 50 = 242.
    return {visibleWidth() / 2 + PaintBoxMargin, visibleHeight() / 2 + PaintBoxMargin};
}

// --- Layout ---------------------------------------------------------------------------------

void TDrawingAreaFrame::updateLayoutMetrics()
{
    const TProject* current = project();
    if (!current)
        return;
    // The values below depend on the scale, the pixel aspect, the project size and the panel size,
    // so this method has to run after a change to one of them.
    const TFloatPoint toProject = getCanvasToProjectMultiplier();
    // The usable and maximum sizes count the whole paint box with its hidden border, the maximum
    // visible sizes only what the user sees. At 2x a paint box of 500 holds 250 project pixels, of
    // which 384 / 2 = 192 are visible.
    FUsableCanvasWidth = FPaintbox->width();
    FUsableCanvasHeight = FPaintbox->height();
    FMaxProjectWidthOnCanvas = Trunc(FUsableCanvasWidth * toProject.Fx);
    FMaxProjectHeightOnCanvas = Trunc(FUsableCanvasHeight * toProject.Fy);
    FMaxVisibleProjectWidthOnCanvas = Trunc(visibleWidth() * toProject.Fx);
    FMaxVisibleProjectHeightOnCanvas = Trunc(visibleHeight() * toProject.Fy);
    // Margins are in project pixels and include the hidden border. At 2x, with 192 visible pixels
    // and a project 100 wide, the margin is max(92, 96) + 25 = 121.
    if (panAroundCanvas) {
        // The project scrolls until only half a view of it remains.
        FHorizontalProjectMargin =
            std::max(FMaxVisibleProjectWidthOnCanvas - current->getWidth(), FMaxVisibleProjectWidthOnCanvas / 2)
            + Trunc(toProject.Fx * PaintBoxMargin);
        FVerticalProjectMargin =
            std::max(FMaxVisibleProjectHeightOnCanvas - current->getHeight(), FMaxVisibleProjectHeightOnCanvas / 2)
            + Trunc(toProject.Fy * PaintBoxMargin);
    } else {
        // Without panning the margin is a fixed canvas distance converted to project pixels, so it
        // shrinks as the zoom grows. A bar of 16 at 2x gives 70 * 0.5 + 0.5 = 35.5, rounded to 36.
        FHorizontalProjectMargin =
            static_cast<int32_t>(RoundHalfAwayFromZero((verticalScrollBarWidth() + 54) * toProject.Fx + 0.5));
        FVerticalProjectMargin =
            static_cast<int32_t>(RoundHalfAwayFromZero((horizontalScrollBarHeight() + 54) * toProject.Fy + 0.5));
    }
    // The order counts: updateScrollBars reads the visible area set by updateViewPorts, and the
    // ranges must be set before the positions, because a scroll bar forces its value into the
    // current range.
    updateViewPorts();
    updateScrollBars();
    updateScrollBarPositions();
}

void TDrawingAreaFrame::updateViewPorts()
{
    // The bitmap no longer matches the view ports from here on. Until the next rendering,
    // saveVisibleAreaBeforeScaleOrMove leaves the saved area alone.
    FViewPortDataRendered = false;
    const TProject* current = project();
    if (!current)
        return;
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    const TFloatPoint toProject = getCanvasToProjectMultiplier();

    // One axis: start and size of the project view port and of its canvas rectangle.
    const auto layoutAxis = [&](int32_t& canvasStart, int32_t& canvasSize, int32_t& projectStart,
                                int32_t& projectSize, int32_t projectExtent, int32_t margin, double multiplier,
                                double inverse, int32_t maxVisible, int32_t usable, int32_t panelSize,
                                int32_t barSize) {
        // The project starts at the paint box edge or after it, but never after more empty space
        // than the margin allows. The centred case below replaces this value.
        canvasStart = canvasStart < 0 ? 0 : std::min(canvasStart, Trunc(margin * multiplier));
        // With a panel of 400, a bar of 16 and a project of 100 at 2x, the canvas size is 200 and
        // the start (400 - 200 - 16) / 2 + 50 = 142.
        if ((centerOnFit || !panAroundCanvas) && maxVisible >= projectExtent) {
            // The whole project fits: centred.
            projectStart = 0;
            projectSize = projectExtent;
            canvasSize = Trunc(projectExtent * multiplier);
            canvasStart = (panelSize - canvasSize - barSize) / 2 + PaintBoxMargin;
        } else {
            // Takes the rest of the project or what fits between the canvas start and the paint
            // box edge, whichever is smaller. With 500 usable pixels, a start of 0 and 2x that is
            // Trunc(250 - 0.5) = 249. A project start beyond the end gives 0, not a negative size.
            projectSize = std::max(0, std::min(projectExtent - projectStart,
                                               Trunc((usable - canvasStart) * inverse - 0.5)));
            canvasSize = Trunc(projectSize * multiplier);
        }
        // A small project can truncate to nothing, as 10 pixels at 1/64 do; one canvas pixel is
        // kept.
        if (canvasSize == 0)
            canvasSize = 1;
    };
    layoutAxis(FViewPortCanvas.left, FViewPortCanvas.width, FViewPortProject.left, FViewPortProject.width,
               current->getWidth(), FHorizontalProjectMargin, toCanvas.Fx, toProject.Fx,
               FMaxVisibleProjectWidthOnCanvas, FUsableCanvasWidth, FPanelPaintbox->width(), verticalScrollBarWidth());
    layoutAxis(FViewPortCanvas.top, FViewPortCanvas.height, FViewPortProject.top, FViewPortProject.height,
               current->getHeight(), FVerticalProjectMargin, toCanvas.Fy, toProject.Fy,
               FMaxVisibleProjectHeightOnCanvas, FUsableCanvasHeight, FPanelPaintbox->height(),
               horizontalScrollBarHeight());
    FVisibleProjectArea = FViewPortProject;
    // Has to come after both axes, since the conversion uses the new view ports. This overwrites
    // the old centre, so callers that need it keep a copy.
    FViewCenterInProject = canvasToProject(getCanvasCenter());
}

// Chooses the view port starts so that the project position lies at the canvas position, then
// corrects them near the project's edges. It updates the view ports and scroll bar positions but
// does not render; that is left to the caller.
void TDrawingAreaFrame::alignProjectPositionToCanvasPosition(const TFloatPoint& projectPos, TPoint canvasPos,
                                                             bool zoomingIn)
{
    const TProject* current = project();
    if (!current)
        return;
    // A position in the hidden border or outside the paint box is moved to the nearest edge of the
    // visible part.
    canvasPos.x = std::clamp(canvasPos.x, PaintBoxMargin, visibleWidth() + PaintBoxMargin);
    canvasPos.y = std::clamp(canvasPos.y, PaintBoxMargin, visibleHeight() + PaintBoxMargin);
    // Without a centre yet (a new project) the project's middle takes its place.
    const TPoint position = projectPos.isEmpty()
                                ? TPoint{current->getWidth() / 2, current->getHeight() / 2}
                                : projectPos.intPoint(false);
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    const double zoom = FScaleFactor;

    // In here a is the canvas position and b the project position, c the project's extent, e and f
    // the project pixels that fit the visible part and the whole paint box, g the paint box size,
    // h the margin in project pixels and l the canvas pixels per project pixel.
    const auto alignAxis = [&](int32_t& canvasStart, int32_t& projectStart, double a, int32_t b, int32_t c,
                               int32_t e, int32_t f, int32_t g, int32_t h, double l) {
        if (l <= 0)
            return;
        // r is the number of project pixels between the view port's start and the position. Above
        // 1x the position aims at the middle of its pixel: a = 242, b = 300 and l = 2 give r =
        // 120, a project start of 180 and a canvas start of 242 - 241 = 1, so pixel 300 covers 241
        // to 243.
        int32_t r = zoom > 1 ? Trunc(a / l - 0.5) : Trunc(a / l);
        // The project start cannot fall below 0. With b = 40 in the same example r becomes 40, the
        // project start 0 and the canvas start 242 - 81 = 161.
        r = std::min(r, b);
        projectStart = b - r;
        canvasStart = zoom > 1 ? Trunc(a - (r + 0.5) * l) : Trunc(a - r * l);

        const int32_t u = e / 2;
        // When zooming in close to an edge, the view is moved by half its visible size, so that
        // the position ends up further inside the view instead of staying at the edge.
        if (zoomingIn && !panAroundCanvas) {
            // The visible part begins at 50, so this covers its first 40 pixels. With 192 visible
            // pixels a project start of 280 becomes 280 - 96 = 184.
            if (a < 90) {
                canvasStart = std::max(canvasStart, PaintBoxMargin);
                if (projectStart > 0)
                    projectStart = std::max(projectStart - u, 0);
            } else if (a > g - 140) {
                canvasStart = Trunc(g - PaintBoxMargin - (e + 1) * l);
                projectStart = std::min(c - e, u + projectStart);
            }
        }
        // True when the project's end would lie before the middle of the paint box, leaving more
        // than half of it empty behind the project.
        if (f / 2 > c - projectStart + canvasStart / l) {
            if (c >= u) {
                // Brings the project's end back to about the middle: with c = 1000, f = 250, g =
                // 500 and l = 2 the project start is 875 and the canvas start 1, so the end lies
                // at 1 + 125 * 2 = 251.
                projectStart = std::max(c - f / 2, 0);
                canvasStart = Trunc(g / 2 - (f / 2.0) * l + l * 0.5);
            } else if (projectStart > 0 || canvasStart < PaintBoxMargin) {
                // A project smaller than half the view is shown from its first pixel. Moving the
                // canvas start back by the skipped pixels keeps the picture in place, unless that
                // would put the start in the hidden border.
                canvasStart = std::max(canvasStart - Trunc(projectStart * l), PaintBoxMargin);
                projectStart = 0;
            }
        }
        // Free panning needs no more limits; the rest holds the empty space before and after the
        // project to the fixed margin.
        if (panAroundCanvas)
            return;
        if (projectStart == 0)
            canvasStart = std::min(canvasStart, Trunc(h * l));
        // The same limit at the far end: with c = 1000, g = 500, h = 36 and l = 2 the project
        // start becomes 1000 - 214 = 786, so the project ends at 428 and leaves the margin of 72
        // pixels.
        if (projectStart > 0 && canvasStart < PaintBoxMargin
            && g - h * l > canvasStart + (c - projectStart + 1) * l) {
            projectStart = c - Trunc((g - h * l) / l);
            canvasStart = 0;
        }
    };
    alignAxis(FViewPortCanvas.left, FViewPortProject.left, canvasPos.x, position.x, current->getWidth(),
              FMaxVisibleProjectWidthOnCanvas, FMaxProjectWidthOnCanvas, FUsableCanvasWidth,
              FHorizontalProjectMargin, toCanvas.Fx);
    alignAxis(FViewPortCanvas.top, FViewPortProject.top, canvasPos.y, position.y, current->getHeight(),
              FMaxVisibleProjectHeightOnCanvas, FMaxProjectHeightOnCanvas, FUsableCanvasHeight,
              FVerticalProjectMargin, toCanvas.Fy);
    // updateViewPorts works out the sizes for the chosen starts and may still change the starts,
    // so the scroll bars follow after it.
    updateViewPorts();
    updateScrollBarPositions();
}

void TDrawingAreaFrame::updateScrollBarPositions()
{
    const TFloatPoint toProject = getCanvasToProjectMultiplier();
    // Without the blockers setValue would emit valueChanged and run the scroll handlers, which
    // change the view ports and render again.
    const QSignalBlocker blockHorizontal(FScrollBarHorizontal);
    const QSignalBlocker blockVertical(FScrollBarVertical);
    // The reverse of scrollBarHorizontalChange. With a margin of 36, a project start of 10 and a
    // canvas start of 0 the bar stands at 46; with a project start of 0 and a canvas start of 50
    // at 2x it stands at 36 - 25 = 11.
    FScrollBarHorizontal->setValue(FHorizontalProjectMargin + FViewPortProject.left
                                   - Trunc(FViewPortCanvas.left * toProject.Fx));
    FScrollBarVertical->setValue(FVerticalProjectMargin + FViewPortProject.top
                                 - Trunc(FViewPortCanvas.top * toProject.Fy));
}

void TDrawingAreaFrame::updateScrollBars()
{
    const TProject* current = project();
    if (!current)
        return;
    const TFloatPoint toProject = getCanvasToProjectMultiplier();
    const QSignalBlocker blockHorizontal(FScrollBarHorizontal);
    const QSignalBlocker blockVertical(FScrollBarVertical);
    // A bar's range runs to maximum - page + 1: the position of its last page.
    const auto setUp = [](QScrollBar* bar, int32_t maximum, int32_t page, int32_t largeChange, bool enabled) {
        // A project of 1000 with a margin of 36 and a bar of 16 at 2x has the maximum 1000 + 72 +
        // 8 - 1 = 1079; with a page of 250 the range is 0 to 830.
        bar->setRange(0, std::max(0, maximum - page + 1));
        bar->setPageStep(std::max(1, page));
        bar->setSingleStep(std::max(1, largeChange / 10));
        // A bar with nothing to scroll is disabled but stays visible, so the space reserved for it
        // does not look empty.
        bar->setEnabled(enabled);
        bar->show();
    };
    // The same condition as in updateViewPorts, and the two must agree: a bar left enabled for a
    // centred project would move without effect.
    const bool centres = centerOnFit || !panAroundCanvas;
    setUp(FScrollBarHorizontal,
          current->getWidth() + 2 * FHorizontalProjectMargin + Trunc(verticalScrollBarWidth() * toProject.Fx) - 1,
          FMaxProjectWidthOnCanvas, FVisibleProjectArea.width,
          !(centres && FMaxVisibleProjectWidthOnCanvas >= current->getWidth()));
    setUp(FScrollBarVertical,
          current->getHeight() + 2 * FVerticalProjectMargin + Trunc(horizontalScrollBarHeight() * toProject.Fy) - 1,
          FMaxProjectHeightOnCanvas, FVisibleProjectArea.height,
          !(centres && FMaxVisibleProjectHeightOnCanvas >= current->getHeight()));
}

void TDrawingAreaFrame::scrollBarHorizontalChange()
{
    if (!project())
        return;
    // Must come before updateViewPorts, which clears the rendered state that this call checks.
    saveVisibleAreaBeforeScaleOrMove();
    const int32_t position = FScrollBarHorizontal->value();
    // Bar positions beyond the margin cut off the start of the project; positions up to it show
    // empty space before the project. With a margin of 36 at 2x, position 46 gives a project start
    // of 10 and position 11 a canvas start of 50.
    if (FHorizontalProjectMargin < position) {
        FViewPortCanvas.left = 0;
        FViewPortProject.left = position - FHorizontalProjectMargin;
    } else {
        FViewPortCanvas.left = Trunc(getProjectToCanvasMultiplier().Fx * (FHorizontalProjectMargin - position));
        FViewPortProject.left = 0;
    }
    updateViewPorts();
    renderCanvasOnViewPortChanges();
    // Comes last, so that the other view is given the final view port, with the sizes already
    // fitted.
    if (ICanvasInput* input = CanvasInput())
        input->repositionViews(FViewPortProject, false);
}

void TDrawingAreaFrame::scrollBarVerticalChange()
{
    if (!project())
        return;
    saveVisibleAreaBeforeScaleOrMove();
    const int32_t position = FScrollBarVertical->value();
    // The same two cases as for the horizontal bar; only the vertical starts change, and
    // updateViewPorts then fits both axes.
    if (FVerticalProjectMargin < position) {
        FViewPortCanvas.top = 0;
        FViewPortProject.top = position - FVerticalProjectMargin;
    } else {
        FViewPortCanvas.top = Trunc(getProjectToCanvasMultiplier().Fy * (FVerticalProjectMargin - position));
        FViewPortProject.top = 0;
    }
    updateViewPorts();
    renderCanvasOnViewPortChanges();
    if (ICanvasInput* input = CanvasInput())
        input->repositionViews(FViewPortProject, false);
}

void TDrawingAreaFrame::saveVisibleAreaBeforeScaleOrMove()
{
    // One zoom can come here several times. After the first change the state is no longer
    // rendered, so later calls return here and the area that is really on the bitmap stays saved.
    if (!FViewPortDataRendered)
        return;
    FVisibleProjectAreaBeforeScaleOrMove = FVisibleProjectArea;
    // Has to be worked out while FViewPortProject is still the old one, because the result is the
    // place of the area on the existing bitmap.
    FVisibleProjectAreaBeforeScaleOrMoveOnBitmap = projectToProjectViewPort(FVisibleProjectArea);
}

// --- Zoom -----------------------------------------------------------------------------------

bool TDrawingAreaFrame::isAllowBelowOneChecked() const
{
    return FCheckBoxAllowBelowOne->isChecked();
}

void TDrawingAreaFrame::setAllowBelowOne(bool value)
{
    // setChecked does not run checkBoxAllowBelowOneClick, so the field is set here as well. The
    // current zoom stays as it is until the next zoom is applied.
    FCheckBoxAllowBelowOne->setChecked(value);
    allowBelowOne = value;
}

int32_t TDrawingAreaFrame::getZoomValue() const
{
    return FScrollBarZoom->value();
}

// Sets the bar, scale, label and layout without rendering; the callers centre or align the view
// afterwards, and that renders.
void TDrawingAreaFrame::setZoomValue(int32_t value)
{
    int32_t position = std::clamp(value, 0, ZoomBarMaximum);
    // With the box unticked, positions below the middle are raised to 1:1.
    if (!FCheckBoxAllowBelowOne->isChecked() && position <= ZoomBarMiddle)
        position = ZoomBarMiddle;
    {
        // Keeps setValue from running scrollBarZoomChange, which would enter this method again.
        const QSignalBlocker block(FScrollBarZoom);
        FScrollBarZoom->setValue(position);
    }
    applyZoomFactor(ZoomFactorOfPosition(position));
}

void TDrawingAreaFrame::applyZoomFactor(double factor)
{
    // The bar's last position 127 stands for 127 - 62 = 65, so the cap turns it into 64x.
    factor = std::min(factor, MaximumZoomFactor);
    if (factor < 1 && !FCheckBoxAllowBelowOne->isChecked())
        factor = 1;
    FScaleFactor = static_cast<float>(factor);
    // The new scale changes the margins, view ports and scroll bars, and with them
    // FViewCenterInProject.
    updateLayoutMetrics();
    FLabelZoomMultiplier->setText(ZoomFactorText(FScaleFactor));
}

QString TDrawingAreaFrame::zoomLabelText() const
{
    return FLabelZoomMultiplier->text();
}

int32_t TDrawingAreaFrame::getNextZoomValue(int32_t delta) const
{
    // The sign picks the direction; both step methods take a positive delta.
    return delta >= 0 ? getNextZoomInValue(delta) : getPreviousZoomOutValue(-delta);
}

int32_t TDrawingAreaFrame::getNextZoomInValue(int32_t delta) const
{
    return NextZoomInPosition(getZoomValue(), delta);
}

int32_t TDrawingAreaFrame::getPreviousZoomOutValue(int32_t delta) const
{
    return PreviousZoomOutPosition(getZoomValue(), delta);
}

void TDrawingAreaFrame::scrollBarZoomChange()
{
    // Reached when the user moves the bar, since setZoomValue blocks the signal for its own
    // changes.
    setZoomValueAndCenter(FScrollBarZoom->value(), FViewCenterInProject);
}

void TDrawingAreaFrame::setZoomValueAndCenter(int32_t value, const TFloatPoint& center)
{
    if (value < 1 && !FCheckBoxAllowBelowOne->isChecked())
        value = 1;
    // Saved before the zoom clears the rendered state, so that the pixels of
    // an unchanged view port are reused.
    saveVisibleAreaBeforeScaleOrMove();
    // center is often FViewCenterInProject itself, passed by reference, and setZoomValue rewrites
    // that field.
    const TFloatPoint keptCenter = center;
    setZoomValue(value);
    updateLayoutMetrics();
    centerDrawingArea(keptCenter);
}

void TDrawingAreaFrame::setZoomValueAligned(int32_t value, const TPoint& alignedCanvasPosition, bool zoomingIn)
{
    // The project position is worked out before the call, at the old scale, so the point now under
    // the canvas position is the one that stays there.
    setZoomValueAligned(value, alignedCanvasPosition, canvasToProject(alignedCanvasPosition), zoomingIn);
}

void TDrawingAreaFrame::setZoomValueAligned(int32_t value, const TPoint& alignedCanvasPosition,
                                            const TFloatPoint& alignedProjectPos, bool zoomingIn)
{
    if (!project())
        return;
    saveVisibleAreaBeforeScaleOrMove();
    setZoomValue(value);
    alignProjectPositionToCanvasPosition(alignedProjectPos, alignedCanvasPosition, zoomingIn);
    renderCanvasOnViewPortChanges();
}

void TDrawingAreaFrame::setZoomFactor(double factor)
{
    setZoomFactorAndCenter(factor, FViewCenterInProject);
}

void TDrawingAreaFrame::setZoomFactorAndCenter(double factor, const TFloatPoint& center)
{
    saveVisibleAreaBeforeScaleOrMove();
    const TFloatPoint keptCenter = center;
    // Only factors that exist on the bar can be reached: 2.9 becomes position 64 and so 2x.
    setZoomValue(ZoomPositionOfFactor(factor));
    centerDrawingArea(keptCenter);
}

void TDrawingAreaFrame::zoomTo(TRectangle rectangle)
{
    const TProject* current = project();
    if (!current)
        return;
    rectangle.clip(current->getSizeAsRectangle());
    // An empty rectangle, or one wholly outside the project, shows the entire project; this also
    // keeps the divisions below from using an empty rectangle.
    if (rectangle.width <= 0 || rectangle.height <= 0)
        rectangle = current->getSizeAsRectangle();
    // The smaller ratio makes both directions fit. A rectangle of 100 x 50 in a paint box of 500 x
    // 400 gives min(5, 8) = 5.
    const double factor = std::min(static_cast<double>(FPaintbox->width()) / rectangle.width,
                                   static_cast<double>(FPaintbox->height()) / rectangle.height);
    const TFloatPoint center =
        TFloatPoint::from(rectangle.left + rectangle.width / 2.0, rectangle.top + rectangle.height / 2.0);
    // Saved before setZoomValue, whose layout update clears the rendered state; the save inside
    // centerDrawingArea would then come too late.
    saveVisibleAreaBeforeScaleOrMove();
    setZoomValue(ZoomPositionOfFactor(factor));
    centerDrawingArea(center);
}

void TDrawingAreaFrame::inflateToArea()
{
    const TProject* current = project();
    if (!current || current->getWidth() <= 0 || current->getHeight() <= 0)
        return;
    // Uses the space beside the scroll bars less 4 pixels: a panel of 400 with a bar of 16 and a
    // project of 100 gives 3.8, which the bar turns into 3x.
    setZoomFactor(std::min(
        static_cast<double>(FPanelPaintbox->width() - verticalScrollBarWidth() - 4) / current->getWidth(),
        static_cast<double>(FPanelPaintbox->height() - horizontalScrollBarHeight() - 4) / current->getHeight()));
}

TPoint TDrawingAreaFrame::getMaxSizeNeeded() const
{
    const TProject* current = project();
    if (!current)
        return {width(), height()};
    const TFloatPoint toCanvas = getProjectToCanvasMultiplier();
    // The size that shows the project at the present scale, with room for the scroll bars and, in
    // height, the bottom panel. Without a project it is the view's present size.
    return {static_cast<int32_t>(RoundHalfToEven(current->getWidth() * toCanvas.Fx)) + verticalScrollBarWidth() + 8,
            static_cast<int32_t>(RoundHalfToEven(current->getHeight() * toCanvas.Fy)) + horizontalScrollBarHeight()
                + FPanelBottom->height() + 8};
}

void TDrawingAreaFrame::btnNoZoomClick()
{
    ICanvasInput* input = CanvasInput();
    // The button acts on the view the user works in, which need not be the one it sits in; this
    // view is used only when there is no active one.
    TDrawingAreaFrame* active = input ? input->getActiveDrawingArea() : nullptr;
    (active ? active : this)->setZoomFactor(1);
}

void TDrawingAreaFrame::checkBoxAllowBelowOneClick()
{
    // Ticking or unticking the box does not zoom by itself; applyZoomFactor checks it the next
    // time.
    allowBelowOne = FCheckBoxAllowBelowOne->isChecked();
}

void TDrawingAreaFrame::setShowTwinImageAs3d(bool value)
{
    FShowTwinImageAs3d = value;
    const TProject* current = project();
    // Turning the option on in the 3D display mode raises a smaller scale to 2x and unticks the
    // box. Turning it off does not bring the earlier zoom back.
    if (current && current->stereoDrawProcessor()->settings().displayMode == tdd3dDisplay && value
        && FScaleFactor < 2) {
        setAllowBelowOne(false);
        setZoomFactor(2);
    }
}

// --- Position -------------------------------------------------------------------------------

void TDrawingAreaFrame::setZoomCenter(const TFloatPoint& centerPoint)
{
    // Centres are compared as whole project pixels, so moves within one pixel do not render. An
    // empty centre on either side goes on to the alignment.
    if (!FViewCenterInProject.isEmpty() && !centerPoint.isEmpty()
        && centerPoint.intPoint(false) == FViewCenterInProject.intPoint(false))
        return;
    FViewCenterInProject = centerPoint;
    centerDrawingArea();
}

void TDrawingAreaFrame::centerDrawingArea()
{
    centerDrawingArea(FViewCenterInProject);
}

void TDrawingAreaFrame::centerDrawingArea(const TFloatPoint& projectCenterPosition)
{
    if (!project())
        return;
    saveVisibleAreaBeforeScaleOrMove();
    // Copied because the reference may be FViewCenterInProject, which updateViewPorts rewrites
    // during the alignment. An empty centre stands for the middle of the project.
    const TFloatPoint center = projectCenterPosition;
    alignProjectPositionToCanvasPosition(center, getCanvasCenter(), false);
    renderCanvasOnViewPortChanges();
}

void TDrawingAreaFrame::focusArea(const TRectangle& rectangle)
{
    const TProject* current = project();
    // An area already covered by the view port leaves the view where it is.
    if (!current || FVisibleProjectArea.isCovering(rectangle))
        return;
    const TFloatPoint toProject = getCanvasToProjectMultiplier();
    // Half the view, but at most half the project, which keeps the lower bound of the clamps below
    // from exceeding the upper one. A visible width of 384 at 2x and a project of 1000 give
    // min(500, 96) = 96.
    const double halfWidth = std::trunc(std::min(current->getWidth() / 2.0, visibleWidth() / 2.0 * toProject.Fx));
    const double halfHeight =
        std::trunc(std::min(current->getHeight() / 2.0, visibleHeight() / 2.0 * toProject.Fy));
    // Keeps the view inside the project: a rectangle from 10 with a width of 20 has its middle at
    // 20, which is raised to 96 in the same example.
    const double x = std::clamp(rectangle.left + rectangle.width / 2.0, halfWidth, current->getWidth() - halfWidth);
    const double y =
        std::clamp(rectangle.top + rectangle.height / 2.0, halfHeight, current->getHeight() - halfHeight);
    setZoomCenter(TFloatPoint::from(x, y));
}

void TDrawingAreaFrame::rearrangeDrawingArea()
{
    if (!project())
        return;
    // After a resize updateLayoutMetrics works out the centre for the new panel size; the copy
    // keeps the point that was in the middle before.
    const TFloatPoint center = FViewCenterInProject;
    updateLayoutMetrics();
    centerDrawingArea(center);
}

void TDrawingAreaFrame::resetViewPorts()
{
    FViewPortProject = {};
    FVisibleProjectArea = {};
    FViewPortCanvas = {};
    FVisibleProjectAreaBeforeScaleOrMove = {};
    FVisibleProjectAreaBeforeScaleOrMoveOnBitmap = {};
    // An empty centre makes the next alignment start at the middle of the project, so a new
    // project does not take over the old position. The zoom is not touched here.
    FViewCenterInProject = TFloatPoint::asEmpty();
    FViewPortDataRendered = false;
}
