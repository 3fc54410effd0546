// Merging layers: the progress it reports and the transparent colour that
// an alpha project's merged layer takes from its pixels.

#include <gtest/gtest.h>

#include <algorithm>

#include "commands_test_support.h"
#include "model/commands/project_layer_processing.h"
#include "support/fake_layer_flattening_question.h"
#include "support/fake_ui_services.h"

namespace {

using ProjectLayerProcessingTest = CommandsTestBase;

// The reports of the job that reported last (the merge reports its end last).
std::vector<int32_t> LastJobReports(const std::vector<std::pair<int32_t, int32_t>>& reports)
{
    std::vector<int32_t> percents;
    for (const auto& [job, percent] : reports)
        if (job == reports.back().first)
            percents.push_back(percent);
    return percents;
}

TEST_F(ProjectLayerProcessingTest, MergingReportsFramesThenRemovedLayersThenTheEnd)
{
    TProject& project = makeProject(4, 4, 4);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* bottom = stack.layer(0);
    TProjectLayer* middle = stack.insertLayer(bottom, TProjectLayer::ltMultiFrame, false);
    TProjectLayer* top = stack.insertLayer(middle, TProjectLayer::ltMultiFrame, false);
    for (TProjectLayer* layer : {bottom, middle, top})
        paint(*layer, 1);
    select(project, {top, middle, bottom});

    TFakeUiServices ui;
    TProjectLayerProcessing(project).mergeSelected();
    ASSERT_EQ(stack.count(), 1);
    ASSERT_FALSE(ui.progressReports.empty());
    EXPECT_EQ(LastJobReports(ui.progressReports), (std::vector<int32_t>{1, 25, 50, 75, 100, 50, 100, -1}));

    // A merge that cannot start still closes its job.
    ui.progressReports.clear();
    TProjectLayer* group = stack.insertLayer(stack.layer(0), TProjectLayer::ltGroup, false);
    EXPECT_FALSE(TProjectLayerProcessing(project).mergeLayers({stack.layer(1)}, *group, 1, 4, 1, {}));
    ASSERT_FALSE(ui.progressReports.empty());
    EXPECT_EQ(LastJobReports(ui.progressReports), (std::vector<int32_t>{1, -1}));
}

TEST_F(ProjectLayerProcessingTest, AnAlphaMergeTakesItsTransparentColourFromZeroAlpha)
{
    TProject& project = makeProject(6, 5, 2);
    ASSERT_TRUE(project.enableAlpha(true, 8));
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* bottom = stack.layer(0);
    TProjectLayer* top = stack.insertLayer(bottom, TProjectLayer::ltMultiFrame, false);
    ASSERT_TRUE(top->framePlanes()->enabledPlaneTypes().contains(fctAlpha));
    // Opaque everywhere but the first row, which both layers leave fully transparent in colour 37.
    for (TProjectLayer* layer : {bottom, top})
        for (int32_t f = 1; f <= 2; ++f) {
            TFrame& color = *layer->framePlanes()->getFrame(fctIndexedColor, f);
            TFrame& alpha = *layer->framePlanes()->getFrame(fctAlpha, f);
            for (int32_t y = 0; y < 5; ++y)
                for (int32_t x = 0; x < 6; ++x) {
                    color.setPixel(x, y, static_cast<uint8_t>(y == 0 ? 37 : 50 + x + (layer == top ? 10 : 0)));
                    alpha.setPixel(x, y, y == 0 ? 0 : 255);
                }
        }
    bottom->setTransparentColor(-1);
    stack.setActiveLayer(top, true);

    TProjectLayerProcessing(project).mergeDown(top);
    ASSERT_EQ(stack.count(), 1);
    const TProjectLayer& merged = *stack.layer(0);
    const TFrame& color = *merged.framePlanes()->getFrame(fctIndexedColor, 1);
    const TFrame& alpha = *merged.framePlanes()->getFrame(fctAlpha, 1);
    ASSERT_EQ(alpha.getPixel(0, 0), 0);
    EXPECT_EQ(merged.transparentColor(), color.getPixel(0, 0)) << "the colour under the first zero alpha";
    EXPECT_NE(merged.transparentColor(), -1);
}

// An opaque layer in the merge leaves nothing transparent: with a new palette
// the destination's old transparent index would name a merged colour.
TEST_F(ProjectLayerProcessingTest, AMergeWithAnOpaqueLayerAndANewPaletteHasNoTransparentColour)
{
    TProject& project = makeProject(16, 16, 1);
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* bottom = stack.layer(0);
    TProjectLayer* top = stack.insertLayer(bottom, TProjectLayer::ltMultiFrame, false);
    // Own palettes (a new one is made) and 256 colours in use.
    for (TProjectLayer* layer : {bottom, top}) {
        TFrame& color = *layer->framePlanes()->getFrame(fctIndexedColor, 1);
        TRGBTable8 table{};
        for (int32_t i = 0; i < 256; ++i)
            table[size_t(i)] = TRGBTableEntry{uint8_t(i), uint8_t(layer == top ? 255 - i : i), 7, 0};
        color.setPalette(table, fpsOverrideBackup);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                color.setPixel(x, y, uint8_t(y * 16 + x));
    }
    bottom->setTransparentColor(255);
    top->setTransparentColor(-1);
    stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    stack.setActiveLayer(top, true);
    TFakeLayerFlatteningQuestion question;
    question.answer = lfoUseOptimizedPalette;

    TProjectLayerProcessing(project).mergeDown(top);
    ASSERT_EQ(question.asked, 1);
    ASSERT_EQ(stack.count(), 1);
    EXPECT_EQ(stack.layer(0)->transparentColor(), -1);
}

} // namespace
