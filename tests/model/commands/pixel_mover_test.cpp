// The pixel mover: pixels follow their palette entries through a reposition
// map, with undo records only for what changed.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "commands_test_support.h"
#include "model/commands/pixel_mover.h"
#include "model/history/combined_operation.h"

namespace {

// Applies reposition maps to layers whose first row counts from 0 to 7, so each expected row shows
// directly where every index went. The move helper runs the mover inside a combined step and
// appends that step only when it holds something. Tests therefore read recordCount for the amount
// of recorded data and the history position for the step itself. Whether one frame or all of them
// change depends on the palettes being shared.
class PixelMoverTest : public CommandsTestBase
{
protected:
    // Frame f of every layer: pixel x of row 0 is x; other rows are 0.
    TProject& makeRamps(int32_t frames)
    {
        TProject& project = makeProject(8, 2, frames);
        for (TProjectLayer* layer : project.layerStack()->layers())
            rampLayer(*layer);
        return project;
    }

    static void rampLayer(TProjectLayer& layer)
    {
        // Frame numbers start at 1, so the last one equals the frame count.
        for (int32_t f = 1; f <= layer.framePlanes()->frameCount(); ++f) {
            TFrame* frame = layer.framePlanes()->getFrame(fctIndexedColor, f);
            frame->fill(0);
            for (int32_t x = 0; x < 8; ++x)
                frame->setPixel(x, 0, static_cast<uint8_t>(x));
        }
    }

    static std::vector<int> row0(const TProjectLayer& layer, int32_t frameNumber)
    {
        std::vector<int> values;
        const TFrame* frame = layer.framePlanes()->getFrame(fctIndexedColor, frameNumber);
        for (int32_t x = 0; x < 8; ++x)
            values.push_back(frame->getPixel(x, 0));
        return values;
    }

    // Pairs are written as {to, from}: {3, 5} says that entry 3 now holds what was entry 5, so
    // pixels of value 5 become 3. Indexes without a pair stay at -1 and move nothing.
    static TIntArray8 mapOf(std::initializer_list<std::pair<int, int>> entries)
    {
        TIntArray8 map;
        map.fill(-1);
        for (auto [to, from] : entries)
            map[static_cast<size_t>(to)] = from;
        return map;
    }

    // Runs the mover in a combined step and records it when it holds anything.
    bool move(TProject& project, const TIntArray8& map, int32_t frameNumber = 1)
    {
        auto step = std::make_unique<TCombinedOperation>(&historyOf(project), QString());
        TPixelMover mover(*project.layerStack(), step.get());
        mover.setRepositionMap(map);
        const bool done = mover.applyMovement(project.layerStack()->activeLayer()->id(), frameNumber);
        // Read before the step is handed to the history, after which the pointer is empty.
        recordCount = static_cast<int>(step->operations().size());
        // An empty step would otherwise give the user an undo that does nothing.
        if (!step->isEmpty())
            historyOf(project).append(std::move(step));
        return done;
    }

