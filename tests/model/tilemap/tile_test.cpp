/*
 * Checks TTile, a colour frame with an optional alpha frame, by its hashing, comparing, reading
 * and placing of pixels in mirrored orientations. The smaller tests use tiles of a few pixels
 * whose expected bytes are written out by hand. CheckOrientedAccess instead works out the expected
 * result pixel by pixel, then runs placeData, compareData and updateData on the same tile, in that
 * order, because the last one overwrites it. Colour and alpha go through the same orientation and
 * position, so most tests with alpha check both planes.
 */
#include "model/tilemap/tile.h"

#include <gtest/gtest.h>

#include "base/boolean_map.h"
#include "base/crc32.h"
#include "support/frame_test_support.h"

namespace {

// A 3 x 2 tile whose pixels tell their position: 1 2 3 / 4 5 6.
std::unique_ptr<TTile> CountingTile(bool alpha = false)
{
    auto tile = std::make_unique<TTile>(3, 2, alpha);
    FillFrame(*tile->colorFrame(), 3, 2, {1, 2, 3, 4, 5, 6});
    // Each alpha value is ten times the colour at the same place, so an expected list shows which
    // plane a byte came from.
    if (alpha)
        FillFrame(*tile->alphaFrame(), 3, 2, {10, 20, 30, 40, 50, 60});
    return tile;
}

TEST(TileOrientation, TravelsAsOneWordWithMirrorXInTheLowByte)
{
    EXPECT_EQ(TileOrientation(true, false).toWord(), 0x0001);
    EXPECT_EQ(TileOrientation(false, true).toWord(), 0x0100);
    // A byte counts as set when it is not zero: the high byte here is 3, and the result still
    // equals plain mirror X and Y.
    EXPECT_EQ(TTileOrientation::fromWord(0x0301), TileOrientation(true, true));
    EXPECT_FALSE(TTileOrientation::fromWord(0).isUsed());
}

TEST(Tile, NewTileHasUncomputedHashesAndZeroPixels)
{
    TTile tile(4, 3, true);
    EXPECT_EQ(tile.getWidth(), 4);
    EXPECT_EQ(tile.getHeight(), 3);
    EXPECT_TRUE(tile.isAlphaEnabled());
    EXPECT_EQ(CountOf(*tile.colorFrame(), 0), 12);
    EXPECT_TRUE(tile.isEmpty(0));
    EXPECT_TRUE(tile.isEmpty(7)); // alpha decides, whatever the indexes
    TTile plain(2, 2, false);
    EXPECT_TRUE(plain.isEmpty(0));
    // Without alpha a tile is empty only for the index that fills it, here 0. An index outside 0
    // to 255 matches nothing: cut down to a byte, 256 would become 0 and wrongly match.
    EXPECT_FALSE(plain.isEmpty(1));
    EXPECT_FALSE(plain.isEmpty(-1));
    EXPECT_FALSE(plain.isEmpty(256));
}

TEST(Tile, HashIsCrcOfOrientedRowStream)
{
    TTile tile(2, 1, false);
    FillFrame(*tile.colorFrame(), 2, 1, {1, 2});
    const uint8_t mirrored[] = {2, 1};
    EXPECT_EQ(static_cast<uint32_t>(tile.getHash(TileOrientation(true, false))), CalculateCrc32(mirrored, 2));

    // With alpha every colour row is followed by its alpha row; mirror Y reads rows bottom up.
    auto withAlphaPtr = CountingTile(true);
    TTile& withAlpha = *withAlphaPtr;
    // Mirror Y puts the bottom row first and mirror X reverses it, so 4 5 6 becomes 6 5 4,
    // followed by its alpha 60 50 40; the top row and its alpha come after.
    const uint8_t stream[] = {6, 5, 4, 60, 50, 40, 3, 2, 1, 30, 20, 10};
    EXPECT_EQ(static_cast<uint32_t>(withAlpha.getHash(TileOrientation(true, true))),
              CalculateCrc32(stream, sizeof stream));
}

TEST(Tile, PixelChangesDropCachedHashesAndDuplicateFlag)
{
    auto tilePtr = CountingTile();
    TTile& tile = *tilePtr;
    const int32_t before = tile.getHash();
    // The hash has just been computed and the flag is set, so both hold old state that setData has
    // to drop. A stale hash would make the changed tile pass for the old one.
    tile.setDuplicateFlagValid(true);
    TFrame source;
    FillFrame(source, 3, 2, {9, 9, 9, 9, 9, 9});
    tile.setData(source, nullptr, TPoint{0, 0});
    EXPECT_FALSE(tile.duplicateFlagValid());
    EXPECT_NE(tile.getHash(), before);
    const uint8_t nines[] = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(static_cast<uint32_t>(tile.getHash()), CalculateCrc32(nines, 6));
}

TEST(Tile, SymmetricTileMatchesItselfMirrored)
{
    TTile tile(3, 1, false);
    // The row reads the same from both ends, so mirror X yields the same byte stream and the same
    // hash.
    FillFrame(*tile.colorFrame(), 3, 1, {4, 8, 4});
    EXPECT_EQ(tile.getHash(), tile.getHash(TileOrientation(true, false)));
    EXPECT_TRUE(tile.matches(tile, TileOrientation(true, false)));
}

TEST(Tile, MatchesAnotherTileShowingItInAnOrientation)
{
    auto tilePtr = CountingTile(true);
    TTile& tile = *tilePtr;
    TTile other(tile);
    // The copy now holds 4 5 6 / 1 2 3. Its six pixels differ from one another, so only mirror Y
    // leads back to the first tile.
    other.applyOrientation(TileOrientation(false, true));
    EXPECT_TRUE(tile.matches(other, TileOrientation(false, true)));
    EXPECT_FALSE(tile.matches(other));
    EXPECT_FALSE(tile.matches(other, TileOrientation(true, false)));
}

TEST(Tile, PlaceThenDetermineOrientationFindsEachOrientation)
{
    auto tilePtr = CountingTile(true);
    TTile& tile = *tilePtr;
    for (const TTileOrientation& orientation : TileOrientationsInSearchOrder) {
        TFrame colors;
        TFrame alpha;
        colors.resize(6, 5);
        alpha.resize(6, 5);
        // The block covers columns 2 to 4 and rows 1 to 2 of the frame, away from its origin, so
        // mixing up tile and frame coordinates would show. As the tile's pixels are all different,
        // only one orientation can be found.
        tile.placeData(colors, &alpha, TPoint{2, 1}, orientation, nullptr);
        TTileOrientation found;
        ASSERT_TRUE(tile.determineOrientation(colors, &alpha, TPoint{2, 1}, found));
        EXPECT_EQ(found, orientation);
        EXPECT_TRUE(tile.compareData(colors, &alpha, TPoint{2, 1}, orientation));

        // Reading the block back in that orientation gives the tile's own pixels.
        TTile readBack(3, 2, true);
        readBack.updateData(colors, &alpha, TPoint{2, 1}, orientation);
        EXPECT_EQ(PixelsOf(*readBack.colorFrame()), PixelsOf(*tile.colorFrame()));
        EXPECT_EQ(PixelsOf(*readBack.alphaFrame()), PixelsOf(*tile.alphaFrame()));
    }
}

TEST(Tile, DetermineOrientationPrefersNoMirroringAndReportsFailure)
{
    TTile symmetric(2, 1, false);
    FillFrame(*symmetric.colorFrame(), 2, 1, {5, 5});
    TFrame frame;
    FillFrame(frame, 2, 1, {5, 5});
    // Two equal pixels fit every mirroring. Starting from both mirrors set proves that the search
    // wrote the unmirrored answer itself.
    TTileOrientation found = TileOrientation(true, true);
    ASSERT_TRUE(symmetric.determineOrientation(frame, nullptr, TPoint{0, 0}, found));
    EXPECT_FALSE(found.isUsed());

    FillFrame(frame, 2, 1, {5, 6});
    found.reset();
    EXPECT_FALSE(symmetric.determineOrientation(frame, nullptr, TPoint{0, 0}, found));
    // A failed search still leaves a value in found, so callers must test the result before they
    // use the orientation.
    EXPECT_EQ(found, TileOrientation(true, true));
}

TEST(Tile, CompareDataRefusesBlocksOutsideTheFrame)
{
    TTile tile(2, 2, false);
    TFrame frame;
    frame.resize(3, 3);
    // Tile and frame are both all zeros, so only the position decides. At (1, 1) the 2 x 2 block
    // ends exactly at the 3 x 3 frame's edge.
    EXPECT_TRUE(tile.compareData(frame, nullptr, TPoint{1, 1}, {}));
    EXPECT_FALSE(tile.compareData(frame, nullptr, TPoint{2, 2}, {}));
    EXPECT_FALSE(tile.compareData(frame, nullptr, TPoint{-1, 0}, {}));
    // The largest int32_t plus the tile width overflows, so the bounds check must not rest on that
    // sum.
    EXPECT_FALSE(tile.compareData(frame, nullptr, TPoint{2147483647, 0}, {}));
}

TEST(Tile, UpdateDataReportsWhetherAnyRowChanged)
{
    auto tilePtr = CountingTile();
    TTile& tile = *tilePtr;
    TFrame frame;
    frame.resize(3, 2);
    // Placing the tile first makes the frame equal to it, so the first update finds nothing to
    // change and returns false.
    tile.placeData(frame, nullptr, TPoint{0, 0});
    EXPECT_FALSE(tile.updateData(frame, nullptr, TPoint{0, 0}, {}));
    frame.setPixel(1, 1, 99);
    EXPECT_TRUE(tile.updateData(frame, nullptr, TPoint{0, 0}, {}));
    EXPECT_EQ(tile.colorFrame()->getPixel(1, 1), 99);
}

TEST(Tile, MaskedWritesTouchOnlyMaskedPixels)
{
    TFrame source;
    FillFrame(source, 4, 4, std::vector<uint8_t>(16, 7));
    TBooleanMap nothing;
    nothing.resize(4, 4, false);
    nothing.clear();
    auto tilePtr = CountingTile();
    TTile& tile = *tilePtr;
    tile.setData(source, nullptr, TPoint{1, 1}, nothing);
    EXPECT_EQ(PixelsOf(*tile.colorFrame()), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));

