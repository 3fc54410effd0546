/*
 * Carries out the layer commands of a project, from adding, duplicating and deleting to
 * ungrouping, converting and moving. A command that records its own undo step first fetches the
 * history and does nothing without one. Where several steps belong together, they are put between
 * openCombinedOperation and closeCombinedOperation so that they form one entry, and projects with
 * tile maps get an extra step that does the same to the maps. The four moves share moveSelection,
 * which asks findMoveTarget for a position and a parent. Displays are told of changes by events
 * through the application queue.
 */
#include "model/commands/layer_utils.h"

#include <algorithm>
#include <functional>
#include <memory>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/commands/command_messages.h"
#include "model/commands/layer_modification_event.h"
#include "model/commands/project_layer_processing.h"
#include "model/history/add_layer_operation.h"
#include "model/history/duplicate_layers_operation.h"
#include "model/history/layer_operation.h"
#include "model/history/layer_steps_common.h"
#include "model/history/layer_structure_change_operation.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_layer_operation.h"

namespace {

const QString TooManyLayersKey = QStringLiteral("STRING_CONST.layers.error.tooMuchLayers");
const QString NoLayerSelectedKey = QStringLiteral("STRING_CONST.layers.error.noLayerSelected");

// Without an application queue the update is simply dropped.
void SendUiUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(elements));
}

void SendLayerModification(TProject& project, TProjectLayer* layer, TLayerModificationType type)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TLayerModificationEvent>(&project, layer, type));
}

// The list includes the layers of selected groups, so a command treats a group and its contents as
// one. It can therefore be longer than what the user picked, which matters for the layer limit and
// for the last entry of the list.
TProjectLayerList SelectionOf(const TProjectLayerStack& stack)
{
    return stack.getLayers(flsSelected, {}, {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
}

// Records the step that added a layer, with the tile maps of a new layer in
// a tile-map project; the id of the new layer, empty when none was added.
QString RecordAddedLayer(TProject& project, TProjectLayer::TLayerType layerType,
                         const std::function<std::unique_ptr<TAddLayerOperation>()>& add)
{
    TOperationHistory* history = TOperationHistory::of(project);
    // Both refusals come before the combined operation is opened, so nothing is left open. They
    // are silent; a caller that wants a message must check the limit itself.
    if (history == nullptr || project.layerStack()->count() >= TProjectLayerStack::MaxLayers)
        return QString();
    history->openCombinedOperation();
    // The callback makes the change and returns its record. The id and the events have to be taken
    // from the step before append, which takes the step over.
    std::unique_ptr<TAddLayerOperation> step = add();
    const QString addedId = step->addedLayerId();
    if (TAppEventQueue* queue = AppEventQueue())
        step->applyEvents(*queue, false);
    history->append(std::move(step));
    // Groups are left out, and so is a step that added nothing.
    if (project.isTileMappingEnabled() && layerType != TProjectLayer::ltGroup && !addedId.isEmpty()) {
        auto tileStep = std::make_unique<TTileMapLayerOperation>(history, QString());
        tileStep->executeAddLayer(addedId);
        history->append(std::move(tileStep));
    }
    history->closeCombinedOperation();
    return addedId;
}

// The menu's way: a full stack is refused with a message.
void AddLayerStep(TProject& project, TProjectLayer::TLayerType layerType, bool forceGrouping)
{
    // Tested before the limit, so a project without a history shows no message even when its stack
    // is full.
    if (TOperationHistory::of(project) == nullptr)
        return;
    if (project.layerStack()->count() >= TProjectLayerStack::MaxLayers) {
        CommandMessages::showError(TooManyLayersKey);
        return;
    }
    RecordAddedLayer(project, layerType,
                     [&] { return TAddLayerOperation::execute(project, layerType, forceGrouping); });
}

} // namespace

void TLayerUtils::addLayer(TProject& project, TProjectLayer::TLayerType layerType)
{
    AddLayerStep(project, layerType, false);
}

// Unlike addLayer, this stays silent when the stack is full and reports it, like a missing
// history, by returning null.
TProjectLayer* TLayerUtils::appendLayer(TProject& project, TProjectLayer::TLayerType layerType, const QString& name)
{
    const QString id =
        RecordAddedLayer(project, layerType, [&] { return TAddLayerOperation::executeAtBottom(project, layerType, name); });
    return id.isEmpty() ? nullptr : project.layerStack()->getLayerById(id);
}

// Grouping is the adding of a group layer with forceGrouping set, so it has the same limit and the
// same undo handling as addLayer.
void TLayerUtils::groupSelectedLayers(TProject& project)
{
    AddLayerStep(project, TProjectLayer::ltGroup, true);
}

// With openCombinedOperation set, the combined operation stays open after the copies are made, so
// that the caller can add further steps and close it. The early returns come before it is opened:
// no history, too many layers or an empty selection leave nothing to close.
void TLayerUtils::duplicateSelectedLayers(TProject& project, bool openCombinedOperation)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    // Fetched before the copies exist, so it holds the originals that the tile steps below pair
    // with them.
    const TProjectLayerList selection = SelectionOf(stack);
    // Members of selected groups count too: ten layers with a selected group of two members would
    // make thirteen.
    if (stack.count() + static_cast<int32_t>(selection.size()) > TProjectLayerStack::MaxLayers) {
        CommandMessages::showError(TooManyLayersKey);
        return;
    }
    if (selection.empty())
        return;
    history->openCombinedOperation();
    std::unique_ptr<TDuplicateLayersOperation> step = TDuplicateLayersOperation::execute(project);
    const QStringList copies = step->createdLayerIds();
    history->append(std::move(step));
    if (project.isTileMappingEnabled())
        for (int i = 0; i < std::min<int>(copies.size(), static_cast<int>(selection.size())); ++i)
            if (selection[static_cast<size_t>(i)]->hasFrames()) {
                auto tileStep = std::make_unique<TTileMapLayerOperation>(history, QString());
                tileStep->executeDuplicaterLayer(selection[static_cast<size_t>(i)]->id(), copies[i]);
                history->append(std::move(tileStep));
            }
    if (!openCombinedOperation)
        history->closeCombinedOperation();
    SendUiUpdate(LayerChangeUiElements);
}

