/*
 * Exercises TTileLibrary, an indexed list of tiles in which tile 0 is the empty tile that
 * initialize creates. The tests turn short pixel lists into tiles and frames, store them in a
 * library and search it again; a search answers with a TTileReference, a tile index plus a
 * mirroring orientation. The first added tile therefore has index 1 in the expectations. Mirror
 * permissions are state of the library, so the result of a search depends on the permissions set
 * before it. Later tests reduce whole libraries to lists of fill values to check importing,
 * copying and merging.
 */
#include "model/tilemap/tile_library.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/boolean_map.h"
#include "support/frame_test_support.h"

namespace {

// A 2 x 2 tile holding `pixels` row by row; with alpha values when given.
std::unique_ptr<TTile> MakeTile(const std::vector<uint8_t>& pixels, const std::vector<uint8_t>& alpha = {})
{
    // An empty `alpha` list makes a tile without an alpha frame, which is why alphaFrame() is
    // touched further down only when values were given.
    auto tile = std::make_unique<TTile>(2, 2, !alpha.empty());
    FillFrame(*tile->colorFrame(), 2, 2, pixels);
    if (!alpha.empty())
        FillFrame(*tile->alphaFrame(), 2, 2, alpha);
    // The pixels were written straight into the frames, so hashes taken before that would no
    // longer fit them. The reset has to follow the last write.
    tile->resetHashes();
    return tile;
}

// `pixels` may hold fewer than width * height values: the tests count on the rest being 0, down to
// an empty list for an all-0 frame.
std::unique_ptr<TFrame> MakeFrame(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    auto frame = std::make_unique<TFrame>();
    FillFrame(*frame, width, height, pixels);
    return frame;
}

// A library of 2 x 2 tiles without alpha: tile 0 empty, then the given tiles.
class TileLibraryTest : public ::testing::Test
{
protected:
    // Can be called again within a test: initialize starts a new list, so the first given tile
    // gets index 1 each time. It returns void because ASSERT_TRUE can leave a function only that
    // way.
    void build(const std::vector<std::vector<uint8_t>>& tiles)
    {
        library.initialize(2, 2, false);
        for (const auto& pixels : tiles)
            ASSERT_TRUE(library.addTile(MakeTile(pixels)));
    }
    // Searches for a 2 x 2 block at the frame's origin with the default index range. The alpha
    // argument is null because build makes a library without alpha; passing a frame there would
    // prevent a match.
    TTileReference findBlock(const std::vector<uint8_t>& pixels)
    {
        auto frame = MakeFrame(2, 2, pixels);
        return library.findMatchingTile(*frame, nullptr, TPoint{0, 0});
    }

