/*
 * Duplicates the layers whose ids were taken from the selection, and takes the copies away again
 * through a stored layer structure. execute() collects the ids and calls redo(), so the first run
 * and later redos share one path, told apart by FFirstRun. The first run stores the structure and
 * records the ids of the copies; later runs give those ids to the new copies in the same order.
 */
#include "model/history/duplicate_layers_operation.h"

#include <map>

#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/layer_list_utils.h"
#include "model/project/project.h"

TDuplicateLayersOperation::TDuplicateLayersOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

std::unique_ptr<TDuplicateLayersOperation> TDuplicateLayersOperation::execute(TProject& project)
{
    auto operation = std::make_unique<TDuplicateLayersOperation>(TOperationHistory::of(project), QString());
    operation->FLayerIdsToDuplicate = project.layerStack()->getLayerIds(
        flsSelected, {}, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    operation->redo();
    return operation;
}

bool TDuplicateLayersOperation::redo()
{
    TProject* project = getProject();
    // Nothing to do counts as success: a false here would make an enclosing combined step roll
    // back its other children.
    if (project == nullptr)
        return true;
    TProjectLayerStack& stack = *project->layerStack();
    const TProjectLayerList sources = stack.getLayers(FLayerIdsToDuplicate);
    // Checked before anything changes. With a limit of 256, 250 layers and 6 sources pass, while 7
    // sources leave the stack alone.
    if (stack.count() + static_cast<int32_t>(sources.size()) > TProjectLayerStack::MaxLayers)
        return true;
    if (!project->isTileMappingEnabled() && stack.count() == 1 && stack.activeLayer() != nullptr
        && stack.activeLayer()->scanIfIndexedColorTablesEqual())
        stack.setLayerColorPalettesEqual(true);
    if (FFirstRun) {
        // Must come before the first copy, since undo() relies on a structure without the copies.
        FStructureOperation = std::make_unique<TLayerStructureChangeOperation>(getOperationHistory(), QString());
        FStructureOperation->store();
    }
    std::map<QString, QString> copiedGroups;
    TProjectLayer* firstCopy = nullptr;
    int32_t n = 0;
    for (TProjectLayer* source : sources) {
        if (source == nullptr)
            continue;
        int32_t position = -1;
        TProjectLayer* copy = stack.duplicateLayer(source, position);
        if (copy == nullptr)
            break;
        if (FFirstRun)
            FCreatedLayerIds.append(copy->id());
        else if (n < FCreatedLayerIds.size())
            copy->setId(FCreatedLayerIds[n]);
        ++n;
        // Finds a parent only if its group was copied earlier in this loop, so groups have to
        // precede their members in sources.
        const auto copiedParent = copiedGroups.find(source->parentId());
        if (copiedParent != copiedGroups.end()) {
            copy->setParentId(copiedParent->second);
            int32_t lastPosition = -1;
            TLayerListUtils::getLastLayerOfGroup(stack, copiedParent->second, lastPosition);
            TProjectLayer* group = stack.getLayerById(copiedParent->second);
            const int32_t target = lastPosition >= 0 ? lastPosition : stack.getLayerPosition(group);
            const int32_t from = stack.getLayerPosition(copy);
            // Taking the copy out from below shifts the target down by one, so the target's old
            // index puts the copy right above it. With the target at 6, a copy at 2 goes to 6 and
            // a copy at 9 goes to 7.
            stack.moveTo(copy, from <= target ? target : target + 1);
        }
        copy->setSelected(source->isSelected());
        source->setSelected(false);
        if (source->layerType() == TProjectLayer::ltGroup)
            copiedGroups[source->id()] = copy->id();
        if (firstCopy == nullptr)
            firstCopy = copy;
    }
    FFirstRun = false;
    if (n == 0)
        return true;
    setContainsChanges(true);
    if (sources.size() == 1)
        stack.selectNone();
    stack.readSelectionStatesFromLayers();
    stack.setActiveLayer(firstCopy, false);
    return true;
}

bool TDuplicateLayersOperation::undo()
{
    TProject* project = getProject();
    if (project == nullptr)
        return true;
    // Removed through the structure: removeLayer would keep a last animation layer.
    if (FStructureOperation != nullptr)
        FStructureOperation->undo();
    return true;
}

void TDuplicateLayersOperation::applyEvents(TAppEventQueue& queue, bool)
{
    queue.process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueLayers}));
}