// All checks and the storing of the pixels come before the first removal, so a refusal at any
// point leaves the stack as it was.
void TLayerUtils::deleteSelectedLayers(TProject& project)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    const TProjectLayerList selection = SelectionOf(stack);
    if (selection.empty()) {
        CommandMessages::showError(NoLayerSelectedKey);
        return;
    }
    // Anything but a clear yes stops the deletion, including the 0 that show returns when nobody
    // displayed the question.
    if (containsNonEmptyGroups(selection)
        && CommandMessages::show(QStringLiteral("STRING_CONST.layers.warning.deletingNonEmptyGroups"), mtWarning,
                                 TMsgDlgButtons{mbYes, mbNo})
               != mrYes)
        return;
    // At least one ltMultiFrame layer must remain. Deleting the only one is refused even if image
    // layers would be left.
    if (!containsType(getDifference(stack.layers(), selection), TProjectLayer::ltMultiFrame)) {
        CommandMessages::showError(QStringLiteral("STRING_CONST.layers.error.canNotRemoveLastAnimationLayer"));
        return;
    }
    auto step = std::make_unique<TLayerOperation>(history, QString(), selection, lotRemoveLayer);
    // A layer whose pixels could not be kept could never come back: nothing is deleted.
    if (!step->store())
        return;
    history->openCombinedOperation();
    for (TProjectLayer* layer : selection) {
        // The tile step runs while the layer is still in the stack, and takes its id before
        // removeLayer.
        if (project.isTileMappingEnabled() && layer->hasFrames()) {
            auto tileStep = std::make_unique<TTileMapLayerOperation>(history, QString());
            tileStep->executeRemoveLayer(layer->id());
            history->append(std::move(tileStep));
        }
        stack.removeLayer(layer);
    }
    history->append(std::move(step));
    history->closeCombinedOperation();
    SendUiUpdate(LayerChangeUiElements);
}

