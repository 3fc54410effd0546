// The filled rectangle and oval tools through the drawing framework: the
// drag and its preview, square and centred mode, the smallest bands, the
// symmetric copies, and the extended edit mode's transform step with its
// undo steps, their limit and their removal.

#include "../framework/filled_shape_test_support.h"
#include "model/image/symmetry.h"
#include "model/selection/processed_operation_ui_connector.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/four_point_transformation_handler.h"
#include "tools/set/filled_shape_tools.h"

// Named as well: the test files may share one unity translation unit.
namespace filled_shape_tools_test {
namespace {

// Drags bands with the filled rectangle and oval tools and compares ink counts, pixel rows and the
// history position with values worked out by hand. With extended edit mode off, the release fills
// at once; with it on, the release opens a transform step, where shortcut keys move the shape
// until Return stores the fill or Escape drops it. Bands include both end pixels, so a drag from 5
// to 14 is 10 pixels wide. The history count reads 1 while the position reads 0, so the two are
// not interchangeable.
constexpr uint16_t MoveRightKey = 'M';

class FilledShapeToolsTest : public FilledShapeToolTest
{
protected:
    void addTools(TToolCreationTable& table) override
    {
        table.add(tlFilledRectangle,
                  [](TDrawingFramework& drawing) { return std::make_unique<TFilledRectangleTool>(drawing); });
        table.add(tlFilledOval, [](TDrawingFramework& drawing) { return std::make_unique<TFilledOvalTool>(drawing); });
    }
    void SetUp() override
    {
        FilledShapeToolTest::SetUp();
        FShortcuts.setShortCut(QStringLiteral("shortCutMoveObjectRight"), ShortCut(MoveRightKey, {}));
        SetNamedShortcuts(&FShortcuts);
        ToolSettings().filledShape.extendedEditMode = false;
        manager().setActiveTool(tlFilledRectangle);
    }

