/*
 * Checks how pixels are copied at another size: block enlargement, nearest, bilinear and bicubic
 * scaling, and stretching with a chosen kernel. Sources are tiny tables of literal pixels, targets
 * start out cleared, and the results are compared as whole rows, so a pixel written outside the
 * requested area shows as something other than 0. Several expected values follow from sampling
 * positions that can be worked out by hand. Sources without a pixel block report reads outside
 * their bounds, which tests clipping on the reading side.
 */
#include "model/image/bitmap_scaling.h"

#include <gtest/gtest.h>

#include "model/image/base_bitmap.h"

namespace {

using Values = std::vector<uint32_t>;
using base_bitmap::rmAlignedBilinear;
using base_bitmap::rmBicubic;
using base_bitmap::rmBilinear;
using base_bitmap::rmNearestNeighbour;

std::unique_ptr<TBaseBitmap> FromRows(const std::vector<Values>& rows)
{
    auto bitmap = std::make_unique<TBaseBitmap>();
    // The first row sets the width, so the table needs at least one row and no row may be longer
    // than the first.
    EXPECT_TRUE(bitmap->resize(int32_t(rows[0].size()), int32_t(rows.size()), true));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            bitmap->setPixel(int32_t(x), int32_t(y), TPixel::fromDword(rows[y][x]));
    return bitmap;
}

// A cleared bitmap: pixels that a scaling call does not write read back as 0.
std::unique_ptr<TBaseBitmap> Blank(int32_t width, int32_t height)
{
    auto bitmap = std::make_unique<TBaseBitmap>();
    EXPECT_TRUE(bitmap->resize(width, height, true));
    return bitmap;
}

Values Row(const TBaseBitmap& bitmap, int32_t y)
{
    Values row;
    for (int32_t x = 0; x < bitmap.getWidth(); ++x) {
        TPixel pixel;
        bitmap.getPixel(x, y, pixel);
        row.push_back(pixel.data);
    }
    return row;
}

std::vector<Values> Rows(const TBaseBitmap& bitmap)
{
    std::vector<Values> rows;
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        rows.push_back(Row(bitmap, y));
    return rows;
}

// Opaque gray pixel.
uint32_t Gray(uint32_t level)
{
    // The level is repeated in red, green and blue, so Gray(50) is 0xFF323232 and a mix of grays
    // is again a gray if the channels are treated alike.
    return 0xFF000000u | level << 16 | level << 8 | level;
}

// A read-only view without a pixel block, as the indexed adapters are; it
// fails the test when read outside.
class CheckedView : public TBaseBitmap
{
public:
    CheckedView(int32_t width, int32_t height) : TBaseBitmap(NoPixelBlock{}), m_width(width), m_height(height) {}
    int32_t getWidth() const override { return m_width; }
    int32_t getHeight() const override { return m_height; }
    // Passing through getPixels puts single reads under the same bounds check.
    void getPixel(int32_t x, int32_t y, TPixel& pixel) const override { getPixels(x, y, 1, &pixel); }
    void getPixels(int32_t x, int32_t y, int32_t count, TPixel* pixels) const override
    {
        EXPECT_TRUE(x >= 0 && y >= 0 && x + count <= m_width && y < m_height) << x << "," << y << " " << count;
        for (int32_t i = 0; i < count; ++i)
            pixels[i] = TPixel::fromDword(Gray(uint32_t(10 * (x + i) + 100 * y)));
    }

private:
    int32_t m_width, m_height;
};

TEST(BitmapScalingTest, ScaleOneIsAPlainCopyInEveryMode)
{
    auto source = FromRows({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    for (auto mode : {rmNearestNeighbour, rmBilinear, rmAlignedBilinear, rmBicubic}) {
        SCOPED_TRACE(mode);
        auto dest = Blank(4, 2);
        // Source rows 1 and 2 arrive one column to the right, and column 0 keeps its 0. The values
        // 1 to 9 have alpha 0 and still come through, so this is a copy and not a combining.
        dest->setPixels(TRectangle::fromValues(0, 0, 3, 2), TPoint{1, 0}, *source, TPoint{0, 1}, 1.0, 1.0, mode);
        EXPECT_EQ(Rows(*dest), (std::vector<Values>{{0, 4, 5, 6}, {0, 7, 8, 9}}));
    }
}

TEST(BitmapScalingTest, BlockEnlargement)
{
    auto source = FromRows({{1, 2, 3}, {4, 5, 6}});
    auto plain = Blank(4, 3);
    plain->setPixels(1, 1, 3, 2, *source, 0, 0);
    auto blocks = Blank(4, 3);
    // With blocks of 1 by 1, the enlarging overload has to equal the plain copy of 3 by 2 pixels.
    blocks->setPixels(1, 1, 1, 1, *source, 0, 0, 3, 2);
    EXPECT_EQ(Rows(*blocks), Rows(*plain));

    auto enlarged = Blank(7, 4);
    // Each source pixel becomes a block 3 wide and 2 high. Starting at x = -2, the first block
    // covers -2 to 0 and shows one column, the second covers 1 to 3 and the third 4 to 6.
    enlarged->setPixels(-2, 0, 3, 2, *source, 0, 0, 3, 2);
    EXPECT_EQ(Rows(*enlarged), (std::vector<Values>{{1, 2, 2, 2, 3, 3, 3},
                                                    {1, 2, 2, 2, 3, 3, 3},
                                                    {4, 5, 5, 5, 6, 6, 6},
                                                    {4, 5, 5, 5, 6, 6, 6}}));

    // Source pixels outside the source are not enlarged.
    auto partial = Blank(4, 2);
    // Of the 5 by 5 source pixels asked for from (2, 1), only the 6 exists, so one block of 2 by 2
    // is drawn.
    partial->setPixels(0, 0, 2, 2, *source, 2, 1, 5, 5);
    EXPECT_EQ(Rows(*partial), (std::vector<Values>{{6, 6, 0, 0}, {6, 6, 0, 0}}));

    const TPixel run[] = {TPixel::fromDword(7), TPixel::fromDword(8)};
    auto repeated = Blank(5, 1);
    // The 7 covers x = -1 to 1 and loses its first column; the 8 covers 2 to 4.
    repeated->setPixels(-1, 0, 3, 2, run);
    EXPECT_EQ(Row(*repeated, 0), (Values{7, 7, 8, 8, 8}));
}

TEST(BitmapScalingTest, AlignedBilinearSnapsAlphaNearTheEnds)
{
    // At scale 0.5 the target reads source columns 0, 2 and 4 exactly, so the black pixels between
    // have no weight. Alpha FE becomes FF and 01 becomes 00, while FD is far enough from the end
    // to stay.
    auto source = FromRows({{0xFD102030, 0xFF000000, 0xFE405060, 0xFF000000, 0x01708090, 0xFF000000}});
    auto dest = Blank(3, 1);
    dest->setPixels(TRectangle::fromValues(0, 0, 3, 1), TPoint{0, 0}, *source, TPoint{0, 0}, 0.5, 0.5,
                    rmAlignedBilinear);
    EXPECT_EQ(Row(*dest, 0), (Values{0xFD102030, 0xFF405060, 0x00708090}));
}

TEST(BitmapScalingTest, AlignedBilinearRepeatsTheLastColumnInsteadOfReadingOn)
{
    const uint32_t a = Gray(0), b = Gray(200), c = Gray(40), d = Gray(80);
    auto source = FromRows({{a, b}, {c, d}});
    auto dest = Blank(4, 4);
    // Target x maps to source x / 2. Column 1 lies halfway between 0 and 200 and gives 100; column
    // 3 lies at 1.5, beyond the last source column, and repeats it. Row 3 repeats the last row in
    // the same way.
    dest->setPixels(TRectangle::fromValues(0, 0, 4, 4), TPoint{0, 0}, *source, TPoint{0, 0}, 2.0, 2.0,
                    rmAlignedBilinear);
    EXPECT_EQ(Row(*dest, 0), (Values{a, Gray(100), b, b}));
    EXPECT_EQ(Row(*dest, 3), (Values{c, Gray(60), d, d}));

    // A source without a pixel block is read through its rows, inside it only.
    CheckedView view(3, 2);
    // At scale 2.5 the view measures 7.5 by 5, so this target reaches its last column and row.
    // Reads beyond them would fail inside the view.
    auto fromView = Blank(7, 5);
    fromView->setPixels(TRectangle::fromValues(0, 0, 7, 5), TPoint{0, 0}, view, TPoint{0, 0}, 2.5, 2.5,
                        rmNearestNeighbour);
    EXPECT_EQ(Row(*fromView, 0)[0], Gray(0));
}

TEST(BitmapScalingTest, MapBilinearMatchesAlignedPositions)
{
    std::vector<Values> rows;
    // The levels rise by 40 per column and 7 per row up to 228, so a shift in either direction
    // changes the colour.
    for (uint32_t y = 0; y < 5; ++y) {
        Values row;
        for (uint32_t x = 0; x < 6; ++x)
            row.push_back(Gray(x * 40 + y * 7));
        rows.push_back(row);
    }
    auto source = FromRows(rows);
    auto viaMaps = Blank(9, 8); // one bitmap: its maps are rebuilt for every new scale
    // The scale 2.0 stands at both ends of the list, so going back to an earlier scale is tested
    // as well.
    for (double scale : {2.0, 0.5, 1.5, 3.0, 2.0}) {
        SCOPED_TRACE(scale);
        // The bitmap is used again for each scale, and old pixels could hide ones that were not
        // written.
        viaMaps->clear();
        auto aligned = Blank(9, 8);
        const TRectangle area = TRectangle::fromValues(0, 0, 9, 8);
        // This overload takes one scale for both directions, the one below takes two. Area and
        // points are the same, so the colours must agree.
        viaMaps->setPixels(area, TPoint{1, 2}, *source, TPoint{1, 0}, scale, rmBilinear);
        aligned->setPixels(area, TPoint{1, 2}, *source, TPoint{1, 0}, scale, scale, rmAlignedBilinear);
        // Same positions and colours; only the aligned copy snaps alpha 254 to 255.
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 9; ++x) {
                TPixel mapped, expected;
                viaMaps->getPixel(x, y, mapped);
                aligned->getPixel(x, y, expected);
                EXPECT_EQ(mapped.data & 0xFFFFFF, expected.data & 0xFFFFFF) << x << "," << y;
                EXPECT_GE(mapped.alpha, 254);
            }
    }
}

TEST(BitmapScalingTest, OnePixelSourcesScaleWithoutDivisionByZero)
{
    // A single pixel has no neighbours, so whatever the weights are, the result must be its own
    // colour. The four channels differ, so that a swap would show.
    auto source = FromRows({{0x80A0B0C0}});
    // The 12-bit bilinear weights of a fractional position sum to 4095/4096,
    // so those copies may come out one below.
    auto check = [&](TBaseBitmap& dest) {
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                TPixel pixel;
                dest.getPixel(x, y, pixel);
                EXPECT_NEAR(pixel.alpha, 0x80, 1) << x << "," << y;
                EXPECT_NEAR(pixel.red, 0xA0, 1);
                EXPECT_NEAR(pixel.green, 0xB0, 1);
                EXPECT_NEAR(pixel.blue, 0xC0, 1);
            }
    };
    for (auto mode : {rmNearestNeighbour, rmBilinear, rmAlignedBilinear, rmBicubic}) {
        SCOPED_TRACE(mode);
        auto dest = Blank(3, 3);
        dest->setPixels(TRectangle::fromValues(0, 0, 3, 3), TPoint{0, 0}, *source, TPoint{0, 0}, 3.0, 3.0, mode);
        check(*dest);
    }
    auto viaMaps = Blank(3, 3);
    // The overload with a single scale is checked on its own because it works through maps.
    viaMaps->setPixels(TRectangle::fromValues(0, 0, 3, 3), TPoint{0, 0}, *source, TPoint{0, 0}, 3.0, rmBilinear);
    check(*viaMaps);
    auto bicubic = Blank(3, 3);
    bicubic->setPixelsBicubic(0, 0, 3, 3, *source, 0, 0, 1, 1);
    check(*bicubic);
    for (TResampleKernel kernel : {rkBox, rkLinear, rkCubic, rkLanczos}) {
        auto dest = Blank(3, 3);
        StretchWithKernel(*dest, TRectangle::fromValues(0, 0, 3, 3), *source, TRectangle::fromValues(0, 0, 1, 1),
                          kernel);
        check(*dest);
    }
}

TEST(BitmapScalingTest, NearestStretchTakesThePixelUnderTheCentre)
{
    auto source = FromRows({{1, 2}, {3, 4}});
    auto dest = Blank(5, 4);
    // Target centres 0.5, 1.5, 2.5 and 3.5 divided by 2 fall into source pixels 0, 0, 1 and 1.
    // Column 4 lies outside the area and stays 0.
    dest->setPixels(TRectangle::fromValues(0, 0, 4, 4), TPoint{0, 0}, *source, TPoint{0, 0}, 2.0, 2.0,
                    rmNearestNeighbour);
    EXPECT_EQ(Rows(*dest), (std::vector<Values>{{1, 1, 2, 2, 0}, {1, 1, 2, 2, 0}, {3, 3, 4, 4, 0}, {3, 3, 4, 4, 0}}));
}

TEST(BitmapScalingTest, KernelStretches)
{
    auto ramp = FromRows({{Gray(0), Gray(255)}});
    auto linear = Blank(4, 1);
    // Centres map to (x + 0.5) / 2 - 0.5, that is -0.25, 0.25, 0.75 and 1.25. The outer two take
    // the edge pixels; the inner ones give 63.75 and 191.25, rounded to 64 and 191.
    linear->setPixels(TRectangle::fromValues(0, 0, 4, 1), TPoint{0, 0}, *ramp, TPoint{0, 0}, 2.0, 1.0, rmBilinear);
    EXPECT_EQ(Row(*linear, 0), (Values{Gray(0), Gray(64), Gray(191), Gray(255)}));

    auto steps = FromRows({{Gray(0), Gray(100), Gray(200), Gray(255)}});
    auto box = Blank(2, 1);
    // Each target pixel averages two source pixels: (0 + 100) / 2 = 50, and (200 + 255) / 2 =
    // 227.5, rounded up to 228.
    StretchWithKernel(*box, TRectangle::fromValues(0, 0, 2, 1), *steps, TRectangle::fromValues(0, 0, 4, 1), rkBox);
    EXPECT_EQ(Row(*box, 0), (Values{Gray(50), Gray(228)}));

    // Every kernel keeps a flat image flat, enlarging and shrinking.
    std::vector<Values> flatRows(6, Values(6, 0x7F336699));
    auto flat = FromRows(flatRows);
    for (TResampleKernel kernel : {rkBox, rkLinear, rkCubic, rkLanczos}) {
        SCOPED_TRACE(kernel);
        for (int32_t size : {17, 4, 2}) {
            auto dest = Blank(size, size);
            StretchWithKernel(*dest, TRectangle::fromValues(0, 0, size, size), *flat,
                              TRectangle::fromValues(0, 0, 6, 6), kernel);
            EXPECT_EQ(Row(*dest, size - 1), Values(size_t(size), 0x7F336699));
        }
    }

    // Cubic sharpening overshoot is clamped to the channel range.
    auto edge = FromRows({{Gray(0), Gray(0), Gray(255), Gray(255)}});
    auto sharp = Blank(16, 1);
    // A cubic kernel has negative weights, so values beside the step can leave 0 to 255. Without
    // the clamp they would wrap around in a byte and turn black into white.
    sharp->setPixels(TRectangle::fromValues(0, 0, 16, 1), TPoint{0, 0}, *edge, TPoint{0, 0}, 4.0, 1.0, rmBicubic);
    const Values row = Row(*sharp, 0);
    EXPECT_EQ(row.front(), Gray(0));
    EXPECT_EQ(row.back(), Gray(255));
}

TEST(BitmapScalingTest, BicubicCopy)
{
    std::vector<Values> rows;
    for (uint32_t y = 0; y < 4; ++y)
        rows.push_back({Gray(y * 10), Gray(y * 10 + 50), Gray(y * 10 + 90), Gray(y * 10 + 200)});
    auto source = FromRows(rows);
    auto same = Blank(4, 4);
    // With equal sizes each target pixel falls exactly on a source pixel, so the neighbours get no
    // weight and the copy is exact.
    same->setPixelsBicubic(0, 0, 4, 4, *source, 0, 0, 4, 4);
    EXPECT_EQ(Rows(*same), rows);

    // A one-pixel target samples the middle of the source.
    auto three = FromRows({{Gray(10), Gray(20), Gray(30)}});
    auto single = Blank(1, 1);
    // Three columns shrink to one, which takes column 1, the gray of 20, and not the first column.
    single->setPixelsBicubic(0, 0, 1, 1, *three, 0, 0, 3, 1);
    EXPECT_EQ(Row(*single, 0), (Values{Gray(20)}));

    // Clipped to the destination, and the source is read only inside.
    CheckedView view(5, 5);
    auto clipped = Blank(3, 3);
    // Nine target pixels span five source pixels, so each of the 8 steps moves 4 / 8 = 0.5. Pixel
    // (0, 0) is the third in both directions, which is source (1, 1) with level 110.
    clipped->setPixelsBicubic(-2, -2, 9, 9, view, 0, 0, 5, 5);
    EXPECT_EQ(Row(*clipped, 0)[0], Gray(10 * 1 + 100 * 1));
}

} // namespace
