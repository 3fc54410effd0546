/*
 * Checks a scrollable bitmap view with real Qt widgets, comparing the pixels it renders with a
 * pattern whose colours give away their position. The fixture owns the bitmap and the frame, and
 * the frame is handed a pointer to the bitmap. A test calls show() first, which fills the bitmap,
 * displays the frame and arranges it. The test then changes scale, scroll position, overlays or
 * mouse state and reads back view ports, scroll bars and screen pixels.
 */
#include "canvas/bitmap_display_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>
#include <vector>

#include "canvas/overlay_renderers.h"
#include "canvas/screen_bitmap.h"
#include "overlay_test_support.h"
#include "platform/gui/mouse_capture.h"

namespace {

// An opaque colour that tells every pixel of a bitmap up to 256 x 256 apart.
TPixel PatternPixel(int32_t x, int32_t y)
{
    // Both coordinates are cut to eight bits, so the pattern repeats every 256 pixels: (499, 399)
    // has the colour of (243, 143). Pixel (39, 29) gets 39, 29 and (273 + 377) & 255 = 138.
    return Rgb(uint8_t(x), uint8_t(y), uint8_t((x * 7 + y * 13) & 255));
}

class BitmapDisplayFrameTest : public OverlayTest
{
protected:
    // The frame goes first, while the bitmap it points to and the base fixture's state still
    // exist.
    void TearDown() override
    {
        frame.reset();
        OverlayTest::TearDown();
    }

    // Returns a reference into the fixture, valid until the frame is replaced or torn down. The
    // pattern is written before the frame gets the bitmap, so its first drawing already has it.
    TBitmapDisplayFrame& show(int32_t bitmapWidth, int32_t bitmapHeight, int32_t frameWidth = 300,
                              int32_t frameHeight = 200)
    {
        EXPECT_TRUE(bitmap.resize(bitmapWidth, bitmapHeight, false));
        for (int32_t y = 0; y < bitmapHeight; ++y)
            for (int32_t x = 0; x < bitmapWidth; ++x)
                bitmap.setPixel(x, y, PatternPixel(x, y));
        frame = std::make_unique<TBitmapDisplayFrame>();
        frame->setBitmapToDisplay(&bitmap);
        frame->resize(frameWidth, frameHeight);
        frame->show();
        QApplication::processEvents();
        frame->arrangeDrawingArea(true);
        return *frame;
    }
    // The screen pixel showing the bitmap pixel's top-left corner.
    TPixel shownAt(int32_t x, int32_t y) const
    {
        // An exact colour can only be expected from scale 1 up; below it several bitmap pixels
        // share one screen pixel.
        const TPoint screen = frame->bitmapToScreen(TFloatPoint::from(x, y));
        return PixelAt(frame->screenBitmap(), screen.x, screen.y);
    }
    std::vector<uint32_t> screenPixels() const
    {
        // A copy in row order, so a snapshot stays as it was when the frame renders again.
        std::vector<uint32_t> pixels;
        const TScreenBitmap& screen = frame->screenBitmap();
        for (int32_t y = 0; y < screen.getHeight(); ++y)
            for (int32_t x = 0; x < screen.getWidth(); ++x)
                pixels.push_back(PixelAt(screen, x, y).data);
        return pixels;
    }

    TBaseBitmap bitmap;
    std::unique_ptr<TBitmapDisplayFrame> frame;
};

TEST_F(BitmapDisplayFrameTest, ASmallBitmapIsCentredWithBothBarsHidden)
{
    // Expected ports have the size bitmap x scale x pixel size and are centred in the paint box.
    // At scale 3 that is 120 x 90 at ((300 - 120) / 2, (200 - 90) / 2) = (90, 55); at 0.5 the top
    // is 92.5, cut to 92.
    struct TCase
    {
        float scale;
        TPoint pixelSize;
        TRectangle expectedScreenPort;
    };
    // 40 x 30 pixels in a 300 x 200 paint box.
    const TCase cases[] = {
        {1, {1, 1}, TRectangle::fromValues(130, 85, 40, 30)},
        {3, {1, 1}, TRectangle::fromValues(90, 55, 120, 90)},
        {2, {2, 1}, TRectangle::fromValues(70, 70, 160, 60)},
        {0.5, {1, 1}, TRectangle::fromValues(140, 92, 20, 15)},
    };
    TBitmapDisplayFrame& view = show(40, 30);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.scale);
        view.setPixelSize(c.pixelSize);
        view.setScaleFactor(c.scale);
        EXPECT_EQ(view.getViewPortProject(), TRectangle::fromValues(0, 0, 40, 30));
        EXPECT_EQ(view.getViewPortCanvas(), c.expectedScreenPort);
        EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
        EXPECT_FALSE(view.verticalScrollBar()->isVisible());
        if (c.scale >= 1) {
            EXPECT_EQ(shownAt(0, 0), PatternPixel(0, 0));
            EXPECT_EQ(shownAt(39, 29), PatternPixel(39, 29));
        }
        // Outside the view port the paint box shows the window colour.
        EXPECT_EQ(PixelAt(view.screenBitmap(), 2, 2), PixelAt(view.screenBitmap(), 297, 197));
    }
}

