/*
 * Moves pixels by dragging them as a floating selection. A press only notes the starting state and
 * may pick the layer under the cursor; the first step to another pixel lifts the pixels unless
 * some already float, and later steps recompute their offset from the place where the drag began.
 * The release goes through endDrag, which puts whole layers back but leaves pixels floating when a
 * mask or a floating selection existed at the press. History steps must be appended in the order
 * lift, start position, placing, inside one combined operation. The remaining code decides when
 * the tool comes in temporarily and when it leaves again.
 */
#include "tools/set/move_layer_tool.h"

#include <climits>
#include <memory>

#include "base/shortcut_text.h"
#include "canvas/drawing_area_frame.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/tilemap/tile_map_engine.h"
#include "platform/gui/key_state.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/utility_tool_support.h"

using UtilityTools::Floored;
using UtilityTools::PixelsMoved;
using UtilityTools::SamePixel;
using UtilityTools::SendNow;

namespace {

// A definition can exist without being active, so both cases come back as null and callers need a
// single test.
TFloatingPixelDefinition* ActiveFloatingSelection(const TProject& project)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    return definition != nullptr && definition->isActive() ? definition : nullptr;
}

bool IsModifierKey(uint16_t key)
{
    return key == VirtualKeyShift || key == VirtualKeyControl || key == VirtualKeyAlt;
}

} // namespace

TMoveLayerTool::TMoveLayerTool(TDrawingFramework& drawingFramework) : TCanvasTool(drawingFramework)
{
    FRespectLayerVisibility = true;
    FAutoScroll = true;
    addCursorActionProcessor(std::make_unique<TMovementLockProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
    // Called from the constructor, this runs this class's own reset, so the drag fields hold their
    // idle values before the first press.
    reset();
}

TMoveLayerTool::~TMoveLayerTool() = default;

uint16_t TMoveLayerTool::copyKey() const
{
    // The copy key must differ from a modifier that is already held to keep the tool in. With Alt
    // alone as the shortcut the Ctrl bit is clear and the result is Ctrl; with a shortcut that
    // contains Ctrl it is Alt.
    return (FTemporaryActivationShortCut & ShortCutCtrlBit) != 0 ? VirtualKeyAlt : VirtualKeyControl;
}

int32_t TMoveLayerTool::getCursor() const
{
    const int32_t cursor = TCanvasTool::getCursor();
    // A special cursor from the base class wins; only the default one is replaced by the copy or
    // move cursor.
    if (cursor != crDefault)
        return cursor;
    return IsKeyHeld(copyKey()) ? CopyCursor : MoveCursor;
}

QString TMoveLayerTool::getHint() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return QString();
    if (ActiveFloatingSelection(*project) != nullptr)
        return GetText(QStringLiteral("STRING_CONST.tool.moveLayer.usage.floatingSelectionActive.hint"));
    // The modifier alone reads "Ctrl" or "Alt", not "Ctrl+Ctrl".
    return GetTextFormatted(QStringLiteral("STRING_CONST.tool.moveLayer.usage.hint"), {ShortCutToText(copyKey())});
}

void TMoveLayerTool::reset()
{
    TCanvasTool::reset();
    FSelectionAvailableAtStart = false;
    FFirstMoveDone = false;
    FIsLayerMoveMode = false;
    // INT32_MAX marks the offset as not set. beginStroke or liftPixels must store a real offset
    // before moveStep adds the distance to it.
    FFDragStartFloatingSelectionOffset = TPoint{INT32_MAX, INT32_MAX};
}

bool TMoveLayerTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

void TMoveLayerTool::stop(bool /*toolSwitch*/)
{
    // Only clears the drag state. Placing the pixels back and closing the combined operation is
    // done on the finish path.
    reset();
}

void TMoveLayerTool::finish()
{
    // The drag has to end first, so that placing the pixels is still recorded before the combined
    // operation is closed.
    endDrag();
    if (const TProject* project = getActiveProject())
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->closeCombinedOperation();
}

bool TMoveLayerTool::canApplyOperation() const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return false;
    // Floating pixels can be moved whatever layers are selected. Without them at least one
    // selected layer, counting those in selected groups, must be unlocked.
    if (ActiveFloatingSelection(*project) != nullptr)
        return true;
    return project->layerStack()->getLayerCount(
               flsSelected, TProjectLayer::TLayerTypes{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
               TProjectLayerStack::TFilterOptions{TProjectLayerStack::foNotLocked,
                                                  TProjectLayerStack::foIncludeLayersOfSelectedGroups}) > 0;
}

bool TMoveLayerTool::isShortCutUsed(TShortCut shortCut) const
{
    // The low byte of a shortcut is its key and the modifier bits lie above it. The test against 0
    // keeps an unset shortcut from matching an empty key. Modifiers count as used in any case,
    // because they steer copying and layer picking.
    const uint16_t key = shortCut & 0xFF;
    return (key != 0 && key == (FTemporaryActivationShortCut & 0xFF)) || IsModifierKey(key);
}

