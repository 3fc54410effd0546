// Merging asks the installed colouring question exactly when the result
// cannot keep the layers' palettes, and a cancelled question changes nothing.

#include <gtest/gtest.h>

#include "commands_test_support.h"
#include "model/commands/layer_modification_event.h"
#include "model/commands/layer_utils.h"
#include "model/commands/project_layer_processing.h"
#include "support/fake_layer_flattening_question.h"

namespace {

// Provides two layers with different pixels, where the opacity of the upper one decides whether a
// merge can keep to the existing palette.
class LayerFlatteningQuestionTest : public CommandsTestBase
{
protected:
    // Two painted animation layers; the upper one is active.
    TProject& makeTwoLayers(int32_t upperOpacity)
    {
        TProject& project = makeProject(6, 4, 2);
        TProjectLayerStack& stack = *project.layerStack();
        lower = stack.layer(0);
        upper = stack.insertLayer(lower, TProjectLayer::ltMultiFrame, false);
        // Different seeds give the layers different pixels, so blending them at half opacity has
        // to mix colours.
        paint(*lower, 1);
        paint(*upper, 2);
        upper->opacity = upperOpacity;
        stack.setActiveLayer(upper, true);
        return project;
    }

    // Both point into the project made last and are set anew by makeTwoLayers(). A merge removes a
    // layer, so they should not be used after one.
    TProjectLayer* lower = nullptr;
    TProjectLayer* upper = nullptr;
};

TEST_F(LayerFlatteningQuestionTest, MergeDownAsksOnlyWhenThePalettesCannotHoldTheResult)
{
    struct Case
    {
        const char* name;
        int32_t upperOpacity;
        // No value stands for a cancelled question.
        std::optional<TLayerFlatteningOption> answer;
        int expectedAsked;
        bool expectedMerged;
    };
    // The first case would count as cancelled if the question were asked, so its merge also proves
    // that the command went ahead without asking.
    const Case cases[] = {
        {"full opacity fits the shared palette", 100, std::nullopt, 0, true},
        {"half opacity, cancelled", 50, std::nullopt, 1, false},
        {"half opacity, existing colours", 50, lfoUseDestinationLayerPalette, 1, true},
        {"half opacity, new palettes", 50, lfoUseOptimizedPalette, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new question for each case keeps the asked count to that case alone.
        TFakeLayerFlatteningQuestion question;
        question.answer = c.answer;
        TProject& project = makeTwoLayers(c.upperOpacity);
        const QStringList before = snapshot(project);
        const int32_t steps = historyOf(project).getCount();

        TLayerUtils::mergeDown(project, upper);

        EXPECT_EQ(question.asked, c.expectedAsked);
        // Each project starts with two layers, so a count of one means that the merge took place.
        EXPECT_EQ(project.layerStack()->count() == 1, c.expectedMerged);
        if (!c.expectedMerged) {
            EXPECT_EQ(snapshot(project), before);
            EXPECT_EQ(historyOf(project).getCount(), steps) << "no empty step";
        }
    }
}

TEST_F(LayerFlatteningQuestionTest, MergeCommandsAnnounceOnlyAMergeThatHappened)
{
    std::vector<TLayerModificationType> layerEvents;
    auto recorder = std::make_unique<TEmbeddedAppEventHandler>();
    // The fixture's handler refuses this event type, so a second one is added to record it.
    recorder->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TLayerModificationEvent*>(&event) != nullptr;
    };
    recorder->onEmbeddedAppEventProcess = [&layerEvents](TAppEvent& event) {
        layerEvents.push_back(static_cast<TLayerModificationEvent&>(event).modificationType());
    };
    AppEventQueue()->addHandler(std::move(recorder));

    struct Case
    {
        const char* name;
        // Lambdas without captures convert to a plain function pointer, which lets both commands
        // share one signature; merging the selection has no use for the layer.
        void (*merge)(TProject&, TProjectLayer* upper);
    };
    const Case commands[] = {
        {"merge down", [](TProject& p, TProjectLayer* upper) { TLayerUtils::mergeDown(p, upper); }},
        {"merge selected", [](TProject& p, TProjectLayer*) { TLayerUtils::mergeSelected(p); }},
    };
    for (const Case& c : commands)
        for (const bool cancel : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (cancel ? ", cancelled" : ", answered"));
            TFakeLayerFlatteningQuestion question;
            if (!cancel)
                question.answer = lfoUseOptimizedPalette;
            // Half opacity makes sure that the question comes up for both commands.
            TProject& project = makeTwoLayers(50);
            // The lower layer is active: merge down must not make the upper one active on Cancel.
            project.layerStack()->setActiveLayer(lower, true);
            select(project, {upper, lower});
            // Active layer and selection are part of the snapshot, so it has to be taken after
            // both are set.
            const QStringList before = snapshot(project);
            const int32_t steps = historyOf(project).getCount();
            // Drops what the preparation above and the previous round have recorded, so that the
            // checks see just the events of the merge.
            layerEvents.clear();
            uiUpdates.clear();

            c.merge(project, upper);

            ASSERT_EQ(question.asked, 1);
            if (cancel) {
                EXPECT_EQ(snapshot(project), before);
                EXPECT_EQ(historyOf(project).getCount(), steps);
                EXPECT_TRUE(layerEvents.empty());
                EXPECT_TRUE(uiUpdates.empty());
            } else {
                EXPECT_EQ(project.layerStack()->count(), 1);
                // A merge that went through is announced by exactly one removal and one UI update,
                // whichever command ran it.
                EXPECT_EQ(layerEvents, std::vector<TLayerModificationType>{lmRemoved});
                EXPECT_EQ(uiUpdates.size(), 1U);
            }
        }
}

TEST_F(LayerFlatteningQuestionTest, MergingEffectsAlwaysAsksAndCancelKeepsTheLayer)
{
    TFakeLayerFlatteningQuestion question;
    // At full opacity merging down needs no question, yet merging effects must still ask.
    TProject& project = makeTwoLayers(100);
    const QStringList before = snapshot(project);
    const int32_t steps = historyOf(project).getCount();

    // The question has no answer yet, so this first call is cancelled and must leave no step
    // behind.
    TProjectLayerProcessing(project).mergeEffects(upper);
    EXPECT_EQ(question.asked, 1);
    EXPECT_EQ(snapshot(project), before);
    EXPECT_EQ(historyOf(project).getCount(), steps);

    question.answer = lfoUseDestinationLayerPalette;
    TProjectLayerProcessing(project).mergeEffects(upper);
    // The same question object serves both calls, so the count goes on from 1.
    EXPECT_EQ(question.asked, 2);
    EXPECT_EQ(historyOf(project).getCount(), steps + 1);
}

TEST_F(LayerFlatteningQuestionTest, WithoutAnInstalledQuestionTheExistingColoursAreUsed)
{
    // A question still installed from elsewhere would make the fallback below untestable, so the
    // test stops in that case.
    ASSERT_EQ(LayerFlatteningQuestion(), nullptr);
    EXPECT_EQ(AskLayerFlatteningOption(), std::optional{lfoUseDestinationLayerPalette});
    // Half opacity would normally bring up the question. With none installed the merge must go
    // through and not count as cancelled.
    TProject& project = makeTwoLayers(50);
    TLayerUtils::mergeDown(project, upper);
    EXPECT_EQ(project.layerStack()->count(), 1);
}

} // namespace
