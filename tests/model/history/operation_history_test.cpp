/*
 * Drives the undo history through appends, undo and redo walks, vetoes, combined steps, removals
 * and the saved mark, and checks position, count and events after each. The fixture builds a fresh
 * history on top of the base fixture's event queue and cache folder. Its steps write what they did
 * into one shared log, while the base recorder collects the history events, so a test can compare
 * what ran with what was announced. Helpers append numbered steps and then clear the events, so
 * assertions see just what the test itself caused.
 */
#include "model/history/operation_history.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "history_test_support.h"

namespace {

// A step that logs its undo and redo as "u<id>" / "r<id>" and can refuse them.
class TLogStep : public TProcessedOperation
{
public:
    TLogStep(TOperationHistory* history, int id, std::vector<std::string>* log)
        : TProcessedOperation(history, QString()), FId(id), FLog(log)
    {
        // Marks the step as a modification, which the tests on the saved mark and on combined
        // steps build on.
        setContainsChanges(true);
    }
    bool undo() override { return act("u", failUndo); }
    bool redo() override { return act("r", failRedo); }
    // Logs "eu" or "er" plus the id and leaves the queue unused, so calls to applyEvents can be
    // told apart from undo and redo in the same log.
    void applyEvents(TAppEventQueue&, bool undo) override { FLog->push_back((undo ? "eu" : "er") + std::to_string(FId)); }
    bool failUndo = false;
    bool failRedo = false;
    void failStorage() { setStorageFailed(true); }

private:
    // A refusal returns before logging, so the log lists the steps that were really applied and a
    // refused one leaves no trace.
    bool act(const char* what, bool fail)
    {
        if (fail)
            return false;
        FLog->push_back(what + std::to_string(FId));
        return true;
    }
    int FId;
    // Not owned; the vector has to outlive each call made on the step, including undo and redo
    // walks started long after it was appended.
    std::vector<std::string>* FLog;
};

// Adds no behaviour; it is a second type that class searches can tell from a plain TLogStep.
class TOtherStep : public TLogStep
{
    using TLogStep::TLogStep;
};

class TRecordingPostProcessor : public TAbstractOperationPostProcessor
{
public:
    void processEvents(TProcessedOperation* operation, bool asUndo) override
    {
        eventCalls.push_back({operation, asUndo});
    }
    // One entry per call, so the size of lists shows how often a walk was processed and an empty
    // inner vector shows a walk that applied nothing.
    void process(const std::vector<TProcessedOperation*>& operations) override { lists.push_back(operations); }
    void process(TProcessedOperation*) override {}
    std::vector<std::pair<TProcessedOperation*, bool>> eventCalls;
    std::vector<std::vector<TProcessedOperation*>> lists;
};

class OperationHistoryTest : public HistoryTestBase
{
protected:
    void SetUp() override
    {
        // The base comes first because it sets the cache folder and creates the event queue that
        // the history's events go through.
        HistoryTestBase::SetUp();
        history = std::make_unique<TOperationHistory>(nullptr);
    }
    void TearDown() override
    {
        // Destroys the history and its steps while the queue and the private work folder still
        // exist; the base tear-down removes both.
        history.reset();
        HistoryTestBase::TearDown();
    }
    TLogStep* add(int id)
    {
        // The raw pointer is taken before ownership moves to the history, so it may be
        // dereferenced only while the history keeps the step.
        auto step = std::make_unique<TLogStep>(history.get(), id, &log);
        TLogStep* raw = step.get();
        history->append(std::move(step));
        return raw;
    }
    // Ids start at 1, so in an empty history steps[i] has id i + 1 and sits at position i + 1:
    // steps[2] is "u3" in the log.
    std::vector<TLogStep*> addSteps(int count)
    {
        std::vector<TLogStep*> steps;
        for (int i = 1; i <= count; ++i)
            steps.push_back(add(i));
        // Drops the events of the appends; the log needs no clearing, since appending neither
        // undoes nor redoes.
        events.clear();
        return steps;
    }
    std::vector<TOperationEventType> eventTypes() const
    {
        std::vector<TOperationEventType> types;
        for (const auto& entry : events)
            types.push_back(entry.type);
        return types;
    }

