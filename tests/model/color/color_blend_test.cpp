/*
 * Checks the colour blend modes through three entries that must agree: three separate channels,
 * one packed pixel, and a whole row of packed pixels. The fixture sets up the formula library, the
 * texts and the global blend manager once for the suite, so its tests share the same mode objects
 * and only read them. Fixed input and output pairs pin down the arithmetic of the per-channel and
 * per-pixel entries. The row entry is then compared with the per-pixel entry over random and
 * exhaustive inputs, so it relies on the earlier tests for absolute values.
 */
#include "model/color/color_blend.h"

#include <gtest/gtest.h>

#include <QDir>

#include <random>
#include <vector>

#include "core/text_table.h"
#include "libs/formula/math_library.h"

namespace {

class ColorBlendTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, not before each one. The blend modes come last
    // because they are built on the other two: their formulas need the formula library and their
    // titles need the texts.
    static void SetUpTestSuite()
    {
        initialize();
        InitializeTextResources(QDir::tempPath() + "/tessary-no-language-file/");
        InitializeColorBlendModes();
    }

    // Undoes the setup in reverse order, so the texts outlive the modes.
    static void TearDownTestSuite()
    {
        TearDownColorBlendModes();
        TearDownTextResources();
    }

    // The id must belong to a registered mode, because the result is dereferenced after the
    // expectation, which records a failure but does not stop the test.
    static const TColorBlend& mode(const char* id)
    {
        const TColorBlend* blend = GetColorBlendManager()->getTrueColorBlendMode(id);
        EXPECT_NE(blend, nullptr) << id;
        return *blend;
    }

    // One channel blended: base and blend equal on all three channels.
    static int32_t blendChannel(const char* id, int32_t base, int32_t blend)
    {
        // The last three arguments of getBlendValue are both input and output: they enter as the
        // blend colour and leave as the result.
        int32_t r = blend, g = blend, b = blend;
        mode(id).getBlendValue(base, base, base, r, g, b);
        EXPECT_EQ(r, g);
        EXPECT_EQ(g, b);
        return r;
    }

    // The blend parameter is a copy, so the in-place result never reaches the caller's value.
    static uint32_t blendPacked(const char* id, uint32_t base, uint32_t blend)
    {
        mode(id).getBlendValue(base, blend);
        return blend;
    }
};

TEST_F(ColorBlendTest, TwentyFiveModesInRegistrationOrder)
{
    const char* ids[] = {"add", "subtract", "subtractAndHalf", "difference", "average", "multiply", "divide",
                         "darken", "brighten", "hardLight", "softLight", "vividLight", "linearLight", "pinLight",
                         "screen", "overlay", "hardMix", "colorDodge", "colorBurn", "linearBurn", "exclusion",
                         "hue", "saturation", "color", "luminance"};
    const auto& modes = GetColorBlendManager()->blendModes();
    // Must stop the test on a mismatch, since the loop below uses the same index for the 25
    // expected ids.
    ASSERT_EQ(modes.size(), 25u);
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_EQ(modes[i]->id(), QString(ids[i]));
        // Compares pointers: a lookup has to return the very object in the list, not an equal one.
        EXPECT_EQ(GetColorBlendManager()->getTrueColorBlendMode(ids[i]), modes[i].get());
    }
    EXPECT_EQ(modes[8]->title(), "Lighten");
    EXPECT_EQ(modes[2]->title(), "Subtract and Half");
    EXPECT_EQ(modes[24]->title(), "Luminance");
    for (const auto& blend : modes) {
        // The list mixes formula modes with modes of other classes. The cast gives null for the
        // latter, which have no formula to check.
        if (auto* channel = dynamic_cast<const TChannelColorBlendMode*>(blend.get())) {
            EXPECT_EQ(channel->formulaError(), "") << channel->id().toStdString();
        }
    }

    EXPECT_EQ(GetColorBlendManager()->getTrueColorBlendMode(""), nullptr);
    EXPECT_EQ(GetColorBlendManager()->getTrueColorBlendMode("Add"), nullptr) << "identifiers are case-sensitive";
}

