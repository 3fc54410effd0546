/*
 * Checks how pixel changes on the canvas turn into changes of the tile library and the map, and
 * back into pixels of other cells that show the same tile. The tests set the engine's modes, seed
 * tiles and cells, paint dabs in one stroke, and compare tile count, cell references, pixels and
 * history. Cells written straight into the map have to be rendered before painting, so that canvas
 * and map agree at the start. Later tests cover refused changes, which must leave everything as it
 * was, and random strokes with undo and redo.
 */
#include <gtest/gtest.h>

#include <random>

#include "model/paint/bitmap_brush.h"
#include "model/tilemap/canvas_modification_merger.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"
#include "support/frame_test_support.h"
#include "support/tile_map_test_support.h"

namespace
{

// Adds nothing of its own; the helpers and the recorded questions, popups and engine events come
// from the base.
class TilePropagationTest : public TileMapTestBase
{
};

// The cells that hold a changed pixel, against a look at every pixel: sparse
// and dense marks, cell widths below, at and above a byte, areas that start
// inside a byte and end before the mask's edge.
TEST(MarkedCells, MarkExactlyTheCellsHoldingASetBit)
{
    // The fixed seed gives the same marks on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const auto& [tileWidth, tileHeight] : {std::pair{8, 8}, {3, 2}, {5, 7}, {12, 4}, {16, 16}, {1, 1}})
        for (const int32_t percent : {1, 30, 100}) {
            TBooleanMap map;
            // Except for 1 x 1 cells, neither side divides evenly by the cell size. With 8 x 8
            // cells there are 25 columns and 7 rows, and 3 pixel columns and 5 pixel rows are left
            // over.
            ASSERT_TRUE(map.resize(203, 61, false));
            map.clear();
            for (int32_t y = 0; y < 61; ++y)
                for (int32_t x = 0; x < 203; ++x)
                    if (static_cast<int32_t>(random() % 100) < percent)
                        map.setValue(x, y);
            // The areas count in cells, not pixels. The second one starts at cell column 3, which
            // for cells 3 wide is pixel 9, the second bit of a byte.
            const TRectangle columns[] = {{0, 0, 203 / tileWidth, 61 / tileHeight}, {3, 1, 7, 4}};
            for (const TRectangle& cells : columns) {
                SCOPED_TRACE(testing::Message() << tileWidth << "x" << tileHeight << " " << percent << "% from "
                                                << cells.left);
                const std::vector<uint8_t> marked = MarkedCells(map, cells, tileWidth, tileHeight);
                // The result has one entry per cell of the area, row by row, counted from the
                // area's own corner and not from the mask's.
                ASSERT_EQ(marked.size(), static_cast<size_t>(cells.width * cells.height));
                for (int32_t cy = 0; cy < cells.height; ++cy)
                    for (int32_t cx = 0; cx < cells.width; ++cx) {
                        // The slow reference: look at each pixel of the cell, with the area's
                        // offset added before multiplying by the cell size.
                        bool any = false;
                        for (int32_t y = 0; y < tileHeight; ++y)
                            for (int32_t x = 0; x < tileWidth; ++x)
                                any = any || map.getValue((cells.left + cx) * tileWidth + x,
                                                          (cells.top + cy) * tileHeight + y);
                        EXPECT_EQ(marked[static_cast<size_t>(cy * cells.width + cx)] != 0, any)
                            << "cell " << cx << "," << cy;
                    }
            }
        }
}

// One row of the table: the mode, whether the painted pattern already exists as a tile, and how
// many tiles the stroke may add.
struct TNewTileCase
{
    TNewTilesEditMode mode;
    bool libraryHasTheTile;
    int32_t tilesAdded;
};

class NewTileModeTest : public TileMapTestBase, public ::testing::WithParamInterface<TNewTileCase>
{
};

// Two empty cells painted alike in one call.
TEST_P(NewTileModeTest, TwoEmptyCellsPaintedAlike)
{
    const TNewTileCase& c = GetParam();
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    engine.setNewTilesEditMode(c.mode);
    if (c.libraryHasTheTile) {
        // The same pattern stands as tile 1 already.
        auto tile = engine.tileLibrary()->createEmptyTile();
        tile->colorFrame()->setPixel(2, 3, 5);
        // The hashes depend on the pixels, so they are reset after the last pixel is written and
        // before the tile enters the library.
        tile->resetHashes();
        engine.tileLibrary()->addTile(std::move(tile));
    }
    // The seeded tile is already in this count, so the difference holds just what the stroke
    // added.
    const int32_t before = engine.tileLibrary()->getTileCount();
    // Pixel 18 is offset 2 in the third cell, so both dabs give their cells the same pattern.
    stroke(project, {{TRectangle::fromValues(2, 3, 1, 1), 5}, {TRectangle::fromValues(18, 3, 1, 1), 5}});
    EXPECT_EQ(engine.tileLibrary()->getTileCount() - before, c.tilesAdded);
    EXPECT_NE(mapOf(project).getTile(0, 0)->tileIndex, 0);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

// Creating gives each of the two cells a tile of its own. Merging and reusing let them share one,
// and reusing adds none when the library already has the pattern.
INSTANTIATE_TEST_SUITE_P(Modes, NewTileModeTest,
                         ::testing::Values(TNewTileCase{ntemCreateTiles, false, 2},
                                           TNewTileCase{ntemMergeNewTiles, false, 1},
                                           TNewTileCase{ntemReuseMatching, false, 1},
                                           TNewTileCase{ntemReuseMatching, true, 0}));

TEST_F(TilePropagationTest, MergeKeepsItsOwnIndexTableWhenOtherTilesWereAddedBefore)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    engine.setNewTilesEditMode(ntemMergeNewTiles);
    // Cells in row order: A (new), B (new), A again: the third cell must show
    // A's tile, not the one a count formula points at.
    stroke(project, {{TRectangle::fromValues(0, 0, 1, 1), 5},
                     {TRectangle::fromValues(8, 0, 2, 1), 6},
                     {TRectangle::fromValues(16, 0, 1, 1), 5},
                     {TRectangle::fromValues(0, 8, 3, 3), 9},
                     {TRectangle::fromValues(24, 0, 2, 1), 6}});
    // The dabs aren't listed in row order: columns 0 and 2 show pattern A, columns 1 and 3 pattern
    // B, and a third pattern lies in the second row.
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, mapOf(project).getTile(2, 0)->tileIndex);
    EXPECT_EQ(mapOf(project).getTile(1, 0)->tileIndex, mapOf(project).getTile(3, 0)->tileIndex);
    // Three different patterns plus tile zero make 4.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 4);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TilePropagationTest, EmptyCellPaintedWithTheBackgroundStaysTileZero)
{
    TProject& project = makeProject(16, 16);
    stroke(project, {{TRectangle::fromValues(1, 1, 2, 2), 0}});
    EXPECT_EQ(engineOf(project).tileLibrary()->getTileCount(), 1);
    // A history without a recorded change already counts 1, so 1 means that no step was added.
    EXPECT_EQ(historyOf(project).getCount(), 1);
}

TEST_F(TilePropagationTest, ModifyTakesTheFirstChangedCellAndPropagatesToEveryCellOfTheTile)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    addSolidTile(project, 4);
    for (int32_t x = 0; x < 4; ++x)
        mapOf(project).setTile(x, 0, 1);
    // The map was written directly, so the pixels are still blank. Rendering brings them in line,
    // and the backup has to come after it to hold the rendered state.
    engine.renderMaps(false);
    project.backupActiveFrameData();
    // Two cells of tile 1 changed differently; the upper-left one decides.
    stroke(project, {{TRectangle::fromValues(1, 1, 1, 1), 7}, {TRectangle::fromValues(10, 2, 1, 1), 8}});
    const TTile& tile = *engine.tileLibrary()->getTile(1);
    EXPECT_EQ(tile.colorFrame()->getPixel(1, 1), 7);
    // Pixel 10 is offset 2 in the second cell, so this dab lands on tile pixel (2, 2). It touches
    // other pixels than the first dab, and both end up in the tile.
    EXPECT_EQ(tile.colorFrame()->getPixel(2, 2), 8);
    // Propagation carried both changes into every cell showing the tile.
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(frameOf(project).getPixel(x * 8 + 1, 1), 7);
        EXPECT_EQ(frameOf(project).getPixel(x * 8 + 2, 2), 8);
    }
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TilePropagationTest, AChangeInAMirroredCellReachesTheTileAndEveryCellInItsOrientation)
{
    TProject& project = makeProject(24, 8);
    TTileMapEngine& engine = engineOf(project);
    engine.enableAlpha(true, 8);
    auto tile = engine.tileLibrary()->createEmptyTile();
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // The colours run from 1 to 64 and don't repeat, so a pixel carried over in a wrong
            // orientation can't go unnoticed.
            tile->colorFrame()->setPixel(x, y, static_cast<uint8_t>(1 + y * 8 + x));
            tile->alphaFrame()->setPixel(x, y, 255);
        }
    tile->resetHashes();
    ASSERT_TRUE(engine.tileLibrary()->addTile(std::move(tile)));
    // The three cells show the same tile mirrored left to right, plain, and mirrored top to
    // bottom.
    mapOf(project).setTile(0, 0, 1, TTileOrientation{true, false});
    mapOf(project).setTile(1, 0, 1);
    mapOf(project).setTile(2, 0, 1, TTileOrientation{false, true});
    engine.renderMaps(false);
    TFrame& alpha = *project.layerStack()->activeLayer()->framePlanes()->getFrame(fctAlpha, 1);
    // Pixel (1, 2) of the cell mirrored left to right is tile pixel (6, 2).
    alpha.setPixel(1, 2, 0);
    stroke(project, {{TRectangle::fromValues(1, 2, 1, 1), 200}});
    const TTile& changed = *engine.tileLibrary()->getTile(1);
    // Mirroring turns column 1 of an 8 wide cell into 7 - 1 = 6. Colour and alpha have to go
    // through the same mapping.
    EXPECT_EQ(changed.colorFrame()->getPixel(6, 2), 200);
    EXPECT_EQ(changed.alphaFrame()->getPixel(6, 2), 0);
    EXPECT_EQ(frameOf(project).getPixel(8 + 6, 2), 200);
    EXPECT_EQ(alpha.getPixel(8 + 6, 2), 0);
    // The third cell is mirrored top to bottom, so tile row 2 appears in row 7 - 2 = 5 while the
    // column stays 6.
    EXPECT_EQ(frameOf(project).getPixel(16 + 6, 5), 200);
    EXPECT_EQ(alpha.getPixel(16 + 6, 5), 0);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TilePropagationTest, DuplicateAndModifyKeepsTheMirrorFlagAndDoesNotPropagate)
{
    TProject& project = makeProject(16, 16);
    TTileMapEngine& engine = engineOf(project);
    engine.setMirrorX(true);
    engine.setExistingTilesEditMode(etemDuplicateAndModify);
    auto tile = engine.tileLibrary()->createEmptyTile();
    // A single pixel in a corner makes the tile asymmetric, so a lost mirror flag would show.
    tile->colorFrame()->setPixel(0, 0, 3);
    tile->resetHashes();
    engine.tileLibrary()->addTile(std::move(tile));
    mapOf(project).setTile(0, 0, 1, TTileOrientation{true, false});
    mapOf(project).setTile(1, 0, 1);
    engine.renderMaps(false);
    project.backupActiveFrameData();
    stroke(project, {{TRectangle::fromValues(6, 6, 1, 1), 9}});
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 3);
    // The painted cell changes to the copy, tile 2, and keeps its flag. The copy is therefore
    // stored in the tile's own orientation, not as it looks on the canvas.
    EXPECT_EQ(*mapOf(project).getTile(0, 0), (TTileReference{2, {true, false}}));
    // Canvas column 6 in the mirrored cell is tile column 7 - 6 = 1.
    EXPECT_EQ(engine.tileLibrary()->getTile(2)->colorFrame()->getPixel(1, 6), 9);
    // The second cell still shows tile 1, which the stroke must leave alone.
    EXPECT_EQ(frameOf(project).getPixel(8 + 6, 6), 0);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TilePropagationTest, PlaceModePrefersTheBrushTileAndRevertsStrayPixelsOnce)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    // Tiles 3 and 7 get the same colour 3 and can't be told apart by their pixels; the others get
    // 10 + i.
    for (int32_t i = 1; i <= 7; ++i)
        addSolidTile(project, static_cast<uint8_t>(i == 3 || i == 7 ? 3 : 10 + i));
    engine.setUpdateMode(tmumPlaceTiles);
    TBitmapBrush brush;
    ASSERT_TRUE(brush.resize(8, 8, 1, {fctIndexedColor}));
    brush.getCurrentFrame(fctIndexedColor)->fill(3);
    struct TCase
    {
        uint16_t brushTile;
        uint16_t expected;
    };
    // With tile 7 named by the brush, 7 wins over the equal tile 3. Without a brush tile the first
    // match, 3, is taken.
    for (const TCase& c : {TCase{7, 7}, TCase{TTileReference::NoTile, 3}}) {
        brush.setTileNumber(c.brushTile);
        // Marks left from the previous round would count as part of this change, so they are
        // cleared before painting.
        project.clearModificationMap();
        paint(project, TRectangle::fromValues(0, 0, 8, 8), 3);
        TRectangle area = TRectangle::fromValues(0, 0, 8, 8);
        // The broker is called directly because the brush has to be handed over along with the
        // change.
        TileMapOperationBroker()->processCanvasChange(project, QString(), 1, &brush, area, nullptr);
        EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, c.expected);
        // Puts the cell back to tile zero and redraws it, so the second case starts from the same
        // blank cell as the first.
        mapOf(project).setTile(0, 0, 0);
        engine.renderMaps(false);
    }
    // Pixels matching no tile come back; one event for the whole call.
    engineEvents.clear();
    stroke(project, {{TRectangle::fromValues(1, 1, 1, 1), 99}, {TRectangle::fromValues(17, 1, 1, 1), 98}});
    EXPECT_EQ(frameOf(project).getPixel(1, 1), 0);
    EXPECT_EQ(frameOf(project).getPixel(17, 1), 0);
    // Two cells were reverted, yet listeners get a single event.
    ASSERT_EQ(engineEvents.size(), 1u);
    EXPECT_TRUE(engineEvents[0].contains(tmTileMisplacementReverted));
}

