// Brush shapes stamped through a paint-mode draw handler into a project: the
// dotting modes, the outline's placement and colour cycling.

#include "tools/framework/brush_shapes.h"

#include <gtest/gtest.h>

#include <QString>

#include <cmath>
#include <numbers>
#include <vector>

#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/symmetry.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "tools/framework/paint_mode_draw_handler.h"
#include "tools/framework/paint_mode_settings.h"

namespace {

// Must differ from 0, since inkedColumns() takes a non-zero pixel as stamped.
constexpr uint8_t Ink = 7;

// An oval whose angle is set as it is, past the angle measurement's own rounding.
class TAngledOval : public TBrushOval
{
public:
    // Call it after setDimensions(), which derives the angle from the target.
    void setAngle(float angle) { FAngle = angle; }
};

// Sets up the globals that drawing relies on and a one-frame project of 120 x 12 pixels. The brush
// is a single pixel, so each stamp marks exactly one column and the dots can be read back from the
// frame.
class BrushShapeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        InitializeBitmapBrush();
        // The global points into this test object, so TearDown() has to clear it before the object
        // goes away.
        SharedGlobalUIValues = &FUiValues;
        InstallPaintModeSettings();
        ASSERT_TRUE(project.setSize(120, 12, 1));
        project.setActiveFrameIndex(1);
        project.backupActiveFrameData();
        ASSERT_TRUE(CurrentBitmapBrush->createRectangle(1, 1));
        CurrentBitmapBrush->setColors(Ink, 0);
    }
    void TearDown() override
    {
        // Undoes SetUp() in exactly the reverse order, so that what was set up first is still
        // there while the later parts are taken down.
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
        TearDownBitmapBrush();
        TearDownTextResources();
        TearDownAppEventQueue();
    }

    // Connects a shape to the project, handler and brush so that it can draw. The handler gets its
    // settings and colour first, then prepare(), then prepareStroke(). The shape keeps plain
    // pointers to members of this test object.
    void prepare(TBrushShape& shape, TPaintMode mode = PMPaint)
    {
        handler.setPaintModeSettings(PaintModeSettings());
        handler.setForegroundColor(Ink);
        handler.prepare(&project, CurrentBitmapBrush, {0, 0}, mode, false, false);
        handler.prepareStroke();
        shape.project = &project;
        shape.paintModeDrawHandler = &handler;
        shape.brush = CurrentBitmapBrush;
    }
    // The x of every inked pixel of row y.
    std::vector<int32_t> inkedColumns(int32_t y)
    {
        // Filled from left to right, so the result is in ascending order whatever the order of
        // stamping was.
        std::vector<int32_t> columns;
        const TFrame& frame = *project.getSelectedFramePlane(fctIndexedColor);
        for (int32_t x = 0; x < frame.width(); ++x)
            if (frame.getPixel(x, y) != 0)
                columns.push_back(x);
        return columns;
    }
    static TPointArray Row(int32_t count, int32_t y)
    {
        TPointArray dots;
        for (int32_t x = 0; x < count; ++x)
            dots.push_back({x, y});
        return dots;
    }
    // A target at the angle (degrees, counter-clockwise) from the centre.
    static TFloatPoint TargetAt(const TFloatPoint& centre, double angle)
    {
        const double radians = angle * std::numbers::pi / 180;
        // Rows grow downwards, so the sine is subtracted: 90 degrees gives a target 100 pixels
        // above the centre.
        return TFloatPoint::from(centre.Fx + 100 * std::cos(radians), centre.Fy - 100 * std::sin(radians));
    }

    TProject project;
    TPaintModeDrawHandler handler;

private:
    TSharedGlobalUIValues FUiValues;
};

