/*
 * Checks what a floating selection answers about the tile cells it lifted together with its
 * pixels. The tests build a tile-mapped project, mark a few pixels, pass both to setup() and then
 * query liftedTileCell() by layer, frame, column and row. The fixture installs the tile engine
 * factory on top of the shared base, ahead of the initTileMappingEnine() calls.
 */
#include <gtest/gtest.h>

#include "model/tilemap/tile_map_engine.h"
#include "selection_test_support.h"

namespace
{

// The map cells a floating selection lifted with its pixels, as the tile
// index labels ask for them.
class LiftedTileCellsTest : public SelectionTestBase
{
protected:
    void SetUp() override
    {
        SelectionTestBase::SetUp();
        TTileMapEngine::installFactory();
    }
    void TearDown() override
    {
        // The base TearDown resets its own factories but not this one, so it would otherwise stay
        // set for the tests that run next.
        SetTileMapEngineFactory(nullptr);
        SelectionTestBase::TearDown();
    }

    static uint32_t Cell(uint16_t index, bool mirrorX = false)
    {
        return TTileReference{index, TTileOrientation{mirrorX, false}}.toDWord();
    }
};

TEST_F(LiftedTileCellsTest, TheLiftedCellsFollowTheFloatingPositionLayerAndFrame)
{
    // 4 x 3 cells of 8 x 8 pixels, three frames, tiles placed.
    TProject& project = makeProject(32, 24, 3);
    project.projectType = ptTileMap;
    ASSERT_TRUE(project.initTileMappingEnine(8, 8));
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    engine.setUpdateMode(tmumPlaceTiles);
    const QString layerId = activeLayer(project).id();
    engine.getTileMap(layerId, 1)->setTile(1, 1, 2, TTileOrientation{true, false});
    engine.getTileMap(layerId, 1)->setTile(2, 1, 3);
    engine.getTileMap(layerId, 2)->setTile(1, 1, 4);
    TBooleanMap selection;
    ASSERT_TRUE(selection.resize(32, 24, false));
    selection.clear();
    // Pixels (9, 9) and (20, 14) lie in columns 9 / 8 = 1 and 20 / 8 = 2, both in row 1, so the
    // lifted block is columns 1 to 2 of row 1.
    selection.setValue(9, 9);
    selection.setValue(20, 14);
    TFloatingPixelDefinition& definition = floating(project);
    ASSERT_TRUE(definition.setup(*project.layerStack(), {layerId}, &engine, {1, 2}, 1, 3, &selection));

    const struct
    {
        int32_t frame;
        int32_t column;
        int32_t row;
        // No value means the cell was not lifted. Cell(0) is a real answer: column 2 of frame 2
        // was lifted, but no tile had been set there.
        std::optional<uint32_t> expected;
    } cases[] = {
        {1, 1, 1, Cell(2, true)}, {1, 2, 1, Cell(3)}, {2, 1, 1, Cell(4)}, {2, 2, 1, Cell(0)},
        // Outside the lifted cells, or a frame that was not lifted.
        {1, 0, 1, std::nullopt},  {1, 3, 1, std::nullopt}, {1, 1, 2, std::nullopt}, {3, 1, 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(definition.liftedTileCell(layerId, c.frame, c.column, c.row), c.expected)
            << "frame " << c.frame << " cell " << c.column << "," << c.row;
    EXPECT_EQ(definition.liftedTileCell(QStringLiteral("another layer"), 1, 1, 1), std::nullopt);

    // Moved one cell to the right, the cells go along.
    definition.setOffset(TPoint{16, 8});
    // The offset is the position of the block in pixels, not a distance. The block started at (8,
    // 8), so (16, 8) takes column 1 to column 2 and leaves the row alone.
    EXPECT_EQ(definition.liftedTileCell(layerId, 1, 2, 1), Cell(2, true));
    EXPECT_EQ(definition.liftedTileCell(layerId, 1, 3, 1), Cell(3));
    EXPECT_EQ(definition.liftedTileCell(layerId, 1, 1, 1), std::nullopt);

    definition.release();
    EXPECT_EQ(definition.liftedTileCell(layerId, 1, 2, 1), std::nullopt);
}

TEST_F(LiftedTileCellsTest, PixelsLiftedWithoutCellsAnswerNothing)
{
    TProject& project = makeProject(32, 24);
    project.projectType = ptTileMap;
    ASSERT_TRUE(project.initTileMappingEnine(8, 8));
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    // In the modify mode no cells are lifted.
    engine.getTileMap(QString(), 1)->setTile(1, 1, 2);
    TBooleanMap selection;
    ASSERT_TRUE(selection.resize(32, 24, false));
    selection.clear();
    selection.setValue(9, 9);
    ASSERT_TRUE(floating(project).setup(*project.layerStack(), {activeLayer(project).id()}, &engine, {1}, 1, 1,
                                        &selection));
    // The tile set at (1, 1) lies under the selected pixel, yet it must not be reported, since
    // setUpdateMode() was not called to place tiles.
    EXPECT_EQ(floating(project).liftedTileCell(activeLayer(project).id(), 1, 1, 1), std::nullopt);
}

} // namespace
