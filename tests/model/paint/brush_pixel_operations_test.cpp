/*
 * Runs the pixel operations of TBitmapBrush on tiny brushes and compares the resulting indices one
 * by one. MakePicture fills the frames of a picture brush, the operation under test changes it in
 * place, and Colors reads a frame back. Many tests go on with the same brush, either refilled by
 * MakePicture or carrying the result of the previous step, so the order of their statements
 * matters. The drawing colours and opacity come from shared state that the fixture supplies.
 */
#include <gtest/gtest.h>

#include "core/shared_drawing_state.h"
#include "support/frame_test_support.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"

namespace {

constexpr uint8_t T = 0; // transparent index of the test brushes
constexpr uint8_t P = 4; // painted

class BrushPixelOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The brush code reads its drawing colours through this global pointer. It has to be set
        // before a test draws a shape, and TearDown clears it because FState dies with the
        // fixture.
        SharedGlobalUIValues = &FState;
        FState.setForegroundDrawingColor(5);
        FState.setBackgroundDrawingColor(9);
    }
    void TearDown() override { SharedGlobalUIValues = nullptr; }

    // A picture brush with frames holding `frames` row by row.
    static void MakePicture(TBitmapBrush& brush, int32_t width, int32_t height,
                            const std::vector<std::vector<uint8_t>>& frames, bool alpha = false)
    {
        // The transparent index is set before the frames are made and filled, so index 0 in the
        // pixel lists stands for unpainted.
        brush.setTransparentColor(T);
        ASSERT_TRUE(brush.resize(width, height, static_cast<int32_t>(frames.size()), TPlaneTypeSet{fctIndexedColor}));
        // Brush frames are numbered from 1, the vector from 0.
        for (size_t i = 0; i < frames.size(); ++i)
            FillFrame(*brush.getFrame(fctIndexedColor, static_cast<int32_t>(i) + 1), width, height, frames[i]);
        // Alpha is enabled after the colours are in place: the tests read 255 at painted pixels
        // and 0 at transparent ones without writing either themselves.
        if (alpha) {
            ASSERT_TRUE(brush.enableAlpha(true, 8));
        }
    }

    static std::vector<uint8_t> Colors(const TBitmapBrush& brush, int32_t frame = 1)
    {
        return PixelsOf(*brush.getFrame(fctIndexedColor, frame));
    }

    TSharedGlobalUIValues FState;
};

TEST_F(BrushPixelOperationsTest, OutlineSurroundsPaintedPixelsInAPlus)
{
    TBitmapBrush brush;
    MakePicture(brush, 1, 1, {{P}});
    // The brush grows by one pixel on each side, from 1 x 1 to 3 x 3. Only direct neighbours are
    // outlined, so the corners stay transparent.
    ASSERT_TRUE(brush.addOutline(7, false));
    EXPECT_EQ(brush.brushType(), BtPicture);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 7, T, 7, P, 7, T, 7, T}));

    MakePicture(brush, 1, 1, {{P}});
    // With true as second argument the painted pixels are erased and just the outline is left.
    ASSERT_TRUE(brush.addOutline(7, true));
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 7, T, 7, T, 7, T, 7, T}));

    // An outline never grows from outline pixels: a 2-pixel bar gets 6 of them.
    MakePicture(brush, 2, 1, {{P, P}});
    ASSERT_TRUE(brush.addOutline(7, false));
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 7, 7, T, 7, P, P, 7, T, 7, 7, T}));
}

