/*
 * Decides how a selection stroke combines with the existing selection and manages the undo step
 * that a replacing stroke opens. Between strokes the held keys set the mode; during a stroke the
 * mode is frozen and the same keys only unlock shape options. When
 * resetSelectionOnInitialStartDraw clears the old selection through the history, it raises
 * FExecuteUndoOnStop, and the way the stroke ends decides what happens to that step. stop undoes
 * it, closeStrokeStartStep keeps it and closes the combined operation, and finish merely forgets
 * the flag.
 */
#include "tools/framework/selection_tools_extra_behavior.h"

#include <memory>

#include "base/boolean_map.h"
#include "base/shortcut_text.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/tool_manager.h"

using namespace SelectionTools;

TShortCut TemporaryLayerMoverShortCut()
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    // A value of 0 means that no shortcut is defined, whether the table is absent or has no entry,
    // and the default takes its place.
    const TShortCut defined =
        shortcuts != nullptr ? shortcuts->shortCutOf(QStringLiteral("shortCutTemporaryLayerMover")) : 0;
    return defined != 0 ? defined : DefaultTemporaryLayerMoverShortCut;
}

TSelectionToolsExtraBehavior::TSelectionToolsExtraBehavior(TDrawTool& selectionTool) : FSelectionTool(selectionTool)
{
    reset();
}

// Leaves FExecuteUndoOnStop alone, since a clearing that is still pending must remain undoable;
// finish drops that flag itself.
void TSelectionToolsExtraBehavior::reset()
{
    FSelectionModificationMode = smReset;
    FAllowExtraKeysForShapeOptions = false;
}

uint16_t TSelectionToolsExtraBehavior::getDeselectExtraKey()
{
    // Alt cannot serve both purposes: while Alt alone calls in the layer mover, deselecting moves
    // to Ctrl.
    return TemporaryLayerMoverShortCut() == DefaultTemporaryLayerMoverShortCut ? VirtualKeyControl : VirtualKeyAlt;
}

QString TSelectionToolsExtraBehavior::getDeselectExtraKeyText()
{
    return ShortCutToText(getDeselectExtraKey());
}

bool TSelectionToolsExtraBehavior::processKeyToggle(uint16_t key, TShiftState /*modifiers*/, bool down)
{
    const uint16_t deselectKey = getDeselectExtraKey();
    const bool stroke = FSelectionTool.initialDrawAction() != cdaNone;
    // A release always counts, but a press counts only in replace mode. If Shift was held to start
    // an adding stroke, its repeated key-down events are ignored until it is released, so the key
    // that chose the mode does not also constrain the shape.
    if (stroke && (!down || FSelectionModificationMode == smReset) && (key == VirtualKeyShift || key == deselectKey))
        FAllowExtraKeysForShapeOptions = true;
    if (stroke)
        return false;
    const TSelectionModificationMode previous = FSelectionModificationMode;
    // Reads the keyboard instead of the key argument, so letting go of Shift while the deselect
    // key is still down goes directly from adding to subtracting.
    takeModeFromHeldKeys();
    return FSelectionModificationMode != previous;
}

void TSelectionToolsExtraBehavior::takeModeFromHeldKeys()
{
    // Shift is tested first and wins when both keys are held.
    if (IsKeyHeld(VirtualKeyShift))
        FSelectionModificationMode = smAdd;
    else if (IsKeyHeld(getDeselectExtraKey()))
        FSelectionModificationMode = smSubtract;
    else
        FSelectionModificationMode = smReset;
}

void TSelectionToolsExtraBehavior::processStartDraw(bool applySubtractToInitialDrawAction)
{
    // Only a foreground stroke is switched; one that already runs with the background action
    // subtracts as it is.
    if (applySubtractToInitialDrawAction && FSelectionTool.initialDrawAction() == cdaForeground &&
        FSelectionModificationMode == smSubtract) {
        FSelectionTool.setInitialDrawAction(cdaBackground);
        FSelectionTool.setActiveDrawAction(cdaBackground);
    }
    announceCanvasOptionsChanged();
}

