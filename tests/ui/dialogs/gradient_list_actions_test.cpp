/*
 * Runs TGradientListActions against the gradients and undo history of a real project, and checks
 * both the list and the number of history steps after each action. Adding takes two calls:
 * beginAdd or beginDuplicate hands out a gradient, and finishAdd then settles whether it stays as
 * one undo step or leaves nothing behind. The fixture titles the gradients by position, so the
 * tests can follow them by title as well as by pointer.
 */
#include "ui/dialogs/gradient_list_actions.h"

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GradientListActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        SetCacheFolderOverride(cache.path());
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        // Installed before the project is made, because the history fetched below belongs to that
        // project.
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(8, 8, 1));
        gradients = project->getGradients();
        history = TOperationHistory::of(*project);
        ASSERT_NE(gradients, nullptr);
        ASSERT_NE(history, nullptr);
        // Tops the list up to three, so the tests do not depend on how many gradients a new
        // project starts with.
        while (gradients->getCount() < 3)
            gradients->addGradient();
        for (int32_t i = 0; i < gradients->getCount(); ++i)
            gradients->getGradient(i)->title = QStringLiteral("g%1").arg(i);
    }
    void TearDown() override
    {
        // The project goes first, while the event queue and text resources it was built under
        // still exist. The raw gradients and history pointers must not be used after this.
        project.reset();
        TearDownAppEventQueue();
        TearDownTextResources();
        SetCacheFolderOverride(QString());
    }

    QTemporaryDir cache;
    std::unique_ptr<TProject> project;
    TGradientCollection* gradients = nullptr;
    TOperationHistory* history = nullptr;
};

} // namespace

TEST_F(GradientListActionsTest, AddingStopsAtSixtyFourAndCancelLeavesNoTrace)
{
    TGradientListActions actions(*gradients, history, project.get());
    const int32_t steps = history->getCount();
    const int32_t before = gradients->getCount();
    // The false answer cancels the add, so both the gradient count and the step count have to stay
    // as they were.
    actions.finishAdd(actions.beginAdd(), false);
    EXPECT_EQ(gradients->getCount(), before);
    EXPECT_EQ(history->getCount(), steps);

    // Filled through the collection rather than the actions, which records no steps. 63 leaves
    // room for exactly one more.
    while (gradients->getCount() < 63)
        gradients->addGradient();
    TGradient* last = actions.beginDuplicate(*gradients->getGradient(0));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->title, QStringLiteral("g0'"));
    actions.finishAdd(last, true);
    EXPECT_EQ(history->getCount(), steps + 1);
    EXPECT_FALSE(actions.canAdd());
    EXPECT_EQ(actions.beginAdd(), nullptr);
    // At 64 both ways of adding answer null instead of a gradient.
    EXPECT_EQ(actions.beginDuplicate(*last), nullptr);
    EXPECT_EQ(gradients->getCount(), 64);

    // The step takes the added gradient away again.
    history->undo();
    EXPECT_EQ(gradients->getCount(), 63);
}

TEST_F(GradientListActionsTest, RemovalSelectsTheNextAndKeepsTheLast)
{
    TGradientListActions actions(*gradients, history, project.get());
    TGradient* second = gradients->getGradient(1);
    TGradient* third = gradients->getGradient(2);
    gradients->setSelectedGradient(gradients->getGradient(0));
    // The first gradient is selected, not the removed one, yet the selection ends on the gradient
    // that followed the removed one.
    ASSERT_TRUE(actions.remove(second));
    EXPECT_EQ(gradients->selectedGradient(), third);
    while (gradients->getCount() > 1)
        ASSERT_TRUE(actions.remove(gradients->getGradient(0)));
    EXPECT_FALSE(actions.remove(gradients->getGradient(0)));
    EXPECT_EQ(gradients->getCount(), 1);
    // The refused removal left no step, so undo reverts the last successful one and the count goes
    // from 1 to 2.
    history->undo();
    EXPECT_EQ(gradients->getCount(), 2);
}

TEST_F(GradientListActionsTest, MovesTheThirdOntoTheFirst)
{
    // Moving works without a history or a project.
    TGradientListActions actions(*gradients, nullptr, nullptr);
    TGradient* third = gradients->getGradient(2);
    EXPECT_FALSE(actions.move(third, third));
    EXPECT_FALSE(actions.move(third, nullptr));
    // The order g0, g1, g2 becomes g2, g0, g1: the moved gradient takes the target's place and the
    // others shift back.
    ASSERT_TRUE(actions.move(third, gradients->getGradient(0)));
    EXPECT_EQ(gradients->getGradient(0), third);
    EXPECT_EQ(gradients->getGradient(1)->title, QStringLiteral("g0"));
}

TEST_F(GradientListActionsTest, ModificationStepRestoresTheOldState)
{
    TGradientListActions actions(*gradients, history, project.get());
    TGradient* gradient = gradients->getGradient(0);
    // Has to be called before the change, since the step keeps the state found at this moment.
    actions.recordModification(*gradient);
    gradient->title = QStringLiteral("changed");
    history->undo();
    // Fetched again from the collection, so the check does not rely on undo keeping the same
    // object.
    EXPECT_EQ(gradients->getGradient(0)->title, QStringLiteral("g0"));
}
