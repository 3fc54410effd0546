#pragma once

// ILayerEffectStack: what the layer tree asks of a layer's effects. The
// effects themselves (strokes, shadows, masks, external projects) are built on
// top of the project; they install a factory at start-up. Without one, layers
// with frames carry no effect stack and render without effects.

#include <functional>
#include <memory>
#include <vector>

#include "base/rectangle.h"

class TProjectLayer;

class ILayerEffectStack
{
public:
    virtual ~ILayerEffectStack() = default;

    // The effect settings of another stack (of the same kind) become this one's.
    virtual void assignSettings(const ILayerEffectStack& other) = 0;
    // The stack's own switch for all its effects.
    virtual bool isEffectsEnabled() const = 0;
    virtual bool isAnyEffectEnabled() const = 0;
    // Some enabled effect may draw outside the layer's opaque pixels.
    virtual bool enabledEffectsMayExceedBaseArea() const = 0;
    // The area that rendering `area` may touch, effects included.
    virtual TRectangle getMaximumRequiredArea(const TRectangle& area) const = 0;
    // Layers that some effect reads even while they are hidden, effect by effect.
    virtual std::vector<const TProjectLayer*> getConnectedLayersUsableThoughInvisible() const = 0;
    // Lets every effect refresh what it depends on (other projects, layers).
    virtual void updateDependencies() = 0;
    virtual bool isExternalProjectRequiredToLoad() const = 0;
};

using LayerEffectStackFactory = std::function<std::unique_ptr<ILayerEffectStack>(TProjectLayer& layer)>;

// Installed at start-up; an empty function removes it.
void SetLayerEffectStackFactory(LayerEffectStackFactory factory);
// Null when no factory is installed.
std::unique_ptr<ILayerEffectStack> CreateLayerEffectStack(TProjectLayer& layer);
