/*
 * Checks helpers that turn canvas positions, sizes, angles, brush data and tile data into short
 * strings, and one that reads a character code from a font frame. The tests pass plain values and
 * compare the results with literals, so the expected strings fix the exact format, down to
 * separators and spaces. No state passes from one test to the next.
 */
#include "canvas/view_information_texts.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/image/frame.h"

namespace {

TEST(ViewInformationTexts, CursorPositionByTileMode)
{
    const TTileGeometry none;
    const TTileGeometry placing{tdmTilePlacement, 8, 8};
    const TTileGeometry modifying{tdmTileModification, 8, 8};
    const TFloatPoint position = TFloatPoint::from(40.75, 17.5);
    struct Case
    {
        TTileGeometry tiles;
        bool fraction;
        bool startWithOne;
        const char* text;
    };
    // Position 40.75:17.5 lies in pixel 40:17. With 8x8 tiles that is tile 40/8 = 5, 17/8 = 2 and
    // pixel 0:1 inside it. Modification shows both pairs and ignores the fraction flag; placement
    // shows the tile alone.
    const Case cases[] = {
        {none, false, false, "40:17"},         {none, true, false, "40.75:17.5"},
        {none, false, true, "41:18"},          {modifying, false, false, "40:17 (5:2, 0:1)"},
        {modifying, true, false, "40:17 (5:2, 0:1)"}, {placing, false, false, "5:2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorPositionText(position, c.fraction, c.tiles, c.startWithOne), QString::fromUtf8(c.text))
            << c.text;
    EXPECT_EQ(CursorPositionText(TFloatPoint::asEmpty(), false, none, false), QString());
    EXPECT_EQ(PointText(TFloatPoint::from(0, 0), false, true), "1:1");
    EXPECT_EQ(PointText(TFloatPoint::from(-0.5, 3), false, false), "-1:3"); // floored
}

TEST(ViewInformationTexts, SizesAnglesBrushesProjectsTiles)
{
    EXPECT_EQ(ObjectSizeText(33, 17, {}), "33x17");
    // Placement counts whole tiles and drops the rest: 33/8 = 4 and 17/8 = 2.
    EXPECT_EQ(ObjectSizeText(33, 17, {tdmTilePlacement, 8, 8}), "4x2");
    EXPECT_EQ(AngleText(45), QString::fromUtf8("45.00°"));
    EXPECT_EQ(AngleText(12.345), QString::fromUtf8("12.35°"));

    EXPECT_EQ(BrushDetailsText(16, 16, 2, 8, true, true), "16x16 [2/8] SA");
    EXPECT_EQ(BrushDetailsText(16, 16, 1, 1, false, false), "16x16");
    EXPECT_EQ(BrushDetailsText(3, 5, 1, 1, false, true), "3x5 A");
    EXPECT_EQ(ProjectSizeText(320, 200, 12), "320x200 [12]");

    EXPECT_EQ(TileInfoText(12, true, true), "12 Mxy");
    EXPECT_EQ(TileInfoText(12, false, true), "12 My");
    EXPECT_EQ(TileInfoText(7, false, false), "7");
}

TEST(ViewInformationTexts, FontCharacterCountsTheMarkersOfTheFirstRow)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(6, 2));
    for (int32_t x : {0, 2, 3}) // markers in columns 0, 2 and 3
        frame.setPixel(x, 0, 9);
    EXPECT_EQ(FontCharacterCode(frame, 0), 33); // the marker itself counts
    EXPECT_EQ(FontCharacterCode(frame, 1), 33);
    // Columns 0, 2 and 3 are all at or before column 5, so the code is 32 + 3 = 35.
    EXPECT_EQ(FontCharacterCode(frame, 5), 35);
    EXPECT_EQ(FontCharacterCode(frame, 6), 32); // outside
    EXPECT_EQ(FontCharacterCode(frame, -1), 32);

    frame.setPixel(1, 0, 9); // two equal first pixels mark nothing
    EXPECT_EQ(FontCharacterCode(frame, 0), -1);

    TFrame narrow; // one pixel wide: there is no second pixel to read
    ASSERT_TRUE(narrow.resize(1, 4));
    EXPECT_EQ(FontCharacterCode(narrow, 0), -1);
}

} // namespace
