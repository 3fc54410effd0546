// Which grid the dotted snapping of a tile-map project follows: the tile grid
// while tiles are placed, the lock grid (when on, with dot lines) otherwise.

#include <gtest/gtest.h>

#include "model/image/snap_grid.h"
#include "support/tile_map_test_support.h"

namespace
{

class TileMapSnapGridTest : public TileMapTestBase
{
};

TEST_F(TileMapSnapGridTest, PlacingTilesSnapsDotsToTheTileGrid)
{
    TProject& project = makeProject(64, 48, 1, 8, 12);
    TTileMapEngine& engine = engineOf(project);
    TSnapGrid& lock = *project.lockGrid();
    lock.Enabled = true;
    lock.dotLines = true;

    struct Case
    {
        const char* name;
        TTileMapUpdateMode mode;
        bool tileGrid;
    };
    const Case cases[] = {
        {"placing tiles", tmumPlaceTiles, true},
        {"modifying tiles", tmumModifyTiles, false},
        {"resynchronising", tmumResynchronize, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.setUpdateMode(c.mode);
        EXPECT_EQ(engine.isPlacingTiles(), c.tileGrid);
        const TGrid* grid = project.getActiveDotSnapGrid();
        ASSERT_NE(grid, nullptr);
        if (c.tileGrid) {
            EXPECT_NE(grid, &lock);
            EXPECT_EQ(grid->width(), 8);
            EXPECT_EQ(grid->height(), 12);
        } else {
            EXPECT_EQ(grid, &lock);
        }
    }

    // The tile grid does not depend on the lock grid's switches.
    engine.setUpdateMode(tmumPlaceTiles);
    lock.Enabled = false;
    ASSERT_NE(project.getActiveDotSnapGrid(), nullptr);
    EXPECT_EQ(project.getActiveDotSnapGrid()->width(), 8);
    engine.setUpdateMode(tmumModifyTiles);
    EXPECT_EQ(project.getActiveDotSnapGrid(), nullptr);
}

} // namespace