// The given layer only decides whether the message appears; the dialog and the events work on the
// active layer. An empty or declined dialog sends no events.
void TLayerUtils::editLayerSettings(TProject& project, TProjectLayer* layer, const TLayerDialog& dialog)
{
    if (layer == nullptr) {
        CommandMessages::showError(NoLayerSelectedKey);
        return;
    }
    TProjectLayer* active = project.layerStack()->activeLayer();
    if (active == nullptr || !dialog || !dialog(project, *active))
        return;
    SendUiUpdate(LayerChangeUiElementsWithoutLayers);
    SendLayerModification(project, active, lmModified);
}

// Moves the plain layers of the selection out of their group and dissolves the selected groups,
// whose members pass to the group's parent. It first finds one target group for all, then a line
// to insert at, then moves the layers and finally removes the group lines.
void TLayerUtils::ungroupSelectedLayers(TProject& project)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    const TProjectLayerList selection = SelectionOf(stack);
    // Also true for an empty selection, so the code below can rely on selection.front().
    if (std::none_of(selection.begin(), selection.end(), [](const TProjectLayer* l) { return l->hasParent(); }))
        return;
    history->openCombinedOperation();
    auto structure = std::make_unique<TLayerStructureChangeOperation>(history, QString());
    // The structure is stored before any parent or position changes.
    structure->store();
    history->append(std::move(structure));

    // The group the layers go to: one level above the group they are in.
    TProjectLayer* target = nullptr;
    // A plain layer aims at the parent of its group, a selected group at its own parent, because
    // it will vanish itself. A layer in B, with B inside A, gives A; a layer directly in A gives
    // null, the top level. The search ends at the top level, since nothing lies further out.
    for (TProjectLayer* layer : selection) {
        if (!layer->hasParent())
            break;
        // A target already further out than this layer's own group is kept: with a target at level
        // 0 and a layer at level 2, 0 < 1 holds.
        if (target != nullptr && target->groupingLevel() < layer->groupingLevel() - 1)
            continue;
        target = layer->getParent();
        if (layer->layerType() != TProjectLayer::ltGroup && target != nullptr)
            target = target->getParent();
        if (target == nullptr)
            break;
    }
    // An empty id stands for the top level.
    const QString targetId = target != nullptr ? target->id() : QString();

    TProjectLayer* anchor = selection.front();
    // Walks up from the first selected layer to a line that is already a direct member of the
    // target. With group A at 0 and its members at 1 and 2, ungrouping the one at 2 to the top
    // level passes 1 and ends at A, so position 0 is used. The walk stops at 0 in any case.
    if (anchor->parentId() != targetId) {
        int32_t position = stack.getLayerPosition(anchor);
        while (position > 0 && stack.layer(position)->parentId() != targetId)
            --position;
        anchor = stack.layer(position);
    }
    TProjectLayerList groups;
    TProjectLayerList others;
    for (TProjectLayer* layer : selection)
        (layer->layerType() == TProjectLayer::ltGroup ? groups : others).push_back(layer);
    // Only the plain layers are moved; selected groups are dissolved below.
    TLayerListUtils::moveLayers(stack, others, stack.getLayerPosition(anchor), targetId);

    // Members get the group's parent before the group line is removed, so none is left pointing to
    // a layer that is gone.
    if (!groups.empty()) {
        // The members of the groups stay: only the group lines go.
        for (TProjectLayer* group : groups)
            for (TProjectLayer* member : stack.layers())
                if (member->parentId() == group->id())
                    member->setParentId(group->parentId());
        auto removal = std::make_unique<TLayerOperation>(history, QString(), groups, lotRemoveLayer);
        // The group lines are removed only once their record has been stored.
        if (removal->store()) {
            for (TProjectLayer* group : groups)
                stack.removeLayer(group);
            history->append(std::move(removal));
        }
    }
    // Parents have changed, so the levels are worked out anew for the whole stack.
    resetGroupingLevels(stack.layers());
    stack.readSelectionStatesFromLayers();
    history->closeCombinedOperation();
}