bool TMoveLayerTool::isOverFloatingPixels(const TFloatPoint& position) const
{
    const TProject* project = getActiveProject();
    const TFloatingPixelDefinition* definition = project != nullptr ? ActiveFloatingSelection(*project) : nullptr;
    return definition != nullptr && !position.isEmpty() && definition->inSelection(position);
}

// --- Temporary activation ----------------------------------------------------------------------

bool TMoveLayerTool::activateTemporaryOnKeyStroke(const TFloatPoint& position, uint16_t key)
{
    TToolManager* manager = ToolManager();
    const TProject* project = getActiveProject();
    if (manager == nullptr || project == nullptr)
        return false;
    // Only the key part is compared here; a value of 0 means no shortcut is set, and then the tool
    // cannot be called in by key.
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    if (manager->getActiveTool(false) == this || activationKey == 0 || key != activationKey)
        return false;
    // When the activation key is itself a modifier, a second held modifier means that another
    // combination is being typed. With Alt as the key, pressing Alt while Ctrl is down does not
    // switch.
    if (IsModifierKey(key))
        for (uint16_t other : {VirtualKeyShift, VirtualKeyControl, VirtualKeyAlt})
            if (other != key && IsKeyHeld(other))
                return false;
    if (position.isEmpty() || !project->getSizeAsRectangle().isInArea(Floored(position)))
        return false;
    // Asking with true gives the tool beneath a temporary one. It can refuse the switch by using
    // the shortcut itself, by not allowing the layer mover or by being in the middle of a draw
    // action.
    const TCanvasTool* underlying = manager->getActiveTool(true);
    if (underlying != nullptr &&
        (underlying->isShortCutUsed(FTemporaryActivationShortCut) || !underlying->allowsTemporaryLayerMover() ||
         underlying->activeDrawAction() != cdaNone))
        return false;
    if (manager->isShortCutUsedByCurrentToolForStereoDrawing(FTemporaryActivationShortCut))
        return false;
    manager->setTemporaryTool(tlMoveLayer, getActiveDrawingArea(), true);
    return true;
}

bool TMoveLayerTool::controlTemporaryOnFloatingPixels(const TFloatPoint& position)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return false;
    const bool over = isOverFloatingPixels(position);
    const bool mine = manager->isTemporaryToolActive() && manager->getActiveTool(false) == this;
    // Coming in needs no key here, just the cursor over floating pixels and an active tool that
    // permits it. The result is true only when the tool was actually switched.
    if (over && !mine) {
        const TCanvasTool* active = manager->getActiveTool(false);
        if (active != nullptr && active != this && active->allowsTemporaryLayerMover()) {
            manager->setTemporaryTool(tlMoveLayer, getActiveDrawingArea(), true);
            return true;
        }
        return false;
    }
    // A held activation key keeps the tool in after the cursor has left the pixels. Without it the
    // tool leaves as soon as the cursor is off them.
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    if (mine && !over && (activationKey == 0 || !IsKeyHeld(activationKey))) {
        manager->releaseTemporaryTool();
        return true;
    }
    return false;
}

bool TMoveLayerTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    TToolManager* manager = ToolManager();
    const bool over = isOverFloatingPixels(currentPosition());
    const bool modifier = IsModifierKey(key);
    // Modifiers pressed or let go over floating pixels do not end the temporary use, since there
    // the copy key has to work and the cursor position alone already justifies the tool.
    if (manager != nullptr && manager->isTemporaryToolActive() && manager->temporaryTool() == this &&
        !(over && modifier)) {
        const TCanvasTool* underlying = manager->getActiveTool(true);
        // Three things send the tool away: pressing a key that is no modifier, letting go of the
        // activation key, and pressing a shortcut the underlying tool wants. With Alt as the
        // activation key, letting go of Alt away from floating pixels releases the tool.
        const bool release = (down && !modifier) || (!down && key == (FTemporaryActivationShortCut & 0xFF)) ||
                             (down && underlying != nullptr && underlying->isShortCutUsed(ShortCut(key, extraKeys)));
        if (release) {
            manager->releaseTemporaryTool();
            return true;
        }
    }
    // copyKey yields one of these two keys, and getCursor asks whether it is held, so a toggle of
    // either can change the cursor.
    if (key == VirtualKeyControl || key == VirtualKeyAlt)
        SendNow(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged}, tlMoveLayer));
    return false;
}

// --- Dragging ----------------------------------------------------------------------------------

