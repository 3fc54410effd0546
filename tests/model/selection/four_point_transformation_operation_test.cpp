/*
 * Checks the undo step for a quad that tools change while it is on screen. The step keeps a
 * pointer to the live quad and the state before the drag; the state for redo is stored at the
 * first undo, not when the step is made. Undo and redo write into the live quad, post an event and
 * leave the project's unsaved mark alone.
 */
#include "model/selection/four_point_transformation_operation.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/selection/operation_util.h"
#include "selection_test_support.h"

// Adds a handler that notes the operation of each transformation event, so that a test can compare
// the whole sequence.
class FourPointTransformationOperationTest : public SelectionTestBase
{
protected:
    void SetUp() override
    {
        SelectionTestBase::SetUp();
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        // This filter lets just the one event type through, which is what makes the static_cast in
        // the next callback valid.
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TTransformationOperationTriggered*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            triggered.push_back(static_cast<TTransformationOperationTriggered&>(event).operation());
        };
        AppEventQueue()->addHandler(std::move(handler));
    }

    std::vector<TTransformationOperationTriggered::TOperation> triggered;
};

TEST_F(FourPointTransformationOperationTest, UndoAndRedoPutTheLiveQuadBackWithoutTouchingTheSavedState)
{
    TProject& project = makeProject(16, 16);
    project.setUnsavedChanges(false);
    TFourPointTransformation live;
    live.initialize(TFloatPoint::from(1, 1), TPoint{4, 4}, TPoint{4, 4});
    TFourPointTransformation pressState;
    pressState.assign(live);

    // A drag, then its step, as the tools record it.
    live.moveCornerPointFreely(hetBottomRight, {9, 9});
    // The step points to live instead of copying it, so live has to stay in place as long as the
    // step can run.
    auto step = std::make_unique<TFourPointTransformationOperation>(&history(project), QString(), &live, pressState);
    EXPECT_EQ(step->project(), &project);
    EXPECT_FALSE(step->redoDataStored());
    ASSERT_TRUE(history(project).append(std::move(step)));
    EXPECT_FALSE(project.unsavedChanges());

    // The quad changes again before the first undo; redo returns to that state.
    live.moveCorners(TFloatPoint::from(2, 0));
    TFourPointTransformation beforeUndo;
    beforeUndo.assign(live);

    // Undo and redo as the menus run them: each step posts its own events.
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_TRUE(live.equals(pressState));
    EXPECT_FALSE(project.unsavedChanges());
    TOperationUtil::executeStandardRedo(&project);
    EXPECT_TRUE(live.equals(beforeUndo));
    EXPECT_FALSE(project.unsavedChanges());
    TOperationUtil::executeStandardUndo(&project);
    EXPECT_TRUE(live.equals(pressState));
    TOperationUtil::executeStandardRedo(&project);
    EXPECT_TRUE(live.equals(beforeUndo));

    // Two undos and two redos give four events of the same kind.
    EXPECT_EQ(triggered, (std::vector<TTransformationOperationTriggered::TOperation>(
                             4, TTransformationOperationTriggered::opTransformationModifiedSeparately)));
    EXPECT_FALSE(project.unsavedChanges());
}

TEST_F(FourPointTransformationOperationTest, ARedoBeforeAnyUndoLeavesTheQuadAlone)
{
    TProject& project = makeProject(8, 8);
    TFourPointTransformation live;
    live.initialize(TFloatPoint::from(0, 0), TPoint{3, 3}, TPoint{3, 3});
    TFourPointTransformation before;
    before.assign(live);
    TFourPointTransformationOperation step(&history(project), QString(), &live, before);
    live.moveCorners(TFloatPoint::from(5, 5));
    // No undo has stored a state yet, so redo has nothing to put back. It still reports success,
    // and the left corner stays at 0 + 5 = 5.
    EXPECT_TRUE(step.redo());
    EXPECT_DOUBLE_EQ(live.getPosition(hetTopLeft).Fx, 5);
}
