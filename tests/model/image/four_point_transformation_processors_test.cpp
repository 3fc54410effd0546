/*
 * Tests the processors that fill a TTransFormationMap, which holds for each pixel of a quad's
 * bounding box the source position it shows, or no source. Most tests set up a quad, size the map
 * to the box or to part of it, run transform and then read entries back, repeating this for the
 * linear and the perspective processor. Map coordinates are relative to the box or the limit, not
 * to the quad's own position. The linear results are also compared with a plain per-pixel formula,
 * and a replaced row runner shows that splitting the rows does not change the map.
 */
#include "model/image/four_point_transformation_processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "model/image/four_point_transformation.h"
#include "model/image/polygon2d.h"
#include "model/image/transformation_map.h"

namespace {

using TProcessorFactory = std::unique_ptr<TFourPointTransformationProcessor> (*)();

// Pairs a factory with a name for the failure trace, so one test body can cover both processors
// and create a fresh one whenever leftover state would matter.
struct ProcessorKind
{
    const char* name;
    TProcessorFactory create;
};

// The lambdas convert to the plain function pointer because they capture nothing and return the
// base-class unique_ptr exactly; one returning the derived pointer would not convert.
const ProcessorKind Kinds[] = {
    {"linear", [] { return std::unique_ptr<TFourPointTransformationProcessor>(
                        std::make_unique<TFourPointTransformationLinearProcessor>()); }},
    {"perspective", [] { return std::unique_ptr<TFourPointTransformationProcessor>(
                             std::make_unique<TFourPointTransformationPerspectiveProcessor>()); }},
};

// Corners go round the quad, top left, top right, bottom right, bottom left, and not row by row.
// Swapping the last two would cross the sides.
void SetCorners(TFourPointTransformation& quad, TFloatPoint topLeft, TFloatPoint topRight, TFloatPoint bottomRight,
                TFloatPoint bottomLeft)
{
    quad.setPosition(hetTopLeft, topLeft);
    quad.setPosition(hetTopRight, topRight);
    quad.setPosition(hetBottomRight, bottomRight);
    quad.setPosition(hetBottomLeft, bottomLeft);
}

// The map of the quad's whole bounding box.
void MapWholeBox(TFourPointTransformationProcessor& processor, const TFourPointTransformation& quad,
                 TTransFormationMap& map)
{
    const TRectangle box = quad.getTargetArea();
    // The caller sizes the map before transform is run. If this fails, only the helper returns,
    // which is why tests that index by a known size check the width themselves.
    ASSERT_TRUE(map.setSize(box.width, box.height));
    processor.transform(quad, map, TRectangle::fromValues(0, 0, box.width, box.height));
}

// Every stored position lies in [0, width) x [0, height).
void ExpectInsideSource(const TTransFormationMap& map, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x) {
            // An entry without a source holds no position, so the range check applies only to
            // filled entries.
            const TTransformationMapEntry entry = map.getEntry(x, y);
            if (!entry.hasSource())
                continue;
            EXPECT_TRUE(entry.x >= 0 && entry.x < width && entry.y >= 0 && entry.y < height)
                << x << ", " << y << " -> " << entry.x << ", " << entry.y;
        }
}

int32_t CountSources(const TTransFormationMap& map)
{
    int32_t count = 0;
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x)
            count += map.getEntry(x, y).hasSource() ? 1 : 0;
    return count;
}

} // namespace

