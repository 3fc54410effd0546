/*
 * Carries out scrolls, flips and rotations as undo steps: each execute fills a step and runs its
 * redo, so the first run and a later redo share one path. Scrolls and whole-canvas steps keep no
 * pixels of their own and undo by the opposite transformation. Frame flips and rotations share a
 * base class that lifts the pixels into the floating selection, calls transformFloating of the
 * subclass and places the result, keeping the partial steps in one combined operation for undo. A
 * floating selection that is already active is only transformed in place.
 */
#include "model/selection/transform_operations.h"

#include <utility>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_mapping_utils.h"

namespace {

// Hands the queue one event for the whole set of elements; the queue takes ownership of it.
void PostUpdate(TAppEventQueue& queue, TUiUpdateElementsSet elements)
{
    queue.process(std::make_unique<TUiUpdateEvent>(elements));
}

// A scroll is undone by scrolling the other way, for example smLeft by smRight. A value outside
// the four cases comes back unchanged.
TFramePlanes::TScrollMode Opposite(TFramePlanes::TScrollMode mode)
{
    switch (mode) {
    case TFramePlanes::smLeft:
        return TFramePlanes::smRight;
    case TFramePlanes::smRight:
        return TFramePlanes::smLeft;
    case TFramePlanes::smUp:
        return TFramePlanes::smDown;
    case TFramePlanes::smDown:
        return TFramePlanes::smUp;
    }
    return mode;
}

} // namespace

// A turn and its inverse add up to 360 degrees: 90 + 270, or 180 + 180, which is why 180 is its
// own inverse.
TRotationMode InverseRotation(TRotationMode rotation)
{
    if (rotation == rm90)
        return rm270;
    if (rotation == rm270)
        return rm90;
    return rotation;
}

// --- Scroll ------------------------------------------------------------------------------------------------

