/*
 * Flips switches of layers and planes, and rotates the selected frames. The toggles write the new
 * state straight to the layers or their stack and add no undo step here; only the frame rotation
 * goes through the operation history. A false answer tells the caller that there was nothing to
 * act on or that the change was taken back.
 */
#include "ui/mainwindow/layer_key_commands.h"

#include <memory>

#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_effect_stack.h"

namespace {

// A stack whose effects are all disabled counts as none, so callers need only one null test.
TLayerEffectStack* EnabledEffectStackOf(const TProjectLayer* layer)
{
    if (layer == nullptr || !layer->supportsEffects())
        return nullptr;
    auto* stack = dynamic_cast<TLayerEffectStack*>(layer->effectStack());
    return stack != nullptr && stack->isAnyEffectEnabled() ? stack : nullptr;
}

} // namespace

bool ToggleLightTableOfActiveLayer(TProject& project)
{
    TProjectLayer* active = project.layerStack()->activeLayer();
    if (active == nullptr)
        return false;
    active->enableOnionSkin = !active->enableOnionSkin;
    return true;
}

bool ToggleLightTableOfVisibleLayers(TProject& project)
{
    TProjectLayer* active = project.layerStack()->activeLayer();
    if (active == nullptr)
        return false;
    // Fixed before the loop, so every layer gets the same value. The active layer is set even when
    // it is not visible itself.
    const bool enable = !active->enableOnionSkin;
    for (TProjectLayer* layer : project.layerStack()->layers())
        if (layer != active && layer->isEffectivelyVisible())
            layer->enableOnionSkin = enable;
    active->enableOnionSkin = enable;
    return true;
}

bool ToggleVisiblePlane(TProject& project, TFrameContainerType plane)
{
    const TFrameContainerType other = plane == fctAlpha ? fctIndexedColor : fctAlpha;
    TProjectLayerStack* stack = project.layerStack();
    // While the other plane is hidden the request is refused. With both visible, toggling alpha
    // hides it; toggling the color plane after that returns false.
    if (!project.isAlphaEnabled() || !stack->isPlaneVisible(other))
        return false;
    TPlaneTypeSet planes = stack->visiblePlanes();
    if (planes.contains(plane))
        planes.exclude(plane);
    else
        planes.include(plane);
    stack->setVisiblePlanes(planes);
    return true;
}

bool ToggleEffectsOfActiveLayer(TProject& project)
{
    TLayerEffectStack* stack = EnabledEffectStackOf(project.layerStack()->activeLayer());
    if (stack == nullptr)
        return false;
    stack->setEnableEffects(!stack->enableEffects());
    return true;
}

bool ToggleEffectsOfVisibleLayers(TProject& project)
{
    bool changed = false;
    bool enable = false;
    for (TProjectLayer* layer : project.layerStack()->layers()) {
        if (!layer->isEffectivelyVisible())
            continue;
        TLayerEffectStack* stack = EnabledEffectStackOf(layer);
        if (stack == nullptr)
            continue;
        // Until the first change is made, changed also marks that no layer has decided yet.
        // Switches that stand on, off, on therefore all end off.
        if (!changed)
            enable = !stack->enableEffects();
        stack->setEnableEffects(enable);
        changed = true;
    }
    return changed;
}

bool ShiftSelectedFramePositions(TProject& project, TRotateDirection direction)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return false;
    // Executed before it is recorded; if nothing moved, the operation is simply discarded.
    auto operation = std::make_unique<TFramePositionRotateOperation>(history);
    if (!operation->execute(direction))
        return false;
    // The operation was handed over to append(), so taking the move back needs a new one in the
    // opposite direction: a shift to the right is reversed by one to the left.
    if (!history->append(std::move(operation))) {
        // Without its step the move could not be taken back: turn it back now.
        TFramePositionRotateOperation(history).execute(direction == rdRight ? rdLeft : rdRight);
        return false;
    }
    project.backupActiveFrameData();
    return true;
}
