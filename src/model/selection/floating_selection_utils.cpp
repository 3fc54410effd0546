/*
 * Works on the pixels or tile maps that a project has lifted out of its layers, from the lift
 * through moving to placing or cancelling. Placing and cutting each have a pixel route and a tile
 * map route; the choice depends on whether the lifted data holds tile maps and on the tile
 * engine's update mode. Both routes store an area's old content in an operation before they write
 * to it, and hand that operation back for the caller to append. The commands fixate, remove and
 * abort deal with the project's history themselves. The key handler at the end ties these together
 * and also moves the selection.
 */
#include "model/selection/floating_selection_utils.h"

#include <utility>
#include <vector>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes_compositing.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_pixels_overlay.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/processed_operation_ui_connector.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation.h"

namespace {

constexpr int32_t LockCloseTime = 5000;

// Folds a missing definition and an inactive one into null, so that callers need a single test
// before they use the pixel data.
TFloatingPixelDefinition* ActiveDefinition(const TProject& project)
{
    TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    return definition != nullptr && definition->isActive() ? definition : nullptr;
}

// Warns once per placement about skipped locked layers.
class TLockedLayerWarning
{
public:
    void layerSkipped()
    {
        if (!FShown)
            TFloatingSelectionUtils::notify(nkWarning,
                                            QStringLiteral("STRING_CONST.layerModification.warning.atLeastOneLayerLocked"),
                                            LockCloseTime);
        // Set even when no event queue took the notification. Each placement makes its own object,
        // so three locked layers in one placement give one warning and the next placement can warn
        // again.
        FShown = true;
    }

private:
    bool FShown = false;
};

} // namespace

// The kind has to be the number of a TNotificationKind value, as it is only cast. textKey is
// looked up through GetText, so pass a key and not a finished text. Without an event queue the
// notification is dropped.
void TFloatingSelectionUtils::notify(int32_t kind, const QString& textKey, int32_t closeTime)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TNotificationDisplayEvent>(static_cast<TNotificationKind>(kind),
                                                                   GetText(textKey), closeTime));
}

// True implies that the project has a tile map engine. placeTileMapsToCanvas and cutOffTileMaps
// rely on this when they dereference the engine without a test.
bool TFloatingSelectionUtils::isTilePlacement(const TProject& project)
{
    const TTileMapEngine* engine = TTileMapEngine::of(project);
    return engine != nullptr && engine->updateMode() == tmumPlaceTiles;
}

std::unique_ptr<TFloatingSelectionCreateOperation> TFloatingSelectionUtils::createFromSelection(TProject& project,
                                                                                                bool cut,
                                                                                                bool activateOverlay)
{
    auto step = TFloatingSelectionCreateOperation::execute(project, cut, activateOverlay);
    // A step that affected no area is destroyed here and reported as null, so that the caller does
    // not append an undo step with an empty area.
    if (!step || step->overallAffectedArea().isEmpty())
        return nullptr;
    return step;
}