    // The cast holds only while one of the two filled shape tools is active, which SetUp and the
    // loops over tool ids ensure.
    TFilledBoundingRectangleShapeTool& tool()
    {
        return *static_cast<TFilledBoundingRectangleShapeTool*>(manager().getActiveTool(false));
    }
    void drag(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY)
    {
        move(fromX, fromY);
        press(fromX, fromY);
        move(toX, toY);
        release(toX, toY);
    }
    void tap(uint16_t virtualKey)
    {
        key(virtualKey, true);
        key(virtualKey, false);
    }

private:
    // A member rather than a local of SetUp, because SetNamedShortcuts receives its address and
    // the key presses that need it come later, in the test bodies.
    TDefaultNamedShortcuts FShortcuts;
};

TEST_F(FilledShapeToolsTest, ADragPreviewsThenFillsTheShapeAsOneStep)
{
    for (TToolIdentifier id : {tlFilledRectangle, tlFilledOval}) {
        SCOPED_TRACE(id);
        manager().setActiveTool(id);
        const auto before = PixelsOf(frame());
        const int32_t steps = history().getPosition();
        move(5, 5);
        press(5, 5);
        move(14, 10);
        const int64_t previewed = CountOf(frame(), Ink);
        EXPECT_GT(previewed, 0) << "the shape shows while dragging";
        EXPECT_EQ(history().getPosition(), steps);
        release(14, 10);
        EXPECT_EQ(CountOf(frame(), Ink), previewed);
        EXPECT_EQ(history().getPosition(), steps + 1);
        EXPECT_EQ(tool().initialDrawAction(), cdaNone);
        if (id == tlFilledRectangle) {
            // Columns 5 to 14 and rows 5 to 10, ends included, give 10 x 6 = 60 pixels.
            EXPECT_EQ(previewed, 10 * 6);
            EXPECT_EQ(inkRow(5, 4, 15), "." + std::string(10, '#') + ".");
        } else {
            // Inscribed in the 10 x 6 band: the middle row spans it, the corners stay free.
            EXPECT_EQ(inkRow(7, 4, 15), "." + std::string(10, '#') + ".");
            EXPECT_NE(frame().getPixel(5, 5), Ink);
            EXPECT_NE(frame().getPixel(14, 10), Ink);
        }
        history().undo();
        EXPECT_EQ(PixelsOf(frame()), before);
    }
}

TEST_F(FilledShapeToolsTest, TheSmallestBandsFillTheirPixels)
{
    // The band covers dx + 1 pixels of row 10. The expected row starts at column 8, so the ink
    // begins at its third character.
    struct TCase
    {
        int32_t dx;
        const char* row;
    };
    // A click fills its pixel; a band of width 2 keeps angle 0 (its target moves off the centre).
    const TCase cases[] = {{0, "..#.."}, {1, "..##."}};
    for (TToolIdentifier id : {tlFilledRectangle, tlFilledOval}) {
        manager().setActiveTool(id);
        for (const TCase& c : cases) {
            SCOPED_TRACE(testing::Message() << id << " dx " << c.dx);
            drag(10, 10, 10 + c.dx, 10);
            EXPECT_EQ(inkRow(10, 8, 12), c.row);
            EXPECT_EQ(CountOf(frame(), Ink), c.dx + 1);
            // Takes the ink away again, since the next case counts the ink of the whole frame.
            history().undo();
        }
    }
}

TEST_F(FilledShapeToolsTest, ShiftSquaresAndCtrlCentresTheBand)
{
    move(5, 5);
    press(5, 5);
    key(VirtualKeyShift, true);
    move(12, 8);
    // The band spans 8 columns (5 to 12) but only 4 rows (5 to 8); square mode stretches the rows
    // to 8.
    EXPECT_EQ(CountOf(frame(), Ink), 8 * 8) << "the larger side wins";
    key(VirtualKeyShift, false);
    // No move comes between the key release and this check, so the key event itself has to redraw
    // the preview.
    EXPECT_EQ(CountOf(frame(), Ink), 8 * 4) << "the release switches square mode off at once";
    release(12, 8);
    history().undo();

    move(10, 10);
    press(10, 10);
    key(VirtualKeyControl, true);
    move(13, 12);
    release(13, 12);
    key(VirtualKeyControl, false);
    // The press point is the centre: 3 columns and 2 rows to either side of (10, 10) give columns
    // 7 to 13 and rows 8 to 12.
    EXPECT_EQ(CountOf(frame(), Ink), 7 * 5);
    EXPECT_EQ(inkRow(8, 6, 14), ".#######.");
}

TEST_F(FilledShapeToolsTest, FourWaySymmetryFillsFourShapesInOneStep)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter({20, 15});
    symmetry.setSymmetryType(stXYMirror);
    symmetry.setEnabled(true);
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getPosition();
    drag(2, 2, 5, 4);
    // The mirrors take columns 2 to 5 to 34 to 37 and rows 2 to 4 to 25 to 27. The four shapes do
    // not overlap, so their 12 pixels each simply add up.
    EXPECT_EQ(CountOf(frame(), Ink), 4 * 4 * 3);
    EXPECT_EQ(frame().getPixel(37, 27), Ink) << "the copy mirrored on both axes";
    EXPECT_EQ(history().getPosition(), steps + 1);
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(FilledShapeToolsTest, CancellingADragLeavesNothing)
{
    const auto before = PixelsOf(frame());
    move(5, 5);
    press(5, 5);
    move(14, 10);
    tap(VirtualKeyEscape);
    EXPECT_EQ(PixelsOf(frame()), before);
    // The button is still down when Escape cancels, so the release that follows must not fill the
    // dropped band.
    release(14, 10);
    EXPECT_EQ(PixelsOf(frame()), before);
    EXPECT_EQ(history().getPosition(), 0);
}

class FilledShapeTransformStepTest : public FilledShapeToolsTest
{
protected:
    void SetUp() override
    {
        FilledShapeToolsTest::SetUp();
        // Set after the base SetUp, which switches the mode off.
        ToolSettings().filledShape.extendedEditMode = true;
    }
};

TEST_F(FilledShapeTransformStepTest, OnAFreshProjectCancellingRemovesTheHandleSteps)
{
    ASSERT_EQ(history().getPosition(), 0) << "a fresh history sits at 0";
    const auto before = PixelsOf(frame());
    drag(5, 5, 14, 10);
    ASSERT_EQ(tool().modificationMode(), TFilledBoundingRectangleShapeTool::mmExtended);
    // The bookmark is the history position at which the transform step began, 0 here; undo may not
    // go below it.
    EXPECT_EQ(tool().undoHistoryBookmark(), 0);
    EXPECT_EQ(history().getCount(), 1) << "nothing is stored before the finish";
    EXPECT_EQ(CountOf(frame(), Ink), 10 * 6);

    tap(MoveRightKey);
    EXPECT_EQ(history().getCount(), 2) << "a handle change is a step";
    // The row starts at column 4, so two dots mean that the left edge went from column 5 to 6: one
    // key press moves the shape by one pixel.
    EXPECT_EQ(inkRow(5, 4, 16), ".." + std::string(10, '#') + ".");

    tap(VirtualKeyEscape);
    EXPECT_EQ(tool().modificationMode(), TFilledBoundingRectangleShapeTool::mmInitialAreaSelection);
    EXPECT_EQ(history().getCount(), 1) << "the handle step goes with the transform step";
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(FilledShapeTransformStepTest, UndoStopsAtTheStartAndTheFinishStoresOnlyTheFill)
{
    // A shape stored the plain way first puts the bookmark at 1 instead of 0, and gives a wrongly
    // permitted undo something visible to remove.
    ToolSettings().filledShape.extendedEditMode = false;
    drag(30, 20, 33, 22);
    ASSERT_EQ(history().getPosition(), 1);
    const auto withFirst = PixelsOf(frame());
    ToolSettings().filledShape.extendedEditMode = true;

    drag(5, 5, 14, 10);
    EXPECT_EQ(tool().undoHistoryBookmark(), 1);
    tap(MoveRightKey);
    tap(MoveRightKey);
    EXPECT_EQ(history().getPosition(), 3);
    EXPECT_EQ(inkRow(5, 4, 17), "..." + std::string(10, '#') + ".");
    // As the menu undoes: the steps post their events.
    TProcessedOperationUiConnector connector(project.get());
    history().undo(&connector);
    history().undo(&connector);
    EXPECT_EQ(inkRow(5, 4, 17), "." + std::string(10, '#') + "...") << "back at the starting quad";
    // Both handle steps are already undone, so a third undo would reach the earlier shape if the
    // bookmark did not stop it.
    history().undo(&connector);
    EXPECT_EQ(history().getPosition(), 1) << "undo is refused at the bookmark";
    EXPECT_EQ(frame().getPixel(31, 21), Ink) << "the earlier shape stays";

    tap(VirtualKeyReturn);
    EXPECT_EQ(tool().modificationMode(), TFilledBoundingRectangleShapeTool::mmInitialAreaSelection);
    EXPECT_EQ(history().getCount(), 3) << "the earlier shape and this fill, no handle steps";
    // 12 pixels of the earlier shape plus 60 of this one; the two bands do not touch.
    EXPECT_EQ(CountOf(frame(), Ink), 4 * 3 + 10 * 6);
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), withFirst);
}

TEST_F(FilledShapeTransformStepTest, TheQuadsEdgeDistanceGivesTheSizeWithItsTolerance)
{
    drag(5, 5, 14, 10);
    struct TCase
    {
        double distance;
        int32_t width;
    };
    // 1e-6 is added before rounding half away from zero.
    const TCase cases[] = {{9.499998, 10}, {9.4999995, 11}, {9.0, 10}};
    TFourPointTransformation& quad = tool().transformationHandler().transformation();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.distance);
        quad.setPosition(hetTopLeft, TFloatPoint::from(5.5, 5.5));
        quad.setPosition(hetTopRight, TFloatPoint::from(5.5 + c.distance, 5.5));
        quad.setPosition(hetBottomRight, TFloatPoint::from(5.5 + c.distance, 10.5));
        quad.setPosition(hetBottomLeft, TFloatPoint::from(5.5, 10.5));
        // Called once all four corners are set; midway the quad would still mix old and new
        // corners.
        quad.updateExtraHandles();
        EXPECT_EQ(tool().shapeWidth(), c.width);
        EXPECT_EQ(tool().shapeHeight(), 6);
    }
}

TEST_F(FilledShapeTransformStepTest, ChangingTheFrameMovesThePreview)
{
    drag(5, 5, 14, 10);
    ASSERT_EQ(CountOf(frame(1), Ink), 10 * 6);
    // The unfinished shape follows the active frame: its preview leaves frame 1 clean and appears
    // in frame 2, where Return then stores it as the only step.
    project->setActiveFrameIndex(2);
    EXPECT_EQ(CountOf(frame(1), Ink), 0);
    EXPECT_EQ(CountOf(frame(2), Ink), 10 * 6);
    tap(VirtualKeyReturn);
    EXPECT_EQ(CountOf(frame(2), Ink), 10 * 6);
    EXPECT_EQ(history().getPosition(), 1);
}

} // namespace
} // namespace filled_shape_tools_test