TEST_F(BrushPixelOperationsTest, OutlineOnAlphaBrushUsesOpacityAndEmptyBrushOnlyGrows)
{
    // The fixture is created anew for each test, so this opacity does not reach the others.
    FState.opacity100 = 50;
    TBitmapBrush brush;
    MakePicture(brush, 1, 1, {{P}}, true);
    ASSERT_TRUE(brush.addOutline(7, true));
    const std::vector<uint8_t> alpha = PixelsOf(*brush.getFrame(fctAlpha, 1));
    const uint8_t opacity = static_cast<uint8_t>(FState.getOpacity255(false));
    // An opacity of 0 would make the outline look the same as the erased centre in the alpha plane
    // and leave the comparison below without meaning.
    ASSERT_GT(opacity, 0);
    EXPECT_EQ(alpha, (std::vector<uint8_t>{0, opacity, 0, opacity, 0, opacity, 0, opacity, 0}));
    EXPECT_EQ(Colors(brush)[4], 7); // erased under alpha: colour index is the outline colour

    MakePicture(brush, 2, 2, {{T, T, T, T}, {T, T, T, T}});
    // There is nothing to surround, yet the size still grows from 2 x 2 to 4 x 4, in both frames.
    ASSERT_TRUE(brush.addOutline(7, false));
    EXPECT_EQ(brush.width(), 4);
    EXPECT_EQ(brush.height(), 4);
    EXPECT_EQ(CountOf(*brush.getFrame(fctIndexedColor, 2), T), 16);
}

TEST_F(BrushPixelOperationsTest, InlineEdgesMarkBorderOfPaintedArea)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 3, {std::vector<uint8_t>(9, P)});
    // The area outside the brush counts as unpainted, so a full 3 x 3 brush gets 8 edge pixels and
    // keeps its centre. With true, further down, the centre is erased.
    brush.inlineEdges(7, false);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{7, 7, 7, 7, P, 7, 7, 7, 7}));

    MakePicture(brush, 3, 3, {std::vector<uint8_t>(9, P)});
    brush.inlineEdges(7, true);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{7, 7, 7, 7, T, 7, 7, 7, 7}));

    // Inside a larger brush the edge is where an unpainted neighbour is.
    MakePicture(brush, 4, 3, {{T, P, P, P, T, P, P, P, T, P, P, P}});
    brush.inlineEdges(7, false);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 7, 7, 7, T, 7, P, 7, T, 7, 7, 7}));
}

TEST_F(BrushPixelOperationsTest, ShrinkErodesAndCrops)
{
    TBitmapBrush brush;
    MakePicture(brush, 2, 5, {std::vector<uint8_t>(10, P)});
    // Taking a column from either side would leave 2 - 2 = 0, so the width stays 2 although the
    // call reports success.
    EXPECT_TRUE(brush.shrink());
    EXPECT_EQ(brush.width(), 2);

    ASSERT_TRUE(brush.createRectangle(5, 5));
    // The eroded rectangle is no longer remade as a shape but becomes a picture: 5 - 2 = 3 pixels
    // a side, all 9 in foreground colour 5.
    ASSERT_TRUE(brush.shrink());
    EXPECT_EQ(brush.brushType(), BtPicture);
    EXPECT_EQ(brush.width(), 3);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 5), 9);

    MakePicture(brush, 5, 5, {{T, T, T, T, T, T, 1, 2, 3, T, T, 4, 5, 6, T, T, 7, 8, 9, T, T, T, T, T, T}});
    // Of the painted 3 x 3 block only the middle pixel has no unpainted neighbour. The crop takes
    // one pixel from each side and not the whole empty margin, so the 5 ends up in the centre of a
    // 3 x 3 brush.
    ASSERT_TRUE(brush.shrink());
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, T, T, T, 5, T, T, T, T}));
}