TEST(TransformationMap, ANewSizeStartsWithoutSourcesAndTheSameSizeKeepsTheEntries)
{
    TTransFormationMap map;
    EXPECT_TRUE(map.isEmpty());
    ASSERT_TRUE(map.setSize(3, 2));
    EXPECT_FALSE(map.isEmpty());
    EXPECT_EQ(CountSources(map), 0);
    map.setEntry(2, 1, 4.5F, 1.25F);
    ASSERT_TRUE(map.setSize(3, 2));
    EXPECT_EQ(map.getEntry(2, 1).x, 4.5F);
    // 2 x 3 holds six entries just like 3 x 2, so the map has to compare both dimensions;
    // comparing only the count would keep the old entry.
    ASSERT_TRUE(map.setSize(2, 3));
    EXPECT_EQ(CountSources(map), 0);
    EXPECT_FALSE(map.getEntry(5, 0).hasSource()); // outside

    // A negative size is refused and also empties the map, while a zero width is accepted but
    // still leaves it empty.
    EXPECT_FALSE(map.setSize(-1, 3));
    EXPECT_TRUE(map.isEmpty());
    ASSERT_TRUE(map.setSize(0, 4));
    EXPECT_TRUE(map.isEmpty());
    map.reset();
    EXPECT_EQ(map.width(), 0);
    EXPECT_EQ(map.height(), 0);
}

