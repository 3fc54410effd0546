/*
 * Tests the two mappers that draw a source image into a target through a map of source positions,
 * one entry per target pixel. The fixture builds small source planes, a prefilled target and a
 * provider with a hand-written map; a test then calls transform() and compares whole planes. The
 * nearest-neighbour mapper picks one source pixel, while the bilinear one blends four and has to
 * find a colour index for the result. Both must write the transparent index and alpha 0 where an
 * entry has no source. Call makeSource() before makeTarget(), which copies the source's colour
 * table.
 */
#include "model/selection/transformation_mappers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "model/image/frame_planes.h"
#include "model/image/frame_provider.h"
#include "support/frame_test_support.h"
#include "transformation_test_support.h"

namespace {

constexpr uint8_t Transparent = 0;

// Source planes: colour index and alpha given per pixel, over a table whose
// entry i is gray i (entry 0 the transparent one).
class MapperFixture : public ::testing::Test
{
protected:
    void makeSource(int32_t width, int32_t height, const std::vector<uint8_t>& colors,
                    const std::vector<uint8_t>& alphas)
    {
        sourcePlanes = std::make_unique<TFramePlanes>(false);
        // A failed assertion ends this helper but not the test that called it.
        ASSERT_TRUE(sourcePlanes->setDimensions({fctIndexedColor, fctAlpha}, width, height, 1));
        TFrame* color = sourcePlanes->getFrame(fctIndexedColor, 1);
        FillFrame(*color, width, height, colors);
        // Because index and gray level are equal, a blended colour can be read off as an index:
        // halfway between 20 and 40 is gray 30, which is index 30.
        TRGBTable8 grays{};
        for (int32_t i = 0; i < 256; ++i)
            grays[i] = TRGBTableEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        color->setPalette(grays, fpsOverrideBackup);
        FillFrame(*sourcePlanes->getFrame(fctAlpha, 1), width, height, alphas);
        // The provider keeps a plain pointer to the planes, so sourcePlanes is declared ahead of
        // it and outlives it.
        source = std::make_shared<TStandardFrameProvider>();
        source->setSourceFramePlanes(sourcePlanes.get(), false);
        source->setTransparentColorIndex(Transparent);
        source->refresh();
    }
    // A two-plane target of that size, pixels set to 77 to see what is cleared.
    void makeTarget(int32_t width, int32_t height, bool withAlpha = true)
    {
        target = std::make_unique<TFramePlanes>(false);
        TPlaneTypeSet planes{fctIndexedColor};
        if (withAlpha)
            planes.include(fctAlpha);
        ASSERT_TRUE(target->setDimensions(planes, width, height, 1));
        // No test uses 77 as a source colour or alpha, so a 77 left in the result is a pixel the
        // mapper failed to write.
        target->getFrame(fctIndexedColor, 1)->fill(77);
        if (withAlpha)
            target->getFrame(fctAlpha, 1)->fill(77);
        // The bilinear mapper expects the source's colours in the target.
        target->getFrame(fctIndexedColor, 1)->setPalette(*source->getFrame(fctIndexedColor)->getRgbTablePtr(),
                                                         fpsOverrideBackup);
    }
    TFrame& targetColor() { return *target->getFrame(fctIndexedColor, 1); }
    TFrame& targetAlpha() { return *target->getFrame(fctAlpha, 1); }

    std::unique_ptr<TFramePlanes> sourcePlanes;
    std::shared_ptr<TStandardFrameProvider> source;
    std::unique_ptr<TFramePlanes> target;
    TFixedTransformationProvider provider;
};

TTransformationMapEntry At(float x, float y)
{
    return {x, y};
}

} // namespace

class NearestNeighbourMapperTest : public MapperFixture
{
};

