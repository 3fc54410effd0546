/*
 * Checks overlays that draw a small picture at a project position onto a screen bitmap. A test
 * builds a view with a zoom, fills the screen with one colour, sets the overlay's position and
 * renders it; the pixels that differ from the fill show where it was drawn. Picture size is in
 * screen pixels, while the anchor is scaled by the zoom. One test goes through an element stack
 * instead and looks at the areas recorded for repainting.
 */
#include <gtest/gtest.h>

#include "canvas/canvas_element_stack.h"
#include "canvas/transformation_handle_canvas_overlay.h"
#include "overlay_test_support.h"

namespace {

using THandle = TTransformationHandleCanvasOverlay;

// The list holds the view's visible project rectangle as its single area, so rendering is not cut
// by anything smaller.
TRectangleList WholeView(const TTestCanvasView& view)
{
    TRectangleList areas;
    areas.add(view.viewPortProject);
    return areas;
}

// Returns the bounding box of what the stack collected, so two separate places also include the
// gap between them.
TRectangle RecordedArea(const TCanvasElementStack& stack, const QString& canvasId)
{
    TRectangleList areas;
    stack.collectAreasToRender(canvasId, areas);
    return areas.getOverallArea();
}

} // namespace

TEST(TransformationHandleCanvasOverlayTest, HandlesKeepTheirScreenSizeAtEveryZoom)
{
    for (const double zoom : {1.0, 16.0})
    {
        TTestCanvasView view(TRectangle::fromValues(0, 0, 40, 40), zoom);
        TBaseBitmap screen;
        PrepareScreen(screen, view, Grey(100));
        THandle handle("size", 20000, THandle::htSize);
        handle.setProjectPos(TFloatPoint::from(20, 20));
        handle.render(WholeView(view), screen, view);
        // The anchor 20 lands at 20 for zoom 1 and at 320 for zoom 16. The 11-pixel picture starts
        // 5 before it, at 15 or 315.
        const auto centre = static_cast<int32_t>(20 * zoom);
        EXPECT_EQ(ChangedArea(screen, Grey(100)), TRectangle::fromValues(centre - 5, centre - 5, 11, 11))
            << "zoom " << zoom;
        // The reported area must match the pixels really changed, at both zooms.
        EXPECT_EQ(handle.getCanvasArea(view), TRectangle::fromValues(centre - 5, centre - 5, 11, 11));
        // Black ring, white ring, see-through inside.
        EXPECT_EQ(PixelAt(screen, centre - 5, centre), Grey(0));
        EXPECT_EQ(PixelAt(screen, centre - 4, centre), Grey(255));
        EXPECT_EQ(PixelAt(screen, centre, centre), Grey(100));
    }
}

TEST(TransformationHandleCanvasOverlayTest, TheActivePictureIsTwiceTheSizeAndStaysCentred)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 40, 40), 1);
    THandle handle("rotation", 20000, THandle::htRotation);
    EXPECT_TRUE(handle.interactive());
    EXPECT_EQ(handle.renderMode(), THandle::rmPlain);
    // The fractions are dropped, not rounded: 10.7 becomes 10 and the picture starts at 10 - 5 =
    // 5. Rounding up would start it at 6.
    handle.setProjectPos(TFloatPoint::from(10.7, 10.2));
    EXPECT_EQ(handle.getCanvasArea(view), TRectangle::fromValues(5, 5, 11, 11));
    // The area spans 5 to 15 on both axes, so this is its bottom left pixel; the hit test goes by
    // the rectangle, not by the picture's alpha.
    EXPECT_TRUE(handle.cursorInRange({5, 15}, view)); // a transparent corner counts
    handle.setActiveShape();
    // The offset is minus half of 22, so the larger picture starts at 10 - 11 = -1 and may reach
    // outside the view.
    EXPECT_EQ(handle.offset(), (TPoint{-11, -11}));
    EXPECT_EQ(handle.getCanvasArea(view), TRectangle::fromValues(-1, -1, 22, 22));
    handle.setInactiveShape();
    // Switching back must restore the same place, or a handle would drift with each activation.
    EXPECT_EQ(handle.getCanvasArea(view), TRectangle::fromValues(5, 5, 11, 11));
    // The disc: grey inside, black at its rim, transparent corners.
    EXPECT_EQ(PixelAt(handle.shape(), 5, 5), Grey(128));
    EXPECT_EQ(PixelAt(handle.shape(), 5, 0), Grey(0));
    EXPECT_EQ(PixelAt(handle.shape(), 0, 0).alpha, 0);
}