TEST_F(BitmapDisplayFrameTest, TheScaleIsLimitedTo50AndFitsAnArea)
{
    TBitmapDisplayFrame& view = show(40, 30);
    view.setScaleFactor(80);
    EXPECT_EQ(view.scaleFactor(), 50.0f);
    // Zero is ignored and not clamped: the former 50 stays.
    view.setScaleFactor(0);
    EXPECT_EQ(view.scaleFactor(), 50.0f);

    // 300 x 200 over 30 x 10 pixels: the height allows 20, the width 10.
    view.scaleTo(TRectangle::fromValues(5, 5, 30, 10));
    EXPECT_EQ(view.scaleFactor(), 10.0f);
    // An empty area fits the whole bitmap; one beyond it is clipped first.
    view.scaleTo(TRectangle());
    // The whole 40 x 30 bitmap allows 300 / 40 = 7.5 across but only 200 / 30 down, and the
    // smaller one wins.
    EXPECT_FLOAT_EQ(view.scaleFactor(), 200.0f / 30.0f);
    view.scaleTo(TRectangle::fromValues(30, 20, 100, 100));
    // Clipping leaves 10 x 10 pixels, so the width allows 30 and the height 20.
    EXPECT_EQ(view.scaleFactor(), 20.0f);
}

TEST_F(BitmapDisplayFrameTest, TheScrollBarsReachTheLastColumnAndRow)
{
    TBitmapDisplayFrame& view = show(500, 400);
    QScrollBar& horizontal = *view.horizontalScrollBar();
    QScrollBar& vertical = *view.verticalScrollBar();
    ASSERT_TRUE(horizontal.isVisible());
    ASSERT_TRUE(vertical.isVisible());
    const TRectangle start = view.getViewPortProject();
    EXPECT_EQ(start.getTopLeft(), (TPoint{0, 0}));

    horizontal.setValue(horizontal.maximum());
    vertical.setValue(vertical.maximum());
    const TRectangle end = view.getViewPortProject();
    EXPECT_EQ(end.left + end.width, 500);
    EXPECT_EQ(end.top + end.height, 400);
    EXPECT_EQ(end.width, start.width);
    EXPECT_EQ(shownAt(499, 399), PatternPixel(499, 399));

    // Vertical moves: half a page per wheel step, clamped; the least that shows an area.
    view.executeWheelDown();
    // The view is already at the last row, so the step is clamped to no move.
    EXPECT_EQ(view.getViewPortProject().top, end.top);
    view.ensureVisible(TRectangle::fromValues(0, 10, 5, 5));
    // The area lies above the view, so the least move puts its first row at the top.
    EXPECT_EQ(view.getViewPortProject().top, 10);
    view.executeWheelUp();
    EXPECT_EQ(view.getViewPortProject().top, 0);
    view.ensureVisible(TRectangle::fromValues(0, 300, 5, 20));
    // The area lies below the view this time, so the least move ends the view at the area's last
    // row: 300 + 20 = 320.
    EXPECT_EQ(view.getViewPortProject().top + view.getViewPortProject().height, 320);
    EXPECT_EQ(vertical.value(), view.getViewPortProject().top);
    EXPECT_EQ(shownAt(499, 319), PatternPixel(499, 319));

    view.setOrigin({100, 50});
    EXPECT_EQ(view.getViewPortProject().getTopLeft(), (TPoint{100, 50}));
    EXPECT_EQ(horizontal.value(), 100);
}

TEST_F(BitmapDisplayFrameTest, BelowScaleOneAChangedPixelRedrawsItsNeighbourhood)
{
    TBitmapDisplayFrame& view = show(200, 150);
    view.setScaleFactor(0.5f);
    for (const int32_t x : {0, 198}) {
        SCOPED_TRACE(x);
        const std::vector<uint32_t> before = screenPixels();
        // A bright pixel next to the view port's left or right edge.
        bitmap.setPixel(x, 70, Rgb(255, 255, 255));
        // At scale 0.5 one screen pixel stands for 2 x 2 bitmap pixels, so this 1 x 1 area has to
        // refresh everything the changed pixel affects. The full render after it gives the
        // reference.
        view.render(TRectangle::fromValues(x, 70, 1, 1));
        const std::vector<uint32_t> partial = screenPixels();
        view.render();
        // Without a visible change the comparison of partial and full render would prove nothing.
        EXPECT_NE(before, screenPixels());
        EXPECT_EQ(partial, screenPixels());
    }
}

