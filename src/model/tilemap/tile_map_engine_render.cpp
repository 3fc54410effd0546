// Rebuilding maps from the pixels, rendering maps into the pixels, the sync
// switch and the integrity check.

#include "core/progress.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_modification_recorder.h"

void TTileMapEngine::rebuildMap(const QString& layerId, int32_t mapIdx,
                                TTileMapModificationRecorder* tileMapModificationRecorder,
                                TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    if (layer == nullptr || !layer->hasFrames())
        return;
    TTileMap* map = getTileMap(id, mapIdx);
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (map == nullptr || colorFrame == nullptr)
        return;
    std::unique_ptr<TMapEntriesModification> entries;
    if (tileMapModificationRecorder != nullptr)
        entries = std::make_unique<TMapEntriesModification>(&FProject, id, mapIdx);
    TTile workTile(FTileWidth, FTileHeight, alphaFrame != nullptr);
    ITileLibrary& library = *FTileLibrary;
    const int32_t width = std::min(FMapWidth, map->width());
    const int32_t height = std::min(FMapHeight, map->height());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const TPoint position{x * FTileWidth, y * FTileHeight};
            const TTileReference before = *map->getTile(x, y);
            const TTile* current = library.getTile(before.tileIndex);
            if (current != nullptr && current->compareData(*colorFrame, alphaFrame, position, before.orientation))
                continue;
            TTileReference after = library.findMatchingTile(*colorFrame, alphaFrame, position);
            if (!after.isFound()) {
                workTile.setData(*colorFrame, alphaFrame, position);
                if (library.addTile(workTile)) {
                    after = TTileReference{static_cast<uint16_t>(library.getTileCount() - 1), {}};
                    if (tileLibraryModificationRecorder != nullptr)
                        tileLibraryModificationRecorder->add(std::make_unique<TTileAddition>(&FProject, workTile));
                } else {
                    after = TTileReference{};
                }
            }
            map->setTile(x, y, after);
            if (entries != nullptr && after != before)
                entries->addTileMapEntryChange(x, y, before, after);
        }
    }
    if (entries != nullptr && !entries->isEmpty())
        tileMapModificationRecorder->add(std::move(entries));
}

void TTileMapEngine::rebuildMaps(bool connectedProjects, TTileMapModificationRecorder* tileMapModificationRecorder,
                                 TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->rebuildMap(layer->id(), m, tileMapModificationRecorder, tileLibraryModificationRecorder);
    }
}

bool TTileMapEngine::enableSyncMode(bool enable, TTileMapModificationRecorder* tileMapModificationRecorder,
                                    TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    if (FSyncModeEnabled == enable || !isAllConnectedProjectsLoaded(true))
        return false;
    if (enable)
        rebuildMaps(true, tileMapModificationRecorder, tileLibraryModificationRecorder);
    for (TProject* project : getConnectedProjects())
        if (TTileMapEngine* engine = engineOf(project))
            engine->FSyncModeEnabled = enable;
    FSyncModeEnabled = enable;
    return true;
}

void TTileMapEngine::renderTile(int32_t x, int32_t y, const TTileMap& map, TFrame& colorFrame, TFrame* alphaFrame) const
{
    const TTileReference* reference = map.getTile(x, y);
    if (reference == nullptr)
        return;
    const TPoint position{x * FTileWidth, y * FTileHeight};
    if (const TTile* tile = FTileLibrary->getTile(reference->tileIndex))
        tile->placeData(colorFrame, alphaFrame, position, reference->orientation, nullptr);
    else if (const TTile* empty = FTileLibrary->getEmptyTile())
        empty->placeData(colorFrame, alphaFrame, position);
}

void TTileMapEngine::renderMap(const TRectangle& pixelArea, const QString& layerId, int32_t mapIdx)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    const TTileMap* map = getTileMap(id, mapIdx);
    if (pixelArea.isEmpty() || layer == nullptr || map == nullptr)
        return;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return;
    TRectangle cells = getTileArea(pixelArea);
    cells.clip(map->getSizeAsRectangle());
    for (int32_t y = cells.top; y <= cells.getBottom(); ++y)
        for (int32_t x = cells.left; x <= cells.getRight(); ++x)
            renderTile(x, y, *map, *colorFrame, alphaFrame);
}

void TTileMapEngine::renderMap(const QString& layerId, int32_t mapIdx)
{
    renderMap(FProject.getSizeAsRectangle(), layerId, mapIdx);
}

void TTileMapEngine::renderMap(const TTileIndexSet& tileIndexesToRender, const QString& layerId, int32_t mapIdx)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    const TTileMap* map = getTileMap(id, mapIdx);
    if (tileIndexesToRender.isEmpty() || layer == nullptr || map == nullptr)
        return;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return;
    for (int32_t y = 0; y < map->height(); ++y)
        for (int32_t x = 0; x < map->width(); ++x)
            if (tileIndexesToRender.contains(map->getTile(x, y)->tileIndex))
                renderTile(x, y, *map, *colorFrame, alphaFrame);
}

void TTileMapEngine::renderMaps(bool connectedProjects)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->renderMap(project->getSizeAsRectangle(), layer->id(), m);
    }
}

void TTileMapEngine::renderMaps(const TTileIndexSet& tileIndexesToRender, bool connectedProjects)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->renderMap(tileIndexesToRender, layer->id(), m);
    }
}

QString TTileMapEngine::checkIntegrity()
{
    const int32_t progress = TileMapEngineProgressId();
    ReportProgress(progress, 1);
    for (TProject* project : getConnectedProjects()) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames()) {
            for (int32_t m = 1; m <= project->getFrameCount(); ++m) {
                const TTileMap* map = engine->getTileMap(layer->id(), m);
                TFrame* colorFrame = nullptr;
                TFrame* alphaFrame = nullptr;
                getFrames(*layer, m, colorFrame, alphaFrame);
                if (map == nullptr || colorFrame == nullptr)
                    continue;
                for (int32_t y = 0; y < map->height(); ++y) {
                    for (int32_t x = 0; x < map->width(); ++x) {
                        const TTileReference reference = *map->getTile(x, y);
                        const TTile* tile = reference.tileIndex < FTileLibrary->getTileCount()
                                                ? FTileLibrary->getTile(reference.tileIndex)
                                                : nullptr;
                        const bool good =
                            tile != nullptr && tile->compareData(*colorFrame, alphaFrame,
                                                                 TPoint{x * FTileWidth, y * FTileHeight},
                                                                 reference.orientation);
                        if (good)
                            continue;
                        ReportProgress(progress, -1);
                        return GetTextFormatted(
                            QStringLiteral("STRING_CONST.tileMapping.error.integrityCheckFailed"),
                            {project->getFilenameShortLabel(fnlmProjectOnly), layer->caption(), QString::number(m),
                             QString::number(x) + QStringLiteral(":") + QString::number(y)});
                    }
                    if (FMapHeight > 0)
                        ReportProgress(progress, y * 100 / FMapHeight);
                }
            }
        }
    }
    ReportProgress(progress, -1);
    return QString();
}