    TTileLibrary library;
};

// Compared as a whole reference, index and orientation together, wherever a search must fail.
const TTileReference NotFound = TTileReference::notFound();

TEST(TileLibrary, CreatedEmptyAndUsableAfterInitialize)
{
    TTileLibrary library;
    EXPECT_EQ(library.getTileCount(), 0);
    EXPECT_EQ(library.getTileWidth(), 8);
    EXPECT_EQ(library.getTileHeight(), 8);
    EXPECT_FALSE(library.getIsAlphaEnabled());
    // The refresh flag is set from the start, before any tile exists; markAmbiguousTiles clears it
    // in the tests below.
    EXPECT_TRUE(library.ambiguousTileRefreshRequired());
    // What needs tile 0 answers harmlessly before initialize.
    EXPECT_EQ(library.getEmptyTile(), nullptr);
    EXPECT_EQ(library.createEmptyTile(), nullptr);
    EXPECT_EQ(library.getBackgroundColor(), 0);
    library.setBackgroundColor(4);
    TFrame frame;
    // The frame and the map get the default tile size of 8 x 8, so the block at the origin fits
    // and the missing tile 0 is what remains to make both searches fail.
    frame.resize(8, 8);
    TBooleanMap changes;
    changes.resize(8, 8, false);
    EXPECT_EQ(library.findMatchingTile(frame, nullptr, changes, TPoint{0, 0}), NotFound);
    EXPECT_EQ(library.findMatchingTile(frame, nullptr, TPoint{0, 0}), NotFound);

    // Initializing creates tile 0 in the requested size. At 3 x 2 it has six pixels, all 0 in the
    // colour frame and in the alpha frame.
    library.initialize(3, 2, true);
    ASSERT_EQ(library.getTileCount(), 1);
    const TTile* empty = library.getEmptyTile();
    EXPECT_EQ(empty->getWidth(), 3);
    EXPECT_EQ(empty->getHeight(), 2);
    ASSERT_NE(empty->alphaFrame(), nullptr);
    EXPECT_EQ(CountOf(*empty->colorFrame(), 0), 6);
    EXPECT_EQ(CountOf(*empty->alphaFrame(), 0), 6);
    // The caller gets a tile of its own with equal content, so changing the copy leaves the
    // library's tile 0 alone.
    auto copy = library.createEmptyTile();
    EXPECT_NE(copy.get(), empty);
    EXPECT_TRUE(copy->matches(*library.getEmptyTile()));

    auto shared = TTileLibrary::create();
    shared->initialize(8, 8, false);
    EXPECT_EQ(shared->getTileCount(), 1);
}

TEST_F(TileLibraryTest, BlockMatchPrefersLowestIndexThenOrientationOrder)
{
    // Tile 3 is the block mirrored left to right, tile 5 the block itself.
    build({{9, 9, 9, 9}, {8, 8, 8, 8}, {2, 1, 4, 3}, {7, 7, 7, 7}, {1, 2, 3, 4}});
    EXPECT_EQ(findBlock({1, 2, 3, 4}), (TTileReference{5, {}}));
    library.setAllowMirrorX(true);
    // The index is compared before the orientation: tile 3 needs mirroring but still wins over
    // tile 5, which shows the block unchanged.
    EXPECT_EQ(findBlock({1, 2, 3, 4}), (TTileReference{3, TileOrientation(true, false)}));

    // Top-bottom and half-turn matches need their own permissions.
    EXPECT_EQ(findBlock({4, 3, 2, 1}), NotFound);
    library.setAllowMirrorY(true);
    // Tile 3 is 2 1 / 4 3, and swapping its rows gives 4 3 / 2 1. Tile 5 turned by half would give
    // the same pixels but has the higher index.
    EXPECT_EQ(findBlock({4, 3, 2, 1}), (TTileReference{3, TileOrientation(false, true)}));
    // Needs both permissions at once: reversing both the columns and the rows of 2 1 / 4 3 gives 3
    // 4 / 1 2. Tile 5 mirrored top to bottom would fit too, but comes later.
    EXPECT_EQ(findBlock({3, 4, 1, 2}), (TTileReference{3, TileOrientation(true, true)}));
    EXPECT_EQ(findBlock({5, 5, 5, 5}), NotFound);
}

TEST_F(TileLibraryTest, SymmetricTileMatchesAsMirrorXBeforeMirrorY)
{
    // 1 2 / 2 1 looks the same mirrored either way: mirror X is tried first.
    build({{1, 2, 2, 1}});
    library.setAllowMirrorX(true);
    library.setAllowMirrorY(true);
    // Either mirroring of 1 2 / 2 1 gives 2 1 / 1 2, so the returned orientation shows which one
    // is tried first.
    EXPECT_EQ(findBlock({2, 1, 1, 2}), (TTileReference{1, TileOrientation(true, false)}));
    // 1 1 / 2 2 is its own left-right mirror, so only mirror Y turns it over.
    build({{1, 1, 2, 2}});
    // Both permissions are set again after the second build, so the result does not depend on
    // whether initialize keeps them.
    library.setAllowMirrorX(true);
    library.setAllowMirrorY(true);
    // A half turn of 1 1 / 2 2 gives 2 2 / 1 1 as well. The expected orientation thus also shows
    // that mirror Y is tried before both mirrors together.
    EXPECT_EQ(findBlock({2, 2, 1, 1}), (TTileReference{1, TileOrientation(false, true)}));
}

TEST_F(TileLibraryTest, BlockMatchRangeAndPosition)
{
    // Tiles 1 and 3 are equal on purpose: which of them is returned tells where the search began.
    build({{1, 1, 1, 1}, {2, 2, 2, 2}, {1, 1, 1, 1}});
    // 4 x 2 frame: left block all 1, right block all 2.
    auto frame = MakeFrame(4, 2, {1, 1, 2, 2, 1, 1, 2, 2});
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{2, 0}).tileIndex, 2);
    // The two numbers are the first and last index, both included. Starting at 2 passes over tile
    // 1, so its twin at 3 is found.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{0, 0}, 2, 3).tileIndex, 3);
    // The range 2 to 2 holds just the tile filled with 2, which does not fit the left block of 1s.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{0, 0}, 2, 2), NotFound);
    // Out-of-range bounds widen to the whole library.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{0, 0}, 99, -1).tileIndex, 1);
    // A negative start and an end past the last tile act like the full range 0 to 3, so the lowest
    // match, tile 1, comes back.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{0, 0}, -5, 99).tileIndex, 1);
    // A block reaching beyond the frame never matches.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{3, 0}), NotFound);
    // At x = 3 the block would need column 4 of a frame with columns 0 to 3; at y = -1 it would
    // start above the first row.
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, TPoint{0, -1}), NotFound);
    // The empty tile matches an empty block.
    auto blank = MakeFrame(2, 2, {});
    EXPECT_EQ(library.findMatchingTile(*blank, nullptr, TPoint{0, 0}), (TTileReference{0, {}}));

    // The frame is cut into cells of the tile size, and the lowest matching index of each cell is
    // returned. Tile 3 equals tile 1 and so does not appear.
    EXPECT_EQ(library.findFirstMatchingTileIndices(*frame, nullptr), (TIntegerArray{1, 2}));
    auto mixed = MakeFrame(5, 3, {2, 2, 5, 5, 0, 2, 2, 5, 5, 0});
    // In the 5 x 3 frame, column 4 and row 2 do not fill a cell and are left out. Of the two whole
    // cells, the one filled with 2 gives tile 2; the one filled with 5 matches nothing and adds no
    // entry.
    EXPECT_EQ(library.findFirstMatchingTileIndices(*mixed, nullptr), (TIntegerArray{2}));
}

TEST(TileLibrary, BlockMatchNeedsAlphaExactlyWhenTheLibraryHasIt)
{
    TTileLibrary plain;
    plain.initialize(2, 2, false);
    auto colors = MakeFrame(2, 2, {});
    auto alpha = MakeFrame(2, 2, {});
    // The colours alone would match the empty tile, so it is the unwanted alpha frame that makes
    // this search fail, as the next line confirms.
    EXPECT_EQ(plain.findMatchingTile(*colors, alpha.get(), TPoint{0, 0}), NotFound);
    EXPECT_EQ(plain.findMatchingTile(*colors, nullptr, TPoint{0, 0}).tileIndex, 0);

    TTileLibrary withAlpha;
    withAlpha.initialize(2, 2, true);
    ASSERT_TRUE(withAlpha.addTile(MakeTile({1, 2, 3, 4}, {255, 255, 255, 0})));
    // The reverse case: the colours equal those of tile 0, but a library with alpha finds nothing
    // when no alpha frame is passed.
    EXPECT_EQ(withAlpha.findMatchingTile(*colors, nullptr, TPoint{0, 0}), NotFound);
    auto tileColors = MakeFrame(2, 2, {1, 2, 3, 4});
    auto tileAlpha = MakeFrame(2, 2, {255, 255, 255, 0});
    EXPECT_EQ(withAlpha.findMatchingTile(*tileColors, tileAlpha.get(), TPoint{0, 0}).tileIndex, 1);
    // Same colours, other alpha: the alpha rows decide.
    auto otherAlpha = MakeFrame(2, 2, {255, 255, 255, 255});
    // Only the last pixel differs, 255 in the block against 0 in tile 1, and that is enough to
    // refuse the match.
    EXPECT_EQ(withAlpha.findMatchingTile(*tileColors, otherAlpha.get(), TPoint{0, 0}), NotFound);
}

