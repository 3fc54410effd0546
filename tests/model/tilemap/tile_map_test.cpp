/*
 * Checks a single tile map: its cells, each a tile index with two mirror flags, and the operations
 * that resize, copy, turn, count and renumber them. A counting map gives each cell a different
 * number, and its cells are then read back row by row as a flat vector, so an expected list shows
 * where each cell went. Many cases use rectangles or positions that reach over the edge, since the
 * map has to clip or ignore them.
 */
#include "model/tilemap/tile_map.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <vector>

namespace {

// Cell (x, y) holds index y * width + x + 1, so every cell tells where it came from.
std::unique_ptr<TTileMap> CountingMap(int32_t width, int32_t height)
{
    // The index starts at 1 so that a copied cell can't be mistaken for a blank one, which holds
    // 0.
    auto map = std::make_unique<TTileMap>();
    map->resize(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            map->setTile(x, y, static_cast<uint16_t>(y * width + x + 1));
    return map;
}

// Reads row by row, the same order in which CountingMap numbers its cells.
std::vector<int32_t> IndexesOf(const TTileMap& map)
{
    std::vector<int32_t> indexes;
    for (int32_t y = 0; y < map.height(); ++y)
        for (int32_t x = 0; x < map.width(); ++x)
            indexes.push_back(map.getTile(x, y)->tileIndex);
    return indexes;
}

struct TRecordedChange
{
    int32_t x;
    int32_t y;
    TTileReference previous;
    TTileReference current;
};

// Keeps the reported changes in call order, so a test can check their number, order and content.
class TChangeLog : public ITileMapEntryChangeRecorder
{
public:
    void addTileMapEntryChange(int32_t x, int32_t y, const TTileReference& previousReference,
                               const TTileReference& newReference) override
    {
        changes.push_back({x, y, previousReference, newReference});
    }
    std::vector<TRecordedChange> changes;
};

TEST(TileReference, CellLayoutAndPackedForm)
{
    const TTileReference reference{0x1234, TileOrientation(true, false)};
    // The four bytes are, in order, the low and high half of the index, then mirrorX and mirrorY.
    // The checks fix this layout in memory, so reordering the fields breaks them.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&reference);
    EXPECT_EQ(bytes[0], 0x34);
    EXPECT_EQ(bytes[1], 0x12);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 0);
    // In the packed form mirrorX is bit 16 and mirrorY is bit 24, above the 16 bits of the index.
    EXPECT_EQ(reference.toDWord(), 0x00011234u);
    EXPECT_EQ(TTileReference::fromDWord(0x01001234u), (TTileReference{0x1234, TileOrientation(false, true)}));
    // The marker for a missing tile is index 0xFFFF without mirrors, so 0xFFFF can't double as the
    // number of a found tile.
    EXPECT_EQ(TTileReference::notFound().toDWord(), 0xFFFFu);
    EXPECT_FALSE(TTileReference::notFound().isFound());
}

TEST(TileMap, NewMapIsSixteenSquareZeroCells)
{
    TTileMap map;
    EXPECT_EQ(map.width(), 16);
    EXPECT_EQ(map.height(), 16);
    EXPECT_EQ(map.opacity(), 0);
    EXPECT_TRUE(map.name().isEmpty());
    for (int32_t cell : IndexesOf(map))
        ASSERT_EQ(cell, 0);
    EXPECT_FALSE(map.getTile(15, 15)->orientation.isUsed());
}

TEST(TileMap, ResizeKeepsCellsOnlyForTheSameSize)
{
    auto map = CountingMap(3, 2);
    EXPECT_TRUE(map->resize(3, 2));
    EXPECT_EQ(IndexesOf(*map), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
    // Growing clears also the cells that would still fit.
    EXPECT_TRUE(map->resize(4, 2));
    EXPECT_EQ(IndexesOf(*map), std::vector<int32_t>(8, 0));

    // A failed resize leaves a usable map of the old size.
    auto kept = CountingMap(2, 2);
    EXPECT_FALSE(kept->resize(-1, 3));
    EXPECT_EQ(kept->width(), 2);
    EXPECT_EQ(IndexesOf(*kept), (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(TileMap, CellAccessOutsideTheMapIsIgnored)
{
    TTileMap map;
    map.resize(3, 2);
    // One position just outside each side. A plain y * width + x would turn (3, 0) into 3, the
    // slot of cell (0, 1), which is why the whole map is checked for zeros afterwards.
    const std::array<std::pair<int32_t, int32_t>, 4> outside{{{3, 0}, {0, -1}, {-1, 0}, {0, 2}}};
    for (const auto& [x, y] : outside) {
        map.setTile(x, y, 7);
        EXPECT_EQ(map.getTile(x, y), nullptr) << x << "," << y;
    }
    EXPECT_EQ(IndexesOf(map), std::vector<int32_t>(6, 0));

    map.setTile(2, 1, 9, TileOrientation(true, true));
    EXPECT_EQ(*map.getTile(2, 1), (TTileReference{9, TileOrientation(true, true)}));
    map.setTile(2, 1, 4); // the index-only form clears the orientation
    EXPECT_EQ(*map.getTile(2, 1), (TTileReference{4, {}}));
}

TEST(TileMap, FillClipsToTheMapAndClearsMirrors)
{
    TTileMap map;
    map.resize(3, 3);
    map.setTile(2, 2, 1, TileOrientation(true, false));
    // The 10 x 10 area starting at (1, 1) is cut down to the 2 x 2 cells that exist.
    map.fill(TRectangle::fromValues(1, 1, 10, 10), 5);
    EXPECT_EQ(IndexesOf(map), (std::vector<int32_t>{0, 0, 0, 0, 5, 5, 0, 5, 5}));
    EXPECT_FALSE(map.getTile(2, 2)->orientation.isUsed());
    // From -5 with a size of 6 the area ends before 1, so only cell (0, 0) lies inside.
    map.fill(TRectangle::fromValues(-5, -5, 6, 6), 8);
    EXPECT_EQ(map.getTile(0, 0)->tileIndex, 8);
    map.clear();
    EXPECT_EQ(IndexesOf(map), std::vector<int32_t>(9, 0));
}

TEST(TileMap, AssignCopiesSizeAndCellsButNotNameOrOpacity)
{
    auto source = CountingMap(2, 3);
    source->setName("source");
    source->setOpacity(50);
    TTileMap target;
    target.setName("target");
    target.setOpacity(80);
    target.assign(source.get());
    EXPECT_EQ(target.width(), 2);
    EXPECT_EQ(target.height(), 3);
    EXPECT_EQ(IndexesOf(target), IndexesOf(*source));
    EXPECT_EQ(target.name(), "target");
    EXPECT_EQ(target.opacity(), 80);

    // A null source is ignored and the target keeps its cells.
    target.assign(nullptr);
    EXPECT_EQ(IndexesOf(target), IndexesOf(*source));

    auto copy = source->clone();
    source->setTile(0, 0, 99);
    EXPECT_EQ(copy->getTile(0, 0)->tileIndex, 1); // an independent copy
}

TEST(TileMap, GetCopyClipsAndGivesNoneOutside)
{
    auto map = CountingMap(4, 3);
    // Only columns 2 and 3 of rows 1 and 2 exist. Cell (2, 1) holds 1 * 4 + 2 + 1 = 7, and the row
    // below starts with 11.
    auto part = map->getCopy(TRectangle::fromValues(2, 1, 5, 5));
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->width(), 2);
    EXPECT_EQ(part->height(), 2);
    EXPECT_EQ(IndexesOf(*part), (std::vector<int32_t>{7, 8, 11, 12}));
    // Column 4 is the first one outside. An area without a cell in the map gives null rather than
    // an empty map, so a caller has to check the result.
    EXPECT_EQ(map->getCopy(TRectangle::fromValues(4, 0, 2, 2)), nullptr);
    EXPECT_EQ(map->getCopy(TRectangle::fromValues(-3, -3, 2, 2)), nullptr);
}

TEST(TileMap, CopyToWritesTheSamePositionsAndStaysInsideTheTarget)
{
    auto source = CountingMap(3, 3);
    TTileMap dest;
    dest.resize(3, 3);
    source->copyTo(dest, TRectangle::fromValues(1, 0, 5, 2));
    EXPECT_EQ(IndexesOf(dest), (std::vector<int32_t>{0, 2, 3, 0, 5, 6, 0, 0, 0}));

    // A narrower target is not written beyond its own cells.
    TTileMap narrow;
    narrow.resize(2, 1);
    // The source is 3 wide and the target 2. Without clipping to the target, its rows would run
    // over.
    source->copyTo(narrow, source->getSizeAsRectangle());
    EXPECT_EQ(IndexesOf(narrow), (std::vector<int32_t>{1, 2}));
}

TEST(TileMap, SetDataClipsSourceAndTarget)
{
    auto source = CountingMap(3, 3);
    using Case = std::tuple<int32_t, int32_t, TRectangle, std::vector<int32_t>>;
    // Each case gives the target position, the area in the source and the expected cells. Cutting
    // the source also shifts the target: an area from column -1 has no source cell for target
    // column 0, so that stays 0 and 7 lands in column 1. At target x -1 the first source column
    // falls off and 2 lands in column 0.
    const std::vector<Case> cases{
        {0, 0, TRectangle::fromValues(0, 0, 3, 3), {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {1, 1, TRectangle::fromValues(0, 0, 3, 3), {0, 0, 0, 0, 1, 2, 0, 4, 5}},
        {-1, 0, TRectangle::fromValues(0, 0, 3, 1), {2, 3, 0, 0, 0, 0, 0, 0, 0}},
        {0, 0, TRectangle::fromValues(-1, 2, 3, 3), {0, 7, 8, 0, 0, 0, 0, 0, 0}},
        {2, 2, TRectangle::fromValues(1, 1, 1, 1), {0, 0, 0, 0, 0, 0, 0, 0, 5}},
        {5, 0, TRectangle::fromValues(0, 0, 3, 3), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& [x, y, area, expected] : cases) {
        TTileMap target;
        target.resize(3, 3);
        target.setData(x, y, *source, area);
        EXPECT_EQ(IndexesOf(target), expected) << x << "," << y << " area " << area.left << "," << area.top;
    }
}

TEST(TileMap, RotationMovesCellsAndKeepsTheirMirrors)
{
    // 1 2 3
    // 4 5 6
    auto map = CountingMap(3, 2);
    map->setTile(2, 0, 3, TileOrientation(true, false));
    // A quarter turn counter-clockwise: the right column 3, 6 becomes the top row, and width and
    // height swap.
    map->rotate(rm90);
    ASSERT_EQ(map->width(), 2);
    ASSERT_EQ(map->height(), 3);
    EXPECT_EQ(IndexesOf(*map), (std::vector<int32_t>{3, 6, 2, 5, 1, 4}));
    // The cell moves from (2, 0) to (0, 0) with its flag unchanged; the flag is not converted for
    // the new direction.
    EXPECT_EQ(*map->getTile(0, 0), (TTileReference{3, TileOrientation(true, false)}));

    auto half = CountingMap(3, 2);
    half->rotate(rm180);
    EXPECT_EQ(IndexesOf(*half), (std::vector<int32_t>{6, 5, 4, 3, 2, 1}));

    auto back = CountingMap(3, 2);
    back->rotate(rm270);
    EXPECT_EQ(IndexesOf(*back), (std::vector<int32_t>{4, 1, 5, 2, 6, 3}));
    // The two turns add up to a full circle, which must restore both the order and the size.
    back->rotate(rm90);
    EXPECT_EQ(IndexesOf(*back), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(TileMap, FlipSwapsRowsOrColumnsAndKeepsTheMiddle)
{
    auto map = CountingMap(3, 3);
    map->flip(fmHorizontal);
    EXPECT_EQ(IndexesOf(*map), (std::vector<int32_t>{3, 2, 1, 6, 5, 4, 9, 8, 7}));
    map->flip(fmVertical);
    EXPECT_EQ(IndexesOf(*map), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1}));

    // With a single column there is nothing to swap, so a horizontal flip leaves it alone.
    auto column = CountingMap(1, 3);
    column->flip(fmHorizontal);
    EXPECT_EQ(IndexesOf(*column), (std::vector<int32_t>{1, 2, 3}));
    auto row = CountingMap(3, 1);
    row->flip(fmVertical);
    EXPECT_EQ(IndexesOf(*row), (std::vector<int32_t>{1, 2, 3}));
}

TEST(TileMap, UsageCountsEveryCellAndSkipsIndexesBeyondTheCounter)
{
    TTileMap map;
    map.resize(2, 2);
    map.setTile(0, 0, 3, TileOrientation(true, true));
    map.setTile(1, 0, 3);
    map.setTile(0, 1, 0xFFFF);
    std::vector<int32_t> counter(TTileMap::TileUsageCounterSize, 0);
    map.updateTileUsage(counter);
    // The mirrored and the plain cell both count for tile 3. Of the four cells one is untouched,
    // so index 0 is counted once.
    EXPECT_EQ(counter[3], 2);
    EXPECT_EQ(counter[0], 1);
    EXPECT_TRUE(map.isTileUsed(3));
    EXPECT_TRUE(map.isTileUsed(0xFFFF));
    EXPECT_FALSE(map.isTileUsed(4));
}

TEST(TileMap, RelocationLooksUpEachCellOnceAndRecordsChanges)
{
    TTileMap map;
    map.resize(3, 1);
    map.setTile(0, 0, 3, TileOrientation(false, true));
    map.setTile(1, 0, 4);
    map.setTile(2, 0, 5);
    // The entries form a chain, 3 to 4 and 4 to 5. A cell holding 3 must stop at 4; looking the
    // result up again would lead on to 5.
    TTileIndexRemapTable table;
    table.putValue(3, 4);
    table.putValue(4, 5);
    TChangeLog log;
    map.relocateTileIndexes(table, &log);
    EXPECT_EQ(IndexesOf(map), (std::vector<int32_t>{4, 5, 5}));
    EXPECT_TRUE(map.getTile(0, 0)->orientation.mirrorY); // orientation stays
    // The third cell holds 5, which has no entry in the table, so it is neither changed nor
    // recorded.
    ASSERT_EQ(log.changes.size(), 2u);
    EXPECT_EQ(log.changes[0].x, 0);
    EXPECT_EQ(log.changes[0].previous, (TTileReference{3, TileOrientation(false, true)}));
    EXPECT_EQ(log.changes[0].current, (TTileReference{4, TileOrientation(false, true)}));
    EXPECT_EQ(log.changes[1].x, 1);
    EXPECT_EQ(log.changes[1].current.tileIndex, 5);

    // A second call is a new lookup: the 4 in the first cell now becomes 5.
    map.relocateTileIndexes(table, nullptr); // works without a recorder
    EXPECT_EQ(IndexesOf(map), (std::vector<int32_t>{5, 5, 5}));
}

TEST(TileMap, MinDifferenceBoundsTheDifferingCellsInsideTheArea)
{
    auto a = CountingMap(4, 4);
    auto b = CountingMap(4, 4);
    EXPECT_TRUE(a->getMinDifference(*b, a->getSizeAsRectangle()).isEmpty());

    b->setTile(1, 2, 0);
    b->setTile(3, 1, 8, TileOrientation(true, false)); // same index, other mirror
    // The differing cells are (1, 2) and (3, 1). Their bounding box spans columns 1 to 3 and rows
    // 1 to 2, hence a width of 3 and a height of 2.
    EXPECT_EQ(a->getMinDifference(*b, a->getSizeAsRectangle()), TRectangle::fromValues(1, 1, 3, 2));
    // A difference outside the area does not count.
    EXPECT_EQ(a->getMinDifference(*b, TRectangle::fromValues(0, 2, 2, 2)), TRectangle::fromValues(1, 2, 1, 1));
    EXPECT_TRUE(a->getMinDifference(*b, TRectangle::fromValues(0, 0, 1, 1)).isEmpty());

    auto other = CountingMap(3, 4);
    // Maps of different sizes also give an empty area, so an empty result doesn't prove that two
    // maps are equal.
    EXPECT_TRUE(a->getMinDifference(*other, a->getSizeAsRectangle()).isEmpty());
}

} // namespace
