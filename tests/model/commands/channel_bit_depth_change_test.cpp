// Changing the bits per channel: previews come and go without a trace, the
// change itself is one undo step over palettes and depths.

#include <gtest/gtest.h>

#include <set>

#include "commands_test_support.h"
#include "model/commands/channel_bit_depth_change.h"
#include "model/project/project_settings.h"

namespace {

// Builds projects whose palettes are either all equal or all different, so that a depth change can
// be checked both with shared tables and with separate ones.
class ChannelBitDepthChangeTest : public CommandsTestBase
{
protected:
    // Two animation layers of 3 frames; every frame its own table unless shared.
    TProject& makeProject(bool shared)
    {
        // The overload taking a bool hides the one of the base class, so the base has to be named.
        TProject& project = CommandsTestBase::makeProject(4, 4, 3);
        TProjectLayerStack& stack = *project.layerStack();
        stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
        int32_t seed = 0;
        for (TProjectLayer* layer : stack.layers()) {
            ++seed;
            paint(*layer, seed);
            for (int32_t f = 1; f <= 3; ++f) {
                // Red runs through all 256 values in each table, so a reduction must produce every
                // level it has. Unless shared, green is XORed with seed * 16 + f, which is 17 to
                // 19 for the first layer and 33 to 35 for the second, so no two tables match.
                TRGBTable8 table{};
                for (int i = 0; i < 256; ++i)
                    table[static_cast<size_t>(i)] =
                        TRGBTableEntry{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(shared ? i : i ^ (seed * 16 + f)),
                                       static_cast<uint8_t>(i * 7), 0};
                layer->framePlanes()->getFrame(fctIndexedColor, f)->setPalette(table, fpsOverrideBackup);
            }
            // The flag comes from a scan of the finished tables, so it has to be set after the
            // frame loop. The stack's flag follows once both layers are done.
            layer->setIndexedColorTablesEqual(layer->scanIfIndexedColorTablesEqual());
        }
        stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
        return project;
    }

    // Gathers the red values of all frames of all layers into one set, so a single table left
    // unreduced would add values that do not belong.
    static std::set<int> redsOf(const TProject& project)
    {
        std::set<int> reds;
        for (const TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t f = 1; f <= layer->framePlanes()->frameCount(); ++f)
                for (const TRGBTableEntry& entry : *layer->framePlanes()->getFrame(fctIndexedColor, f)->getRgbTablePtr())
                    reds.insert(entry.red);
        return reds;
    }
};

const TChannelBitDepthSettings Red3{3, 8, 8, 8};
// Three bits give eight levels, k * 255 / 7 with the fraction cut off: k = 2 gives 72.86, stored
// as 72.
const std::set<int> Red3Values{0, 36, 72, 109, 145, 182, 218, 255};

TEST_F(ChannelBitDepthChangeTest, PreviewsLeaveNoTraceOnceRestored)
{
    TProject& project = makeProject(false);
    const QStringList before = snapshot(project);
    const TChannelBitDepthSettings depths = project.projectSettings()->channels();
    const int32_t steps = historyOf(project).getCount();
    {
        TChannelBitDepthChange change(project);
        // The depth goes down to 1 and up again to 5, so restore() has to take back a run of
        // previews and not just one.
        for (int bits : {3, 1, 5}) {
            change.preview({bits, bits, 8, 8});
            EXPECT_NE(snapshot(project), before) << bits;
        }
        change.restore();
    }
    EXPECT_EQ(snapshot(project), before);
    // The snapshot holds layers, pixels and tables but no project settings, so the depths need a
    // check of their own.
    EXPECT_EQ(project.projectSettings()->channels(), depths);
    EXPECT_EQ(historyOf(project).getCount(), steps);
}

TEST_F(ChannelBitDepthChangeTest, CommitReducesEveryTableAndOneUndoBringsAllBack)
{
    for (bool shared : {false, true}) {
        TProject& project = makeProject(shared);
        const QStringList before = snapshot(project);
        const TChannelBitDepthSettings depths = project.projectSettings()->channels();
        const int32_t steps = historyOf(project).getCount();
        TChannelBitDepthChange change(project);
        // This preview leaves red with 0 and 255 alone. The commit can reach the eight values of
        // Red3Values only if it starts from the original tables and not from the previewed ones.
        change.preview({1, 1, 1, 1});
        change.commit(Red3);
        EXPECT_EQ(redsOf(project), Red3Values) << shared;
        EXPECT_EQ(project.projectSettings()->channels().redBits, 3) << shared;
        EXPECT_EQ(historyOf(project).getCount(), steps + 1) << shared;
        historyOf(project).undo();
        EXPECT_EQ(snapshot(project), before) << shared;
        EXPECT_EQ(project.projectSettings()->channels(), depths) << shared;
    }
}

TEST(ChannelBitDepthChangeLimits, DepthsAreClampedToOneToEight)
{
    // 0 and -3 rise to 1, 9 falls to 8, and 8 stays.
    const TChannelBitDepthSettings clamped = TChannelBitDepthChange::clamped({0, 9, -3, 8});
    EXPECT_EQ(clamped, (TChannelBitDepthSettings{1, 8, 1, 8}));
}

} // namespace
