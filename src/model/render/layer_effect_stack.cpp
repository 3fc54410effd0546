/*
 * Owns the ordered effects of a layer and creates them from their type identifiers. Copying
 * between stacks goes through the same factory: each source effect is re-created for the receiving
 * layer and then takes over the settings, so no effect object is shared. Questions about the stack
 * are answered by scanning the list on each call, with nothing cached that could go stale after a
 * reorder. Saving and loading use numbered keys in one flat option map, where a count tells the
 * reader how far to go.
 */
#include "model/render/layer_effect_stack.h"

#include <algorithm>

#include "model/project/project_layer.h"
#include "model/render/drop_shadow_effect_renderer.h"
#include "model/render/external_project_effect_renderer.h"
#include "model/render/index_add_effect_renderer.h"
#include "model/render/layer_mask_effect_renderer.h"
#include "model/render/stroke_effect_renderer.h"

// These strings are stored in project files as the type of each effect and are matched exactly on
// reading. Changing one makes the entries already saved under it load as unknown and be skipped.
const QString TLayerEffectStack::StrokeEffectId = QStringLiteral("strokeEffectRenderer");
const QString TLayerEffectStack::IndexAddEffectId = QStringLiteral("IndexAddEffectRenderer");
const QString TLayerEffectStack::DropShadowEffectId = QStringLiteral("DropShadowEffectRenderer");
const QString TLayerEffectStack::LayerMaskEffectId = QStringLiteral("LayerMaskEffectRenderer");
const QString TLayerEffectStack::ExternalProjectEffectId = QStringLiteral("externalProjectEffectRenderer");

TLayerEffectStack::TLayerEffectStack(TProjectLayer* layer) : FLayer(layer)
{
}

TLayerEffectStack::~TLayerEffectStack() = default;

TLayerEffectStack* TLayerEffectStack::of(const TProjectLayer& layer)
{
    // The cast gives null both for a layer without a stack and for a stack of another class, so
    // callers have a single case to test.
    return dynamic_cast<TLayerEffectStack*>(layer.effectStack());
}

// Both adding and copying rely on this chain, so a new effect type needs a branch here, or it can
// be neither loaded nor copied.
std::unique_ptr<TLayerEffectRenderer> TLayerEffectStack::create(const QString& identifier, TProject* project,
                                                                TProjectLayer* layer)
{
    // Compared exactly: the identifiers differ in the case of their first letter.
    if (identifier == ExternalProjectEffectId)
        return std::make_unique<TExternalProjectEffectRenderer>(layer, project);
    if (identifier == StrokeEffectId)
        return std::make_unique<TStrokeEffectRenderer>(layer, project);
    if (identifier == IndexAddEffectId)
        return std::make_unique<TIndexAddEffectRenderer>(layer, project);
    if (identifier == DropShadowEffectId)
        return std::make_unique<TDropShadowEffectRenderer>(layer, project);
    if (identifier == LayerMaskEffectId)
        return std::make_unique<TLayerMaskEffectRenderer>(layer, project);
    return nullptr;
}

TLayerEffectRenderer* TLayerEffectStack::addEffectRenderer(const QString& identifier, TProject* project,
                                                           TProjectLayer* layer)
{
    std::unique_ptr<TLayerEffectRenderer> renderer = create(identifier, project, layer);
    if (renderer == nullptr)
        return nullptr;
    FEffectRenderers.push_back(std::move(renderer));
    // The vector holds owning pointers, so the returned address stays valid when the list grows or
    // is reordered, until the effect itself is removed.
    return FEffectRenderers.back().get();
}

std::vector<TLayerEffectRenderer*> TLayerEffectStack::getEnabledEffectRenderers() const
{
    // The result is a snapshot: an effect that switches itself off later stays in it, and removing
    // an effect from the stack leaves a dangling pointer here.
    std::vector<TLayerEffectRenderer*> result;
    for (const auto& renderer : FEffectRenderers)
        if (renderer->enabled())
            result.push_back(renderer.get());
    return result;
}

bool TLayerEffectStack::isAnyEffectEnabled() const
{
    return std::any_of(FEffectRenderers.begin(), FEffectRenderers.end(),
                       [](const auto& renderer) { return renderer->enabled(); });
}

