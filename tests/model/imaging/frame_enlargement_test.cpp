#include "model/imaging/frame_enlargement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "support/frame_test_support.h"

namespace {

std::unique_ptr<TFrame> MakeFrame(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    auto frame = std::make_unique<TFrame>();
    FillFrame(*frame, width, height, pixels);
    return frame;
}

std::vector<uint8_t> Enlarge2x(const TFrame& source)
{
    TFrame dest;
    dest.resize(2 * source.width(), 2 * source.height());
    Scale2xFrame(source, dest);
    return PixelsOf(dest);
}

std::vector<uint8_t> Enlarge3x(const TFrame& source)
{
    TFrame dest;
    dest.resize(3 * source.width(), 3 * source.height());
    Scale3xFrame(source, dest);
    return PixelsOf(dest);
}

// Worked by hand: a 2 x 2 diagonal, with the border substitutes of Scale2x
// (248 above, 252 left, 250 right, 254 below) taking part.
TEST(Scale2xTest, SmoothsAHandWorkedDiagonal)
{
    const std::vector<uint8_t> expected = {
        0, 0, 1, 1,
        0, 1, 0, 1,
        1, 0, 1, 0,
        1, 1, 0, 0,
    };
    EXPECT_EQ(Enlarge2x(*MakeFrame(2, 2, {0, 1, 1, 0})), expected);
}

TEST(Scale2xTest, MissingLeftNeighbourCountsAs252)
{
    // Pixel (0, 0) has 252 below; its missing left neighbour is 252 too.
    const std::vector<uint8_t> result = Enlarge2x(*MakeFrame(2, 2, {5, 6, 252, 7}));
    EXPECT_EQ(result[4 * 1 + 0], 252); // lower-left of pixel (0, 0)
    EXPECT_EQ(result[4 * 0 + 0], 5);
    EXPECT_EQ(result[4 * 1 + 1], 5);
}

TEST(Scale2xTest, FlatFramesStayFlatInEveryShape)
{
    for (const auto& [width, height] : std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 5}, {6, 1}, {7, 4}}) {
        SCOPED_TRACE(width * 100 + height);
        TFrame source;
        source.resize(width, height);
        source.fill(9);
        EXPECT_EQ(Enlarge2x(source), std::vector<uint8_t>(static_cast<size_t>(4 * width * height), 9));
        EXPECT_EQ(Enlarge3x(source), std::vector<uint8_t>(static_cast<size_t>(9 * width * height), 9));
    }
}

TEST(Scale2xTest, KeepsTheDestinationTables)
{
    auto source = MakeFrame(2, 2, {0, 1, 1, 0});
    source->setPalette(TableWithEntry(1, 10, 20, 30), fpsOverrideBackup);
    TFrame dest;
    dest.resize(4, 4);
    dest.setPalette(TableWithEntry(1, 1, 2, 3), fpsOverrideBackup);
    Scale2xFrame(*source, dest);
    EXPECT_EQ(dest.getRgbTableEntry(1).red, 1);
}

// Worked by hand: the same diagonal, where neighbours outside the frame equal
// nothing (not even each other).
TEST(Scale3xTest, SmoothsAHandWorkedDiagonal)
{
    const std::vector<uint8_t> expected = {
        0, 0, 0, 1, 1, 1,
        0, 0, 1, 0, 1, 1,
        0, 1, 1, 0, 0, 1,
        1, 0, 0, 1, 1, 0,
        1, 1, 0, 1, 0, 0,
        1, 1, 1, 0, 0, 0,
    };
    EXPECT_EQ(Enlarge3x(*MakeFrame(2, 2, {0, 1, 1, 0})), expected);
}

TEST(Scale3xTest, OutsideNeighboursDoNotMatchEachOther)
{
    // A lone pixel: every neighbour is outside, so all nine copies are E,
    // although pairs such as D and B are both "outside".
    EXPECT_EQ(Enlarge3x(*MakeFrame(1, 1, {4})), std::vector<uint8_t>(9, 4));
}

TEST(Scale3xTest, TakesTheSourceTables)
{
    auto source = MakeFrame(1, 1, {1});
    source->setPalette(TableWithEntry(1, 10, 20, 30), fpsOverrideBackup);
    TFrame dest;
    dest.resize(3, 3);
    Scale3xFrame(*source, dest);
    EXPECT_EQ(dest.getRgbTableEntry(1).green, 20);
    EXPECT_EQ(dest.getBackupRgbTablePtr()->at(1).blue, 30);
}

TEST(ScaleRulesTest, SmallerDestinationIsWrittenOnlyWhereItFits)
{
    TFrame source;
    source.resize(5, 5);
    FillCounting(source);
    TFrame dest;
    dest.resize(3, 3);
    Scale2xFrame(source, dest);
    Scale3xFrame(source, dest);
    EXPECT_EQ(dest.getPixel(0, 0), 0);
}

} // namespace