TEST(TransformationHandleCanvasOverlayTest, AnObjectCentreOverWhiteShowsTheExclusiveOr)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 40, 40), 1);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(255));
    THandle handle("centre", 20000, THandle::htObjectCenter);
    EXPECT_EQ(handle.renderMode(), THandle::rmXor);
    // The picture is 15 by 15, so it starts at 20 - 7 = 13 and its last row and column are 27. The
    // two cross pixels checked below are the left end and the bottom end.
    handle.setProjectPos(TFloatPoint::from(20, 20));
    handle.render(WholeView(view), screen, view);
    EXPECT_EQ(ChangedArea(screen, Grey(255)), TRectangle::fromValues(13, 13, 15, 15));
    // The grey cross lines: 128 exclusive-or 255.
    EXPECT_EQ(PixelAt(screen, 13, 20), Grey(127));
    EXPECT_EQ(PixelAt(screen, 20, 27), Grey(127));
    // A transparent pixel of the picture leaves the screen as it was.
    EXPECT_EQ(PixelAt(screen, 14, 14), Grey(255));
}

TEST(TransformationHandleCanvasOverlayTest, AHandleWithoutAnchorIsNowhere)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 40, 40), 4);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(9));
    // No project position is set, and this must give empty areas and no drawing instead of a
    // handle at the origin.
    THandle handle("size", 20000, THandle::htSize);
    EXPECT_TRUE(handle.getCanvasArea(view).isEmpty());
    EXPECT_TRUE(handle.getProjectArea(&view).isEmpty());
    handle.render(WholeView(view), screen, view);
    EXPECT_TRUE(ChangedArea(screen, Grey(9)).isEmpty());
}

TEST(TransformationHandleCanvasOverlayTest, MovingAHiddenHandleStillRepaintsBothPlaces)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 100, 100), 1);
    TCanvasElementStack stack;
    auto* handle = new THandle("size", 20000, THandle::htSize);
    stack.addElement(handle);
    handle->setCanvasView(&view);
    handle->setProjectPos(TFloatPoint::from(50, 50));
    // Closes the first placement, so the area read next is meant to come from hiding the handle.
    stack.finalizeRendering();

    handle->setVisible(false); // records where it was, and plans full updates
    EXPECT_EQ(RecordedArea(stack, "workWindow"), TRectangle::fromValues(45, 45, 11, 11));
    stack.finalizeRendering();
    handle->setProjectPos(TFloatPoint::from(70, 50));
    // The old place covers 45 to 55 and the new one 65 to 75, so the bounding box runs from 45 to
    // 75, 31 wide. Without the old place it would start at 65.
    EXPECT_EQ(RecordedArea(stack, "workWindow"), TRectangle::fromValues(45, 45, 31, 11));
}

TEST(ShapedCanvasOverlayTest, PlainPicturesBlendAndAreCutToTheAreas)
{
    TTestCanvasView view(TRectangle::fromValues(0, 0, 20, 20), 1);
    TBaseBitmap screen;
    PrepareScreen(screen, view, Grey(0));
    TShapedCanvasOverlay marker("marker", 5);
    // An assertion, because filling and rendering make no sense if the picture could not be sized.
    ASSERT_TRUE(marker.shape().resize(4, 4, false));
    marker.shape().fill(Rgb(255, 255, 255, 128));
    marker.setProjectPos(TFloatPoint::from(2, 2));
    TRectangleList areas;
    // The picture covers columns 2 to 5, but this area ends at column 3, so only two columns of
    // four rows may change.
    areas.add(TRectangle::fromValues(0, 0, 4, 20));
    marker.render(areas, screen, view);
    EXPECT_EQ(ChangedArea(screen, Grey(0)), TRectangle::fromValues(2, 2, 2, 4));
    const TPixel blended = PixelAt(screen, 2, 2);
    // White at alpha 128 over black gives about 128; the wide limits leave room for rounding in
    // the blend.
    EXPECT_GT(blended.red, 100);
    EXPECT_LT(blended.red, 160);
}