    // The mask is in frame coordinates: (2, 1) is the block's second pixel.
    TBooleanMap one;
    one.resize(4, 4, false);
    one.clear();
    one.setValue(2, 1);
    tile.setData(source, nullptr, TPoint{1, 1}, one);
    EXPECT_EQ(PixelsOf(*tile.colorFrame()), (std::vector<uint8_t>{1, 7, 3, 4, 5, 6}));

    // Mirrored X, the block's first column shows the tile's last one.
    auto maskedPtr = CountingTile();
    TTile& masked = *maskedPtr;
    TBooleanMap firstColumn;
    firstColumn.resize(4, 4, false);
    firstColumn.clear();
    // Frame column 1 is block column 0, which mirror X maps to tile column 3 - 1 - 0 = 2. So the
    // tile's 3 and 6 become 7.
    firstColumn.setValue(1, 1);
    firstColumn.setValue(1, 2);
    masked.updateData(source, nullptr, TPoint{1, 1}, TileOrientation(true, false), firstColumn);
    EXPECT_EQ(PixelsOf(*masked.colorFrame()), (std::vector<uint8_t>{1, 2, 7, 4, 5, 7}));
}

TEST(Tile, PlaceDataTurnsTheTileMaskWithTheTile)
{
    auto tilePtr = CountingTile();
    TTile& tile = *tilePtr;
    TBooleanMap topLeft;
    topLeft.resize(3, 2, false);
    topLeft.clear();
    topLeft.setValue(0, 0);
    TFrame frame;
    frame.resize(3, 2);
    // This mask is in tile coordinates, unlike the frame masks of setData and updateData, so it
    // has to be mirrored together with the pixels.
    tile.placeData(frame, nullptr, TPoint{0, 0}, TileOrientation(true, true), &topLeft);
    // Tile pixel (0, 0) shows at the bottom right and is the only one written.
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
}

