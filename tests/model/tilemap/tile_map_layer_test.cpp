/*
 * Exercises the list of tile maps in a layer, where entry 0 holds no map and the maps start at
 * entry 1. The layer works in two modes: each entry has a map of its own, or the entries share a
 * single map. Several tests write a number into cell (0, 0) of each map, change the list and read
 * the numbers back, so an expected vector shows the order of the maps and where each came from.
 * Comparing map pointers then tells a shared map from an equal copy.
 */
#include "model/tilemap/tile_map_layer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Map i gets tile index i in cell (0, 0), so every map tells which frame it was.
void MarkMaps(TTileMapLayer& layer)
{
    // Entry 0 gives a null map, so the loop must start at 1. This suits a layer with separate
    // maps; with a shared one the last index would overwrite the others.
    for (int32_t i = 1; i < layer.getCount(); ++i)
        layer.getMap(i)->setTile(0, 0, static_cast<uint16_t>(i));
}

// Element k of the result belongs to entry k + 1, because entry 0 is left out. A blank map shows
// up as 0.
std::vector<int32_t> MarksOf(const TTileMapLayer& layer)
{
    std::vector<int32_t> marks;
    for (int32_t i = 1; i < layer.getCount(); ++i)
        marks.push_back(layer.getMap(i)->getTile(0, 0)->tileIndex);
    return marks;
}

TEST(TileMapLayer, MultiMapLayerHoldsOneZeroMapPerFrameAfterEntryZero)
{
    TTileMapLayer layer(5, 3, false);
    // The count includes the empty entry 0, so a layer without maps has count 1, and
    // setMapCount(4) makes three maps.
    EXPECT_EQ(layer.getCount(), 1);
    EXPECT_EQ(layer.getMap(0), nullptr);
    ASSERT_TRUE(layer.setMapCount(4));
    ASSERT_EQ(layer.getCount(), 4);
    EXPECT_EQ(layer.getMap(0), nullptr);
    for (int32_t i = 1; i < 4; ++i) {
        const TTileMap* map = layer.getMap(i);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->width(), 5);
        EXPECT_EQ(map->height(), 3);
        EXPECT_FALSE(map->isTileUsed(1));
    }
    EXPECT_NE(layer.getMap(1), layer.getMap(2));
    // Index 4 equals the count and is the first one outside. It throws, whereas entry 0 is a valid
    // index that returns null.
    EXPECT_THROW(layer.getMap(4), std::out_of_range);
    EXPECT_THROW(layer.getMap(-1), std::out_of_range);

    MarkMaps(layer);
    // Shrinking drops entries from the end, so the map marked 1 is the one that stays.
    ASSERT_TRUE(layer.setMapCount(2));
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{1}));
    layer.clear();
    EXPECT_EQ(layer.getCount(), 1);
    EXPECT_EQ(layer.getMap(0), nullptr);
}

TEST(TileMapLayer, SingleMapLayerSharesOneMapAcrossFrames)
{
    TTileMapLayer layer(4, 4, true);
    ASSERT_TRUE(layer.setMapCount(4));
    TTileMap* shared = layer.getMap(1);
    EXPECT_EQ(layer.getMap(3), shared);
    layer.getMap(3)->setTile(1, 1, 7);
    EXPECT_EQ(layer.getMap(1)->getTile(1, 1)->tileIndex, 7);

    std::vector<int32_t> counter(TTileMap::TileUsageCounterSize, 0);
    layer.updateTileUsage(counter);
    EXPECT_EQ(counter[7], 1);
    // The shared map has 4 * 4 = 16 cells, one of them holding 7. It is counted once although
    // three entries refer to it; counting per entry would give 3 and 45.
    EXPECT_EQ(counter[0], 15);
    EXPECT_TRUE(layer.isTileUsed(7));
    EXPECT_FALSE(layer.isTileUsed(8));

    // With a shared map the copy flag changes nothing: the new entry points to the same map either
    // way.
    EXPECT_TRUE(layer.insertMap(2, true));
    EXPECT_EQ(layer.getCount(), 5);
    EXPECT_EQ(layer.getMap(2), shared);
    // Index 9 lies beyond the 5 entries, so the new entry is appended as entry 5.
    EXPECT_TRUE(layer.insertMap(9, false));
    EXPECT_EQ(layer.getMap(5), shared);

    // Losing every entry lets the shared map go; a new one comes with the next entry.
    layer.setMapCount(1);
    ASSERT_TRUE(layer.setMapCount(3));
    EXPECT_EQ(layer.getMap(1), layer.getMap(2));
    // The new shared map starts blank, so the 7 written earlier is gone.
    EXPECT_FALSE(layer.isTileUsed(7));
}