TEST_F(ColorBlendTest, FormulaTables)
{
    struct Case {
        const char* id;
        int32_t base, blend, expected;
    };
    // Channels are on the 0 to 255 scale. For example, divide of 51 by 102 is 0.5, or 127.5 on
    // that scale, expected as 128. linearLight of 128 and 128 is 128 + 2 * 128 - 255 = 129.
    // hardMix turns on the sum: 100 + 200 passes 255 and gives 255, while 100 + 100 gives 0. Zero
    // divisors have defined results too: divide by 0 returns the base.
    const Case cases[] = {
        {"add", 200, 100, 255},          {"add", 20, 30, 50},
        {"subtract", 100, 200, 0},       {"subtract", 200, 100, 100},
        {"subtractAndHalf", 200, 100, 50},
        {"difference", 100, 250, 150},   {"average", 100, 201, 151}, // 150.5 rounds away from zero
        {"multiply", 255, 77, 77},       {"multiply", 0, 77, 0},
        {"divide", 100, 0, 100},         {"divide", 51, 102, 128},
        {"darken", 10, 20, 10},          {"brighten", 10, 20, 20},
        {"screen", 0, 123, 123},         {"screen", 255, 3, 255},
        {"hardMix", 100, 200, 255},      {"hardMix", 100, 100, 0},
        {"linearBurn", 100, 100, 0},     {"exclusion", 255, 255, 0},
        {"colorDodge", 0, 255, 0},       {"colorBurn", 255, 0, 255},
        {"linearLight", 128, 128, 129},  {"pinLight", 255, 64, 128},
        {"overlay", 0, 200, 0},          {"hardLight", 255, 0, 0},
        {"softLight", 255, 0, 255},      {"vividLight", 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " " << c.base << " " << c.blend);
        EXPECT_EQ(blendChannel(c.id, c.base, c.blend), c.expected);
    }
}

TEST_F(ColorBlendTest, PackedFormWorksPerChannelAndClearsTheTopByte)
{
    // Both inputs carry 0xFF or other bits in the top byte, yet the expected results have 00
    // there, so blending does not pass alpha through.
    EXPECT_EQ(blendPacked("add", 0xFF102030, 0xFF010203), 0x00112233u);
    EXPECT_EQ(blendPacked("multiply", 0x00FF00FF, 0xAB406080), 0x00400080u);
    EXPECT_EQ(blendPacked("hue", 0xFF808080, 0xFFFF0000), 0x00808080u);
    int32_t r = 0x40, g = 0x60, b = 0x80;
    // Different base values per channel show that channels do not mix: 255 leaves 0x40 and 0x80 as
    // they are, and 0 clears only green.
    mode("multiply").getBlendValue(255, 0, 255, r, g, b);
    EXPECT_EQ((std::array{r, g, b}), (std::array{0x40, 0, 0x80}));
}

TEST_F(ColorBlendTest, ColourWheelModes)
{
    // Hue of a gray base: no saturation to carry the hue.
    for (uint32_t gray : {0x000000u, 0x808080u, 0xFFFFFFu})
        for (uint32_t blend : {0xFF0000u, 0x00FF00u, 0x123456u})
            EXPECT_EQ(blendPacked("hue", gray, blend), gray);
    // Color keeps the base's lightness: black and white stay.
    for (uint32_t blend : {0xFF0000u, 0x00FF00u, 0x808080u}) {
        EXPECT_EQ(blendPacked("color", 0x000000, blend), 0x000000u);
        EXPECT_EQ(blendPacked("color", 0xFFFFFF, blend), 0xFFFFFFu);
    }
    // The base keeps hue and saturation and takes the blend's brightness: red at 128 of 255
    // becomes 0x80 on red alone.
    EXPECT_EQ(blendPacked("luminance", 0xFF0000, 0x808080), 0x800000u);
    EXPECT_EQ(blendPacked("saturation", 0xFF0000, 0x808080), 0xFFFFFFu) << "saturation 0 at full brightness";
    EXPECT_EQ(blendPacked("hue", 0xFF0000, 0x0000FF), 0x0000FFu);
}

TEST_F(ColorBlendTest, FailedFormulaKeepsZerosAndShowsTheErrorInItsTitle)
{
    // A formula that does not parse must still build a usable object; the error is reported
    // through formulaError and the title.
    const TChannelColorBlendMode broken("broken", "Broken", "a + * b");
    EXPECT_FALSE(broken.formulaError().isEmpty());
    EXPECT_EQ(broken.title(), "Broken-" + broken.formulaError());
    uint32_t blend = 0x808080;
    broken.getBlendValue(0xFFFFFF, blend);
    EXPECT_EQ(blend, 0u);

    // The next formula is not affected by the earlier error.
    const TChannelColorBlendMode sum("sum", "Sum", "a + b");
    EXPECT_EQ(sum.title(), "Sum");
    blend = 0x010203;
    sum.getBlendValue(0x102030, blend);
    EXPECT_EQ(blend, 0x112233u);

    // Results that are not numbers count as 0 without failing the formula.
    const TChannelColorBlendMode partial("partial", "Partial", "if(a > 0.5, sqrt(-1), 1)");
    // Channels reach the formula scaled to 0..1. 0x64 is 100 / 255 = 0.39, which takes the branch
    // giving 1, hence 255. 0xC8 is 200 / 255 = 0.78, which takes sqrt(-1), hence 0.
    EXPECT_EQ(partial.title(), "Partial");
    uint32_t low = 0x000000, high = 0x000000;
    partial.getBlendValue(0x646464, low);
    partial.getBlendValue(0xC8C8C8, high);
    EXPECT_EQ(low, 0xFFFFFFu);
    EXPECT_EQ(high, 0u);
}

