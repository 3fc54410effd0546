#pragma once

// TLayerEffectStack: the ordered effects of one image layer (index 0 at the
// top of the effects dialog, drawn last), with the layer-wide switch
// enableEffects and the factory that makes an effect from its type identifier.
//
// How the compositor and the flattener apply a stack: nothing while
// enableEffects is off; otherwise the enabled effects with topLevel false,
// from the last to the first, then the layer's pixels unless an enabled
// effect skips them, then the enabled top-level effects, again from the last
// to the first.
//
// Project files keep the stack in the section "layers" under
// "layer" + N + ".effects...", written and read by WriteLayerEffects and
// ReadLayerEffects.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "model/project/i_layer_effect_stack.h"
#include "model/render/effect_options.h"
#include "model/render/layer_effect_renderer.h"

class TProject;
class TProjectLayer;

enum TEffectSelection { esmAll, esmFlatteningNotEnabled };

class TLayerEffectStack : public ILayerEffectStack
{
public:
    static const QString StrokeEffectId;
    static const QString IndexAddEffectId;
    static const QString DropShadowEffectId;
    static const QString LayerMaskEffectId;
    static const QString ExternalProjectEffectId;

    explicit TLayerEffectStack(TProjectLayer* layer);
    ~TLayerEffectStack() override;

    // The stack of a layer; null for a group or while no effects are installed.
    static TLayerEffectStack* of(const TProjectLayer& layer);

    // The owned list itself; callers may reorder and remove through it.
    std::vector<std::unique_ptr<TLayerEffectRenderer>>& getEffectRenderers() { return FEffectRenderers; }
    const std::vector<std::unique_ptr<TLayerEffectRenderer>>& getEffectRenderers() const { return FEffectRenderers; }
    TProjectLayer* layer() const { return FLayer; }

    // Makes a disabled effect of that type (identifiers compared exactly) for
    // the layer of the project and appends it; null for any other identifier.
    TLayerEffectRenderer* addEffectRenderer(const QString& identifier, TProject* project, TProjectLayer* layer);
    // The enabled effects in stack order (not owned).
    std::vector<TLayerEffectRenderer*> getEnabledEffectRenderers() const;

    bool enableEffects() const { return FEnableEffects; }
    void setEnableEffects(bool value) { FEnableEffects = value; }

    // Whatever enableEffects says.
    bool isAnyEffectEnabled() const override;
    bool effectsEnabledForFlattening() const;
    bool enabledEffectsMayExceedBaseArea() const override;
    TRectangle getMaximumRequiredArea(const TRectangle& baseArea) const override;
    // Enabled or not.
    bool isExternalProjectRequiredToLoad() const override;
    void getDependentProjects(QStringList& list) const;
    void updateDependentProjectFiles(const THashMap<QString, QString>& nameMap);
    void updateDependencies() override;
    std::vector<const TProjectLayer*> getConnectedLayersUsableThoughInvisible() const override;
    bool isEffectsEnabled() const override { return FEnableEffects; }

    // Re-creates every effect of the other stack (which must be a
    // TLayerEffectStack) with its settings, then copies enableEffects.
    void assignSettings(const ILayerEffectStack& other) override;
    void assignSettings(const TLayerEffectStack& other);
    void appendEffectRenderers(const TLayerEffectStack& source, TEffectSelection selection);
    void prependEffectRenderers(const TLayerEffectStack& source, TEffectSelection selection);
    void removeAllEffects();

private:
    // A copy of source's type and settings for this stack's layer, or null.
    std::unique_ptr<TLayerEffectRenderer> copyOf(const TLayerEffectRenderer& source) const;
    std::vector<std::unique_ptr<TLayerEffectRenderer>> copiesOf(const TLayerEffectStack& source,
                                                                TEffectSelection selection) const;
    static std::unique_ptr<TLayerEffectRenderer> create(const QString& identifier, TProject* project,
                                                        TProjectLayer* layer);

    std::vector<std::unique_ptr<TLayerEffectRenderer>> FEffectRenderers;
    TProjectLayer* FLayer;
    bool FEnableEffects = false;
};

// Gives every layer with frames made from now on an effect stack.
void InstallLayerEffectStacks();

// The stack's entries of section "layers" for layer number N (its place in
// the file's layer list): count, switch, and per effect its identifier and
// options.
void WriteLayerEffects(const TLayerEffectStack& stack, int32_t layerNumber, TEffectOptionMap& section);
// Reads them back into an empty stack; unknown identifiers are skipped
// without shifting the numbering.
void ReadLayerEffects(TLayerEffectStack& stack, TProject* project, int32_t layerNumber,
                      const TEffectOptionMap& section);
