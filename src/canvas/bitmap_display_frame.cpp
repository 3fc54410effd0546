/*
 * Shows a bitmap at a chosen scale inside a scrollable paint box and reports mouse input in bitmap
 * coordinates. Two rectangles carry the state: FViewPortBitmap is the visible part of the picture,
 * FViewPortScreen the place where it appears in the paint box. arrangeDrawingArea derives both
 * from the sizes and the scale, and render then copies pixels into FScreenBitmap, adds overlays
 * and the transparency pattern, and requests a repaint. Painting merely copies FScreenBitmap to
 * the widget. The bitmap may hold just a band of rows of a taller picture; view port and scroll
 * bars always count in picture rows.
 */
#include "canvas/bitmap_display_frame.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <cmath>

#include "base/rounding.h"
#include "canvas/input_utils.h"
#include "canvas/overlay_renderers.h"
#include "canvas/screen_bitmap.h"
#include "core/preferences.h"
#include "platform/gui/mouse_capture.h"

namespace {

// The paint box keeps this many pixels free around the bitmap in each direction.
constexpr int32_t PaintBoxPadding = 8;

int32_t Trunc(double value)
{
    return static_cast<int32_t>(std::trunc(value));
}

int32_t Round(double value)
{
    return static_cast<int32_t>(RoundHalfToEven(value));
}

TPoint PointOf(const QPointF& position)
{
    const QPoint rounded = position.toPoint();
    return {rounded.x(), rounded.y()};
}

// Drops the colour's own alpha and sets it to 255, so the filled surroundings are fully opaque.
TPixel OpaqueColor(const QColor& color)
{
    return TPixel::fromDword((color.rgb() & 0x00FFFFFFu) | 0xFF000000u);
}

// The extra buttons are tried first; embNone means the button is not one of them, and the ordinary
// mapping decides.
TExtendedMouseButton ButtonOf(Qt::MouseButton button)
{
    const TExtendedMouseButton extra = ExtraMouseButtonToExtendedMouseButton(button);
    return extra != embNone ? extra : MouseButtonToExtendedMouseButton(button);
}

} // namespace

// --- Paint box ------------------------------------------------------------------------------------

