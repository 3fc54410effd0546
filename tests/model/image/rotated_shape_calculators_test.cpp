/*
 * Checks the calculators for turned ovals, plain and turned rectangles and free polygons through
 * their shared results: one run of pixels per row, and a list of outline dots. Each test sets the
 * dimensions or polygon first, then calculates, then reads. OvalRows covers that sequence for oval
 * rows, and DotsOf collects the dots of a calculator through the common base type. Exact tables
 * are used for unturned shapes, while turned ones are mainly checked for symmetry, connection and
 * containment.
 */
#include "model/image/rotated_shape_calculators.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TScanlineAreaArray OvalRows(int32_t width, int32_t height, float angle)
{
    TRotatedOvalCalculator oval;
    oval.setDimensions(width, height, angle);
    oval.calculateScanlines();
    return oval.scanlineAreas();
}

std::vector<TPoint> DotsOf(const TPrimitiveShapeCalculator& calculator)
{
    std::vector<TPoint> dots;
    for (int32_t i = 0; i < calculator.dotCount(); ++i)
        dots.push_back(calculator.getDot(i));
    return dots;
}

// Worked through the ellipse equation by hand: an even height mirrors each
// row onto its point reflection, an odd height one row below it.
TEST(RotatedOvalCalculator, MirrorsRowsByTheParityOfTheHeight)
{
    // The size is not the pixel count here: width 6 spans x 0 .. 6, hence 7 pixels, and height 4
    // gives 3 rows while height 5 gives 6.
    EXPECT_EQ(OvalRows(6, 4, 0), (TScanlineAreaArray{{0, 7}, {0, 7}, {0, 7}}));
    EXPECT_EQ(OvalRows(6, 5, 0), (TScanlineAreaArray{{1, 5}, {0, 7}, {0, 7}, {0, 7}, {0, 7}, {1, 5}}));
}

TEST(RotatedOvalCalculator, TurnedOvalIsPointSymmetricAndItsOutlineLiesOnItsRows)
{
    TRotatedOvalCalculator oval;
    oval.setDimensions(21, 9, 30);
    oval.calculateDots();
    const TScanlineAreaArray& rows = oval.scanlineAreas();
    // Turning makes the oval taller than its own height of 9; stopping here also keeps front() and
    // back() from being called on an empty list.
    ASSERT_GT(rows.size(), 9u);
    const TScanlineArea first = rows.front();
    const TScanlineArea last = rows.back();
    // The sum of the leftmost and rightmost pixel, so a point reflection maps x to extent - x.
    // With left 0 and width 20 it is 19, and pixel 3 maps to 16. The last pixel of the first row
    // must therefore land on the first pixel of the last row.
    const int32_t extent = oval.contentArea().left + oval.contentArea().width - 1 + oval.contentArea().left;
    EXPECT_EQ(first.offset + first.width - 1, extent - last.offset);
    ASSERT_GT(oval.dotCount(), 0);
    for (const TPoint& dot : DotsOf(oval)) {
        ASSERT_LT(dot.y, static_cast<int32_t>(rows.size()));
        const TScanlineArea row = rows[static_cast<size_t>(dot.y)];
        EXPECT_TRUE(dot.x >= row.offset && dot.x < row.offset + row.width) << dot.x << "," << dot.y;
    }
    const TFloatPoint centre = oval.measuredRotationCenter();
    // Dividing by 2.0 keeps the half, so an odd width puts the centre in the middle of a pixel.
    EXPECT_DOUBLE_EQ(centre.Fx, oval.contentArea().left + oval.contentArea().width / 2.0);
    EXPECT_DOUBLE_EQ(centre.Fy, oval.contentArea().height / 2.0);
    const auto polygon = oval.getAsPolygon();
    EXPECT_FALSE(polygon->isEmpty());
}

TEST(RotatedOvalCalculator, RowsAreKeptUntilTheDimensionsChange)
{
    TRotatedOvalCalculator oval;
    oval.setDimensions(6, 4, 0);
    oval.calculateScanlines();
    // A copy, so that the second calculation cannot change the values it is compared with.
    const TScanlineAreaArray before = oval.scanlineAreas();
    oval.calculateScanlines();
    EXPECT_EQ(oval.scanlineAreas(), before);
    oval.setDimensions(6, 5, 0);
    oval.calculateScanlines();
    // Height 4 gave 3 rows, so 6 rows prove that the new dimensions discarded the kept ones.
    EXPECT_EQ(oval.scanlineAreas().size(), 6u);
}

TEST(RotatedShapeCalculators, ZeroSizesGiveNothing)
{
    EXPECT_TRUE(OvalRows(0, 5, 10).empty());
    EXPECT_TRUE(OvalRows(5, 0, 10).empty());
    TRotatedRectangleCalculator rectangle;
    rectangle.setDimensions(4, 0, 30);
    // Only the dots are requested, and the rows must be empty as well.
    rectangle.calculateDots();
    EXPECT_EQ(rectangle.dotCount(), 0);
    EXPECT_TRUE(rectangle.scanlineAreas().empty());
    TRectangleCalculator plain;
    plain.setSize(0, 3);
    plain.calculateDots();
    plain.calculateScanlines();
    EXPECT_EQ(plain.dotCount(), 0);
    EXPECT_TRUE(plain.scanlineAreas().empty());
}