TEST(TransformationMap, NearestSourceIndexRoundsHalfAwayFromZeroAndClamps)
{
    struct Case
    {
        float position;
        int32_t expected;
    };
    // The second argument is the last valid index, not a count: 4.5 rounds to 5 and is clamped to
    // 4. 0.49999997 is the float just below 0.5; adding 0.5 in float arithmetic would give 1.0, so
    // a simple add-and-truncate would fail here. 2.5 must give 3, which rounding to even would
    // not. NaN falls back to 0.
    const Case cases[] = {{0.0F, 0},   {0.49999997F, 0}, {0.5F, 1},  {2.5F, 3},  {3.4F, 3},
                          {4.5F, 4},   {100.0F, 4},      {-0.4F, 0}, {-0.6F, 0}, {std::nanf(""), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TTransFormationMap::nearestSourceIndex(c.position, 4), c.expected) << c.position;
}

TEST(FourPointTransformationProcessors, AnUntransformedQuadMapsEveryPixelToItself)
{
    // The large quad is computed in bands of rows on several threads.
    const TPoint sizes[] = {{5, 4}, {640, 480}};
    for (const ProcessorKind& kind : Kinds)
        for (const TPoint& size : sizes) {
            SCOPED_TRACE(kind.name);
            SCOPED_TRACE(size.x);
            TFourPointTransformation quad;
            // The quad starts at (3, 2), yet entry (0, 0) is expected to hold source (0, 0),
            // because the map counts from the corner of the bounding box.
            quad.initialize(TFloatPoint::from(3, 2), size, size);
            TTransFormationMap map;
            MapWholeBox(*kind.create(), quad, map);
            ASSERT_EQ(map.width(), size.x);
            ASSERT_EQ(map.height(), size.y);
            // Mismatches are counted and reported once; an expectation per pixel could print
            // 307200 failures for the large quad.
            int32_t wrong = 0;
            for (int32_t y = 0; y < size.y; ++y)
                for (int32_t x = 0; x < size.x; ++x) {
                    const TTransformationMapEntry entry = map.getEntry(x, y);
                    wrong += std::fabs(entry.x - x) <= 1e-4 && std::fabs(entry.y - y) <= 1e-4 ? 0 : 1; // NaN too
                }
            EXPECT_EQ(wrong, 0);
        }
}

TEST(FourPointTransformationProcessors, AHorizontalFlipMapsColumnZeroToTheLastSourceColumn)
{
    for (const ProcessorKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TFourPointTransformation quad;
        quad.initialize(TFloatPoint::from(0, 0), TPoint{6, 3}, TPoint{6, 3});
        // With a source 6 wide, column x now shows source column 5 - x, so column 2 shows 3. Rows
        // are unaffected.
        quad.flipHorizontal();
        TTransFormationMap map;
        MapWholeBox(*kind.create(), quad, map);
        ASSERT_EQ(map.width(), 6);
        for (int32_t y = 0; y < 3; ++y) {
            EXPECT_NEAR(map.getEntry(0, y).x, 5, 1e-4);
            EXPECT_NEAR(map.getEntry(5, y).x, 0, 1e-4);
            EXPECT_NEAR(map.getEntry(2, y).x, 3, 1e-4);
            EXPECT_NEAR(map.getEntry(2, y).y, y, 1e-4);
        }
    }
}

TEST(FourPointTransformationProcessors, ACollapsedQuadStaysWithoutSourcesAndNeverLeavesTheSource)
{
    for (const ProcessorKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TFourPointTransformation quad;
        quad.setSourceSize(TPoint{8, 8});
        // Two corners on one point, the quad a thin sliver along the diagonal.
        SetCorners(quad, {0, 0}, {0, 0}, {20, 20}, {0.5, 0.7});
        TTransFormationMap map;
        MapWholeBox(*kind.create(), quad, map);
        ExpectInsideSource(map, 8, 8);
        // The box is 21 x 21, or 441 entries, so at most 109 may have a source. The sliver covers
        // an area of only about 2, which leaves ample room for pixels along the diagonal while
        // still catching a processor that fills the box.
        EXPECT_LT(CountSources(map), map.width() * map.height() / 4);

        // All four corners on a line.
        SetCorners(quad, {0, 0}, {10, 0}, {20, 0}, {5, 0});
        MapWholeBox(*kind.create(), quad, map);
        ExpectInsideSource(map, 8, 8);
    }
}

TEST(FourPointTransformationProcessors, ALimitFillsOnlyItsPartAndLeavesPixelsOutsideTheQuadEmpty)
{
    for (const ProcessorKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TFourPointTransformation quad;
        quad.setSourceSize(TPoint{9, 9});
        SetCorners(quad, {8, 0}, {16, 8}, {8, 16}, {0, 8}); // a diamond in 0..16
        auto processor = kind.create();
        TTransFormationMap whole;
        MapWholeBox(*processor, quad, whole);
        // Corners at 0 and 16 give 17 columns, because the pixels at both ends belong to the box.
        ASSERT_EQ(whole.width(), 17);
        EXPECT_FALSE(whole.getEntry(0, 0).hasSource());
        EXPECT_FALSE(whole.getEntry(16, 16).hasSource());
        EXPECT_TRUE(whole.getEntry(8, 8).hasSource());
        ExpectInsideSource(whole, 9, 9);

        // Covers box columns 2 to 10 and rows 5 to 8. The diamond holds the pixels whose
        // horizontal and vertical distances from (8, 8) add up to at most 8; (2, 5) gives 6 + 3 =
        // 9 and is outside.
        const TRectangle limit = TRectangle::fromValues(2, 5, 9, 4);
        TTransFormationMap part;
        ASSERT_TRUE(part.setSize(limit.width, limit.height));
        processor->transform(quad, part, limit);
        for (int32_t y = 0; y < part.height(); ++y)
            for (int32_t x = 0; x < part.width(); ++x) {
                // A map filled through a limit counts from the limit's corner, so part entry (6,
                // 3) corresponds to whole entry (8, 8).
                const TTransformationMapEntry expected = whole.getEntry(x + limit.left, y + limit.top);
                const TTransformationMapEntry actual = part.getEntry(x, y);
                ASSERT_EQ(actual.hasSource(), expected.hasSource()) << x << ", " << y;
                // Positions are compared only where a source exists; otherwise the agreement
                // checked just before is enough.
                if (expected.hasSource()) {
                    EXPECT_FLOAT_EQ(actual.x, expected.x);
                    EXPECT_FLOAT_EQ(actual.y, expected.y);
                }
            }
        EXPECT_FALSE(part.getEntry(0, 0).hasSource()); // box pixel (2, 5) lies outside the diamond
        EXPECT_TRUE(part.getEntry(6, 3).hasSource());  // box pixel (8, 8), its centre
    }
}

TEST(FourPointTransformationProcessors, AnEmptyMapOrAnEmptySourceLeavesTheMapAlone)
{
    for (const ProcessorKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        TFourPointTransformation quad;
        quad.initialize(TFloatPoint::from(0, 0), TPoint{0, 4}, TPoint{5, 4});
        TTransFormationMap map;
        ASSERT_TRUE(map.setSize(5, 4));
        // A marker entry: with a source of width 0, transform must return without overwriting or
        // clearing it.
        map.setEntry(1, 1, 7, 7);
        kind.create()->transform(quad, map, TRectangle::fromValues(0, 0, 5, 4));
        EXPECT_EQ(map.getEntry(1, 1).x, 7.0F);

        // This map was never given a size although the limit still says 5 x 4, so transform must
        // not rely on the limit alone when writing.
        TTransFormationMap empty;
        quad.setSourceSize(TPoint{5, 4});
        kind.create()->transform(quad, empty, TRectangle::fromValues(0, 0, 5, 4));
        EXPECT_TRUE(empty.isEmpty());
    }
}

TEST(FourPointTransformationProcessors, PerspectiveForeshortensWhereLinearDoesNot)
{
    // A symmetric trapezoid 0..60 x 0..20 whose diagonals cross at (30, 15).
    TFourPointTransformation quad;
    // An 11 x 11 source has indices 0 to 10, which puts its centre exactly on (5, 5).
    quad.setSourceSize(TPoint{11, 11});
    SetCorners(quad, {0, 0}, {60, 0}, {40, 20}, {20, 20});

    TTransFormationMap map;
    TFourPointTransformationPerspectiveProcessor perspective;
    MapWholeBox(perspective, quad, map);
    // A projective map keeps the diagonals' crossing at the source centre.
    EXPECT_NEAR(map.getEntry(30, 15).x, 5, 1e-4);
    EXPECT_NEAR(map.getEntry(30, 15).y, 5, 1e-4);
    EXPECT_NEAR(map.getEntry(0, 0).x, 0, 1e-4);
    EXPECT_NEAR(map.getEntry(40, 20).x, 10, 1e-3);
    EXPECT_NEAR(map.getEntry(40, 20).y, 10, 1e-3);

    TFourPointTransformationLinearProcessor linear;
    MapWholeBox(linear, quad, map);
    // Linear: halfway between top and bottom is the middle row.
    EXPECT_NEAR(map.getEntry(30, 10).x, 5, 1e-4);
    EXPECT_NEAR(map.getEntry(30, 10).y, 5, 1e-4);
    // At (30, 15) the distance to the top edge is 15 and to the bottom edge 5, so the linear row
    // is 10 * 15 / 20 = 7.5, where the perspective map gives 5.
    EXPECT_GT(map.getEntry(30, 15).y, 7);
}

TEST(FourPointTransformationProcessors, TheLinearProcessorReusesItsTablesForSmallerQuads)
{
    // One processor serves both quads on purpose: values left from the 40 x 30 run must not show
    // up in the 4 x 3 map, whose last pixel (3, 2) has to map to itself.
    TFourPointTransformationLinearProcessor processor;
    TFourPointTransformation quad;
    quad.initialize(TFloatPoint::from(0, 0), TPoint{40, 30}, TPoint{40, 30});
    TTransFormationMap map;
    MapWholeBox(processor, quad, map);
    quad.initialize(TFloatPoint::from(0, 0), TPoint{4, 3}, TPoint{4, 3});
    MapWholeBox(processor, quad, map);
    EXPECT_NEAR(map.getEntry(3, 2).x, 3, 1e-4);
    EXPECT_NEAR(map.getEntry(3, 2).y, 2, 1e-4);
}

namespace {

// The linear mapping written plainly, pixel by pixel, from the floored
// corners: the oracle for the processor's branch-free spans.
TTransformationMapEntry PlainLinearEntry(const TFourPointTransformation& quad, int32_t x, int32_t y)
{
    // The polygon is obtained again on each call, because it is changed below by makeDiscrete and
    // shift.
    std::unique_ptr<TPolygon2d> polygon = quad.getRectanglePolygon();
    polygon->makeDiscrete(false);
    const TRectangle box = polygon->getOverallArea();
    // Moves the box corner to (0, 0), so that x and y can be used as map coordinates.
    polygon->shift(TPoint{-box.left, -box.top});
    // Distance from the pixel to the endless line through two corners, taken as the cross product
    // with the edge's unit direction. An edge whose corners coincide gets a zero direction and so
    // a distance of 0, not a division by zero. The absolute value drops which side of the edge the
    // pixel is on.
    auto distance = [&](int32_t from, int32_t to) {
        const TFloatPoint a = polygon->getDot(from);
        const TFloatPoint b = polygon->getDot(to);
        const double length = std::sqrt((b.Fx - a.Fx) * (b.Fx - a.Fx) + (b.Fy - a.Fy) * (b.Fy - a.Fy));
        const double nx = length > 0 ? (b.Fx - a.Fx) / length : 0;
        const double ny = length > 0 ? (b.Fy - a.Fy) / length : 0;
        return std::fabs((x - a.Fx) * ny - nx * (y - a.Fy));
    };
    const double dAB = distance(0, 1), dBC = distance(1, 2), dCD = distance(2, 3), dDA = distance(3, 0);
    const TPoint size = quad.getSourceSize();
    // The column is the pixel's share of the way from edge DA to edge BC, scaled to the last
    // source index. For a source 11 wide, distances 15 and 5 give 10 * 15 / 20 = 7.5. When both
    // distances are 0 there is no share to compute and 0 is used.
    const double u = dDA + dBC != 0 ? (size.x - 1) * dDA / (dDA + dBC) : 0;
    const double v = dAB + dCD != 0 ? (size.y - 1) * dAB / (dAB + dCD) : 0;
    // Written as a negated range test so that NaN, which fails each comparison, also ends up
    // without a source.
    if (!(u >= 0 && u < size.x && v >= 0 && v < size.y))
        return TTransFormationMap::noSource();
    // Converting a double just below the size to float can round up to the size itself. The cap is
    // the next float down, about 39.999996 for a size of 40, which keeps the position inside the
    // source.
    const float widthLimit = std::nextafter(static_cast<float>(size.x), 0.0F);
    const float heightLimit = std::nextafter(static_cast<float>(size.y), 0.0F);
    return {static_cast<float>(std::min(u, static_cast<double>(widthLimit))),
            static_cast<float>(std::min(v, static_cast<double>(heightLimit)))};
}

// Two entries without a source are equal whatever coordinates they carry; filled ones must match
// exactly, with no tolerance, as the tests using this expect identical arithmetic.
bool SameEntry(const TTransformationMapEntry& a, const TTransformationMapEntry& b)
{
    if (!a.hasSource() || !b.hasSource())
        return a.hasSource() == b.hasSource();
    return a.x == b.x && a.y == b.y;
}

// Quads of every kind the live preview meets: turned, sheared, bent,
// collapsed to a line and with corners on one another.
std::vector<std::unique_ptr<TFourPointTransformation>> AssortedQuads()
{
    std::vector<std::unique_ptr<TFourPointTransformation>> quads;
    auto add = [&](TPoint source, TFloatPoint a, TFloatPoint b, TFloatPoint c, TFloatPoint d) {
        auto quad = std::make_unique<TFourPointTransformation>();
        quad->setSourceSize(source);
        SetCorners(*quad, a, b, c, d);
        quads.push_back(std::move(quad));
    };
    // Starts at a fractional position and is rotated, so its corners do not fall on whole pixels.
    auto turned = std::make_unique<TFourPointTransformation>();
    turned->initialize(TFloatPoint::from(3.5, 2.25), TPoint{64, 48}, TPoint{64, 48});
    turned->rotate(30.25);
    quads.push_back(std::move(turned));
    add({40, 40}, {5.5, 0}, {60.25, 10}, {50, 55.75}, {0, 40});
    add({16, 9}, {0, 0}, {70, 4}, {30, 30}, {12, 60});
    add({8, 8}, {0, 0}, {0, 0}, {20, 20}, {0.5, 0.7});
    add({8, 8}, {0, 0}, {10, 0}, {20, 0}, {5, 0});
    // A source of one pixel makes the scale size - 1 zero, so filled entries must be at (0, 0).
    add({1, 1}, {0, 0}, {9, 0}, {9, 9}, {0, 9});
    // With the four corners on one point, each edge has length 0 and the divisions by length and
    // by distance sums meet their zero cases.
    add({5, 5}, {3, 3}, {3, 3}, {3, 3}, {3, 3});
    return quads;
}

// Splits the rows into bands of one row, run last row first.
void RowByRowBackwards(int32_t rows, int32_t /*columns*/, const std::function<void(int32_t, int32_t)>& processRows)
{
    // Running from the last row up exposes a processor that carries values from one row to the
    // next, since each band must work from its row number alone.
    for (int32_t row = rows - 1; row >= 0; --row)
        processRows(row, row + 1);
}

} // namespace

TEST(FourPointTransformationProcessors, LinearSpansMatchThePlainDistanceRatioPerPixel)
{
    for (const auto& quadPointer : AssortedQuads()) {
        const TFourPointTransformation& quad = *quadPointer;
        TFourPointTransformationLinearProcessor processor;
        TTransFormationMap map;
        MapWholeBox(processor, quad, map);
        int32_t mismatches = 0;
        for (int32_t y = 0; y < map.height(); ++y)
            for (int32_t x = 0; x < map.width(); ++x) {
                // PlainLinearEntry uses unsigned distances and therefore gives a position even for
                // pixels outside the quad. Only entries the processor has filled can be compared
                // with it.
                const TTransformationMapEntry entry = map.getEntry(x, y);
                // Pixels outside the quad have no source in either.
                if (entry.hasSource() && !SameEntry(entry, PlainLinearEntry(quad, x, y)))
                    ++mismatches;
            }
        EXPECT_EQ(mismatches, 0) << map.width() << " x " << map.height();
    }
}

TEST(FourPointTransformationProcessors, ARowBandRunnerGivesTheSameMapAsOnePiece)
{
    for (const ProcessorKind& kind : Kinds) {
        SCOPED_TRACE(kind.name);
        for (const auto& quadPointer : AssortedQuads()) {
            const TFourPointTransformation& quad = *quadPointer;
            TTransFormationMap whole, banded;
            MapWholeBox(*kind.create(), quad, whole);
            std::unique_ptr<TFourPointTransformationProcessor> processor = kind.create();
            int32_t calls = 0;
            // The runner replaces the processor's own way of dividing rows. It counts calls
            // through a reference and finishes the bands before returning, so the map is complete
            // when transform ends.
            processor->setRowBandRunner([&calls](int32_t rows, int32_t columns, const auto& processRows) {
                ++calls;
                RowByRowBackwards(rows, columns, processRows);
            });
            MapWholeBox(*processor, quad, banded);
            // The rows must be handed over in a single call, for the collapsed quads as well.
            EXPECT_EQ(calls, 1);
            ASSERT_EQ(banded.width(), whole.width());
            ASSERT_EQ(banded.height(), whole.height());
            // Equality is exact: a band's result may not depend on where the band starts, not even
            // by rounding.
            for (int32_t y = 0; y < whole.height(); ++y)
                for (int32_t x = 0; x < whole.width(); ++x)
                    ASSERT_TRUE(SameEntry(banded.getEntry(x, y), whole.getEntry(x, y))) << x << ", " << y;
        }
    }
}