TEST_F(NearestNeighbourMapperTest, ReadsTheRoundedClampedSourcePixelAndLeavesNaNEntriesTransparent)
{
    // 4 x 1 source 10, 20, 30, 40 with alpha 1, 2, 3, 4.
    makeSource(4, 1, {10, 20, 30, 40}, {1, 2, 3, 4});
    makeTarget(6, 1);
    const float nan = std::nanf("");
    // Halves round up, so 0.49 takes column 0 and 0.5 column 1. Positions are then clamped: 3.5
    // rounds to 4 and falls back to column 3, (-3, -3) becomes (0, 0), and row 7 becomes row 0.
    // The NaN entry has no source.
    const TTransformationMapEntry entries[] = {At(0.49F, 0), At(0.5F, 0), At(3.5F, 0.4F),
                                               At(-3, -3),   At(nan, 0), At(2.2F, 7)};
    provider.fill(6, 1, [&](int32_t x, int32_t) { return entries[x]; });
    TNearestNeighbourTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{10, 20, 40, 10, Transparent, 30}));
    EXPECT_EQ(PixelsOf(targetAlpha()), (std::vector<uint8_t>{1, 2, 4, 1, 0, 3}));
    EXPECT_EQ(targetColor().getRgbTableEntry(40).red, 40); // the source's table
}

// The mapper computes its source positions a chunk at a time in single
// precision: it must pick exactly the pixel nearestSourceIndex names, at
// every border a float position can fall on, whether the map covers the
// target (every pixel written) or not (only those with a source), and with
// runs without a source at the ends of the rows.
TEST_F(NearestNeighbourMapperTest, PicksThePixelOfNearestSourceIndexAtEveryBorder)
{
    constexpr int32_t Side = 8;
    std::vector<uint8_t> colors, alphas;
    for (int32_t i = 0; i < Side * Side; ++i) {
        // Colours run from 1 to 64 and alphas from 100 to 163. All are distinct and none is 0, so
        // a wrong pick cannot pass for a right one or for a cleared pixel.
        colors.push_back(static_cast<uint8_t>(i + 1));
        alphas.push_back(static_cast<uint8_t>(i + 100));
    }
    makeSource(Side, Side, colors, alphas);
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // Each border is tried with the closest float on one side or both. The float just below 0.5 is
    // a hard case, since adding 0.5F to it rounds to 1.0F. NaN stands at the first and the last
    // two places, which gives every row runs without a source at its ends.
    const std::vector<float> positions = {nan, 0.0F, std::nextafter(0.5F, 0.0F), 0.5F, std::nextafter(2.5F, 0.0F),
                                          2.5F, std::nextafter(2.5F, 9.0F), -0.49F, -0.5F, -7.0F, 6.5F,
                                          std::nextafter(7.5F, 0.0F), 7.5F, 1e9F, inf, -inf, nan, nan};
    const auto count = static_cast<int32_t>(positions.size());
    // The same list serves both axes, so each column position meets each row position.
    provider.fill(count, count, [&](int32_t x, int32_t y) { return At(positions[x], positions[y]); });
    for (const int32_t extraColumns : {0, 3}) {
        SCOPED_TRACE(extraColumns == 0 ? "the map covers the target" : "the target is wider than the map");
        makeTarget(count + extraColumns, count);
        TNearestNeighbourTransformationMapper mapper;
        mapper.transform(provider, *source, *target, 1);
        std::vector<uint8_t> expectedColors, expectedAlphas;
        for (int32_t y = 0; y < count; ++y)
            for (int32_t x = 0; x < count + extraColumns; ++x) {
                // Having a source depends on x alone. In the rows where only y is NaN the pixel
                // still has one, and its row is whatever nearestSourceIndex makes of NaN.
                if (x >= count || std::isnan(positions[x])) {
                    expectedColors.push_back(Transparent);
                    expectedAlphas.push_back(0);
                    continue;
                }
                // Side - 1 = 7 is the highest index, to which positions such as 7.5, 1e9 and
                // infinity are clamped. The row is multiplied by Side because the colours are
                // stored row after row.
                const int32_t index = TTransFormationMap::nearestSourceIndex(positions[x], Side - 1)
                                    + Side * TTransFormationMap::nearestSourceIndex(positions[y], Side - 1);
                expectedColors.push_back(colors[index]);
                expectedAlphas.push_back(alphas[index]);
            }
        EXPECT_EQ(PixelsOf(targetColor()), expectedColors);
        EXPECT_EQ(PixelsOf(targetAlpha()), expectedAlphas);
    }
}

