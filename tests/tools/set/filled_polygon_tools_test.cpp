// The filled polygon tool through the drawing framework: the ways a polygon
// closes and is filled as one undo step, cancelling, the selection fill,
// the symmetric copies and the hand-over of a gradient to the prepared
// shape fill tool.

#include "../framework/filled_shape_test_support.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/polygon_canvas_selection_processor.h"
#include "tools/set/filled_polygon_tools.h"

namespace {

class FilledPolygonToolTest : public FilledShapeToolTest
{
protected:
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
    symmetry.setCenter({20, 15}); // mirrors x to 39.9999999998 - x
    symmetry.setSymmetryType(stXMirror);
    symmetry.setEnabled(true);
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getCount();
    rectangleByCtrlClick(5, 5, 10, 8);
    EXPECT_EQ(inkRow(6, 0, 39), "....." "######" "..................." "######" "....");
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

} // namespace
