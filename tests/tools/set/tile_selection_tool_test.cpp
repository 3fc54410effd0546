// The tile-selection tool on a 16 x 16 lock grid over a 40 x 40 project: whole
// cells by dragging, the open operation outside tile maps with its finish and
// cancel, deselecting, and the message without a grid.

#include "utility_tool_test_support.h"

#include <algorithm>

#include "model/image/snap_grid.h"
#include "model/project/pixel_selection.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

class TileSelectionTest : public UtilityToolTest
{
protected:
    void SetUp() override
    {
        UtilityToolTest::SetUp();
        project->lockGrid()->setWidth(16);
        project->lockGrid()->setHeight(16);
        project->lockGrid()->Enabled = true;
        manager().setActiveTool(tlTileSelection);
    }

    void drag(TPoint from, TPoint to, TExtendedMouseButton button = embLeft)
    {
        move(from.x, from.y);
        press(from.x, from.y, button);
        move((from.x + to.x) / 2, (from.y + to.y) / 2);
        move(to.x, to.y);
        release(to.x, to.y, button);
    }
    // One byte per pixel, rows top down; empty while the selection is off.
    std::vector<uint8_t> mask() const
    {
        std::vector<uint8_t> bytes;
        if (!project->isPixelSelectionEnabled())
            return bytes;
        const TBooleanMap& map = *project->pixelSelection()->map();
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                bytes.push_back(map.getValue(x, y) ? 1 : 0);
        return bytes;
    }
    int64_t selectedCount() const
    {
        const auto bytes = mask();
        return std::count(bytes.begin(), bytes.end(), 1);
    }
    bool cellSelected(int32_t column, int32_t row) const
    {
        const TBooleanMap& map = *project->pixelSelection()->map();
        const TRectangle cell =
            TRectangle::fromValues(column * 16, row * 16, 16, 16).clip(project->getSizeAsRectangle());
        for (int32_t y = cell.top; y <= cell.getBottom(); ++y)
            for (int32_t x = cell.left; x <= cell.getRight(); ++x)
                if (!map.getValue(x, y))
                    return false;
        return true;
    }
};

// Three cells across, the last one clipped to the project's right edge.
TEST_F(TileSelectionTest, ADragAcrossThreeCellsSelectsThemAndFinishStoresOneStep)
{
    drag({3, 20}, {39, 20});
    EXPECT_TRUE(cellSelected(0, 1));
    EXPECT_TRUE(cellSelected(1, 1));
    EXPECT_TRUE(cellSelected(2, 1));
    EXPECT_EQ(selectedCount(), (16 + 16 + 8) * 16);
    EXPECT_EQ(history().getCount(), 1) << "still open outside a tile map";

    pressAndReleaseKey(13);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(selectedCount(), 0);
}

// Every stroke of the open operation is taken back, not only the last; a
// selection switched on by the operation is switched off again.
TEST_F(TileSelectionTest, CancelAfterThreeDragsRestoresEveryOne)
{
    for (const bool selectedBefore : {false, true}) {
        SCOPED_TRACE(selectedBefore);
        if (selectedBefore) {
            drag({35, 2}, {35, 2});
            pressAndReleaseKey(13);
        }
        const auto before = mask();
        drag({2, 2}, {2, 2});
        drag({20, 20}, {20, 20});
        drag({35, 35}, {35, 35});
        EXPECT_TRUE(cellSelected(0, 0));
        EXPECT_TRUE(cellSelected(1, 1));
        EXPECT_TRUE(cellSelected(2, 2));
        pressAndReleaseKey(27);
        EXPECT_EQ(project->isPixelSelectionEnabled(), selectedBefore);
        EXPECT_EQ(mask(), before);
    }
    EXPECT_EQ(history().getCount(), 2) << "only the selection made before";
}

TEST_F(TileSelectionTest, FinishAfterThreeDragsStoresThemAllInOneStep)
{
    drag({2, 2}, {2, 2});
    drag({20, 20}, {20, 20});
    drag({35, 35}, {35, 35});
    pressAndReleaseKey(13);
    ASSERT_EQ(history().getCount(), 2);
    history().undo();
    EXPECT_EQ(selectedCount(), 0);
    history().redo();
    EXPECT_EQ(selectedCount(), 2 * 16 * 16 + 8 * 8);
}

TEST_F(TileSelectionTest, TheRightButtonDeselectsAndTheEmptySelectionSwitchesOff)
{
    drag({2, 2}, {20, 2});
    pressAndReleaseKey(13);
    drag({20, 2}, {20, 2}, embRight);
    EXPECT_TRUE(cellSelected(0, 0));
    EXPECT_FALSE(project->pixelSelection()->map()->getValue(20, 2));
    drag({2, 2}, {2, 2}, embRight);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
}

// Emptying the selection is a change like any other: the finish stores it,
// the cancel takes it back, selection switch included.
TEST_F(TileSelectionTest, DeselectingTheLastCellIsStoredAndCancelledWhole)
{
    drag({2, 2}, {2, 2});
    pressAndReleaseKey(13);
    const auto selectedBefore = mask();

    drag({2, 2}, {2, 2}, embRight);
    ASSERT_FALSE(project->isPixelSelectionEnabled());
    pressAndReleaseKey(27);
    EXPECT_TRUE(project->isPixelSelectionEnabled());
    EXPECT_EQ(mask(), selectedBefore);

    drag({2, 2}, {2, 2}, embRight);
    pressAndReleaseKey(13);
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    ASSERT_EQ(history().getCount(), 3);
    history().undo();
    EXPECT_EQ(mask(), selectedBefore);
}

// In a tile map every release ends the operation with its own undo step.
TEST_F(TileSelectionTest, InATileMapEveryReleaseIsOneStep)
{
    project->lockGrid()->Enabled = false;
    TTileMapEngine::installFactory();
    project->projectType = ptTileMap;
    const bool initialized = project->initTileMappingEnine(20, 20);
    SetTileMapEngineFactory(nullptr);
    ASSERT_TRUE(initialized);
    drag({2, 2}, {20, 2});
    ASSERT_EQ(history().getCount(), 2);
    const auto afterFirst = mask();
    drag({2, 25}, {2, 25});
    ASSERT_EQ(history().getCount(), 3);
    EXPECT_TRUE(project->pixelSelection()->map()->getValue(19, 39));
    history().undo();
    EXPECT_EQ(mask(), afterFirst);
}

TEST_F(TileSelectionTest, APressWithTheOtherButtonDuringTheOperationIsIgnored)
{
    drag({2, 2}, {2, 2});
    drag({20, 2}, {20, 2}, embRight);
    EXPECT_TRUE(cellSelected(0, 0)) << "neither deselected nor cancelled";
    EXPECT_FALSE(project->pixelSelection()->map()->getValue(20, 2));
}

TEST_F(TileSelectionTest, WithoutAGridEveryPressExplainsAndChangesNothing)
{
    project->lockGrid()->Enabled = false;
    drag({2, 2}, {20, 2});
    drag({2, 2}, {2, 2});
    EXPECT_EQ(popups.size(), 2);
    EXPECT_EQ(popups.front(), GetText(QStringLiteral("STRING_CONST.tool.tileSelection.error.noGridEnabled")));
    EXPECT_FALSE(project->isPixelSelectionEnabled());
    pressAndReleaseKey(13);
    EXPECT_EQ(history().getCount(), 1);
}

} // namespace