TEST_F(BrushShapeTest, DottingChoosesTheStampedDots)
{
    struct TCase
    {
        TDottingSettings dotting;
        int32_t dotCount;
        std::vector<int32_t> stamped;
    };
    // Four of 100 dots are spaced 100 / 4 = 25 apart, so the last stamp is at 75 and the end of
    // the row stays empty. Every third of eight dots gives 0, 3 and 6, and a count of 0 stamps
    // nothing.
    const std::vector<TCase> cases = {
        {{0, DContinous}, 5, {0, 1, 2, 3, 4}},
        {{3, DNthPixel}, 8, {0, 3, 6}},
        {{4, DNDots}, 100, {0, 25, 50, 75}},
        {{0, DNDots}, 10, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TCase& c = cases[i];
        SCOPED_TRACE(i);
        // The cases share one frame, so each one draws on a row of its own and cannot see the
        // stamps of another.
        const auto y = static_cast<int32_t>(i);
        TBrushRectangle shape;
        prepare(shape);
        shape.dottingSettings = c.dotting;
        shape.setDots(Row(c.dotCount, 0), c.dotCount, {0, y});
        shape.draw();
        EXPECT_EQ(inkedColumns(y), c.stamped);
    }
}

// Every stamp moves an animated brush on by a frame: a skipped stamp does not.
TEST_F(BrushShapeTest, APositionReachedTwiceIsStampedOnce)
{
    // With ten frames the brush cannot wrap round here. It starts at frame 1 and three different
    // positions take it to 4; stamping all five dots would end on 6.
    ASSERT_TRUE(CurrentBitmapBrush->resize(1, 1, 10, {fctIndexedColor}));
    CurrentBitmapBrush->setCurrentFrameIndex(1);
    TBrushRectangle shape;
    prepare(shape);
    const TPointArray dots = {{3, 1}, {4, 1}, {3, 1}, {5, 1}, {4, 1}};
    shape.setDots(dots, static_cast<int32_t>(dots.size()), {0, 0});
    shape.draw();
    EXPECT_EQ(CurrentBitmapBrush->currentFrameIndex(), 4);
}

TEST_F(BrushShapeTest, AxisAlignedOutlineIsCentredWithHalvesRoundedAwayFromZero)
{
    // Half of the width 5 is 2.5, so the left edge falls on 7.5 and -12.5, which become 8 and -13.
    // The top is 5 - 1.5 = 3.5 and becomes 4.
    for (auto [centre, left] : {std::pair{10.0, 8}, std::pair{-10.0, -13}}) {
        SCOPED_TRACE(centre);
        TBrushRectangle shape;
        // The brush is enough here: prepare() works out the outline without drawing, so no project
        // or handler is set.
        shape.brush = CurrentBitmapBrush;
        const TFloatPoint c = TFloatPoint::from(centre, 5.0);
        shape.setDimensions(5, 3, c, TargetAt(c, 0));
        shape.prepare();
        EXPECT_EQ(shape.boundingRectangle(), TRectangle::fromValues(left, 4, 5, 3));
        // The border of a 5 x 3 rectangle with each corner counted once: 2 * (5 + 3) - 4 = 12.
        EXPECT_EQ(shape.dotCount(), 12);
        EXPECT_EQ(shape.getDot(0), (TPoint{left, 4}));
    }
}

TEST_F(BrushShapeTest, AQuarterTurnSwapsTheSidesAndOtherAnglesTurnTheOutline)
{
    const TFloatPoint c = TFloatPoint::from(20.0, 6.0);
    TBrushOval oval;
    oval.brush = CurrentBitmapBrush;
    oval.setDimensions(10, 4, c, TargetAt(c, 0));
    oval.prepare();
    const TRectangle straight = oval.boundingRectangle();
    EXPECT_EQ(straight.width, 10);
    EXPECT_EQ(straight.height, 4);

    // Reuses the prepared oval, so the second prepare() also has to replace the first outline.
    oval.setDimensions(10, 4, c, TargetAt(c, 90));
    EXPECT_TRUE(oval.isQuarterTurned());
    oval.prepare();
    EXPECT_EQ(oval.boundingRectangle().width, 4);
    EXPECT_EQ(oval.boundingRectangle().height, 10);

    // Just short of a full turn is not a quarter turn: the turned outline is used.
    for (float angle : {45.0F, 359.9999999F}) {
        SCOPED_TRACE(angle);
        TAngledOval turned;
        turned.brush = CurrentBitmapBrush;
        turned.setDimensions(10, 4, c, TargetAt(c, 0));
        // Set after setDimensions(), which has just measured 0 degrees from the target.
        turned.setAngle(angle);
        EXPECT_FALSE(turned.isQuarterTurned());
        turned.prepare();
        EXPECT_NE(turned.boundingRectangle(), straight);
        EXPECT_GT(turned.dotCount(), 0);
    }
}

TEST_F(BrushShapeTest, CyclingThroughAGradientLeavesBrushColourAndCycleAsTheyWere)
{
    TGradientCollection& gradients = *project.getGradients();
    TGradient* gradient = gradients.addGradient();
    gradient->setRange(10, 14);
    gradient->update(*project.getSelectedFramePlane(fctIndexedColor)->getRgbTablePtr());
    gradients.setSelectedGradient(gradient);
    // Not the start of the gradient, so a cycle that was merely reset after drawing would not pass
    // for one that was restored.
    gradient->setCycleIndex(2);

    TBrushRectangle shape;
    prepare(shape, PMCycle);
    shape.setDots(Row(6, 0), 6, {0, 3});
    shape.draw();
    std::vector<uint8_t> painted;
    for (int32_t x : inkedColumns(3))
        painted.push_back(project.getSelectedFramePlane(fctIndexedColor)->getPixel(x, 3));
    // Fatal, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(painted.size(), 6u);
    EXPECT_NE(painted.front(), painted.back()) << "the stamps walk the gradient";
    EXPECT_EQ(CurrentBitmapBrush->color(), Ink);
    EXPECT_EQ(gradient->currentCycleIndex(), 2);
}

TEST_F(BrushShapeTest, SymmetricCopiesMirrorCentreAndTarget)
{
    TSymmetry symmetry;
    symmetry.setEnabled(true);
    symmetry.setSymmetryType(stXMirror);
    symmetry.setCenter(TFloatPoint::from(50.0, 6.0));
    TBrushRectangle shape;
    // The mirror axis is at 50, so a centre at 20 lands near 80 and the target at 120 lands near
    // -20. That is why the copy's target must lie to the left of its centre, while the original's
    // lies to the right.
    const TFloatPoint c = TFloatPoint::from(20.0, 6.0);
    shape.setDimensions(6, 4, c, TargetAt(c, 0));
    const TBrushShapeList copies = shape.createSymmetricShapes(symmetry);
    ASSERT_EQ(copies.size(), static_cast<size_t>(symmetry.getTargetResultPointCount()));
    ASSERT_GE(copies.size(), 2u);
    // The list holds the shapes by their base type; the cast relies on the copy of a rectangle
    // being a two-dimensional shape as well.
    const auto& mirrored = static_cast<const TTwoDimensionBrushShape&>(*copies[1]);
    EXPECT_EQ(mirrored.width(), 6);
    EXPECT_GT(mirrored.rotationCenter().Fx, 75.0);
    EXPECT_LT(mirrored.rotationTarget().Fx, mirrored.rotationCenter().Fx) << "the target is mirrored too";
}

} // namespace
