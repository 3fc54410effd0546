// The line tool driven through the drawing framework: the stored line, its
// undo step, centring and the direction lock, cancelling and symmetry.

#include "shape_tool_test_support.h"

#include "model/image/line.h"
#include "model/image/symmetry.h"
#include "tools/set/line_tool.h"

namespace {

using namespace shape_tool_test;

// Lines drawn by simulated input are compared pixel by pixel with the ones TLine itself produces.
// This helper collects the points that process() reports for two end points, so the tests check
// which ends, modifiers and frames the tool uses, not the rasterising. The fixture below makes the
// line tool active before each test, and the history count tells whether a drag was stored as a
// single step.
TPixelSet LinePixels(TPoint from, TPoint to)
{
    TPixelSet pixels;
    TLine line(from, to);
    line.process([&](int32_t x, int32_t y, TLine&, int32_t) { pixels.insert({x, y}); });
    return pixels;
}

class LineToolTest : public ShapeToolTest
{
protected:
    void SetUp() override
    {
        ShapeToolTest::SetUp();
        manager().setActiveTool(tlline);
    }
};

TEST_F(LineToolTest, ADragDrawsTheLineAsOneUndoStepAndAClickADot)
{
    const int32_t steps = history().getCount();
    press(3, 4);
    move(8, 6);
    move(14, 9);
    // The earlier preview to (8, 6) must be gone too, since the comparison covers the whole set of
    // inked pixels.
    EXPECT_EQ(inked(), LinePixels({3, 4}, {14, 9})) << "the preview follows the cursor";
    release(14, 9);
    EXPECT_EQ(inked(), LinePixels({3, 4}, {14, 9}));
    EXPECT_EQ(history().getCount(), steps + 1);
    history().undo();
    EXPECT_TRUE(inked().empty());

    drag(20, 20, 20, 20);
    EXPECT_EQ(inked(), (TPixelSet{{20, 20}}));
}

TEST_F(LineToolTest, CtrlCentresTheLineOnTheStart)
{
    press(20, 15);
    key(VirtualKeyControl, true);
    move(25, 17);
    release(25, 17);
    key(VirtualKeyControl, false);
    // The cursor is (5, 2) away from the start (20, 15), and the same offset on the other side
    // gives the far end (15, 13).
    EXPECT_EQ(inked(), LinePixels({15, 13}, {25, 17}));
}

TEST_F(LineToolTest, ShiftLocksTheDirectionBySnapType)
{
    for (TLineSnapType snap : {stIsometric, stEvenStep}) {
        SCOPED_TRACE(snap);
        ToolSettings().lines.snapType = snap;
        // The line from the previous pass is still on the frame and would mix with this one.
        frame().fill(0);
        press(5, 5);
        move(15, 9);
        key(VirtualKeyShift, true);
        release(15, 9);
        key(VirtualKeyShift, false);
        const TPoint end = snap == stIsometric ? TLine::applyIsomentricLock({5, 5}, {15, 9})
                                               : TLine::applyEvenSteppingLock({5, 5}, {15, 9});
        // If the lock left the end at (15, 9), a tool that ignored Shift would pass as well.
        ASSERT_NE(end, (TPoint{15, 9}));
        EXPECT_EQ(inked(), LinePixels({5, 5}, end));
    }
}

// Alt at the release paints the line dot by dot over the frames, undone in one step.
TEST_F(LineToolTest, AltAtTheReleasePaintsAcrossFramesAsOneStep)
{
    const int32_t steps = history().getCount();
    press(2, 2);
    move(5, 2);
    holdKey(Qt::Key_Alt, true);
    release(5, 2);
    holdKey(Qt::Key_Alt, false);
    // The dots at x = 2, 3, 4 and 5 alternate between the two frames, so frame 1 gets 2 and 4 and
    // frame 2 gets 3 and 5.
    EXPECT_EQ(inked(1), (TPixelSet{{2, 2}, {4, 2}}));
    EXPECT_EQ(inked(2), (TPixelSet{{3, 2}, {5, 2}}));
    EXPECT_EQ(history().getCount(), steps + 1);
    history().undo();
    EXPECT_TRUE(inked(1).empty());
    EXPECT_TRUE(inked(2).empty());
}

TEST_F(LineToolTest, EscapeTakesThePreviewBackAndStoresNothing)
{
    const int32_t steps = history().getCount();
    press(3, 4);
    move(14, 9);
    tap(VirtualKeyEscape);
    // The release after Escape must not store the line.
    release(14, 9);
    EXPECT_TRUE(inked().empty());
    EXPECT_EQ(history().getCount(), steps);
}

TEST_F(LineToolTest, SymmetricSegmentsAreDrawnInOneStep)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setEnabled(true);
    symmetry.setSymmetryType(stXMirror);
    symmetry.setCenter(TFloatPoint::from(20.0, 15.0));
    const int32_t steps = history().getCount();
    drag(5, 5, 10, 8);
    const TPixelSet pixels = inked();
    for (const auto& pixel : LinePixels({5, 5}, {10, 8}))
        EXPECT_EQ(pixels.count(pixel), 1u);
    // Exactly double holds because the line ends at x = 10 and its mirror image lies beyond x =
    // 20, so no pixel is shared.
    EXPECT_EQ(pixels.size(), 2 * LinePixels({5, 5}, {10, 8}).size());
    EXPECT_EQ(history().getCount(), steps + 1);
}

} // namespace
