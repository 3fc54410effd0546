/*
 * Tests two adapters that present frames of 8-bit palette indices as 32-bit pixels: one makes a
 * single index transparent, the other takes alpha from a second frame of the same size. The
 * fixture fills a 6 x 3 frame with indices derived from the coordinates, so a test can compute the
 * expected color of (x, y) as table entry x + 10 * y. Reads convert indices on demand, with
 * clipping at the source edges, and writes through an adapter must leave the source as it was. The
 * last test blends an adapter onto a real 32-bit bitmap.
 */
#include "model/image/indexed_bitmap.h"

#include "model/image/frame.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>

namespace {

// Prefilled into pixels to detect unwanted writes. Its alpha byte 0x12 differs from the 0xFF
// expected of pixels read in the same test, so an untouched entry can't pass for a converted one.
constexpr uint32_t Sentinel = 0x12345678;

// Entry i is (i, 255 - i, i / 2).
TRGBTable8 gradientTable()
{
    TRGBTable8 table{};
    // Red equals the index, so reading a wrong entry shows in the result. The fourth byte 0x77
    // would likewise show if it leaked into alpha, as no test expects that alpha.
    for (int32_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i / 2),
                                  0x77};
    return table;
}

// Packs an entry as 0x00RRGGBB. Alpha stays 0, so callers OR in the level they expect; index 5
// gives 0x0005FA02 from (5, 250, 2).
uint32_t rgbOf(const TRGBTable8& table, int32_t index)
{
    return uint32_t{table[index].red} << 16 | uint32_t{table[index].green} << 8 | table[index].blue;
}

// A width x height frame whose pixel (x, y) is (x + 10 * y) & 255.
void makeFrame(TFrame& frame, int32_t width, int32_t height, const TRGBTable8& table)
{
    // A failed ASSERT returns from this helper only. When SetUp is the caller, the recorded fatal
    // failure also keeps the test body from running.
    ASSERT_TRUE(frame.resize(width, height));
    frame.setPalette(table, fpsOverrideBackup);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame.setPixel(x, y, static_cast<uint8_t>((x + 10 * y) & 255));
}

// An alpha frame of the ramp of bitDepth with every pixel alphaIndex.
void makeAlphaFrame(TFrame& frame, int32_t width, int32_t height, int32_t bitDepth, uint8_t alphaIndex)
{
    // alphaIndex is an index into the gray ramp, not an alpha level. At 8 bits index 128 reads as
    // alpha 0x80, while at 1 bit index 200 reads as 0xFF.
    ASSERT_TRUE(frame.resize(width, height));
    frame.setGrayPalette(bitDepth);
    frame.fill(alphaIndex);
}

// Adapters are locals of the test bodies, so they are destroyed before the fixture's frame that
// they read from.
class IndexedBitmapTest : public ::testing::Test
{
protected:
    void SetUp() override { makeFrame(colors, 6, 3, table); }

    TRGBTable8 table = gradientTable();
    TFrame colors;
};

TEST_F(IndexedBitmapTest, SimpleAdapterWithoutTransparentIndexIsOpaqueEverywhere)
{
    // -1 matches no 8-bit index, which turns transparency off.
    TIndexedBitmapSimpleTransparency adapter(colors, -1);
    EXPECT_EQ(adapter.getWidth(), 6);
    EXPECT_EQ(adapter.getHeight(), 3);
    EXPECT_EQ(adapter.getScanlineByteSize(), 0);
    for (int32_t y = 0; y < 3; ++y) {
        std::array<TPixel, 6> row{};
        adapter.getPixels(0, y, 6, row.data());
        for (int32_t x = 0; x < 6; ++x)
            EXPECT_EQ(row[x].data, 0xFF000000u | rgbOf(table, x + 10 * y)) << x << "," << y;
    }
}