TEST(Tile, PlaceDataClipsToTheFrame)
{
    auto tilePtr = CountingTile();
    TTile& tile = *tilePtr;
    TFrame frame;
    frame.resize(2, 2);
    // The block spans columns -1 to 1 and rows 1 to 2. Only frame row 1 is hit, and tile column 0
    // falls off the left, which leaves 2 and 3.
    tile.placeData(frame, nullptr, TPoint{-1, 1});
    EXPECT_EQ(PixelsOf(frame), (std::vector<uint8_t>{0, 0, 2, 3}));
}

// Reading a block back into a tile, placing a tile and comparing it, against
// a pixel-by-pixel model: the tile pixel that block pixel (bx, by) shows is
// (mirror X ? w - 1 - bx : bx, mirror Y ? h - 1 - by : by). An 11 x 7 frame
// and its alpha tell their positions; the mask marks every third pixel.
void CheckOrientedAccess(int32_t w, int32_t h, const TTileOrientation& orientation, const TPoint& position,
                         bool masked)
{
    SCOPED_TRACE(testing::Message() << w << "x" << h << " mirror " << orientation.mirrorX << orientation.mirrorY
                                    << " at " << position.x << "," << position.y << " masked " << masked);
    TFrame colors;
    TFrame alpha;
    colors.resize(11, 7);
    alpha.resize(11, 7);
    TBooleanMap mask;
    mask.resize(11, 7, false);
    mask.clear();
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 11; ++x) {
            // Value ranges are kept apart: frame colours run from 100 to 176 and frame alpha from
            // 179 to 255, while the tiles stay at 1 to 16 and 50 to 65. A pixel copied from the
            // wrong place or plane cannot match by chance.
            colors.setPixel(x, y, static_cast<uint8_t>(100 + y * 11 + x));
            alpha.setPixel(x, y, static_cast<uint8_t>(255 - y * 11 - x));
            // The marked column moves with the row (0, then 1, then 2), so a mask read with the
            // wrong mirroring gives a different result.
            if ((x + 2 * y) % 3 == 0)
                mask.setValue(x, y);
        }
    auto tileColor = [w](int32_t x, int32_t y) { return static_cast<uint8_t>(1 + y * w + x); };
    auto tileAlpha = [w](int32_t x, int32_t y) { return static_cast<uint8_t>(50 + y * w + x); };
    TTile tile(w, h, true);
    // The expected pixels start as the tile's own, because those cut off by the frame or left out
    // by the mask must keep their values.
    std::vector<uint8_t> expectedColor(static_cast<size_t>(w * h));
    std::vector<uint8_t> expectedAlpha(expectedColor.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            tile.colorFrame()->setPixel(x, y, tileColor(x, y));
            tile.alphaFrame()->setPixel(x, y, tileAlpha(x, y));
            expectedColor[static_cast<size_t>(y * w + x)] = tileColor(x, y);
            expectedAlpha[static_cast<size_t>(y * w + x)] = tileAlpha(x, y);
        }
    std::vector<uint8_t> expectedPlaced(11 * 7, 0);
    for (int32_t by = 0; by < h; ++by)
        for (int32_t bx = 0; bx < w; ++bx) {
            const int32_t fx = position.x + bx;
            const int32_t fy = position.y + by;
            const int32_t tx = orientation.mirrorX ? w - 1 - bx : bx;
            const int32_t ty = orientation.mirrorY ? h - 1 - by : by;
            if (fx < 0 || fy < 0 || fx >= 11 || fy >= 7)
                continue;
            // Recorded before the mask test, since placeData is called without a mask below; the
            // mask limits only the reading back.
            expectedPlaced[static_cast<size_t>(fy * 11 + fx)] = tileColor(tx, ty);
            if (masked && !mask.getValue(fx, fy))
                continue;
            expectedColor[static_cast<size_t>(ty * w + tx)] = colors.getPixel(fx, fy);
            expectedAlpha[static_cast<size_t>(ty * w + tx)] = alpha.getPixel(fx, fy);
        }

    TFrame placedColors;
    TFrame placedAlpha;
    placedColors.resize(11, 7);
    placedAlpha.resize(11, 7);
    tile.placeData(placedColors, &placedAlpha, position, orientation, nullptr);
    EXPECT_EQ(PixelsOf(placedColors), expectedPlaced);
    // Only a block wholly inside the frame can show the tile.
    const bool inside = position.x >= 0 && position.y >= 0 && position.x + w <= 11 && position.y + h <= 7;
    EXPECT_EQ(tile.compareData(placedColors, &placedAlpha, position, orientation), inside);
    if (inside) {
        // All tile colours differ, so flipping mirror X alone must break the match.
        const TTileOrientation otherX{!orientation.mirrorX, orientation.mirrorY};
        EXPECT_FALSE(tile.compareData(placedColors, &placedAlpha, position, otherX));
        // The colours still match here. The tile's alpha is at least 50, so a single 0 proves that
        // alpha is compared too.
        placedAlpha.setPixel(position.x + w - 1, position.y, 0);
        EXPECT_FALSE(tile.compareData(placedColors, &placedAlpha, position, orientation));
    }

    if (masked) {
        tile.updateData(colors, &alpha, position, orientation, mask);
    } else {
        // Worked out before the call, which overwrites the tile. One visible pixel is enough for a
        // change: a 5 x 3 tile at (-4, 6) shows only frame pixel (0, 6).
        const bool changes =
            PixelsOf(*tile.colorFrame()) != expectedColor || PixelsOf(*tile.alphaFrame()) != expectedAlpha;
        EXPECT_EQ(tile.updateData(colors, &alpha, position, orientation), changes);
        // Read again: nothing changes any more.
        TTile again(tile);
        EXPECT_FALSE(again.updateData(colors, &alpha, position, orientation));
    }
    EXPECT_EQ(PixelsOf(*tile.colorFrame()), expectedColor);
    EXPECT_EQ(PixelsOf(*tile.alphaFrame()), expectedAlpha);
}

