/*
 * Checks that colour changes shown live in a frame end up as at most one history step. A cycle is
 * opened with start(), a copy of undoPalette() is edited, writeLive() shows it in the frame, and
 * finish() settles the outcome as committed, unchanged or discarded. When entries have changed
 * places, finish() also takes a map and renumbers the pixels in the same step. The tests compare
 * the history count, the palettes and the pixels before and after, on a small two-coloured
 * picture.
 */
#include "ui/panels/palette_edit_cycle.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/message_dialog_types.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "support/tile_map_test_support.h"

namespace {

const TRGBTableEntry Red{255, 0, 0, 0};
const TRGBTableEntry Green{0, 255, 0, 0};
const TRGBTableEntry Blue{0, 0, 255, 0};

// Left half entry 1 (red), right half entry 2 (blue).
class PaletteEditCycleTest : public TileMapTestBase
{
protected:
    // Returns a project with one known picture. A tile map project is made by the base fixture, a
    // plain one is kept in owned, so a second plain picture replaces the first and ends its
    // references.
    TProject& picture(bool tileMap = false)
    {
        TProject* project = nullptr;
        if (tileMap) {
            project = &makeProject(16, 8);
        } else {
            owned = std::make_unique<TProject>();
            EXPECT_TRUE(owned->setSize(8, 4, 1));
            project = owned.get();
        }
        TFrame& frame = frameOf(*project);
        // The entries that are not set stay zero. The tests rely on that when they use slot 3 as
        // an empty one.
        TRGBTable8 table{};
        table[1] = Red;
        table[2] = Blue;
        frame.setPalette(table, fpsOverrideBackup);
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x)
                frame.setPixel(x, y, x < frame.width() / 2 ? 1 : 2);
        // Comes after the palette and the pixels are set, so that the backup agrees with the
        // picture when a cycle starts.
        project->backupActiveFrameData();
        return *project;
    }

    void TearDown() override
    {
        // The project has to go while the services of the base fixture still stand.
        owned.reset();
        TileMapTestBase::TearDown();
    }

    // Gives the colour that is seen, looking the pixel's index up in the palette. It stays the
    // same when an entry and its pixels move together, which a bare index would not show.
    static TRGBTableEntry shownAt(const TFrame& frame, int32_t x)
    {
        return (*frame.getRgbTablePtr())[frame.getPixel(x, 0)];
    }

    // Stays empty when the tile map variant is used.
    std::unique_ptr<TProject> owned;
};

TEST_F(PaletteEditCycleTest, LiveChangesBecomeOneStepHoldingThePaletteFromBefore)
{
    TProject& project = picture();
    TOperationHistory& history = historyOf(project);
    const int32_t steps = history.getCount();
    TPaletteEditCycle cycle;
    ASSERT_TRUE(cycle.start(project));
    TRGBTable8 working = cycle.undoPalette();
    working[1] = TRGBTableEntry{255, 0, 0, 0};
    // The first live palette holds an in-between colour, (255, 128, 0), and the second the final
    // green, as when a slider is dragged. Two live writes must still give one step.
    working[1].green = 128;
    cycle.writeLive(working);
    working[1] = Green;
    cycle.writeLive(working);
    EXPECT_EQ((*frameOf(project).getRgbTablePtr())[1], Green);
    EXPECT_EQ(history.getCount(), steps); // nothing recorded while editing
    // Without a map the pixels keep their indices and only the palette is recorded.
    EXPECT_EQ(cycle.finish(working, nullptr, false), TPaletteEditCycle::Committed);
    EXPECT_EQ(history.getCount(), steps + 1);
    EXPECT_EQ((*frameOf(project).getBackupRgbTablePtr())[1], Red); // the old colours are the backup
    // The first finish() closed the cycle, so a second call finds nothing to record and must not
    // add another step.
    EXPECT_EQ(cycle.finish(working, nullptr, false), TPaletteEditCycle::Unchanged);
    history.undo();
    EXPECT_EQ((*frameOf(project).getRgbTablePtr())[1], Red);
}