TEST_F(IndexedBitmapTest, SimpleAdapterKeepsTransparentIndexAcrossPaletteChanges)
{
    // (2, 1) would otherwise hold index 12; storing 5 there puts the transparent index at a known
    // place.
    colors.setPixel(2, 1, 5);
    TIndexedBitmapSimpleTransparency adapter(colors, 5);
    TPixel pixel{};
    adapter.getPixel(2, 1, pixel);
    // The transparent index loses its alpha but keeps its table color, unlike level 0 of the alpha
    // adapter, which reads as white.
    EXPECT_EQ(pixel.data, rgbOf(table, 5));

    TRGBTable8 other{};
    other[5] = TRGBTableEntry{1, 2, 3, 0};
    other[11] = TRGBTableEntry{9, 8, 7, 0};
    // Replaces the colors but not the transparent index: 5 still reads with alpha 0, and 11 stays
    // opaque.
    adapter.setColorPalette(other);
    adapter.getPixel(2, 1, pixel);
    EXPECT_EQ(pixel.data, 0x00010203u);
    adapter.getPixel(1, 1, pixel); // index 11
    EXPECT_EQ(pixel.data, 0xFF090807u);
}

TEST_F(IndexedBitmapTest, SimpleAdapterShowsPixelChangesAtOnceAndTableChangesAfterSetColorPalette)
{
    TIndexedBitmapSimpleTransparency adapter(colors, -1);
    // Changed after the adapter was built, yet visible in the next read, because indices are
    // fetched from the frame at read time.
    colors.setPixel(0, 0, 200);
    TPixel pixel{};
    adapter.getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, 0xFF000000u | rgbOf(table, 200));

    (*colors.getRgbTablePtr())[200] = TRGBTableEntry{1, 1, 1, 0};
    // Still the old color: the adapter answers from the colors it took over earlier until
    // setColorPalette hands it the table again.
    adapter.getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, 0xFF000000u | rgbOf(table, 200));
    adapter.setColorPalette(*colors.getRgbTablePtr());
    adapter.getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, 0xFF010101u);
}

TEST_F(IndexedBitmapTest, SimpleAdapterDataSourceFromRawBytes)
{
    // Rows follow one another without padding, so row 1 starts at element 3 with value 6. The
    // transparent index 7 is then the middle pixel of that row.
    const std::array<uint8_t, 6> bytes{3, 4, 5, 6, 7, 8}; // 3 x 2
    TIndexedBitmapSimpleTransparency adapter;
    adapter.setDataSource(bytes.data(), 3, 2, table, 7);
    EXPECT_EQ(adapter.getWidth(), 3);
    EXPECT_EQ(adapter.getHeight(), 2);
    std::array<TPixel, 3> row{};
    adapter.getPixels(0, 1, 3, row.data());
    EXPECT_EQ(row[0].data, 0xFF000000u | rgbOf(table, 6));
    EXPECT_EQ(row[1].data, rgbOf(table, 7));
    EXPECT_EQ(row[2].data, 0xFF000000u | rgbOf(table, 8));
}

TEST_F(IndexedBitmapTest, AlphaAdapterReadsTransparentWhiteForLevelZeroAndLevelAsAlphaElsewhere)
{
    TFrame alpha;
    makeAlphaFrame(alpha, 6, 3, 8, 128);
    alpha.setPixel(3, 2, 0);
    TIndexedBitmapAlphaTransparency adapter(colors, alpha);
    TPixel pixel{};
    adapter.getPixel(3, 2, pixel);
    // At level 0 the color of index 23 is dropped altogether and replaced by white.
    EXPECT_EQ(pixel.data, 0x00FFFFFFu);
    adapter.getPixel(4, 2, pixel);
    EXPECT_EQ(pixel.data, 0x80000000u | rgbOf(table, 24));
}

TEST_F(IndexedBitmapTest, AlphaAdapterUsesLevelsOfTheAlphaRamp)
{
    // At 1 bit index 100 is level 0 and index 200 level 255.
    TFrame alpha;
    makeAlphaFrame(alpha, 6, 3, 1, 100);
    // Pixel 0 keeps index 100 and pixel 1 gets 200, so one run covers both ends of the 1-bit ramp.
    alpha.setPixel(1, 0, 200);
    TIndexedBitmapAlphaTransparency adapter(colors, alpha);
    std::array<TPixel, 2> row{};
    adapter.getPixels(0, 0, 2, row.data());
    EXPECT_EQ(row[0].data, 0x00FFFFFFu);
    EXPECT_EQ(row[1].data, 0xFF000000u | rgbOf(table, 1));

    // Swaps the roles of the two pixels: index 100 now maps to 40 (0x28), while 200 falls to level
    // 0 and turns transparent white.
    TByteArray8 levels{};
    levels[100] = 40;
    adapter.setAlphaPalette(levels);
    adapter.getPixels(0, 0, 2, row.data());
    EXPECT_EQ(row[0].data, 0x28000000u | rgbOf(table, 0));
    EXPECT_EQ(row[1].data, 0x00FFFFFFu);
}