TEST(TileMapLayer, MultiMapUsageCountsEveryMap)
{
    TTileMapLayer layer(2, 1, false);
    layer.setMapCount(3);
    layer.getMap(1)->setTile(0, 0, 4);
    layer.getMap(2)->setTile(1, 0, 4);
    std::vector<int32_t> counter(TTileMap::TileUsageCounterSize, 0);
    layer.updateTileUsage(counter);
    // Two maps of 2 cells make 4 cells. Each map holds one 4, which leaves two cells at 0.
    EXPECT_EQ(counter[4], 2);
    EXPECT_EQ(counter[0], 2);
}

TEST(TileMapLayer, InsertMapCopiesThePreviousMapOnlyWhenThereIsOne)
{
    TTileMapLayer layer(2, 2, false);
    layer.setMapCount(3);
    MarkMaps(layer);

    ASSERT_TRUE(layer.insertMap(1, true)); // nothing before entry 1: blank
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_TRUE(layer.insertMap(3, true)); // copies map 2
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{0, 1, 1, 2}));
    // Equal marks alone would also fit a shared map; the pointers show that the copy is a separate
    // one.
    EXPECT_NE(layer.getMap(2), layer.getMap(3));
    ASSERT_TRUE(layer.insertMap(99, true)); // appended as a copy of the last map
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{0, 1, 1, 2, 2}));
    ASSERT_TRUE(layer.insertMap(99, false));
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{0, 1, 1, 2, 2, 0}));
    // Entry 0 stays the empty entry.
    ASSERT_TRUE(layer.insertMap(0, false));
    EXPECT_EQ(layer.getMap(0), nullptr);
    // Inserting at 0 still adds an entry, just not in front of the empty one: 3 entries plus five
    // inserts make 8.
    EXPECT_EQ(layer.getCount(), 8);
}

TEST(TileMapLayer, FailedInsertLeavesTheListAsItWas)
{
    TTileMapLayer layer(2, 2, false);
    layer.setMapCount(3);
    layer.setMapSize(-1, 2); // a size no map can take
    // Inserting in the middle and appending both need a new map, so both must report failure
    // without touching the count.
    EXPECT_FALSE(layer.insertMap(2, true));
    EXPECT_FALSE(layer.insertMap(9, true));
    EXPECT_EQ(layer.getCount(), 3);
    // Growing from 3 to 5 fails as a whole and leaves no half-added entries.
    EXPECT_FALSE(layer.setMapCount(5));
    EXPECT_EQ(layer.getCount(), 3);
}

TEST(TileMapLayer, DeleteMapIgnoresEntryZeroAndIndexesBeyondTheList)
{
    TTileMapLayer layer(2, 2, false);
    layer.setMapCount(4);
    MarkMaps(layer);
    layer.deleteMap(0);
    // Unlike getMap, deleteMap takes an index outside the list without throwing.
    layer.deleteMap(4);
    layer.deleteMap(-1);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{1, 2, 3}));
    layer.deleteMap(2);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{1, 3}));
}

