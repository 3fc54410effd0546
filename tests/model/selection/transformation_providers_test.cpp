// The transformation providers: when the four-point map is rebuilt and what
// the hashes say, the sampling of the scale map, the null provider, and the
// row (column) shifts of the bend.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/selection/transformation_providers.h"

namespace {

// The source column (x) or row (y) an entry takes; -1 for no source.
int32_t SourceX(const TTransFormationMap& map, int32_t x, int32_t y)
{
    // The check has to come before the cast, because converting a NaN to an integer is undefined.
    // The cast cuts off the fraction, so 2.9 counts as column 2.
    const TTransformationMapEntry entry = map.getEntry(x, y);
    return entry.hasSource() ? static_cast<int32_t>(entry.x) : -1;
}
int32_t SourceY(const TTransFormationMap& map, int32_t x, int32_t y)
{
    const TTransformationMapEntry entry = map.getEntry(x, y);
    return entry.hasSource() ? static_cast<int32_t>(entry.y) : -1;
}

// A 6 x 4 source placed at (10.5, 20.5).
class FourPointProviderTest : public ::testing::Test
{
protected:
    void SetUp() override { quad.initialize(TFloatPoint::from(10.5, 20.5), {6, 4}, {6, 4}); }

    // The provider reads this quad again at each update, which lets the tests change the quad and
    // see the effect. It is declared first because the provider is constructed from it.
    TFourPointTransformation quad;
    TFreeFourPointTransformationProvider provider{quad, ttLinear};
};

TEST_F(FourPointProviderTest, AnUntransformedQuadDrawsTheSourceUnchangedEvenWhenForced)
{
    EXPECT_TRUE(provider.update(TRectangle::emptyRectangle(), true));
    // An empty map stands for drawing the source as it is. The position loses its fraction, from
    // (10.5, 20.5) to (10, 20), and the area keeps the source size of 6 x 4.
    EXPECT_TRUE(provider.getTransFormationMap()->isEmpty());
    EXPECT_EQ(provider.getTargetPosition(), (TPoint{10, 20}));
    EXPECT_EQ(provider.getEffectiveTargetArea(), TRectangle::fromValues(10, 20, 6, 4));
    EXPECT_FALSE(provider.update(TRectangle::emptyRectangle(), false)) << "nothing changed";
}

TEST_F(FourPointProviderTest, AWholePixelMoveKeepsTheMapAndTheShapeHash)
{
    quad.rotate(90);
    ASSERT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    const TTransFormationMap& map = *provider.getTransFormationMap();
    // A quarter turn swaps the sides, so the 6 x 4 source needs a map of 4 x 6 = 24 entries.
    ASSERT_EQ(map.width(), 4);
    ASSERT_EQ(map.height(), 6);
    // The entries are copied, since map refers to the provider's own map and would show a rebuild
    // on both sides of the comparison.
    const std::vector<TTransformationMapEntry> before(map.row(0), map.row(0) + 24);
    const uint32_t shape = provider.getHash(true);
    const uint32_t placed = provider.getHash(false);

    quad.moveCorners(TFloatPoint::from(3, -2));
    // The move still counts as a change and returns true, though the map stays as it was.
    EXPECT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    // Compared byte by byte, because a NaN is not equal to itself and entries without a source
    // would fail an ordinary comparison.
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(std::memcmp(&before[i], map.row(0) + i, sizeof(TTransformationMapEntry)), 0) << i;
    // With true the hash describes the shape alone; with false it covers the placement too.
    EXPECT_EQ(provider.getHash(true), shape);
    EXPECT_NE(provider.getHash(false), placed);
    // The centre of the source is (13.5, 22.5), so the turned 4 x 6 box starts at (11.5, 19.5).
    // Moving it by (3, -2) gives (14.5, 17.5), cut to (14, 17).
    EXPECT_EQ(provider.getEffectiveTargetArea().getTopLeft(), (TPoint{14, 17}));

    // A shape change rebuilds and changes both hashes.
    quad.moveCornerPointFreely(hetTopLeft, quad.getPosition(hetTopLeft).add(-2, 0));
    EXPECT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    // Pulling the corner 2 pixels to the left widens the box from 4 to 6.
    EXPECT_EQ(provider.getTransFormationMap()->width(), 6);
    EXPECT_NE(provider.getHash(true), shape);
}

TEST(ScaleTransformationProviderTest, SamplesTheSourceByTruncatedRatios)
{
    TScaleTransformationProvider provider;
    provider.setSourceSize({4, 4});
    provider.setTargetArea(TRectangle::fromValues(5, 6, 2, 2));
    ASSERT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    const TTransFormationMap& map = *provider.getTransFormationMap();
    // Entries are addressed relative to the target area, not by its position (5, 6). Halving the
    // size makes target pixel 1 take source pixel 1 * 4 / 2 = 2.
    EXPECT_EQ((std::vector<int32_t>{SourceX(map, 0, 0), SourceX(map, 1, 0), SourceY(map, 0, 0), SourceY(map, 0, 1)}),
              (std::vector<int32_t>{0, 2, 0, 2}));

    provider.setTargetArea(TRectangle::fromValues(5, 6, 8, 8));
    ASSERT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    std::vector<int32_t> columns;
    for (int32_t x = 0; x < 8; ++x)
        columns.push_back(SourceX(map, x, 7));
    // Doubling the size repeats each source column: x * 4 / 8 cut to a whole number gives 0 for x
    // = 1 and 3 for x = 7.
    EXPECT_EQ(columns, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
    EXPECT_EQ(SourceY(map, 0, 7), 3);

    // A move keeps the map; the hash follows the area all the same.
    const uint32_t hash = provider.getHash(true);
    provider.setTargetArea(TRectangle::fromValues(9, 6, 8, 8));
    // Unlike the four-point provider, this one returns false for a plain move, so a caller has to
    // get the new position from getTargetPosition() or the hash.
    EXPECT_FALSE(provider.update(TRectangle::emptyRectangle(), false));
    EXPECT_EQ(provider.getTargetPosition(), (TPoint{9, 6}));
    EXPECT_NE(provider.getHash(true), hash);
}

TEST(ScaleTransformationProviderTest, NoSourceOrNoTargetGivesAnEmptyMap)
{
    struct Case
    {
        TPoint sourceSize;
        TRectangle targetArea;
    };
    // One case has a source of width 0, the other a target of width 0. Neither leaves a ratio to
    // sample by, and even a forced update must give a map without entries.
    for (const Case& c : {Case{{0, 4}, TRectangle::fromValues(0, 0, 3, 3)},
                          Case{{4, 4}, TRectangle::fromValues(0, 0, 0, 3)}}) {
        TScaleTransformationProvider provider;
        provider.setSourceSize(c.sourceSize);
        provider.setTargetArea(c.targetArea);
        provider.update(TRectangle::emptyRectangle(), true);
        EXPECT_TRUE(provider.getTransFormationMap()->isEmpty());
    }
}

TEST(NullTransformationProviderTest, NeverChangesAndHashesOnlyItsArea)
{
    TNullTransformationProvider provider;
    provider.setTargetArea(TRectangle::fromValues(1, 2, 3, 4));
    EXPECT_FALSE(provider.update(TRectangle::fromValues(0, 0, 9, 9), true));
    // There is no map object at all here, where the other providers return an empty one, so
    // callers have to test the pointer before using it.
    EXPECT_EQ(provider.getTransFormationMap(), nullptr);
    EXPECT_TRUE(provider.getTargetLimit().isEmpty());
    const uint32_t hash = provider.getHash(false);
    EXPECT_EQ(provider.getHash(true), hash);
    provider.setTargetArea(TRectangle::fromValues(2, 2, 3, 4));
    EXPECT_NE(provider.getHash(false), hash);
}

// Per row (column): the source column (row) that target column (row) 0..
// takes, -1 for none, for the rows (columns) listed.
std::vector<int32_t> BentLine(const TBendTransformationProvider& provider, int32_t line)
{
    const TTransFormationMap& map = *provider.getTransFormationMap();
    std::vector<int32_t> result;
    // A horizontal bend shifts rows, so the line is a row and is read along x; a vertical bend
    // shifts columns, and the line is read along y.
    if (provider.bendMode() == TBendTransformationProvider::bmHorizontal)
        for (int32_t x = 0; x < map.width(); ++x)
            result.push_back(SourceX(map, x, line));
    else
        for (int32_t y = 0; y < map.height(); ++y)
            result.push_back(SourceY(map, line, y));
    return result;
}

// The offset of a line: where source column (row) 0 landed.
int32_t ShiftOf(const TBendTransformationProvider& provider, int32_t line)
{
    const std::vector<int32_t> sources = BentLine(provider, line);
    // The first entry that takes source pixel 0 marks the start of the shifted line. The result is
    // -1 if no entry does.
    for (size_t i = 0; i < sources.size(); ++i)
        if (sources[i] == 0)
            return static_cast<int32_t>(i);
    return -1;
}

TEST(BendTransformationProviderTest, RowsFollowAQuarterSineOnEachSideOfThePivot)
{
    struct Case
    {
        TBendTransformationProvider::TBendMode mode;
        // For a horizontal bend x is the pull and y the row grabbed, counted from the target
        // position; for a vertical bend the two swap roles.
        TPoint delta;
        TRectangle area;
        std::vector<int32_t> shifts; // of lines 0, pivot, last (source 0 in target coordinates)
        int32_t pivot;
    };
    const TPoint position{20, 30};
    const Case cases[] = {
        // Pulled 6 right at the middle row of a 10 x 9 source.
        {TBendTransformationProvider::bmHorizontal, {6, 4}, TRectangle::fromValues(20, 30, 16, 9), {0, 6, 0}, 4},
        // Pulled left: the area grows to the left, the pivot row stays at column 0.
        {TBendTransformationProvider::bmHorizontal, {-6, 4}, TRectangle::fromValues(14, 30, 16, 9), {6, 0, 6}, 4},
        // Grabbed above the source: the pivot is row 0, shifted in full.
        {TBendTransformationProvider::bmHorizontal, {10, -3}, TRectangle::fromValues(20, 30, 20, 9), {10, 10, 0}, 0},
        // Columns pulled 5 down at the middle column.
        {TBendTransformationProvider::bmVertical, {5, 5}, TRectangle::fromValues(20, 30, 10, 14), {0, 5, 0}, 5},
    };
    for (const Case& c : cases) {
        TBendTransformationProvider provider(c.mode);
        provider.setSourceSize({10, 9});
        provider.setTargetPosition(position);
        provider.setDelta(c.delta);
        ASSERT_TRUE(provider.update(TRectangle::emptyRectangle(), true));
        // The area grows by the length of the pull: 10 + 6 = 16 columns. A pull of -6 also moves
        // its left edge from 20 to 14, so the unshifted outer rows then start at column 6 of the
        // area.
        EXPECT_EQ(provider.getEffectiveTargetArea(), c.area) << c.delta.x << "," << c.delta.y;
        EXPECT_EQ(provider.getTargetPosition(), c.area.getTopLeft());
        // The source has 9 rows and 10 columns, so the last line is row 8 or column 9.
        const int32_t last = c.mode == TBendTransformationProvider::bmHorizontal ? 8 : 9;
        EXPECT_EQ((std::vector<int32_t>{ShiftOf(provider, 0), ShiftOf(provider, c.pivot), ShiftOf(provider, last)}),
                  c.shifts)
            << c.delta.x << "," << c.delta.y;
    }
}

TEST(BendTransformationProviderTest, AMoveKeepsTheMapAndADeltaChangeRebuildsIt)
{
    TBendTransformationProvider provider(TBendTransformationProvider::bmHorizontal);
    provider.setSourceSize({10, 9});
    provider.setDelta({6, 4});
    ASSERT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    const uint32_t hash = provider.getHash(true);
    provider.setTargetPosition({3, 3});
    // The map does not depend on the position, so nothing is rebuilt, but the hash must differ
    // even when asked with true.
    EXPECT_FALSE(provider.update(TRectangle::emptyRectangle(), false));
    EXPECT_NE(provider.getHash(true), hash);
    provider.setDelta({7, 4});
    EXPECT_TRUE(provider.update(TRectangle::emptyRectangle(), false));
    // The 10 source columns plus the new pull of 7.
    EXPECT_EQ(provider.getTransFormationMap()->width(), 17);
}

} // namespace
