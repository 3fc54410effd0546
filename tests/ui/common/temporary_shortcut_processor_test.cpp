/*
 * Checks when releasing a temporary shortcut undoes its command. activate() stores a rollback and
 * the data for it, and processKeyUp() then runs the rollback or drops it, depending on toggling
 * and the time held. The clock is a variable, so the tests need no waiting.
 */
#include "ui/common/temporary_shortcut_processor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint16_t KeyF24 = 0x87;

// A processor on a clock the test moves, recording its rollbacks.
class TemporaryShortcutProcessorTest : public ::testing::Test
{
protected:
    void activate(bool allowToggle, int previousMode)
    {
        processor.activate(KeyF24, [this](const QVariant& data) { rollbacks.push_back(data.toInt()); }, allowToggle,
                           previousMode);
    }

    // The processor reads this through its lambda at each call, so adding to it moves the clock.
    int64_t nowMs = 1000;
    TTemporaryShortcutProcessor processor{[this] { return nowMs; }};
    std::vector<int> rollbacks;
};

TEST_F(TemporaryShortcutProcessorTest, ATapKeepsTheModeWithTogglingAndAHoldRevertsIt)
{
    struct Case
    {
        bool allowToggle;
        int64_t heldMs;
        bool reverted;
    };
    // With toggling, 299 ms is still a tap and 300 ms a hold. Without it, even a release after 0
    // ms reverts.
    const Case cases[] = {
        {true, 100, false}, {true, 299, false}, {true, 300, true}, {true, 500, true},
        {false, 0, true},   {false, 100, true}, {false, 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "toggle " << c.allowToggle << " held " << c.heldMs);
        rollbacks.clear();
        activate(c.allowToggle, 7);
        EXPECT_EQ(processor.shortcut(), KeyF24);
        nowMs += c.heldMs;
        processor.processKeyUp();
        EXPECT_EQ(rollbacks, c.reverted ? std::vector<int>{7} : std::vector<int>{});
        EXPECT_EQ(processor.shortcut(), 0);
        EXPECT_FALSE(processor.isActive());
        // The next release finds nothing to undo.
        nowMs += 1000;
        processor.processKeyUp();
        EXPECT_EQ(rollbacks.size(), c.reverted ? 1u : 0u);
    }
}

// A second command before the release replaces the rollback; the hold
// counts from the first, and a hold already over stays a hold.
TEST_F(TemporaryShortcutProcessorTest, ASecondActivationReplacesTheRollbackButNotTheHoldStart)
{
    // The release comes 350 ms after the first activation but 150 ms after the second. Counted
    // from the second it would be a tap, and nothing would be rolled back.
    activate(true, 1);
    nowMs += 200;
    activate(true, 2);
    nowMs += 150;
    processor.processKeyUp();
    EXPECT_EQ(rollbacks, std::vector<int>{2});

    rollbacks.clear();
    activate(true, 3);
    nowMs += 400;
    activate(true, 4);
    nowMs += 10;
    processor.processKeyUp();
    EXPECT_EQ(rollbacks, std::vector<int>{4});
}

TEST_F(TemporaryShortcutProcessorTest, ARollbackMayStartTheNextTemporaryCommand)
{
    // The rollback calls activate() while processKeyUp() is still running. The processor must not
    // clear its state after the rollback, or the new command would be lost.
    processor.activate(
        KeyF24,
        [this](const QVariant&) {
            rollbacks.push_back(1);
            activate(false, 9);
        },
        false, QVariant());
    processor.processKeyUp();
    EXPECT_TRUE(processor.isActive());
    processor.processKeyUp();
    EXPECT_EQ(rollbacks, (std::vector<int>{1, 9}));
}

} // namespace