TEST_F(PaletteEditCycleTest, NothingChangedRecordsNothing)
{
    TProject& project = picture();
    const int32_t steps = historyOf(project).getCount();
    TPaletteEditCycle cycle;
    ASSERT_TRUE(cycle.start(project));
    // Handing back the palette from the start counts as no change, even though a cycle was opened.
    EXPECT_EQ(cycle.finish(cycle.undoPalette(), nullptr, false), TPaletteEditCycle::Unchanged);
    EXPECT_EQ(historyOf(project).getCount(), steps);
}

TEST_F(PaletteEditCycleTest, MovedEntriesTakeTheirPixelsInTheSameStep)
{
    TProject& project = picture();
    TOperationHistory& history = historyOf(project);
    const int32_t steps = history.getCount();
    TPaletteEditCycle cycle;
    ASSERT_TRUE(cycle.start(project));
    // Entry 1 moves to slot 3.
    TRGBTable8 moved = cycle.undoPalette();
    moved[3] = moved[1];
    moved[1] = TRGBTableEntry{};
    TIntArray8 map;
    // The map is indexed by the new slot and holds the old entry, with -1 for a slot that took
    // over none. So map[3] = 1 turns pixels of value 1 into 3.
    map.fill(-1);
    map[3] = 1;
    cycle.writeLive(moved);
    EXPECT_EQ(cycle.finish(moved, &map, true), TPaletteEditCycle::Committed);
    EXPECT_EQ(history.getCount(), steps + 1);
    const TFrame& frame = frameOf(project);
    // The index went from 1 to 3 but the colour seen is still red. Pixels of entry 2 are not in
    // the map and stay blue.
    EXPECT_EQ(frame.getPixel(0, 0), 3);
    EXPECT_EQ(shownAt(frame, 0), Red);
    EXPECT_EQ(shownAt(frame, 7), Blue);
    history.undo();
    EXPECT_EQ(frameOf(project).getPixel(0, 0), 1);
    EXPECT_EQ(shownAt(frameOf(project), 0), Red);
    // One undo has to clear the new slot as well as bring back the pixels and entry 1.
    EXPECT_EQ((*frameOf(project).getRgbTablePtr())[3], TRGBTableEntry{});
}

TEST_F(PaletteEditCycleTest, ClosedConnectedProjectDiscardsTheChangesAndRecordsNothing)
{
    TProject& a = picture(true);
    TProject& b = makeProject(16, 8, 1, 8, 8, QStringLiteral("/tmp/b.tsr"));
    engineOf(a).addConnectedProject(b);
    ASSERT_TRUE(engineOf(a).isAllConnectedProjectsLoaded(false));
    // From here on a is connected to a project that is no longer open, which is what makes
    // finish() give up.
    manager.open.erase(std::find(manager.open.begin(), manager.open.end(), &b));
    TOperationHistory& history = historyOf(a);
    const int32_t steps = history.getCount();
    // Cleared so that the single message counted below can only come from the cycle.
    popups.clear();

    TPaletteEditCycle cycle;
    ASSERT_TRUE(cycle.start(a));
    TRGBTable8 working = cycle.undoPalette();
    working[1] = Green;
    cycle.writeLive(working);
    TIntArray8 map;
    map.fill(-1);
    map[3] = 1;
    // The pixels would have to be renumbered, and that cannot be done with a connected project
    // closed. The live colours are thrown away instead.
    EXPECT_EQ(cycle.finish(working, &map, true), TPaletteEditCycle::Discarded);
    EXPECT_EQ(history.getCount(), steps);
    // A combined operation left open would swallow later steps, so giving up has to leave none
    // behind.
    EXPECT_FALSE(history.isCombinedOperationOpen());
    EXPECT_EQ(popups.size(), 1u);
    // writeLive() had already put green into the frame, so discarding has to write the former
    // palette back.
    EXPECT_EQ((*frameOf(a).getRgbTablePtr())[1], Red);
    EXPECT_EQ(frameOf(a).getPixel(0, 0), 1);
}

} // namespace
