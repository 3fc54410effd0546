/*
 * These tests cover how a layer's effect stack creates, queries, copies and stores its effects.
 * The fixture gives each test a project with two layers and works on the stack of layer 0, while
 * layer 1 serves as the other side of a copy. For storage, WriteLayerEffects turns a stack into
 * keys such as "layer3.effects0.identifier" in an option map, and ReadLayerEffects builds the
 * effects again from those keys through the factory. Whatever way an effect enters a stack, it has
 * to refer to the layer of that stack, which several tests check.
 */
#include "model/render/layer_effect_stack.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/external_project_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/stroke_effect_renderer.h"
#include "render_test_support.h"

namespace
{

// The members are plain pointers into the project made in SetUp. They follow the base class's
// setup, which therefore has to run first.
class EffectStackTest : public RenderTestBase
{
protected:
    void SetUp() override
    {
        RenderTestBase::SetUp();
        project = &makeProject(8, 8, 2);
        layer = &layerOf(*project, 0);
        stack = &effectsOf(*layer);
    }

    // The stack owns the new effect, so callers keep the pointer just as long as the effect stays
    // in the stack. An identifier the factory does not know gives nullptr.
    TLayerEffectRenderer* add(const QString& id) { return stack->addEffectRenderer(id, project, layer); }
    // Reduces a stack to its identifiers in list order, so one comparison checks both the
    // selection and the order.
    std::vector<QString> idsOf(const TLayerEffectStack& effects) const
    {
        std::vector<QString> ids;
        for (const auto& effect : effects.getEffectRenderers())
            ids.push_back(effect->getTypeIdentifier());
        return ids;
    }

