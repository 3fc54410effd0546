/*
 * Runs the layer key commands directly on small projects and checks both their effect and their
 * return value, which is true only when the command did something. The toggles for visible layers
 * bring the layers they cover to one common state instead of flipping each by itself, so the tests
 * start them from mixed states. The frame shift is checked through the undo history as well, since
 * it has to be undone as a single step.
 */
#include "ui/mainwindow/layer_key_commands.h"

#include <gtest/gtest.h>

#include "model/commands/commands_test_support.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/time_line.h"
#include "model/render/layer_effect_stack.h"

namespace {

class LayerKeyCommandsTest : public CommandsTestBase
{
protected:
    TProjectLayerStack& stackOf(TProject& project) { return *project.layerStack(); }
};

TEST_F(LayerKeyCommandsTest, PlaneTogglesNeverHideBothPlanes)
{
    TProject& project = makeProject(4, 4, 1);
    // Without alpha neither toggle does anything.
    EXPECT_FALSE(ToggleVisiblePlane(project, fctIndexedColor));
    EXPECT_FALSE(ToggleVisiblePlane(project, fctAlpha));
    ASSERT_TRUE(project.enableAlpha(true, 8));
    stackOf(project).setVisiblePlanes({fctIndexedColor, fctAlpha});

    // Every order of presses: some plane always stays visible.
    const TFrameContainerType presses[] = {fctAlpha, fctIndexedColor, fctIndexedColor, fctAlpha,
                                           fctIndexedColor, fctAlpha, fctAlpha, fctIndexedColor};
    // From both planes visible, the presses give: alpha hidden, two refusals for the colour plane,
    // alpha shown, colour hidden, two refusals for alpha, colour shown. Each plane is thus hidden,
    // shown and refused at least once.
    for (TFrameContainerType plane : presses) {
        const TPlaneTypeSet before = stackOf(project).visiblePlanes();
        const TFrameContainerType other = plane == fctAlpha ? fctIndexedColor : fctAlpha;
        // A press works exactly when the other plane is visible. That covers showing too: if the
        // pressed plane is hidden, the other must be the visible one.
        EXPECT_EQ(ToggleVisiblePlane(project, plane), before.contains(other));
        EXPECT_FALSE(stackOf(project).visiblePlanes().isEmpty());
    }
    // The colour plane hidden: "Toggle Alpha Plane" does nothing.
    stackOf(project).setVisiblePlanes({fctAlpha});
    EXPECT_FALSE(ToggleVisiblePlane(project, fctAlpha));
    EXPECT_EQ(stackOf(project).visiblePlanes(), TPlaneTypeSet{fctAlpha});
    EXPECT_TRUE(ToggleVisiblePlane(project, fctIndexedColor));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(stackOf(project).visiblePlanes(), (TPlaneTypeSet{fctIndexedColor, fctAlpha}));
}

TEST_F(LayerKeyCommandsTest, LightTableOfVisibleLayersEndsAlikeAndLeavesHiddenLayers)
{
    TProject& project = makeProject(4, 4, 1);
    TProjectLayer* bottom = stackOf(project).activeLayer();
    TProjectLayer* hidden = stackOf(project).appendLayer(TProjectLayer::ltMultiFrame);
    TProjectLayer* top = stackOf(project).appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(top, nullptr);
    hidden->setVisible(false);
    stackOf(project).setActiveLayer(bottom, true);
    // Bottom is off and top on, so flipping each layer by itself would only swap them; the first
    // press has to turn both on.
    top->enableOnionSkin = true;

    EXPECT_TRUE(ToggleLightTableOfVisibleLayers(project));
    EXPECT_TRUE(bottom->enableOnionSkin);
    EXPECT_TRUE(top->enableOnionSkin);
    EXPECT_FALSE(hidden->enableOnionSkin);
    EXPECT_TRUE(ToggleLightTableOfVisibleLayers(project));
    EXPECT_FALSE(bottom->enableOnionSkin);
    EXPECT_FALSE(top->enableOnionSkin);

    // Only the active layer, bottom, may change here, so top stays off.
    EXPECT_TRUE(ToggleLightTableOfActiveLayer(project));
    EXPECT_TRUE(bottom->enableOnionSkin);
    EXPECT_FALSE(top->enableOnionSkin);
}

TEST_F(LayerKeyCommandsTest, EffectsOfVisibleLayersFollowTheFirstLayerWithAnEnabledEffect)
{
    InstallLayerEffectStacks();
    TProject& project = makeProject(4, 4, 1);
    TProjectLayer* first = stackOf(project).activeLayer();
    TProjectLayer* second = stackOf(project).appendLayer(TProjectLayer::ltMultiFrame);
    TProjectLayer* plain = stackOf(project).appendLayer(TProjectLayer::ltMultiFrame);
    ASSERT_NE(plain, nullptr);
    for (TProjectLayer* layer : {first, second}) {
        TLayerEffectStack* stack = TLayerEffectStack::of(*layer);
        ASSERT_NE(stack, nullptr);
        // A layer needs both an enabled effect and the stack's own switch to be on. The plain
        // layer gets neither.
        stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId, &project, layer)->setEnabled(true);
        stack->setEnableEffects(true);
    }
    const auto on = [](TProjectLayer* layer) { return TLayerEffectStack::of(*layer)->enableEffects(); };