TEST(TileMapLayer, ResizingKeepsCellsOnlyForTheSameSize)
{
    for (const bool single : {false, true}) {
        TTileMapLayer layer(3, 3, single);
        layer.setMapCount(3);
        layer.getMap(1)->setTile(1, 1, 5);
        // In the shared mode this writes the same cell again; with separate maps it gives the
        // second map its own 5.
        layer.getMap(2)->setTile(1, 1, 5);
        layer.setMapSize(3, 3);
        EXPECT_TRUE(layer.isTileUsed(5)) << single;
        layer.cropMaps(TRectangle::fromValues(7, 7, 3, 3)); // only the size counts
        EXPECT_TRUE(layer.isTileUsed(5)) << single;
        // Cell (1, 1) would still fit into 2 x 4, yet it is cleared, because a new size discards
        // the content.
        layer.cropMaps(TRectangle::fromValues(0, 0, 2, 4));
        EXPECT_FALSE(layer.isTileUsed(5)) << single;
        EXPECT_EQ(layer.getMap(2)->width(), 2);
        EXPECT_EQ(layer.getMap(2)->height(), 4);
        EXPECT_EQ(layer.mapWidth(), 2);
    }
}

TEST(TileMapLayer, SwitchingModesCopiesTheChosenMap)
{
    TTileMapLayer layer(2, 2, false);
    layer.setMapCount(4);
    MarkMaps(layer);
    // The argument picks the map whose content survives; maps 1 and 2 lose theirs.
    layer.turnIntoSingleMap(3);
    EXPECT_TRUE(layer.isSingleMapInstance());
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{3, 3, 3}));
    EXPECT_EQ(layer.getMap(1), layer.getMap(3));

    layer.turnIntoMultipleMaps();
    EXPECT_FALSE(layer.isSingleMapInstance());
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{3, 3, 3}));
    EXPECT_NE(layer.getMap(1), layer.getMap(3));
    // A write to one map must no longer show in the others, which proves that the split made real
    // copies.
    layer.getMap(2)->setTile(0, 0, 9);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{3, 9, 3}));
    // Each map is the layer's own again: deleting frees it, clearing frees the rest.
    layer.deleteMap(1);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{9, 3}));
}

TEST(TileMapLayer, AssignFollowsTheOtherLayersMode)
{
    TTileMapLayer single(2, 2, true);
    single.setMapCount(3);
    single.getMap(1)->setTile(0, 0, 6);

    TTileMapLayer multi(2, 2, false);
    multi.setMapCount(3);
    MarkMaps(multi);
    multi.assign(single);
    EXPECT_TRUE(multi.isSingleMapInstance());
    EXPECT_EQ(MarksOf(multi), (std::vector<int32_t>{6, 6}));

    TTileMapLayer source(2, 2, false);
    source.setMapCount(5);
    MarkMaps(source);
    TTileMapLayer target(2, 2, true);
    target.setMapCount(3);
    // The source holds maps 1 to 4 but the target has room for two, so only the first two are
    // taken over.
    target.assign(source);
    EXPECT_FALSE(target.isSingleMapInstance());
    EXPECT_EQ(target.getCount(), 3); // the own count stays
    EXPECT_EQ(MarksOf(target), (std::vector<int32_t>{1, 2}));

    // A shorter source only fills the entries it holds.
    TTileMapLayer longer(2, 2, false);
    longer.setMapCount(4);
    longer.assign(target);
    EXPECT_EQ(MarksOf(longer), (std::vector<int32_t>{1, 2, 0}));
}

TEST(TileMapLayer, MovedMapsReturnWhenReplayedInReverse)
{
    TTileMapLayer layer(1, 1, false);
    layer.setMapCount(6);
    MarkMaps(layer);
    TItemMovement movement;
    movement.addMovement(5, 2);
    layer.moveMaps(movement, false);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{1, 5, 2, 3, 4}));
    layer.moveMaps(movement, true);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{1, 2, 3, 4, 5}));

    TItemMovement beyond;
    // A source index past the end stands for the last entry, so map 5 moves to the front.
    beyond.addMovement(9, 1);
    layer.moveMaps(beyond, false);
    EXPECT_EQ(MarksOf(layer), (std::vector<int32_t>{5, 1, 2, 3, 4}));
}

} // namespace