TEST_F(TilePropagationTest, PlaceModeWithDuplicatesSharesOneCopyAndNeverCopiesTileZero)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    // Tiles 1 to 5 get the colours 21 to 25, so painting with 25 matches tile 5.
    for (int32_t i = 1; i <= 5; ++i)
        addSolidTile(project, static_cast<uint8_t>(20 + i));
    engine.setUpdateMode(tmumPlaceTiles);
    engine.setDuplicateModeEnabled(true);
    mapOf(project).setTile(2, 0, 2);
    engine.renderMaps(false);
    // The first dab is 16 wide and fills two cells with the look of tile 5; the second blanks the
    // cell that shows tile 2.
    stroke(project, {{TRectangle::fromValues(0, 0, 16, 8), 25}, {TRectangle::fromValues(16, 0, 8, 8), 0}});
    // Six tiles including tile zero were there, and one copy is added. A copy per cell, or a copy
    // of tile zero, would give 8 or more.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 7);
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, 6);
    EXPECT_EQ(mapOf(project).getTile(1, 0)->tileIndex, 6);
    EXPECT_EQ(mapOf(project).getTile(2, 0)->tileIndex, 0);
}

TEST_F(TilePropagationTest, The501stNewTileAsksOnceAndNoLeavesEverythingAsBefore)
{
    // 256 / 8 = 32 cells in each direction, 1024 in all, which leaves room for the 600 cells
    // painted below.
    TProject& project = makeProject(256, 256);
    TTileMapEngine& engine = engineOf(project);
    auto paintDistinctCells = [&](int32_t cells) {
        std::vector<std::pair<TRectangle, uint8_t>> dabs;
        // Dab i goes to cell column i % 32 and cell row i / 32. The colour runs from 1 to 255 and
        // skips 0, so each dab really changes its blank cell.
        for (int32_t i = 0; i < cells; ++i)
            dabs.push_back({TRectangle::fromValues((i % 32) * 8 + (i / 256) % 8, (i / 32) * 8, 1, 1),
                            static_cast<uint8_t>(1 + i % 255)});
        return dabs;
    };
    // 500 new tiles pass without a question.
    stroke(project, paintDistinctCells(500));
    EXPECT_EQ(questions, 0);
    // The 500 new tiles plus tile zero.
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 501);
    EXPECT_EQ(historyOf(project).getCount(), 2);

    historyOf(project).undo();
    ASSERT_EQ(engine.tileLibrary()->getTileCount(), 1);
    // Taken after the undo, so it holds the blank canvas that the refused stroke has to restore.
    const std::vector<uint8_t> pixelsBefore = PixelsOf(frameOf(project));
    answer = mrNo;
    stroke(project, paintDistinctCells(600));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 1);
    EXPECT_EQ(PixelsOf(frameOf(project)), pixelsBefore);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(mapOf(project).getTile(x, y)->tileIndex, 0);
    // The combined step received nothing, so the history holds no step.
    EXPECT_EQ(historyOf(project).getCount(), 1);
    // The count had been 2 with the first stroke, so the undone step is gone from the history as
    // well.
    EXPECT_EQ(historyOf(project).getPosition(), 0);

    answer = mrYes;
    // The counter still holds the refused question and must start again at 0 to show that this
    // stroke asks once.
    questions = 0;
    stroke(project, paintDistinctCells(600));
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 601);
}