    int recordCount = 0;
};

TEST_F(PixelMoverTest, PixelsFollowTheMapAndOneUndoRestoresAllFrames)
{
    struct Case
    {
        const char* name;
        TIntArray8 map;
        std::vector<int> row;
        int records; // bitmap records over 3 frames
    };
    // In the rotation, old 3 goes to 4, 4 to 5 and 5 to 3, so the row reads 4, 5, 3 in the middle.
    // Replacing one index after the other in place would merge them, as the 3s turned into 4 would
    // be moved on to 5. With two entries naming 3, its pixels take the higher index, 10.
    const std::vector<Case> cases = {
        {"swap 3 and 5", mapOf({{3, 5}, {5, 3}}), {0, 1, 2, 5, 4, 3, 6, 7}, 3},
        {"rotation 3<-5 4<-3 5<-4", mapOf({{3, 5}, {4, 3}, {5, 4}}), {0, 1, 2, 4, 5, 3, 6, 7}, 3},
        {"all -1", mapOf({}), {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"unused indexes only", mapOf({{20, 30}, {30, 20}}), {0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {"two entries name 3: the higher wins", mapOf({{9, 3}, {10, 3}}), {0, 1, 2, 10, 4, 5, 6, 7}, 3},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from a new project, so the maps do not build on each other.
        TProject& project = makeRamps(3);
        const TProjectLayer& layer = *project.layerStack()->activeLayer();
        const QStringList before = snapshot(project);
        ASSERT_TRUE(move(project, test.map));
        // The move was asked for frame 1 only, yet all three frames follow, because they share one
        // palette.
        for (int32_t f = 1; f <= 3; ++f)
            EXPECT_EQ(row0(layer, f), test.row);
        EXPECT_EQ(recordCount, test.records);
        // Nothing was recorded, so no step was appended and there is nothing to undo.
        if (test.records == 0)
            continue;
        EXPECT_EQ(historyOf(project).getPosition(), 1);
        historyOf(project).undo();
        EXPECT_EQ(snapshot(project), before);
    }
}

TEST_F(PixelMoverTest, FramesWithTablesOfTheirOwnChangeOnlyTheGivenFrameOfTheGivenLayer)
{
    TProject& project = makeRamps(3);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* other = stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
    rampLayer(*other);
    // The new layer was inserted above the first one, which therefore moved from position 0 to 1.
    TProjectLayer* active = stack.layer(1);
    stack.setActiveLayer(active, true);
    // Both flags are needed: this one separates the layers, the next one the frames within the
    // active layer. Only then is the move limited to frame 2.
    stack.setLayerColorPalettesEqual(false);
    active->setIndexedColorTablesEqual(false);
    ASSERT_TRUE(move(project, mapOf({{3, 5}, {5, 3}}), 2));
    const std::vector<int> ramp = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(row0(*active, 1), ramp);
    EXPECT_EQ(row0(*active, 2), (std::vector<int>{0, 1, 2, 5, 4, 3, 6, 7}));
    EXPECT_EQ(row0(*active, 3), ramp);
    EXPECT_EQ(row0(*other, 2), ramp);
}

TEST_F(PixelMoverTest, ASingleImageLayerIsRewrittenOnce)
{
    TProject& project = makeProject(8, 2, 4);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* single = stack.insertLayer(stack.layer(0), TProjectLayer::ltSingleFrame, false);
    ASSERT_NE(single, nullptr);
    rampLayer(*single);
    // A rotation: applied twice it would give another row.
    ASSERT_TRUE(move(project, mapOf({{3, 5}, {4, 3}, {5, 4}})));
    // The layer has one image for all four frame numbers. A second pass would send 3 on from 4 to
    // 5 and give 5, 3, 4 in the middle.
    for (int32_t f = 1; f <= 4; ++f)
        EXPECT_EQ(row0(*single, f), (std::vector<int>{0, 1, 2, 4, 5, 3, 6, 7}));
}

TEST_F(PixelMoverTest, TheTransparentIndexFollowsItsEntryAndUndoBringsItBack)
{
    TProject& project = makeRamps(2);
    TProjectLayer& layer = *project.layerStack()->activeLayer();
    layer.setTransparentColor(3);
    const QStringList before = snapshot(project);
    ASSERT_TRUE(move(project, mapOf({{3, 5}, {4, 3}, {5, 4}})));
    // Entry 4 takes old entry 3, so the transparent index goes from 3 to 4 with it. Otherwise
    // another colour would become transparent.
    EXPECT_EQ(layer.transparentColor(), 4);
    EXPECT_EQ(historyOf(project).getPosition(), 1);
    historyOf(project).undo();
    EXPECT_EQ(snapshot(project), before);
    EXPECT_EQ(layer.transparentColor(), 3);
    historyOf(project).redo();
    EXPECT_EQ(layer.transparentColor(), 4);
    EXPECT_EQ(row0(layer, 2), (std::vector<int>{0, 1, 2, 4, 5, 3, 6, 7}));
}

TEST_F(PixelMoverTest, AFrameWhoseRecordCannotBeWrittenStaysAsItWas)
{
    TProject& project = makeRamps(2);
    const QStringList before = snapshot(project);
    // Set after the ramps are drawn, so that only the mover's own record fails. The pixels may
    // change only once their old state is stored.
    UndoDataFiles::setWriterFactory([](int32_t) { return std::make_unique<TFailingWriter>(); });
    EXPECT_FALSE(move(project, mapOf({{3, 5}, {5, 3}})));
    EXPECT_EQ(snapshot(project), before);
}

} // namespace
