// The oval and rectangle outline tools driven through the drawing framework:
// the drawn outline and its undo step, the rubber band's modifiers, the
// transform step of the extended edit mode and symmetric copies.

#include "shape_tool_test_support.h"

#include "model/image/symmetry.h"
#include "model/image/four_point_transformation.h"
#include "model/selection/operation_util.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/set/hollow_shape_tools.h"

namespace {

using namespace shape_tool_test;

// Simulated pointer and key input goes to the rectangle and oval tools, and the pixels left on the
// frame are compared with an expected outline, while the history count shows what was stored.
// SetUp makes the rectangle tool active, so a test for another tool switches after it. With
// extendedEditMode on, a drag ends in a transform step instead of a stored shape. That step then
// has to be closed with Return, which draws the shape, or Escape, which drops it.
class HollowShapeToolTest : public ShapeToolTest
{
protected:
    void SetUp() override
    {
        ShapeToolTest::SetUp();
        manager().setActiveTool(tlRectangle);
    }
    TRectangleTool& rectangleTool() { return *static_cast<TRectangleTool*>(manager().findTool(tlRectangle)); }
};

TEST_F(HollowShapeToolTest, ADragDrawsTheOutlineAsOneUndoStep)
{
    const int32_t steps = history().getCount();
    drag(5, 4, 12, 9);
    EXPECT_EQ(inked(), RectangleOutline(5, 4, 12, 9));
    EXPECT_EQ(history().getCount(), steps + 1);
    history().undo();
    EXPECT_TRUE(inked().empty());
    history().redo();
    EXPECT_EQ(inked(), RectangleOutline(5, 4, 12, 9));

    // A click without moving is a 1 x 1 shape.
    drag(20, 20, 20, 20);
    EXPECT_TRUE(inked().count({20, 20}) == 1);
    // The redo above put the 8 x 6 outline back, so its 24 pixels plus the dot make 25; a larger
    // click shape would raise the count further.
    EXPECT_EQ(inked().size(), RectangleOutline(5, 4, 12, 9).size() + 1);
}

// The longer side decides the square: from (5, 5) to (12, 8) the offsets are 7 and 3, so Shift
// stretches the height to 7 as well and the corner lands on (12, 12).
TEST_F(HollowShapeToolTest, ShiftSquaresTheShapeAtOnceAndReleasingItRestoresTheFreeSize)
{
    press(5, 5);
    move(12, 8);
    EXPECT_EQ(inked(), RectangleOutline(5, 5, 12, 8));
    // No pointer move follows the key, so the rubber band has to redraw on the key event alone.
    key(VirtualKeyShift, true);
    EXPECT_EQ(inked(), RectangleOutline(5, 5, 12, 12));
    key(VirtualKeyShift, false);
    EXPECT_EQ(inked(), RectangleOutline(5, 5, 12, 8));
    release(12, 8);
    EXPECT_EQ(inked(), RectangleOutline(5, 5, 12, 8));
}

TEST_F(HollowShapeToolTest, CancellingTheDragLeavesNothing)
{
    const int32_t steps = history().getCount();
    press(5, 5);
    move(12, 8);
    tap(VirtualKeyEscape);
    // The button is still down after Escape; its release must not bring the cancelled shape back
    // or store it.
    release(12, 8);
    EXPECT_TRUE(inked().empty());
    EXPECT_EQ(history().getCount(), steps);
}

// On a fresh project the history sits at 0: the transform step's bookmark
// must still be honoured, its steps removed at the end.
TEST_F(HollowShapeToolTest, TransformStepStoresNothingUntilFinishAndUndoStopsAtItsStart)
{
    ToolSettings().lines.extendedEditMode = true;
    // The nudges below depend on this binding, which maps the right arrow to a move by one pixel.
    shortcuts.setShortCut(QStringLiteral("shortCutMoveObjectRight"), ShortCut(VirtualKeyRight, {}));
    const int32_t steps = history().getCount();
    drag(5, 5, 10, 8);
    const TPixelSet preview = inked();
    EXPECT_EQ(preview, RectangleOutline(5, 5, 10, 8));
    EXPECT_EQ(rectangleTool().modificationMode(), THollowBoundingRectangleShapeTool::mmExtended);
    EXPECT_EQ(rectangleTool().undoHistoryBookmark(), history().getPosition());
    // The preview is visible on the frame, yet the count is unchanged: nothing is stored until the
    // transform step finishes.
    EXPECT_EQ(history().getCount(), steps);

    tap(VirtualKeyRight);
    EXPECT_EQ(inked(), RectangleOutline(6, 5, 11, 8));
    EXPECT_EQ(history().getCount(), steps + 1);
    // This undo goes through TOperationUtil rather than history().undo(), because the stop at the
    // tool's bookmark is what is being checked.
    TOperationUtil::executeStandardUndo(project.get());
    EXPECT_EQ(inked(), preview);
    const int32_t position = history().getPosition();
    TOperationUtil::executeStandardUndo(project.get());
    EXPECT_EQ(history().getPosition(), position) << "undo behind the transform step is refused";
    EXPECT_EQ(inked(), preview);

    tap(VirtualKeyRight);
    tap(VirtualKeyReturn);
    EXPECT_EQ(rectangleTool().modificationMode(), THollowBoundingRectangleShapeTool::mmInitialAreaSelection);
    EXPECT_EQ(inked(), RectangleOutline(6, 5, 11, 8));
    // The nudge had its own history step during the transform; finishing removes it and adds one
    // for the shape, so the total is again one above the start.
    EXPECT_EQ(history().getCount(), steps + 1) << "only the drawn shape stays";
    TOperationUtil::executeStandardUndo(project.get());
    EXPECT_TRUE(inked().empty());
}

// The handles' edge distance plus one, rounded after adding 1e-6.
TEST_F(HollowShapeToolTest, TransformStepSizeRoundsTheEdgeDistance)
{
    ToolSettings().lines.extendedEditMode = true;
    drag(5, 5, 10, 8);
    // The quad below is only worth changing while the transform step is open, so the test stops
    // here otherwise.
    ASSERT_EQ(rectangleTool().modificationMode(), THollowBoundingRectangleShapeTool::mmExtended);
    TFourPointTransformation& quad = rectangleTool().transformationHandler().transformation();
    // 9.499998 + 1 + 0.000001 gives 10.499999 and rounds to 10, while 9.4999995 gives 10.5000005
    // and rounds to 11. The two distances sit on either side of the rounding limit.
    for (auto [distance, width] : {std::pair{9.499998, 10}, std::pair{9.4999995, 11}}) {
        SCOPED_TRACE(distance);
        quad.setPosition(hetTopLeft, TFloatPoint::from(0.0, 0.0));
        quad.setPosition(hetTopRight, TFloatPoint::from(distance, 0.0));
        quad.setPosition(hetBottomRight, TFloatPoint::from(distance, 4.0));
        quad.setPosition(hetBottomLeft, TFloatPoint::from(0.0, 4.0));
        quad.updateExtraHandles();
        EXPECT_EQ(rectangleTool().getShapeWidth(), width);
        // The vertical edges are 4 long in both passes, so the height is 4 + 1 = 5 whatever the
        // width does.
        EXPECT_EQ(rectangleTool().getShapeHeight(), 5);
    }
    tap(VirtualKeyEscape);
}

TEST_F(HollowShapeToolTest, EscapeInTheTransformStepRemovesPreviewAndSteps)
{
    ToolSettings().lines.extendedEditMode = true;
    shortcuts.setShortCut(QStringLiteral("shortCutMoveObjectRight"), ShortCut(VirtualKeyRight, {}));
    const int32_t steps = history().getCount();
    drag(5, 5, 10, 8);
    tap(VirtualKeyRight);
    tap(VirtualKeyEscape);
    EXPECT_TRUE(inked().empty());
    EXPECT_EQ(history().getCount(), steps);
    // -1 stands for no bookmark; 0 could not, since it is a real history position on a fresh
    // project.
    EXPECT_EQ(rectangleTool().undoHistoryBookmark(), -1);
}

TEST_F(HollowShapeToolTest, SymmetricCopiesAreDrawnInTheSameStep)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setEnabled(true);
    symmetry.setSymmetryType(stXMirror);
    symmetry.setCenter(TFloatPoint::from(20.0, 15.0));
    const int32_t steps = history().getCount();
    drag(5, 4, 9, 7);
    const TPixelSet pixels = inked();
    EXPECT_TRUE(pixels.count({5, 4}) == 1);
    // The mirrored copy lies on the other side of x = 20.
    EXPECT_GT(pixels.size(), RectangleOutline(5, 4, 9, 7).size());
    // The drawn rectangle ends at x = 9, so a pixel beyond 25 can come only from the copy. The
    // loose limit avoids fixing the exact mirrored column.
    EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](const auto& p) { return p.first > 25; }));
    EXPECT_EQ(history().getCount(), steps + 1);
    history().undo();
    EXPECT_TRUE(inked().empty());
}

TEST_F(HollowShapeToolTest, OvalToolDrawsInsideItsRubberBandAndSupportsAlpha)
{
    manager().setActiveTool(tlOval);
    drag(5, 5, 15, 11);
    const TPixelSet pixels = inked();
    ASSERT_FALSE(pixels.empty());
    for (const auto& [x, y] : pixels) {
        // Both ends of the band are inclusive, so x = 15 and y = 11 still count as inside.
        EXPECT_TRUE(x >= 5 && x <= 15 && y >= 5 && y <= 11) << x << "," << y;
    }
    // The extreme rows and columns are reached; the corners are not.
    EXPECT_TRUE(pixels.count({10, 5}) == 1);
    // Column 5 is checked at row 8, the middle of 5 to 11, where the oval touches its left edge.
    EXPECT_TRUE(pixels.count({5, 8}) == 1);
    EXPECT_TRUE(pixels.count({5, 5}) == 0);
    EXPECT_TRUE(static_cast<TDrawTool*>(manager().findTool(tlOval))->supportsAlpha());
    EXPECT_FALSE(rectangleTool().supportsAlpha());
}

} // namespace