    std::unique_ptr<TOperationHistory> history;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

TEST_F(OperationHistoryTest, EmptyHistoryHasOnlyEntryZeroAndIgnoresUndoAndRedo)
{
    // The count includes entry zero, the state before the first step, which has no operation; n
    // steps therefore give a count of n + 1.
    EXPECT_EQ(history->getCount(), 1);
    EXPECT_EQ(history->getPosition(), 0);
    EXPECT_EQ(history->getOperation(0), nullptr);
    history->undo();
    history->redo();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(history->hasChangesSinceSave());
}

TEST_F(OperationHistoryTest, JumpToZeroUndoesNewestFirstAndProcessesOnce)
{
    auto steps = addSteps(3);
    TRecordingPostProcessor processor;
    history->jumpTo(0, &processor);

    // The exact match also shows that the walk does not call applyEvents itself, as no "eu"
    // entries appear; the processor is told of each step instead.
    EXPECT_EQ(log, (Log{"u3", "u2", "u1"}));
    ASSERT_EQ(processor.eventCalls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(processor.eventCalls[i].first, steps[2 - i]);
        EXPECT_TRUE(processor.eventCalls[i].second);
    }
    ASSERT_EQ(processor.lists.size(), 1u);
    EXPECT_EQ(processor.lists[0], (std::vector<TProcessedOperation*>{steps[2], steps[1], steps[0]}));
    EXPECT_EQ(history->getPosition(), 0);
    // Nothing was ever marked as saved, so position 0 counts as the saved state.
    EXPECT_FALSE(history->hasChangesSinceSave());
    EXPECT_EQ(eventTypes(), (std::vector<TOperationEventType>{oetBeforeUndo, oetUndone, oetBeforeUndo, oetUndone,
                                                              oetBeforeUndo, oetUndone}));
}

TEST_F(OperationHistoryTest, VetoOnSecondRedoStepStopsAfterFirst)
{
    auto steps = addSteps(5);
    history->jumpTo(2);
    // Removes "u5", "u4" and "u3" left by the jump to 2, so that the log holds the redo walk
    // alone.
    log.clear();
    // Steps[3] has id 4: from position 2 the walk redoes id 3, is vetoed at id 4 and stays at 3
    // without trying id 5.
    veto = [&](const TOperationHistoryEvent& e) { return e.operationEventType() == oetBeforeRedo && e.operation() == steps[3]; };
    TRecordingPostProcessor processor;
    history->jumpTo(5, &processor);
    EXPECT_EQ(history->getPosition(), 3);
    EXPECT_EQ(log, (Log{"r3"}));
    ASSERT_EQ(processor.lists.size(), 1u);
    EXPECT_EQ(processor.lists[0], (std::vector<TProcessedOperation*>{steps[2]}));
}

TEST_F(OperationHistoryTest, VetoOnFirstUndoStepChangesNothingButStillProcesses)
{
    addSteps(2);
    veto = [](const TOperationHistoryEvent& e) { return e.operationEventType() == oetBeforeUndo; };
    TRecordingPostProcessor processor;
    history->jumpTo(0, &processor);
    EXPECT_EQ(history->getPosition(), 2);
    EXPECT_TRUE(log.empty());
    // The processor is called once even when the first step is vetoed, with an empty list, so
    // processors must cope with having no steps.
    ASSERT_EQ(processor.lists.size(), 1u);
    EXPECT_TRUE(processor.lists[0].empty());
}

TEST_F(OperationHistoryTest, StepThatCannotBeAppliedStopsTheWalkLikeAVeto)
{
    auto steps = addSteps(3);
    // Steps[1] has id 2, so the walk from 3 undoes id 3 and stops at position 2, keeping what was
    // already undone.
    steps[1]->failUndo = true;
    history->jumpTo(0);
    EXPECT_EQ(history->getPosition(), 2);
    EXPECT_EQ(log, (Log{"u3"}));

    steps[1]->failUndo = false;
    history->jumpTo(0);
    // Set only after the walk has reached 0; the redo then applies id 1, is refused at id 2 and
    // stays at 1.
    steps[1]->failRedo = true;
    log.clear();
    history->jumpTo(3);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_EQ(log, (Log{"r1"}));
}

TEST_F(OperationHistoryTest, AppendAfterUndosRemovesRedoStepsNewestFirst)
{
    auto steps = addSteps(3);
    history->jumpTo(1);
    events.clear();
    TLogStep* added = add(4);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, oetRemoved);
    // The removed steps are compared by address only; their pointers must not be dereferenced
    // after the append.
    EXPECT_EQ(events[0].operation, steps[2]);
    EXPECT_EQ(events[1].type, oetRemoved);
    EXPECT_EQ(events[1].operation, steps[1]);
    EXPECT_EQ(events[2].type, oetAdded);
    EXPECT_EQ(events[2].operation, added);
    EXPECT_EQ(history->getCount(), 3);
    EXPECT_EQ(history->getPosition(), 2);
}

TEST_F(OperationHistoryTest, StepWhoseStorageFailedIsRefused)
{
    addSteps(2);
    history->jumpTo(1);
    events.clear();
    auto step = std::make_unique<TLogStep>(history.get(), 9, &log);
    step->failStorage();
    EXPECT_FALSE(history->append(std::move(step)));
    // Id 2 was still waiting for redo at position 1, so an unchanged count of 3 shows that a
    // refused append does not discard the redo steps.
    EXPECT_EQ(history->getCount(), 3);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_TRUE(events.empty());
}

TEST_F(OperationHistoryTest, CombinedStepCollectsStepsAndUndoesThemLastFirst)
{
    addSteps(1);
    ASSERT_TRUE(history->openCombinedOperation());
    // Combined steps do not nest through this call: a second open is refused while one is open.
    EXPECT_FALSE(history->openCombinedOperation());
    TCombinedOperation* combined = history->combinedOperation();
    events.clear();
    TLogStep* a = add(10);
    add(11);
    add(12);
    // The three children share one position: entry zero, step 1 and the combined step make a count
    // of 3.
    EXPECT_EQ(history->getPosition(), 2);
    EXPECT_EQ(history->getCount(), 3);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].operation, a);
    history->closeCombinedOperation();

    history->undo();
    EXPECT_EQ(log, (Log{"u12", "u11", "u10"}));
    log.clear();
    TAppEventQueue queue;
    combined->applyEvents(queue, true);
    // Events run in the opposite order to the steps: first to last for an undo, last to first for
    // a redo.
    EXPECT_EQ(log, (Log{"eu10", "eu11", "eu12"}));
    log.clear();
    combined->applyEvents(queue, false);
    EXPECT_EQ(log, (Log{"er12", "er11", "er10"}));
}

