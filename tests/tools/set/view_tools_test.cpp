// The magnifier and the canvas mover on offscreen views: drag and click
// zoom, relative zoom steps, panning and the temporary calls.

#include "utility_tool_test_support.h"

#include "canvas/pixel_line_marker_overlays.h"
#include "tools/set/view_tools.h"

namespace {

// Replaces the magnifier's view of the desktop with a mouse at (500, 300) on a screen 1000 pixels
// wide, so relative zoom does not depend on the real pointer or monitor.
class ViewToolsTest : public UtilityToolTest
{
protected:
    void SetUp() override
    {
        UtilityToolTest::SetUp();
        // The first query reads desktopMouse at each call, so a test moves the pointer by writing
        // that field. On a width of 1000, one fiftieth is 20 pixels.
        magnifier().setDesktopQueries({[this] { return desktopMouse; }, [] { return 1000; }});
    }

    TMagnifyTool& magnifier() { return *static_cast<TMagnifyTool*>(manager().findTool(tlMagnify)); }
    TMoveCanvasTool& mover() { return *static_cast<TMoveCanvasTool*>(manager().findTool(tlMoveCanvas)); }

    TPoint desktopMouse{500, 300};
};

// Covers the step count alone, without a view. On 1000 pixels a fiftieth is 20 wide, so 19 gives
// no step, and 200, ten fiftieths, gives 15 steps rather than 10. The result carries no sign: -40
// gives 2 just like 40. INT32_MIN has no positive counterpart in int32_t, and its result is held
// at 1000000.
TEST(RelativeZoomStepsTest, StepsGrowWithTheDragAsAPowerOfItsFiftieths)
{
    struct TCase
    {
        int32_t dx, screenWidth, steps;
    };
    const TCase cases[] = {
        {19, 1000, 0}, {20, 1000, 1}, {40, 1000, 2}, {200, 1000, 15}, {-40, 1000, 2},
        // Narrower than 50 pixels: each pixel is one fiftieth, not a division by zero.
        {2, 30, 2}, {0, 0, 0},
        // No overflow at the far end.
        {INT32_MIN, 1000, 1000000},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TMagnifyTool::relativeZoomSteps(c.dx, c.screenWidth), c.steps) << c.dx << " on " << c.screenWidth;
}

TEST_F(ViewToolsTest, ADragOfFiveByFivePixelsZoomsToItSmallerOnesActAsClicks)
{
    manager().setActiveTool(tlMagnify);
    const int32_t zoom = workView->getZoomValue();
    move(10, 10);
    press(10, 10);
    // From x = 10 to 13 with both ends counted is 4 pixels. The height of 11 does not make up for
    // it, as both sides need five.
    move(13, 20);
    release(13, 20);
    EXPECT_EQ(workView->getZoomValue(), zoom + 1) << "4 pixels wide: a click";
    click(10, 10, embRight);
    EXPECT_EQ(workView->getZoomValue(), zoom);
    // Outside the project the rectangle clips to nothing: a click as well.
    move(38, 38);
    press(38, 38);
    move(45, 45);
    release(45, 45);
    EXPECT_EQ(workView->getZoomValue(), zoom + 1);
    workView->setZoomFactor(4);

    move(2, 2);
    press(2, 2);
    move(4, 4);
    // Both end pixels belong to the rectangle, so 2 to 4 is 3 pixels each way. The move to (6, 6)
    // then makes it exactly 5 by 5.
    EXPECT_EQ(magnifier().dragRectangle(), TRectangle::fromValues(2, 2, 3, 3));
    move(6, 6);
    release(6, 6);
    // A second view zooms to the same rectangle and supplies the expected value, so no zoom number
    // is fixed here.
    auto reference = makeView(TDrawingAreaFrame::FullScreenWindowId);
    reference->zoomTo(TRectangle::fromValues(2, 2, 5, 5));
    EXPECT_EQ(workView->getZoomValue(), reference->getZoomValue());
    EXPECT_GT(workView->getZoomValue(), zoom + 1);
    EXPECT_TRUE(workView->getVisibleProjectArea().isCovering(TRectangle::fromValues(2, 2, 5, 5)));
}

TEST_F(ViewToolsTest, RelativeZoomFollowsTheSidewaysDragAndStaysOnRelease)
{
    ToolSettings().magnifierRelativeZoom = true;
    manager().setActiveTool(tlMagnify);
    const int32_t start = workView->getZoomValue();
    move(10, 10);
    press(10, 10);
    // Each offset counts from the press, not from the previous move: after +15 steps at 200, going
    // to -40 lands on start - 2. A drag to the left zooms out.
    for (const auto& [dx, steps] : {std::pair{20, 1}, std::pair{40, 2}, std::pair{200, 15}, std::pair{-40, -2}}) {
        // The zoom follows the desktop pointer. The canvas move below it only makes the tool look
        // again.
        desktopMouse.x = 500 + dx;
        move(10 + dx / 20, 10);
        EXPECT_EQ(workView->getZoomValue(), start + steps) << dx;
    }
    release(12, 10);
    EXPECT_EQ(workView->getZoomValue(), start - 2);
    EXPECT_TRUE(magnifier().dragRectangle().isEmpty());
}

TEST_F(ViewToolsTest, TheTemporaryRelativeZoomLeavesTheToolBelowUntouched)
{
    manager().setActiveTool(tlPaintContinuous);
    // A negative x lies outside the canvas, and there the call must not take over from the paint
    // tool.
    magnifier().activateTemporaryRelativeZoom(TFloatPoint::from(-5, 5));
    EXPECT_EQ(manager().temporaryTool(), nullptr) << "off the canvas";

    magnifier().activateTemporaryRelativeZoom(TFloatPoint::from(5, 5));
    ASSERT_EQ(manager().temporaryTool(), &magnifier());
    EXPECT_TRUE(magnifier().temporaryRelativeZoomEnabled());
    EXPECT_FALSE(magnifier().autoScroll());
    const int32_t start = workView->getZoomValue();
    press(5, 5);
    desktopMouse.x += 40;
    move(7, 5);
    EXPECT_EQ(workView->getZoomValue(), start + 2);
    // Letting go of the button ends the drag but not the temporary call, which lasts until a key
    // event.
    release(7, 5);
    // No shortcut is held any more: any key lets go of it.
    pressAndReleaseKey('Z');
    EXPECT_EQ(manager().temporaryTool(), nullptr);
    EXPECT_EQ(activeToolId(), tlPaintContinuous);
}

TEST_F(ViewToolsTest, TheMagnifierMarksThePixelAndTheStart)
{
    auto* crosses = ToolFrameworkTest::stack().findElementAs<TSelectionCrossCanvasOverlay>(
        QStringLiteral("CANVAS_ELEMENT_SELECTION_CROSSES"));
    ASSERT_NE(crosses, nullptr);
    manager().setActiveTool(tlMagnify);
    move(3, 4);
    press(3, 4);
    move(8, 9);
    // The first cross follows the cursor, while the second stays on the pixel where the button
    // went down.
    EXPECT_EQ(crosses->crossDot1(), (TSelectionCrossDot{8, 9, true}));
    EXPECT_EQ(crosses->crossDot2(), (TSelectionCrossDot{3, 4, true}));
    pressAndReleaseKey(27);
    EXPECT_FALSE(crosses->crossDot1().active);
    EXPECT_TRUE(magnifier().dragRectangle().isEmpty()) << "cancelled";
}

// The project point under the cursor stays under it while the canvas moves.
TEST_F(ViewToolsTest, PanningKeepsThePointUnderTheCursor)
{
    manager().setActiveTool(tlMoveCanvas);
    // Twice the view's size, so that the view can move both ways.
    workView->setZoomFactor(16);
    const TFloatPoint grabbed = TFloatPoint::from(20.5, 20.5);
    const TPoint canvasStart = workView->projectToCanvas(grabbed);
    // Calls the framework directly, because the test needs exact canvas positions, which the
    // fixture's helpers work out by themselves.
    framework().cursorMove({}, grabbed, canvasStart);
    framework().cursorDown(embLeft, {}, grabbed, canvasStart);
    // The view scrolls by whole project pixels: 16 canvas pixels each.
    for (const TPoint& delta : {TPoint{16, 0}, TPoint{48, -32}, TPoint{-32, 16}}) {
        const TPoint canvas{canvasStart.x + delta.x, canvasStart.y + delta.y};
        framework().cursorMove({}, workView->canvasToProject(canvas), canvas);
        // Converted again after the move, since the view has scrolled and the same canvas position
        // now maps to another project point.
        const TFloatPoint under = workView->canvasToProject(canvas);
        EXPECT_NEAR(under.Fx, grabbed.Fx, 0.2) << delta.x;
        EXPECT_NEAR(under.Fy, grabbed.Fy, 0.2) << delta.y;
    }
    framework().cursorUp(embLeft, {}, grabbed, canvasStart);
    EXPECT_EQ(mover().initialDrawAction(), cdaNone);
}

TEST_F(ViewToolsTest, TheTemporaryMoverComesWithItsKeyAndGoesWithAnyOther)
{
    mover().setTemporaryActivationShortCut(32);
    manager().setActiveTool(tlPaintContinuous);
    press(5, 5);
    frameworkKey(32, true);
    EXPECT_EQ(manager().temporaryTool(), nullptr) << "not while a button is held";
    release(5, 5);

    // The key press refused during the stroke is not remembered. It takes a new one after the
    // release to call the mover.
    frameworkKey(32, true);
    ASSERT_EQ(manager().temporaryTool(), &mover());
    frameworkKey(16, true);
    EXPECT_EQ(manager().temporaryTool(), &mover()) << "modifiers keep it";
    // Ends the temporary call although no release of key 32 has been sent.
    frameworkKey('A', true);
    EXPECT_EQ(manager().temporaryTool(), nullptr);

    frameworkKey(32, true);
    ASSERT_EQ(manager().temporaryTool(), &mover());
    frameworkKey(32, false);
    EXPECT_EQ(manager().temporaryTool(), nullptr);
    EXPECT_EQ(activeToolId(), tlPaintContinuous);
}

} // namespace
