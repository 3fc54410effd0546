/*
 * Clears a range of tile maps over the selected layers as one undoable step. The work goes layer
 * by layer and map by map: the cells are stored in a map-cell step, that step joins the combined
 * operation, and then the map is cleared and redrawn into pixels. Undo and redo later just run the
 * combined operation.
 */
#include "model/tilemap/clear_tile_maps_operation.h"

#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation.h"

TClearTileMapsOperation::TClearTileMapsOperation(TOperationHistory* operationHistory, const QString& caption,
                                                 TFrameLayerSelection layerSelection, int32_t firstMap,
                                                 int32_t lastMap)
    : TProcessedOperation(operationHistory, caption), FLayerSelection(layerSelection), FFirstMap(firstMap),
      FLastMap(lastMap), FCombinedOperation(std::make_unique<TCombinedOperation>(operationHistory, QString()))
{
}

bool TClearTileMapsOperation::apply()
{
    TProject* project = getProject();
    TTileMapEngine* engine = project != nullptr ? TTileMapEngine::of(*project) : nullptr;
    if (engine == nullptr)
        return false;
    const TProjectLayerList layers = project->layerStack()->getLayers(
        FLayerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    for (TProjectLayer* layer : layers) {
        for (int32_t m = FFirstMap; m <= FLastMap; ++m) {
            TTileMap* map = engine->getTileMap(layer->id(), m);
            if (map == nullptr)
                continue;
            // The cells must be stored while the map still holds them; after clear() nothing would
            // be left for undo to put back.
            auto step = std::make_unique<TTileMapOperation>(getOperationHistory(), QString(), layer->id(), m);
            if (!step->store(project->getSizeAsRectangle())) {
                // Nothing half done: the maps cleared so far come back.
                FCombinedOperation->undo();
                setStorageFailed(true);
                return false;
            }
            FCombinedOperation->addOperation(std::move(step));
            map->clear();
            engine->renderMap(layer->id(), m);
            // Map numbers are compared with frame numbers here: the backup is renewed only when
            // the map just redrawn belongs to the active frame of the active layer.
            if (m == project->getActiveFrameIndex() && layer == project->layerStack()->activeLayer())
                project->backupActiveFrameData();
        }
    }
    setContainsChanges(!FCombinedOperation->isEmpty());
    return true;
}