TEST_F(OperationHistoryTest, EmptyCombinedStepIsRolledBackOnClose)
{
    addSteps(1);
    history->openCombinedOperation();
    TProcessedOperation* combined = history->combinedOperation();
    history->closeCombinedOperation();
    EXPECT_EQ(history->getCount(), 2);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_FALSE(history->isCombinedOperationOpen());
    // Closing without children undoes the combined step and then removes it, so listeners see the
    // full add, undo and remove sequence for the same operation.
    std::vector<TOperationEventType> expected{oetAdded, oetBeforeUndo, oetUndone, oetRemoved};
    EXPECT_EQ(eventTypes(), expected);
    for (const auto& entry : events)
        EXPECT_EQ(entry.operation, combined);
}

TEST_F(OperationHistoryTest, CombinedStepIsAppliedWhollyOrNotAtAll)
{
    history->openCombinedOperation();
    add(1);
    TLogStep* second = add(2);
    add(3);
    history->closeCombinedOperation();
    second->failUndo = true;
    history->undo();
    EXPECT_EQ(history->getPosition(), 1);
    // Id 3 is undone, id 2 refuses, so id 3 is redone and the position stays at 1; id 1 is never
    // reached.
    EXPECT_EQ(log, (Log{"u3", "r3"}));
}

TEST_F(OperationHistoryTest, CombinedStepAnswersForItsChildrenAtAnyDepth)
{
    // Built directly and not appended, so the answers come from the nested steps alone, without
    // the history's own bookkeeping.
    TCombinedOperation outer(history.get(), QString());
    auto inner = std::make_unique<TCombinedOperation>(history.get(), QString());
    EXPECT_FALSE(inner->isProjectModification());
    EXPECT_TRUE(inner->isEmpty());
    inner->addOperation(std::make_unique<TOtherStep>(history.get(), 1, &log));
    outer.addOperation(std::move(inner));
    // The match lies two levels down, inside the inner combined step, so the question has to be
    // passed on recursively.
    EXPECT_TRUE(outer.isOperation(OperationClass<TOtherStep>));
    EXPECT_TRUE(outer.isOperation(OperationClass<TCombinedOperation>));
    EXPECT_TRUE(outer.isProjectModification());
    EXPECT_FALSE(TLogStep(history.get(), 2, &log).isOperation(OperationClass<TOtherStep>));
}

