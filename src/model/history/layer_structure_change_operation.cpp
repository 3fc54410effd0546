/*
 * Saves and puts back the shape of the layer tree as a list of plain values keyed by layer id,
 * without pixels. store takes the state before a change; undo takes the present state for redo and
 * then applies the stored one, so redo relies on an undo before it. With no project or no stored
 * state, undo and redo do nothing and report success.
 */
#include "model/history/layer_structure_change_operation.h"

#include <map>

#include "core/ui_events.h"
#include "model/history/layer_steps_common.h"
#include "model/project/project.h"

TLayerStructureChangeOperation::TLayerStructureChangeOperation(TOperationHistory* operationHistory,
                                                               const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

TProjectLayerStack* TLayerStructureChangeOperation::layerStack() const
{
    return getProject() != nullptr ? getProject()->layerStack() : nullptr;
}

TLayerStructure TLayerStructureChangeOperation::captureStructure(const TProjectLayerStack& layerStack)
{
    TLayerStructure structure;
    for (const TProjectLayer* layer : layerStack.layers())
        structure.push_back({layer->id(), layer->parentId(), layer->isOpened(), layer->isVisible(),
                             layer->isLocked(), layer->isSelected()});
    return structure;
}

// Works by id: for a stack of A, B, C and a structure of C, A, D the new order is C, A. D has no
// layer and is skipped, B is not listed and drops out.
void TLayerStructureChangeOperation::applyStructure(TProjectLayerStack& layerStack, const TLayerStructure& structure)
{
    std::map<QString, TProjectLayer*> byId;
    for (TProjectLayer* layer : layerStack.layers())
        byId[layer->id()] = layer;
    TProjectLayerList newOrder;
    for (const TLayerStructureElement& element : structure) {
        const auto found = byId.find(element.layerId);
        if (found == byId.end())
            continue;
        TProjectLayer* layer = found->second;
        newOrder.push_back(layer);
        layer->setParentId(element.parentId);
        layer->setOpened(element.opened);
        layer->setVisible(element.visible);
        layer->setLocked(element.locked);
        layer->setSelected(element.selected);
    }
    layerStack.setLayers(newOrder);
    // Done after the loop, when the parents and the order are both in place, so no level is reset
    // on a half changed tree.
    for (TProjectLayer* layer : layerStack.layers())
        layer->resetGroupingLevel();
    layerStack.readSelectionStatesFromLayers();
}

void TLayerStructureChangeOperation::store()
{
    TProjectLayerStack* stack = layerStack();
    // Without a stack FStored stays false, so a later call can still capture.
    if (FStored || stack == nullptr)
        return;
    FStored = true;
    FUndoActiveLayerId = stack->activeLayer() != nullptr ? stack->activeLayer()->id() : QString();
    FUndoData = captureStructure(*stack);
}

bool TLayerStructureChangeOperation::isEmpty() const
{
    const TProjectLayerStack* stack = layerStack();
    // The active layer is not compared, so a change of that alone counts as empty.
    return FStored && stack != nullptr && captureStructure(*stack) == FUndoData;
}

bool TLayerStructureChangeOperation::undo()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr || !FStored)
        return true;
    FRedoData = captureStructure(*stack);
    FRedoActiveLayerId = stack->activeLayer() != nullptr ? stack->activeLayer()->id() : QString();
    // The earlier active layer is chosen before the structure is applied, since the present one
    // may be about to drop out.
    if (TProjectLayer* active = stack->getLayerById(FUndoActiveLayerId))
        stack->setActiveLayer(active, false);
    applyStructure(*stack, FUndoData);
    return true;
}

bool TLayerStructureChangeOperation::redo()
{
    TProjectLayerStack* stack = layerStack();
    if (stack == nullptr || !FStored)
        return true;
    applyStructure(*stack, FRedoData);
    // Looked up once the structure is back, so among the layers that remain.
    if (TProjectLayer* active = stack->getLayerById(FRedoActiveLayerId))
        stack->setActiveLayer(active, false);
    return true;
}

void TLayerStructureChangeOperation::applyEvents(TAppEventQueue& queue, bool)
{
    queue.process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueLayers}));
}