class TBitmapDisplayPaintBox final : public QWidget
{
public:
    TBitmapDisplayPaintBox(QWidget* parent, TBitmapDisplayFrame& frame) : QWidget(parent), FFrame(frame)
    {
        // With tracking on, move events also arrive while no button is held, which keeps the
        // reported cursor position current.
        setMouseTracking(true);
        // Qt does not erase the background of such a widget, so paintEvent has to cover the whole
        // dirty rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        const QRect dirty = event->rect();
        painter.fillRect(dirty, palette().color(QPalette::Window));
        // Source and target offsets are the same because FScreenBitmap uses paint box coordinates.
        FFrame.FScreenBitmap->copyToPainter(painter, dirty.left(), dirty.top(), dirty.left(), dirty.top(),
                                            dirty.width(), dirty.height());
        const TRectangle& port = FFrame.FViewPortScreen;
        if (FFrame.FBitmapToDisplay == nullptr || port.isEmpty())
            return;
        // The frame lies one pixel outside the view port and hides no bitmap pixel: for left 10
        // and width 100 the vertical lines are at x = 9 and x = 110.
        const int32_t right = port.left + port.width;
        const int32_t bottom = port.top + port.height;
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(right, port.top, right, bottom);
        painter.drawLine(right, bottom, port.left - 1, bottom);
        painter.setPen(palette().color(QPalette::Shadow));
        painter.drawLine(port.left - 1, bottom, port.left - 1, port.top - 1);
        painter.drawLine(port.left - 1, port.top - 1, right + 1, port.top - 1);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        FFrame.paintBoxMouseDown(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()),
                                 PointOf(event->position()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        FFrame.paintBoxMouseUp(ButtonOf(event->button()), ShiftStateOf(event->modifiers(), event->buttons()),
                               PointOf(event->position()));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        FFrame.paintBoxMouseMove(ShiftStateOf(event->modifiers(), event->buttons()), PointOf(event->position()));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override { FFrame.paintBoxDoubleClick(PointOf(event->position())); }
    void leaveEvent(QEvent* /*event*/) override { FFrame.paintBoxMouseLeave(); }

private:
    TBitmapDisplayFrame& FFrame;
};

// --- Construction ---------------------------------------------------------------------------------

TBitmapDisplayFrame::TBitmapDisplayFrame(QWidget* parent)
    : QWidget(parent), FScreenBitmap(std::make_unique<TScreenBitmap>())
{
    // A size of 0 or less leaves the screen bitmap's own pattern settings untouched.
    if (Preferences.transparencyPatternSquareSize > 0) {
        FScreenBitmap->setTransparencyColors(TPixel::fromDword(Preferences.transparencyPatternColor1),
                                             TPixel::fromDword(Preferences.transparencyPatternColor2));
        FScreenBitmap->setTransparencyPatternSquareSize(Preferences.transparencyPatternSquareSize);
    }
    FPanelPaintbox = new QWidget(this);
    FPaintbox = new TBitmapDisplayPaintBox(FPanelPaintbox, *this);
    FScrollBarHorizontal = new QScrollBar(Qt::Horizontal, FPanelPaintbox);
    FScrollBarVertical = new QScrollBar(Qt::Vertical, FPanelPaintbox);
    for (QScrollBar* bar : {FScrollBarHorizontal, FScrollBarVertical}) {
        bar->setFocusPolicy(Qt::NoFocus);
        bar->hide();
    }
    connect(FScrollBarHorizontal, &QScrollBar::valueChanged, this, [this] { scrollBarHorizontalChange(); });
    connect(FScrollBarVertical, &QScrollBar::valueChanged, this, [this] { scrollBarVerticalChange(); });
    FVerticalScrollbarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBarVertical);
}

TBitmapDisplayFrame::~TBitmapDisplayFrame()
{
    // The capture must not outlive the paint box, but one held by another window is left alone.
    if (GetMouseCaptureWindow() == FPaintbox)
        ReleaseMouseCapture();
    TCanvasViewLifetime::notifyDestroyed(this);
}

// Takes ownership. Renderers draw in the order they were added, and a new one first shows at the
// next render.
void TBitmapDisplayFrame::addOverlayRenderer(std::unique_ptr<TOverlayRenderer> renderer)
{
    FOverlayRenderers.push_back(std::move(renderer));
}

// Destroys the renderers; what they have drawn stays in FScreenBitmap until that area is rendered
// again.
void TBitmapDisplayFrame::clearOverlayRenderers()
{
    FOverlayRenderers.clear();
}

QWidget* TBitmapDisplayFrame::paintBox() const
{
    return FPaintbox;
}

int32_t TBitmapDisplayFrame::horizontalScrollBarHeight() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FScrollBarHorizontal);
}

void TBitmapDisplayFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout comes before the callback, so the callback already sees the new view ports.
    layoutPanel();
    if (FBitmapDisplayResize)
        FBitmapDisplayResize(this);
}

void TBitmapDisplayFrame::layoutPanel()
{
    FPanelPaintbox->setGeometry(rect());
    // The paint box fills the whole panel and the scroll bars lie on top of it, hence the raise
    // calls. arrangeDrawingArea subtracts the space they cover.
    FPaintbox->setGeometry(FPanelPaintbox->rect());
    FScrollBarHorizontal->raise();
    FScrollBarVertical->raise();
    arrangeDrawingArea(false);
}

// --- Geometry -------------------------------------------------------------------------------------