TEST_F(NearestNeighbourMapperTest, WithoutAMapCopiesTheSourceOrTheLimitFromANegativePosition)
{
    makeSource(5, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {});
    TNearestNeighbourTransformationMapper mapper;

    makeTarget(5, 2);
    // With no map the source is copied pixel for pixel.
    provider.hasMap = false;
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    // An empty map is no map; a target position of (-3, 0) starts at column 3.
    makeTarget(5, 2);
    provider.hasMap = true;
    provider.map.reset();
    provider.targetPosition = TPoint{-3, 0};
    // The limit is 2 x 2, so two pixels per row are drawn: columns 3 and 4 of the source, which
    // hold 4 and 5, then 9 and 10. The other three columns must still be cleared from 77 to
    // transparent.
    provider.targetLimit = TRectangle::fromValues(0, 0, 2, 2);
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{4, 5, Transparent, Transparent, Transparent, //
                                                             9, 10, Transparent, Transparent, Transparent}));
}

TEST_F(NearestNeighbourMapperTest, AlphaIsMappedOnlyWhenBothSidesHaveIt)
{
    makeSource(2, 1, {5, 6}, {50, 60});
    makeTarget(2, 1, false);
    // Source column 1 - x swaps the two pixels, which tells a mapped row from a copied one.
    provider.fill(2, 1, [](int32_t x, int32_t) { return At(1.0F - static_cast<float>(x), 0); });
    TNearestNeighbourTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{6, 5}));
    // The mapper must not add the missing plane to the target either.
    EXPECT_FALSE(target->contains(fctAlpha));
}

TEST_F(NearestNeighbourMapperTest, ALargeMapIsMappedRowForRowWhateverBandsItIsSplitInto)
{
    // Big enough to be spread over the render workers: mirrored columns,
    // every seventh row without a source.
    constexpr int32_t Width = 700;
    constexpr int32_t Height = 500;
    // The result lies between 1 and 255 and so never equals the transparent index. The 3 * y term
    // makes neighbouring rows differ, so a band written one row off is noticed.
    auto colorAt = [](int32_t x, int32_t y) { return static_cast<uint8_t>((x + 3 * y) % 255 + 1); };
    std::vector<uint8_t> colors, alphas;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            colors.push_back(colorAt(x, y));
            // Wraps at 256, so row 300 has alpha 44; neighbouring rows still differ.
            alphas.push_back(static_cast<uint8_t>(y));
        }
    makeSource(Width, Height, colors, alphas);
    makeTarget(Width, Height);
    const float nan = std::nanf("");
    provider.fill(Width, Height, [&](int32_t x, int32_t y) {
        return y % 7 == 3 ? At(nan, nan) : At(static_cast<float>(Width - 1 - x), static_cast<float>(y));
    });
    TNearestNeighbourTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    // Mismatches are counted, as one expectation per pixel could print up to 700000 failures.
    int32_t wrong = 0;
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const bool empty = y % 7 == 3;
            wrong += targetColor().getPixel(x, y) != (empty ? Transparent : colorAt(Width - 1 - x, y));
            wrong += targetAlpha().getPixel(x, y) != (empty ? 0 : static_cast<uint8_t>(y));
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(NearestNeighbourMapperTest, EveryTargetPixelOutsideTheSourcedOnesTakesTheTransparentIndex)
{
    // A transparent index other than 0, over a target full of 77s.
    makeSource(2, 1, {5, 6}, {50, 60});
    source->setTransparentColorIndex(9);
    // The fixture already refreshed the provider with index 0, so it is refreshed again after the
    // change.
    source->refresh();
    const float nan = std::nanf("");
    TNearestNeighbourTransformationMapper mapper;
    struct Case
    {
        const char* name;
        int32_t mapWidth;
        int32_t mapHeight;
        std::vector<uint8_t> colors;
        std::vector<uint8_t> alphas;
    };
    const Case cases[] = {
        {"map of the target's size", 3, 2, {6, 9, 5, 9, 9, 9}, {60, 0, 50, 0, 0, 0}},
        {"map smaller than the target", 2, 1, {6, 9, 9, 9, 9, 9}, {60, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeTarget(3, 2);
        // Column 0 reads 1 - 0 / 2 = 1, the source pixel 6, and column 2 reads 1 - 2 / 2 = 0, the
        // pixel 5. Column 1 and the second row have no source. The smaller map ends after column
        // 1, so there only the 6 is drawn and the rest lies outside the map.
        provider.fill(c.mapWidth, c.mapHeight, [&](int32_t x, int32_t y) {
            return y == 0 && x != 1 ? At(1.0F - static_cast<float>(x) / 2, 0) : At(nan, nan);
        });
        mapper.transform(provider, *source, *target, 1);
        EXPECT_EQ(PixelsOf(targetColor()), c.colors);
        EXPECT_EQ(PixelsOf(targetAlpha()), c.alphas);
    }
}

class BilinearMapperTest : public MapperFixture
{
};

TEST_F(BilinearMapperTest, InterpolatesColourAndAlphaAndReadsNothingBeyondTheLastColumn)
{
    // 3 x 2 grays: 20 40 60 / 60 80 100; alpha 0 100 200 / 50 150 250.
    makeSource(3, 2, {20, 40, 60, 60, 80, 100}, {0, 100, 200, 50, 150, 250});
    makeTarget(4, 1);
    const TTransformationMapEntry entries[] = {At(0.5F, 0), At(0.5F, 0.5F), At(2, 0.5F), At(1.9999F, 1)};
    provider.fill(4, 1, [&](int32_t x, int32_t) { return entries[x]; });
    TBilinearTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    // (20 + 40) / 2; the middle of 20 40 60 80; u = W - 1 reads column 2 twice: (60 + 100) / 2;
    // just left of the last column on the last row.
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{30, 50, 80, 100}));
    // The same weights on alpha: (0 + 100) / 2 = 50, (0 + 100 + 50 + 150) / 4 = 75, (200 + 250) /
    // 2 = 225, and 249.99 rounded to 250.
    EXPECT_EQ(PixelsOf(targetAlpha()), (std::vector<uint8_t>{50, 75, 225, 250}));
}