TEST(RectangleCalculator, OutlineRunsClockwiseFromTheTopLeft)
{
    struct TCase
    {
        int32_t width;
        int32_t height;
        std::vector<TPoint> dots;
    };
    // The rows contribute 2 * width dots and the columns two for each inner row: 4 x 3 gives 8 + 2
    // = 10, 3 x 1 gives 6 + 0, and 1 x 3 gives 2 + 2 = 4. Repeated dots in the thin shapes are
    // expected.
    const std::vector<TCase> cases = {
        {4, 3, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
        // One row: listed once as the top and once as the bottom.
        {3, 1, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {1, 0}, {0, 0}}},
        // One column: the inner dots come down and go up again.
        {1, 3, {{0, 0}, {0, 1}, {0, 2}, {0, 1}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        TRectangleCalculator rectangle;
        rectangle.setSize(c.width, c.height);
        rectangle.calculateDots();
        EXPECT_EQ(DotsOf(rectangle), c.dots);
        EXPECT_EQ(rectangle.contentArea(), TRectangle::fromValues(0, 0, c.width, c.height));
    }
    TRectangleCalculator rectangle;
    rectangle.setSize(4, 3);
    rectangle.calculateScanlines();
    EXPECT_EQ(rectangle.scanlineAreas(), (TScanlineAreaArray(3, TScanlineArea{0, 4})));
}

TEST(RotatedRectangleCalculator, UnturnedRectangleFillsItsBoxAndTurnedOneStaysConnected)
{
    TRotatedRectangleCalculator straight;
    straight.setDimensions(5, 3, 0);
    straight.calculateDots();
    // At angle 0 the rows match the given size exactly, without the extra pixel of the oval
    // calculator.
    EXPECT_EQ(straight.scanlineAreas(), (TScanlineAreaArray(3, TScanlineArea{0, 5})));
    EXPECT_EQ(straight.dotCount(), 2 * 5 + 2 * 3 - 4);

    TRotatedRectangleCalculator turned;
    turned.setDimensions(12, 5, 45);
    turned.calculateDots();
    const TScanlineAreaArray& rows = turned.scanlineAreas();
    ASSERT_GT(rows.size(), 5u);
    for (size_t i = 1; i < rows.size(); ++i) {
        ASSERT_GT(rows[i].width, 0) << i;
        // Neighbouring rows overlap: no holes in a turned rectangle.
        EXPECT_LE(rows[i].offset, rows[i - 1].offset + rows[i - 1].width) << i;
        // Together with the check above this compares both directions. Offset plus width is one
        // past the last pixel, so equality lets rows meet diagonally: {0, 5} followed by {5, 3}
        // passes.
        EXPECT_LE(rows[i - 1].offset, rows[i].offset + rows[i].width) << i;
    }
    EXPECT_DOUBLE_EQ(turned.rotationCenter().Fx, turned.overallArea().width / 2.0);
}

TEST(PolygonCalculator, RowWithAGapIsOneRunAndTheWidthIsUnlimited)
{
    // A "U": the upper rows are two separate arms.
    TPolygon2d u;
    for (const TPoint& p : {TPoint{10, 10}, TPoint{13, 10}, TPoint{13, 14}, TPoint{16, 14}, TPoint{16, 10},
                            TPoint{19, 10}, TPoint{19, 17}, TPoint{10, 17}})
        u.addDot(p);
    u.close();
    TPolygonCalculator calculator;
    calculator.setPolygon(u);
    calculator.calculateScanlines();
    const TScanlineAreaArray& rows = calculator.scanlineAreas();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[1].offset, 0);
    // In the moved polygon the arms cover x 0 .. 3 and 6 .. 9. One arm alone is only 4 wide, so a
    // width of at least 9 shows that the run spans the gap.
    EXPECT_GE(rows[1].width, 9);
    // The polygon was given with its corner at (10, 10); the calculator holds it moved to the
    // origin.
    EXPECT_EQ(calculator.polygon().getOverallArea().getTopLeft(), (TPoint{0, 0}));

    // Far wider than the frame limit of the row mask it once used.
    TPolygon2d wide;
    for (const TPoint& p : {TPoint{0, 0}, TPoint{40000, 0}, TPoint{40000, 2}, TPoint{0, 2}})
        wide.addDot(p);
    wide.close();
    // Reuses the calculator, so the rows of the earlier polygon must be replaced.
    calculator.setPolygon(wide);
    calculator.calculateScanlines();
    ASSERT_FALSE(calculator.scanlineAreas().empty());
    // Both ends count: x 0 .. 40000 is 40001 pixels.
    EXPECT_EQ(calculator.scanlineAreas()[1], (TScanlineArea{0, 40001}));

    TPolygonCalculator empty;
    empty.setPolygon(TPolygon2d());
    empty.calculateScanlines();
    empty.calculateDots();
    EXPECT_TRUE(empty.scanlineAreas().empty());
    EXPECT_EQ(empty.dotCount(), 0);
}

} // namespace
