// The filled shape tool base with a rectangle shape of the test's own: the
// preview while dragging, the stored fill, the selection mode, the
// hand-over of a gradient to the prepared shape fill tool, and the snapping
// of a drawn rectangle that the shape tools rely on.

#include "filled_shape_test_support.h"
#include "model/image/snap_grid.h"
#include "model/image/symmetry.h"
#include "model/project/pixel_selection.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/filled_shape.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/tool_utils.h"

namespace {

// The pixels of the rectangle between two corners, limited by the mask.
class TTestRectangleShape : public TFilledShape
{
public:
    // Without corners FSet stays false, so prepare() leaves the fill map alone until setCorners()
    // is called.
    TTestRectangleShape() = default;
    TTestRectangleShape(const TPoint& first, const TPoint& second) : FFirst(first), FSecond(second), FSet(true) {}

    void setCorners(const TPoint& first, const TPoint& second)
    {
        FFirst = first;
        FSecond = second;
        FSet = true;
    }

    // The corners keep their old values here; only the flag decides whether prepare() uses them.
    void reset() override { FSet = false; }
    void prepare() override
    {
        // Emptied before the early return, so a reset shape or one without a fill map reports no
        // changed area, not that of the last preparation.
        FBoundingRectangle = TRectangle::emptyRectangle();
        if (!FSet || FFillMap == nullptr)
            return;
        TRectangle area = TRectangle::fromPoints(FFirst, FSecond);
        // Clipping has to come before the loops, because the corners come straight from the cursor
        // and may lie outside the map.
        area.clip(FFillMap->getSize());
        // Both ends are inclusive, so the corners (2, 2) and (6, 4) mark 5 columns and 3 rows, 15
        // pixels.
        for (int32_t y = area.top; y <= area.getBottom(); ++y)
            for (int32_t x = area.left; x <= area.getRight(); ++x)
                if (FMask == nullptr || FMask->getValue(x, y))
                    FFillMap->setValue(x, y);
        // This is the whole clipped area, even where the mask kept pixels out of the map.
        FBoundingRectangle = area;
        // The handler gets the map only after every pixel is in it.
        if (FFillHandler != nullptr)
            FFillHandler->prepareFillArea(*FFillMap, area);
    }
    TFilledShapeList createSymmetricShapes(const TSymmetry& symmetry) const override
    {
        // Each TSymmetry holds the result points of one calculation, so the two corners need a
        // copy each. Result i of both belongs to the same mirror image, and the pair makes the
        // corners of copy i. Copying also leaves the const parameter alone.
        TSymmetry first(symmetry);
        TSymmetry second(symmetry);
        first.calculatePoints(TFloatPoint::from(FFirst));
        second.calculatePoints(TFloatPoint::from(FSecond));
        TFilledShapeList shapes;
        for (int32_t i = 0; i < first.getResultPointCount(); ++i)
            shapes.push_back(std::make_unique<TTestRectangleShape>(first.getPoint(i).intPoint(true),
                                                                   second.getPoint(i).intPoint(true)));
        return shapes;
    }
    std::unique_ptr<TFilledShape> createShiftedShape(const TPoint& delta) const override
    {
        // Both corners move by the same delta, so the size stays the same.
        return std::make_unique<TTestRectangleShape>(TPoint{FFirst.x + delta.x, FFirst.y + delta.y},
                                                     TPoint{FSecond.x + delta.x, FSecond.y + delta.y});
    }

private:
    TPoint FFirst;
    TPoint FSecond;
    bool FSet = false;
};

// Drag a rectangle: the preview follows, the release completes it.
class TTestRectangleTool : public TFilledShapeTool
{
public:
    TTestRectangleTool(TDrawingFramework& framework, TToolIdentifier id, TFilledShapeToolMode mode)
        : TFilledShapeTool(framework, mode), FId(id)
    {
        // The base class reaches the shape through this pointer. FShape is a member of the tool,
        // so it lives as long as the tool does.
        FFilledShape = &FShape;
        FRequiresLayerWithFrames = true;
        addCursorActionProcessor(std::make_unique<TDrawToolStartProcessor>(*this));
        addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    }

    TToolIdentifier getId() const override { return FId; }
    QString getHint() const override { return {}; }
    void finish() override {}

    void beginStroke(const TFloatPoint& position) override
    {
        TFilledShapeTool::beginStroke(position);
        FStart = position.intPoint(false);
        // Both corners start on the pressed pixel, so the first preview is a single pixel.
        FShape.setCorners(FStart, FStart);
        refreshPreview();
    }
    void continueStroke(const TFloatPoint& position) override
    {
        // After stop() the initial draw action is cdaNone. Further moves of the same drag must not
        // bring the reverted preview back.
        if (initialDrawAction() == cdaNone)
            return;
        FShape.setCorners(FStart, position.intPoint(false));
        refreshPreview();
    }
    void endStroke(const TFloatPoint& position) override
    {
        // The release position counts, not the last move: a drag last moved to (4, 3) and released
        // at (8, 5) is stored with its corner at (8, 5).
        FShape.setCorners(FStart, position.intPoint(false));
        completeShape(position);
    }

