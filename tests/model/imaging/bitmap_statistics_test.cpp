/*
 * Checks how often colour indexes are counted in frames, containers, tile sheets and whole
 * projects, and what is derived from the counts: used and unused flags, runs of unused indexes,
 * swapped indexes and a sorted order. Small fakes stand in for the tile library, the layers and
 * the project, with pixel values chosen so that each source leaves its own mark in the counts.
 * Counts add up over successive updates until a reset. Sorting rearranges the counts themselves,
 * so afterwards a position no longer equals a colour index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/imaging/bitmap_statistics.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "support/frame_test_support.h"

namespace
{

// Both ends belong to the block, hence the + 1: Block(0, 9) has length 10.
TRange Block(int32_t start, int32_t end)
{
    return TRange{start, end, end - start + 1};
}

// The 2 x 2 frame 0, 0 / 5, 7.
std::unique_ptr<TFrame> SmallFrame()
{
    auto frame = std::make_unique<TFrame>();
    FillFrame(*frame, 2, 2, {0, 0, 5, 7});
    return frame;
}

// Lays out a fixed sheet and records how it was asked.
class TFakeTileLibrary : public ITileSheetProvider
{
public:
    void createTileFrames(const TRGBTable8&, const TRGBTable8&, std::unique_ptr<TFrame>& colorFrame,
                          std::unique_ptr<TFrame>& alphaFrame, int32_t tilesPerLine) override
    {
        requestedTilesPerLine = tilesPerLine;
        colorFrame = std::make_unique<TFrame>();
        FillFrame(*colorFrame, 3, 1, {9, 9, 0});
        alphaFrame = std::make_unique<TFrame>();
        // The value 200 does not occur in the colour frame, so counting the alpha frame by mistake
        // would show up at index 200.
        FillFrame(*alphaFrame, 3, 1, {200, 200, 200});
    }
    // Starts at 0 so that the expected request of -1 can only come from a call.
    int32_t requestedTilesPerLine = 0;
};

// A layer whose colour plane is an animation; frame n is filled with colour n * 10.
class TFakeLayer : public IStatisticsLayer
{
public:
    // Each frame has two pixels, so frame n adds 2 to the count of index n * 10. Frames are
    // numbered from 1, and frameCount must stay at 25 or below for n * 10 to fit in a byte.
    TFakeLayer(int32_t frameCount, bool tablesEqual, bool hasFrames = true)
        : FTablesEqual(tablesEqual), FHasFrames(hasFrames), FPlanes(false)
    {
        FPlanes.setDimensions(TPlaneTypeSet{fctIndexedColor}, 2, 1, frameCount);
        for (int32_t n = 1; n <= frameCount; ++n)
            FPlanes.getFrame(fctIndexedColor, n)->fill(static_cast<uint8_t>(n * 10));
    }
    bool hasFrames() const override { return FHasFrames; }
    bool isIndexedColorTablesEqual() const override { return FTablesEqual; }
    // A layer without frames gives a null pointer even though its planes are filled, so callers
    // have to cope with null.
    const TFramePlanes* framePlanes() const override { return FHasFrames ? &FPlanes : nullptr; }

private:
    bool FTablesEqual;
    bool FHasFrames;
    TFramePlanes FPlanes;
};

class TFakeProject : public IStatisticsProject
{
public:
    bool isTileMappingEnabled() const override { return tileMapping; }
    ITileSheetProvider* tileLibrary() const override { return library; }
    bool isLayerColorPalettesEqual() const override { return palettesEqual; }
    std::vector<const IStatisticsLayer*> layers() const override { return layerList; }
    const IStatisticsLayer* activeLayer() const override { return active; }
    int32_t getActiveFrameIndex() const override { return activeFrame; }

    // The tests set these fields directly and the overrides just return them. The pointers are not
    // owned, so the library and the layers must outlive the project.
    bool tileMapping = false;
    ITileSheetProvider* library = nullptr;
    bool palettesEqual = true;
    std::vector<const IStatisticsLayer*> layerList;
    const IStatisticsLayer* active = nullptr;
    int32_t activeFrame = 1;
};

} // namespace

TEST(BitmapStatistics, CountsOneFrameAndSkipsTheIgnoredIndex)
{
    auto frame = SmallFrame();
    TBitmapStatistics all;
    all.update(frame.get());
    EXPECT_EQ(all.colorCounts()[0], 2);
    EXPECT_EQ(all.colorCounts()[5], 1);
    EXPECT_EQ(all.colorCounts()[7], 1);
    EXPECT_EQ(all.usedColorCount(), 3);
    EXPECT_TRUE(all.usedColors()[5]);
    EXPECT_TRUE(all.unusedColors()[6]);
    EXPECT_FALSE(all.unusedColors()[7]);

    // Index 0 is now ignored: its two pixels are not counted, and it is reported as unused
    // although the frame contains it.
    TBitmapStatistics skipZero(0);
    skipZero.update(frame.get());
    EXPECT_EQ(skipZero.colorCounts()[0], 0);
    EXPECT_EQ(skipZero.colorCounts()[5], 1);
    EXPECT_EQ(skipZero.usedColorCount(), 2);
    EXPECT_TRUE(skipZero.unusedColors()[0]);
}

TEST(BitmapStatistics, CountsAddUpUntilReset)
{
    auto frame = SmallFrame();
    TBitmapStatistics stats;
    stats.update(frame.get());
    stats.update(frame.get());
    // The cast selects the frame overload, which a bare nullptr would leave ambiguous. A null
    // frame adds nothing.
    stats.update(static_cast<const TFrame*>(nullptr));
    EXPECT_EQ(stats.colorCounts()[0], 4);
    EXPECT_EQ(stats.colorCounts()[7], 2);

    // Sorting first gives reset something to undo: it must restore the plain index order as well
    // as clear the counts.
    stats.sort();
    stats.reset();
    EXPECT_EQ(stats.colorCounts()[0], 0);
    EXPECT_EQ(stats.usedColorCount(), 0);
    EXPECT_TRUE(stats.unusedColors()[0]);
    EXPECT_EQ(stats.sortedIndices()[0], 0);
    EXPECT_EQ(stats.sortedIndices()[255], 255);
}

TEST(BitmapStatistics, SingleImageContainerCountsItsFrameOncePerNumber)
{
    // The container holds one image under three frame numbers, so the four pixels filled through
    // frame 1 are counted three times, giving 12.
    TFrameContainer container(true);
    container.setDimensions(2, 2, 3);
    container.getFrame(1)->fill(4);
    TBitmapStatistics stats;
    stats.update(&container);
    stats.update(static_cast<const TFrameContainer*>(nullptr));
    EXPECT_EQ(stats.colorCounts()[4], 12);
    EXPECT_EQ(stats.usedColorCount(), 1);
}

TEST(BitmapStatistics, CountsStopAtTheLargestValueInsteadOfOverflowing)
{
    TBitmapStatistics stats;
    TIntArray8 counts{};
    // One below the largest 32-bit value. Four more pixels would pass it, so the count has to stop
    // at 2147483647.
    counts[3] = 2147483647 - 1;
    stats.setColorCounts(counts);
    TFrame frame;
    FillFrame(frame, 2, 2, {3, 3, 3, 3});
    stats.update(&frame);
    EXPECT_EQ(stats.colorCounts()[3], 2147483647);
}

TEST(BitmapStatistics, UnusedBlocksLongestFirst)
{
    TBitmapStatistics stats;
    TFrame frame;
    // Using 10 and 20 splits the rest into 0 to 9 (10 long), 11 to 19 (9 long) and 21 to 255 (235
    // long), listed by falling length.
    FillFrame(frame, 2, 1, {10, 20});
    stats.update(&frame);
    stats.detectedUnusedBlocks();
    EXPECT_EQ(stats.unusedBlocks(), (TBlockArray{Block(21, 255), Block(0, 9), Block(11, 19)}));

    TBitmapStatistics none;
    none.detectedUnusedBlocks();
    EXPECT_EQ(none.unusedBlocks(), (TBlockArray{Block(0, 255)}));

    TBitmapStatistics every;
    TFrame full(frame);
    // 256 pixels are just enough for each index to occur once, which leaves no unused block.
    full.resize(256, 1);
    FillCounting(full);
    every.update(&full);
    every.detectedUnusedBlocks();
    EXPECT_TRUE(every.unusedBlocks().empty());
}

TEST(BitmapStatistics, ApplySwapMovesCountsAndFlags)
{
    TBitmapStatistics stats;
    TFrame frame;
    FillFrame(frame, 3, 1, {3, 3, 9});
    stats.update(&frame);
    TIntArray8 map;
    // Entries of -1 name no index and leave their counts alone, so only the entries set below
    // matter.
    map.fill(-1);
    // Indexes 3 and 5 trade places: the count of 2 moves to 5, and the 0 from 5 moves to 3.
    // Writing the counts one by one without keeping the old values would lose one of them.
    map[3] = 5;
    map[5] = 3;
    map[9] = 9;     // unchanged
    map[100] = 999; // names no index: ignored
    stats.applySwap(map);
    EXPECT_EQ(stats.colorCounts()[3], 0);
    EXPECT_EQ(stats.colorCounts()[5], 2);
    EXPECT_EQ(stats.colorCounts()[9], 1);
    EXPECT_EQ(stats.colorCounts()[100], 0);
    EXPECT_TRUE(stats.unusedColors()[3]);
    EXPECT_TRUE(stats.usedColors()[5]);
    EXPECT_EQ(stats.usedColorCount(), 2);
}

TEST(BitmapStatistics, SortOrdersCountsWithTheirIndexes)
{
    TBitmapStatistics stats;
    TFrame frame;
    FillFrame(frame, 6, 1, {8, 2, 2, 2, 8, 1});
    stats.update(&frame);
    stats.sort();
    EXPECT_EQ(stats.sortedIndices()[0], 2);
    // Counts and indexes are now read by position: place 0 is index 2 with three pixels, place 1
    // index 8 with two, place 2 index 1 with one.
    EXPECT_EQ(stats.colorCounts()[0], 3);
    EXPECT_EQ(stats.sortedIndices()[1], 8);
    EXPECT_EQ(stats.colorCounts()[1], 2);
    EXPECT_EQ(stats.sortedIndices()[2], 1);
    EXPECT_EQ(stats.colorCounts()[3], 0);
}

TEST(BitmapStatistics, TileLibraryCountsTheWholeSheet)
{
    TFakeTileLibrary library;
    TBitmapStatistics stats;
    stats.update(&library);
    EXPECT_EQ(library.requestedTilesPerLine, -1);
    EXPECT_EQ(stats.colorCounts()[9], 2);
    EXPECT_EQ(stats.colorCounts()[0], 1);
    EXPECT_EQ(stats.colorCounts()[200], 0); // alpha frame not counted
}

TEST(BitmapStatistics, ProjectCountsLayersByPaletteSharing)
{
    TFakeLayer twoFrames(2, true);
    // This layer's planes contain index 10, but it reports no frames, so it must add nothing.
    TFakeLayer group(1, true, false);
    TFakeLayer perFrameTables(3, false);
    TFakeTileLibrary library;

    struct Case
    {
        const char* name;
        bool tileMapping;
        bool palettesEqual;
        const IStatisticsLayer* active;
        int32_t activeFrame;
        std::vector<std::pair<int32_t, int32_t>> expected; // index, count
    };
    // With shared palettes all layers count: index 10 gets 2 + 2 = 4, and index 30 only 2 from the
    // three-frame layer. Otherwise just the active layer counts, with all its frames if their
    // tables are equal, else with the active frame alone; frame 4 of 3 adds nothing. Tile mapping
    // replaces the layers by the tile sheet.
    const std::vector<Case> cases = {
        {"all layers", false, true, &perFrameTables, 1, {{10, 4}, {20, 4}, {30, 2}}},
        {"active layer, whole plane", false, false, &twoFrames, 1, {{10, 2}, {20, 2}, {30, 0}}},
        {"active layer, active frame", false, false, &perFrameTables, 3, {{10, 0}, {30, 2}}},
        {"active frame beyond the layer", false, false, &perFrameTables, 4, {{10, 0}, {30, 0}}},
        {"group layer active", false, false, &group, 1, {{10, 0}}},
        {"tile map", true, true, &twoFrames, 1, {{9, 2}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFakeProject project;
        project.tileMapping = c.tileMapping;
        // The library is set in every case, so it is the tileMapping flag, not the pointer, that
        // decides whether the sheet is counted.
        project.library = &library;
        project.palettesEqual = c.palettesEqual;
        project.layerList = {&twoFrames, &group, &perFrameTables};
        project.active = c.active;
        project.activeFrame = c.activeFrame;
        TBitmapStatistics stats;
        stats.update(project);
        for (auto [index, count] : c.expected)
            EXPECT_EQ(stats.colorCounts()[index], count) << "index " << index;
    }
}