// In every orientation, wholly inside and cut at each edge of the frame, with
// and without a mask, for a tile a word wide and one of another width.
TEST(Tile, OrientedReadsPlacementsAndComparisonsFollowThePixelModel)
{
    // Position (3, 2) lies inside, and there the 8 wide tile ends exactly at the right edge, 3 + 8
    // = 11. (-2, -1) cuts left and top, (8, 5) cuts the right and, for the 5 x 3 tile, the bottom,
    // and (-4, 6) cuts left and bottom.
    for (const auto& [w, h] : {std::pair{5, 3}, std::pair{8, 2}})
        for (const TTileOrientation& orientation : TileOrientationsInSearchOrder)
            for (const TPoint& position : {TPoint{3, 2}, TPoint{-2, -1}, TPoint{8, 5}, TPoint{-4, 6}})
                for (const bool masked : {false, true})
                    CheckOrientedAccess(w, h, orientation, position, masked);
}

TEST(Tile, AssignCopiesPixelsTablesAndCode)
{
    auto tilePtr = CountingTile(true);
    TTile& tile = *tilePtr;
    tile.colorFrame()->setPalette(TableWithEntry(3, 1, 2, 3), fpsOverrideBackup);
    tile.setCode(77);
    TTile copy(tile);
    EXPECT_EQ(copy.code(), 77);
    EXPECT_EQ(PixelsOf(*copy.colorFrame()), PixelsOf(*tile.colorFrame()));
    EXPECT_EQ(PixelsOf(*copy.alphaFrame()), PixelsOf(*tile.alphaFrame()));
    EXPECT_EQ(copy.colorFrame()->getRgbTableEntry(3), (TRGBTableEntry{1, 2, 3, 0}));
    EXPECT_EQ(copy.getHash(), tile.getHash());
}