TEST_F(BilinearMapperTest, TransparentSamplesAreFilledFromTheirNeighbours)
{
    // P00 and P10 transparent, P01 = 100 and P11 = 200 opaque: P00 becomes
    // P01, then P10 takes the new P00; no sample stays transparent.
    makeSource(2, 2, {Transparent, Transparent, 100, 200}, {0, 0, 255, 255});
    makeTarget(3, 1);
    const TTransformationMapEntry entries[] = {At(0, 0), At(0.5F, 0), At(0.5F, 0.5F)};
    provider.fill(3, 1, [&](int32_t x, int32_t) { return entries[x]; });
    TBilinearTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    // 100 100 / 100 200 after the replacement.
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{100, 100, 125}));
    // Alpha is weighted without replacement.
    EXPECT_EQ(PixelsOf(targetAlpha()), (std::vector<uint8_t>{0, 0, 128}));
}

TEST_F(BilinearMapperTest, FourTransparentSamplesGiveATransparentPixel)
{
    makeSource(3, 2, {Transparent, Transparent, 9, Transparent, Transparent, 9}, {0, 0, 255, 0, 0, 255});
    makeTarget(2, 1);
    const float nan = std::nanf("");
    // (0.5, 0.5) touches columns 0 and 1, which are transparent in both rows. The opaque 9 in
    // column 2 is next to them and must not leak in. The second entry has no source at all and has
    // to give the same result.
    const TTransformationMapEntry entries[] = {At(0.5F, 0.5F), At(nan, nan)};
    provider.fill(2, 1, [&](int32_t x, int32_t) { return entries[x]; });
    TBilinearTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{Transparent, Transparent}));
    EXPECT_EQ(PixelsOf(targetAlpha()), (std::vector<uint8_t>{0, 0}));
}

TEST_F(BilinearMapperTest, WithoutATransparentIndexEveryPixelIsInterpolatedAndAnyIndexMayBeChosen)
{
    makeSource(2, 1, {0, 100}, {255, 255});
    source->setTransparentColorIndex(-1);
    makeTarget(2, 1);
    // Both target pixels read source pixel 0. With no transparent index its value 0 is ordinary
    // black and gets blended like any other colour.
    provider.fill(2, 1, [](int32_t, int32_t) { return At(0, 0); });
    TBilinearTransformationMapper mapper;
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{0, 0}));

    provider.hasMap = false;
    // The target is not made anew, so the 100 in the second pixel proves that this call copied the
    // source over the earlier result.
    mapper.transform(provider, *source, *target, 1);
    EXPECT_EQ(PixelsOf(targetColor()), (std::vector<uint8_t>{0, 100}));
}