TEST_F(OperationHistoryTest, RemovingKeepsThePositionOnTheSameAppliedStep)
{
    auto steps = addSteps(4);
    history->jumpTo(2);
    // Position 2 is the newest applied step, so the position falls back to 1. The undone steps
    // move down, and remove(3) then takes the former fourth step.
    history->remove(2);
    EXPECT_EQ(history->getPosition(), 1);
    EXPECT_EQ(history->getOperation(1), steps[0]);
    history->remove(3);
    EXPECT_EQ(history->getCount(), 3);
    // A position beyond the end is ignored.
    history->remove(7);
    EXPECT_EQ(history->getCount(), 3);
    EXPECT_EQ(history->getPosition(), 1);
}

TEST_F(OperationHistoryTest, TrimToSendsNoEventsUnlikeRemoveRedoOperations)
{
    addSteps(4);
    // All four steps were applied, so cutting after 2 also pulls the position back from 4 to 2.
    history->trimTo(2);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(history->getCount(), 3);
    EXPECT_EQ(history->getPosition(), 2);
    history->jumpTo(1);
    events.clear();
    history->removeRedoOperations();
    EXPECT_EQ(eventTypes(), (std::vector<TOperationEventType>{oetRemoved}));
}

TEST_F(OperationHistoryTest, ClassSearchSeesInsideCombinedStepsButRemovalDoesNot)
{
    addSteps(1);
    history->openCombinedOperation();
    history->append(std::make_unique<TOtherStep>(history.get(), 5, &log));
    history->closeCombinedOperation();
    add(3);
    EXPECT_EQ(history->findLastPosition(OperationClass<TOtherStep>), 2);
    EXPECT_EQ(history->findLastPosition(OperationClass<TCombinedOperation>), 2);
    // Search finds the step inside the combined one at position 2, but removal tests the top-level
    // entries only, so the count stays at 4; removing TLogStep next takes positions 1 and 3.
    history->removeFrom(1, OperationClass<TOtherStep>);
    EXPECT_EQ(history->getCount(), 4);
    history->removeFrom(1, OperationClass<TLogStep>);
    EXPECT_EQ(history->getCount(), 2);
    EXPECT_TRUE(history->trimTo(OperationClass<TOtherStep>));
    EXPECT_EQ(history->getCount(), 2);
    TOperationHistory empty(nullptr);
    EXPECT_FALSE(empty.trimTo(OperationClass<TLogStep>));
}

TEST_F(OperationHistoryTest, MergeLastOperationJoinsTheTwoNewestSteps)
{
    addSteps(1);
    // With a single step there is nothing to join, so the call leaves the history as it was.
    history->mergeLastOperation();
    EXPECT_EQ(history->getCount(), 2);
    add(2);
    add(3);
    events.clear();
    history->mergeLastOperation();
    // Merging is silent: the count drops from 4 to 3 and the position from 3 to 2 without events,
    // and one undo then reverts both steps.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(history->getCount(), 3);
    EXPECT_EQ(history->getPosition(), 2);
    history->undo();
    EXPECT_EQ(log, (Log{"u3", "u2"}));
}

TEST_F(OperationHistoryTest, ExtractedStepsCanBeAppendedAgainInsideACombinedStep)
{
    addSteps(3);
    auto extracted = history->extractFrom(2);
    EXPECT_EQ(extracted.size(), 2u);
    EXPECT_EQ(history->getCount(), 2);
    history->trimTo(1);
    history->openCombinedOperation();
    history->appendAll(std::move(extracted));
    history->closeCombinedOperation();
    history->undo();
    // The log was not cleared in this test, so it also shows that extracting and appending again
    // neither undo nor redo the steps, and that their order is kept.
    EXPECT_EQ(log, (Log{"u3", "u2"}));
}

struct SavedMarkCase
{
    const char* name;
    // Runs on a history of three steps that was marked as saved at position 2, with the third step
    // still waiting for redo.
    std::function<void(TOperationHistory&)> afterSaveAtTwo;
    bool changed;
};