TEST_F(BitmapDisplayFrameTest, OverlaysDrawOverTheRenderedArea)
{
    TBitmapDisplayFrame& view = show(40, 30);
    view.setScaleFactor(2);
    view.addOverlayRenderer(std::make_unique<TPixelAlignedBoxRenderer>(TRectangle::fromValues(10, 10, 2, 2),
                                                                       Rgb(0, 255, 0), 1, TPixel{}));
    view.render(TRectangle::fromValues(0, 0, 5, 5));
    // Drawn whole, though only the corner was rendered.
    EXPECT_EQ(shownAt(10, 10), Rgb(0, 255, 0));
    EXPECT_EQ(shownAt(0, 0), PatternPixel(0, 0));
}

TEST_F(BitmapDisplayFrameTest, MouseInputArrivesInBitmapCoordinates)
{
    TBitmapDisplayFrame& view = show(40, 30);
    view.setScaleFactor(2);
    struct TCall
    {
        TExtendedMouseButton button;
        TFloatPoint position;
    };
    std::vector<TCall> downs;
    std::vector<TCall> ups;
    view.setOnBitmapDisplayMouseDown(
        [&](TExtendedMouseButton button, TShiftState, TFloatPoint position) { downs.push_back({button, position}); });
    view.setOnBitmapDisplayMouseUp(
        [&](TExtendedMouseButton button, TShiftState, TFloatPoint position) { ups.push_back({button, position}); });
    const TRectangle port = view.getViewPortCanvas();
    // sendEvent delivers synchronously, so capture and handler results can be checked right after
    // each call. A release reports no button as still held, as Qt does.
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, TPoint at) {
        const QPointF local(at.x, at.y);
        QMouseEvent event(type, local, view.paintBox()->mapToGlobal(local), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.paintBox(), &event);
    };

    // At scale 2 an offset of (7, 4) from the port's corner is bitmap position (3.5, 2); the
    // release six screen pixels left of the port gives -6 / 2 = -3.
    send(QEvent::MouseButtonPress, Qt::RightButton, {port.left + 7, port.top + 4});
    EXPECT_EQ(GetMouseCaptureWindow(), view.paintBox());
    send(QEvent::MouseButtonRelease, Qt::RightButton, {port.left - 6, port.top + 4});
    EXPECT_EQ(GetMouseCaptureWindow(), nullptr);
    send(QEvent::MouseButtonPress, Qt::BackButton, {port.left, port.top});
    EXPECT_EQ(GetMouseCaptureWindow(), view.paintBox());
    send(QEvent::MouseButtonRelease, Qt::BackButton, {port.left, port.top});

    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].button, embRight);
    EXPECT_DOUBLE_EQ(downs[0].position.Fx, 3.5);
    EXPECT_DOUBLE_EQ(downs[0].position.Fy, 2.0);
    EXPECT_EQ(downs[1].button, embExtra1);
    // Outside the bitmap the position goes on, negative where it lies left of it.
    ASSERT_EQ(ups.size(), 2u);
    EXPECT_DOUBLE_EQ(ups[0].position.Fx, -3.0);
    EXPECT_EQ(view.screenToBitmap({port.left - 20, port.top - 40}).Fy, -20.0);
}

} // namespace

TEST_F(BitmapDisplayFrameTest, ABandOfATallPictureScrollsOverThePictureAndIsMovedByItsOwner)
{
    // The bitmap holds 100 rows of a 2000-row picture; the owner moves the
    // band to the view port's top whenever that moves and fills row r of the
    // picture with the pattern of row r mod 256.
    TBitmapDisplayFrame& view = show(200, 100);
    int32_t moves = 0;
    // Plays the owner: it writes the rows first and only then announces where the band lies in the
    // 2000-row picture.
    auto fillBand = [&](int32_t top) {
        for (int32_t y = 0; y < 100; ++y)
            for (int32_t x = 0; x < 200; ++x)
                bitmap.setPixel(x, y, PatternPixel(x, (top + y) & 255));
        view.setBitmapBand(top, 2000);
    };
    view.setOnViewPortChange([&](TBitmapDisplayFrame* sender) {
        ++moves;
        fillBand(sender->getViewPortProject().top);
    });
    fillBand(0);
    view.arrangeDrawingArea(true);
    ASSERT_TRUE(view.verticalScrollBar()->isVisible());
    EXPECT_EQ(view.pictureArea(), TRectangle::fromValues(0, 0, 200, 2000));
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 2000 - view.getViewPortProject().height);

    moves = 0;
    view.verticalScrollBar()->setValue(1500);
    // One move, one call: the setBitmapBand() made by the handler must not report another move.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(view.bandTop(), 1500);
    // Band row 1520 - 1500 = 20 is shown here, with the pattern of row 1520 & 255 = 240.
    EXPECT_EQ(shownAt(10, 1520), PatternPixel(10, 1520 & 255));
    // A position is reported in picture rows.
    const TPoint screen = view.bitmapToScreen(TFloatPoint::from(10, 1530));
    EXPECT_EQ(static_cast<int32_t>(view.screenToBitmap(screen).Fy), 1530);
}