void TBitmapDisplayFrame::arrangeDrawingArea(bool setScrollBarPos)
{
    if (FBitmapToDisplay == nullptr || FBitmapToDisplay->getWidth() <= 0 || FBitmapToDisplay->getHeight() <= 0)
        return;
    // Kept to find out at the end whether the visible part or its place has changed and a render
    // is needed.
    const TRectangle oldViewPortBitmap = FViewPortBitmap;
    const TRectangle oldViewPortScreen = FViewPortScreen;
    const int32_t bitmapWidth = FBitmapToDisplay->getWidth();
    const int32_t bitmapHeight = pictureHeight();
    const int32_t boxWidth = FPaintbox->width();
    const int32_t boxHeight = FPaintbox->height();
    const int32_t barHeight = horizontalScrollBarHeight();
    const TFloatPoint toBitmap = getScreenToBitmapMultiplier();

    // Example at scale 1 with a bar height of 17: a 1000 x 500 bitmap in an 808 x 608 box has 800
    // x 600 usable. 1000 exceeds 800, so the height drops to 583; 500 still fits, so the width
    // stays 800.
    FUsableScreenWidth = boxWidth - PaintBoxPadding;
    FUsableScreenHeight = boxHeight - PaintBoxPadding;
    if (bitmapWidth > FUsableScreenWidth * toBitmap.Fx)
        FUsableScreenHeight -= barHeight;
    if (bitmapHeight > FUsableScreenHeight * toBitmap.Fy)
        FUsableScreenWidth -= FVerticalScrollbarWidth;
    FDisplayableBitmapWidth = std::max(0, Trunc(FUsableScreenWidth * toBitmap.Fx));
    FDisplayableBitmapHeight = std::max(0, Trunc(FUsableScreenHeight * toBitmap.Fy));

    // A bar shows whenever part of the bitmap lies beyond the view, and its
    // end shows the last column or row.
    const bool horizontalVisible = bitmapWidth > FDisplayableBitmapWidth;
    const bool verticalVisible = bitmapHeight > FDisplayableBitmapHeight;
    {
        // setRange and setValue can emit valueChanged, whose handlers render at once. Blocked
        // here, they cannot do so while the geometry is half updated.
        const QSignalBlocker blockHorizontal(FScrollBarHorizontal);
        const QSignalBlocker blockVertical(FScrollBarVertical);
        FScrollBarHorizontal->setRange(0, std::max(0, bitmapWidth - FDisplayableBitmapWidth));
        FScrollBarHorizontal->setPageStep(std::max(1, FDisplayableBitmapWidth));
        // One step moves about 30 screen pixels at pixel size 1: 15 columns at scale 2. At high
        // scales the quotient rounds to 0, so at least one column is kept.
        FScrollBarHorizontal->setSingleStep(std::max(1, Round(30.0 / FScaleFactor)));
        FScrollBarVertical->setRange(0, std::max(0, bitmapHeight - FDisplayableBitmapHeight));
        FScrollBarVertical->setPageStep(std::max(1, FDisplayableBitmapHeight));
        FScrollBarVertical->setSingleStep(std::max(1, FDisplayableBitmapHeight / 10));
        FScrollBarHorizontal->setGeometry(0, boxHeight - barHeight,
                                          boxWidth - (verticalVisible ? FVerticalScrollbarWidth : 0), barHeight);
        FScrollBarVertical->setGeometry(boxWidth - FVerticalScrollbarWidth, 0, FVerticalScrollbarWidth,
                                        boxHeight - (horizontalVisible ? barHeight : 0));
        FScrollBarHorizontal->setVisible(horizontalVisible);
        FScrollBarVertical->setVisible(verticalVisible);

        TRectangle port = TRectangle::fromValues(FViewPortBitmap.left, FViewPortBitmap.top, FDisplayableBitmapWidth,
                                                 FDisplayableBitmapHeight);
        // Pulls back an origin that lies too far right or down: with 1000 columns of which 800
        // fit, 900 becomes 200. If the picture is smaller than the view, the origin turns
        // negative, and the clip below then cuts the port to exactly the picture: 500 rows in 583
        // give top -83, then 0 with height 500.
        port.left = std::min(port.left, bitmapWidth - FDisplayableBitmapWidth);
        port.top = std::min(port.top, bitmapHeight - FDisplayableBitmapHeight);
        port.clip(pictureArea());
        FViewPortBitmap = port.isEmpty() ? TRectangle() : port;

        const int32_t shownVerticalBar = verticalVisible ? FVerticalScrollbarWidth : 0;
        const int32_t shownHorizontalBar = horizontalVisible ? barHeight : 0;
        const double screenWidth = FViewPortBitmap.width / toBitmap.Fx;
        const double screenHeight = FViewPortBitmap.height / toBitmap.Fy;
        // Halved toward zero: a bitmap smaller than the view sits in its middle.
        FViewPortScreen = TRectangle::fromValues((boxWidth - shownVerticalBar - Round(screenWidth)) / 2,
                                                 (boxHeight - shownHorizontalBar - Round(screenHeight)) / 2,
                                                 Trunc(screenWidth), Trunc(screenHeight));
        // Without this flag the bars keep their values, apart from what the new range forces on
        // them; callers that move or rescale the view pass true.
        if (setScrollBarPos) {
            FScrollBarHorizontal->setValue(FViewPortBitmap.left);
            FScrollBarVertical->setValue(FViewPortBitmap.top);
        }
    }
    // Has to be read before resizeScreenBitmap, which makes the sizes equal.
    const bool resized = FScreenBitmap->getWidth() != boxWidth || FScreenBitmap->getHeight() != boxHeight;
    resizeScreenBitmap();
    fillOutsideViewPort();
    // An unchanged layout skips the costly render. setScaleFactor and setPixelSize empty
    // FViewPortScreen beforehand so that this comparison finds a difference.
    if (resized || FViewPortBitmap != oldViewPortBitmap || FViewPortScreen != oldViewPortScreen)
        render(FViewPortBitmap);
    FPaintbox->update();
}

