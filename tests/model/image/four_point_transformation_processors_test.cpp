#include "model/image/four_point_transformation_processors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "model/image/four_point_transformation.h"
#include "model/image/transformation_map.h"

namespace {

using TProcessorFactory = std::unique_ptr<TFourPointTransformationProcessor> (*)();

struct ProcessorKind
{
    const char* name;
    TProcessorFactory create;
};

const ProcessorKind Kinds[] = {
    {"linear", [] { return std::unique_ptr<TFourPointTransformationProcessor>(
                        std::make_unique<TFourPointTransformationLinearProcessor>()); }},
    {"perspective", [] { return std::unique_ptr<TFourPointTransformationProcessor>(
                             std::make_unique<TFourPointTransformationPerspectiveProcessor>()); }},
};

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
    ASSERT_TRUE(map.setSize(box.width, box.height));
    processor.transform(quad, map, TRectangle::fromValues(0, 0, box.width, box.height));
}

// Every stored position lies in [0, width) x [0, height).
void ExpectInsideSource(const TTransFormationMap& map, int32_t width, int32_t height)
{
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x) {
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
    ASSERT_TRUE(map.setSize(2, 3));
    EXPECT_EQ(CountSources(map), 0);
    EXPECT_FALSE(map.getEntry(5, 0).hasSource()); // outside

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
            quad.initialize(TFloatPoint::from(3, 2), size, size);
            TTransFormationMap map;
            MapWholeBox(*kind.create(), quad, map);
            ASSERT_EQ(map.width(), size.x);
            ASSERT_EQ(map.height(), size.y);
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
        ASSERT_EQ(whole.width(), 17);
        EXPECT_FALSE(whole.getEntry(0, 0).hasSource());
        EXPECT_FALSE(whole.getEntry(16, 16).hasSource());
        EXPECT_TRUE(whole.getEntry(8, 8).hasSource());
        ExpectInsideSource(whole, 9, 9);

        const TRectangle limit = TRectangle::fromValues(2, 5, 9, 4);
        TTransFormationMap part;
        ASSERT_TRUE(part.setSize(limit.width, limit.height));
        processor->transform(quad, part, limit);
        for (int32_t y = 0; y < part.height(); ++y)
            for (int32_t x = 0; x < part.width(); ++x) {
                const TTransformationMapEntry expected = whole.getEntry(x + limit.left, y + limit.top);
                const TTransformationMapEntry actual = part.getEntry(x, y);
                ASSERT_EQ(actual.hasSource(), expected.hasSource()) << x << ", " << y;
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
        map.setEntry(1, 1, 7, 7);
        kind.create()->transform(quad, map, TRectangle::fromValues(0, 0, 5, 4));
        EXPECT_EQ(map.getEntry(1, 1).x, 7.0F);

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
    EXPECT_GT(map.getEntry(30, 15).y, 7);
}

TEST(FourPointTransformationProcessors, TheLinearProcessorReusesItsTablesForSmallerQuads)
{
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
