/*
 * Implements what layer effects have in common: a set of flags that can be stored under a key
 * prefix, read back and copied from another effect. The drawing step and the project rename hook
 * do nothing here, so an effect overrides just what it needs.
 */
#include "model/render/layer_effect_renderer.h"

using namespace EffectOptions;

TLayerEffectRenderer::TLayerEffectRenderer(TProjectLayer* layer, TProject* project)
    : FLayer(layer), FLayerProject(project)
{
}

TLayerEffectRenderer::~TLayerEffectRenderer() = default;

void TLayerEffectRenderer::updateDependentProjectFileName(const THashMap<QString, QString>&)
{
}

// The prefix is joined to the names as it stands, so baseKey must bring its own separator:
// "layer2.effects0.settings." gives "layer2.effects0.settings.enabled".
void TLayerEffectRenderer::writeSerializedOptions(TEffectOptionMap& optionList, const QString& baseKey) const
{
    optionList.putValue(baseKey + QStringLiteral("enabled"), flagText(enabled()));
    optionList.putValue(baseKey + QStringLiteral("toplevel"), flagText(FTopLevel));
    optionList.putValue(baseKey + QStringLiteral("renderOnFlatten"), flagText(FRenderOnFlatten));
    optionList.putValue(baseKey + QStringLiteral("skipLayerRendering"), flagText(FSkipLayerRendering));
}

void TLayerEffectRenderer::readSerializedOptions(const TEffectOptionMap& optionList, const QString& baseKey)
{
    setEnabled(readBoolean(optionList, baseKey + QStringLiteral("enabled"), enabled()));
    FTopLevel = readBoolean(optionList, baseKey + QStringLiteral("toplevel"), FTopLevel);
    FRenderOnFlatten = readBoolean(optionList, baseKey + QStringLiteral("renderOnFlatten"), FRenderOnFlatten);
}

void TLayerEffectRenderer::assignSettings(const TLayerEffectRenderer* other)
{
    if (other == nullptr)
        return;
    // FLayer and FLayerProject are left alone, so the copy stays bound to the layer and project it
    // was constructed with.
    setEnabled(other->enabled());
    FTopLevel = other->FTopLevel;
    FRenderOnFlatten = other->FRenderOnFlatten;
    FSkipLayerRendering = other->FSkipLayerRendering;
}

void TLayerEffectRenderer::applyEffect(TBaseBitmap&, int32_t, int32_t, const TRectangle&, int32_t, bool)
{
}
