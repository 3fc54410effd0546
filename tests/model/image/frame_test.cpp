/*
 * Checks an image of 8-bit colour indexes with a current and a backup colour table: size rules,
 * clipped pixel and run access, copies, masks, index edits and geometry. A typical test gives a
 * small frame known numbers, calls one operation and compares the pixels row by row, so a shifted
 * row or a write past a row end shows up as a wrong number. How setPalette filled the two tables
 * beforehand matters to the operations that compare or carry them. Memory shortage is simulated by
 * a scoped object, so calls after its block allocate normally again.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/color/gray_ramp.h"
#include "support/frame_test_support.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A 10 x 4 frame whose pixel (x, y) is 10 * y + x.
class FrameRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame.resize(10, 4);
        FillCounting(frame);
    }

    // Reads through getPixel one pixel at a time, so the check does not lean on the run functions
    // under test.
    Bytes rowOf(int32_t y) const
    {
        Bytes pixels(10);
        for (int32_t x = 0; x < 10; ++x)
            pixels[x] = frame.getPixel(x, y);
        return pixels;
    }

    TFrame frame;
};

// Builds a mask in which the listed points are set. Points are (x, y), with x running along the
// row.
std::unique_ptr<TBooleanMap> MaskOf(int32_t width, int32_t height, std::initializer_list<TPoint> setPoints)
{
    auto mask = std::make_unique<TBooleanMap>();
    mask->resize(width, height, false);
    for (const TPoint& p : setPoints)
        mask->setValue(p.x, p.y);
    return mask;
}
} // namespace

// --- Life cycle, size and tables -----------------------------------------------

TEST(FrameTest, NewFrameIsFourByFourWhiteWithZeroPixels)
{
    TFrame frame;
    EXPECT_EQ(frame.width(), 4);
    EXPECT_EQ(frame.height(), 4);
    EXPECT_EQ(PixelsOf(frame), Bytes(16, 0));
    for (int32_t i = 0; i < 256; ++i) {
        const TRGBTableEntry current = (*frame.getRgbTablePtr())[i];
        const TRGBTableEntry backup = (*frame.getBackupRgbTablePtr())[i];
        // The four bytes are added as int, so the sum cannot wrap, and 1020 is reached only if
        // each of them is 255.
        EXPECT_EQ(current.red + current.green + current.blue + current.padder, 4 * 255);
        EXPECT_EQ(backup.red + backup.green + backup.blue + backup.padder, 4 * 255);
    }
}

TEST(FrameTest, ResizeLimitsAndKeepsPixelsOnlyForTheSameSize)
{
    TFrame frame;
    EXPECT_TRUE(frame.resize(32000, 1));
    EXPECT_EQ(frame.width(), 32000);

    try {
        // Too great a width throws, whereas too great a height or a negative size only returns
        // false, as the next test shows.
        frame.resize(32001, 1);
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "Internal error: Frame width out of bounds ( 32001 )!");
    }
    // The refused width must not have changed the frame: it still has the size from the earlier
    // call.
    EXPECT_EQ(frame.width(), 32000);

    FillFrame(frame, 3, 2, {1, 2, 3, 4, 5, 6});
    // Asking for the size the frame already has succeeds without clearing it.
    EXPECT_TRUE(frame.resize(3, 2));
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 2, 3, 4, 5, 6}));

    // Same number of bytes, other shape: fresh zero pixels.
    EXPECT_TRUE(frame.resize(2, 3));
    EXPECT_EQ(PixelsOf(frame), Bytes(6, 0));
}

TEST(FrameTest, ResizeRefusesSizesTheRowBuffersCannotHold)
{
    TFrame frame;
    FillFrame(frame, 2, 2, {1, 2, 3, 4});
    EXPECT_FALSE(frame.resize(1, 32001));
    EXPECT_FALSE(frame.resize(-1, 5));
    EXPECT_FALSE(frame.resize(5, -1));
    // A refused size is rejected before the old pixels are given up, so size and contents both
    // survive.
    EXPECT_EQ(frame.width(), 2);
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 2, 3, 4}));
}

TEST(FrameTest, FailedResizeLeavesAnEmptyFrame)
{
    TFrame frame;
    FillFrame(frame, 3, 3, {9, 9, 9});
    {
        // The inner block limits the failure to this one resize; the resize(2, 1) further down has
        // to succeed.
        TAllocationFailure failure(0);
        EXPECT_FALSE(frame.resize(5, 5));
    }
    // Unlike a refused size, a failed allocation does not bring the old 3 x 3 frame back. The size
    // drops to 0 x 0, so that reads and fills find no pixels to touch.
    EXPECT_EQ(frame.width(), 0);
    EXPECT_EQ(frame.height(), 0);
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    frame.fill(3); // harmless on an empty frame
    EXPECT_TRUE(frame.resize(2, 1));
    EXPECT_EQ(PixelsOf(frame), Bytes(2, 0));
}

TEST(FrameTest, AssignCopiesSizeTablesAndPixels)
{
    TFrame source;
    FillFrame(source, 3, 2, {1, 2, 3, 4, 5, 6});
    // The white starting table moves to the backup and DistinctTable becomes current. The two now
    // differ, so a copy that mixed them up would show.
    source.setPalette(DistinctTable(), fpsBackupCurrent);
    TFrame copy(source);
    EXPECT_TRUE(copy.equals(source));
    EXPECT_EQ(*copy.getBackupRgbTablePtr(), *source.getBackupRgbTablePtr());

    TFrame failed;
    {
        TAllocationFailure failure(0);
        EXPECT_FALSE(failed.assign(source));
    }
    // A failed copy ends like a failed resize, as an empty frame and not as the 4 x 4 frame it was
    // before.
    EXPECT_EQ(failed.width(), 0);
}

TEST(FrameTest, AssignFromMaskWritesOnesAndZeros)
{
    auto mask = MaskOf(3, 2, {{0, 0}, {2, 1}});
    TFrame frame;
    EXPECT_TRUE(frame.assign(*mask));
    // Point (2, 1) is element 1 * 3 + 2 = 5 of the row-by-row list.
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 0, 0, 0, 0, 1}));
}

TEST(FrameTest, MaskFromFrameIsSetWhereTheIndexIsNotZero)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {0, 7, 0, 1, 0, 255});
    TBooleanMap mask;
    ASSERT_TRUE(AssignFrameToBooleanMap(mask, frame));
    EXPECT_EQ(mask.getSize(), TRectangle::fromValues(0, 0, 3, 2));
    TFrame back;
    back.assign(mask);
    // The mask keeps one bit per pixel, so 7, 1 and 255 all come back as 1.
    EXPECT_EQ(PixelsOf(back), (Bytes{0, 1, 0, 1, 0, 1}));
}

TEST(FrameTest, PaletteStorageModes)
{
    const TRGBTable8 first = TableWithEntry(3, 10, 20, 30);
    const TRGBTable8 second = TableWithEntry(3, 40, 50, 60);
    TFrame frame;
    frame.setPalette(first, fpsOverrideBackup);
    // fpsOverrideBackup writes the new table to both places.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), first);

    frame.setPalette(second, fpsBackupCurrent);
    EXPECT_EQ(*frame.getRgbTablePtr(), second);
    // fpsBackupCurrent first moves the current table to the backup and then installs the new one.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), first);

    frame.setPalette(first, fpsOnlyWriteCurrent);
    EXPECT_EQ(*frame.getRgbTablePtr(), first);
    // Had this mode saved the current table too, the backup would now be second.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), first);

    // A frame's own table handed back to it.
    frame.setPalette(*frame.getBackupRgbTablePtr(), fpsBackupCurrent);
    EXPECT_EQ(*frame.getRgbTablePtr(), first);
}

TEST(FrameTest, GrayCacheFollowsInstalledTablesOnly)
{
    TFrame frame;
    frame.setPalette(TableWithEntry(7, 99, 1, 2), fpsOverrideBackup);
    // The gray value is the red part of the entry: red 99, green 1 and blue 2 give 99, not a
    // mixture.
    EXPECT_EQ(frame.getGrayScalePalette()[7], 99);

    // Writes through the table pointer leave the cache until it is forced.
    (*frame.getRgbTablePtr())[7].red = 5;
    EXPECT_EQ(frame.getGrayScalePalette()[7], 99);
    // Passing true forces the rebuild. Code that edits the table through its pointer has to do
    // this before it reads gray values.
    frame.updateGrayScaleData(true);
    EXPECT_EQ(frame.getGrayScalePalette()[7], 5);
}

TEST(FrameTest, GrayPalettes)
{
    TFrame frame;
    TByteArray8 levels{};
    levels[4] = 77;
    frame.setGrayPalette(levels);
    // One level goes into red, green and blue alike, and the padder stays 0.
    EXPECT_EQ((*frame.getRgbTablePtr())[4], (TRGBTableEntry{77, 77, 77, 0}));
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), *frame.getRgbTablePtr());

    // This overload takes a bit depth, not a list of levels: 8 gives the full ramp, 1 puts black
    // at entry 0 and white at entry 255.
    frame.setGrayPalette(8);
    EXPECT_EQ(*frame.getRgbTablePtr(), CreateLinearGrayRampTable());
    frame.setGrayPalette(1);
    EXPECT_EQ(frame.getRgbTableEntry(0).red, 0);
    EXPECT_EQ(frame.getRgbTableEntry(255).red, 255);
    // Entry 300 lies past the table's 256 entries and reads as a default entry.
    EXPECT_EQ(frame.getRgbTableEntry(300), TRGBTableEntry{});
}

TEST(FrameTest, BackupAndRestorePalette)
{
    TFrame frame;
    frame.setPalette(TableWithEntry(1, 1, 1, 1), fpsOverrideBackup);
    frame.setPalette(TableWithEntry(2, 2, 2, 2), fpsBackupCurrent);
    TRGBTable8 current{};
    TRGBTable8 backup{};
    // At this point the second table is current and the first is the backup. Both are copied out,
    // so the override that follows cannot reach them.
    frame.backupPalette(current, backup);
    frame.setPalette(DistinctTable(), fpsOverrideBackup);
    frame.restorePalette(current, backup);
    EXPECT_EQ(*frame.getRgbTablePtr(), TableWithEntry(2, 2, 2, 2));
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), TableWithEntry(1, 1, 1, 1));
}

// --- Pixel access ----------------------------------------------------------------

TEST_F(FrameRunTest, SinglePixelsOutsideTheFrameReadZeroAndIgnoreWrites)
{
    // Row 3, column 9 holds 10 * 3 + 9 = 39, the last pixel of the frame.
    EXPECT_EQ(frame.getPixel(9, 3), 39);
    // Past the row end but inside the block: still outside the frame.
    EXPECT_EQ(frame.getPixel(12, 0), 0);
    EXPECT_EQ(frame.getPixel(-1, 1), 0);
    // Without a check on x, column 10 of row 0 would be byte 0 * 10 + 10 = 10 of the block, which
    // is the first pixel of row 1. That pixel is read back below.
    frame.setPixel(10, 0, 200);
    frame.setPixel(0, 4, 200);
    EXPECT_EQ(rowOf(1)[0], 10);
    EXPECT_EQ(frame.getTopLeftPixel(), 0);
}

TEST_F(FrameRunTest, RowWritesAreClippedToTheRow)
{
    const Bytes buffer{101, 102, 103, 104, 105};
    // The two values left of the frame are skipped in the buffer as well, so column 0 gets the
    // third value, 103, and not the first.
    frame.setPixels(-2, 0, buffer.data(), 5);
    EXPECT_EQ(rowOf(0), (Bytes{103, 104, 105, 3, 4, 5, 6, 7, 8, 9}));

    // Only columns 8 and 9 are left in the row, so 101 and 102 are written and the other three
    // values are dropped.
    frame.setPixels(8, 1, buffer.data(), 5);
    EXPECT_EQ(rowOf(1), (Bytes{10, 11, 12, 13, 14, 15, 16, 17, 101, 102}));
    EXPECT_EQ(rowOf(2)[0], 20); // never into the next row

    // Four runs that miss the frame: below it, above it, just right of it, and one whose last
    // pixel falls on column -1.
    frame.setPixels(0, 4, buffer.data(), 5);
    frame.setPixels(0, -1, buffer.data(), 5);
    frame.setPixels(10, 2, buffer.data(), 5);
    frame.setPixels(-5, 2, buffer.data(), 5);
    EXPECT_EQ(rowOf(2), (Bytes{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
    EXPECT_EQ(rowOf(3), (Bytes{30, 31, 32, 33, 34, 35, 36, 37, 38, 39}));
}

TEST_F(FrameRunTest, MaskedRowWrites)
{
    const Bytes buffer{101, 102, 103, 104, 105};
    auto mask = MaskOf(10, 4, {{0, 0}, {2, 0}, {9, 0}});
    // Mask bits belong to frame positions, not to buffer positions. Column 0 takes 103, column 1
    // has no bit and keeps 1, column 2 takes 105. Bit 9 is set but lies past the end of the run.
    frame.setPixels(-2, 0, buffer.data(), 5, mask.get());
    EXPECT_EQ(rowOf(0), (Bytes{103, 1, 105, 3, 4, 5, 6, 7, 8, 9}));

    // A narrower mask leaves the pixels beyond it alone.
    auto narrow = MaskOf(2, 4, {{0, 1}, {1, 1}});
    frame.setPixels(0, 1, buffer.data(), 5, narrow.get());
    EXPECT_EQ(rowOf(1), (Bytes{101, 102, 12, 13, 14, 15, 16, 17, 18, 19}));

    // A byte mask is not advanced for a negative x.
    const Bytes maskBytes{1, 0, 1, 0, 0};
    frame.setPixels(-2, 2, buffer.data(), 5, maskBytes.data());
    // Mask byte 0 goes with column 0 although buffer value 2 lands there. Mask 1, 0, 1 therefore
    // writes 103, keeps 21 and writes 105.
    EXPECT_EQ(rowOf(2), (Bytes{103, 21, 105, 23, 24, 25, 26, 27, 28, 29}));
}

TEST_F(FrameRunTest, ExcludingWrites)
{
    const Bytes buffer{7, 0, 8, 0, 9};
    // The argument after the count is the value to leave out. Both zeros in the buffer are
    // skipped, so columns 1 and 3 keep their 1 and 3.
    frame.setPixelsExclude(0, 0, buffer.data(), 5, 0, nullptr, nullptr);
    EXPECT_EQ(rowOf(0), (Bytes{7, 1, 8, 3, 9, 5, 6, 7, 8, 9}));

    // The override runs along with the buffer when x is negative.
    const Bytes overrideBytes{0, 0, 1, 0, 1};
    frame.setPixelsExclude(-2, 1, buffer.data(), 5, 0, nullptr, overrideBytes.data());
    // Two entries are skipped in both arrays, leaving values 8, 0, 9 with overrides 1, 0, 1. The 8
    // and the 9 are written, and column 1 keeps 11.
    EXPECT_EQ(rowOf(1), (Bytes{8, 11, 9, 13, 14, 15, 16, 17, 18, 19}));

    auto mask = MaskOf(10, 4, {{1, 2}});
    // Column 1 passes the mask but its value is the excluded 0. Column 2 has value 8 and an
    // override of 1, but its mask bit is clear. An override does not outvote the mask, so the row
    // stays as it was.
    frame.setPixelsExclude(0, 2, buffer.data(), 5, 0, mask.get(), overrideBytes.data());
    EXPECT_EQ(rowOf(2), (Bytes{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}));
}

TEST_F(FrameRunTest, ByteMaskedRunStaysInsideTheRow)
{
    const Bytes source{101, 102, 103, 104, 105};
    const Bytes mask{1, 1, 0, 1, 1};
    // Columns 7 and 8 take 101 and 102, and column 9 is masked out. The last two values would fall
    // on row 1, which is why its first pixel is checked.
    frame.setPixelsMask(7, 0, source.data(), mask.data(), 5);
    EXPECT_EQ(rowOf(0), (Bytes{0, 1, 2, 3, 4, 5, 6, 101, 102, 9}));
    EXPECT_EQ(rowOf(1)[0], 10);

    // Here the byte mask moves along with the source, unlike in setPixels. After skipping one
    // entry, values 102 to 105 meet mask 1, 0, 1, 1, so column 1 keeps 11.
    frame.setPixelsMask(-1, 1, source.data(), mask.data(), 5);
    EXPECT_EQ(rowOf(1), (Bytes{102, 11, 104, 105, 14, 15, 16, 17, 18, 19}));
}

TEST_F(FrameRunTest, RowReadsClampAndStayInsideTheRow)
{
    struct Case
    {
        int32_t x, y, count;
        Bytes expected;
    };
    // A negative x shortens the run: x = -2 with 5 pixels reads columns 0 to 2. An x past the row
    // is pulled back to the last column, so 15 in row 3 reads the single pixel 39. A y outside
    // goes to the nearest row: -3 reads row 0 and 9 reads row 3. A run that ends left of the frame
    // reads nothing.
    const std::vector<Case> cases = {
        {-2, 0, 5, {0, 1, 2, 0xEE, 0xEE}},
        {15, 3, 4, {39, 0xEE, 0xEE, 0xEE}},
        {8, 1, 5, {18, 19, 0xEE, 0xEE, 0xEE}},
        {0, -3, 2, {0, 1}},
        {1, 9, 2, {31, 32}},
        {-9, 2, 3, {0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        // 0xEE occurs nowhere in the frame, so it marks the buffer places that the read must leave
        // alone.
        Bytes buffer(c.expected.size(), 0xEE);
        frame.getPixels(c.x, c.y, buffer.data(), c.count);
        EXPECT_EQ(buffer, c.expected) << c.x << "," << c.y;
    }
}

TEST_F(FrameRunTest, ColumnRuns)
{
    Bytes column(6, 0xEE);
    frame.getPixelsVertical(3, -1, column.data(), 6);
    // The row above the frame takes no place in the buffer: row 0 lands in element 0, and the last
    // two elements stay unwritten.
    EXPECT_EQ(column, (Bytes{3, 13, 23, 33, 0xEE, 0xEE}));

    const Bytes values{200, 201, 202};
    // Rows 2 and 3 exist, so 200 and 201 are written and 202 is dropped.
    frame.setPixelsVertical(9, 2, values.data(), 3);
    EXPECT_EQ(frame.getPixel(9, 2), 200);
    EXPECT_EQ(frame.getPixel(9, 3), 201);

    auto mask = MaskOf(10, 4, {{0, 1}});
    // Only (0, 1) is set in the mask, so the second value is the one that arrives.
    frame.setPixelsVertical(0, 0, values.data(), 3, mask.get());
    EXPECT_EQ(frame.getPixel(0, 0), 0);
    EXPECT_EQ(frame.getPixel(0, 1), 201);
    EXPECT_EQ(frame.getPixel(0, 2), 20);

    // Column 10 and row 4 are each one step outside, and neither call may write anything.
    frame.setPixelsVertical(10, 0, values.data(), 3);
    frame.setPixelsVertical(1, 4, values.data(), 3);
    EXPECT_EQ(frame.getPixel(1, 3), 31);
}

TEST(FrameTest, ClearResolvesIndexOrNearestColour)
{
    TFrame frame;
    // With the top bit set, the low byte is taken as the index itself, here 5.
    frame.clear(0x80000005u);
    EXPECT_EQ(PixelsOf(frame), Bytes(16, 5));

    TRGBTable8 table = TableWithEntry(9, 250, 10, 5, 128);
    table[3] = TRGBTableEntry{0, 0, 255, 0};
    frame.setPalette(table, fpsOverrideBackup);
    // Without the top bit the value is a colour, with red in bits 16 to 23. Entry 9 (250, 10, 5)
    // is nearest to it. Entry 3 is pure blue and would win if red and blue were swapped.
    frame.clear(0x00FF0000u);
    EXPECT_EQ(PixelsOf(frame), Bytes(16, 9));

    auto mask = MaskOf(4, 4, {{1, 1}});
    // The mask limits the clear to one pixel; the others keep the 9 from the call before.
    frame.clear(0x80000002u, mask.get());
    EXPECT_EQ(frame.getPixel(1, 1), 2);
    EXPECT_EQ(frame.getPixel(0, 0), 9);
}

TEST(FrameTest, FillFormsClipToTheFrame)
{
    TFrame frame;
    frame.resize(6, 4);
    frame.fill(1);
    // The rectangle is given as left, top, width and height. Clipped to 6 x 4, it leaves columns 4
    // and 5 of rows 2 and 3.
    frame.fill(TRectangle::fromValues(4, 2, 10, 10), 2);
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2}));

    TFrame a;
    TFrame b;
    a.resize(10, 10);
    b.resize(10, 10);
    // The corners may come in either order, and both are included: (7, 7) is filled and (8, 7) is
    // not.
    a.fillArea(3, 7, 7, 2, 2);
    b.fillArea(3, 2, 2, 7, 7);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.getPixel(7, 7), 3);
    EXPECT_EQ(a.getPixel(8, 7), 0);

    a.fillArea(4, 20, 20, 30, 30); // wholly outside
    a.fillArea(4, TRectangle::fromValues(0, 0, 0, 5));
    EXPECT_TRUE(a.equals(b));
    EXPECT_TRUE(frame.isBlank(1) == false);
}

TEST(FrameTest, PlacedMaskFillsStayAligned)
{
    // The mask's set bit (1, 1) must land on the frame pixel it was placed over.
    auto mask = MaskOf(3, 3, {{1, 1}, {2, 2}});
    TFrame frame;
    frame.resize(4, 4);
    frame.fill(*mask, -1, -1, 7);
    // Placed at (-1, -1), the mask's bit (1, 1) falls on pixel (0, 0) and its bit (2, 2) on pixel
    // (1, 1).
    EXPECT_EQ(frame.getPixel(0, 0), 7);
    EXPECT_EQ(frame.getPixel(1, 1), 7);
    EXPECT_EQ(CountOf(frame, 7), 2);

    TFrame windowed;
    windowed.resize(4, 4);
    // Area clipped on the left by 1: the mask window moves by 1 too.
    windowed.fill(TRectangle::fromValues(-1, 0, 3, 3), *mask, 0, 0, 5);
    // The area starts at column -1, so bit (1, 1) lands on pixel (0, 1) and bit (2, 2) on pixel
    // (1, 2).
    EXPECT_EQ(windowed.getPixel(0, 1), 5);
    EXPECT_EQ(windowed.getPixel(1, 2), 5);
    // Mask window clipped on the left: the area moves with it.
    TFrame shifted;
    shifted.resize(4, 4);
    shifted.fill(TRectangle::fromValues(0, 0, 3, 3), *mask, -1, 0, 6);
    // With the window starting at -1, area column x reads mask column x - 1, so bit (1, 1) lands
    // on pixel (2, 1).
    EXPECT_EQ(shifted.getPixel(2, 1), 6);
    EXPECT_EQ(CountOf(shifted, 6), 1); // mask column 2 lies beyond the window

}

TEST(FrameTest, MaskedRunsMatchTheMaskBitForBitAtAnyOffset)
{
    // An irregular mask, so that every bit position within a byte is tried.
    TBooleanMap mask;
    mask.resize(37, 3, false);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 37; ++x)
            if ((x * 7 + y * 3) % 5 < 2)
                mask.setValue(x, y);
    const Bytes ones(64, 1);
    // Starts run from -9 to 39, so runs begin left of the frame, inside it and on its last column.
    // The counts include less than a byte of mask, exactly one byte, an odd length and the full
    // frame width.
    for (int32_t start = -9; start < 40; start += 3) {
        for (int32_t count : {1, 8, 13, 40}) {
            TFrame frame;
            frame.resize(40, 3);
            // Starting 9 values into the buffer leaves spare ones on both sides: 40 values from
            // there end at element 48 of 64.
            frame.setPixels(start, 1, ones.data() + 9, count, &mask);
            for (int32_t x = 0; x < 40; ++x) {
                const bool inRun = x >= start && x < start + count;
                // The expected result asks the mask for one bit at a time, as an independent
                // answer to the run's own mask handling. The frame is 40 wide and the mask 37, so
                // columns 37 to 39 lie beyond the mask.
                EXPECT_EQ(frame.getPixel(x, 1), inRun && mask.getValue(x, 1) ? 1 : 0)
                    << "start " << start << " count " << count << " x " << x;
            }
        }
    }
    // Placed masks at odd offsets follow the same bits.
    for (int32_t left = -11; left < 12; left += 5) {
        TFrame frame;
        frame.resize(30, 5);
        // The mask is placed one row down, so its three rows cover frame rows 1 to 3, while rows 0
        // and 4 must stay untouched.
        frame.fill(mask, left, 1, 4);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 30; ++x)
                EXPECT_EQ(frame.getPixel(x, y) == 4, mask.getValue(x - left, y - 1)) << left << " " << x << "," << y;
    }
}

// --- Copies ------------------------------------------------------------------------

TEST(FrameCopyTest, SevenArgumentCopyClipsAtBothFrames)
{
    TFrame source;
    source.resize(4, 4);
    // Counting from 100 gives 100 to 115, so a copied pixel is never mistaken for the 0 of a new
    // frame.
    FillCounting(source, 100);
    source.setPalette(TableWithEntry(1, 1, 2, 3), fpsOverrideBackup);
    source.setPalette(TableWithEntry(1, 4, 5, 6), fpsBackupCurrent);

    TFrame dest;
    dest.resize(4, 4);
    // The first four numbers are inclusive corners, the last two the target position. Moving by -2
    // in both directions puts source pixel (2, 2) = 100 + 2 * 4 + 2 = 110 at (0, 0).
    source.copyTo(&dest, 0, 0, 3, 3, -2, -2);
    EXPECT_EQ(PixelsOf(dest), (Bytes{110, 111, 0, 0, 114, 115, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // Both colour tables travel with the pixels.
    EXPECT_EQ(*dest.getRgbTablePtr(), *source.getRgbTablePtr());
    EXPECT_EQ(*dest.getBackupRgbTablePtr(), *source.getBackupRgbTablePtr());

    // Into a smaller frame: rows stay rows.
    TFrame small;
    small.resize(3, 2);
    // Target column 1 of a frame 3 wide leaves room for two pixels per row. Row 1 must continue
    // with 104, the start of the source's next row, and not with 102.
    source.copyTo(&small, 0, 0, 3, 3, 1, 0);
    EXPECT_EQ(PixelsOf(small), (Bytes{0, 100, 101, 0, 104, 105}));

    // A target beyond the destination copies nothing, not even tables.
    TFrame untouched;
    source.copyTo(&untouched, 0, 0, 3, 3, 4, 0);
    EXPECT_EQ(PixelsOf(untouched), Bytes(16, 0));
    // The red of 255 belongs to the white starting table, which shows that no table was copied.
    EXPECT_EQ(untouched.getRgbTableEntry(1).red, 255);

    // A source pushed wholly out on the left copies no pixels.
    TFrame pushed;
    source.copyTo(&pushed, 0, 0, 1, 1, -5, 0);
    EXPECT_EQ(PixelsOf(pushed), Bytes(16, 0));
}

TEST(FrameCopyTest, SourceCornerOutsideTheFrameKeepsPixelsInPlace)
{
    TFrame source;
    source.resize(3, 3);
    FillCounting(source, 1);
    TFrame dest;
    dest.resize(5, 5);
    // The rectangle starts one pixel left of and above the source: its pixel
    // (0, 0) belongs at dest (3, 3).
    source.copyTo(&dest, -1, -1, 1, 1, 2, 2);
    EXPECT_EQ(dest.getPixel(3, 3), 1);
    // Source pixel (1, 1) is 1 + 1 * 3 + 1 = 5 and belongs at (4, 4).
    EXPECT_EQ(dest.getPixel(4, 4), 5);
    // This place matches source pixel (-1, -1), which does not exist, so it keeps its 0.
    EXPECT_EQ(dest.getPixel(2, 2), 0);
}

TEST(FrameCopyTest, FiveArgumentCopyIntoASmallerFrameStaysInsideItsRows)
{
    TFrame source;
    source.resize(4, 3);
    FillCounting(source, 1);
    TFrame dest;
    dest.resize(2, 2);
    source.copyTo(&dest);
    // The second row starts with 5, the first pixel of the source's second row. Copying the block
    // as one run would have put 3 and 4 there.
    EXPECT_EQ(PixelsOf(dest), (Bytes{1, 2, 5, 6}));

    TFrame same;
    same.resize(4, 3);
    // The corners are given back to front and mean columns 2 to 3 of rows 1 to 2. This form leaves
    // pixels at the positions they had in the source.
    source.copyTo(&same, 3, 2, 2, 1);
    EXPECT_EQ(PixelsOf(same), (Bytes{0, 0, 0, 0, 0, 0, 7, 8, 0, 0, 11, 12}));
    // A null destination is accepted and ignored.
    source.copyTo(nullptr);
}

TEST(FrameCopyTest, OverlappingCopyWithinOneFrame)
{
    TFrame frame;
    frame.resize(4, 4);
    FillCounting(frame, 1);
    // Source and target rows overlap. A plain copy from top to bottom would overwrite row 1 before
    // it is read and put 5, 1, 2 into row 2 instead of 5, 6, 7.
    frame.copyTo(&frame, 0, 0, 2, 2, 1, 1);
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 2, 3, 4, 5, 1, 2, 3, 9, 5, 6, 7, 13, 9, 10, 11}));
}

TEST(FrameCopyTest, AreaCopyBetweenEqualSizes)
{
    TFrame source;
    source.resize(4, 2);
    FillCounting(source, 1);
    TFrame dest;
    dest.resize(4, 2);
    // Starting at column -2 with a width of 4 leaves columns 0 and 1, and of the rows only row 1
    // exists, so just 5 and 6 are copied.
    source.copyTo(&dest, TRectangle::fromValues(-2, 1, 4, 5));
    EXPECT_EQ(PixelsOf(dest), (Bytes{0, 0, 0, 0, 5, 6, 0, 0}));

    TFrame other;
    other.resize(5, 2);
    // This form needs frames of equal size; a width of 5 against 4 copies no pixels even though
    // the area would fit.
    source.copyTo(&other, TRectangle::fromValues(0, 0, 4, 2));
    EXPECT_EQ(PixelsOf(other), Bytes(10, 0));
}

TEST(FrameCopyTest, AreaOverloadHandsEmptyAreasNoPixels)
{
    TFrame source;
    source.resize(3, 3);
    FillCounting(source, 1);
    TFrame dest;
    dest.resize(3, 3);
    // An empty area must be told apart from reversed corners: written as inclusive corners, a
    // width of 0 ends one pixel left of its start, and the corner form accepts corners in either
    // order.
    source.copyTo(&dest, TRectangle::emptyRectangle(), 0, 0);
    EXPECT_EQ(PixelsOf(dest), Bytes(9, 0));
    // Width 2 and height 1 from (1, 1) pick the pixels 5 and 6, which go to the start of row 2.
    source.copyTo(&dest, TRectangle::fromValues(1, 1, 2, 1), 0, 2);
    EXPECT_EQ(PixelsOf(dest), (Bytes{0, 0, 0, 0, 0, 0, 5, 6, 0}));
}

TEST(FrameCopyTest, MaskedAreaCopyKeepsTheMaskAligned)
{
    TFrame source;
    source.resize(4, 4);
    FillCounting(source, 1);
    // Mask of the area's size; bit (1, 1) is the area's pixel (0, 0).
    auto mask = MaskOf(3, 3, {{1, 1}, {2, 1}, {0, 2}});
    TFrame dest;
    dest.resize(4, 4);
    // Mask and area are clipped together. Bit (1, 1) selects source pixel (0, 0) = 1 and bit (2,
    // 1) selects (1, 0) = 2. Both keep their place inside the 3 x 3 area, now placed at (0, 0).
    source.copySourceAreaTo(dest, TRectangle::fromValues(-1, -1, 3, 3), 0, 0, *mask);
    EXPECT_EQ(dest.getPixel(1, 1), 1);
    EXPECT_EQ(dest.getPixel(2, 1), 2);
    EXPECT_EQ(dest.getPixel(0, 2), 0); // its source lies outside
    EXPECT_EQ(CountOf(dest, 0), 14);

    // Destination clipped on the left and top.
    TFrame clipped;
    clipped.resize(4, 4);
    source.copySourceAreaTo(clipped, TRectangle::fromValues(0, 0, 3, 3), -1, -1, *mask);
    // Bit (1, 1) selects source pixel (1, 1) = 6, and the target offset of -1 moves it to (0, 0).
    // Bit (0, 2) would land in column -1 and is lost.
    EXPECT_EQ(clipped.getPixel(0, 0), 6);
    EXPECT_EQ(clipped.getPixel(1, 0), 7);
    EXPECT_EQ(CountOf(clipped, 0), 14);
}

// --- Masks and comparisons ---------------------------------------------------------

TEST(FrameTest, FillMaskMarksNonTransparentPixels)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {0, 5, 0, 5, 5, 0});
    TBooleanMap mask;
    mask.resize(3, 2, false);
    // The mask starts full, so the bits found clear below show that fillMask also clears and does
    // not only set.
    mask.fill();
    frame.fillMask(0, mask);
    EXPECT_FALSE(mask.getValue(0, 0));
    EXPECT_TRUE(mask.getValue(1, 0));
    EXPECT_TRUE(mask.getValue(1, 1));
    EXPECT_FALSE(mask.getValue(2, 1));

    // With -1 no index counts as transparent, so pixels holding 0 are marked as well.
    frame.fillMask(-1, mask);
    EXPECT_TRUE(mask.isSet());

    TBooleanMap area;
    area.resize(2, 2, false);
    // Area clipped on the left by one: bit (1, y) belongs to frame column 0.
    frame.fillMask(TRectangle::fromValues(-1, 0, 2, 2), 0, area);
    // Column 0 of the area lies left of the frame, so there is no pixel to mark.
    EXPECT_FALSE(area.getValue(0, 0));
    EXPECT_FALSE(area.getValue(1, 0));
    EXPECT_TRUE(area.getValue(1, 1));
}

TEST(FrameTest, ZeroAlphaTakesTheTransparentColour)
{
    TFrame colors;
    FillFrame(colors, 2, 2, {1, 2, 3, 4});
    TFrame alpha;
    FillFrame(alpha, 2, 2, {0, 255, 128, 0});
    // Only an alpha of exactly 0 counts: the pixel with 128 is half transparent and keeps its 3.
    colors.setColorForZeroAlpha(alpha, 9);
    EXPECT_EQ(PixelsOf(colors), (Bytes{9, 2, 3, 9}));

    TFrame wrongSize;
    wrongSize.resize(1, 1);
    // An alpha frame of another size cannot be matched pixel by pixel, so the call changes
    // nothing.
    colors.setColorForZeroAlpha(wrongSize, 7);
    EXPECT_EQ(PixelsOf(colors), (Bytes{9, 2, 3, 9}));
}

TEST(FrameTest, GenerateAlphaCopiesIndexesUnderAGrayRamp)
{
    TFrame frame;
    FillFrame(frame, 2, 1, {0, 200});
    std::unique_ptr<TFrame> alpha = frame.generateAlpha();
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(PixelsOf(*alpha), (Bytes{0, 200}));
    // The indexes are copied unchanged, and the ramp makes index 200 show as gray 200.
    EXPECT_EQ(alpha->getRgbTableEntry(200), (TRGBTableEntry{200, 200, 200, 0}));

    TAllocationFailure failure(1);
    // Running out of memory must give null and not a half-built frame, so callers have to check
    // the result.
    EXPECT_EQ(frame.generateAlpha(), nullptr);
}

TEST(FrameTest, EqualsComparesSizeTableAndPixels)
{
    TFrame a;
    TFrame b;
    FillFrame(a, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    FillFrame(b, 2, 4, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_FALSE(a.equals(b)); // same bytes, other shape

    FillFrame(b, 4, 2, {1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(a.equals(b));
    (*b.getRgbTablePtr())[3].padder = 0; // ignored
    EXPECT_TRUE(a.equals(b));
    (*b.getRgbTablePtr())[3].blue = 0;
    EXPECT_FALSE(a.equals(b));
}

TEST(FrameTest, MinDifference)
{
    TFrame a;
    TFrame b;
    a.resize(6, 5);
    b.resize(6, 5);
    EXPECT_TRUE(a.getMinDifference(b).isEmpty());

    b.setPixel(1, 3, 9);
    b.setPixel(4, 2, 9);
    // The rectangle encloses both differing pixels: columns 1 to 4 and rows 2 to 3, hence left 1,
    // top 2, width 4 and height 2.
    EXPECT_EQ(a.getMinDifference(b), TRectangle::fromValues(1, 2, 4, 2));
    // The search area covers columns 2 to 5, which leaves only the pixel at (4, 2).
    EXPECT_EQ(a.getMinDifference(b, TRectangle::fromValues(2, 0, 4, 5)), TRectangle::fromValues(4, 2, 1, 1));
    EXPECT_TRUE(a.getMinDifference(b, TRectangle::fromValues(10, 10, 3, 3)).isEmpty());

    TFrame other;
    other.resize(5, 6);
    // Frames of different size give the same empty result as equal frames, so an empty rectangle
    // alone does not prove equality.
    EXPECT_EQ(a.getMinDifference(other), EmptyRectangle);
}

// --- Colour-index operations --------------------------------------------------------

TEST(FrameColorTest, RemapColorsMovesOnlyChangedEntries)
{
    TRGBTable8 before{};
    before[0] = {0, 0, 0, 0};
    before[1] = {250, 0, 0, 0};
    before[2] = {0, 250, 0, 0};
    before[3] = {0, 0, 250, 0};
    TFrame frame;
    FillFrame(frame, 4, 1, {0, 1, 2, 3});
    frame.setPalette(before, fpsOverrideBackup);

    // fpsOverrideBackup made both tables the same, and remapping works from the difference between
    // them.
    frame.remapColors(0); // equal tables: nothing to do
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 1, 2, 3}));

    TRGBTable8 after = before;
    after[1] = {0, 0, 0, 0};      // red gone: nearest is black at 0 (excluded) or 4
    after[4] = {200, 10, 10, 0};  // a new red
    after[2] = {0, 0, 5, 0};      // green gone: nearest is black-ish, never index 0
    // Saving the old table to the backup is essential: it tells remapColors which colour each
    // pixel stood for, while the new table offers the candidates. The argument 0 is the index that
    // may not be chosen.
    frame.setPalette(after, fpsBackupCurrent);
    frame.remapColors(0);
    const Bytes pixels = PixelsOf(frame);
    EXPECT_EQ(pixels[0], 0);
    // Index 1 was (250, 0, 0). Entry 4, now (200, 10, 10), is by far the nearest to it.
    EXPECT_EQ(pixels[1], 4);
    EXPECT_NE(pixels[2], 0);
    EXPECT_EQ(pixels[3], 3);
    // The backup is brought level with the current table, so a repeated call would find nothing
    // left to move.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), *frame.getRgbTablePtr());
}

TEST(FrameColorTest, MappingAndReplacement)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {0, 1, 2, 2, 1, 0});
    TIntArray8 map;
    // An entry of -1 leaves that index as it is, so here only index 1 is mapped.
    map.fill(-1);
    map[1] = 0x105; // low byte 5
    frame.applyMapping(map);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 5, 2, 2, 5, 0}));

    TRect changed{};
    EXPECT_TRUE(frame.replaceColor(2, 7, changed));
    // The 2s sit at (2, 0) and (0, 1), so the rectangle runs from corner (0, 0) to corner (2, 1),
    // both included.
    EXPECT_EQ(changed, (TRect{0, 0, 2, 1}));
    EXPECT_FALSE(frame.replaceColor(99, 7, changed));
    // With no match the rectangle has width and height as its left and top and 0 as its right and
    // bottom. Left greater than right means that nothing changed.
    EXPECT_EQ(changed, (TRect{3, 2, 0, 0}));

    // The array is indexed by colour and a nonzero entry marks a target, so this selects indexes 0
    // and 5.
    TByteArray8 targets{};
    targets[0] = 1;
    targets[5] = 1;
    auto mask = MaskOf(3, 2, {{0, 0}, {1, 0}});
    EXPECT_TRUE(frame.replaceColors(targets, 9, mask.get()));
    // The 5 and the 0 in row 1 are targets as well, but their mask bits are clear, so they stay.
    EXPECT_EQ(PixelsOf(frame), (Bytes{9, 9, 7, 7, 5, 0}));

    // Both directions must happen in one pass. Replacing 7 by 5 and then 5 by 7 would merge the
    // two colours.
    EXPECT_TRUE(frame.swapColors(7, 5));
    EXPECT_EQ(PixelsOf(frame), (Bytes{9, 9, 5, 5, 7, 0}));
    // Index 3 does not occur in the frame. The result tells whether a pixel matched, not whether
    // the frame looks different.
    EXPECT_TRUE(frame.swapColors(3, 3) == false);
    EXPECT_TRUE(frame.swapColors(9, 9)); // matched, even though nothing changes
}

TEST(FrameColorTest, ReplaceWithoutMaskMatchesTheMaskedReplaceForOneAndSeveralTargets)
{
    // The unmasked replace runs over the whole block at once; a mask of every
    // pixel goes row by row. Both must agree, found flag included.
    const int32_t width = 37;
    const int32_t height = 5;
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    // The pattern yields values from 0 to 10, so index 200 can never be found.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint8_t>((i * 7 + i / 5) % 11);
    TBooleanMap fullMask;
    ASSERT_TRUE(fullMask.resize(width, height, false));
    fullMask.fill();
    // Covers one target, several targets, one that is absent and an empty list; the last two must
    // report that nothing was found.
    for (const std::vector<int>& targetList : std::vector<std::vector<int>>{{4}, {0, 10}, {3, 5, 9}, {200}, {}}) {
        TByteArray8 targets{};
        for (const int index : targetList)
            targets[static_cast<size_t>(index)] = 1;
        TFrame whole;
        FillFrame(whole, width, height, pixels);
        TFrame masked;
        FillFrame(masked, width, height, pixels);
        const bool wholeFound = whole.replaceColors(targets, 7);
        EXPECT_EQ(wholeFound, masked.replaceColors(targets, 7, &fullMask)) << targetList.size();
        // The first target of each list is enough to predict the result, because every value below
        // 11 occurs in the pattern.
        EXPECT_EQ(wholeFound, !targetList.empty() && targetList[0] < 11) << targetList.size();
        EXPECT_EQ(PixelsOf(whole), PixelsOf(masked)) << targetList.size();
    }
}

TEST(FrameColorTest, CountsAndDepth)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {4, 4, 9, 4, 0, 0});
    EXPECT_EQ(frame.countColorsUsed(), 3);
    // Counting leaves its tally per index in RGBCount, and callers read it there afterwards.
    EXPECT_EQ(frame.RGBCount[4], 3);
    // The area is clipped to columns 1 and 2 of row 0, which hold 4 and 9.
    EXPECT_EQ(frame.countColorsUsed(TRectangle::fromValues(1, 0, 10, 1)), 2);
    EXPECT_EQ(frame.RGBCount[9], 1);
    // The search starts at the given index and goes down. Index 4 is in use, so 3 is the first
    // free one.
    EXPECT_EQ(frame.findUnusedColorDownwards(4), 3);
    // A start above 255 is lowered to 255, which is unused here.
    EXPECT_EQ(frame.findUnusedColorDownwards(400), 255);

    struct Case
    {
        uint8_t highest;
        int32_t bits;
    };
    // The depth is the number of bits the highest index needs, but at least 2. So 3 still fits in
    // 2 bits, 4 takes 3, 127 takes 7 and 128 takes 8.
    for (const Case& c : {Case{0, 2}, Case{3, 2}, Case{4, 3}, Case{8, 4}, Case{127, 7}, Case{128, 8}, Case{255, 8}}) {
        TFrame single;
        single.resize(2, 1);
        single.setPixel(1, 0, c.highest);
        EXPECT_EQ(single.getMaxColorUsed(), c.highest);
        EXPECT_EQ(single.getMaxColorDepth(), c.bits) << int(c.highest);
    }

    TFrame full;
    // 16 * 16 = 256 pixels hold every index from 0 to 255 once, so no free index remains.
    full.resize(16, 16);
    FillCounting(full);
    EXPECT_EQ(full.findUnusedColorDownwards(255), -1);
}

TEST(FrameColorTest, GuessBackgroundColor)
{
    TFrame frame;
    // In a 1 x 1 frame the four corners are the same pixel and therefore agree.
    FillFrame(frame, 1, 1, {6});
    EXPECT_EQ(frame.guessBackgroundColor(), 6);
    FillFrame(frame, 3, 3, {2, 0, 2, 0, 0, 0, 2, 0, 2});
    // Only the corners decide: index 0 fills five of the nine pixels, but the four corners hold 2.
    EXPECT_EQ(frame.guessBackgroundColor(), 2);
    frame.setPixel(2, 2, 1);
    // Three equal corners out of four are not enough, and -1 says that no background was found.
    EXPECT_EQ(frame.guessBackgroundColor(), -1);
}

TEST(FrameColorTest, CompactColorsMergesEqualColours)
{
    TRGBTable8 table = DistinctTable();
    table[4] = {10, 20, 30, 0};
    table[9] = {10, 20, 30, 0};
    table[12] = {200, 100, 50, 0};
    TFrame frame;
    FillFrame(frame, 3, 1, {4, 9, 12});
    frame.setPalette(table, fpsOverrideBackup);
    // Indexes 4 and 9 share one colour, so two colours remain. They move to the front of the table
    // as entries 0 and 1.
    EXPECT_EQ(frame.compactColors(), 2);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 0, 1}));
    EXPECT_EQ(frame.getRgbTableEntry(0), (TRGBTableEntry{10, 20, 30, 0}));
    EXPECT_EQ(frame.getRgbTableEntry(1), (TRGBTableEntry{200, 100, 50, 0}));
}

TEST(FrameColorTest, CompactRenumbersInOrderOfAppearance)
{
    TFrame frame;
    FillFrame(frame, 3, 1, {200, 7, 200});
    frame.setPalette(DistinctTable(), fpsOverrideBackup);
    frame.Compact();
    // 200 is met first and becomes 0, then 7 becomes 1, and the entries follow their pixels.
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 1, 0}));
    EXPECT_EQ(frame.getRgbTableEntry(0), DistinctTable()[200]);
    EXPECT_EQ(frame.getRgbTableEntry(1), DistinctTable()[7]);
    // Entries past the last colour in use are cleared to black.
    EXPECT_EQ(frame.getRgbTableEntry(2), (TRGBTableEntry{0, 0, 0, 0}));
    // The backup still holds the old table in full, so the colours that were dropped from the
    // current one are not lost.
    EXPECT_EQ(*frame.getBackupRgbTablePtr(), DistinctTable());
}

TEST(FrameColorTest, FreeIndexShiftsEntriesAndPixels)
{
    TRGBTable8 table = DistinctTable();
    TFrame frame;
    FillFrame(frame, 4, 1, {9, 10, 254, 255});
    frame.setPalette(table, fpsOverrideBackup);
    // Entries from 10 upwards move up by one and the pixels follow: 10 becomes 11 and 254 becomes
    // 255. Index 9 lies below the gap and stays.
    frame.freeIndex(10);
    EXPECT_EQ(PixelsOf(frame)[0], 9);
    EXPECT_EQ(PixelsOf(frame)[1], 11);
    EXPECT_EQ(PixelsOf(frame)[2], 255);
    EXPECT_NE(PixelsOf(frame)[3], 10);
    // The freed entry keeps its old colour, so entries 10 and 11 are equal until the caller writes
    // a new one.
    EXPECT_EQ(frame.getRgbTableEntry(10), frame.getRgbTableEntry(11));
    EXPECT_EQ(frame.getRgbTableEntry(11), table[10]);
    // The backup table is shifted in the same way, which keeps both tables in line with the new
    // pixel numbers.
    EXPECT_EQ((*frame.getBackupRgbTablePtr())[255], table[254]);
    // The former 255 went to the colour nearest to it: the shifted 254.
    EXPECT_EQ(PixelsOf(frame)[3], 255);
}

// --- Geometry -------------------------------------------------------------------------

TEST(FrameGeometryTest, CropKeepsTablesAndZeroesWhatLiesOutside)
{
    TFrame frame;
    frame.resize(4, 3);
    FillCounting(frame, 1);
    frame.setPalette(DistinctTable(), fpsOverrideBackup);
    // The pixel at (1, 1) is 1 + 1 * 4 + 1 = 6 and becomes the new top left.
    EXPECT_TRUE(frame.crop(TRectangle::fromValues(1, 1, 2, 2)));
    EXPECT_EQ(frame.width(), 2);
    EXPECT_EQ(PixelsOf(frame), (Bytes{6, 7, 10, 11}));
    EXPECT_EQ(*frame.getRgbTablePtr(), DistinctTable());

    // The frame is now 2 x 2 with 6, 7, 10, 11. Row -1 and column 2 do not exist and read as 0, so
    // only the 7 survives, at (0, 1).
    EXPECT_TRUE(frame.crop(TRectangle::fromValues(1, -1, 2, 2)));
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 0, 7, 0}));

    TAllocationFailure failure(0);
    EXPECT_FALSE(frame.crop(TRectangle::fromValues(0, 0, 1, 1)));
    // As with a failed resize, the frame ends up empty instead of keeping its old pixels.
    EXPECT_EQ(frame.width(), 0);
    EXPECT_EQ(frame.height(), 0);
}

TEST(FrameGeometryTest, StretchIsNearestNeighbour)
{
    TFrame source;
    FillFrame(source, 2, 2, {1, 2, 3, 4});
    TFrame big;
    big.resize(4, 3);
    big.setPalette(DistinctTable(), fpsOverrideBackup);
    source.stretchtoFrame(big);
    // Target row y reads source row y * 2 / 3 rounded down, so rows 0, 1 and 2 read 0, 0 and 1.
    // Columns are doubled in the same way.
    EXPECT_EQ(PixelsOf(big), (Bytes{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4}));
    // Unlike copyTo, stretching leaves the target's own table in place.
    EXPECT_EQ(*big.getRgbTablePtr(), DistinctTable());

    TFrame wide;
    wide.resize(5, 1);
    FillCounting(wide, 10);
    TFrame narrow;
    narrow.resize(2, 1);
    wide.stretchtoFrame(narrow);
    // Target columns 0 and 1 read source columns 0 * 5 / 2 = 0 and 1 * 5 / 2 = 2, rounded down,
    // which hold 10 and 12.
    EXPECT_EQ(PixelsOf(narrow), (Bytes{10, 12}));
}

TEST(FrameGeometryTest, ColumnAndRowInsertionAndRemoval)
{
    TFrame frame;
    FillFrame(frame, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // The size does not change: pixels right of the column move left and the freed last column is
    // filled. Only the low byte of the fill value counts, so 0x107 gives 7.
    frame.removeColumn(1, 0x100 + 7);
    EXPECT_EQ(PixelsOf(frame), (Bytes{1, 3, 7, 4, 6, 7, 7, 9, 7}));
    // Insertion pushes pixels to the right, and the old last column drops out.
    frame.insertColumn(0, 0);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 1, 3, 0, 4, 6, 0, 7, 9}));
    frame.removeRow(0, 5);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 4, 6, 0, 7, 9, 5, 5, 5}));
    // The new row pushes the later ones down, and the row of 5s falls off the bottom.
    frame.insertRow(1, 8);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 4, 6, 8, 8, 8, 0, 7, 9}));

    // Column 3, row -1 and row 3 lie outside a 3 x 3 frame, and these calls must leave it alone.
    frame.removeColumn(3, 1);
    frame.insertRow(-1, 1);
    frame.removeRow(3, 1);
    EXPECT_EQ(PixelsOf(frame), (Bytes{0, 4, 6, 8, 8, 8, 0, 7, 9}));
}

TEST(FrameGeometryTest, FlipAndRotate)
{
    TFrame frame;
    FillFrame(frame, 3, 2, {1, 2, 3, 4, 5, 6});
    frame.setPalette(TableWithEntry(1, 1, 1, 1), fpsOverrideBackup);
    frame.setPalette(DistinctTable(), fpsBackupCurrent);

    struct Case
    {
        TRotationMode rotation;
        int32_t width, height;
        Bytes pixels;
    };
    const std::vector<Case> cases = {
        {rm90, 2, 3, {3, 6, 2, 5, 1, 4}},   // counter-clockwise
        {rm180, 3, 2, {6, 5, 4, 3, 2, 1}},
        {rm270, 2, 3, {4, 1, 5, 2, 6, 3}},  // clockwise
    };
    for (const Case& c : cases) {
        TFrame rotated;
        // The caller has to size the target beforehand. A quarter turn swaps width and height, so
        // 3 x 2 needs 2 x 3.
        rotated.resize(c.width, c.height);
        EXPECT_TRUE(frame.rotate(c.rotation, rotated));
        EXPECT_EQ(PixelsOf(rotated), c.pixels) << c.rotation;
        // The source's backup is another table, so this shows that rotate puts the source's
        // current table into the target's backup.
        EXPECT_EQ(*rotated.getBackupRgbTablePtr(), DistinctTable());
    }
    TFrame wrong;
    wrong.resize(3, 2);
    // A target of the wrong size is refused before any pixel is written.
    EXPECT_FALSE(frame.rotate(rm90, wrong));
    EXPECT_EQ(PixelsOf(wrong), Bytes(6, 0));

    TFrame self(frame);
    // Source and target are the same frame here, so pixels must not be overwritten before they
    // have been read.
    EXPECT_TRUE(self.rotate(rm180, self));
    EXPECT_EQ(PixelsOf(self), (Bytes{6, 5, 4, 3, 2, 1}));

    frame.flip(fmHorizontal);
    EXPECT_EQ(PixelsOf(frame), (Bytes{3, 2, 1, 6, 5, 4}));
    // A horizontal flip followed by a vertical one gives the same pixels as the half turn above.
    frame.flip(fmVertical);
    EXPECT_EQ(PixelsOf(frame), (Bytes{6, 5, 4, 3, 2, 1}));
    TFrame odd;
    FillFrame(odd, 1, 3, {1, 2, 3});
    odd.flip(fmVertical);
    // With an odd number of rows the middle one has no partner and stays where it is.
    EXPECT_EQ(PixelsOf(odd), (Bytes{3, 2, 1}));
}

TEST(FrameGeometryTest, ScrollsWrapAround)
{
    TFrame frame;
    FillFrame(frame, 4, 1, {1, 2, 3, 4});
    frame.scrollLeft(frame.getRectangle());
    EXPECT_EQ(PixelsOf(frame), (Bytes{2, 3, 4, 1}));
    // Only columns 1 to 3 turn: 3, 4, 1 becomes 1, 3, 4, while column 0 keeps its 2.
    frame.scrollRight(TRectangle::fromValues(1, 0, 3, 1));
    EXPECT_EQ(PixelsOf(frame), (Bytes{2, 1, 3, 4}));

    TFrame tall;
    FillFrame(tall, 2, 3, {1, 2, 3, 4, 5, 6});
    tall.scrollUp(tall.getRectangle());
    EXPECT_EQ(PixelsOf(tall), (Bytes{3, 4, 5, 6, 1, 2}));
    // The area is just column 1, where 4, 6, 2 becomes 2, 4, 6. Column 0 does not move.
    tall.scrollDown(TRectangle::fromValues(1, 0, 1, 3));
    EXPECT_EQ(PixelsOf(tall), (Bytes{3, 2, 5, 4, 1, 6}));
    // Areas reaching outside are clipped, never read past the frame.
    tall.scrollDown(TRectangle::fromValues(-5, -5, 20, 20));
    // The clipped area is the whole frame, so the last row, 1 and 6, wraps round to the top.
    EXPECT_EQ(PixelsOf(tall), (Bytes{1, 6, 3, 2, 5, 4}));
}
