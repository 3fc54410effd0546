/*
 * Checks the grid arithmetic behind sprite sheets and the copying of frames into and out of their
 * cells. The columns follow from the frame count and the wanted rows, limited by the widest
 * allowed frame, and cells fill row by row from the top left. The dialog test covers how the row
 * count is chosen before a grid exists. The last two tests carry planes and true-colour bitmaps
 * through such a grid.
 */
#include "fileformats/sprite_sheet.h"

#include <gtest/gtest.h>

#include "format_test_support.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame_planes.h"
#include "support/fake_sprite_sheet_dialogs.h"

using namespace formats_test;

namespace {

// One grid request with the outcome expected for it; the frame height is 32 throughout.
struct TGridCase
{
    int32_t frames, frameWidth, rows;
    int32_t wantColumns, wantRows, wantWidth;
};

TEST(SpriteSheetGrid, ColumnsFollowRowsAndTheWidthLimit)
{
    // Columns are the frames divided by the rows, rounded up: 10 / 3 gives 4. At the width limit
    // the rows grow instead: 41 frames of 800 pixels fill 40 columns, and the last frame opens a
    // second row.
    const TGridCase cases[] = {
        {10, 32, 3, 4, 3, 128}, // 2 empty cells
        {12, 32, 4, 3, 4, 96},
        {7, 32, 3, 3, 3, 96},
        // 100000 pixels in one row: as many columns as a frame may be wide.
        {100, 1000, 1, 32, 4, 32000},
        {40, 800, 1, 40, 1, 32000},
        {41, 800, 1, 40, 2, 32000},
    };
    for (const TGridCase& c : cases) {
        TBaseSpriteSheet grid(c.frameWidth, 32);
        grid.setSizeByRows(c.frames, c.rows);
        EXPECT_EQ(grid.columns(), c.wantColumns) << c.frames << " frames";
        EXPECT_EQ(grid.rows(), c.wantRows) << c.frames << " frames";
        EXPECT_EQ(grid.getWidth(), c.wantWidth) << c.frames << " frames";
        EXPECT_EQ(grid.getHeight(), c.wantRows * 32);
        EXPECT_LE(grid.getWidth(), TFrame::MaxRunLength);
    }
}

TEST(SpriteSheetGrid, RowsThatDivideTheFramesNeedNoDialog)
{
    // This check has to run before the fake dialogs exist, as they answer from the moment they are
    // built.
    EXPECT_EQ(TBaseSpriteSheet::requestFrameRowsByDialog(12, 5), 0) << "no dialogs: cancelled";
    TFakeSpriteSheetDialogs dialogs;
    dialogs.rowsAnswer = 6;
    EXPECT_EQ(TBaseSpriteSheet::requestFrameRowsByDialog(12, 4), 4);
    EXPECT_EQ(dialogs.rowsAsked, 0);
    EXPECT_EQ(TBaseSpriteSheet::requestFrameRowsByDialog(12, 5), 6);
    EXPECT_EQ(dialogs.askedRows, 5);
    // Zero rows can divide nothing, so it leads to the question just like a row count with a
    // remainder.
    EXPECT_EQ(TBaseSpriteSheet::requestFrameRowsByDialog(12, 0), 6);
    EXPECT_EQ(dialogs.rowsAsked, 2);
    EXPECT_EQ(dialogs.askedFrames, 12);
}

TEST(SpriteSheetGrid, ComposesAndSplitsIndexedPlanesCellByCell)
{
    TFramePlanes planes(false);
    ASSERT_TRUE(planes.setDimensions({fctIndexedColor, fctAlpha}, 8, 6, 10));
    for (int32_t f = 1; f <= 10; ++f) {
        planes.getFrame(fctIndexedColor, f)->assign(*TestFrame(8, 6, 1, 200));
        // Colour f + 1 in the top row and alpha 20 * f tell the frames apart; the highest alpha,
        // 200, still fits a byte.
        planes.getFrame(fctIndexedColor, f)->fill(TRectangle{0, 0, 8, 1}, uint8_t(f + 1));
        planes.getFrame(fctAlpha, f)->fill(uint8_t(20 * f));
    }
    TSpriteSheet sheet(planes);
    sheet.setSizeByRows(10, 3);
    TFrame color;
    TFrame alpha;
    ASSERT_TRUE(sheet.applyFramesToSheet(&color, &alpha, 0, 1));
    ASSERT_EQ(color.width(), 32);
    ASSERT_EQ(color.height(), 18);
    EXPECT_EQ(*color.getRgbTablePtr(), *planes.getFrame(fctIndexedColor, 1)->getRgbTablePtr());
    for (int32_t k = 0; k < 10; ++k) {
        // For k = 5 the cell is column 1, row 1: colour 7 at 11, 6 and alpha 120 at the cell's
        // last pixel 15, 11.
        EXPECT_EQ(color.getPixel((k % 4) * 8 + 3, (k / 4) * 6), k + 2) << "frame " << k + 1;
        EXPECT_EQ(alpha.getPixel((k % 4) * 8 + 7, (k / 4) * 6 + 5), 20 * (k + 1));
    }
    for (int32_t x = 16; x < 32; ++x) // the two empty cells
        EXPECT_EQ(color.getPixel(x, 12) | alpha.getPixel(x, 17), 0);

    // Only the alpha plane.
    TFrame alphaOnly;
    TFrame untouched;
    // With 2 as the third argument only the alpha sheet is made. Pixel 8, 0 lies in the second
    // cell, so it shows frame 2's alpha of 40.
    ASSERT_TRUE(sheet.applyFramesToSheet(&untouched, &alphaOnly, 2, 1));
    EXPECT_EQ(untouched.width(), TFrame().width());
    EXPECT_EQ(alphaOnly.getPixel(8, 0), 40);

    TFramePlanes back(false);
    ASSERT_TRUE(back.setDimensions({fctIndexedColor, fctAlpha}, 8, 6, 12));
    TSpriteSheet reader(back);
    reader.setGrid(10, 4, 3);
    // Reading puts the first cell into frame 3, so 10 frames end exactly at the last of the 12.
    reader.readFramesFromSheet(&color, &alpha, 3);
    for (int32_t f = 1; f <= 10; ++f) {
        EXPECT_TRUE(back.getFrame(fctIndexedColor, f + 2)->equals(*planes.getFrame(fctIndexedColor, f)));
        EXPECT_EQ(back.getFrame(fctAlpha, f + 2)->getPixel(4, 4), 20 * f);
    }
}

TEST(SpriteSheetGrid, PlacesTrueColourFramesIntoTheirCells)
{
    TSpriteSheet32 sheet(3, 2);
    sheet.setSizeByRows(5, 2);
    TBaseBitmap target;
    ASSERT_TRUE(target.resize(sheet.getWidth(), sheet.getHeight(), true));
    TBaseBitmap frame;
    ASSERT_TRUE(frame.resize(3, 2, true));
    frame.setPixel(2, 1, TPixel::fromDword(0xFF112233));
    // The frame number counts from 0 here: with 3 columns, 4 is column 1 of row 1. Pixel 2, 1 of
    // the frame therefore lands at 3 + 2, 2 + 1.
    sheet.applyFrameToSheet(target, frame, 4); // column 1, row 1
    TPixel pixel{};
    target.getPixel(5, 3, pixel);
    EXPECT_EQ(pixel.data, 0xFF112233u);
    target.getPixel(2, 1, pixel);
    EXPECT_EQ(pixel.data, 0u);
}

} // namespace