TEST_F(TilePropagationTest, AFullLibraryTakesTheWholeChangeBackWithAMessage)
{
    TProject& project = makeProject(32, 16);
    TTileMapEngine& engine = engineOf(project);
    addSolidTile(project, 4);
    mapOf(project).setTile(3, 0, 1);
    engine.renderMaps(false);
    // Copies of tile 1 fill the library up to its limit. Equal tiles are accepted here, so the
    // loop comes to an end.
    while (engine.tileLibrary()->getTileCount() < ITileLibrary::MaxTileCount)
        ASSERT_TRUE(engine.tileLibrary()->addTile(*engine.tileLibrary()->getTile(1)));
    // Backup and snapshot come after the setup, so they hold the state to which the failed stroke
    // must return.
    project.backupActiveFrameData();
    const std::vector<uint8_t> pixelsBefore = PixelsOf(frameOf(project));
    // One cell modifies tile 1, another needs a new tile that cannot be had.
    stroke(project, {{TRectangle::fromValues(25, 1, 1, 1), 9}, {TRectangle::fromValues(1, 1, 1, 1), 7}});
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), ITileLibrary::MaxTileCount);
    // Changing tile 1 needs no room and could have succeeded by itself. It is still taken back,
    // because the stroke counts as a whole.
    EXPECT_EQ(engine.tileLibrary()->getTile(1)->colorFrame()->getPixel(1, 1), 4);
    EXPECT_EQ(PixelsOf(frameOf(project)), pixelsBefore);
    EXPECT_EQ(mapOf(project).getTile(0, 0)->tileIndex, 0);
    EXPECT_EQ(historyOf(project).getCount(), 1);
    // An assertion, because back() on an empty list would be undefined behaviour.
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.back(), GetText(QStringLiteral("STRING_CONST.tileMapping.error.tileLibraryFull")));
}