bool TLayerEffectStack::effectsEnabledForFlattening() const
{
    return std::any_of(FEffectRenderers.begin(), FEffectRenderers.end(),
                       [](const auto& renderer) { return renderer->enabled() && renderer->renderOnFlatten(); });
}

bool TLayerEffectStack::enabledEffectsMayExceedBaseArea() const
{
    return std::any_of(FEffectRenderers.begin(), FEffectRenderers.end(),
                       [](const auto& renderer) { return renderer->enabled() && renderer->mayExceedBaseArea(); });
}

TRectangle TLayerEffectStack::getMaximumRequiredArea(const TRectangle& baseArea) const
{
    TRectangle result = baseArea;
    // Every effect is asked about the original baseArea, not the area grown so far, so the result
    // does not depend on the order of the effects.
    for (const auto& renderer : FEffectRenderers)
        if (renderer->enabled() && renderer->mayExceedBaseArea())
            result.include(renderer->getRequiredArea(baseArea));
    return result;
}

bool TLayerEffectStack::isExternalProjectRequiredToLoad() const
{
    return std::any_of(FEffectRenderers.begin(), FEffectRenderers.end(),
                       [](const auto& renderer) { return renderer->requiresOtherProjectToLoad(); });
}

void TLayerEffectStack::getDependentProjects(QStringList& list) const
{
    // Names are appended to whatever the list holds, and two effects that use the same file add it
    // twice.
    for (const auto& renderer : FEffectRenderers) {
        const QString file = renderer->getDependentProjectFile();
        if (!file.isEmpty())
            list.append(file);
    }
}

void TLayerEffectStack::updateDependentProjectFiles(const THashMap<QString, QString>& nameMap)
{
    for (const auto& renderer : FEffectRenderers)
        renderer->updateDependentProjectFileName(nameMap);
}

void TLayerEffectStack::updateDependencies()
{
    for (const auto& renderer : FEffectRenderers)
        renderer->updateDependencies();
}

std::vector<const TProjectLayer*> TLayerEffectStack::getConnectedLayersUsableThoughInvisible() const
{
    std::vector<const TProjectLayer*> result;
    // Disabled effects are asked as well, and a layer named by several effects appears several
    // times.
    for (const auto& renderer : FEffectRenderers) {
        const std::vector<const TProjectLayer*> layers = renderer->getConnectedLayersUsableThoughInvisible();
        result.insert(result.end(), layers.begin(), layers.end());
    }
    return result;
}

std::unique_ptr<TLayerEffectRenderer> TLayerEffectStack::copyOf(const TLayerEffectRenderer& source) const
{
    // The copy belongs to this stack's layer but keeps the project of the source effect.
    std::unique_ptr<TLayerEffectRenderer> copy = create(source.getTypeIdentifier(), source.layerProject(), FLayer);
    if (copy != nullptr)
        copy->assignSettings(&source);
    return copy;
}

void TLayerEffectStack::assignSettings(const ILayerEffectStack& other)
{
    // A stack of any other class fails the cast and leaves this one unchanged.
    if (const auto* stack = dynamic_cast<const TLayerEffectStack*>(&other))
        assignSettings(*stack);
}

void TLayerEffectStack::assignSettings(const TLayerEffectStack& other)
{
    // Without this test, assigning a stack to itself would clear the effects before they could be
    // copied.
    if (&other == this)
        return;
    FEffectRenderers.clear();
    appendEffectRenderers(other, esmAll);
    FEnableEffects = other.FEnableEffects;
}

std::vector<std::unique_ptr<TLayerEffectRenderer>> TLayerEffectStack::copiesOf(const TLayerEffectStack& source,
                                                                               TEffectSelection selection) const
{
    std::vector<std::unique_ptr<TLayerEffectRenderer>> copies;
    for (const auto& renderer : source.FEffectRenderers) {
        // This selection leaves out the effects marked for flattening and keeps the others,
        // enabled or not.
        if (selection == esmFlatteningNotEnabled && renderer->renderOnFlatten())
            continue;
        // An effect whose identifier the factory does not know is dropped, so there may be fewer
        // copies than sources. The order of the rest is kept.
        if (auto copy = copyOf(*renderer))
            copies.push_back(std::move(copy));
    }
    return copies;
}

