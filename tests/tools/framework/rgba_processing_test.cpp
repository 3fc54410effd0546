/*
 * Checks the alpha arithmetic of TRgbaProcessing, first with single worked values and short rows,
 * then with sweeps over whole value ranges. The row functions change a base row in place; a mask
 * picks the pixels, an opacity scales the effect, and lookup maps turn stored values into alpha.
 * The sweeps hold the uniform removal against the general one and test the rules that product,
 * unite and remove keep for pairs of values.
 */
#include "tools/framework/rgba_processing.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

namespace {

// Maps each stored value to itself, for rows whose bytes already are alpha values.
std::array<uint8_t, 256> IdentityMap()
{
    std::array<uint8_t, 256> map{};
    std::iota(map.begin(), map.end(), 0);
    return map;
}

// One pixel: the base before the call, the brush, the opacity and the base expected afterwards.
// The union and the removal test share it.
struct TAlphaCase
{
    uint8_t base;
    uint8_t brush;
    int32_t opacity;
    uint8_t expected;
};

TEST(RgbaProcessingTest, AlphaUnionAddsTheBrushScaledByOpacity)
{
    InstallRgbaProcessingTables();
    const auto identity = IdentityMap();
    // The brush is scaled before it is united: 255 at opacity 128 counts as 255 x 128 / 255 = 128,
    // which a base of 0 takes over unchanged.
    const TAlphaCase cases[] = {
        {0, 255, 255, 255},
        {0, 255, 128, 128},
        {100, 100, 255, 161}, // 100 + 100 - 100 x 100 / 255 = 160.8
        {100, 0, 255, 100},
        {255, 0, 255, 255}, // an opaque base stays
        {40, 255, 0, 40},   // opacity 0 adds nothing
    };
    for (const TAlphaCase& c : cases) {
        // The call writes its result into the base row, so each case runs on a copy, as a row of
        // one pixel.
        uint8_t base = c.base;
        const uint8_t mask = 1;
        TRgbaProcessing::applyAlphaUnion(&base, &c.brush, &mask, 1, c.opacity, identity.data(), identity.data());
        EXPECT_EQ(base, c.expected) << int(c.base) << " + " << int(c.brush) << " @" << c.opacity;
    }
}

TEST(RgbaProcessingTest, InverseAlphaUnionTakesTheBrushFractionAway)
{
    const auto identity = IdentityMap();
    // The base keeps the share the brush leaves: 200 x (255 - 128) / 255 = 99.6, rounded to 100,
    // and 255 x (255 - 64) / 255 = 191.
    const TAlphaCase cases[] = {
        {200, 255, 255, 0},
        {200, 255, 128, 100}, // loses about half
        {200, 0, 255, 200},
        {0, 255, 255, 0},
        {255, 255, 64, 191},
    };
    for (const TAlphaCase& c : cases) {
        uint8_t base = c.base;
        const uint8_t mask = 1;
        TRgbaProcessing::applyInverseAlphaUnion(&base, &c.brush, &mask, 1, c.opacity, identity.data(),
                                                identity.data());
        EXPECT_EQ(base, c.expected) << int(c.base) << " - " << int(c.brush) << " @" << c.opacity;
    }
}

TEST(RgbaProcessingTest, RowsFollowTheMaskAndReadValuesThroughTheAlphaMaps)
{
    // A 1-bit alpha plane: index 1 is opaque.
    std::array<uint8_t, 256> oneBit{};
    oneBit[1] = 255;
    std::vector<uint8_t> base{0, 0, 1, 0};
    const std::vector<uint8_t> brush{1, 1, 1, 0};
    const std::vector<uint8_t> mask{1, 0, 1, 1};
    // Pixel 0 becomes 128, the computed alpha itself, not an index mapped back. Pixel 1 is masked
    // out, pixel 2 is opaque already and keeps its stored 1 instead of turning into 255, and pixel
    // 3 has a transparent brush.
    TRgbaProcessing::applyAlphaUnion(base.data(), brush.data(), mask.data(), 4, 128, oneBit.data(), oneBit.data());
    EXPECT_EQ(base, (std::vector<uint8_t>{128, 0, 1, 0})) << "index 1 is opaque, so it stays";

    std::vector<uint8_t> unmasked{0, 0};
    // The overload without a mask changes both pixels.
    TRgbaProcessing::applyAlphaUnion(unmasked.data(), brush.data(), 2, 255, oneBit.data(), oneBit.data());
    EXPECT_EQ(unmasked, (std::vector<uint8_t>{255, 255}));
}

TEST(RgbaProcessingTest, UniformRemovalMatchesTheGeneralRemovalForEveryAlphaAndOpacity)
{
    // Every base alpha 0..255 in one row, every other pixel masked out; the
    // identity map is given both as a table and as null (computed removal).
    const auto identity = IdentityMap();
    std::array<uint8_t, 512> before{};
    std::array<uint8_t, 512> mask{};
    for (size_t i = 0; i < before.size(); ++i) {
        // Each alpha fills two neighbours: entries 400 and 401 both hold 200, the first to be
        // changed, the second masked out.
        before[i] = static_cast<uint8_t>(i / 2);
        mask[i] = i % 2 == 0 ? 1 : 0;
    }
    const std::array<uint8_t, 512> opaqueBrush = [] {
        std::array<uint8_t, 512> row{};
        row.fill(255);
        return row;
    }();
    for (int32_t opacity = 1; opacity < 256; ++opacity) {
        auto expected = before;
        // With an opaque brush the general removal depends on the opacity alone, which makes it
        // the reference for the uniform removal that takes no brush row.
        TRgbaProcessing::applyInverseAlphaUnion(expected.data(), opaqueBrush.data(), mask.data(), 512, opacity,
                                                identity.data(), identity.data());
        auto looked = before;
        TRgbaProcessing::applyUniformAlphaRemoval(looked.data(), mask.data(), 512, static_cast<uint8_t>(opacity),
                                                  identity.data());
        auto computed = before;
        TRgbaProcessing::applyUniformAlphaRemoval(computed.data(), mask.data(), 512, static_cast<uint8_t>(opacity),
                                                  nullptr);
        ASSERT_EQ(looked, expected) << "opacity " << opacity;
        ASSERT_EQ(computed, expected) << "opacity " << opacity;
    }

    // Through a 1-bit map: index 1 is opaque, index 0 transparent and kept.
    std::array<uint8_t, 256> oneBit{};
    oneBit[1] = 255;
    std::vector<uint8_t> base{1, 1, 0};
    const std::vector<uint8_t> changes{1, 0, 1};
    // Pixel 0 reads as 255 through the map and keeps 255 x (255 - 128) / 255 = 127; pixel 1 is
    // masked out and stays index 1.
    TRgbaProcessing::applyUniformAlphaRemoval(base.data(), changes.data(), 3, 128, oneBit.data());
    EXPECT_EQ(base, (std::vector<uint8_t>{127, 1, 0}));
}

TEST(RgbaProcessingTest, TablesAreConsistentOverEveryPair)
{
    for (int32_t i = 0; i < 256; ++i) {
        const auto a = static_cast<uint8_t>(i);
        EXPECT_EQ(TRgbaProcessing::product(a, 255), a);
        EXPECT_EQ(TRgbaProcessing::unite(a, 0), a);
        EXPECT_EQ(TRgbaProcessing::remove(a, 0), a);
        EXPECT_EQ(TRgbaProcessing::remove(a, 255), 0);
        for (int32_t j = 0; j < 256; ++j) {
            const auto b = static_cast<uint8_t>(j);
            // ASSERT ends the test at the first bad pair, where EXPECT could report up to 65536 of
            // them.
            ASSERT_EQ(TRgbaProcessing::product(a, b), TRgbaProcessing::product(b, a));
            ASSERT_GE(TRgbaProcessing::unite(a, b), std::max(a, b));
            ASSERT_LE(TRgbaProcessing::remove(a, b), a);
        }
    }
}

} // namespace