    EXPECT_TRUE(ToggleEffectsOfVisibleLayers(project));
    EXPECT_FALSE(on(first));
    EXPECT_FALSE(on(second));
    EXPECT_FALSE(on(plain));
    // Both switches are off now, yet the layers are still found: what counts is the enabled
    // effect, which the toggle leaves as it is, not the switch.
    EXPECT_TRUE(ToggleEffectsOfVisibleLayers(project));
    EXPECT_TRUE(on(first));
    EXPECT_TRUE(on(second));
    // Mixed states all follow the first layer's.
    TLayerEffectStack::of(*second)->setEnableEffects(false);
    // The first layer is on and the second off. The first decides, so both go off; flipping each
    // would have turned the second on.
    EXPECT_TRUE(ToggleEffectsOfVisibleLayers(project));
    EXPECT_FALSE(on(first));
    EXPECT_FALSE(on(second));
    // A layer without an enabled effect is left alone.
    EXPECT_FALSE(on(plain));
    stackOf(project).setActiveLayer(plain, true);
    EXPECT_FALSE(ToggleEffectsOfActiveLayer(project));
    stackOf(project).setActiveLayer(first, true);
    EXPECT_TRUE(ToggleEffectsOfActiveLayer(project));
    EXPECT_TRUE(on(first));
    // The factory is set through a free function and no fixture member holds it, so it would
    // otherwise outlast this test.
    SetLayerEffectStackFactory({});
}

TEST_F(LayerKeyCommandsTest, ShiftingFramesIsOneUndoStepAndNeedsARange)
{
    TProject& project = makeProject(2, 1, 4);
    stackOf(project).selectAll();
    TProjectLayer& layer = *stackOf(project).activeLayer();
    TFramePlanes& planes = *layer.framePlanes();
    // Each frame carries its own number in its first pixel, so the pixels read back in sequence
    // show the order of the frames.
    for (int32_t f = 1; f <= 4; ++f)
        planes.getFrame(fctIndexedColor, f)->setPixel(0, 0, static_cast<uint8_t>(f));
    // Frames are fetched anew by position on every call, because a shift changes what stands at
    // each position.
    const auto order = [&planes] {
        std::vector<int> pixels;
        for (int32_t f = 1; f <= 4; ++f)
            pixels.push_back(planes.getFrame(fctIndexedColor, f)->getPixel(0, 0));
        return pixels;
    };
    // A single frame: nothing to rotate, nothing recorded.
    TProject& single = makeProject(2, 1, 1);
    stackOf(single).selectAll();
    EXPECT_FALSE(ShiftSelectedFramePositions(single, rdRight));
    EXPECT_EQ(historyOf(single).getCount(), 1);

    const int32_t stepsBefore = historyOf(project).getCount();

    // Clearing first leaves frames 2 to 4 as the whole range, with frame 1 outside as the one that
    // must not move.
    project.timeLine()->selection().clear();
    project.timeLine()->selection().select(2, 4, true);
    EXPECT_TRUE(ShiftSelectedFramePositions(project, rdRight));
    // Shifting right moves 2 and 3 up one place and wraps 4 round to the start of the range, not
    // to frame 1.
    EXPECT_EQ(order(), (std::vector<int>{1, 4, 2, 3}));
    EXPECT_EQ(historyOf(project).getCount(), stepsBefore + 1);
    historyOf(project).undo();
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, 4}));
    // The range is still selected after the undo. Shifting left wraps 2 round to the end, behind 3
    // and 4.
    EXPECT_TRUE(ShiftSelectedFramePositions(project, rdLeft));
    EXPECT_EQ(order(), (std::vector<int>{1, 3, 4, 2}));
}

} // namespace
