// The pixel mover and the colour remover on a synchronised tile library: the
// tiles change, only changed tiles are recorded, the maps render the new
// pixels and one undo brings everything back.

#include <gtest/gtest.h>

#include <memory>

#include "model/commands/color_remover.h"
#include "model/commands/pixel_mover.h"
#include "model/history/combined_operation.h"
#include "model/tilemap/tile_engine_operation.h"
#include "support/tile_map_test_support.h"

namespace {

// Changes colour indexes in a project whose pixels come from tiles, and checks the library, the
// map and the history together. makeTiles gives each cell one flat colour, so a single pixel tells
// the colour of a whole tile. The command under test is then the first step in the history, where
// recordedTiles looks for it.
class PaletteTileLibraryTest : public TileMapTestBase
{
protected:
    // 24 x 8 pixels: cells of colour 3, 7 and 0 (tiles 1 and 2 besides the empty tile).
    TProject& makeTiles()
    {
        TProject& project = makeProject(24, 8);
        stroke(project, {{TRectangle::fromValues(0, 0, 8, 8), 3}, {TRectangle::fromValues(8, 0, 8, 8), 7}});
        // Drops the strokes that made the tiles, so that the step under test gets index 1.
        historyOf(project).clear();
        return project;
    }

    static int tileColor(const TProject& project, int32_t index)
    {
        return engineOf(project).tileLibrary()->getTile(index)->colorFrame()->getPixel(0, 0);
    }

    // Returns the number of tiles the first step has recorded, 0 when it holds no tile operation,
    // and -1 when it is not a combined step.
    static int recordedTiles(const TProject& project)
    {
        const auto* combined = dynamic_cast<const TCombinedOperation*>(historyOf(project).getOperation(1));
        if (combined == nullptr)
            return -1;
        for (const auto& child : combined->operations())
            if (auto* tiles = dynamic_cast<const TTileEngineOperation*>(child.get()))
                return static_cast<int>(tiles->libraryRecorder()->entries().size());
        return 0;
    }
};

TEST_F(PaletteTileLibraryTest, MovedTilesAreFoundByTheirNewPixelsAndUndoBringsThemBack)
{
    TProject& project = makeTiles();
    ASSERT_EQ(engineOf(project).tileLibrary()->getTileCount(), 3);
    auto step = std::make_unique<TCombinedOperation>(&historyOf(project), QString());
    // The mover writes its records into the step through a plain pointer, so the step is appended
    // to the history only after the mover has done its work.
    TPixelMover mover(*project.layerStack(), step.get());
    TIntArray8 map;
    map.fill(-1);
    // The position is the new index and the value the old one, so this pair swaps 3 and 5. Entries
    // of -1 move nothing.
    map[5] = 3;
    map[3] = 5;
    mover.setRepositionMap(map);
    mover.applyMovementToTileLibrary(project);
    historyOf(project).append(std::move(step));

    EXPECT_EQ(tileColor(project, 1), 5);
    EXPECT_EQ(tileColor(project, 2), 7);
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 5) << "the map shows the new pixels";
    // Tile 1 went from 3 to 5. The empty tile and tile 2 do not use the swapped indexes and need
    // no record.
    EXPECT_EQ(recordedTiles(project), 1);
    TTile probe(8, 8, false);
    probe.colorFrame()->fill(5);
    // The lookup has to know the tile by its new pixels, or equal tiles would no longer be
    // recognised.
    EXPECT_EQ(engineOf(project).tileLibrary()->findMatchingTile(probe).tileIndex, 1);

    historyOf(project).undo();
    EXPECT_EQ(tileColor(project, 1), 3);
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 3);
}

TEST_F(PaletteTileLibraryTest, CompactingTheLibraryRecordsChangedTilesOnly)
{
    TProject& project = makeTiles();
    project.layerStack()->activeLayer()->setTransparentColor(0);
    // A copy, because the command rewrites the table behind the pointer.
    const TRGBTable8 before = *frameOf(project).getRgbTablePtr();
    ASSERT_TRUE(TColorRemover(project).removeColors(crmCompact, crdUnused));
    EXPECT_EQ(tileColor(project, 0), 0);
    EXPECT_EQ(tileColor(project, 1), 1);
    EXPECT_EQ(tileColor(project, 2), 2);
    // The used colours 0, 3 and 7 close up to 0, 1 and 2. The empty tile keeps 0, so only two
    // tiles change.
    EXPECT_EQ(recordedTiles(project), 2);
    EXPECT_EQ(frameOf(project).getPixel(8, 0), 2);
    EXPECT_EQ((*frameOf(project).getRgbTablePtr())[2], before[7]);
    ASSERT_EQ(historyOf(project).getPosition(), 1);

    historyOf(project).undo();
    EXPECT_EQ(tileColor(project, 2), 7);
    EXPECT_EQ(frameOf(project).getPixel(8, 0), 7);
    EXPECT_EQ(*frameOf(project).getRgbTablePtr(), before);
}

} // namespace
