/*
 * Walks a project's undo history towards either end and checks where and why the walk stops. The
 * fixture fills the history with five empty steps and supplies the hooks: one moves the history,
 * one plays the event loop, two tell the walk whether to go on. Tests steer the hooks through
 * fixture fields set beforehand, then compare the returned count of completed steps with the
 * history position.
 */
#include "ui/mainwindow/history_walk.h"

#include <gtest/gtest.h>

#include "model/commands/commands_test_support.h"

namespace {

// A step that undoes and redoes nothing, or refuses when told.
class TEmptyStep : public TProcessedOperation
{
public:
    explicit TEmptyStep(TOperationHistory* history) : TProcessedOperation(history, QString())
    {
        setContainsChanges(true);
    }
    bool undo() override { return !refuse; }
    bool redo() override { return !refuse; }
    bool refuse = false;
};

class HistoryWalkTest : public CommandsTestBase
{
protected:
    void SetUp() override
    {
        CommandsTestBase::SetUp();
        project = &makeProject(4, 4, 1);
        for (int i = 0; i < 5; ++i)
            historyOf(*project).append(std::make_unique<TEmptyStep>(TOperationHistory::of(*project)));
        // Counts the attempt before the history moves, so a refused step is counted too. The hook
        // is given only the project, hence the direction comes from the field that walk() sets.
        hooks.step = [this](TProject& target) {
            ++steps;
            if (direction == THistoryWalkDirection::backward)
                historyOf(target).undo();
            else
                historyOf(target).redo();
        };
        hooks.processEvents = [this] {
            if (duringEvents)
                duringEvents();
        };
        hooks.cancelRequested = [this] { return escapeAfter >= 0 && steps >= escapeAfter; };
        // Testing open first keeps the project from being read once a test has closed it.
        hooks.isStillCurrent = [this](int32_t id) { return open && id == project->integerId(); };
    }

    int32_t walk(THistoryWalkDirection walkDirection)
    {
        direction = walkDirection;
        return WalkHistory(*project, walkDirection, hooks);
    }
    int32_t position() const { return TOperationHistory::of(*project)->getPosition(); }

    TProject* project = nullptr;
    THistoryWalkHooks hooks;
    THistoryWalkDirection direction = THistoryWalkDirection::backward;
    int32_t steps = 0;
    // Negative means no Escape. It is compared with steps, which is not reset between walks.
    int32_t escapeAfter = -1;
    bool open = true;
    std::function<void()> duringEvents;
};

TEST_F(HistoryWalkTest, UndoAllReachesTheStartAndRedoAllTheEnd)
{
    ASSERT_EQ(position(), 5);
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 5);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 0);
    EXPECT_EQ(walk(THistoryWalkDirection::forward), 5);
    EXPECT_EQ(position(), 5);
}

TEST_F(HistoryWalkTest, EscapeStopsAfterTheCurrentStep)
{
    escapeAfter = 2;
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 2);
    EXPECT_EQ(position(), 3);
}

TEST_F(HistoryWalkTest, StopsWithoutTouchingTheProjectOnceItIsNoLongerCurrent)
{
    // The events close the project after the first step; the walk must not
    // read its history again (a freed project would fail under the sanitizer).
    duringEvents = [this] { open = false; };
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 1);
    EXPECT_EQ(position(), 4);
}

TEST_F(HistoryWalkTest, StopsWhenTheEventsChangeTheHistory)
{
    // A stroke recorded between two steps drops the redo steps: no more undoing.
    duringEvents = [this] {
        duringEvents = nullptr;
        historyOf(*project).append(std::make_unique<TEmptyStep>(TOperationHistory::of(*project)));
    };
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 1);
    // One undo leads from 5 to 4; the append then drops the undone step and lands on 5 again.
    EXPECT_EQ(position(), 5);
}

TEST_F(HistoryWalkTest, ARefusedStepEndsTheWalk)
{
    // Two undos lead from 5 to 3, where operation 3 refuses. The hook has then run three times,
    // but the walk counts only the two steps that succeeded.
    static_cast<TEmptyStep*>(historyOf(*project).getOperation(3))->refuse = true;
    EXPECT_EQ(walk(THistoryWalkDirection::backward), 2);
    EXPECT_EQ(position(), 3);
    EXPECT_EQ(steps, 3);
}

} // namespace