void TMoveLayerTool::selectLayerUnderCursor(const TFloatPoint& position)
{
    TProject* project = getActiveProject();
    if (project == nullptr || position.isEmpty() || ActiveFloatingSelection(*project) != nullptr ||
        !ToolSettings().moveLayerAutoSelectLayer)
        return;
    TProjectLayerStack& stack = *project->layerStack();
    const TPoint pixel = Floored(position);
    // Where no layer has a visible pixel under the cursor the result is null and the layer
    // selection stays as it is.
    TProjectLayer* layer = stack.getFirstNonTransparentLayer(project->getActiveFrameIndex(), pixel.x, pixel.y, nullptr);
    if (layer == nullptr)
        return;
    // Shift adds the layer to the selection or takes it out. The false passed to setActiveLayer
    // leaves the other selected layers alone.
    if (IsKeyHeld(VirtualKeyShift)) {
        layer->setSelected(!layer->isSelected());
        stack.setActiveLayer(layer, false);
    } else {
        // A click on one of several selected layers keeps them all.
        stack.setActiveLayer(layer, !layer->isSelected());
    }
    stack.openParentGroups(layer);
    // The selected flag may have been changed directly on the layer, so the stack reads the flags
    // again before the layer display is told to update.
    stack.readSelectionStatesFromLayers();
    SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueLayers}));
}

void TMoveLayerTool::beginStroke(const TFloatPoint& projectPos)
{
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    const TFloatingPixelDefinition* floating = ActiveFloatingSelection(*project);
    FSelectionAvailableAtStart = project->isPixelSelectionEnabled();
    FFirstMoveDone = false;
    // Whole layers are moved only if there is neither a mask nor a floating selection at the
    // press. endDrag relies on this flag to decide whether the pixels go back into the layers.
    FIsLayerMoveMode = !FSelectionAvailableAtStart && floating == nullptr;
    // Pixels that already float start from their present offset. Otherwise liftPixels stores the
    // offset once there is something to move.
    if (floating != nullptr)
        FFDragStartFloatingSelectionOffset = floating->offset();
    // The layer is picked before the check below, because the click can change which layers have
    // to be modifiable.
    selectLayerUnderCursor(projectPos);
    if (!TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project))
        reset();
}

bool TMoveLayerTool::liftPixels()
{
    // The caller must have made sure that a project is active. The combined operation is opened
    // before anything is appended, so the mask backup, the lift and the start position end up in
    // one undo step.
    TProject& project = *getActiveProject();
    TOperationHistory* history = TOperationHistory::of(project);
    FFloatingSelectionActiveOnDragStart = ActiveFloatingSelection(project) != nullptr;
    if (history != nullptr)
        history->openCombinedOperation();
    if (!FFloatingSelectionActiveOnDragStart) {
        // The mask is backed up in full before the lift, so undo can return to the selection as it
        // was at the press.
        if (project.isPixelSelectionEnabled() && history != nullptr) {
            auto selectionStep = std::make_unique<TPixelSelectionOperation>(history, QString());
            selectionStep->storeFullBackup();
            history->append(std::move(selectionStep));
        }
        // With the copy key held the pixels are not cut out of the layers. The canvas beneath then
        // stays the same, which is why the lifted area is redrawn only after a cut.
        const bool cut = !IsKeyHeld(copyKey());
        if (auto lifted = TFloatingSelectionUtils::createFromSelection(project, cut, true)) {
            const TRectangle liftedArea = lifted->overallAffectedArea();
            if (history != nullptr)
                history->append(std::move(lifted));
            SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePixelSelectionChanged}));
            if (cut)
                drawingFramework().includeForViewUpdate(vumAll, liftedArea);
        }
    }
    TFloatingPixelDefinition* definition = ActiveFloatingSelection(project);
    // No floating selection exists after the attempt, so there is nothing to drag; the caller
    // resets the tool on false.
    if (definition == nullptr) {
        drawingFramework().processPendingViewUpdates();
        FFirstMoveDone = false;
        return false;
    }
    // This offset is the fixed base for the whole drag; moveStep adds the total distance from the
    // stroke start to it.
    FFDragStartFloatingSelectionOffset = definition->offset();
    if (TFloatingPixelsOverlay* overlay =
            TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId)) {
        overlay->setUp(definition->pixelDataRef());
        overlay->setPlainModeOffset(definition->offset());
    }
    // Has to be stored before moveStep sets the first new offset, otherwise undo would not know
    // the starting place.
    if (history != nullptr)
        history->append(TFloatingSelectionPositionStoreOperation::execute(project));
    drawingFramework().processPendingViewUpdates();
    return true;
}

void TMoveLayerTool::continueStroke(const TFloatPoint& projectPos)
{
    // Positions within one pixel are dropped, as the pixels move by whole pixels and a step would
    // change nothing.
    if (previousPosition().isEmpty() || SamePixel(previousPosition(), projectPos))
        return;
    moveStep(projectPos);
}