TFrameScrollOperation::TFrameScrollOperation(TOperationHistory* operationHistory, TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

// Defined here because the header only declares TTileEngineOperation, and the unique_ptr member
// needs the complete type to delete it.
TFrameScrollOperation::~TFrameScrollOperation() = default;

std::unique_ptr<TFrameScrollOperation> TFrameScrollOperation::execute(TProject& project, const QStringList& layerIds,
                                                                      const std::vector<int32_t>& frameIndexes,
                                                                      TFramePlanes::TScrollMode mode,
                                                                      const TRectangle& area)
{
    auto step = std::make_unique<TFrameScrollOperation>(TOperationHistory::of(project), project);
    step->FLayerIds = layerIds;
    step->FFrameIndexes = frameIndexes;
    step->FMode = mode;
    step->FArea = area;
    // All fields must be set by now, as redo reads them.
    step->redo();
    return step;
}

void TFrameScrollOperation::scroll(TFramePlanes::TScrollMode mode)
{
    // Layers are kept by id and looked up at each run, so an id that no longer has a layer, or a
    // layer without frames, is skipped.
    for (const QString& id : FLayerIds)
        if (TProjectLayer* layer = FProject.layerStack()->getLayerById(id))
            if (layer->hasFrames())
                layer->framePlanes()->scroll(mode, FArea, FFrameIndexes);
}

bool TFrameScrollOperation::redo()
{
    // Once a tile operation exists, it stands in for the scroll in both directions. Scrolling as
    // well would move the pixels twice.
    if (FTileLibraryOperation)
        return FTileLibraryOperation->redo();
    scroll(FMode);
    const TTileMapEngine* engine = TTileMapEngine::of(FProject);
    // Runs after the scroll because it works from the changed canvas. With tile mapping or sync
    // mode off, no operation is made, and undo falls back to the opposite scroll.
    if (FProject.isTileMappingEnabled() && engine != nullptr && engine->syncModeEnabled())
        FTileLibraryOperation = TTileMappingUtils::updateFromCanvasChanges(FProject, FArea, FLayerIds, FFrameIndexes);
    return true;
}

bool TFrameScrollOperation::undo()
{
    if (FTileLibraryOperation)
        return FTileLibraryOperation->undo();
    scroll(Opposite(FMode));
    return true;
}

void TFrameScrollOperation::applyEvents(TAppEventQueue& queue, bool undo)
{
    // The tile operation posts its own events, since it may have touched more than the frame
    // pixels.
    if (FTileLibraryOperation)
        FTileLibraryOperation->applyEvents(queue, undo);
    else
        PostUpdate(queue, {ueActiveFramePixelDisplay});
}

// --- Frame flip and rotate ---------------------------------------------------------------------------------

TFrameTransformOperation::TFrameTransformOperation(TOperationHistory* operationHistory, TProject& project)
    : TProcessedOperation(operationHistory, QString()), FProject(project)
{
}

TFrameTransformOperation::~TFrameTransformOperation() = default;

// Works in two ways. An active floating selection is transformed and stays floating. Otherwise the
// selected pixels are lifted, transformed, placed and the floating selection removed, all within
// this call, with each part collected for undo.
bool TFrameTransformOperation::redo()
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    if (definition == nullptr)
        return true;
    // Noted at each redo, so that the next undo takes the same way.
    FFloatingSelectionInitiallyActive = definition->isActive();
    if (FFloatingSelectionInitiallyActive) {
        transformFloating(false);
        return true;
    }
    TOperationHistory* history = TOperationHistory::of(FProject);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    TTileMapEngine* engine = FProject.isTileMappingEnabled() ? TTileMapEngine::of(FProject) : nullptr;
    const TTileMapUpdateMode previousMode = engine != nullptr ? engine->updateMode() : tmumModifyTiles;
    // The tile engine works in this mode for the whole lift and placement; the user's mode is put
    // back at the end. An early return added in between would have to restore it too.
    if (engine != nullptr)
        engine->setUpdateMode(tmumModifyTiles);
    TRectangle modified = TRectangle::emptyRectangle();

    // The selection state of execute decides, also when it was switched off since.
    if (FPixelSelectionInitiallyActive && !FProject.isPixelSelectionEnabled())
        FProject.restorePixelSelection();
    // Lifting works from the pixel selection, so without one everything is selected for the moment
    // and the selection is reset right after the lift.
    if (!FPixelSelectionInitiallyActive)
        FProject.pixelSelection()->selectAll();
    combined->addOperation(TFloatingSelectionUtils::createFromSelection(FProject, true, false));
    definition->setEnabled(false);
    if (!FPixelSelectionInitiallyActive)
        FProject.pixelSelection()->reset();
    // Nothing was lifted if the definition is not active; the combined operation then holds just
    // the first step.
    if (definition->isActive()) {
        // The area is taken before and after the transformation, because a turn can change it: 10
        // by 4 pixels become 4 by 10, and neither area alone covers both.
        modified.include(definition->projectArea());
        transformFloating(false);
        modified.include(definition->projectArea());
        // The moved pixels are placed once: placing them twice would blend
        // partly transparent ones over themselves.
        combined->addOperation(TFloatingSelectionUtils::placeToCanvas(FProject, modified));
        // A selection that was on follows the moved pixels, and its change joins the combined step
        // so that undo brings the old one back.
        if (FPixelSelectionInitiallyActive) {
            TFloatingSelectionUtils::applySelectionToProject(FProject, false);
            auto selection = std::make_unique<TPixelSelectionOperation>(history, QString());
            selection->storeModification(modified, true);
            combined->addOperation(std::move(selection));
            FProject.pixelSelection()->backup(modified);
        }
        combined->addOperation(
            TFloatingSelectionRemoveOperation::execute(FProject, FPixelSelectionInitiallyActive, false));
    }
    if (engine != nullptr)
        engine->setUpdateMode(previousMode);
    FFinalOperation = std::move(combined);
    return true;
}

// Mirrors the way that redo took: a floating selection is turned back in place, otherwise the
// collected steps are undone.
bool TFrameTransformOperation::undo()
{
    if (FFloatingSelectionInitiallyActive) {
        transformFloating(true);
        return true;
    }
    if (FFinalOperation)
        FFinalOperation->undo();
    // The steps are dropped because redo lifts and places anew instead of replaying them.
    FFinalOperation.reset();
    if (TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject))
        definition->release();
    return true;
}

std::unique_ptr<TFrameFlipOperation> TFrameFlipOperation::execute(TProject& project, TFlipMode flipMode)
{
    auto step = std::make_unique<TFrameFlipOperation>(TOperationHistory::of(project), project);
    step->FFlipMode = flipMode;
    // Must be taken before redo, which itself selects everything and resets the selection.
    step->FPixelSelectionInitiallyActive = project.isPixelSelectionEnabled();
    step->redo();
    return step;
}