// The row entry must give exactly what the per-pixel form gives, for every
// mode, whatever is in the top bytes of its inputs.
static void ExpectRowMatchesPixels(const TColorBlend& blend, const std::vector<uint32_t>& base,
                                   const std::vector<uint32_t>& toBlend)
{
    // The row entry overwrites its blend input, so it works on a copy and toBlend stays available
    // for the per-pixel pass. Both vectors must have the same length.
    std::vector<uint32_t> row = toBlend;
    blend.getBlendValues(int32_t(row.size()), base.data(), row.data());
    for (size_t i = 0; i < base.size(); ++i) {
        uint32_t expected = toBlend[i];
        blend.getBlendValue(base[i], expected);
        ASSERT_EQ(row[i], expected) << blend.id().toStdString() << " at " << i << std::hex << ": base " << base[i]
                                    << " blend " << toBlend[i];
    }
}

TEST_F(ColorBlendTest, RowEntryMatchesPerPixelFormForEveryMode)
{
    // A fixed seed makes the pixels the same on every run, so a reported index can be reproduced.
    std::mt19937 random(11);
    const TChannelColorBlendMode broken("broken", "Broken", "a + * b");
    std::vector<const TColorBlend*> modes{&broken};
    for (const auto& blend : GetColorBlendManager()->blendModes())
        modes.push_back(blend.get());
    for (const TColorBlend* blend : modes) {
        // Covers an empty row, a single pixel, and two lengths that leave a remainder if pixels
        // are handled in blocks: 37 = 4 * 8 + 5 and 4099 = 4096 + 3.
        for (size_t length : {size_t(0), size_t(1), size_t(37), size_t(4099)}) {
            std::vector<uint32_t> base(length), toBlend(length);
            for (size_t i = 0; i < length; ++i) {
                base[i] = uint32_t(random()); // random alpha in the top byte too
                toBlend[i] = uint32_t(random());
            }
            ExpectRowMatchesPixels(*blend, base, toBlend);
        }
    }
}

TEST_F(ColorBlendTest, RowEntryOfFormulaModesMatchesEveryChannelPair)
{
    // 65536 is 256 * 256, one pixel for each pair of channel values.
    std::vector<uint32_t> base(65536), toBlend(65536);
    for (uint32_t i = 0; i < 65536; ++i) {
        // Every (base, blend) pair once on red, shifted pairings on green and blue.
        const uint32_t a = i >> 8, b = i & 0xFF;
        // The shifts wrap at 256, so green and blue also meet each pair exactly once, but in
        // another order than red. For i = 0x0102 the pairs are (1, 2) on red, (86, 172) on green
        // and (171, 87) on blue. The multiplication only scatters values over the top byte.
        base[i] = (i * 2654435761u & 0xFF000000u) | a << 16 | ((a + 85) & 0xFF) << 8 | ((a + 170) & 0xFF);
        toBlend[i] = 0xFF000000u | b << 16 | ((b + 170) & 0xFF) << 8 | ((b + 85) & 0xFF);
    }
    for (const auto& blend : GetColorBlendManager()->blendModes())
        if (dynamic_cast<const TChannelColorBlendMode*>(blend.get()))
            ExpectRowMatchesPixels(*blend, base, toBlend);
}

TEST_F(ColorBlendTest, SimplestModesBlendRowsWithoutTheTable)
{
    for (const char* id : {"multiply", "screen", "darken", "brighten", "add", "subtract", "difference"}) {
        const auto* channel = dynamic_cast<const TChannelColorBlendMode*>(&mode(id));
        ASSERT_NE(channel, nullptr) << id;
        EXPECT_TRUE(channel->blendsRowsInClosedForm()) << id;
    }
    // Casting to a reference throws if the mode is of another class, so no null check is needed
    // here.
    EXPECT_FALSE(dynamic_cast<const TChannelColorBlendMode&>(mode("overlay")).blendsRowsInClosedForm());
    const TChannelColorBlendMode broken("broken", "Broken", "a + * b");
    EXPECT_FALSE(broken.blendsRowsInClosedForm()) << "a failed formula keeps its table of zeros";
}

} // namespace