    // rmShape draws only the shape, rmCopies only its symmetric copies, and the remaining mode
    // both. The returned rectangle encloses what was drawn in this call.
    TRectangle renderShape(TRenderMode mode) override
    {
        TRectangle changed;
        if (mode != rmCopies)
            changed.include(drawShape(FShape));
        const TProject* project = getActiveProject();
        if (mode != rmShape && project->symmetry()->enabled()) {
            const TFilledShapeList copies = FShape.createSymmetricShapes(*project->symmetry());
            // Copy 0 is the shape itself, already covered by the branch above, so the loop starts
            // at 1.
            for (size_t i = 1; i < copies.size(); ++i)
                changed.include(drawShape(*copies[i]));
        }
        // The mode serves directly as an index into the three counters, so its values have to stay
        // within 0 to 2.
        ++renders[mode];
        return changed;
    }

    int renders[3] = {0, 0, 0};

private:
    TRectangle drawShape(TFilledShape& shape)
    {
        // This must come first: the drawing calls below and boundingRectangle() rely on a prepared
        // shape.
        prepareFilledShapeDrawing(shape);
        TProject* project = getActiveProject();
        // A shape that modifies the mask goes into the selection map and leaves the frame's pixels
        // alone; otherwise it is drawn into the colour plane of the selected frame.
        if (shape.modifiesMask())
            shape.drawSelection(*project->pixelSelection()->map());
        else
            shape.draw(*project->getSelectedFramePlane(fctIndexedColor), nullptr);
        return shape.boundingRectangle();
    }