// Four strips around the view port: those above and below span the full width, those at the sides
// have just the port's height. The rendered pixels inside are not touched, so this can run without
// a new render.
void TBitmapDisplayFrame::fillOutsideViewPort()
{
    const TPixel color = OpaqueColor(palette().color(QPalette::Window));
    const int32_t width = FScreenBitmap->getWidth();
    const int32_t height = FScreenBitmap->getHeight();
    const TRectangle& port = FViewPortScreen;
    const int32_t right = port.left + port.width;
    const int32_t bottom = port.top + port.height;
    FScreenBitmap->fill(TRectangle::fromValues(0, 0, width, port.top), color);
    FScreenBitmap->fill(TRectangle::fromValues(0, bottom, width, height - bottom), color);
    FScreenBitmap->fill(TRectangle::fromValues(0, port.top, port.left, port.height), color);
    FScreenBitmap->fill(TRectangle::fromValues(right, port.top, width - right, port.height), color);
}

void TBitmapDisplayFrame::resizeScreenBitmap()
{
    FScreenBitmap->resize(FPaintbox->width(), FPaintbox->height(), false);
    // The intermediate bitmap for reduced display exists just below scale 1. It has the size of
    // the paint box, so positions in it match those in FScreenBitmap.
    if (FScaleFactor < 1) {
        if (!FShrinkBitmap)
            FShrinkBitmap = std::make_unique<TBaseBitmap>();
        if (FShrinkBitmap->getWidth() != FPaintbox->width() || FShrinkBitmap->getHeight() != FPaintbox->height())
            FShrinkBitmap->resize(FPaintbox->width(), FPaintbox->height(), false);
    } else {
        FShrinkBitmap.reset();
    }
}

void TBitmapDisplayFrame::setScaleFactor(float zoom)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(zoom > 0))
        return;
    FScaleFactor = std::min(zoom, MaximumScaleFactor);
    // The view ports change with the scale: lay out and render anew.
    FViewPortScreen = TRectangle();
    arrangeDrawingArea(true);
}

// Picks the largest scale at which the area fits both ways: 400 x 200 in an 800 x 600 box gives
// min(2, 3) = 2. An area outside the picture stands for the whole picture. The origin is not moved
// to the area; that takes a setOrigin call.
void TBitmapDisplayFrame::scaleTo(TRectangle area)
{
    if (FBitmapToDisplay == nullptr)
        return;
    const TRectangle whole = pictureArea();
    area.clip(whole);
    if (area.isEmpty())
        area = whole;
    if (area.isEmpty())
        return;
    setScaleFactor(static_cast<float>(std::min(double(FPaintbox->width()) / area.width,
                                               double(FPaintbox->height()) / area.height)));
}

void TBitmapDisplayFrame::setPixelSize(const TPoint& pixelSize)
{
    // At least 1 in each direction, since getScreenToBitmapMultiplier divides by these values.
    FPixelSize = {std::max(1, pixelSize.x), std::max(1, pixelSize.y)};
    FViewPortScreen = TRectangle();
    arrangeDrawingArea(true);
}

void TBitmapDisplayFrame::setOrigin(const TPoint& bitmapOrigin)
{
    FViewPortBitmap.left = bitmapOrigin.x;
    FViewPortBitmap.top = bitmapOrigin.y;
    arrangeDrawingArea(true);
}

