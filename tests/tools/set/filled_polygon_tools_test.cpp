// The filled polygon tool through the drawing framework: the ways a polygon
// closes and is filled as one undo step, cancelling, the selection fill,
// the symmetric copies and the hand-over of a gradient to the prepared
// shape fill tool.

#include "../framework/filled_shape_test_support.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/set/filled_polygon_tools.h"

namespace {

class FilledPolygonToolTest : public FilledShapeToolTest
{
protected:
    void addTools(TToolCreationTable& table) override
    {
        table.add(tlFilledPolygon,
                  [](TDrawingFramework& drawing) { return std::make_unique<TFilledPolygonTool>(drawing); });
    }
    void SetUp() override
    {
        FilledShapeToolTest::SetUp();
        manager().setActiveTool(tlFilledPolygon);
    }

    TFilledPolygonTool& tool() { return *static_cast<TFilledPolygonTool*>(manager().findTool(tlFilledPolygon)); }

    // Three corners clicked, the fourth clicked with Ctrl held: a rectangle.
    void rectangleByCtrlClick(int32_t left, int32_t top, int32_t right, int32_t bottom)
    {
        click(left, top);
        click(right, top);
        click(right, bottom);
        ui.controlDown = true;
        click(left, bottom);
        ui.controlDown = false;
        key(VirtualKeyControl, false);
    }
};

TEST_F(FilledPolygonToolTest, ACtrlClickClosesAndFillsTheRectangleAsOneStep)
{
    EXPECT_EQ(tool().getCursor(), TFilledPolygonTool::PolygonCursor);
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getCount();
    rectangleByCtrlClick(5, 5, 25, 15);
    EXPECT_EQ(inkRow(4, 4, 26), std::string(23, '.'));
    EXPECT_EQ(inkRow(10, 4, 26), "." + std::string(21, '#') + ".");
    EXPECT_EQ(inkRow(15, 4, 26), "." + std::string(21, '#') + ".");
    EXPECT_EQ(CountOf(frame(), Ink), 21 * 11);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_TRUE(tool().polygonProcessor().isInitial());
    EXPECT_EQ(tool().initialDrawAction(), cdaNone);

    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(FilledPolygonToolTest, TheOtherButtonClosesWithoutTheRubberLineEnd)
{
    click(5, 5);
    click(25, 5);
    click(25, 15);
    move(5, 15);
    press(5, 15, embRight);
    release(5, 15, embRight);
    // The triangle (5, 5), (25, 5), (25, 15): the corner (5, 15) is not part of it.
    EXPECT_EQ(frame().getPixel(24, 13), Ink);
    EXPECT_NE(frame().getPixel(6, 14), Ink);
    EXPECT_TRUE(tool().polygonProcessor().isInitial());
}

TEST_F(FilledPolygonToolTest, AutoCloseFillsAtTheFirstRelease)
{
    ShapeFillModeSettings()->autoClose = true;
    const int32_t steps = history().getCount();
    press(5, 5);
    move(20, 5);
    move(20, 15);
    release(20, 15);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_EQ(frame().getPixel(19, 6), Ink);
    EXPECT_NE(frame().getPixel(6, 14), Ink);
}

TEST_F(FilledPolygonToolTest, CancellingLeavesNoChangeAndNoStep)
{
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getCount();
    click(5, 5);
    click(25, 5);
    move(25, 15);
    key(VirtualKeyEscape, true);
    key(VirtualKeyEscape, false);
    EXPECT_TRUE(tool().polygonProcessor().isInitial());
    EXPECT_EQ(tool().initialDrawAction(), cdaNone);
    EXPECT_EQ(PixelsOf(frame()), before);
    EXPECT_EQ(history().getCount(), steps);

    // The finish key completes a polygon under way instead.
    click(5, 5);
    click(25, 5);
    click(25, 15);
    key(VirtualKeyReturn, true);
    key(VirtualKeyReturn, false);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_EQ(frame().getPixel(24, 13), Ink);
}

TEST_F(FilledPolygonToolTest, WithPaintModeSelectionThePolygonIsSelected)
{
    framework().setPaintMode(PMSelection);
    const auto before = PixelsOf(frame());
    rectangleByCtrlClick(5, 5, 10, 8);
    EXPECT_EQ(PixelsOf(frame()), before);
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    const TBooleanMap& selection = *project->pixelSelection()->map();
    EXPECT_TRUE(selection.getValue(5, 5));
    EXPECT_TRUE(selection.getValue(10, 8));
    EXPECT_FALSE(selection.getValue(11, 8));
}

TEST_F(FilledPolygonToolTest, SymmetricCopiesAreFilledWithTheMainPolygonInOneStep)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter({20, 15}); // mirrors x to 39.9999999998 - x, pixel x to 39 - x
    symmetry.setSymmetryType(stXMirror);
    symmetry.setEnabled(true);
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getCount();
    rectangleByCtrlClick(5, 5, 10, 8);
    // The copy is the pixel mirror image: 5 .. 10 goes to 29 .. 34.
    EXPECT_EQ(inkRow(6, 0, 39), "....." "######" ".................." "######" ".....");
    EXPECT_EQ(CountOf(frame(), Ink), 2 * 6 * 4);
    EXPECT_EQ(history().getCount(), steps + 1);
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(FilledPolygonToolTest, ADirectionFillHandsTheAreaToThePreparedShapeFillTool)
{
    ShapeFillModeSettings()->fillMode = ftLinearGradient;
    const int32_t steps = history().getCount();
    rectangleByCtrlClick(5, 5, 25, 15);
    ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
    EXPECT_TRUE(tool().postFillToolRequired());
    // The centre of the bounding rectangle (5, 5, 21, 11).
    EXPECT_EQ(tool().fillOrientationStart(), (TPoint{15, 10}));
    EXPECT_EQ(history().getCount(), steps) << "nothing stored while the direction is chosen";
    EXPECT_EQ(frame().getPixel(24, 13), Ink) << "the area is marked with a plain fill";

    click(30, 10);
    EXPECT_EQ(activeTool()->getId(), tlFilledPolygon);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_FALSE(tool().postFillToolRequired());
    EXPECT_TRUE(tool().polygonProcessor().isInitial());
}

// The direction of a gradient polygon: every move previews it with no button
// held, Space held at a press drags its start, and the final click stores the
// polygon as one undo step.
TEST_F(FilledPolygonToolTest, AGradientPolygonPreviewsItsDirectionAndStoresOneStep)
{
    selectGradient();
    ShapeFillModeSettings()->fillMode = ftLinearGradient;
    const auto before = allFrames();
    const int32_t steps = history().getCount();
    rectangleByCtrlClick(5, 5, 25, 15);
    ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
    auto& direction = *static_cast<TPreparedShapeFillTool*>(activeTool());

    move(25, 10);
    EXPECT_NE(frame().getPixel(17, 10), frame().getPixel(24, 10)) << "a gradient already, no button down";
    EXPECT_EQ(frame().getPixel(4, 10), before[0][10 * 40 + 4]) << "nothing outside the polygon";

    heldKey(Qt::Key_Space, true);
    press(15, 10);
    move(10, 10);
    release(10, 10);
    heldKey(Qt::Key_Space, false);
    EXPECT_EQ(direction.fillStartPosition(), (TPoint{10, 10}));
    EXPECT_EQ(activeTool()->getId(), tlPreparedShapeFill) << "the drag does not fill";
    EXPECT_EQ(history().getCount(), steps);

    click(20, 10);
    EXPECT_EQ(activeTool()->getId(), tlFilledPolygon);
    EXPECT_EQ(history().getCount(), steps + 1);
    // The gradient runs from the moved start, x 10, to x 20.
    EXPECT_NE(frame().getPixel(12, 10), before[0][10 * 40 + 12]);
    EXPECT_NE(frame().getPixel(12, 10), frame().getPixel(19, 10));
    EXPECT_EQ(frame().getPixel(26, 10), before[0][10 * 40 + 26]);

    history().undo();
    EXPECT_EQ(allFrames(), before);
}

// Cancelling the direction, by key or by changing the active frame, takes
// the plain fill and the preview back and stores nothing.
TEST_F(FilledPolygonToolTest, CancellingTheDirectionLeavesEveryFrameUntouched)
{
    selectGradient();
    ShapeFillModeSettings()->fillMode = ftLinearGradient;
    const auto before = allFrames();
    const int32_t steps = history().getCount();
    for (const bool byFrameChange : {false, true}) {
        SCOPED_TRACE(byFrameChange ? "frame change" : "cancel key");
        rectangleByCtrlClick(5, 5, 25, 15);
        ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
        move(25, 10);
        ASSERT_NE(allFrames(), before);
        if (byFrameChange) {
            project->setActiveFrameIndex(2);
        } else {
            key(VirtualKeyEscape, true);
            key(VirtualKeyEscape, false);
        }
        EXPECT_EQ(allFrames(), before);
        EXPECT_EQ(history().getCount(), steps);
        EXPECT_EQ(activeTool()->getId(), tlFilledPolygon);
        EXPECT_TRUE(tool().polygonProcessor().isInitial());
        EXPECT_FALSE(tool().postFillToolRequired());
        project->setActiveFrameIndex(1);
    }
}

} // namespace