TEST_F(TilePropagationTest, AStrokeThatLeavesEveryCellAsItWasRecordsNothing)
{
    TProject& project = makeProject(16, 16);
    stroke(project, {{TRectangle::fromValues(2, 2, 3, 3), 0}});
    // The blank cells already show colour 0, so painting with 0 marks pixels but changes none.
    EXPECT_EQ(historyOf(project).getCount(), 1);
    // A change adds one engine step and reports the whole canvas.
    project.clearModificationMap();
    paint(project, TRectangle::fromValues(2, 2, 1, 1), 5);
    // The area goes in as one pixel and comes back widened, so it has to be a variable that the
    // call can write to.
    TRectangle area = TRectangle::fromValues(2, 2, 1, 1);
    TileMapOperationBroker()->processCanvasChange(project, QString(), 1, nullptr, area, nullptr);
    EXPECT_EQ(area, project.getSizeAsRectangle());
    EXPECT_EQ(historyOf(project).getCount(), 2);
}

TEST_F(TilePropagationTest, PropagatedAreaJoinsOnlyWhatWasPropagated)
{
    TTileMapEngine& engine = engineOf(makeProject(16, 16));
    const TRectangle area = TRectangle::fromValues(1, 2, 3, 4);
    // Nothing has been propagated in this new project, so the area comes back without being
    // widened.
    EXPECT_EQ(engine.getPropagatedArea(area), area);
}