    TToolIdentifier FId;
    TTestRectangleShape FShape;
    TPoint FStart;
};

class FilledShapeTest : public FilledShapeToolTest
{
protected:
    void addTools(TToolCreationTable& table) override
    {
        // Both identifiers create the same class and differ only in the mode, so the tests compare
        // normal and selection drawing with identical geometry.
        table.add(tlFilledRectangle, [](TDrawingFramework& framework) {
            return std::make_unique<TTestRectangleTool>(framework, tlFilledRectangle, TFilledShapeTool::fsmNormal);
        });
        table.add(tlRectangleSelection, [](TDrawingFramework& framework) {
            return std::make_unique<TTestRectangleTool>(framework, tlRectangleSelection,
                                                        TFilledShapeTool::fsmSelection);
        });
    }
    void SetUp() override
    {
        // The base SetUp starts the tool manager, so a tool can be activated only after it.
        FilledShapeToolTest::SetUp();
        manager().setActiveTool(tlFilledRectangle);
    }
    TTestRectangleTool& tool(TToolIdentifier id = tlFilledRectangle)
    {
        // The cast holds only for the two identifiers registered in addTools(). The prepared shape
        // fill tool is of another class and must not be asked for here.
        return *static_cast<TTestRectangleTool*>(manager().findTool(id));
    }
};

TEST_F(FilledShapeTest, ThePreviewFollowsTheDragAndTheReleaseStoresOneStep)
{
    const auto before = PixelsOf(frame());
    const int32_t steps = history().getCount();
    press(2, 2);
    move(6, 4);
    // Columns 2 to 6 and rows 2 to 4, both ends included.
    EXPECT_EQ(CountOf(frame(), Ink), 5 * 3) << "the preview";
    move(4, 3);
    EXPECT_EQ(CountOf(frame(), Ink), 3 * 2) << "the previous preview is taken back";
    EXPECT_EQ(history().getCount(), steps);
    release(8, 5);
    // Row 5 is the last row of the shape. The text runs from column 1 to 9, so it shows one free
    // pixel on either side of columns 2 to 8.
    EXPECT_EQ(inkRow(5, 1, 9), ".#######.");
    EXPECT_EQ(CountOf(frame(), Ink), 7 * 4);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_EQ(tool().fillOrientationStart(), UndefinedPoint) << "reset after storing";
    history().undo();
    EXPECT_EQ(PixelsOf(frame()), before);
}

TEST_F(FilledShapeTest, TheSelectionModeSelectsAndTheBackgroundButtonDeselects)
{
    manager().setActiveTool(tlRectangleSelection);
    const auto before = PixelsOf(frame());
    press(2, 2);
    release(5, 4);
    EXPECT_EQ(PixelsOf(frame()), before);
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    const TBooleanMap& selection = *project->pixelSelection()->map();
    EXPECT_TRUE(selection.getValue(2, 2));
    EXPECT_TRUE(selection.getValue(5, 4));
    // One column past the right edge, which shows that the corner (5, 4) is the last selected
    // pixel.
    EXPECT_FALSE(selection.getValue(6, 4));

    // Without a selection, the background button selects everything first, then cuts the shape out.
    project->enablePixelSelection(false);
    press(10, 10, embRight);
    release(12, 12, embRight);
    ASSERT_TRUE(project->isPixelSelectionEnabled());
    // Switching the selection off dropped the old mask.
    const TBooleanMap& reselected = *project->pixelSelection()->map();
    // The middle of the cut square from (10, 10) to (12, 12) is deselected, while a far corner and
    // the pixel just right of the square stay selected.
    EXPECT_FALSE(reselected.getValue(11, 11));
    EXPECT_TRUE(reselected.getValue(0, 0));
    EXPECT_TRUE(reselected.getValue(13, 12));
}

TEST_F(FilledShapeTest, SymmetricCopiesAreDrawnInThePreviewAndStored)
{
    TSymmetry& symmetry = *project->symmetry();
    symmetry.setCenter({20, 15});
    symmetry.setSymmetryType(stXMirror);
    symmetry.setEnabled(true);
    press(2, 2);
    move(4, 3);
    // The shape covers 3 x 2 pixels on the left and its mirror image lies on the right of the
    // centre, so they do not overlap and the count doubles.
    EXPECT_EQ(CountOf(frame(), Ink), 2 * 3 * 2);
    release(4, 3);
    EXPECT_EQ(CountOf(frame(), Ink), 2 * 3 * 2);
    // One count each after a press, a move and a release: completing the stroke renders the shape
    // and its copies in separate passes, while the previews use the combined mode.
    EXPECT_EQ(tool().renders[TFilledShapeTool::rmShape], 1);
    EXPECT_EQ(tool().renders[TFilledShapeTool::rmCopies], 1);
}

TEST_F(FilledShapeTest, ADirectionFillIsMarkedPlainlyThenStoredAtTheFinalClick)
{
    ShapeFillModeSettings()->fillMode = ftLinearGradient;
    const int32_t steps = history().getCount();
    press(2, 2);
    release(10, 8);
    ASSERT_EQ(activeTool()->getId(), tlPreparedShapeFill);
    EXPECT_TRUE(tool().postFillToolRequired());
    // Columns 2 to 10 and rows 2 to 8. No undo step exists yet, because the gradient still lacks
    // its direction.
    EXPECT_EQ(CountOf(frame(), Ink), 9 * 7) << "drawn in the foreground colour";
    EXPECT_EQ(history().getCount(), steps);

    // Switching tools meanwhile leaves the shape to the prepared fill tool.
    tool().stop(true);
    EXPECT_TRUE(tool().postFillToolRequired());

    // This click gives the direction. It stores the single step and hands control back to the
    // rectangle tool.
    click(20, 8);
    EXPECT_EQ(activeTool()->getId(), tlFilledRectangle);
    EXPECT_EQ(history().getCount(), steps + 1);
    EXPECT_FALSE(tool().postFillToolRequired());
}

TEST_F(FilledShapeTest, StoppingMidDragRevertsThePreview)
{
    const auto before = PixelsOf(frame());
    press(2, 2);
    move(6, 6);
    // Makes sure there is a preview to revert; otherwise the comparison below would pass without
    // proving anything.
    ASSERT_GT(CountOf(frame(), Ink), 0);
    tool().stop(false);
    EXPECT_EQ(PixelsOf(frame()), before);
    EXPECT_EQ(tool().initialDrawAction(), cdaNone);
}

// The shape tools snap a dragged rectangle to the lock grid: an up-left
// drag keeps its direction, its corners on whole cells.
TEST_F(FilledShapeTest, AnUpLeftDragSnapsToTheGridKeepingItsDirection)
{
    project->lockGrid()->setWidth(16);
    project->lockGrid()->setHeight(16);
    project->lockGrid()->Enabled = true;
    TPoint start{37, 29};
    TPoint end{5, 3};
    // Both points are changed in place. The drag runs up and left, so start is the lower right
    // corner and end the upper left one.
    ASSERT_TRUE(TToolUtils::correctSnapGridBounds(*project, start, end, 1, 1, false));
    EXPECT_GT(start.x, end.x);
    EXPECT_GT(start.y, end.y);
    EXPECT_EQ(end.x % 16, 0);
    EXPECT_EQ(end.y % 16, 0);
    // The lower right corner is the last pixel of a cell, not the first of the next: with cells of
    // 16, a value such as 47 fits because 48 is divisible by 16.
    EXPECT_EQ((start.x + 1) % 16, 0);
    EXPECT_EQ((start.y + 1) % 16, 0);
}

} // namespace