TEST(Tile, RotateSwapsSizeForQuarterTurns)
{
    TTile tile(16, 8, true);
    tile.rotate(rm90);
    EXPECT_EQ(tile.getWidth(), 8);
    EXPECT_EQ(tile.getHeight(), 16);
    // The alpha frame has to turn with the colours, or the two planes would no longer have the
    // same size.
    EXPECT_EQ(tile.alphaFrame()->width(), 8);
    tile.rotate(rm180);
    EXPECT_EQ(tile.getWidth(), 8);

    auto countingPtr = CountingTile();
    TTile& counting = *countingPtr;
    counting.rotate(rm180);
    EXPECT_EQ(PixelsOf(*counting.colorFrame()), (std::vector<uint8_t>{6, 5, 4, 3, 2, 1}));
}

TEST(Tile, FillMaskMarksPaintedPixels)
{
    TTile tile(3, 1, false);
    FillFrame(*tile.colorFrame(), 3, 1, {0, 4, 0});
    TBooleanMap mask;
    // The mask comes in without a size; fillMask gives it the tile's and marks the pixels that
    // differ from index 0.
    tile.fillMask(0, mask);
    ASSERT_EQ(mask.getWidth(), 3);
    EXPECT_FALSE(mask.getValue(0, 0));
    EXPECT_TRUE(mask.getValue(1, 0));

    TTile alpha(3, 1, true);
    FillFrame(*alpha.alphaFrame(), 3, 1, {0, 0, 9});
    // The colours are all 0 here, so the mark at pixel 2 can only come from its alpha value 9.
    alpha.fillMask(0, mask);
    EXPECT_TRUE(mask.getValue(0, 0) == false && mask.getValue(2, 0));
}

} // namespace
