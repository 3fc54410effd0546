#include <gtest/gtest.h>

#include "base/boolean_map.h"
#include "model/tilemap/frame_utils.h"
#include "support/frame_test_support.h"
#include "tile_map_test_support.h"

namespace
{

class FrameUtilsTest : public TileMapTestBase
{
};

TEST_F(FrameUtilsTest, ASingleImageLayerIsSwappedOnceWhateverTheFrameCount)
{
    TProject plain;
    plain.setSize(4, 4, 4);
    TProjectLayer* single = plain.layerStack()->appendLayer(TProjectLayer::ltSingleFrame);
    ASSERT_NE(single, nullptr);
    TFrame& image = *single->framePlanes()->getFrame(fctIndexedColor, 1);
    image.setPixel(1, 1, 3);
    EXPECT_TRUE(TFrameUtils::swapReplaceColors(plain, 3, 8, 0, true, false, false));
    EXPECT_EQ(image.getPixel(1, 1), 8);
    ASSERT_NE(TOperationHistory::of(plain), nullptr);
    TOperationHistory::of(plain)->undo();
    EXPECT_EQ(image.getPixel(1, 1), 3);
}

TEST_F(FrameUtilsTest, InATileMapProjectTheTilesChangeAndOneUndoRestoresThemAll)
{
    TProject& project = makeProject(24, 8);
    addSolidTile(project, 3);
    addSolidTile(project, 4);
    auto mixed = engineOf(project).tileLibrary()->createEmptyTile();
    mixed->colorFrame()->setPixel(2, 2, 3);
    mixed->resetHashes();
    engineOf(project).tileLibrary()->addTile(std::move(mixed));
    for (int32_t x = 0; x < 3; ++x)
        mapOf(project).setTile(x, 0, static_cast<uint16_t>(x + 1));
    engineOf(project).renderMaps(false);
    EXPECT_TRUE(TFrameUtils::swapReplaceColors(project, 3, 9, 0, false, false, false));
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 9);
    EXPECT_EQ(frameOf(project).getPixel(8, 0), 4);
    EXPECT_EQ(frameOf(project).getPixel(16 + 2, 2), 9);
    EXPECT_EQ(engineOf(project).checkIntegrity(), QString());
    EXPECT_EQ(historyOf(project).getCount(), 2);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 3);
    EXPECT_EQ(frameOf(project).getPixel(16 + 2, 2), 3);
}

TEST_F(FrameUtilsTest, ClearingFramesOfATileMapProjectClearsTheMapsWithUndo)
{
    TProject& project = makeProject(16, 16, 2);
    stroke(project, {{TRectangle::fromValues(1, 1, 2, 2), 5}}, 2);
    TItemSelection frames(3);
    frames.select(2, true);
    TFrameUtils::clearFrames(project, frames, flsAll, -1, true);
    EXPECT_EQ(mapOf(project, 2).getTile(0, 0)->tileIndex, 0);
    EXPECT_EQ(frameOf(project, 2).getPixel(1, 1), 0);
    historyOf(project).undo();
    EXPECT_EQ(frameOf(project, 2).getPixel(1, 1), 5);
}

TEST_F(FrameUtilsTest, RecordDifferencesMarksOnlyDifferingPixelsAndKeepsMarks)
{
    TFrame a;
    TFrame b;
    FillFrame(a, 3, 2, {1, 2, 3, 4, 5, 6});
    FillFrame(b, 3, 2, {1, 9, 3, 4, 5, 7});
    TBooleanMap map;
    ASSERT_TRUE(map.resize(3, 2, false));
    map.setValue(0, 1);
    TFrameUtils::recordDifferences(a, b, map, TRectangle::fromValues(0, 0, 10, 10));
    EXPECT_TRUE(map.getValue(1, 0));
    EXPECT_TRUE(map.getValue(2, 1));
    EXPECT_TRUE(map.getValue(0, 1));
    EXPECT_FALSE(map.getValue(0, 0));
    TBooleanMap untouched;
    ASSERT_TRUE(untouched.resize(3, 2, false));
    TFrameUtils::recordDifferences(a, a, untouched, a.getRectangle());
    EXPECT_TRUE(untouched.isEmpty());
}

} // namespace