TEST_F(IndexedBitmapTest, GetPixelAgreesWithSingleGetPixelsEverywhere)
{
    TFrame alpha;
    // The loop below overwrites this fill with levels 0 to 250 by column, so column 0 takes the
    // level 0 path and the others are partly transparent.
    makeAlphaFrame(alpha, 6, 3, 8, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 6; ++x)
            alpha.setPixel(x, y, static_cast<uint8_t>(x * 50));
    // Index 12 occurs at (2, 1), so the comparison includes a transparent pixel of the simple
    // adapter.
    TIndexedBitmapSimpleTransparency simple(colors, 12);
    TIndexedBitmapAlphaTransparency withAlpha(colors, alpha);
    for (const TBaseBitmap* adapter : std::initializer_list<const TBaseBitmap*>{&simple, &withAlpha})
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 6; ++x) {
                TPixel single{};
                TPixel run{};
                adapter->getPixel(x, y, single);
                adapter->getPixels(x, y, 1, &run);
                EXPECT_EQ(single.data, run.data) << x << "," << y;
            }
}

// Reads outside the source leave the caller's entries as they were, and a run
// never continues on the next row.
TEST_F(IndexedBitmapTest, ReadsAreClippedToTheSource)
{
    TFrame alpha;
    // With alpha 255 everywhere both adapters must return the same opaque colors and can share one
    // expectation.
    makeAlphaFrame(alpha, 6, 3, 8, 255);
    TIndexedBitmapSimpleTransparency simple(colors, -1);
    TIndexedBitmapAlphaTransparency withAlpha(colors, alpha);

    struct TCase
    {
        int32_t x, y, count;
        // For {-2, 1, 5} entries 0 and 1 fall on x -2 and -1 and stay untouched; entries 2 to 4
        // read x 0 to 2, which are indices 10 to 12.
        int32_t firstInside, insideCount; // entries of the run that lie in the frame
    };
    // In the last case x + count exceeds the int32_t range, so clipping must not depend on that
    // sum fitting.
    const TCase cases[] = {
        {-2, 1, 5, 2, 3}, // starts left of the frame
        {4, 1, 6, 0, 2},  // runs past the end of the row
        {-3, 0, 12, 3, 6},
        {0, -1, 4, 0, 0},
        {0, 3, 4, 0, 0},
        {6, 0, 3, 0, 0},
        {-8, 0, 3, 0, 0},
        {2147483600, 0, 100, 0, 0},
    };
    for (const TBaseBitmap* adapter : std::initializer_list<const TBaseBitmap*>{&simple, &withAlpha})
        for (const TCase& c : cases) {
            // Holds the largest count among the cases; a longer case needs a bigger array here and
            // a higher loop bound below.
            std::array<TPixel, 12> run{};
            for (TPixel& p : run)
                p.data = Sentinel;
            adapter->getPixels(c.x, c.y, c.count, run.data());
            for (int32_t i = 0; i < 12; ++i) {
                const bool inside = i >= c.firstInside && i < c.firstInside + c.insideCount;
                // The sum c.x + i is evaluated for inside entries only, so the huge x of the last
                // case isn't added to here.
                const uint32_t expected =
                    inside ? 0xFF000000u | rgbOf(table, (c.x + i) + 10 * c.y) : Sentinel;
                EXPECT_EQ(run[i].data, expected) << c.x << "," << c.y << " entry " << i;
            }
        }
    // Both adapters get the same pixel, so a write by either one fails the check. x 6 is one past
    // the right edge, x -1 one before the left.
    TPixel pixel = TPixel::fromDword(Sentinel);
    simple.getPixel(6, 0, pixel);
    withAlpha.getPixel(-1, 2, pixel);
    EXPECT_EQ(pixel.data, Sentinel);
}

TEST_F(IndexedBitmapTest, AdaptersWithoutSourceReadNothing)
{
    TIndexedBitmapSimpleTransparency simple;
    TIndexedBitmapAlphaTransparency withAlpha;
    TPixel pixel = TPixel::fromDword(Sentinel);
    simple.getPixel(0, 0, pixel);
    withAlpha.getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, Sentinel);
    EXPECT_EQ(simple.getWidth(), 0);
    EXPECT_EQ(withAlpha.getHeight(), 0);
}