    TProject* project = nullptr;
    TProjectLayer* layer = nullptr;
    TLayerEffectStack* stack = nullptr;
};

TEST_F(EffectStackTest, FactoryMakesDisabledEffectsWithTheirTypeFlags)
{
    struct Case
    {
        QString id;
        bool topLevel, renderOnFlatten, skipLayerRendering;
    };
    // The identifiers do not follow one rule for the first letter, and as the factory compares
    // them exactly, their spelling has to stay as it is. The three flags stand in the order of the
    // fields above.
    const Case cases[] = {{"strokeEffectRenderer", true, true, false},
                          {"IndexAddEffectRenderer", true, true, true},
                          {"DropShadowEffectRenderer", false, true, false},
                          {"LayerMaskEffectRenderer", true, true, false},
                          {"externalProjectEffectRenderer", false, false, false}};
    for (const Case& c : cases) {
        TLayerEffectRenderer* effect = add(c.id);
        ASSERT_NE(effect, nullptr) << c.id.toStdString();
        EXPECT_EQ(effect->getTypeIdentifier(), c.id);
        // A new effect draws nothing until it is enabled, so adding one does not change the
        // picture.
        EXPECT_FALSE(effect->enabled());
        EXPECT_EQ(effect->topLevel(), c.topLevel) << c.id.toStdString();
        EXPECT_EQ(effect->renderOnFlatten(), c.renderOnFlatten) << c.id.toStdString();
        EXPECT_EQ(effect->skipLayerRendering(), c.skipLayerRendering) << c.id.toStdString();
        EXPECT_FALSE(effect->getCaption().isEmpty());
    }
    EXPECT_EQ(stack->getEffectRenderers().size(), 5u);
}

TEST_F(EffectStackTest, FactoryComparesIdentifiersExactly)
{
    // The first three differ from real identifiers in upper and lower case alone.
    for (const char* id : {"strokeeffectrenderer", "StrokeEffectRenderer", "indexAddEffectRenderer", "", "unknown"})
        EXPECT_EQ(add(QString::fromLatin1(id)), nullptr) << id;
    // A refused identifier must not leave an empty slot behind, since code walking the list uses
    // each entry without a check.
    EXPECT_TRUE(stack->getEffectRenderers().empty());
}

TEST_F(EffectStackTest, QueriesLookAtEnabledEffectsOnly)
{
    add(TLayerEffectStack::StrokeEffectId);
    auto* external = dynamic_cast<TExternalProjectEffectRenderer*>(add(TLayerEffectStack::ExternalProjectEffectId));
    // Naming a project file is what makes this effect ask for another project to be loaded.
    external->setProjectFile(QStringLiteral("other.tsr"));
    const TRectangle area = TRectangle::fromValues(2, 2, 2, 2);
    EXPECT_FALSE(stack->isAnyEffectEnabled());
    EXPECT_TRUE(stack->getEnabledEffectRenderers().empty());
    // With no enabled effect the area comes back unchanged.
    EXPECT_EQ(stack->getMaximumRequiredArea(area), area);
    // A disabled effect still names a project that must be opened.
    EXPECT_TRUE(stack->isExternalProjectRequiredToLoad());
    EXPECT_FALSE(project->layerStack()->isAllLayerProjectsLoaded());

    // Entry 0 is the stroke, because effects stay in the order in which they were added.
    stack->getEffectRenderers()[0]->setEnabled(true);
    EXPECT_TRUE(stack->isAnyEffectEnabled()); // whatever enableEffects says
    EXPECT_TRUE(stack->enabledEffectsMayExceedBaseArea());
    // The area at 2,2 of 2 x 2 gains 2 pixels on each side: left and top become 2 - 2 = 0, width
    // and height 2 + 2 + 2 = 6.
    EXPECT_EQ(stack->getMaximumRequiredArea(area), TRectangle::fromValues(0, 0, 6, 6)); // grown by 2 x size
}

TEST_F(EffectStackTest, PrependAndAppendKeepSourceOrderAndSelection)
{
    TLayerEffectStack& source = effectsOf(layerOf(*project, 1));
    source.addEffectRenderer(TLayerEffectStack::StrokeEffectId, project, &layerOf(*project, 1)); // X, flattened
    source.addEffectRenderer(TLayerEffectStack::ExternalProjectEffectId, project, &layerOf(*project, 1)); // Y
    add(TLayerEffectStack::LayerMaskEffectId); // Z

    TLayerEffectStack copy(layer);
    // The copy starts with the mask effect of the fixture's stack, so the prepended effects have
    // something to stand in front of.
    copy.assignSettings(*stack);
    // Prepending has to insert the source as a block. Putting its effects to the front one by one
    // from the first would reverse them to external project, stroke.
    copy.prependEffectRenderers(source, esmAll);
    EXPECT_EQ(idsOf(copy), (std::vector<QString>{TLayerEffectStack::StrokeEffectId,
                                                  TLayerEffectStack::ExternalProjectEffectId,
                                                  TLayerEffectStack::LayerMaskEffectId}));
    TLayerEffectStack selected(layer);
    selected.assignSettings(*stack);
    // This selection takes the effects whose renderOnFlatten is off. The stroke has it on and is
    // left out; the external project has it off and is taken.
    selected.prependEffectRenderers(source, esmFlatteningNotEnabled);
    EXPECT_EQ(idsOf(selected), (std::vector<QString>{TLayerEffectStack::ExternalProjectEffectId,
                                                      TLayerEffectStack::LayerMaskEffectId}));
    // Source and destination are the same list here. The two effects present at the start are
    // copied, giving 4; a loop that followed the growing list would lose its iterators or never
    // end.
    selected.appendEffectRenderers(selected, esmAll);
    EXPECT_EQ(selected.getEffectRenderers().size(), 4u);
    // The prepended effect came from layer 1, so a copy that kept its old layer would fail here.
    for (const auto& effect : selected.getEffectRenderers())
        EXPECT_EQ(effect->layer(), layer);

    selected.setEnableEffects(true);
    // Removing the effects also turns the stack's switch off, so effects added later are not
    // active by surprise.
    selected.removeAllEffects();
    EXPECT_TRUE(selected.getEffectRenderers().empty());
    EXPECT_FALSE(selected.enableEffects());
}

TEST_F(EffectStackTest, OptionsRoundTripForEveryType)
{
    auto* stroke = dynamic_cast<TStrokeEffectRenderer*>(add(TLayerEffectStack::StrokeEffectId));
    // The values differ from those read for missing or bad keys, such as size 1, colour 0 and
    // opacity 100, so an option lost on the way cannot pass for a kept one.
    stroke->setSize(5);
    stroke->setColor(7);
    stroke->setAlphaTreshold(128);
    stroke->setOffsetX(-3);
    stroke->setOffsetY(4);
    stroke->setMode(TStrokeEffectRenderer::smBorder);
    stroke->setEnabled(true);
    auto* indexAdd = dynamic_cast<TIndexAddEffectRenderer*>(add(TLayerEffectStack::IndexAddEffectId));
    indexAdd->setAddIndices(true);
    indexAdd->setGrouping(true);
    indexAdd->setGroupSize(8);
    indexAdd->setGroupStart(16);
    indexAdd->setReplacePalette(true);
    // The space and the letter outside ASCII show that a path is stored without being cut or
    // re-encoded.
    indexAdd->setPaletteFileName(QStringLiteral("/palettes/ä b.pal"));
    indexAdd->setUsePaletteFile(true);
    auto* shadow = dynamic_cast<TDropShadowEffectRenderer*>(add(TLayerEffectStack::DropShadowEffectId));
    shadow->setDisplayOffset(TPoint{-5, 6});
    shadow->setOpacity(40);
    shadow->setColor(0x12AB34);
    shadow->setTopLevel(true);
    auto* mask = dynamic_cast<TLayerMaskEffectRenderer*>(add(TLayerEffectStack::LayerMaskEffectId));
    mask->setMaskLayerId(layerOf(*project, 1).id());
    mask->setUseBrightnessAsOpacity(true);
    auto* external = dynamic_cast<TExternalProjectEffectRenderer*>(add(TLayerEffectStack::ExternalProjectEffectId));
    external->setProjectFile(QStringLiteral("c:/a/other.tsr"));
    external->setDisplayOffset(TPoint{3, -2});
    external->setFrameMultipliedOffset(TFloatPoint::from(0.5, -1.25));
    external->setRepeatX(true);
    external->setFrameSelection(epfsSingleFrame);
    external->setFrameSelectionValue(6);
    external->setLayerSelection(flsPredefined);
    external->setPreselectedLayerId(QStringLiteral("{ID}"));
    stack->setEnableEffects(true);

    TEffectOptionMap section;
    // The number 3 serves to build the keys and need not be the layer's place in the project;
    // reading has to use the same number.
    WriteLayerEffects(*stack, 3, section);
    EXPECT_EQ(section.getValue("layer3.effects.count"), QStringLiteral("5"));
    EXPECT_EQ(section.getValue("layer3.effects.enabled"), QStringLiteral("1"));
    EXPECT_EQ(section.getValue("layer3.effects0.identifier"), QStringLiteral("strokeEffectRenderer"));
    // Truth has three spellings in this format: "1" for the stack's switch, "True" for an effect's
    // flags and "-1" for addIndices. Stored projects depend on them, so they must not be unified.
    EXPECT_EQ(section.getValue("layer3.effects0.settings.enabled"), QStringLiteral("True"));
    EXPECT_EQ(section.getValue("layer3.effects1.settings.addIndices"), QStringLiteral("-1"));
    // The colour is written as hexadecimal digits without a prefix.
    EXPECT_EQ(section.getValue("layer3.effects2.settings.color"), QStringLiteral("12AB34"));
    EXPECT_EQ(section.getValue("layer3.effects4.settings.frameMultipliedOffset.x"), QStringLiteral("0.5"));
    EXPECT_EQ(section.getValue("layer3.effects4.settings.frameSelection"), QStringLiteral("singleFrame"));

    TProjectLayer& target = layerOf(*project, 1);
    TLayerEffectStack& read = effectsOf(target);
    // Reading goes into the other layer's stack, which starts without effects, so all that is
    // written again below came from the options.
    ReadLayerEffects(read, project, 3, section);
    TEffectOptionMap again;
    WriteLayerEffects(read, 3, again);
    // Comparing the whole maps finds any key that reading drops, changes or adds, without a check
    // for each option.
    EXPECT_EQ(again, section);
    EXPECT_TRUE(read.enableEffects());
    for (const auto& effect : read.getEffectRenderers())
        EXPECT_EQ(effect->layer(), &target);
}

TEST_F(EffectStackTest, ReadingSkipsUnknownEffectsWithoutShiftingTheNumbers)
{
    // Entry 0 has an unknown identifier and entry 2 a known one in the wrong case, so just entry 1
    // can be created.
    TEffectOptionMap section{{"layer0.effects.count", "3"},
                             {"layer0.effects.enabled", "1"},
                             {"layer0.effects0.identifier", "noSuchEffect"},
                             {"layer0.effects0.settings.opacity", "10"},
                             {"layer0.effects1.identifier", "DropShadowEffectRenderer"},
                             {"layer0.effects1.settings.opacity", "30"},
                             {"layer0.effects2.identifier", "dropShadowEffectRenderer"}};
    ReadLayerEffects(*stack, project, 0, section);
    ASSERT_EQ(stack->getEffectRenderers().size(), 1u);
    // The effect is first in the stack but has to read its own keys under number 1. Numbering by
    // position in the stack would give it the 10 of the skipped entry.
    EXPECT_EQ(dynamic_cast<TDropShadowEffectRenderer&>(*stack->getEffectRenderers()[0]).opacity(), 30);
    EXPECT_TRUE(stack->enableEffects());

    // A count far beyond the entries reads what is there and stops.
    TLayerEffectStack other(layer);
    ReadLayerEffects(other, project, 0, TEffectOptionMap{{"layer0.effects.count", "2000000000"}});
    EXPECT_TRUE(other.getEffectRenderers().empty());
    // Without the "enabled" key the switch reads as off.
    EXPECT_FALSE(other.enableEffects());
}

TEST_F(EffectStackTest, MissingAndBadOptionsFallBackToDefaults)
{
    // The drop shadow has no guard: absent keys give the read defaults, not the constructor's.
    auto* shadow = dynamic_cast<TDropShadowEffectRenderer*>(add(TLayerEffectStack::DropShadowEffectId));
    // "12x" is not a number, so the opacity becomes 100 as if the key were absent, while the
    // colour is read digit by digit: 8, 0, 8.
    shadow->readSerializedOptions(TEffectOptionMap{{"s.opacity", "12x"}, {"s.color", "8g8"}}, "s.");
    EXPECT_EQ(shadow->displayOffset().x, 0);
    EXPECT_EQ(shadow->displayOffset().y, 0);
    EXPECT_EQ(shadow->opacity(), 100);
    EXPECT_EQ(shadow->color(), 0x808u); // a stray character counts as a 0 digit

    // The stroke reads nothing at all without "size", not even the flags.
    auto* stroke = dynamic_cast<TStrokeEffectRenderer*>(add(TLayerEffectStack::StrokeEffectId));
    stroke->setSize(9);
    stroke->readSerializedOptions(TEffectOptionMap{{"s.enabled", "True"}, {"s.color", "3"}}, "s.");
    EXPECT_FALSE(stroke->enabled());
    EXPECT_EQ(stroke->size(), 9);
    // With it, bad values read as the defaults and skipLayerRendering keeps the type's value.
    stroke->readSerializedOptions(TEffectOptionMap{{"s.size", "0"},
                                                   {"s.color", "300"},
                                                   {"s.mode", "7"},
                                                   {"s.enabled", "tRUE"},
                                                   {"s.skipLayerRendering", "True"}},
                                  "s.");
    EXPECT_EQ(stroke->size(), 1);
    EXPECT_EQ(stroke->color(), 0);
    EXPECT_EQ(stroke->mode(), TStrokeEffectRenderer::smOutline);
    EXPECT_TRUE(stroke->enabled());
    EXPECT_FALSE(stroke->skipLayerRendering());

    auto* external = dynamic_cast<TExternalProjectEffectRenderer*>(add(TLayerEffectStack::ExternalProjectEffectId));
    // An unknown word and a number out of range are no errors: the offset selection and all layers
    // take their place.
    external->readSerializedOptions(TEffectOptionMap{{"s.frameSelection", "anything"}, {"s.layerSelection", "99"}},
                                    "s.");
    EXPECT_EQ(external->frameSelection(), epfsOffset);
    EXPECT_EQ(external->layerSelection(), flsAll);
}

TEST_F(EffectStackTest, FloatingValuesIgnoreTheRegionalSeparator)
{
    // A default-constructed QLocale holds the current default. It is set again before the first
    // check, so later tests do not run with German number formats.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* external = dynamic_cast<TExternalProjectEffectRenderer*>(add(TLayerEffectStack::ExternalProjectEffectId));
    // Both values are exact in binary, so the comparisons after the round trip need no tolerance.
    external->setFrameMultipliedOffset(TFloatPoint::from(0.5, -2.75));
    TEffectOptionMap options;
    external->writeSerializedOptions(options, "e.");
    QLocale::setDefault(saved);
    EXPECT_EQ(options.getValue("e.frameMultipliedOffset.x"), QStringLiteral("0.5"));

    auto* read = dynamic_cast<TExternalProjectEffectRenderer*>(add(TLayerEffectStack::ExternalProjectEffectId));
    read->readSerializedOptions(options, "e.");
    EXPECT_DOUBLE_EQ(read->frameMultipliedOffset().Fx, 0.5);
    EXPECT_DOUBLE_EQ(read->frameMultipliedOffset().Fy, -2.75);
    // What older versions wrote with a comma reads the same.
    options.putValue("e.frameMultipliedOffset.x", QStringLiteral("0,5"));
    read->readSerializedOptions(options, "e.");
    EXPECT_DOUBLE_EQ(read->frameMultipliedOffset().Fx, 0.5);
}

TEST_F(EffectStackTest, LayerCopiesCarryTheirEffects)
{
    auto* shadow = dynamic_cast<TDropShadowEffectRenderer*>(add(TLayerEffectStack::DropShadowEffectId));
    shadow->setOpacity(33);
    stack->setEnableEffects(true);
    TProjectLayer& other = layerOf(*project, 1);
    other.assignSettings(*layer, false);
    const TLayerEffectStack& copied = effectsOf(other);
    ASSERT_EQ(copied.getEffectRenderers().size(), 1u);
    EXPECT_EQ(dynamic_cast<const TDropShadowEffectRenderer&>(*copied.getEffectRenderers()[0]).opacity(), 33);
    // The copied effect must point to its new layer; with the old pointer it would go on working
    // with the pixels of the layer it was copied from.
    EXPECT_EQ(copied.getEffectRenderers()[0]->layer(), &other);
    EXPECT_TRUE(copied.enableEffects());
}

} // namespace