// Searching with a tile uses the same first and last index as searching with a block, but a start
// of -1 means tile 1 here, which leaves the empty tile out.
TEST_F(TileLibraryTest, TileMatchSkipsEmptyTileOnlyForMinusOneAndSkipsItself)
{
    build({{1, 2, 3, 4}, {1, 2, 3, 4}});
    auto blank = MakeTile({0, 0, 0, 0});
    EXPECT_EQ(library.findMatchingTile(*blank, -1, -1), NotFound);
    // A start of 0 names the empty tile explicitly, so it takes part in the search. The default
    // range used next includes it as well.
    EXPECT_EQ(library.findMatchingTile(*blank, 0, -1).tileIndex, 0);
    EXPECT_EQ(library.findMatchingTile(*blank).tileIndex, 0);

    // A library tile is never found as its own match.
    TTile& first = *library.getTile(1);
    // Tiles 1 and 2 have equal pixels, so the answer 2 shows that the searched tile is passed over
    // because it is the same object, not because its content differs.
    EXPECT_EQ(library.findMatchingTile(first, -1, -1).tileIndex, 2);
    EXPECT_EQ(library.findMatchingTile(first, 1, 1), NotFound);
    // A range whose end lies before its start finds nothing, although both bounds are valid
    // indices.
    EXPECT_EQ(library.findMatchingTile(first, 2, 1), NotFound);
    EXPECT_EQ(library.findMatchingTile(first, 1, 99).tileIndex, 2);

    library.setAllowMirrorX(true);
    auto mirrored = MakeTile({2, 1, 4, 3});
    // 2 1 / 4 3 is tile 1 mirrored left to right. Tile 2 would fit in the same way, and the lower
    // index wins.
    EXPECT_EQ(library.findMatchingTile(*mirrored), (TTileReference{1, TileOrientation(true, false)}));
}

TEST_F(TileLibraryTest, AllMatchingIndicesAscendWithoutEmptyTileOrItself)
{
    build({{1, 2, 3, 4}, {5, 5, 5, 5}, {2, 1, 4, 3}, {1, 2, 3, 4}, {0, 0, 0, 0}});
    // Without mirroring, tile 4 is the one other tile with the same pixels; tile 3 joins the list
    // once mirror X is allowed.
    EXPECT_EQ(library.findAllMatchingTileIndices(*library.getTile(1)), (TIntegerArray{4}));
    library.setAllowMirrorX(true);
    EXPECT_EQ(library.findAllMatchingTileIndices(*library.getTile(1)), (TIntegerArray{3, 4}));
    auto probe = MakeTile({1, 2, 3, 4});
    // The probe has the pixels of tile 1 but is not in the library, so tile 1 is listed this time.
    EXPECT_EQ(library.findAllMatchingTileIndices(*probe), (TIntegerArray{1, 3, 4}));
    auto blank = MakeTile({0, 0, 0, 0});
    // Tile 5 is an ordinary tile that happens to be blank and is reported; tile 0 has the same
    // pixels and is left out.
    EXPECT_EQ(library.findAllMatchingTileIndices(*blank), (TIntegerArray{5}));
}

TEST_F(TileLibraryTest, ChangesMapMatchTakesUnmarkedPixelsFromTheEmptyTile)
{
    build({{7, 0, 0, 0}, {7, 7, 7, 7}});
    auto frame = MakeFrame(2, 2, {7, 7, 7, 7});
    TBooleanMap changes;
    changes.resize(2, 2, false);
    // With one marked pixel the block searched for is 7 0 / 0 0: the 7 comes from the frame, the
    // three 0s from the empty tile. That is tile 1, although the frame itself is all 7.
    changes.setValue(0, 0);
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, changes, TPoint{0, 0}).tileIndex, 1);
    // Once each pixel is marked, the frame's own content counts in full and tile 2 matches.
    changes.fill();
    EXPECT_EQ(library.findMatchingTile(*frame, nullptr, changes, TPoint{0, 0}).tileIndex, 2);
}

// The limit counts tile 0 as well. Tiles of one pixel keep filling a library to its limit cheap.
TEST(TileLibrary, AddingStopsAt16384Tiles)
{
    TTileLibrary library;
    library.initialize(1, 1, false);
    auto frame = MakeFrame(1, 1, {3});
    // Stops one short of the limit, at 16383 tiles, so that the next addTile is the last one to
    // succeed.
    while (library.getTileCount() < ITileLibrary::MaxTileCount - 1)
        ASSERT_TRUE(library.addTile(*frame, nullptr, TPoint{0, 0}));
    EXPECT_TRUE(library.addTile(TTile(1, 1, false)));
    EXPECT_EQ(library.getTileCount(), 16384);
    // Each way of adding is tried on the full library: from a frame, as a copy, as an owned tile
    // and by inserting. Index 1 is a valid place, so the insertion fails because of the count.
    EXPECT_FALSE(library.addTile(*frame, nullptr, TPoint{0, 0}));
    EXPECT_FALSE(library.addTile(TTile(1, 1, false)));
    EXPECT_FALSE(library.addTile(std::make_unique<TTile>(1, 1, false)));
    EXPECT_FALSE(library.insertTile(1, std::make_unique<TTile>(1, 1, false)));
    EXPECT_EQ(library.getTileCount(), 16384);

    // Cutting an image into tiles and taking in another library stop there too.
    auto image = MakeFrame(130, 130, {});
    // 130 * 130 gives 16900 one-pixel cells, more than fit. They are filled with 1 because empty
    // cells at the end of an image would be dropped when no tile count is given.
    image->fill(1);
    auto cut = TTileLibrary::create();
    cut->initialize(1, 1, false);
    cut->createTilesFromFrames(*image, nullptr, -1);
    EXPECT_EQ(cut->getTileCount(), 16384);
    // Passing a count of 16383 leaves exactly one free place for the include below.
    cut->createTilesFromFrames(*image, nullptr, ITileLibrary::MaxTileCount - 1);
    ASSERT_EQ(cut->getTileCount(), 16383);
    auto incoming = TTileLibrary::create();
    incoming->initialize(1, 1, false);
    // None of the three colours occurs in `cut`, so include would add all three if there were
    // room; one goes in and the count stops at the limit.
    for (const uint8_t color : {uint8_t(2), uint8_t(3), uint8_t(4)})
        ASSERT_TRUE(incoming->addTile(*MakeFrame(1, 1, {color}), nullptr, TPoint{0, 0}));
    cut->include(incoming);
    EXPECT_EQ(cut->getTileCount(), 16384);
}