// Random strokes in every mode, undone and redone, keep maps and pixels in step.
TEST_F(TilePropagationTest, RandomStrokesInEveryModeSurviveUndoAndRedo)
{
    std::mt19937 random(1234);
    // Three update modes, three ways to treat existing tiles and three for new ones give 27
    // combinations, each with a fresh project.
    for (TTileMapUpdateMode update : {tmumModifyTiles, tmumResynchronize, tmumPlaceTiles})
        for (TExistingTilesEditMode existing : {etemModify, etemAutoPlaceMatching, etemDuplicateAndModify})
            for (TNewTilesEditMode created : {ntemCreateTiles, ntemMergeNewTiles, ntemReuseMatching}) {
                TProject& project = makeProject(48, 32);
                TTileMapEngine& engine = engineOf(project);
                engine.setMirrorX(true);
                engine.setMirrorY(true);
                // Seed some tiles in modify mode, then switch to the mode under test.
                stroke(project, {{TRectangle::fromValues(0, 0, 4, 4), 3}, {TRectangle::fromValues(20, 10, 6, 2), 5}});
                // Placing only keeps pixels that match a tile. With nothing but tile zero in the
                // library, strokes in that mode would mostly be reverted and test little.
                engine.setUpdateMode(update);
                engine.setExistingTilesEditMode(existing);
                engine.setNewTilesEditMode(created);
                for (int32_t s = 0; s < 6; ++s) {
                    std::vector<std::pair<TRectangle, uint8_t>> dabs;
                    // The start is at most (45, 29) and the size at most 3, so a dab stays inside
                    // 48 x 32. Just four colours, with 0 among them, make matching and emptied
                    // cells more likely.
                    for (int32_t d = 0; d < 4; ++d)
                        dabs.push_back({TRectangle::fromValues(static_cast<int32_t>(random() % 46),
                                                               static_cast<int32_t>(random() % 30),
                                                               1 + static_cast<int32_t>(random() % 3),
                                                               1 + static_cast<int32_t>(random() % 3)),
                                        static_cast<uint8_t>(random() % 4)});
                    stroke(project, dabs);
                    // Checking after each stroke pins a mismatch to the stroke that caused it; the
                    // modes and the stroke number are printed with it.
                    ASSERT_EQ(engine.checkIntegrity(), QString()) << update << existing << created << s;
                }
                TOperationHistory& history = historyOf(project);
                // Undoes all steps, the seeding stroke included, then goes forward to the last
                // entry to redo them.
                history.jumpTo(0);
                ASSERT_EQ(engine.checkIntegrity(), QString()) << update << existing << created;
                history.jumpTo(history.getCount() - 1);
                ASSERT_EQ(engine.checkIntegrity(), QString()) << update << existing << created;
                // Position 1 exists in each combination because the seeding stroke always adds a
                // step. Going back to it undoes only the strokes made in the mode under test.
                history.jumpTo(1);
                ASSERT_EQ(engine.checkIntegrity(), QString()) << update << existing << created;
            }
}

} // namespace
