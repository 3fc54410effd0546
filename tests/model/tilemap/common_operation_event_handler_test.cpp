// The program-wide history handler refuses undo and redo of a tile-map
// project in sync mode while a connected project is closed, with one error
// event from the engine.

#include <gtest/gtest.h>

#include <algorithm>

#include "model/tilemap/common_operation_event_handler.h"
#include "support/tile_map_test_support.h"

namespace
{

class CommonOperationEventHandlerTest : public TileMapTestBase
{
protected:
    void SetUp() override
    {
        TileMapTestBase::SetUp();
        InstallCommonOperationEventHandler();
    }
    void TearDown() override
    {
        RemoveCommonOperationEventHandler();
        TileMapTestBase::TearDown();
    }

    // A and B share one library; A has one stroke recorded.
    void connectAndDraw(TProject& a, TProject& b)
    {
        engineOf(a).addConnectedProject(b);
        ASSERT_TRUE(engineOf(a).isAllConnectedProjectsLoaded(false));
        stroke(a, {{TRectangle::fromValues(1, 1, 2, 2), 5}});
        ASSERT_EQ(historyOf(a).getPosition(), 1);
    }
    void close(TProject& project) { manager.open.erase(std::find(manager.open.begin(), manager.open.end(), &project)); }
    int32_t missingProjectErrors() const
    {
        return static_cast<int32_t>(std::count_if(engineEvents.begin(), engineEvents.end(), [](const auto& elements) {
            return elements.contains(tmTileChangeRevertedDueToMissingProjects);
        }));
    }
};

TEST_F(CommonOperationEventHandlerTest, AClosedConnectedProjectRefusesUndoAndRedoInSyncModeOnly)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    connectAndDraw(a, b);
    close(b);
    engineEvents.clear();
    historyOf(a).undo();
    EXPECT_EQ(historyOf(a).getPosition(), 1);
    EXPECT_EQ(frameOf(a).getPixel(1, 1), 5);
    EXPECT_EQ(missingProjectErrors(), 1);

    manager.open.push_back(&b);
    historyOf(a).undo();
    EXPECT_EQ(historyOf(a).getPosition(), 0);
    EXPECT_EQ(frameOf(a).getPixel(1, 1), 0);

    close(b);
    historyOf(a).redo();
    EXPECT_EQ(historyOf(a).getPosition(), 0);
    EXPECT_EQ(missingProjectErrors(), 2);

    engineOf(a).setSyncModeEnabled(false);
    historyOf(a).redo();
    EXPECT_EQ(historyOf(a).getPosition(), 1);
    EXPECT_EQ(missingProjectErrors(), 2);
}

// A stroke that recorded nothing is rolled back without an error, and the
// history is as it was.
TEST_F(CommonOperationEventHandlerTest, AnEmptyCombinedStepIsNeverRefused)
{
    TProject& a = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/a.tsr"));
    TProject& b = makeProject(16, 16, 1, 8, 8, QStringLiteral("/levels/b.tsr"));
    connectAndDraw(a, b);
    close(b);
    engineEvents.clear();
    ASSERT_TRUE(historyOf(a).openCombinedOperation());
    historyOf(a).closeCombinedOperation();
    EXPECT_EQ(historyOf(a).getCount(), 2);
    EXPECT_EQ(historyOf(a).getPosition(), 1);
    EXPECT_EQ(missingProjectErrors(), 0);
}

} // namespace