void TBitmapDisplayFrame::scrollVerticallyTo(int32_t top)
{
    // The bar's range comes from the last arrangeDrawingArea. If the whole height fits, it is 0 ..
    // 0 and the view stays at the top.
    FViewPortBitmap.top = std::clamp(top, FScrollBarVertical->minimum(), FScrollBarVertical->maximum());
    {
        // The change handler would render a second time, so the signal is held back and the render
        // below does the work.
        const QSignalBlocker block(FScrollBarVertical);
        FScrollBarVertical->setValue(FViewPortBitmap.top);
    }
    render(FViewPortBitmap);
}

// Scrolls vertically and no further than needed. With view top 100 and height 300, an area at 450
// of height 20 ends at 470, past 400, so the new top is 470 - 300 = 170.
void TBitmapDisplayFrame::ensureVisible(const TRectangle& area)
{
    if (area.isEmpty() || FViewPortBitmap.isEmpty())
        return;
    if (area.top < FViewPortBitmap.top)
        scrollVerticallyTo(area.top);
    else if (area.top + area.height > FViewPortBitmap.top + FViewPortBitmap.height)
        scrollVerticallyTo(area.top + area.height - FViewPortBitmap.height);
}

// Moves by half a view, so half of the rows seen before stay visible; scrollVerticallyTo handles
// the ends.
void TBitmapDisplayFrame::executeWheelUp()
{
    scrollVerticallyTo(FViewPortBitmap.top - FDisplayableBitmapHeight / 2);
}

void TBitmapDisplayFrame::executeWheelDown()
{
    scrollVerticallyTo(FViewPortBitmap.top + FDisplayableBitmapHeight / 2);
}

void TBitmapDisplayFrame::scrollBarHorizontalChange()
{
    // Scrolling shifts the origin while size and screen position stay, so a render is enough and
    // no new layout is made.
    FViewPortBitmap.left = std::clamp(FScrollBarHorizontal->value(), FScrollBarHorizontal->minimum(),
                                      FScrollBarHorizontal->maximum());
    render(FViewPortBitmap);
}

void TBitmapDisplayFrame::scrollBarVerticalChange()
{
    FViewPortBitmap.top =
        std::clamp(FScrollBarVertical->value(), FScrollBarVertical->minimum(), FScrollBarVertical->maximum());
    render(FViewPortBitmap);
}

// Counts the vertical bar's width as taken even while the bar is hidden, so the result does not
// depend on the picture's height.
int32_t TBitmapDisplayFrame::getMinDisplayableBitmapWidth() const
{
    return Trunc((FPaintbox->width() - FVerticalScrollbarWidth - PaintBoxPadding) * getScreenToBitmapMultiplier().Fx);
}

// --- Mapping --------------------------------------------------------------------------------------

TFloatPoint TBitmapDisplayFrame::getScreenToBitmapMultiplier() const
{
    // Bitmap pixels per screen pixel. Scale 2 with pixel size 1 x 2 gives 0.5 across and 0.25
    // down.
    return TFloatPoint::from(1.0 / (double(FScaleFactor) * FPixelSize.x), 1.0 / (double(FScaleFactor) * FPixelSize.y));
}

// With the screen port at x = 4, the view origin at column 100 and scale 2, paint box x = 24 gives
// (24 - 4) * 0.5 + 100 = 110. The result keeps its fraction and is not limited to the picture:
// positions beside the port give coordinates beyond the visible part.
TFloatPoint TBitmapDisplayFrame::screenToBitmap(const TPoint& paintBoxPos) const
{
    const TFloatPoint toBitmap = getScreenToBitmapMultiplier();
    return TFloatPoint::from((paintBoxPos.x - FViewPortScreen.left) * toBitmap.Fx + FViewPortBitmap.left,
                             (paintBoxPos.y - FViewPortScreen.top) * toBitmap.Fy + FViewPortBitmap.top);
}

// Inverse of screenToBitmap for rectangles: column 110 in the same setting gives (110 - 100) * 2 +
// 4 = 24. Position and size are each cut to whole pixels, whereas the overload for points rounds.
TRectangle TBitmapDisplayFrame::bitmapToScreen(const TRectangle& rectangle) const
{
    const double toScreenX = double(FScaleFactor) * FPixelSize.x;
    const double toScreenY = double(FScaleFactor) * FPixelSize.y;
    return TRectangle::fromValues(Trunc((rectangle.left - FViewPortBitmap.left) * toScreenX) + FViewPortScreen.left,
                                  Trunc((rectangle.top - FViewPortBitmap.top) * toScreenY) + FViewPortScreen.top,
                                  Trunc(rectangle.width * toScreenX), Trunc(rectangle.height * toScreenY));
}