void TLayerEffectStack::appendEffectRenderers(const TLayerEffectStack& source, TEffectSelection selection)
{
    // Copied first, so that a stack may append itself.
    auto copies = copiesOf(source, selection);
    FEffectRenderers.insert(FEffectRenderers.end(), std::make_move_iterator(copies.begin()),
                            std::make_move_iterator(copies.end()));
}

void TLayerEffectStack::prependEffectRenderers(const TLayerEffectStack& source, TEffectSelection selection)
{
    auto copies = copiesOf(source, selection);
    // The copies go in as one block, so the source's effect 0 becomes effect 0 here and the
    // effects already present move behind it.
    FEffectRenderers.insert(FEffectRenderers.begin(), std::make_move_iterator(copies.begin()),
                            std::make_move_iterator(copies.end()));
}

void TLayerEffectStack::removeAllEffects()
{
    // Destroys the effects, so pointers obtained earlier from this stack must not be used
    // afterwards.
    FEffectRenderers.clear();
    FEnableEffects = false;
}

void InstallLayerEffectStacks()
{
    // The new stack stores the layer's address, so the layer must stay at that address for as long
    // as the stack is in use.
    SetLayerEffectStackFactory([](TProjectLayer& layer) -> std::unique_ptr<ILayerEffectStack> {
        return std::make_unique<TLayerEffectStack>(&layer);
    });
}

namespace
{
QString LayerKey(int32_t layerNumber)
{
    return QStringLiteral("layer") + QString::number(layerNumber) + QStringLiteral(".effects");
}

// The number follows without a separator: layer 2, effect 0 gives "layer2.effects0", while the
// values of the whole stack sit under "layer2.effects.".
QString EffectKey(int32_t layerNumber, int32_t effectNumber)
{
    return LayerKey(layerNumber) + QString::number(effectNumber);
}
} // namespace

// A stroke effect alone on layer 2 yields "layer2.effects.count" = "1" and
// "layer2.effects0.identifier" = "strokeEffectRenderer", with its options under
// "layer2.effects0.settings.". Higher-numbered entries already in the section are not removed, but
// the reader stops at the count.
void WriteLayerEffects(const TLayerEffectStack& stack, int32_t layerNumber, TEffectOptionMap& section)
{
    const QString layerKey = LayerKey(layerNumber);
    const auto& renderers = stack.getEffectRenderers();
    section.putValue(layerKey + QStringLiteral(".count"), QString::number(renderers.size()));
    section.putValue(layerKey + QStringLiteral(".enabled"),
                     stack.enableEffects() ? QStringLiteral("1") : QStringLiteral("0"));
    for (size_t m = 0; m < renderers.size(); ++m) {
        const QString effectKey = EffectKey(layerNumber, int32_t(m));
        section.putValue(effectKey + QStringLiteral(".identifier"), renderers[m]->getTypeIdentifier());
        renderers[m]->writeSerializedOptions(section, effectKey + QStringLiteral(".settings."));
    }
}

void ReadLayerEffects(TLayerEffectStack& stack, TProject* project, int32_t layerNumber,
                      const TEffectOptionMap& section)
{
    const QString layerKey = LayerKey(layerNumber);
    // A damaged count reads no more effects than the section has entries.
    const int32_t count = std::clamp(EffectOptions::readInteger(section, layerKey + QStringLiteral(".count"), 0), 0,
                                     int32_t(std::min<size_t>(section.size(), 100000)));
    // In a section of 12 entries a stored count of 5000 gives 12 passes, and a negative count
    // gives none.
    for (int32_t m = 0; m < count; ++m) {
        const QString effectKey = EffectKey(layerNumber, m);
        const QString identifier = section.getValue(effectKey + QStringLiteral(".identifier"));
        // The effect is created disabled and turns on only if its stored options say so.
        if (TLayerEffectRenderer* renderer = stack.addEffectRenderer(identifier, project, stack.layer()))
            renderer->readSerializedOptions(section, effectKey + QStringLiteral(".settings."));
    }
    // A section without the switch leaves the effects off, even if some were read.
    stack.setEnableEffects(EffectOptions::readBoolean(section, layerKey + QStringLiteral(".enabled"), false));
}