TEST_F(OperationHistoryTest, SavedMarkDecidesWhetherTheDocumentChanged)
{
    const SavedMarkCase cases[] = {
        {"unchanged", [](TOperationHistory&) {}, false},
        {"undo to 0", [](TOperationHistory& h) { h.jumpTo(0); }, true},
        {"undo to 0 and redo to 2", [](TOperationHistory& h) { h.jumpTo(0); h.jumpTo(2); }, false},
        {"clear", [](TOperationHistory& h) { h.clear(); }, true},
        {"saved step removed", [](TOperationHistory& h) { h.remove(2); }, true},
        {"older applied step removed", [](TOperationHistory& h) { h.remove(1); }, false},
        {"newer applied step removed", [](TOperationHistory& h) { h.jumpTo(3); h.remove(3); h.jumpTo(2); }, true},
        {"new step after undo", [](TOperationHistory& h) {
             h.jumpTo(1);
             // Static because the appended step keeps the pointer after this lambda returns.
             static std::vector<std::string> sink;
             h.append(std::make_unique<TLogStep>(&h, 9, &sink));
             h.jumpTo(1);
         }, true},
        {"merged with the step after", [](TOperationHistory& h) { h.trimTo(2); h.jumpTo(1); h.redo(); }, false},
        {"saved step regrouped with a newer one", [](TOperationHistory& h) {
             h.jumpTo(3);
             // Ids 2 and 3 end up in one combined step, so the saved state between them can no
             // longer be reached: position 1 lies before both and position 2 after both.
             auto steps = h.extractFrom(2);
             h.openCombinedOperation();
             h.appendAll(std::move(steps));
             h.closeCombinedOperation();
         }, true},
    };
    for (const SavedMarkCase& c : cases) {
        // Names the failing case in the test output, as the expectation below is shared by the
        // whole table.
        SCOPED_TRACE(c.name);
        TOperationHistory h(nullptr);
        for (int i = 1; i <= 3; ++i)
            h.append(std::make_unique<TLogStep>(&h, i, &log));
        h.jumpTo(2);
        h.markSaved();
        c.afterSaveAtTwo(h);
        EXPECT_EQ(h.hasChangesSinceSave(), c.changed);
    }
}

TEST_F(OperationHistoryTest, HasNewerActiveLooksAtAppliedStepsOnly)
{
    auto steps = addSteps(3);
    const uint64_t second = steps[1]->creationTime();
    EXPECT_TRUE(history->hasNewerActive(second));
    history->jumpTo(2);
    // The comparison is strict and skips undone steps: id 3 is no longer applied, and id 2 is not
    // newer than its own creation time.
    EXPECT_FALSE(history->hasNewerActive(second));
}

TEST_F(OperationHistoryTest, StepsOfTwoHistoriesTakeConsecutiveNumbersInOnePrivateFolder)
{
    TOperationHistory other(nullptr);
    TLogStep first(history.get(), 1, &log);
    TLogStep second(&other, 2, &log);
    // Both histories draw from one number sequence, which keeps the file names apart in the shared
    // folder; number 7, for example, gives "ts_undo_7.$$$".
    EXPECT_EQ(second.creationTime(), first.creationTime() + 1);
    const QFileInfo firstFile(first.dataFileName());
    EXPECT_EQ(firstFile.fileName(), QStringLiteral("ts_undo_%1.$$$").arg(first.creationTime()));
    EXPECT_EQ(firstFile.absolutePath(), QFileInfo(second.dataFileName()).absolutePath());
    EXPECT_TRUE(QFileInfo(firstFile.absolutePath()).isDir());
}

TEST_F(OperationHistoryTest, FullUiUpdateSendsOneBroadUpdateWhateverTheSteps)
{
    std::vector<TUiUpdateElementsSet> updates;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& e) { return dynamic_cast<const TUiUpdateEvent*>(&e) != nullptr; };
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& e) { updates.push_back(static_cast<TUiUpdateEvent&>(e).elements()); };
    AppEventQueue()->addHandler(std::move(handler));

    TFullUiUpdateOperationPostProcessor processor;
    auto steps = addSteps(3);
    processor.processEvents(steps[0], true);
    // Per-step events are swallowed here; the update comes from process, once per call, and even
    // an empty list triggers it.
    EXPECT_TRUE(updates.empty());
    processor.process(std::vector<TProcessedOperation*>{});
    // Copies through iterators because a vector of TLogStep pointers does not convert to a vector
    // of base pointers.
    processor.process(std::vector<TProcessedOperation*>(steps.begin(), steps.end()));
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0], updates[1]);
    EXPECT_TRUE(updates[0].contains(ueTileLibrary));
    EXPECT_FALSE(updates[0].contains(ueAllProjectElements));
}

} // namespace