TPoint TBitmapDisplayFrame::bitmapToScreen(const TFloatPoint& point) const
{
    return {Round((point.Fx - FViewPortBitmap.left) * FScaleFactor * FPixelSize.x + FViewPortScreen.left),
            Round((point.Fy - FViewPortBitmap.top) * FScaleFactor * FPixelSize.y + FViewPortScreen.top)};
}

TFloatPoint TBitmapDisplayFrame::getMousePos() const
{
    // Asks for the cursor's present place instead of using the one stored by the last mouse event.
    const QPoint local = FPaintbox->mapFromGlobal(QCursor::pos());
    return screenToBitmap({local.x(), local.y()});
}

TRectangle TBitmapDisplayFrame::getCanvasArea() const
{
    return TRectangle::fromValues(0, 0, FScreenBitmap->getWidth(), FScreenBitmap->getHeight());
}

TRectangle TBitmapDisplayFrame::getVisibleCanvasArea() const
{
    return getCanvasArea();
}

QString TBitmapDisplayFrame::getCanvasId() const
{
    // Looked up on first use and kept from then on; while the window has no object name, each call
    // asks again.
    if (FCanvasId.isEmpty())
        FCanvasId = window()->objectName();
    return FCanvasId;
}

// Tells which picture row the bitmap's first row stands for, and the height of the full picture;
// height 0 means the bitmap's own. Nothing is laid out or drawn here, so a caller that changes the
// height has to trigger the layout itself.
void TBitmapDisplayFrame::setBitmapBand(int32_t bandTop, int32_t pictureHeight)
{
    FBandTop = std::max(0, bandTop);
    FPictureHeight = std::max(0, pictureHeight);
}

int32_t TBitmapDisplayFrame::pictureHeight() const
{
    if (FBitmapToDisplay == nullptr)
        return 0;
    return FPictureHeight > 0 ? FPictureHeight : FBitmapToDisplay->getHeight();
}

TRectangle TBitmapDisplayFrame::pictureArea() const
{
    if (FBitmapToDisplay == nullptr)
        return {};
    return TRectangle::fromValues(0, 0, FBitmapToDisplay->getWidth(), pictureHeight());
}

// The rows the bitmap really holds, in picture coordinates: band top 4000 with 1000 bitmap rows
// covers rows 4000 to 4999. render must not read beyond them.
TRectangle TBitmapDisplayFrame::bandArea() const
{
    if (FBitmapToDisplay == nullptr)
        return {};
    return TRectangle::fromValues(0, FBandTop, FBitmapToDisplay->getWidth(), FBitmapToDisplay->getHeight());
}

// --- Rendering ------------------------------------------------------------------------------------

void TBitmapDisplayFrame::render()
{
    if (FBitmapToDisplay != nullptr)
        render(pictureArea());
}