// A flip is its own inverse, so undo and redo make the same call and the parameter is not needed.
void TFrameFlipOperation::transformFloating(bool /*inverse*/)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    definition->flip(FFlipMode);
    if (TFloatingPixelsOverlay* overlay =
            TFloatingPixelsOverlay::find(FProject, TFloatingPixelsOverlay::ProjectFloatingSelectionId))
        overlay->markChanged();
}

void TFrameFlipOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    PostUpdate(queue, {ueActiveFramePixelDisplay, uePixelSelectionChanged, ueTileLibrary});
}

std::unique_ptr<TFrameRotateOperation> TFrameRotateOperation::execute(TProject& project, TRotationMode rotationMode)
{
    auto step = std::make_unique<TFrameRotateOperation>(TOperationHistory::of(project), project);
    step->FRotationMode = rotationMode;
    // Taken once: a redo must not depend on the selection state of its day.
    step->FPixelSelectionInitiallyActive = project.isPixelSelectionEnabled();
    step->redo();
    return step;
}

void TFrameRotateOperation::transformFloating(bool inverse)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(FProject);
    // Undoing an rm90 step therefore turns by rm270.
    definition->rotate(inverse ? InverseRotation(FRotationMode) : FRotationMode);
    if (TFloatingPixelsOverlay* overlay =
            TFloatingPixelsOverlay::find(FProject, TFloatingPixelsOverlay::ProjectFloatingSelectionId)) {
        // The turn can move the definition's offset, so the overlay gets the new one before it is
        // marked as changed.
        overlay->setPlainModeOffset(definition->offset());
        overlay->markChanged();
    }
}

// Unlike a flip, this also announces the canvas overlays, whose offset the rotation may have
// moved.
void TFrameRotateOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    PostUpdate(queue, {ueActiveFramePixelDisplay, ueCanvasOverlaysChanged, uePixelSelectionChanged, ueTileLibrary});
}

// --- Whole canvas ---------------------------------------------------------------------------------------------

TCanvasFlipOperation::TCanvasFlipOperation(TOperationHistory* operationHistory, TProject& project,
                                           TFlipMode flipMode)
    : TProcessedOperation(operationHistory, QString()), FProject(project), FFlipMode(flipMode)
{
}

std::unique_ptr<TCanvasFlipOperation> TCanvasFlipOperation::execute(TProject& project, TFlipMode flipMode)
{
    auto step = std::make_unique<TCanvasFlipOperation>(TOperationHistory::of(project), project, flipMode);
    step->redo();
    return step;
}

bool TCanvasFlipOperation::redo()
{
    FProject.flip(FFlipMode);
    return true;
}

// The same flip again restores the project, so no pixels need storing.
bool TCanvasFlipOperation::undo()
{
    FProject.flip(FFlipMode);
    return true;
}

void TCanvasFlipOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    PostUpdate(queue, {ueActiveFramePixelDisplay, uePixelSelectionChanged, ueTileLibrary});
}

TCanvasRotateOperation::TCanvasRotateOperation(TOperationHistory* operationHistory, TProject& project,
                                               TRotationMode rotationMode)
    : TProcessedOperation(operationHistory, QString()), FProject(project), FRotationMode(rotationMode)
{
}

std::unique_ptr<TCanvasRotateOperation> TCanvasRotateOperation::execute(TProject& project,
                                                                        TRotationMode rotationMode)
{
    auto step = std::make_unique<TCanvasRotateOperation>(TOperationHistory::of(project), project, rotationMode);
    step->redo();
    return step;
}

// Passes on whether the project could be rotated.
bool TCanvasRotateOperation::redo()
{
    return FProject.rotate(FRotationMode);
}

// Turns back by the inverse, for example by rm90 after rm270; nothing else is stored for undo.
bool TCanvasRotateOperation::undo()
{
    return FProject.rotate(InverseRotation(FRotationMode));
}

// Refreshes all project elements, where a canvas flip names just three.
void TCanvasRotateOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    PostUpdate(queue, {ueAllProjectElements});
}