TEST_F(TileLibraryTest, AddInsertMoveAndRemoveKeepTileZero)
{
    build({});
    // The rows are 0 0 0 / 0 1 2 / 0 3 4. Cutting at (1, 1) must give 1 2 / 3 4, so an offset that
    // is ignored or swapped with a wrong row shows up at once.
    auto frame = MakeFrame(3, 3, {0, 0, 0, 0, 1, 2, 0, 3, 4});
    ASSERT_TRUE(library.addTile(*frame, nullptr, TPoint{1, 1}));
    EXPECT_EQ(PixelsOf(*library.getTile(1)->colorFrame()), (std::vector<uint8_t>{1, 2, 3, 4}));

    const TTile source(*library.getTile(1));
    ASSERT_TRUE(library.addTile(source));
    EXPECT_NE(library.getTile(2), &source);
    auto owned = MakeTile({9, 9, 9, 9});
    // The raw pointer is taken before ownership moves into the library, so the tile can be
    // recognised by identity after each move.
    TTile* inserted = owned.get();
    ASSERT_TRUE(library.insertTile(1, std::move(owned)));
    EXPECT_EQ(library.getTile(1), inserted);
    // The list has four tiles by now, so 5 lies beyond even the place after the last tile. Neither
    // refused insertion changes the count.
    EXPECT_FALSE(library.insertTile(5, MakeTile({1, 1, 1, 1})));
    EXPECT_FALSE(library.insertTile(-1, MakeTile({1, 1, 1, 1})));
    ASSERT_EQ(library.getTileCount(), 4);

    // Move 1 to 3: the tiles between shift down by one place.
    TTile* second = library.getTile(2);
    library.moveTile(1, 3);
    // The former tile 2 has moved down to index 1, which shows that moving shifts the tiles in
    // between instead of swapping the two ends.
    EXPECT_EQ(library.getTile(1), second);
    EXPECT_EQ(library.getTile(3), inserted);
    library.moveTile(3, 1);
    EXPECT_EQ(library.getTile(1), inserted);
    library.moveTile(1, 7); // outside: nothing
    EXPECT_EQ(library.getTile(1), inserted);

    // After getTiles the tag of each tile holds its index in the list, so callers can get from a
    // tile pointer back to its position.
    const std::vector<TTile*> tiles = library.getTiles();
    ASSERT_EQ(tiles.size(), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(tiles[static_cast<size_t>(i)]->tag(), i);

    TTile* empty = library.getEmptyTile();
    // Three removals without effect: tile 0 by index, an index just past the last tile, and tile 0
    // by pointer.
    library.removeTile(0);
    library.removeTile(4);
    library.removeTile(empty);
    EXPECT_EQ(library.getTileCount(), 4);
    EXPECT_EQ(library.getTile(0), empty);
    EXPECT_EQ(library.getTile(4), nullptr);
    EXPECT_EQ(library.getTile(-1), nullptr);
    // Tiles can be removed by pointer as well as by index. `inserted` is not used after this line.
    library.removeTile(inserted);
    EXPECT_EQ(library.getTileCount(), 3);
    library.removeTile(1);
    EXPECT_EQ(library.getTileCount(), 2);
    // Clearing the library keeps tile 0, and it stays the same object, not a new blank one.
    library.removeTiles();
    EXPECT_EQ(library.getTileCount(), 1);
    EXPECT_EQ(library.getTile(0), empty);
}

TEST_F(TileLibraryTest, RefreshFlagFollowsListChanges)
{
    build({{1, 1, 1, 1}});
    // Marking the tiles clears the flag. Without this step the checks below could not tell which
    // call sets it.
    library.markAmbiguousTiles();
    ASSERT_FALSE(library.ambiguousTileRefreshRequired());
    // From here to setAllowMirrorX none of the calls may set the flag: moves from or to place 0,
    // turning, mirroring, the background colour, enabling alpha and storing a permission that is
    // already in force.
    library.moveTile(0, 1);
    library.moveTile(1, 0);
    library.rotateTiles(rm180);
    library.flipTiles(fmHorizontal);
    library.setBackgroundColor(0);
    library.enableAlpha(true, 0, 8);
    library.setAllowMirrorX(false); // unchanged value
    EXPECT_FALSE(library.ambiguousTileRefreshRequired());
    // Index 99 is outside the list, yet the call sets the flag: asking for a removal is enough,
    // whether or not a tile goes.
    library.removeTile(99);
    EXPECT_TRUE(library.ambiguousTileRefreshRequired());
}

TEST_F(TileLibraryTest, DuplicateTableMapsToLowestEarlierTile)
{
    // Tile 1 empty, 2 empty, 3 non-empty, 4 other, 5 tile 3 mirrored top to bottom.
    build({{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 2, 3, 4}, {5, 6, 7, 8}, {3, 4, 1, 2}, {5, 6, 7, 8}});
    // The table starts as an identity map, so an entry that still holds its own index was left
    // alone. It has one entry more than the largest tile count.
    std::vector<TTileReference> xmap(16385);
    for (size_t i = 0; i < xmap.size(); ++i)
        xmap[i].tileIndex = static_cast<uint16_t>(i);
    library.findDuplicateTiles(xmap);
    // Tile 1 keeps its entry although it is blank, while the blank tile 2 is mapped to tile 0.
    EXPECT_EQ(xmap[1].tileIndex, 1);
    EXPECT_EQ(xmap[2].tileIndex, 0);
    EXPECT_EQ(xmap[5], (TTileReference{5, {}}));
    // Tiles 4 and 6 are both 5 6 / 7 8, so the later one is mapped to the earlier one without
    // mirroring.
    EXPECT_EQ(xmap[6], (TTileReference{4, {}}));

    library.setAllowMirrorY(true);
    library.findDuplicateTiles(xmap);
    // Swapping the rows of tile 3, 1 2 / 3 4, gives 3 4 / 1 2. The entry therefore names tile 3
    // with the mirroring needed to show tile 5.
    EXPECT_EQ(xmap[5], (TTileReference{3, TileOrientation(false, true)}));

    // A short table is neither read nor written beyond its end.
    std::vector<TTileReference> shortMap(3);
    // The library has seven tiles, but three entries cover just tiles 0 to 2.
    library.findDuplicateTiles(shortMap);
    EXPECT_EQ(shortMap[2].tileIndex, 0);
}

TEST_F(TileLibraryTest, AmbiguousMarksFlagBothTilesOfAPairButNeverTheEmptyTile)
{
    build({{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 5, 5, 5}, {1, 2, 3, 4}, {2, 1, 4, 3}});
    library.markAmbiguousTiles();
    EXPECT_FALSE(library.ambiguousTileRefreshRequired());
    // Indexed by tile number. Tiles 1 and 4 are equal and both count; tile 2 is blank like tile 0
    // but is not marked for that, and tile 5 is a mirror image that does not count yet.
    const std::vector<bool> expected{false, true, false, false, true, false};
    for (int32_t i = 1; i < library.getTileCount(); ++i) {
        EXPECT_TRUE(library.getTile(i)->duplicateFlagValid()) << i;
        EXPECT_EQ(library.getTile(i)->hasDuplicate(), expected[static_cast<size_t>(i)]) << i;
    }
    EXPECT_FALSE(library.getEmptyTile()->hasDuplicate());

    // Allowing mirrors invalidates every mark, so the mirrored tile 5 joins in.
    library.setAllowMirrorX(true);
    // A changed permission can alter which tiles are equal, so the flag is set again and the marks
    // are no longer valid until the tiles are marked anew.
    EXPECT_TRUE(library.ambiguousTileRefreshRequired());
    EXPECT_FALSE(library.getTile(1)->duplicateFlagValid());
    library.markAmbiguousTiles();
    EXPECT_TRUE(library.getTile(5)->hasDuplicate());
    EXPECT_TRUE(library.getTile(1)->hasDuplicate());
    // Tile 3 is filled with one colour that no other tile has, so mirroring gives it no partner.
    EXPECT_FALSE(library.getTile(3)->hasDuplicate());
}

TEST_F(TileLibraryTest, AlphaOnDerivesFromTransparentColourAndOffDropsIt)
{
    build({{3, 1, 3, 2}});
    // Gives the tile a code, so that the later check for 0 shows enabling alpha clears it.
    library.getTile(1)->setCode(77);
    // Each tile keeps its own colour tables; the transparent entry turns white.
    TRGBTable8 colors{};
    colors[1] = TRGBTableEntry{10, 20, 30, 0};
    colors[3] = TRGBTableEntry{40, 50, 60, 0};
    // The backup table gets the same colours, because enabling alpha must turn the transparent
    // entry white in both tables.
    library.getTile(1)->colorFrame()->setPalette(colors, fpsOverrideBackup);
    // Index 3 is the transparent colour and 4 the alpha bit depth. Of the pixels 3 1 3 2, those
    // holding 3 get alpha 0 and the others 255; the colour pixels themselves stay as they are.
    library.enableAlpha(true, 3, 4);
    const TFrame& alphaOnColors = *library.getTile(1)->colorFrame();
    EXPECT_EQ((*alphaOnColors.getRgbTablePtr())[1], (TRGBTableEntry{10, 20, 30, 0}));
    EXPECT_EQ((*alphaOnColors.getRgbTablePtr())[3], (TRGBTableEntry{255, 255, 255, 0}));
    EXPECT_EQ((*alphaOnColors.getBackupRgbTablePtr())[3], (TRGBTableEntry{255, 255, 255, 0}));
    TFrame ramp;
    ramp.setGrayPalette(4);
    EXPECT_EQ(*library.getTile(1)->alphaFrame()->getRgbTablePtr(), *ramp.getRgbTablePtr());
    EXPECT_TRUE(library.getIsAlphaEnabled());
    for (int32_t i = 0; i < library.getTileCount(); ++i)
        ASSERT_NE(library.getTile(i)->alphaFrame(), nullptr) << i;
    EXPECT_EQ(PixelsOf(*library.getTile(1)->alphaFrame()), (std::vector<uint8_t>{0, 255, 0, 255}));
    EXPECT_EQ(PixelsOf(*library.getTile(1)->colorFrame()), (std::vector<uint8_t>{3, 1, 3, 2}));
    // Tile 0 consists of colour 0, which is not the transparent index 3, so it becomes fully
    // opaque.
    EXPECT_EQ(PixelsOf(*library.getEmptyTile()->alphaFrame()), (std::vector<uint8_t>{255, 255, 255, 255}));
    EXPECT_EQ(library.getTile(1)->code(), 0);

    library.getTile(1)->setCode(5);
    library.disableAlpha();
    EXPECT_FALSE(library.getIsAlphaEnabled());
    EXPECT_EQ(library.getTile(1)->alphaFrame(), nullptr);
    // Dropping alpha removes the alpha frame but leaves the colour table of the tile in place.
    EXPECT_EQ((*library.getTile(1)->colorFrame()->getRgbTablePtr())[1], (TRGBTableEntry{10, 20, 30, 0}));

    // Without a transparent index every pixel stays opaque and no entry turns white.
    library.enableAlpha(true, -1, 8);
    EXPECT_EQ(PixelsOf(*library.getTile(1)->alphaFrame()), (std::vector<uint8_t>{255, 255, 255, 255}));
    // Converted to a byte, -1 would be 255. Entry 255 must stay unchanged, which shows that "no
    // transparent colour" is not taken for an index.
    EXPECT_EQ((*library.getTile(1)->colorFrame()->getRgbTablePtr())[255], (TRGBTableEntry{}));
    EXPECT_EQ(library.getTile(1)->code(), 0);
    EXPECT_EQ(PixelsOf(*library.getTile(1)->colorFrame()), (std::vector<uint8_t>{3, 1, 3, 2}));
    EXPECT_FALSE(library.getTilesHaveCodes());
}

TEST(TileLibrary, BackgroundColourFillsTileZeroOrZeroAlphaPixels)
{
    TTileLibrary plain;
    plain.initialize(2, 2, false);
    ASSERT_TRUE(plain.addTile(MakeTile({0, 1, 0, 1})));
    plain.setBackgroundColor(6);
    EXPECT_EQ(plain.getBackgroundColor(), 6);
    // Without alpha the background lives in tile 0 alone: its four pixels become 6, while the 0s
    // of tile 1 stay.
    EXPECT_EQ(CountOf(*plain.getEmptyTile()->colorFrame(), 6), 4);
    EXPECT_EQ(PixelsOf(*plain.getTile(1)->colorFrame()), (std::vector<uint8_t>{0, 1, 0, 1}));
    // The empty tile's hash follows its new pixels.
    auto filled = MakeTile({6, 6, 6, 6});
    EXPECT_EQ(plain.findMatchingTile(*filled).tileIndex, 0);

    TTileLibrary withAlpha;
    withAlpha.initialize(2, 2, true);
    ASSERT_TRUE(withAlpha.addTile(MakeTile({1, 2, 3, 4}, {0, 255, 0, 255})));
    withAlpha.setBackgroundColor(9);
    EXPECT_EQ(withAlpha.getBackgroundColor(), 9);
    // With alpha the background goes into the pixels whose alpha is 0: 1 2 3 4 with alpha 0 255 0
    // 255 becomes 9 2 9 4. Tile 0 has alpha 0 throughout and so is filled completely.
    EXPECT_EQ(PixelsOf(*withAlpha.getTile(1)->colorFrame()), (std::vector<uint8_t>{9, 2, 9, 4}));
    EXPECT_EQ(CountOf(*withAlpha.getEmptyTile()->colorFrame(), 9), 4);
}

TEST_F(TileLibraryTest, RotateAndFlipReachEveryTileIncludingTileZero)
{
    build({{1, 2, 3, 4}});
    // Tile 0 is uniform at first, so one pixel is marked to make its mirroring visible; it has to
    // move from (0, 0) to (1, 0).
    library.getEmptyTile()->colorFrame()->setPixel(0, 0, 5);
    library.flipTiles(fmHorizontal);
    EXPECT_EQ(PixelsOf(*library.getTile(1)->colorFrame()), (std::vector<uint8_t>{2, 1, 4, 3}));
    EXPECT_EQ(library.getEmptyTile()->colorFrame()->getPixel(1, 0), 5);
    // Works on the tile as already mirrored: 2 1 / 4 3 turned by half gives 3 4 / 1 2.
    library.rotateTiles(rm180);
    EXPECT_EQ(PixelsOf(*library.getTile(1)->colorFrame()), (std::vector<uint8_t>{3, 4, 1, 2}));
    EXPECT_EQ(library.getTileWidth(), 2);
}

TEST_F(TileLibraryTest, CodesAndImageSettingsAreStored)
{
    build({{1, 1, 1, 1}});
    EXPECT_FALSE(library.getTilesHaveCodes());
    // A code on the empty tile alone is enough for the library to report codes.
    library.getEmptyTile()->setCode(1);
    EXPECT_TRUE(library.getTilesHaveCodes());
    library.setImageFileName("tiles.png");
    library.setImageFileType("png");
    library.setTilesPerLine(12);
    EXPECT_EQ(library.getImageFileName(), "tiles.png");
    EXPECT_EQ(library.getImageFileType(), "png");
    EXPECT_EQ(library.getTilesPerLine(), 12);
}

TEST(TileLibrary, TileSheetLaysOutEveryTileRowByRow)
{
    TTileLibrary library;
    library.initialize(8, 8, false);
    // Tiles 1 to 19 are filled with their own index, so a pixel of the sheet tells which tile was
    // drawn there.
    for (int32_t i = 1; i < 20; ++i) {
        auto tile = std::make_unique<TTile>(8, 8, false);
        tile->colorFrame()->fill(static_cast<uint8_t>(i));
        ASSERT_TRUE(library.addTile(std::move(tile)));
    }
    TRGBTable8 colors = DistinctTable();
    TRGBTable8 alphaTable{};
    std::unique_ptr<TFrame> colorFrame;
    // The alpha frame is set beforehand to show that the call clears it when the library has no
    // alpha.
    std::unique_ptr<TFrame> alphaFrame = std::make_unique<TFrame>();
    library.createTileFrames(colors, alphaTable, colorFrame, alphaFrame, -1);
    ASSERT_NE(colorFrame, nullptr);
    EXPECT_EQ(alphaFrame, nullptr);
    EXPECT_EQ(colorFrame->width(), 160);
    EXPECT_EQ(colorFrame->height(), 8);
    // x = 59 lies in column 7 of the single row, which spans 20 * 8 = 160 pixels.
    EXPECT_EQ(colorFrame->getPixel(8 * 7 + 3, 4), 7);
    EXPECT_EQ(*colorFrame->getRgbTablePtr(), colors);

    // Six tiles per line need four rows for 20 tiles, so the sheet is 48 x 32 and the last four
    // cells remain unused.
    library.createTileFrames(colors, alphaTable, colorFrame, alphaFrame, 6);
    EXPECT_EQ(colorFrame->width(), 48);
    EXPECT_EQ(colorFrame->height(), 32);
    EXPECT_EQ(colorFrame->getPixel(8, 8), 7);       // tile 7: column 1, row 1
    EXPECT_EQ(colorFrame->getPixel(47, 31), 0);     // the unused cells stay 0

    while (library.getTileCount() < 3000)
        ASSERT_TRUE(library.addTile(TTile(8, 8, false)));
    library.createTileFrames(colors, alphaTable, colorFrame, alphaFrame, -1);
    // Without a given line length a row holds at most 2048 tiles, so 3000 tiles take two rows.
    EXPECT_EQ(colorFrame->width(), 2048 * 8);
    EXPECT_EQ(colorFrame->height(), 16);
}

TEST(TileLibrary, TileSheetWithAlphaUsesTheGrayAlphaTable)
{
    TTileLibrary library;
    library.initialize(2, 1, true);
    auto tile = std::make_unique<TTile>(2, 1, true);
    FillFrame(*tile->colorFrame(), 2, 1, {4, 5});
    FillFrame(*tile->alphaFrame(), 2, 1, {255, 10});
    ASSERT_TRUE(library.addTile(std::move(tile)));
    TRGBTable8 alphaTable{};
    // Red runs down from 255 while green and blue stay 0, so the checks below can tell which
    // component the gray is taken from.
    for (int32_t i = 0; i < 256; ++i)
        alphaTable[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(255 - i), 0, 0, 0};
    std::unique_ptr<TFrame> colorFrame;
    std::unique_ptr<TFrame> alphaFrame;
    library.createTileFrames(DistinctTable(), alphaTable, colorFrame, alphaFrame, -1);
    ASSERT_NE(alphaFrame, nullptr);
    EXPECT_EQ(PixelsOf(*colorFrame), (std::vector<uint8_t>{0, 0, 4, 5}));
    EXPECT_EQ(PixelsOf(*alphaFrame), (std::vector<uint8_t>{0, 0, 255, 10}));
    // Entry 3 has red 255 - 3 = 252, and this value appears in all three components of the sheet's
    // table.
    const TRGBTableEntry entry = alphaFrame->getRgbTableEntry(3);
    EXPECT_EQ(entry.red, 252);
    EXPECT_EQ(entry.green, 252);
    EXPECT_EQ(entry.blue, 252);

    // The statistics reach the sheet through their own narrow interface.
    ITileSheetProvider* provider = &library;
    std::unique_ptr<TFrame> sheet;
    provider->createTileFrames(DistinctTable(), alphaTable, sheet, alphaFrame, -1);
    EXPECT_EQ(sheet->width(), 4);
}

// A library of 2 x 2 tiles whose tile i (from 1 on) is filled with values[i - 1].
std::shared_ptr<ITileLibrary> FilledLibrary(const std::vector<uint8_t>& values)
{
    auto library = TTileLibrary::create();
    library->initialize(2, 2, false);
    for (uint8_t value : values)
        library->addTile(MakeTile({value, value, value, value}));
    return library;
}

std::vector<int32_t> FillsOf(ITileLibrary& library)
{
    // One pixel stands for the whole tile, so this suits tiles of at least 2 x 2 that are filled
    // evenly.
    std::vector<int32_t> fills;
    for (int32_t i = 0; i < library.getTileCount(); ++i)
        fills.push_back(library.getTile(i)->colorFrame()->getPixel(1, 1));
    return fills;
}

TEST(TileLibrary, TileSetImageInSkipsCellZeroAndTrailingEmptyTiles)
{
    // Four cells in a row, 8 x 2 pixels: 5, 6, empty, empty.
    auto image = MakeFrame(9, 3, {5, 5, 6, 6, 0, 0, 0, 0, 1, 5, 5, 6, 6, 0, 0, 0, 0, 1});
    auto library = FilledLibrary({7, 7, 7});
    // The mark is at (1, 0), which FillsOf does not read, so the fills of tile 0 still show as 0.
    library->getEmptyTile()->colorFrame()->setPixel(1, 0, 3); // tile 0 keeps its pixels
    // Cell 0 with its 5s belongs to tile 0 and is passed over, cell 1 becomes tile 1, and the two
    // empty cells at the end are dropped. The three tiles filled with 7 are replaced.
    library->createTilesFromFrames(*image, nullptr, -1);
    EXPECT_EQ(library->getTileCount(), 2);
    EXPECT_EQ(FillsOf(*library), (std::vector<int32_t>{0, 6}));
    EXPECT_EQ(library->getEmptyTile()->colorFrame()->getPixel(1, 0), 3);
    EXPECT_TRUE(library->ambiguousTileRefreshRequired());

    // The count includes tile 0, so 3 means cells 1 and 2, and cell 2 is kept although it is
    // empty.
    library->createTilesFromFrames(*image, nullptr, 3); // a stored count keeps empty tiles
    EXPECT_EQ(FillsOf(*library), (std::vector<int32_t>{0, 6, 0}));

    // 16 cells per row and 4 rows, capped at 10 tiles.
    TFrame grid;
    grid.resize(32, 8);
    grid.fill(4);
    library->createTilesFromFrames(grid, nullptr, 10);
    EXPECT_EQ(library->getTileCount(), 10);

    // The alpha frame, not the library's flag, decides whether tiles get alpha.
    auto alpha = MakeFrame(9, 3, {});
    // The library was initialized without alpha, yet its new tiles have an alpha frame because one
    // was passed in.
    library->createTilesFromFrames(*image, alpha.get(), 2);
    ASSERT_EQ(library->getTileCount(), 2);
    EXPECT_NE(library->getTile(1)->alphaFrame(), nullptr);
}

TEST(TileLibrary, ArrangedIndicesMapOwnTilesToTheirImageCells)
{
    auto library = FilledLibrary({1, 2, 3, 4, 5, 6, 7});
    // Cells: 0 (empty place), 7, 2, 9.
    auto image = MakeFrame(8, 2, {0, 0, 7, 7, 2, 2, 9, 9, 0, 0, 7, 7, 2, 2, 9, 9});
    // Maps the index of an own tile to the cell showing it: 7 to cell 1 and 2 to cell 2. Cell 3
    // with its 9s matches no tile, and the empty cell 0 gets no entry.
    const THashMap<int32_t, int32_t> arranged = library->getArrangedTileIndices(*image, nullptr);
    EXPECT_EQ(arranged.size(), 2u);
    EXPECT_EQ(arranged.getValue(7), 1);
    EXPECT_EQ(arranged.getValue(2), 2);
    EXPECT_FALSE(arranged.contains(1));
}

TEST(TileLibrary, AssignCopiesSettingsAndTilesButNotTileZeroOrImageSettings)
{
    auto source = TTileLibrary::create();
    source->initialize(3, 1, true);
    source->setAllowMirrorY(true);
    auto tile = std::make_unique<TTile>(3, 1, true);
    FillFrame(*tile->colorFrame(), 3, 1, {1, 2, 3});
    tile->setCode(12);
    source->addTile(std::move(tile));
    source->addTile(TTile(3, 1, true));
    // Makes the source's tile 0 differ from a blank one, so the target shows whether it was
    // copied.
    source->getEmptyTile()->colorFrame()->fill(8);
    source->setImageFileName("source.png");

    auto target = FilledLibrary({4, 4, 4, 4});
    target->setImageFileName("target.png");
    target->assign(source);
    EXPECT_EQ(target->getTileCount(), 3);
    EXPECT_EQ(target->getTileWidth(), 3);
    EXPECT_TRUE(target->getIsAlphaEnabled());
    EXPECT_TRUE(target->getAllowMirrorY());
    EXPECT_EQ(target->getTile(1)->code(), 12);
    EXPECT_EQ(target->getTile(1)->colorFrame()->getPixel(1, 0), 2);
    // The target's tile 0 stays blank in spite of the 8s in the source; its image file name is
    // kept too.
    EXPECT_EQ(target->getEmptyTile()->colorFrame()->getPixel(0, 0), 0);
    EXPECT_EQ(target->getImageFileName(), "target.png");

    // A fresh library becomes a full copy of the tiles, tile 0 blank.
    auto copy = TTileLibrary::create();
    copy->assign(source);
    ASSERT_EQ(copy->getTileCount(), 3);
    EXPECT_TRUE(copy->covers(source));
    EXPECT_EQ(copy->getTile(2)->getWidth(), 3);
}

TEST(TileLibrary, CoversComparesTilesInPlaceFromIndexOne)
{
    auto library = FilledLibrary({1, 2, 3});
    EXPECT_TRUE(library->covers(library));
    // Having more tiles than the other library does no harm, but each tile of the other must sit
    // at the same index here, so swapped or surplus tiles make covers fail.
    EXPECT_TRUE(library->covers(FilledLibrary({1, 2})));
    EXPECT_FALSE(library->covers(FilledLibrary({2, 1})));
    EXPECT_FALSE(library->covers(FilledLibrary({1, 2, 3, 4})));
    auto otherEmptyTile = FilledLibrary({1});
    otherEmptyTile->setBackgroundColor(5); // tile 0 is not compared
    EXPECT_TRUE(library->covers(otherEmptyTile));
}

TEST(TileLibrary, IncludeAppendAndPlaceMergeLibraries)
{
    auto library = FilledLibrary({1, 2});
    // Tile 2 is already present and 3 comes twice, so a single tile is added: include also
    // compares with the tiles it has just taken in.
    library->include(FilledLibrary({2, 3, 3}));
    EXPECT_EQ(FillsOf(*library), (std::vector<int32_t>{0, 1, 2, 3}));
    library->include(library);
    EXPECT_EQ(library->getTileCount(), 4);

    // With mirroring, a tile equal to an own tile mirrored is not added.
    auto mirrored = TTileLibrary::create();
    mirrored->initialize(2, 2, false);
    mirrored->addTile(MakeTile({1, 2, 3, 4}));
    mirrored->setAllowMirrorX(true);
    auto incoming = TTileLibrary::create();
    incoming->initialize(2, 2, false);
    incoming->addTile(MakeTile({2, 1, 4, 3}));
    // 2 1 / 4 3 equals the own tile mirrored left to right, and the permission of the receiving
    // library is enough to treat the two as equal.
    mirrored->include(incoming);
    EXPECT_EQ(mirrored->getTileCount(), 2);

    auto appended = FilledLibrary({1});
    appended->append(FilledLibrary({5, 6}));
    // Unlike include, append takes each tile without comparing, including the other library's tile
    // 0, hence the 0 in the middle.
    EXPECT_EQ(FillsOf(*appended), (std::vector<int32_t>{0, 1, 0, 5, 6}));
    // Appending a library to itself doubles it from 5 to 10 tiles, so the loop must not follow the
    // growing count.
    appended->append(appended);
    EXPECT_EQ(appended->getTileCount(), 10);

    auto small = FilledLibrary({1, 2});
    // place overwrites from index 1 on and adds tiles where the own list is shorter.
    small->place(FilledLibrary({5, 6, 7, 8}));
    EXPECT_EQ(FillsOf(*small), (std::vector<int32_t>{0, 5, 6, 7, 8}));
    auto large = FilledLibrary({1, 2, 3, 4, 5, 6, 7});
    large->place(FilledLibrary({5, 6, 7, 8}));
    // The last 5, 6 and 7 are the library's own tiles at those indices, left untouched because the
    // placed library ends at index 4; they are not a second round of it.
    EXPECT_EQ(FillsOf(*large), (std::vector<int32_t>{0, 5, 6, 7, 8, 5, 6, 7}));
}

} // namespace