// Brings the given part of the picture up to date in FScreenBitmap. Parts outside the view port or
// the band are cut off, so callers may pass any area.
void TBitmapDisplayFrame::render(TRectangle areaOfBitmapToRender)
{
    if (FBitmapToDisplay == nullptr)
        return;
    if (FViewPortBitmap != FAnnouncedViewPort) {
        // The owner of a band moves it under the view port before it is read.
        FAnnouncedViewPort = FViewPortBitmap;
        // The new view port is stored before the call, so a render started from inside the
        // callback does not announce it again. The area is clipped afterwards because the callback
        // may have changed the band.
        if (FViewPortChange)
            FViewPortChange(this);
    }
    TRectangle area = areaOfBitmapToRender;
    area.clip(FViewPortBitmap);
    area.clip(bandArea());
    if (area.isEmpty())
        return;
    if (FScaleFactor < 1) {
        // The reduction filter reads neighbours: columns grow by the pixel
        // width, rows by the pixel height.
        area.enlarge(Round(3.0 * FPixelSize.x / FScaleFactor), Round(3.0 * FPixelSize.y / FScaleFactor));
        area.clip(FViewPortBitmap);
        area.clip(bandArea());
        if (area.isEmpty())
            return;
    }
    const TRectangle screenArea = bitmapToScreen(area);
    // Makes sure FShrinkBitmap exists and has the right size before the reduced path below uses
    // it.
    resizeScreenBitmap();
    if (FScaleFactor == 1 && FPixelSize == TPoint{1, 1}) {
        // Rows are picture rows until here; subtracting FBandTop gives the bitmap's own row. With
        // band top 4000, picture row 4200 is read from row 200.
        FScreenBitmap->setPixels(screenArea.left, screenArea.top, area.width, area.height, *FBitmapToDisplay,
                                 area.left, area.top - FBandTop);
    } else if (FScaleFactor >= 1) {
        FScreenBitmap->setPixels(screenArea.left, screenArea.top, Trunc(FScaleFactor * FPixelSize.x),
                                 Trunc(FScaleFactor * FPixelSize.y), *FBitmapToDisplay, area.left,
                                 area.top - FBandTop, area.width, area.height);
    } else {
        // The reduction is given the whole view port, not just the changed area; the next call
        // copies the changed part from the same position.
        FShrinkBitmap->setPixels(FViewPortScreen, FViewPortScreen.getTopLeft(), *FBitmapToDisplay,
                                 TPoint{FViewPortBitmap.left, FViewPortBitmap.top - FBandTop}, double(FScaleFactor) * FPixelSize.x,
                                 double(FScaleFactor) * FPixelSize.y, base_bitmap::rmAlignedBilinear);
        FScreenBitmap->setPixels(screenArea.left, screenArea.top, screenArea.width, screenArea.height,
                                 *FShrinkBitmap, screenArea.left, screenArea.top);
    }
    // The area has just been filled with fresh bitmap pixels, so overlays never pile up on their
    // earlier drawing. The transparency pattern follows last and therefore also sees what the
    // overlays drew.
    for (const auto& renderer : FOverlayRenderers)
        renderer->render(*FScreenBitmap, screenArea, area, *this);
    FScreenBitmap->applyTransparencyPattern(screenArea, 0, 0);
    TRectangle shown = screenArea;
    // The repaint request stays within the view port; update does not paint at once but leads to a
    // later paintEvent.
    shown.clip(FViewPortScreen);
    if (!shown.isEmpty())
        FPaintbox->update(shown.left, shown.top, shown.width, shown.height);
}

// --- Mouse input ----------------------------------------------------------------------------------

void TBitmapDisplayFrame::storeCursorPositions(const TPoint& paintBoxPos)
{
    FCurrentCursorPaintboxPos = paintBoxPos;
    FCurrentCursorBitmapPos = screenToBitmap(paintBoxPos);
}

void TBitmapDisplayFrame::paintBoxMouseDown(TExtendedMouseButton button, TShiftState shift, const TPoint& position)
{
    storeCursorPositions(position);
    // Buttons other than the left one capture the mouse, so a drag keeps reporting after it leaves
    // the paint box. paintBoxMouseUp ends the capture.
    if (button != embLeft)
        CaptureMouse(FPaintbox);
    if (FBitmapDisplayMouseDown)
        FBitmapDisplayMouseDown(button, shift, FCurrentCursorBitmapPos);
}

void TBitmapDisplayFrame::paintBoxMouseUp(TExtendedMouseButton button, TShiftState shift, const TPoint& position)
{
    storeCursorPositions(position);
    // Another window may have taken the capture since the press; it is released only if the paint
    // box still holds it.
    if (button != embLeft && GetMouseCaptureWindow() == FPaintbox)
        ReleaseMouseCapture();
    if (FBitmapDisplayMouseUp)
        FBitmapDisplayMouseUp(button, shift, FCurrentCursorBitmapPos);
}

void TBitmapDisplayFrame::paintBoxMouseMove(TShiftState shift, const TPoint& position)
{
    storeCursorPositions(position);
    if (FBitmapDisplayMouseMove)
        FBitmapDisplayMouseMove(shift, FCurrentCursorBitmapPos);
}

void TBitmapDisplayFrame::paintBoxDoubleClick(const TPoint& position)
{
    storeCursorPositions(position);
    if (FBitmapDisplayDoubleClick)
        FBitmapDisplayDoubleClick(FCurrentCursorBitmapPos);
}

void TBitmapDisplayFrame::paintBoxMouseLeave()
{
    // The stored cursor positions are left as they are and still tell the last place inside.
    if (FBitmapDisplayMouseLeave)
        FBitmapDisplayMouseLeave(this);
}