TEST_F(BrushPixelOperationsTest, TrimCropsToPaintedBoxOfAllFrames)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 3, {std::vector<uint8_t>(9, T)});
    // With no painted pixel there is no box to crop to, and the size is kept.
    brush.trim();
    EXPECT_EQ(brush.width(), 3);

    MakePicture(brush, 4, 3, {{T, T, T, T, T, 1, T, T, T, T, T, T}, {T, T, T, T, T, T, T, T, T, T, 2, T}}, true);
    brush.getFrame(fctIndexedColor, 2)->setPalette(TableWithEntry(2, 1, 2, 3), fpsOverrideBackup);
    // Frame 1 is painted at (1, 1) and frame 2 at (2, 2). The common box spans columns and rows 1
    // to 2, so both frames become 2 x 2 and stay aligned with each other. Alpha and the frame's
    // own palette must survive the crop.
    brush.trim();
    ASSERT_EQ(brush.width(), 2);
    ASSERT_EQ(brush.height(), 2);
    EXPECT_EQ(Colors(brush, 1), (std::vector<uint8_t>{1, T, T, T}));
    EXPECT_EQ(Colors(brush, 2), (std::vector<uint8_t>{T, T, T, 2}));
    EXPECT_EQ(PixelsOf(*brush.getFrame(fctAlpha, 2)), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(brush.getFrame(fctIndexedColor, 2)->getRgbTableEntry(2), (TRGBTableEntry{1, 2, 3, 0}));
}

TEST_F(BrushPixelOperationsTest, MirrorByDirection)
{
    TBitmapBrush brush;
    MakePicture(brush, 2, 2, {{1, 2, 3, 4}});
    // 0 swaps the rows and 1 the columns, while 2 changes nothing. The calls build on each other:
    // the last one mirrors {3, 4, 1, 2}.
    brush.mirror(2);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{1, 2, 3, 4}));
    brush.mirror(0);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{3, 4, 1, 2}));
    brush.mirror(1);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST_F(BrushPixelOperationsTest, ScaleRepeatsPixelsAndRemakesShapes)
{
    TBitmapBrush brush;
    std::vector<uint8_t> pixels(16);
    // Values start at 1 so that no pixel has the transparent index 0.
    for (int i = 0; i < 16; ++i)
        pixels[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    MakePicture(brush, 4, 4, {pixels}, true);
    brush.getFrame(fctIndexedColor, 1)->setPalette(TableWithEntry(3, 7, 7, 7), fpsOverrideBackup);
    // Doubling the size repeats each source pixel in a 2 x 2 block, so target (5, 2) comes from
    // source (2, 1), which holds 7.
    ASSERT_TRUE(brush.scale(8, 8));
    const TFrame& frame = *brush.getCurrentFrame(fctIndexedColor);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            ASSERT_EQ(frame.getPixel(x, y), pixels[static_cast<size_t>((y / 2) * 4 + x / 2)]) << x << "," << y;
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctAlpha), 255), 64);
    EXPECT_EQ(frame.getRgbTableEntry(3), (TRGBTableEntry{7, 7, 7, 0}));
    EXPECT_EQ(brush.unscaledSize(), (TPoint{4, 4}));
    // Columns 0, 2 and 5 of the 8-wide brush: trunc(x * 8 / 3).
    ASSERT_TRUE(brush.scale(3, 1));
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{1, 2, 3}));
    // A zero size is refused and leaves the brush as it was.
    EXPECT_FALSE(brush.scale(0, 4));
    EXPECT_EQ(brush.width(), 3);

    ASSERT_TRUE(brush.createCircle(4, 4));
    // The colour is changed between creating and scaling: index 6 in the result shows that the
    // oval was drawn anew and its old pixels were not stretched.
    FState.setForegroundDrawingColor(6);
    ASSERT_TRUE(brush.scale(6, 2));
    EXPECT_EQ(brush.brushType(), BtOval);
    EXPECT_EQ(brush.width(), 6);
    EXPECT_EQ(CountOf(*brush.getCurrentFrame(fctIndexedColor), 6), 12);
    EXPECT_EQ(brush.unscaledSize(), (TPoint{4, 4}));
}

