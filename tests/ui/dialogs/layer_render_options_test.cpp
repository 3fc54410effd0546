#include "ui/dialogs/dlg_layer_render_options.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/project/project.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/layer_effect_stack.h"
#include "model/render/stroke_effect_renderer.h"
#include "platform/private_work_folder.h"
#include "ui/dialogs/effect_settings_panels.h"

namespace {

// The layer's effects as the project file stores them, sorted.
std::map<QString, QString> EffectsOf(const TProjectLayer& layer)
{
    TEffectOptionMap section;
    WriteLayerEffects(*TLayerEffectStack::of(layer), 1, section);
    return {section.begin(), section.end()};
}

class LayerRenderOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FCache.isValid());
        SetCacheFolderOverride(FCache.path());
        InitializeTextResources(QString());
        InitializeAppEventQueue();
        TOperationHistory::installProjectHistoryFactory();
        InstallLayerEffectStacks();
        project = std::make_unique<TProject>();
        ASSERT_TRUE(project->setSize(8, 8, 1));
        layer = project->layerStack()->activeLayer();
        layer->setTransparentColor(0);
        stack = TLayerEffectStack::of(*layer);
        ASSERT_NE(stack, nullptr);
    }
    void TearDown() override
    {
        project.reset();
        SetLayerEffectStackFactory({});
        SetProjectHistoryFactory(nullptr);
        TearDownAppEventQueue();
        TearDownTextResources();
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    void chooseType(TDlgLayerRenderOptions& dialog, const QString& id)
    {
        dialog.typeCombo()->setCurrentIndex(dialog.typeCombo()->findData(id));
    }

    std::unique_ptr<TProject> project;
    TProjectLayer* layer = nullptr;
    TLayerEffectStack* stack = nullptr;

private:
    QTemporaryDir FCache;
};

} // namespace

TEST_F(LayerRenderOptionsTest, AddIsOffAtTenEffectsAndOnAgainAfterARemoval)
{
    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    EXPECT_TRUE(dialog.emptyLabel()->isVisibleTo(&dialog));
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(dialog.addButton()->isEnabled()) << i;
        dialog.addButton()->click();
    }
    EXPECT_EQ(stack->getEffectRenderers().size(), 10u);
    EXPECT_FALSE(dialog.addButton()->isEnabled());
    EXPECT_FALSE(dialog.emptyLabel()->isVisibleTo(&dialog));
    dialog.addEffect();
    EXPECT_EQ(stack->getEffectRenderers().size(), 10u);
    dialog.effectList()->setCurrentRow(3);
    dialog.removeButton()->click();
    EXPECT_EQ(stack->getEffectRenderers().size(), 9u);
    EXPECT_TRUE(dialog.addButton()->isEnabled());
    dialog.reject();
}

TEST_F(LayerRenderOptionsTest, CancelRestoresTheLayerExactly)
{
    auto* kept = static_cast<TStrokeEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId,
                                                                              project.get(), layer));
    kept->setSize(5);
    kept->setEnabled(false);
    stack->addEffectRenderer(TLayerEffectStack::DropShadowEffectId, project.get(), layer)->setEnabled(true);
    const auto before = EffectsOf(*layer);

    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    auto* panel = dynamic_cast<TFrameStrokeEffectOptions*>(dialog.currentSettingsFrame());
    ASSERT_NE(panel, nullptr);
    panel->sizeSpinEdit()->setValue(20);
    EXPECT_EQ(panel->sizeTrackBar()->value(), 20);
    dialog.effectList()->item(0)->setCheckState(Qt::Checked);
    chooseType(dialog, TLayerEffectStack::IndexAddEffectId);
    dialog.addEffect();
    dialog.moveEffect(2, 0);
    dialog.effectList()->setCurrentRow(1);
    dialog.removeSelectedEffect();
    ASSERT_NE(EffectsOf(*layer), before);

    dialog.reject();
    EXPECT_EQ(EffectsOf(*layer), before);
}

TEST_F(LayerRenderOptionsTest, OkRecordsOneStepThatUndoesAllChanges)
{
    stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId, project.get(), layer)->setEnabled(true);
    const auto before = EffectsOf(*layer);
    TOperationHistory& history = *TOperationHistory::of(*project);
    const int32_t count = history.getCount();

    TDlgLayerRenderOptions dialog;
    dialog.initialize(project.get(), layer);
    chooseType(dialog, TLayerEffectStack::DropShadowEffectId);
    dialog.addEffect();
    // Dragging the last entry to the top makes it the first effect of the stack.
    dialog.moveEffect(1, 0);
    EXPECT_EQ(stack->getEffectRenderers().front()->getTypeIdentifier(), TLayerEffectStack::DropShadowEffectId);
    dialog.accept();
    const auto after = EffectsOf(*layer);
    ASSERT_NE(after, before);
    EXPECT_EQ(history.getCount(), count + 1);

    history.undo();
    EXPECT_EQ(EffectsOf(*layer), before);
    history.redo();
    EXPECT_EQ(EffectsOf(*layer), after);
}

