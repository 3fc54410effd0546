/*
 * Checks how a selection mask is carried over to target coordinates, with a provider whose map and
 * position the test sets itself. Masks are compared as rows of text, so a failure shows the shape.
 */
#include "model/selection/transformation_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "transformation_test_support.h"

namespace {

// Row y of the mask as text: '#' set, '.' clear.
std::string Row(const TBooleanMap& mask, int32_t y)
{
    std::string text;
    for (int32_t x = 0; x < mask.getWidth(); ++x)
        text += mask.getValue(x, y) ? '#' : '.';
    return text;
}

} // namespace

TEST(TransformationUtils, AnEmptyMapShiftsTheMaskToTheTargetPosition)
{
    TBooleanMap source;
    ASSERT_TRUE(source.resize(3, 3, false));
    source.setValue(0, 2);
    source.setValue(1, 2);
    source.setValue(2, 1);
    TBooleanMap target;
    ASSERT_TRUE(target.resize(7, 3, false));
    target.fill(); // cleared first

    TFixedTransformationProvider provider;
    for (bool withoutMap : {false, true}) {
        // The first pass hands out a map without a size, the second a null pointer; both must give
        // a plain shift.
        provider.hasMap = !withoutMap;
        // Adding (3, -2) takes (0, 2) to (3, 0) and (1, 2) to (4, 0); (2, 1) would land on row -1
        // and is dropped.
        TTransformationUtils::apply(provider, source, target, TPoint{3, -2});
        EXPECT_EQ(Row(target, 0), "...##..");
        EXPECT_EQ(Row(target, 1), ".......");
        EXPECT_EQ(Row(target, 2), ".......");
    }
}

TEST(TransformationUtils, AMapSamplesTheMaskLikeTheNearestNeighbourMapper)
{
    TBooleanMap source;
    ASSERT_TRUE(source.resize(4, 1, false));
    source.setValue(3, 0); // only the last column
    TFixedTransformationProvider provider;
    const float nan = std::nanf("");
    // x = W - 0.5 rounds up and is clamped to column 3; 2.49 stays in column 2.
    const TTransformationMapEntry entries[] = {{3.5F, 0}, {2.49F, 0}, {2.5F, 0}, {nan, nan}, {9, -4}};
    provider.fill(5, 1, [&](int32_t x, int32_t) { return entries[x]; });
    TBooleanMap target;
    ASSERT_TRUE(target.resize(7, 2, false));
    // Map column x lands on target column x + 1 of row 1. Entry (9, -4) is clamped to (3, 0) and
    // sets its pixel; the NaN entry leaves column 4 clear.
    TTransformationUtils::apply(provider, source, target, TPoint{1, 1});
    EXPECT_EQ(Row(target, 0), ".......");
    EXPECT_EQ(Row(target, 1), ".#.#.#.");
}
