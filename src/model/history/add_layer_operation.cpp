/*
 * Performs and reverses one insertion into the layer stack. Both factories build the step, fill in
 * its settings and call redo(), so the first run and each repetition take the same path. redo()
 * stores the layer structure in a nested step, then adds the plain layer or group; undo() lets
 * that nested step put the structure back and discards it. The new layer's id is kept across runs,
 * because the layer object is created anew each time.
 */
#include "model/history/add_layer_operation.h"

#include "core/ui_events.h"
#include "model/history/layer_steps_common.h"
#include "model/history/operation_history.h"
#include "model/project/layer_list_utils.h"
#include "model/project/project.h"

TAddLayerOperation::TAddLayerOperation(TOperationHistory* operationHistory, const QString& caption,
                                       TProjectLayer::TLayerType layerType, bool forceGrouping)
    : TProcessedOperation(operationHistory, caption), FLayerType(layerType), FForceGrouping(forceGrouping)
{
}

std::unique_ptr<TAddLayerOperation> TAddLayerOperation::execute(TProject& project,
                                                                TProjectLayer::TLayerType layerType,
                                                                bool forceGrouping)
{
    auto operation =
        std::make_unique<TAddLayerOperation>(TOperationHistory::of(project), QString(), layerType, forceGrouping);
    // Taken before redo() moves the active layer; a later redo then groups these same layers,
    // whatever is selected by then.
    operation->FSelectedLayerIds = project.layerStack()->getLayerIds(flsSelected, {}, {});
    operation->redo();
    return operation;
}

std::unique_ptr<TAddLayerOperation> TAddLayerOperation::executeAtBottom(TProject& project,
                                                                        TProjectLayer::TLayerType layerType,
                                                                        const QString& layerName)
{
    auto operation = std::make_unique<TAddLayerOperation>(TOperationHistory::of(project), QString(), layerType, false);
    operation->FPlacement = lpAtBottom;
    operation->FLayerName = layerName;
    operation->redo();
    return operation;
}

TProjectLayer* TAddLayerOperation::adoptId(TProjectLayer* added)
{
    // Before members name the layer as their parent: every run uses the id of the first.
    if (added != nullptr) {
        if (FFirstRun)
            FLayerId = added->id();
        else
            added->setId(FLayerId);
    }
    return added;
}

TProjectLayer* TAddLayerOperation::addPlainLayer()
{
    TProjectLayerStack& stack = *getProject()->layerStack();
    TProjectLayer* added = adoptId(FPlacement == lpAtBottom ? stack.appendLayer(FLayerType)
                                                            : stack.insertLayer(stack.activeLayer(), FLayerType, true));
    if (added != nullptr && !FLayerName.isEmpty())
        added->setCaption(FLayerName);
    return added;
}

TProjectLayer* TAddLayerOperation::addGroupLayer()
{
    TProjectLayerStack& stack = *getProject()->layerStack();
    TProjectLayerList members;
    // Walking the stack puts the members in stack order, not selection order, and drops ids that
    // are no longer there.
    for (TProjectLayer* layer : stack.layers())
        if (FSelectedLayerIds.contains(layer->id()))
            members.push_back(layer);
    const bool grouping = members.size() > 1 || FForceGrouping;
    if (grouping)
        TLayerListUtils::inflateLayersByTouchedGroups(stack, members);
    TProjectLayer* anchor = members.empty() ? stack.activeLayer() : members.front();
    TProjectLayer* group = adoptId(stack.insertLayer(anchor, TProjectLayer::ltGroup, members.size() == 1 && !grouping));
    if (group == nullptr || !grouping)
        return group;
    // Comes before the loop, which hands the new group only to members without a parent; a member
    // that still has one keeps it.
    TLayerListUtils::removeOrphanParents(stack, members);
    // The slot for the next member, counted before that member is taken out. With the group at 2
    // the slot is 3: a member from 5 goes to 3 and the slot becomes 4, while a member from 1 goes
    // to 2, because its removal pulls the group up to 1, and the slot stays 3.
    int32_t insertionIndex = stack.getLayerPosition(group) + 1;
    for (TProjectLayer* layer : members) {
        if (!layer->hasParent())
            layer->setParentId(group->id());
        const int32_t from = stack.getLayerPosition(layer);
        stack.moveTo(layer, from < insertionIndex ? insertionIndex - 1 : insertionIndex);
        if (from >= insertionIndex)
            ++insertionIndex;
    }
    return group;
}

bool TAddLayerOperation::redo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    FLayerStructureChangeOperation = std::make_unique<TLayerStructureChangeOperation>(getOperationHistory(),
                                                                                      QString());
    FLayerStructureChangeOperation->store();
    TProjectLayer* added = FLayerType == TProjectLayer::ltGroup ? addGroupLayer() : addPlainLayer();
    // A refused layer counts as success on the first run, leaving the step without an id; on a
    // repetition it is a failure.
    if (added == nullptr)
        return FFirstRun;
    FFirstRun = false;
    setContainsChanges(true);
    if (FPlacement == lpAboveActive)
        project->layerStack()->setActiveLayer(added, true);
    return true;
}

bool TAddLayerOperation::undo()
{
    // Without a stored structure, as on a second undo in a row, nothing happens.
    if (FLayerStructureChangeOperation != nullptr)
        FLayerStructureChangeOperation->undo();
    FLayerStructureChangeOperation.reset();
    return true;
}

void TAddLayerOperation::applyEvents(TAppEventQueue& queue, bool)
{
    queue.process(std::make_unique<TUiUpdateEvent>(LayerChangeUiElements));
}