TEST_F(LayerRenderOptionsTest, StrokeThresholdPercentMapsToAlphaLevels)
{
    ASSERT_TRUE(project->enableAlpha(true, 8));
    auto* stroke = static_cast<TStrokeEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::StrokeEffectId,
                                                                                project.get(), layer));
    stroke->setAlphaTreshold(255);
    TFrameStrokeEffectOptions panel;
    panel.initialize(stroke);
    EXPECT_EQ(panel.alphaSpinEdit()->value(), 100);
    EXPECT_TRUE(panel.alphaSpinEdit()->isEnabled());
    panel.alphaTrackBar()->setValue(50);
    EXPECT_EQ(stroke->alphaTreshold(), 127);
    EXPECT_EQ(panel.alphaSpinEdit()->value(), 50);
    EXPECT_TRUE(panel.updateTimer()->isActive());
    panel.alphaSpinEdit()->setValue(1);
    EXPECT_EQ(stroke->alphaTreshold(), 2);
}

TEST_F(LayerRenderOptionsTest, IndexAddPaletteFileFollowsTheCombo)
{
    auto* effect = static_cast<TIndexAddEffectRenderer*>(stack->addEffectRenderer(TLayerEffectStack::IndexAddEffectId,
                                                                                  project.get(), layer));
    TFrameIndexAddEffectOptions panel;
    int asked = 0;
    QString answer;
    panel.setPaletteChooser([&](const QString&) {
        ++asked;
        return answer;
    });
    panel.initialize(effect);
    EXPECT_FALSE(panel.groupingBox()->isEnabled());
    panel.addIndicesBox()->setChecked(true);
    EXPECT_TRUE(panel.groupingBox()->isEnabled());

    // "File:" without a file asks at once; cancelling keeps "File:" and no file.
    panel.paletteSourceCombo()->setCurrentIndex(1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(panel.paletteSourceCombo()->currentIndex(), 1);
    EXPECT_TRUE(effect->paletteFileName().isEmpty());

    // "..." with the own layer's palette chosen: the combo shows "File:" and the effect uses the file.
    panel.paletteSourceCombo()->setCurrentIndex(0);
    EXPECT_FALSE(effect->usePaletteFile());
    answer = QStringLiteral("/nonexistent/palette.pal");
    panel.chooseButton()->click();
    EXPECT_EQ(panel.paletteSourceCombo()->currentIndex(), 1);
    EXPECT_TRUE(effect->usePaletteFile());
    EXPECT_EQ(effect->paletteFileName(), answer);
    EXPECT_TRUE(panel.paletteSourceCombo()->itemText(1).endsWith(QStringLiteral("palette.pal")));
    EXPECT_TRUE(panel.errorLabel()->isVisibleTo(&panel));
}

TEST_F(LayerRenderOptionsTest, DropShadowAndLayerMaskPanelsWriteIntoTheirEffects)
{
    auto* shadow = static_cast<TDropShadowEffectRenderer*>(
        stack->addEffectRenderer(TLayerEffectStack::DropShadowEffectId, project.get(), layer));
    TFrameDropShadowEffectOptions shadowPanel;
    shadowPanel.setColorChooser([](uint32_t& color) {
        color = 0x123456;
        return true;
    });
    shadowPanel.initialize(shadow);
    shadowPanel.offsetXSpinEdit()->setValue(-7);
    EXPECT_EQ(shadow->displayOffset(), (TPoint{-7, shadowPanel.offsetYSpinEdit()->value()}));
    shadowPanel.colorSwatch()->click();
    EXPECT_EQ(shadow->color(), 0x123456u);
    EXPECT_EQ(shadowPanel.colorLabel()->text(), QStringLiteral("123456"));

    TProjectLayer* maskLayer = project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
    maskLayer->setCaption(QStringLiteral("mask"));
    maskLayer->setTransparentColor(0);
    auto* mask = static_cast<TLayerMaskEffectRenderer*>(
        stack->addEffectRenderer(TLayerEffectStack::LayerMaskEffectId, project.get(), layer));
    TFrameLayerMaskEffectOptions maskPanel;
    maskPanel.initialize(mask);
    EXPECT_EQ(maskPanel.maskLayerCombo()->count(), 2);
    EXPECT_TRUE(maskPanel.emptyMaskLabel()->isVisibleTo(&maskPanel));
    maskLayer->framePlanes()->getFrame(fctIndexedColor, 1)->setPixel(1, 1, 4);
    maskPanel.maskLayerCombo()->setCurrentIndex(1);
    EXPECT_EQ(mask->maskLayerId(), maskLayer->id());
    EXPECT_FALSE(maskPanel.emptyMaskLabel()->isVisibleTo(&maskPanel));
    maskPanel.maskLayerCombo()->setCurrentIndex(0);
    EXPECT_TRUE(mask->maskLayerId().isEmpty());
}