TEST_F(BrushPixelOperationsTest, SingleColourChecksAndConversion)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 1, {{T, 1, 1}});
    // The check also changes the brush: with one painted colour it turns the type into BtText, and
    // with two it leaves BtPicture.
    brush.isSingleColored();
    EXPECT_EQ(brush.brushType(), BtText);

    MakePicture(brush, 3, 1, {{T, 1, 2}});
    brush.isSingleColored();
    EXPECT_EQ(brush.brushType(), BtPicture);
    // Painted pixels all become 255, while the transparent one keeps its index. A rectangle,
    // tested last, keeps its type.
    brush.turnSingleColored();
    EXPECT_EQ(brush.brushType(), BtText);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 255, 255}));

    ASSERT_TRUE(brush.createRectangle(2, 2));
    brush.turnSingleColored();
    EXPECT_EQ(brush.brushType(), BtRectangle);
}

TEST_F(BrushPixelOperationsTest, RecolouringThroughMapsTablesAndSwaps)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 1, {{T, 1, 2}, {2, 2, T}});
    TIntArray8 map{};
    // -1 leaves an index alone, so just 1 and 2 are replaced at first.
    map.fill(-1);
    map[1] = 10;
    map[2] = 20;
    const TRGBTable8 table = TableWithEntry(10, 1, 1, 1);
    brush.remapColors(map, table);
    EXPECT_EQ(Colors(brush, 1), (std::vector<uint8_t>{T, 10, 20}));
    EXPECT_EQ(Colors(brush, 2), (std::vector<uint8_t>{20, 20, T}));
    EXPECT_EQ(brush.transparentColor(), T);
    EXPECT_EQ(brush.getFrame(fctIndexedColor, 2)->getRgbTableEntry(10), (TRGBTableEntry{1, 1, 1, 0}));
    // When the transparent index itself is mapped, the brush's transparent colour has to follow,
    // or the background would turn into painted pixels.
    map[T] = 30;
    brush.remapColors(map, table);
    EXPECT_EQ(brush.transparentColor(), 30);

    // Frame 2 holds {20, 20, 30} by now. A swap of two indices that do not occur returns false.
    EXPECT_TRUE(brush.swapColors(30, 20));
    EXPECT_EQ(Colors(brush, 2), (std::vector<uint8_t>{30, 30, 20}));
    EXPECT_FALSE(brush.swapColors(100, 101));
}

TEST_F(BrushPixelOperationsTest, RemapToNewTableFindsNearestColours)
{
    TBitmapBrush brush;
    MakePicture(brush, 3, 1, {{T, 1, 2}});
    TRGBTable8 old{};
    old[1] = TRGBTableEntry{250, 0, 0, 0};
    old[2] = TRGBTableEntry{0, 0, 250, 0};
    brush.getCurrentFrame(fctIndexedColor)->setPalette(old, fpsOverrideBackup);
    TRGBTable8 target{};
    // All other entries are green, far from both brush colours, so just 7 and 8 can be nearest to
    // the reddish and the bluish one.
    for (TRGBTableEntry& entry : target)
        entry = TRGBTableEntry{0, 255, 0, 0};
    target[7] = TRGBTableEntry{255, 0, 0, 0};
    target[8] = TRGBTableEntry{0, 0, 255, 0};
    brush.remapColors(target);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 7, 8}));

    // Through a gradient: every colour goes to the palette index of the nearest slot.
    TGradient gradient(fctIndexedColor);
    gradient.setRange(40, 41);
    TRGBTable8 gradientTable{};
    gradientTable[40] = TRGBTableEntry{255, 0, 0, 0};
    gradientTable[41] = TRGBTableEntry{0, 0, 255, 0};
    // The gradient gets its range and then its colours from the table before the brush is matched
    // against it.
    gradient.update(gradientTable);
    brush.remapColors(gradient, gradientTable);
    EXPECT_EQ(Colors(brush), (std::vector<uint8_t>{T, 40, 41}));
    // The new table also becomes the frame's backup palette.
    EXPECT_EQ(brush.getCurrentFrame(fctIndexedColor)->getBackupRgbTablePtr()->at(40),
              (TRGBTableEntry{255, 0, 0, 0}));
}

} // namespace
