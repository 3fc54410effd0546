/*
 * Checks edits of a tile library together with the maps that refer to its tiles by index. Because
 * cells store tile numbers, a change in the library's order has to renumber the cells too, so the
 * tests compare a row of cell indexes with a worked-out list and use tile colours to tell which
 * tile sits where. Engine calls write their changes into recorders that can become one history
 * operation, while the editing commands of TTileMappingUtils and the broker's optimize add their
 * step themselves. The last tests turn to single change records, the brush's tile number and
 * engine events.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/history/operation_history.h"
#include "model/paint/bitmap_brush.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"
#include "model/tilemap/tile_mapping_utils.h"
#include "support/tile_map_test_support.h"

namespace
{

// A project of 11 tiles (tile i all colour 10 + i) whose cell i of row 0 shows tile i.
class TileLibraryEditsTest : public TileMapTestBase
{
protected:
    TProject& makeNumberedProject(int32_t tiles = 11)
    {
        TProject& project = makeProject(tiles * 8, 8);
        // Tile 0 already exists in a new project, so the loop starts at 1: the default of 11 adds
        // ten tiles in colours 11 to 20.
        for (int32_t i = 1; i < tiles; ++i)
            addSolidTile(project, static_cast<uint8_t>(10 + i));
        for (int32_t i = 0; i < tiles; ++i)
            mapOf(project).setTile(i, 0, static_cast<uint16_t>(i));
        // The cells were set straight in the map, so the frame is rendered from them and the
        // backup taken last; later edits then start from a picture that matches the map.
        engineOf(project).renderMaps(false);
        project.backupActiveFrameData();
        return project;
    }
    // Gives the tile index of each cell in row 0, from left to right, without its orientation.
    static std::vector<int32_t> cells(const TProject& project)
    {
        std::vector<int32_t> result;
        for (int32_t x = 0; x < mapOf(project).width(); ++x)
            result.push_back(mapOf(project).getTile(x, 0)->tileIndex);
        return result;
    }
    // Reads pixel (0, 0) alone, which identifies a tile as long as it is solid: tile 5 gives 15.
    static uint8_t colorOf(const TProject& project, int32_t tile)
    {
        return engineOf(project).tileLibrary()->getTile(tile)->colorFrame()->getPixel(0, 0);
    }
    // Packs both recorders into one operation, so a single undo reverts cells and library
    // together. Ownership passes to that operation and the caller's pointers are null afterwards,
    // so whatever still needs the recorders must run before this call.
    void appendStep(TProject& project, std::unique_ptr<TTileMapModificationRecorder> maps,
                    std::unique_ptr<TTileLibraryModificationRecorder> library)
    {
        TOperationHistory& history = historyOf(project);
        history.append(std::make_unique<TTileEngineOperation>(&history, QString(), std::move(maps), std::move(library)));
    }
};

TEST_F(TileLibraryEditsTest, InsertMoveAndRemoveRenumberEveryCellInOneUndoableStep)
{
    struct TCase
    {
        const char* name;
        // Changes the project at once and notes the changes in the two recorders; the history
        // learns of them later, through appendStep.
        std::function<void(TTileMapEngine&, TTileMapModificationRecorder&, TTileLibraryModificationRecorder&)> edit;
        // Entry i is the tile index that cell i shows after the edit, having shown i before it.
        std::vector<int32_t> expected;
    };
    // Inserting at 3 pushes old tiles 3 to 10 up by one. A move shifts just the tiles in between:
    // 2 to 5 brings 3, 4 and 5 down by one, 5 to 2 brings 2, 3 and 4 up. Removing 3 leaves its
    // cell on tile 0 and brings the later tiles down by one.
    const std::vector<TCase> cases = {
        {"insert 3",
         [](TTileMapEngine& e, TTileMapModificationRecorder& m, TTileLibraryModificationRecorder& l) {
             e.insertTile(3, *e.tileLibrary()->getEmptyTile(), m, l);
         },
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"move 2 to 5",
         [](TTileMapEngine& e, TTileMapModificationRecorder& m, TTileLibraryModificationRecorder& l) {
             e.moveTile(2, 5, m, l);
         },
         {0, 1, 5, 2, 3, 4, 6, 7, 8, 9, 10}},
        {"move 5 to 2",
         [](TTileMapEngine& e, TTileMapModificationRecorder& m, TTileLibraryModificationRecorder& l) {
             e.moveTile(5, 2, m, l);
         },
         {0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10}},
        {"remove 3",
         [](TTileMapEngine& e, TTileMapModificationRecorder& m, TTileLibraryModificationRecorder& l) {
             e.removeTile(3, m, l);
         },
         {0, 1, 2, 0, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const TCase& c : cases) {
        TProject& project = makeNumberedProject();
        TTileMapEngine& engine = engineOf(project);
        auto maps = std::make_unique<TTileMapModificationRecorder>();
        auto library = std::make_unique<TTileLibraryModificationRecorder>();
        c.edit(engine, *maps, *library);
        EXPECT_EQ(cells(project), c.expected) << c.name;
        // Has to come before appendStep, which takes the recorders away, and before the integrity
        // check, so that the check meets a project whose maps are rendered again.
        TileMapOperationBroker()->renderModifiedMaps(project, maps.get(), library.get());
        EXPECT_EQ(engine.checkIntegrity(), QString()) << c.name;
        appendStep(project, std::move(maps), std::move(library));
        historyOf(project).undo();
        EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << c.name;
        EXPECT_EQ(engine.tileLibrary()->getTileCount(), 11) << c.name;
        // Shows that tile 5 is back in its own place, which the tile count alone would not prove.
        EXPECT_EQ(colorOf(project, 5), 15) << c.name;
        EXPECT_EQ(engine.checkIntegrity(), QString()) << c.name;
        historyOf(project).redo();
        EXPECT_EQ(cells(project), c.expected) << c.name;
        EXPECT_EQ(engine.checkIntegrity(), QString()) << c.name;
    }
}

TEST_F(TileLibraryEditsTest, JoinDuplicatesPutsTheTwinsOnTheLowestTile)
{
    TProject& project = makeNumberedProject();
    TTileMapEngine& engine = engineOf(project);
    // Tile 9 equals the other two only as a mirror image, so mirroring in X must be allowed for it
    // to be joined.
    engine.setMirrorX(true);
    // Tiles 3, 7 and 9 are equal; 9 only when mirrored.
    for (int32_t index : {3, 7, 9}) {
        TTile& tile = *engine.tileLibrary()->getTile(index);
        tile.colorFrame()->fill(40);
        // Mirroring an 8-pixel row takes x = 7 to x = 0, so the marked pixel of tile 9 then falls
        // on that of tiles 3 and 7.
        tile.colorFrame()->setPixel(index == 9 ? 7 : 0, 0, 41);
        // The pixels were written directly, so the hashes of the old content must be dropped
        // before tiles are compared.
        tile.resetHashes();
    }
    engine.renderMaps(false);
    TTileMapModificationRecorder maps;
    TTileLibraryModificationRecorder library;
    // The call names tile 7, yet its twin with the lowest index, 3, is the one that stays. Cells 7
    // and 9 go to 3, old tile 8 becomes 7, and old tile 10, which lies behind both removed tiles,
    // becomes 8.
    engine.joinDuplicateTiles(7, maps, library);
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 9);
    EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 3, 7, 3, 8}));
    // Cell 9 keeps its look by showing tile 3 mirrored in X.
    EXPECT_EQ(mapOf(project).getTile(9, 0)->orientation, (TTileOrientation{true, false}));
    EXPECT_EQ(colorOf(project, 7), 18);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TileLibraryEditsTest, RemovingSeveralTilesIsOneUndoStep)
{
    TProject& project = makeNumberedProject();
    TTileMapEngine& engine = engineOf(project);
    // The indexes refer to the numbering before the call: once 3 is gone, 5 must not hit old tile
    // 6. Cells 3, 5 and 9 fall back to tile 0, and old tile 10 drops by three to 7.
    TTileMappingUtils::removeTiles(project, {3, 5, 9});
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 8);
    EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 0, 3, 0, 4, 5, 6, 0, 7}));
    EXPECT_EQ(engine.checkIntegrity(), QString());
    // The history of a fresh numbered project counts 1, so the three removals added a single step.
    EXPECT_EQ(historyOf(project).getCount(), 2);
    historyOf(project).undo();
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 11);
    EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(colorOf(project, 9), 19);
    EXPECT_EQ(engine.checkIntegrity(), QString());
}

TEST_F(TileLibraryEditsTest, EmptyingTilesReRendersTheirCellsAndNeedsSyncMode)
{
    TProject& project = makeNumberedProject();
    TTileMapEngine& engine = engineOf(project);
    // With sync mode off the command just reports the message, and tile 4 keeps its colour 14.
    engine.setSyncModeEnabled(false);
    TTileMappingUtils::emptyTiles(project, {4});
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0], GetText(QStringLiteral("STRING_CONST.tileMapping.error.syncModeRequired")));
    EXPECT_EQ(colorOf(project, 4), 14);

    engine.setSyncModeEnabled(true);
    TTileMappingUtils::emptyTiles(project, {4});
    EXPECT_EQ(colorOf(project, 4), 0);
    // Pixel (35, 3) lies in cell 4, which covers x = 32 to 39. It shows that the frame was drawn
    // again, not just the library tile changed.
    EXPECT_EQ(frameOf(project).getPixel(4 * 8 + 3, 3), 0);
    EXPECT_EQ(engine.checkIntegrity(), QString());
    historyOf(project).undo();
    EXPECT_EQ(colorOf(project, 4), 14);
    EXPECT_EQ(frameOf(project).getPixel(4 * 8 + 3, 3), 14);
}

TEST_F(TileLibraryEditsTest, TileSetCommandsGuardTileZeroAndRecordOneStep)
{
    struct TCase
    {
        const char* name;
        std::function<bool(TProject&)> command;
        // Serves both as the expected return value and as the choice between one new history step
        // and none.
        bool changes;
        std::vector<int32_t> expected;
    };
    // Tile 0 can neither be moved nor pushed from its place, and with 11 tiles the last valid
    // index is 10, so 11 is refused. A duplicate inserted at 2 pushes the original to 3, and cell
    // 2 follows the original there.
    const std::vector<TCase> cases = {
        {"drag 5 onto 2", [](TProject& p) { return TTileMappingUtils::moveTile(p, 5, 2); }, true,
         {0, 1, 3, 4, 5, 2, 6, 7, 8, 9, 10}},
        {"drag 5 onto 0", [](TProject& p) { return TTileMappingUtils::moveTile(p, 5, 0); }, false, {}},
        {"drag 0 onto 3", [](TProject& p) { return TTileMappingUtils::moveTile(p, 0, 3); }, false, {}},
        {"drag 4 onto itself", [](TProject& p) { return TTileMappingUtils::moveTile(p, 4, 4); }, false, {}},
        {"drag onto past the end", [](TProject& p) { return TTileMappingUtils::moveTile(p, 4, 11); }, false, {}},
        {"insert empty at 3", [](TProject& p) { return TTileMappingUtils::insertTile(p, 3, false); }, true,
         {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"insert empty at 0", [](TProject& p) { return TTileMappingUtils::insertTile(p, 0, false); }, false, {}},
        {"insert duplicate at 2", [](TProject& p) { return TTileMappingUtils::insertTile(p, 2, true); }, true,
         {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const TCase& c : cases) {
        TProject& project = makeNumberedProject();
        const int32_t steps = historyOf(project).getCount();
        EXPECT_EQ(c.command(project), c.changes) << c.name;
        EXPECT_EQ(historyOf(project).getCount(), steps + (c.changes ? 1 : 0)) << c.name;
        if (!c.changes) {
            EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << c.name;
            continue;
        }
        EXPECT_EQ(cells(project), c.expected) << c.name;
        EXPECT_EQ(engineOf(project).checkIntegrity(), QString()) << c.name;
        historyOf(project).undo();
        EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})) << c.name;
        EXPECT_EQ(engineOf(project).tileLibrary()->getTileCount(), 11) << c.name;
    }
    // The copy inserted at 2 shows tile 2's colour, the empty one colour 0.
    TProject& project = makeNumberedProject();
    // The copy now sits at 2 and the original at 3, which puts old tile 4 at 5. The empty tile
    // inserted next takes index 5 and pushes that one to 6.
    TTileMappingUtils::insertTile(project, 2, true);
    TTileMappingUtils::insertTile(project, 5, false);
    EXPECT_EQ(colorOf(project, 2), 12);
    EXPECT_EQ(colorOf(project, 3), 12);
    EXPECT_EQ(colorOf(project, 5), 0);
    // Without sync mode every command is refused with the message.
    engineOf(project).setSyncModeEnabled(false);
    // Drops earlier messages, so that the count below covers just the two refused commands.
    popups.clear();
    EXPECT_FALSE(TTileMappingUtils::moveTile(project, 5, 2));
    EXPECT_FALSE(TTileMappingUtils::joinDuplicateTiles(project, 3));
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0], GetText(QStringLiteral("STRING_CONST.tileMapping.error.syncModeRequired")));
}

TEST_F(TileLibraryEditsTest, RemapAndOptimizeSkipCellIndexesBeyondTheTable)
{
    TProject& project = makeNumberedProject(4);
    TTileMapEngine& engine = engineOf(project);
    // A cell index read from a file, far beyond any library.
    mapOf(project).setTile(3, 0, 60000);
    TTileIndexArray table{};
    // Maps each index to itself except 2, which becomes 1. The cell holding 60000 has no entry
    // here, so it must be left as it is instead of being looked up.
    for (int32_t i = 0; i < TileIndexArraySize; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(i == 2 ? 1 : i);
    TTileMapModificationRecorder maps;
    engine.remapTiles(table, maps);
    EXPECT_EQ(mapOf(project).getTile(3, 0)->tileIndex, 60000);
    TTileLibraryModificationRecorder library;
    // Optimizing renumbers cells as well, and it too must pass over the cell whose index belongs
    // to no tile.
    engine.optimize({toRemoveUnusedTiles, toRemoveDuplicateTiles, toRemoveEmptyTiles}, library, maps);
    EXPECT_EQ(mapOf(project).getTile(3, 0)->tileIndex, 60000);
}

TEST_F(TileLibraryEditsTest, OptimizeRemovesUnusedDuplicateAndEmptyTilesKeepingEveryCellsLook)
{
    TProject& project = makeNumberedProject(6);
    TTileMapEngine& engine = engineOf(project);
    // Tile 4 duplicates tile 2, tile 5 is empty; tile 3 is used by no cell.
    engine.tileLibrary()->getTile(4)->assign(engine.tileLibrary()->getTile(2));
    engine.tileLibrary()->getTile(5)->colorFrame()->fill(0);
    engine.tileLibrary()->getTile(5)->resetHashes();
    // Takes the only cell showing tile 3 away from it, which makes that tile unused.
    mapOf(project).setTile(3, 0, 1);
    // These changes bypassed the history, so they are rendered and backed up as the new starting
    // point. The undo below returns to this state, with cell 3 on tile 1, and not to the plain
    // numbering.
    engine.renderMaps(false);
    project.backupActiveFrameData();
    TileMapOperationBroker()->optimize(project, {toRemoveUnusedTiles, toRemoveDuplicateTiles, toRemoveEmptyTiles});
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 3);
    // Cell 4 moves from the duplicate to tile 2 and cell 5 from the empty tile to tile 0, so no
    // cell changes its look while tiles 3, 4 and 5 go.
    EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 1, 2, 0}));
    EXPECT_EQ(engine.checkIntegrity(), QString());
    historyOf(project).undo();
    EXPECT_EQ(engine.tileLibrary()->getTileCount(), 6);
    EXPECT_EQ(cells(project), (std::vector<int32_t>{0, 1, 2, 1, 4, 5}));
    EXPECT_EQ(engine.checkIntegrity(), QString());

    // Nothing to remove: no step, but the project counts as changed.
    TProject& clean = makeNumberedProject(3);
    // Cleared first, so that the flag found set afterwards must come from the optimize call.
    clean.setUnsavedChanges(false);
    TileMapOperationBroker()->optimize(clean, {toRemoveUnusedTiles, toRemoveDuplicateTiles, toRemoveEmptyTiles});
    EXPECT_EQ(historyOf(clean).getCount(), 1);
    EXPECT_TRUE(clean.unsavedChanges());
}

TEST_F(TileLibraryEditsTest, RecordsApplyBothWays)
{
    TProject& project = makeNumberedProject(4);
    TMapEntriesModification entries(&project, QString(), 1);
    // The 250 changes fall on just four cells, yet each keeps its own entry in the order it was
    // added; later changes of a cell do not replace earlier ones.
    for (int32_t i = 0; i < 250; ++i)
        entries.addTileMapEntryChange(i % 4, 0, TTileReference{static_cast<uint16_t>(i % 4), {}},
                                      TTileReference{static_cast<uint16_t>(i), {true, false}});
    EXPECT_EQ(entries.count(), 250);
    EXPECT_EQ(entries.capacity(), 300);
    EXPECT_EQ(entries.entry(249).newState.tileIndex, 249);
    TTileIndexSet touched;
    TMapEntriesModification two(&project, QString(), 1);
    two.addTileMapEntryChange(1, 0, TTileReference{1, {}}, TTileReference{7, {true, true}});
    two.addTileMapEntryChange(2, 0, TTileReference{2, {}}, TTileReference{8, {}});
    two.collectTouchedTileIndexes(touched);
    // Old and new states both count: 1 and 7 from the first change, 2 and 8 from the second.
    EXPECT_EQ(touched.size(), 4u);
    // Passing false writes the new states and true puts the old ones back; the tile records
    // further down use the flag the same way.
    two.applyModifications(false);
    EXPECT_EQ(*mapOf(project).getTile(1, 0), (TTileReference{7, {true, true}}));
    two.applyModifications(true);
    EXPECT_EQ(*mapOf(project).getTile(1, 0), (TTileReference{1, {}}));

    // Comparing the map with itself finds no differing cell, so the recorded area shrinks from the
    // whole map to nothing.
    TMapAreaModification same(&project, QString(), 1, mapOf(project), mapOf(project), mapOf(project).getSizeAsRectangle());
    EXPECT_TRUE(same.isEmpty());
    EXPECT_TRUE(same.getArea().isEmpty());

    ITileLibrary& library = *engineOf(project).tileLibrary();
    TTileAddition addition(&project, *library.getTile(2));
    addition.applyModifications(false);
    // Applying forward again adds another tile: the library grows from 4 to 6, and the one
    // backward call below brings it to 5.
    addition.applyModifications(false);
    EXPECT_EQ(library.getTileCount(), 6);
    addition.applyModifications(true);
    EXPECT_EQ(library.getTileCount(), 5);
    // Tile 1, in colour 11, goes to index 3 and then back to 1.
    TTileMovement movement(&project, 1, 3);
    movement.applyModifications(false);
    EXPECT_EQ(colorOf(project, 3), 11);
    movement.applyModifications(true);
    EXPECT_EQ(colorOf(project, 1), 11);

    // A record whose project was closed does nothing.
    manager.open.clear();
    addition.applyModifications(false);
    EXPECT_EQ(library.getTileCount(), 5);
}

TEST_F(TileLibraryEditsTest, CyclingTheBrushTileWrapsBothWays)
{
    TProject& project = makeNumberedProject(5);
    TBitmapBrush brush;
    struct TCase
    {
        uint16_t from;
        int32_t delta;
        uint16_t expected;
    };
    // Wrapping is not a modulo: from tile 1 a step of -3 gives -2 and lands on the last tile, 4,
    // where modulo 5 would give 3. Going up, 4 + 1 passes the end and lands on 0.
    for (const TCase& c : {TCase{0, -1, 4}, TCase{4, 1, 0}, TCase{1, -3, 4}, TCase{1, 2, 3}}) {
        brush.setTileNumber(c.from);
        TTileMappingUtils::cycleBrushTile(brush, project, c.delta);
        EXPECT_EQ(brush.tileNumber(), c.expected) << c.from << " " << c.delta;
        // The brush takes on the size of the tile it now shows.
        EXPECT_EQ(brush.width(), 8);
    }
    // A brush that equals no tile gets the empty tile; one of another size none.
    brush.getCurrentFrame(fctIndexedColor)->fill(99);
    TTileMappingUtils::updateBrushTileIndex(brush, project);
    EXPECT_EQ(brush.tileNumber(), 0);
    ASSERT_TRUE(brush.resize(16, 16, 1, {fctIndexedColor}));
    // Emptied so that the check below sees just what the next update sends: the number changes
    // from 0 to NoTile, yet no event follows.
    engineEvents.clear();
    TTileMappingUtils::updateBrushTileIndex(brush, project);
    EXPECT_EQ(brush.tileNumber(), TTileReference::NoTile);
    EXPECT_TRUE(engineEvents.empty());
}

TEST_F(TileLibraryEditsTest, EngineEventsReplaceWaitingOnesOfTheSameProjectWithFewerElements)
{
    TProject& a = makeProject(8, 8);
    TProject& b = makeProject(8, 8);
    TTileMapEngineEvent first({tmBrushTileChanged}, &a);
    TTileMapEngineEvent second({tmBrushTileChanged, tmTileMisplacementReverted}, &a);
    TTileMapEngineEvent other({tmBrushTileChanged, tmTileMisplacementReverted}, &b);
    // The later event carries the waiting one's element and one more, so nothing is lost by
    // dropping the waiting one. The other way round tmTileMisplacementReverted would be lost, and
    // an event of project b says nothing about project a.
    EXPECT_TRUE(second.canDismiss(first));
    EXPECT_FALSE(first.canDismiss(second));
    EXPECT_FALSE(other.canDismiss(first));
}

} // namespace