void TMoveLayerTool::moveStep(const TFloatPoint& position)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(position, false));
    TProject* project = getActiveProject();
    if (project == nullptr)
        return;
    // Remembered before liftPixels can create a floating selection, so the code below can tell
    // pixels that floated already from freshly lifted ones.
    const bool floatingAtEntry = ActiveFloatingSelection(*project) != nullptr;
    if (activeDrawAction() == cdaForeground) {
        TOperationHistory* history = TOperationHistory::of(*project);
        if (floatingAtEntry) {
            // FFirstMoveDone limits this to the first step of a drag; without it a held copy key
            // would stamp a copy at every step.
            if (IsKeyHeld(copyKey()) && !FFirstMoveDone) {
                // The copy stays where the pixels were; the floating pixels move on.
                if (history != nullptr)
                    history->openCombinedOperation();
                TRectangle placed = TRectangle::emptyRectangle();
                if (auto stamp = TFloatingSelectionUtils::placeToCanvas(*project, placed)) {
                    if (history != nullptr)
                        history->append(std::move(stamp));
                    drawingFramework().includeForViewUpdate(vumAll, placed);
                }
            }
        } else if (!liftPixels()) {
            reset();
            return;
        }
        if (TFloatingPixelDefinition* definition = ActiveFloatingSelection(*project)) {
            // Pixels that floated before this step need their start position recorded too, once,
            // on the step whose previous position is still the stroke start. Freshly lifted pixels
            // got theirs in liftPixels.
            if (floatingAtEntry && history != nullptr && SamePixel(previousPosition(), strokeStartPosition()))
                history->append(TFloatingSelectionPositionStoreOperation::execute(*project));
            // Taken before the offset changes, so that the place the pixels leave is redrawn along
            // with the new one.
            const TRectangle before = definition->projectArea();
            const TPoint moved = PixelsMoved(strokeStartPosition(), position);
            // The distance is counted from the stroke start, not from the last step. With a start
            // offset of 20, 10 and a move of 3, -2 the new offset is 23, 8.
            TPoint offset{FFDragStartFloatingSelectionOffset.x + moved.x,
                          FFDragStartFloatingSelectionOffset.y + moved.y};
            // While tiles are placed the free offset is snapped to the tile grid. Since each step
            // starts from the unsnapped sum, the snapping does not add up over the drag.
            if (const TTileMapEngine* engine = TTileMapEngine::of(*project))
                if (engine->updateMode() == tmumPlaceTiles)
                    offset = engine->getTilePixelPosFromFreePixelPos(offset);
            definition->setOffset(offset);
            if (TFloatingPixelsOverlay* overlay =
                    TFloatingPixelsOverlay::find(*project, TFloatingPixelsOverlay::ProjectFloatingSelectionId))
                overlay->setPlainModeOffset(offset);
            drawingFramework().includeForViewUpdate(vumAll, before);
            drawingFramework().includeForViewUpdate(vumAll, definition->projectArea());
            SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged}));
            FFirstMoveDone = true;
        }
    }
    // Looked up again because the lift above may have created it. With nothing floating, the info
    // events go out without an area.
    if (const TFloatingPixelDefinition* definition = ActiveFloatingSelection(*project)) {
        const TRectangle area = definition->projectArea();
        SendNow(std::make_unique<TObjectStartEndInfoEvent>(area.getTopLeft(), area.getBottomRight()));
        SendNow(std::make_unique<TObjectSizeInfoEvent>(area));
    } else {
        SendNow(std::make_unique<TObjectStartEndInfoEvent>());
        SendNow(std::make_unique<TObjectSizeInfoEvent>());
    }
    drawingFramework().processPendingViewUpdates();
}

void TMoveLayerTool::endStroke(const TFloatPoint& /*projectPos*/)
{
    endDrag();
}

void TMoveLayerTool::endDrag()
{
    TProject* project = getActiveProject();
    // Both endStroke and finish come here; without a draw action only the reset is left to do.
    if (project != nullptr && initialDrawAction() != cdaNone) {
        const bool layerMoveMode = FIsLayerMoveMode;
        if (FSelectionAvailableAtStart && ActiveFloatingSelection(*project) != nullptr)
            TFloatingSelectionUtils::applySelectionToProject(*project, false);
        // Pixels that were floating at the press, or were lifted through a mask, skip this and
        // stay afloat for the next drag.
        if (layerMoveMode && ActiveFloatingSelection(*project) != nullptr) {
            TFloatingSelectionUtils::fixate(*project, false, FSelectionAvailableAtStart);
            // The layers hold their pixels again: the drag is one undo step.
            if (TOperationHistory* history = TOperationHistory::of(*project))
                history->closeCombinedOperation();
        }
        SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged}));
        drawingFramework().processPendingViewUpdates();
    }
    // Comes last, because it clears the flags the steps above depend on.
    reset();
}