TRectangle TSelectionToolsExtraBehavior::resetSelectionOnInitialStartDraw(TPixelSelection& selection)
{
    // Cleared before the checks, so that an early return cannot leave a flag from a previous
    // stroke and make stop undo an unrelated step.
    FExecuteUndoOnStop = false;
    TProject* project = FSelectionTool.getActiveProject();
    // The keys are read afresh here instead of trusting the stored mode. A held Shift or deselect
    // key, or a stroke with another action than foreground, leaves the old selection in place.
    if (project == nullptr || !FSelectionTool.modifiesPixelSelection() || IsKeyHeld(VirtualKeyShift) ||
        IsKeyHeld(getDeselectExtraKey()) || !selection.active() || selection.map() == nullptr ||
        FSelectionTool.activeDrawAction() != cdaForeground)
        return TRectangle::emptyRectangle();
    const TRectangle area = selection.map()->getMinArea();
    if (area.isEmpty())
        return TRectangle::emptyRectangle();
    // The cleared pixels may lie outside the new shape, so their area is reported to the tool as
    // modified.
    FSelectionTool.includeModifiedArea(area);
    TOperationHistory* history = TOperationHistory::of(*project);
    // Without a history the selection is still cleared, but the flag stays false and stop cannot
    // bring it back.
    if (history == nullptr) {
        selection.clear();
        return area;
    }
    // The order matters: the old mask is stored before the clear and the redo data after it. The
    // combined operation is opened before the append so that the clearing becomes its first part.
    auto operation = std::make_unique<TPixelSelectionOperation>(history, QString());
    // At the stroke start mask and backup agree; the backup form would store no difference.
    operation->storeModification(area, false);
    selection.clear();
    operation->storeSelectionRedoData();
    history->openCombinedOperation();
    history->append(std::move(operation));
    // Set only now that there is a step in the history for stop to undo.
    FExecuteUndoOnStop = true;
    return area;
}

void TSelectionToolsExtraBehavior::stop()
{
    TProject* project = FSelectionTool.getActiveProject();
    if (project == nullptr) {
        FExecuteUndoOnStop = false;
        return;
    }
    // The undo comes before the emptiness test below; the other way round, a selection about to be
    // restored would look empty and be switched off.
    if (FExecuteUndoOnStop)
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->undo();
    FExecuteUndoOnStop = false;
    if (project->isPixelSelectionEnabled() && project->pixelSelection()->isEmpty()) {
        project->enablePixelSelection(false);
        if (TAppEventQueue* queue = AppEventQueue())
            queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePixelSelectionChanged}));
    }
}

void TSelectionToolsExtraBehavior::closeStrokeStartStep()
{
    if (FExecuteUndoOnStop)
        if (const TProject* project = FSelectionTool.getActiveProject())
            if (TOperationHistory* history = TOperationHistory::of(*project))
                history->closeCombinedOperation();
    // With the flag down, a later stop no longer takes the clearing back.
    FExecuteUndoOnStop = false;
}

// Ends a stroke without touching the history: dropping the flag keeps a later stop from undoing
// the completed work, and the mode falls back to replace even if Shift is still held.
void TSelectionToolsExtraBehavior::finish()
{
    FExecuteUndoOnStop = false;
    reset();
    announceCanvasOptionsChanged();
}

void TSelectionToolsExtraBehavior::controlTemporarySelectionMoveTool(TPixelSelection* selection,
                                                                     const TFloatPoint& position)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return;
    // The cast gives null both when the tool is not found and when it lacks the interface; either
    // way the layer mover gets its turn.
    auto* selectionMover = dynamic_cast<ITemporarySelectionMover*>(manager->findTool(tlMoveSelection));
    if (selectionMover != nullptr && selectionMover->controlTemporaryMoveTool(selection, position))
        return;
    if (TCanvasTool* layerMover = manager->findTool(tlMoveLayer))
        layerMover->controlTemporaryOnFloatingPixels(position);
}

void TSelectionToolsExtraBehavior::announceCanvasOptionsChanged() const
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(
            std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, FSelectionTool.getId()));
}
