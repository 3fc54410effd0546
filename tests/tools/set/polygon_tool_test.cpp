// The polygon tool driven through the drawing framework: straight segments
// by clicks, freehand parts by drags, closing, ending and undo.

#include "shape_tool_test_support.h"

#include "model/history/combined_operation.h"
#include "model/image/line.h"
#include "model/selection/operation_util.h"
#include "tools/set/polygon_tool.h"

namespace {

using namespace shape_tool_test;

// Walks a TLine and collects each visited point as the expected pixels of one segment. Being a
// set, the result merges the corner that two joined segments share, so it can be compared with
// inked() directly.
TPixelSet LinePixels(TPoint from, TPoint to)
{
    TPixelSet pixels;
    TLine line(from, to);
    line.process([&](int32_t x, int32_t y, TLine&, int32_t) { pixels.insert({x, y}); });
    return pixels;
}

class PolygonToolTest : public ShapeToolTest
{
protected:
    void SetUp() override
    {
        ShapeToolTest::SetUp();
        manager().setActiveTool(tlPolygon);
    }
    TPolygonTool& polygonTool() { return *static_cast<TPolygonTool*>(manager().findTool(tlPolygon)); }
    // Does not move the cursor first: tests call move() beforehand, so that a segment is already
    // under way when the button goes down.
    void click(int32_t x, int32_t y)
    {
        press(x, y);
        release(x, y);
    }
    // Takes the standard undo route instead of history().undo(), because the refusal during a
    // segment is tested through it.
    void undo() { TOperationUtil::executeStandardUndo(project.get()); }
};

TEST_F(PolygonToolTest, ClicksMakeSegmentsAndAReleaseNearTheStartClosesThePolygon)
{
    const int32_t steps = history().getCount();
    click(5, 5);
    const TCombinedOperation* open = history().combinedOperation();
    EXPECT_TRUE(open == nullptr || open->isEmpty()) << "a click without moving stores no freehand dot";
    EXPECT_EQ(polygonTool().drawMode(), TPolygonTool::dmLine);
    move(15, 5);
    click(15, 5);
    move(15, 15);
    click(15, 15);
    // (5, 6) is one pixel below the start, near enough to close. The last segment ends there, so
    // the expected set holds no extra line back to (5, 5).
    move(5, 6);
    click(5, 6);
    EXPECT_EQ(polygonTool().drawMode(), TPolygonTool::dmNone);
    EXPECT_TRUE(polygonTool().veryFirstDot().isEmpty()) << "the polygon is finished";
    TPixelSet expected = LinePixels({5, 5}, {15, 5});
    for (const auto& pixel : LinePixels({15, 5}, {15, 15}))
        expected.insert(pixel);
    for (const auto& pixel : LinePixels({15, 15}, {5, 6}))
        expected.insert(pixel);
    EXPECT_EQ(inked(), expected);
    EXPECT_EQ(history().getCount(), steps + 3) << "one step per segment";
    undo();
    undo();
    undo();
    EXPECT_TRUE(inked().empty());
}

TEST_F(PolygonToolTest, UndoIsRefusedDuringASegment)
{
    click(5, 5);
    move(15, 5);
    click(15, 5);
    // This move puts a third corner under way without fixing it, which is the state in which undo
    // must do nothing.
    move(15, 12);
    ASSERT_EQ(polygonTool().drawMode(), TPolygonTool::dmLine);
    const int32_t position = history().getPosition();
    undo();
    EXPECT_EQ(history().getPosition(), position);
    EXPECT_EQ(inked().count({10, 5}), 1u);
}

TEST_F(PolygonToolTest, ReleasingNearTheStartAfterTheFirstFreehandPartDoesNotClose)
{
    press(5, 5);
    move(12, 5);
    move(12, 9);
    // One pixel diagonally from the start, yet a first freehand part may end here without closing
    // the polygon.
    move(6, 6);
    release(6, 6);
    EXPECT_EQ(polygonTool().drawMode(), TPolygonTool::dmLine);
    EXPECT_EQ(inked().count({12, 5}), 1u) << "the freehand part stays";
    // The polygon is still open at this point, so Return has to end it.
    tap(VirtualKeyReturn);
    EXPECT_TRUE(polygonTool().veryFirstDot().isEmpty());
}

TEST_F(PolygonToolTest, CtrlClickFixesTheSegmentAndEndsAndAnotherButtonEnds)
{
    click(5, 5);
    move(15, 5);
    ui.controlDown = true;
    click(15, 5);
    ui.controlDown = false;
    EXPECT_TRUE(polygonTool().veryFirstDot().isEmpty());
    EXPECT_EQ(inked(), LinePixels({5, 5}, {15, 5}));

    // Wipes the first polygon's line, so that inked() shows the second one alone.
    frame().fill(0);
    click(5, 10);
    move(15, 10);
    // The right button adds no corner of its own; it fixes the previewed segment up to (15, 10)
    // and ends the polygon.
    press(15, 10, embRight);
    release(15, 10, embRight);
    EXPECT_TRUE(polygonTool().veryFirstDot().isEmpty());
    EXPECT_EQ(inked(), LinePixels({5, 10}, {15, 10})) << "finishing draws the segment under way";
}

TEST_F(PolygonToolTest, EscapeDuringASegmentRemovesOnlyItsPreview)
{
    click(5, 5);
    move(15, 5);
    click(15, 5);
    move(15, 15);
    tap(VirtualKeyEscape);
    // Exact equality also proves that no preview pixel below (15, 5) is left.
    EXPECT_EQ(inked(), LinePixels({5, 5}, {15, 5}));
    EXPECT_TRUE(polygonTool().veryFirstDot().isEmpty());
}

TEST_F(PolygonToolTest, DraggingAfterASegmentContinuesFreehandFromItsEnd)
{
    click(5, 5);
    move(15, 5);
    press(15, 5);
    // Moving with the button still down turns the stroke into a freehand part instead of another
    // straight segment.
    move(15, 8);
    move(18, 8);
    release(18, 8);
    const TPixelSet pixels = inked();
    // Checks membership, not equality, since the image also holds the first segment and the part
    // leading to (18, 8).
    for (const auto& pixel : LinePixels({15, 5}, {15, 8}))
        EXPECT_EQ(pixels.count(pixel), 1u) << pixel.first << "," << pixel.second;
    EXPECT_EQ(pixels.count({18, 8}), 1u);
    tap(VirtualKeyReturn);
}

} // namespace