TEST_F(IndexedBitmapTest, AlphaAdapterOverFramesOfDifferentSizesIsEmpty)
{
    TFrame alpha;
    makeAlphaFrame(alpha, 5, 3, 8, 255);
    // Sizes 6 x 3 and 5 x 3 are not cut to their common part; the adapter reports no size at all,
    // and reads leave the caller's pixel alone.
    TIndexedBitmapAlphaTransparency adapter(colors, alpha);
    EXPECT_EQ(adapter.getWidth(), 0);
    TPixel pixel = TPixel::fromDword(Sentinel);
    adapter.getPixel(5, 2, pixel);
    EXPECT_EQ(pixel.data, Sentinel);
}

TEST_F(IndexedBitmapTest, WritesToAnAdapterChangeNothing)
{
    TFrame alpha;
    makeAlphaFrame(alpha, 6, 3, 8, 255);
    // The three adapters cover setup by setDataSource after default construction as well as by
    // constructor.
    TIndexedBitmapAlphaTransparency withAlpha;
    withAlpha.setDataSource(colors, alpha, table);
    TIndexedBitmapSimpleTransparency simple;
    simple.setDataSource(colors, -1);
    TIndexedBitmapSimpleTransparency frameView(colors, -1); // keeps no pixel block at all
    EXPECT_EQ(frameView.getMemory(), nullptr);

    const std::array<TPixel, 3> red{TPixel::fromDword(0xFFFF0000), TPixel::fromDword(0xFFFF0000),
                                    TPixel::fromDword(0xFFFF0000)};
    // Calls go through the base class, the way code that knows only TBaseBitmap would write. The
    // rows are read back after all five kinds of write.
    for (TBaseBitmap* adapter : std::initializer_list<TBaseBitmap*>{&withAlpha, &simple, &frameView}) {
        adapter->setPixel(0, 0, red[0]);
        adapter->setPixels(0, 1, 3, red.data());
        adapter->fill(red[0]);
        adapter->fill(TRectangle::fromValues(0, 0, 6, 3), red[0]);
        adapter->combinePixels(0, 2, 3, red.data(), 255);
        std::array<TPixel, 6> row{};
        for (int32_t y = 0; y < 3; ++y) {
            adapter->getPixels(0, y, 6, row.data());
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(row[x].data, 0xFF000000u | rgbOf(table, x + 10 * y));
        }
    }
    EXPECT_EQ(colors.getPixel(0, 0), 0);
}

// The layer renderer composes adapters onto a 32-bit bitmap.
TEST_F(IndexedBitmapTest, AlphaAdapterComposesOntoA32BitBitmap)
{
    TRGBTable8 redTable{};
    redTable[1] = TRGBTableEntry{255, 0, 0, 0};
    TFrame red;
    ASSERT_TRUE(red.resize(2, 2));
    red.setPalette(redTable, fpsOverrideBackup);
    red.fill(1);
    TFrame alpha;
    makeAlphaFrame(alpha, 2, 2, 8, 128);
    // Lands on target pixel (2, 1), because the adapter is drawn one column to the right. The
    // white read at level 0 must not tint the blue there.
    alpha.setPixel(1, 1, 0);
    TIndexedBitmapAlphaTransparency adapter(red, alpha);

    TBaseBitmap target;
    ASSERT_TRUE(target.resize(3, 2, true));
    target.fill(TPixel::fromDword(0xFF0000FF));
    target.combinePixels(1, 0, 2, 2, adapter, 0, 0, 255);

    std::array<TPixel, 3> row{};
    target.getPixels(0, 0, 3, row.data());
    EXPECT_EQ(row[0].data, 0xFF0000FFu);
    // Both channels end at 0x7F, which fits 255 * 128 / 256 = 127.5 cut to 127, for the red added
    // and the blue that remains.
    EXPECT_EQ(row[1].data, 0xFF7F007Fu); // blue under red at 128
    EXPECT_EQ(row[2].data, 0xFF7F007Fu);
    target.getPixels(0, 1, 3, row.data());
    EXPECT_EQ(row[2].data, 0xFF0000FFu); // alpha 0 leaves the base
}

} // namespace
