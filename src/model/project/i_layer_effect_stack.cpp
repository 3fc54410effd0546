/*
 * Holds one replaceable factory in a function-local static, built on first use, and runs it for
 * each layer that asks for an effect stack.
 */
#include "model/project/i_layer_effect_stack.h"

#include <utility>

namespace
{
LayerEffectStackFactory& InstalledFactory()
{
    static LayerEffectStackFactory factory;
    return factory;
}
} // namespace

void SetLayerEffectStackFactory(LayerEffectStackFactory factory)
{
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<ILayerEffectStack> CreateLayerEffectStack(TProjectLayer& layer)
{
    if (!InstalledFactory())
        return nullptr;
    return InstalledFactory()(layer);
}