std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::placeToCanvas(TProject& project,
                                                                           TRectangle& modifiedArea)
{
    TFloatingPixelDefinition* definition = ActiveDefinition(project);
    if (definition == nullptr)
        return nullptr;
    // Refuses only when all the lifted layers are locked. With at least one unlocked, the
    // placement goes on and the two routes skip the locked ones with a warning.
    if (project.layerStack()->isAllLayersLocked(definition->pixelData()->getLayerIds())) {
        notify(nkError, QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked"), LockCloseTime);
        return nullptr;
    }
    // Both conditions are needed: lifted tile maps are placed as plain pixels while the engine is
    // in another update mode.
    if (definition->pixelData()->containsTileMapData() && isTilePlacement(project))
        return placeTileMapsToCanvas(project, modifiedArea);
    return placePixelsToCanvas(project, modifiedArea);
}

// For each unlocked layer and each frame, copies the lifted planes into a scratch frame, works out
// which of its pixels to draw, stores the old target pixels and combines the scratch frame into
// the layer. Relies on placeToCanvas having found an active definition.
std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::placePixelsToCanvas(TProject& project,
                                                                                 TRectangle& modifiedArea)
{
    TFloatingPixelDefinition& definition = *ActiveDefinition(project);
    TFloatingPixelData& data = *definition.pixelData();
    TRectangle source = TRectangle::fromValues(0, 0, definition.size().x, definition.size().y);
    TRectangle target = definition.projectArea();
    // Trims both rectangles together so that they keep the same size. A 10 x 10 selection at (-3,
    // 0) ends with a target of 7 x 10 at (0, 0) and a source of 7 x 10 at (3, 0).
    target.clipAndDelta(source, project.getSizeAsRectangle());
    if (target.isEmpty() || source.isEmpty())
        return nullptr;
    // Cut to the source rectangle, so the shape's origin matches that of the scratch frame and of
    // the opaque mask.
    std::unique_ptr<TBooleanMap> shape = definition.selectionMap()->createCopy(source);
    TBooleanMap opaque;
    TFramePlanes scratch(false);
    // One scratch frame serves all layers and frames. These sizes are set up before any layer is
    // written, so a failure here leaves nothing to undo.
    if (!shape || !opaque.resize(source.width, source.height, false)
        || !scratch.setDimensions(data.enabledFramePlanes(), source.width, source.height, 1))
        return nullptr;

    TOperationHistory* history = TOperationHistory::of(project);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    auto pixels = std::make_unique<TMultiBitmapOperation>(history, QString());
    TLockedLayerWarning warning;
    TRectangle changed = TRectangle::emptyRectangle();
    bool failed = false;
    for (const auto& layer : data.layers()) {
        TProjectLayer* projectLayer = project.layerStack()->getLayerById(layer->layerId());
        if (projectLayer == nullptr || !projectLayer->hasFrames())
            continue;
        if (projectLayer->isEffectivelyLocked()) {
            warning.layerSkipped();
            continue;
        }
        TFramePlanes& targetPlanes = *projectLayer->framePlanes();
        const TFrameProviderRef& provider = layer->frameProvider();
        for (int32_t i = 1; i <= provider->getFrameCount() && !failed; ++i) {
            const int32_t p = data.getProjectFrameIndex(i);
            // Frames count from 1. A lifted frame whose project frame lies outside the project or
            // the layer's planes is skipped, so a layer with one frame takes only p = 1.
            if (p < 1 || p > project.getFrameCount() || p > targetPlanes.frameCount())
                continue;
            // The provider gives out the planes of its active frame, so this must come before
            // getFrame. It also moves the providers away from the project's active frame, which is
            // why both exits after the loop set the active frame again.
            provider->setActiveFrameIndex(i);
            provider->refresh();
            for (TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
                const TFrame* from = provider->getFrame(plane);
                TFrame* to = scratch.getFrame(plane, 1);
                if (from != nullptr && to != nullptr)
                    from->copyTo(to, source, 0, 0);
            }
            // Which pixels count as opaque depends on what the layer has: with an alpha plane,
            // level 0 is left out; without one, the transparent colour is left out; with neither
            // (-1), the whole rectangle is drawn.
            if (const TFrame* alpha = scratch.getFrame(fctAlpha, 1))
                alpha->fillMask(0, opaque);
            else if (layer->transparentColor() != -1)
                scratch.getFrame(fctIndexedColor, 1)->fillMask(layer->transparentColor(), opaque);
            else
                opaque.fill();
            // Limits the mask to the selection's shape. With a round selection, opaque pixels in
            // the corners of its rectangle are not drawn and the layer keeps its own there.
            opaque.logicAnd(0, 0, *shape);
            // Must come before combine, because it keeps the pixels that an undo puts back.
            if (!pixels->store(projectLayer->id(), p, target, project.layerStack()->enabledPlanes(), false)) {
                // The break leaves only the frame loop; the flag keeps the frame loops of the
                // remaining layers from starting.
                failed = true;
                break;
            }
            TFramePlanesCompositing(scratch).combine(1, opaque, targetPlanes, p, target.left, target.top);
            changed.include(target);
        }
    }
    // Takes back the frames combined so far, so that a failure halfway leaves no partly placed
    // selection. modifiedArea has not been touched at this point.
    if (failed) {
        pixels->undo();
        data.setActiveProjectFrameIndex(project.getActiveFrameIndex());
        return nullptr;
    }
    // When no layer took any pixels, the combined step is still returned, without an operation in
    // it.
    if (!pixels->isEmpty())
        combined->addOperation(std::move(pixels));
    if (!changed.isEmpty())
        modifiedArea.include(changed);
    data.setActiveProjectFrameIndex(project.getActiveFrameIndex());
    // Comes after the frames are written, as the active frame's backup is to be renewed from the
    // placed pixels.
    project.backupActiveFrameData(changed);
    project.clearModificationMap();
    return combined;
}

// Copies tile indexes cell by cell and then draws the pixels from the changed maps, so the lifted
// pixels themselves are not used. Relies on placeToCanvas having checked for an active definition
// and an engine.
std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::placeTileMapsToCanvas(TProject& project,
                                                                                   TRectangle& modifiedArea)
{
    TFloatingPixelDefinition& definition = *ActiveDefinition(project);
    TFloatingPixelData& data = *definition.pixelData();
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    TRectangle source = TRectangle::fromValues(0, 0, definition.size().x, definition.size().y);
    TRectangle target = definition.projectArea();
    target.clipAndDelta(source, project.getSizeAsRectangle());
    if (target.isEmpty())
        return nullptr;
    // From here on positions are in cells. On a grid of 16 x 16 tiles starting at the origin, a 32
    // x 16 selection at (48, 16) covers 2 x 1 cells from cell (3, 1), and its source is 2 x 1
    // cells from cell (0, 0).
    const TRectangle targetCells = engine.getTileArea(target);
    const TRectangle sourceCells = engine.getTileArea(source);
    TOperationHistory* history = TOperationHistory::of(project);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    TLockedLayerWarning warning;
    for (const auto& layer : data.layers()) {
        if (project.layerStack()->getLayerById(layer->layerId()) == nullptr)
            continue;
        if (project.layerStack()->isLayerEffectivelyLocked(layer->layerId())) {
            warning.layerSkipped();
            continue;
        }
        for (int32_t i = 1; i <= data.frameCount(); ++i) {
            const int32_t p = data.getProjectFrameIndex(i);
            TTileMap* map = engine.getTileMap(layer->layerId(), p);
            // The layer's tile maps are indexed directly by the frame number, which starts at 1.
            // Slot 0 is not read, and frame 3 needs a list of at least 4 entries.
            if (p < 1 || p > project.getFrameCount() || map == nullptr
                || i >= static_cast<int32_t>(layer->tileMaps().size()) || !layer->tileMaps()[static_cast<size_t>(i)])
                continue;
            auto step = std::make_unique<TTileMapOperation>(history, QString(), layer->layerId(), p);
            // A frame whose old tiles cannot be stored stays as it is, since a change to it could
            // not be undone. The other frames go on, unlike in the pixel route, where one failure
            // takes everything back.
            if (!step->store(target))
                continue;
            combined->addOperation(std::move(step));
            map->setData(targetCells.left, targetCells.top, *layer->tileMaps()[static_cast<size_t>(i)], sourceCells);
            // Has to follow setData, because the pixels are drawn from the map's new content.
            engine.renderMap(target, layer->layerId(), p);
        }
    }
    modifiedArea.include(target);
    return combined;
}

void TFloatingSelectionUtils::applySelectionToProject(TProject& project, bool overrideBackup)
{
    TFloatingPixelDefinition* definition = ActiveDefinition(project);
    if (definition == nullptr || definition->selectionMap() == nullptr || !IsValidPoint(definition->offset()))
        return;
    // With no pixel selection enabled, ensurePixelSelection makes an empty one and backs it up,
    // whatever overrideBackup says. An enabled one is not passed to it, because that would replace
    // its backup too.
    if (!project.isPixelSelectionEnabled())
        TPixelSelectionUtil::ensurePixelSelection(project, false);
    TBooleanMap* map = project.pixelSelection()->map();
    if (map == nullptr)
        return;
    // The shape may be smaller than the project's map, and without this the old selection outside
    // the shape would remain.
    map->clear();
    map->setValues(definition->offset().x, definition->offset().y, *definition->selectionMap());
    if (overrideBackup)
        project.pixelSelection()->backup();
}

void TFloatingSelectionUtils::fixate(TProject& project, bool startCombinedOperation, bool keepAsSelection)
{
    TFloatingPixelDefinition* definition = ActiveDefinition(project);
    if (definition == nullptr)
        return;
    // Refused before the step is executed, so the floating selection stays active and the user can
    // unlock a layer and try again.
    if (project.layerStack()->isAllLayersLocked(definition->pixelData()->getLayerIds())) {
        notify(nkError, QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked"), LockCloseTime);
        return;
    }
    // The step has already done its work when execute returns. The history only records it.
    std::unique_ptr<TFloatingSelectionFixateOperation> step =
        TFloatingSelectionFixateOperation::execute(project, keepAsSelection);
    if (!step)
        return;
    // append takes the step over, while without a history it stays in the local pointer. The plain
    // pointer serves the calls below in both cases.
    TFloatingSelectionFixateOperation* applied = step.get();
    TOperationHistory* history = TOperationHistory::of(project);
    const bool opened = history != nullptr && history->openCombinedOperation();
    if (history != nullptr)
        history->append(std::move(step));
    TProcessedOperationUiConnector::buildAndprocess(applied);
    if (TAppEventQueue* queue = AppEventQueue())
        applied->applyEvents(*queue, false);
    // Only a combined step that this call opened is closed, so one that was already open is left
    // to whoever opened it.
    if (opened && !startCombinedOperation)
        history->closeCombinedOperation();
}

void TFloatingSelectionUtils::remove(TProject& project, bool keepAsSelection)
{
    if (ActiveDefinition(project) == nullptr)
        return;
    // As in fixate, the removal is carried out at once and then recorded, so it can be undone like
    // an edit.
    std::unique_ptr<TFloatingSelectionRemoveOperation> step =
        TFloatingSelectionRemoveOperation::execute(project, keepAsSelection, true);
    if (!step)
        return;
    TFloatingSelectionRemoveOperation* applied = step.get();
    TOperationHistory* history = TOperationHistory::of(project);
    if (history != nullptr)
        history->append(std::move(step));
    if (TAppEventQueue* queue = AppEventQueue())
        applied->applyEvents(*queue, false);
}

// Cancels by going back in the history instead of adding a step. With the lift at position 6 of 8,
// the history is trimmed to 6, that step is undone, and trimming to 5 drops it so that it cannot
// be redone.
void TFloatingSelectionUtils::abort(TProject& project)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (ActiveDefinition(project) == nullptr || history == nullptr)
        return;
    // Positions count from 1, and 0 or less means that no such step was found. The paste step is
    // looked for only when the history holds no lift.
    int32_t position = history->findLastPosition(OperationClass<TFloatingSelectionCreateOperation>);
    if (position <= 0)
        position = history->findLastPosition(OperationClass<TPasteToFloatingSelectionOperation>);
    // A step beyond the current position has already been undone, so there is nothing left to take
    // back.
    if (position <= 0 || position > history->getPosition())
        return;
    history->trimTo(position);
    TProcessedOperationUiConnector connector(&project);
    history->undo(&connector);
    history->trimTo(position - 1);
}

// Works on the definition passed in, which need not be the project's own: the clipboard passes its
// copy of the pixels. Locked layers are not tested in either route, so the caller has to leave
// them out when it fills the definition.
std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::cutOff(TProject& project,
                                                                    const TFloatingPixelDefinition& definition,
                                                                    uint8_t alternativeFillColor)
{
    if (!definition.isActive())
        return nullptr;
    std::unique_ptr<TCombinedOperation> result;
    if (definition.pixelData()->containsTileMapData() && isTilePlacement(project))
        result = cutOffTileMaps(project, definition);
    else
        result = cutOffPixels(project, definition, alternativeFillColor);
    project.backupActiveFrameData(definition.projectArea());
    project.setUnsavedChanges(true);
    return result;
}

std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::cutOffPixels(TProject& project,
                                                                          const TFloatingPixelDefinition& definition,
                                                                          uint8_t alternativeFillColor)
{
    TOperationHistory* history = TOperationHistory::of(project);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    auto pixels = std::make_unique<TMultiBitmapOperation>(history, QString());
    const TFloatingPixelData& data = *definition.pixelData();
    TRectangle area = definition.projectArea();
    area.clip(project.getSizeAsRectangle());
    for (const auto& layer : data.layers()) {
        TProjectLayer* projectLayer = project.layerStack()->getLayerById(layer->layerId());
        if (projectLayer == nullptr || !projectLayer->hasFrames())
            continue;
        // A layer with transparent colour 5 is cleared to 5. One without (-1) gets the alternative
        // colour, which keeps a cut visible on an opaque layer.
        const int32_t fill =
            projectLayer->transparentColor() != -1 ? projectLayer->transparentColor() : alternativeFillColor;
        for (int32_t i = 1; i <= data.frameCount(); ++i) {
            const int32_t p = data.getProjectFrameIndex(i);
            if (p < 1 || p > projectLayer->framePlanes()->frameCount())
                continue;
            // A selection entirely outside the project has nothing to store, and this keeps it
            // from being treated as a failed store.
            if (!area.isEmpty()
                && !pixels->store(projectLayer->id(), p, area, project.layerStack()->enabledPlanes(), false)) {
                // Puts back the layers and frames cleared so far, so the pixel cut is done
                // completely or not at all.
                pixels->undo();
                return nullptr;
            }
            projectLayer->framePlanes()->clearFrame(p, *definition.selectionMap(), definition.offset(), fill);
        }
    }
    if (!pixels->isEmpty())
        combined->addOperation(std::move(pixels));
    return combined;
}

// Clears whole cells to tile index 0 and redraws them. The selection's shape is not consulted,
// only the cells that its rectangle covers.
std::unique_ptr<TCombinedOperation> TFloatingSelectionUtils::cutOffTileMaps(TProject& project,
                                                                            const TFloatingPixelDefinition& definition)
{
    TTileMapEngine& engine = *TTileMapEngine::of(project);
    TOperationHistory* history = TOperationHistory::of(project);
    auto combined = std::make_unique<TCombinedOperation>(history, QString());
    const TFloatingPixelData& data = *definition.pixelData();
    const TRectangle area = definition.projectArea();
    const TRectangle cells = engine.getTileArea(area);
    for (const auto& layer : data.layers()) {
        if (project.layerStack()->getLayerById(layer->layerId()) == nullptr)
            continue;
        for (int32_t i = 1; i <= data.frameCount(); ++i) {
            const int32_t p = data.getProjectFrameIndex(i);
            TTileMap* map = engine.getTileMap(layer->layerId(), p);
            if (p < 1 || p > project.getFrameCount() || map == nullptr)
                continue;
            auto step = std::make_unique<TTileMapOperation>(history, QString(), layer->layerId(), p);
            // A frame that cannot be stored keeps its tiles, so that no cut is left without an
            // undo.
            if (!step->store(area))
                continue;
            combined->addOperation(std::move(step));
            map->fill(cells, 0);
            engine.renderMap(area, layer->layerId(), p);
        }
    }
    return combined;
}

// The commands are tried in a fixed order (cancel, remove, finish, then the moves) and the first
// match ends the search. Without an active floating selection the key is reported as not handled.
bool TFloatingSelectionUtils::processKeyToggle(TProject& project, IFloatingSelectionKeyHost& host)
{
    TFloatingPixelDefinition* definition = ActiveDefinition(project);
    if (definition == nullptr)
        return false;
    // Sends the info events without an area, in contrast to those after a move, because no
    // floating object is left to describe.
    auto clearInfo = []() {
        if (TAppEventQueue* queue = AppEventQueue()) {
            queue->process(std::make_unique<TObjectSizeInfoEvent>());
            queue->process(std::make_unique<TObjectStartEndInfoEvent>());
        }
    };
    if (host.matches(QStringLiteral("shortCutCancelOperation"))) {
        // Pasted pixels came from outside the layers and are just removed, as a step that can be
        // undone. A lift is undone instead, which returns cut pixels to their layers.
        if (definition->createdByPaste())
            remove(project, false);
        else
            abort(project);
        clearInfo();
        return true;
    }
    if (host.matches(QStringLiteral("shortCutRemoveFloatingObject"))) {
        remove(project, false);
        clearInfo();
        return true;
    }
    if (host.matches(QStringLiteral("shortCutFinishOperation"))) {
        fixate(project, false, project.isPixelSelectionEnabled());
        clearInfo();
        return true;
    }
    const TTileMapEngine* engine = TTileMapEngine::of(project);
    const bool tiles = engine != nullptr && engine->updateMode() == tmumPlaceTiles;
    // In tile placement the small and the large step are both one tile. With 16 x 8 tiles both
    // commands for right move by 16 and both for down by 8; otherwise the steps are 1 and 10
    // pixels.
    const int32_t smallX = tiles ? engine->tileWidth() : 1;
    const int32_t smallY = tiles ? engine->tileHeight() : 1;
    const int32_t largeX = tiles ? engine->tileWidth() : 10;
    const int32_t largeY = tiles ? engine->tileHeight() : 10;
    struct TMove
    {
        const char* command;
        int32_t dx;
        int32_t dy;
    };
    const TMove moves[] = {
        {"shortCutMoveObjectRight", smallX, 0},      {"shortCutMoveObjectLeft", -smallX, 0},
        {"shortCutMoveObjectUp", 0, -smallY},        {"shortCutMoveObjectDown", 0, smallY},
        {"shortCutMoveObjectRight10px", largeX, 0},  {"shortCutMoveObjectLeft10px", -largeX, 0},
        {"shortCutMoveObjectUp10px", 0, -largeY},    {"shortCutMoveObjectDown10px", 0, largeY},
    };
    for (const TMove& move : moves) {
        if (!host.matches(QString::fromLatin1(move.command)))
            continue;
        // Records the position before setOffset changes it, so that an undo returns to the old
        // place.
        if (TOperationHistory* history = TOperationHistory::of(project))
            history->append(TFloatingSelectionPositionStoreOperation::execute(project));
        // The old area is reported before the move and the new one after it. Without the first,
        // the views would keep showing the pixels where they were.
        host.includeForViewUpdate(definition->projectArea());
        TPoint offset{definition->offset().x + move.dx, definition->offset().y + move.dy};
        // Brings a selection that lay off the grid back onto it: x = 20 with tiles 16 wide becomes
        // 36 and snaps to 32.
        if (tiles)
            offset = engine->getTilePixelPosFromFreePixelPos(offset);
        definition->setOffset(offset);
        // The overlay has an offset of its own, and the preview would stay behind if only the
        // definition moved.
        if (TFloatingPixelsOverlay* overlay =
                TFloatingPixelsOverlay::find(project, TFloatingPixelsOverlay::ProjectFloatingSelectionId))
            overlay->setPlainModeOffset(offset);
        host.includeForViewUpdate(definition->projectArea());
        host.processPendingViewUpdates();
        if (TAppEventQueue* queue = AppEventQueue()) {
            queue->process(std::make_unique<TObjectStartEndInfoEvent>(definition->projectArea()));
            queue->process(std::make_unique<TObjectSizeInfoEvent>(definition->projectArea()));
        }
        return true;
    }
    return false;
}

// One row buffer first holds colour indexes and is then turned in place into the 0 and 1 bytes
// that the map takes. A colorIndex outside 0 to 255 matches no pixel and so clears the rows.
void TPixelSelectionUtil::applyPixelsToSelection(const TFrame& frame, int32_t colorIndex, TBooleanMap& map)
{
    std::vector<uint8_t> row(static_cast<size_t>(frame.width()));
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, row.data(), frame.width());
        for (uint8_t& value : row)
            value = value == colorIndex ? 1 : 0;
        map.setAsBytes(0, y, frame.width(), row.data());
    }
}

// Discards any existing selection, so a caller that wants to keep one must test
// isPixelSelectionEnabled first, as applySelectionToProject does.
void TPixelSelectionUtil::ensurePixelSelection(TProject& project, bool fillIfEmpty)
{
    project.pixelSelection()->reset();
    project.enablePixelSelection(true);
    project.backupPixelSelection();
    TBooleanMap* map = project.pixelSelection()->map();
    // The backup made above holds the empty map, so a filled one needs a second backup.
    if (fillIfEmpty && map != nullptr && map->isEmpty()) {
        map->fill();
        project.backupPixelSelection();
    }
}