void TLayerUtils::mergeDown(TProject& project, TProjectLayer* layer)
{
    TProjectLayerProcessing(project).mergeDown(layer);
}

void TLayerUtils::mergeSelected(TProject& project)
{
    TProjectLayerProcessing(project).mergeSelected();
}

void TLayerUtils::flattenLayersOnStackInteractive(TProject& project, TFrameLayerSelection layerSelection)
{
    TProjectLayerProcessing(project).mergeLayersOnStackInteractive(layerSelection);
}

void TLayerUtils::toggleLayerLock(TProject& project, TProjectLayer*)
{
    TProjectLayerStack& stack = *project.layerStack();
    TProjectLayer* active = stack.activeLayer();
    if (active == nullptr)
        return;
    // The active layer decides for the whole selection: if it is unlocked, all selected layers
    // become locked, including those that already were.
    stack.lockSelected(!active->isLocked(), active);
    SendUiUpdate({ueActiveFramePixelDisplay, ueLayers});
}

void TLayerUtils::toggleLayerCollapseState(TProject& project, TProjectLayer* layer)
{
    if (layer == nullptr || layer->layerType() != TProjectLayer::ltGroup)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    const bool wasOpen = layer->isOpened();
    layer->setOpened(!wasOpen);
    // Closing a group would hide an active layer inside it, so the group itself becomes the active
    // layer.
    if (wasOpen && layer->isParentOf(stack.activeLayer()))
        stack.setActiveLayer(layer, true);
    SendUiUpdate({ueLayers, ueLayersNoFocus});
}

// Turns an ltSingleFrame layer into an animation layer and any other layer with frames into an
// image layer. The conversion is tried before the combined operation is opened, so a failure
// records nothing.
void TLayerUtils::toggleImageAnimationLayerType(TProject& project, TProjectLayer* layer)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr || layer == nullptr || !layer->hasFrames())
        return;
    const bool toAnimation = layer->layerType() == TProjectLayer::ltSingleFrame;
    auto step = std::make_unique<TLayerOperation>(history, QString(), layer,
                                                  toAnimation ? lotTurnToAnimationLayer : lotTurnToImageLayer);
    const bool changed = toAnimation ? step->executeTurnToAnimationLayer()
                                     : step->executeTurnToImageLayer(project.getActiveFrameIndex());
    if (!changed)
        return;
    history->openCombinedOperation();
    history->append(std::move(step));
    // The tile maps follow the same way, with the same active frame index when going to a single
    // image.
    if (project.isTileMappingEnabled()) {
        auto tileStep = std::make_unique<TTileMapLayerOperation>(history, QString());
        if (toAnimation)
            tileStep->executeTurnToMultiMapLayer(layer->id());
        else
            tileStep->executeTurnToSingleMapLayer(layer->id(), project.getActiveFrameIndex());
        history->append(std::move(tileStep));
    }
    history->closeCombinedOperation();
}

// Here the given layer is edited, not the active one. False covers a missing layer, one without
// effects, and an empty or declined dialog; no event is sent then.
bool TLayerUtils::editLayerEffects(TProject& project, TProjectLayer* layer, const TLayerDialog& dialog)
{
    if (layer == nullptr || !layer->supportsEffects() || !dialog || !dialog(project, *layer))
        return false;
    SendUiUpdate(LayerChangeUiElementsWithoutLayers);
    SendLayerModification(project, layer, lmModified);
    return true;
}

// --- Moving -----------------------------------------------------------------------------------

void TLayerUtils::moveLayersUp(TProject& project)
{
    moveSelection(project, mdUp);
}

void TLayerUtils::moveLayersDown(TProject& project)
{
    moveSelection(project, mdDown);
}

void TLayerUtils::moveLayersTop(TProject& project)
{
    moveSelection(project, mdTop);
}

void TLayerUtils::moveLayersBottom(TProject& project)
{
    moveSelection(project, mdBottom);
}

// Stores the structure, looks for a target and moves the layers there. If there is no target,
// nothing moves, but levels, selection states and the display are still refreshed.
void TLayerUtils::moveSelection(TProject& project, TMoveDirection direction)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    auto structure = std::make_unique<TLayerStructureChangeOperation>(history, QString());
    structure->store();
    const TProjectLayerList selection = SelectionOf(stack);
    // Without the option this holds just the layers selected themselves; findMoveTarget needs it
    // for moving to the bottom.
    const TProjectLayerList plainSelection = stack.getLayers(flsSelected, {}, {});
    int32_t target = 0;
    QString parentId;
    if (!selection.empty() && findMoveTarget(stack, selection, plainSelection, direction, target, parentId))
        moveSelectedLayers(stack, target, parentId);
    resetGroupingLevels(selection);
    stack.readSelectionStatesFromLayers();
    // Asked after the move, so a command that changed nothing leaves no entry in the history.
    if (!structure->isEmpty())
        history->append(std::move(structure));
    SendUiUpdate(LayerChangeUiElements);
}

// Answers where the selection goes and which group it joins, or false if it cannot move. Positions
// count from 0 at the top, and the target is an insertion point in the stack as it is before the
// move: to go below the layer at 3, it is 4. The selection must not be empty, as front() and
// back() are read at once.
bool TLayerUtils::findMoveTarget(TProjectLayerStack& stack, const TProjectLayerList& selection,
                                 const TProjectLayerList& plainSelection, TMoveDirection direction,
                                 int32_t& targetPosition, QString& parentId)
{
    TProjectLayer* first = selection.front();
    TProjectLayer* last = selection.back();
    const int32_t firstPosition = stack.getLayerPosition(first);
    const int32_t lastPosition = stack.getLayerPosition(last);
    switch (direction) {
    case mdUp: {
        if (firstPosition == 0)
            return false;
        TProjectLayer* group = first->getParent();
        // The first member leaves its group upwards: with the group line at 4 and the layer at 5,
        // the target is 4, before the line, in the group's own parent.
        if (group != nullptr && first->isFirstLayerOfGroup()) {
            targetPosition = firstPosition - 1;
            parentId = group->parentId();
            return true;
        }
        // Collapsed layers are stepped over, so one move up passes all of them. With none left
        // above, the layers go to the top of the stack.
        TProjectLayer* previous = findPreviousNonCollapsedLayer(stack, firstPosition);
        if (previous == nullptr) {
            targetPosition = 0;
            parentId.clear();
            return true;
        }
        const int32_t previousPosition = stack.getLayerPosition(previous);
        if (previous->layerType() == TProjectLayer::ltGroup) {
            // An open group directly above is entered at its end. If it has no members, only the
            // parent changes: with the line at 3 and the layer at 4, the target is 4.
            if (previousPosition == firstPosition - 1 && previous->isOpened()) {
                TProjectLayer* lastChild = previous->getVeryLastChild();
                targetPosition = lastChild != nullptr ? stack.getLayerPosition(lastChild) + 1 : previousPosition + 1;
                parentId = previous->id();
            } else {
                // Collapsed layers lie between: the layers become the group's
                // first members, so that its members keep following its line.
                targetPosition = previousPosition + 1;
                parentId = previous->id();
            }
            return true;
        }
        // Directly below the previous layer, the selection takes its position (5 with previous 4
        // gives 4). If collapsed layers lie between, it goes right after that layer (5 with
        // previous 2 gives 3). Either way it joins that layer's group.
        targetPosition = previousPosition == firstPosition - 1 ? previousPosition : previousPosition + 1;
        parentId = previous->parentId();
        return true;
    }
    case mdDown: {
        if (lastPosition >= stack.count() - 1)
            return false;
        TProjectLayer* group = last->getParent();
        // The last member leaves its group downwards without changing its line; just the parent
        // becomes the group's own.
        if (group != nullptr && last->isLastLayerOfGroup()) {
            targetPosition = lastPosition + 1;
            parentId = group->parentId();
            return true;
        }
        TProjectLayer* next = stack.layer(lastPosition + 1);
        // An open group below is entered at its top, right after its line.
        if (next->layerType() == TProjectLayer::ltGroup && next->isOpened()) {
            targetPosition = stack.getLayerPosition(next) + 1;
            parentId = next->id();
            return true;
        }
        if (next->layerType() == TProjectLayer::ltGroup) {
            // A collapsed group: the layers go right after its line, beside it.
            const TProjectLayer* lastChild = next->getVeryLastChild();
            // With the collapsed group at 6 and its members at 7 and 8 the target is 9; without
            // members it is 7.
            targetPosition = (lastChild != nullptr ? stack.getLayerPosition(lastChild) : stack.getLayerPosition(next))
                             + 1;
            parentId = next->parentId();
            return true;
        }
        targetPosition = stack.getLayerPosition(next) + 1;
        parentId = next->parentId();
        return true;
    }
    case mdTop: {
        // Each call climbs one stage: to the top of the own group, from there to the top of the
        // enclosing group, and at last to the top of the stack. A layer in the middle of B, with B
        // inside A, thus needs three calls to reach position 0.
        TProjectLayer* group = first->getParent();
        if (group == nullptr) {
            targetPosition = 0;
            parentId.clear();
        } else if (!first->isFirstLayerOfGroup()) {
            targetPosition = stack.getLayerPosition(group) + 1;
            parentId = group->id();
        } else if (TProjectLayer* outer = group->getParent()) {
            targetPosition = stack.getLayerPosition(outer) + 1;
            parentId = outer->id();
        } else {
            targetPosition = 0;
            parentId.clear();
        }
        return true;
    }
    case mdBottom: {
        // If a group is selected, the last entry of selection may be one of its members, whose
        // parent is the selected group itself. The plain selection gives the layer whose
        // surroundings count.
        TProjectLayer* plainLast = plainSelection.empty() ? last : plainSelection.back();
        TProjectLayer* group = plainLast->getParent();
        const auto listed = [&](const TProjectLayer* layer) {
            return std::find(selection.begin(), selection.end(), layer) != selection.end();
        };
        // The bottom of the stack at top level is the answer unless a group below sets another
        // one.
        targetPosition = stack.count();
        parentId.clear();
        if (group == nullptr)
            return true;
        if (plainLast->isLastLayerOfGroup()) {
            // Already last in its group, the layer climbs outwards to the nearest ancestor where
            // it can still move. Ancestors that are selected themselves, or whose last child is
            // selected, are passed over; if none is left, the bottom of the stack stands.
            for (TProjectLayer* ancestor = group->getParent(); ancestor != nullptr; ancestor = ancestor->getParent()) {
                const std::vector<TProjectLayer*> children = ancestor->getAllChildren();
                if (!listed(ancestor) && (children.empty() || !listed(children.back()))) {
                    // The end of a group lies after its deepest last member, or after its own line
                    // when it is empty.
                    TProjectLayer* veryLast = ancestor->getVeryLastChild();
                    targetPosition = stack.getLayerPosition(veryLast != nullptr ? veryLast : ancestor) + 1;
                    parentId = ancestor->id();
                    return true;
                }
            }
            return true;
        }
        // Not yet last, the layers go to the end of their common group. If first and last have
        // different parents, the group of the last plainly selected layer is used.
        if (first->parentId() == last->parentId() && first->getParent() != nullptr) {
            TProjectLayer* parent = first->getParent();
            TProjectLayer* veryLast = parent->getVeryLastChild();
            targetPosition = stack.getLayerPosition(veryLast != nullptr ? veryLast : parent) + 1;
            parentId = parent->id();
        } else if (group != nullptr) {
            TProjectLayer* veryLast = group->getVeryLastChild();
            targetPosition = stack.getLayerPosition(veryLast != nullptr ? veryLast : group) + 1;
            parentId = group->id();
        }
        return true;
    }
    }
    // Every case above returns by itself, so this serves a direction without a case.
    return false;
}
