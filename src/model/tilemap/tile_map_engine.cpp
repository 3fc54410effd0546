/*
 * Keeps a project's tile maps in step with its layers, frames and canvas, and converts between
 * pixel and tile coordinates. Maps are held per layer id in FTileMapsPerLayer; entry 0 of a layer
 * belongs to no frame, so map n goes with frame n. initialize sets the tile and map sizes that
 * later calls for adding layers, backing up cells and computing areas rely on. Application events
 * arrive through a nested handler that filters them before processEvent reacts, and only while
 * tile mapping is enabled. The tile library is turned and mirrored together with the maps, because
 * cells carry no rotation.
 */
#include "model/tilemap/tile_map_engine.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/progress.h"
#include "core/settings.h"
#include "model/history/operation_history.h"
#include "model/history/operation_history_event.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_mapping_utils.h"

// --- Settings records ----------------------------------------------------------------------------

bool TExportSettings::equals(const TExportSettings& other) const
{
    // Compares the same fields that storeExportSettings writes and loadExportSettings reads. A new
    // field has to be added in all three places, or a change to it goes unnoticed or is lost.
    return tileLibraryFileType == other.tileLibraryFileType && oneImageFilePerTile == other.oneImageFilePerTile &&
           tileLibraryProjectUid == other.tileLibraryProjectUid && tileMapFileType == other.tileMapFileType &&
           limitTilesPerLineInLibrary == other.limitTilesPerLineInLibrary &&
           exportConnectedProjectMaps == other.exportConnectedProjectMaps &&
           destinationDirectory == other.destinationDirectory && baseFileName == other.baseFileName &&
           tileLibraryFileName == other.tileLibraryFileName && executePostProcessor == other.executePostProcessor &&
           postProcessorFile == other.postProcessorFile &&
           autoSaveTileLibraryOnProjectSave == other.autoSaveTileLibraryOnProjectSave;
}

bool TTileSetDisplaySettings::equals(const TTileSetDisplaySettings& other) const
{
    return useFixedTileColumns == other.useFixedTileColumns && markDuplicateTiles == other.markDuplicateTiles &&
           markEmptyTiles == other.markEmptyTiles;
}

int32_t TileMapEngineProgressId()
{
    // Created at the first call and kept from then on, so all engines report progress under one
    // id.
    static const int32_t id = CreateProgressId();
    return id;
}

// --- Event handler --------------------------------------------------------------------------------

class TTileMapEngine::TEventHandler : public TAppEventHandler
{
public:
    // The handler refers to the engine without owning it, so it must be removed from the queue
    // before the engine goes; the engine's destructor does that.
    explicit TEventHandler(TTileMapEngine& engine) : FTileMapEngine(engine) {}

    bool canProcess(const TAppEvent& event) override
    {
        TProject* own = &FTileMapEngine.FProject;
        // Of the project events only a settings change of the own project passes, since forwarding
        // settings is all processEvent does with them.
        if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event))
            return projectEvent->project() == own && projectEvent->elements().contains(peProjectSettingsChanged);
        // Undo coordination needs three moments only: an operation added, one about to be undone,
        // and one that has been redone. Other history events stop here.
        if (const auto* historyEvent = dynamic_cast<const TOperationHistoryEvent*>(&event)) {
            const TOperationEventType type = historyEvent->operationEventType();
            return historyEvent->project() == own &&
                   (type == oetAdded || type == oetBeforeUndo || type == oetRedone);
        }
        // Brush events are let through whatever the project; processEvent then narrows them down
        // to the current one.
        return dynamic_cast<const TBrushRedefinitionEvent*>(&event) != nullptr ||
               dynamic_cast<const TBrushModificationEvent*>(&event) != nullptr;
    }

    void process(TAppEvent& event) override { FTileMapEngine.processEvent(event); }

private:
    TTileMapEngine& FTileMapEngine;
};

void TTileMapEngine::processEvent(TAppEvent& event)
{
    // Checked for each event, so the handler can stay registered while tile mapping is switched
    // off.
    if (!FProject.isTileMappingEnabled())
        return;
    if (dynamic_cast<TProjectEvent*>(&event) != nullptr) {
        forwardProjectSettings();
        return;
    }
    if (auto* historyEvent = dynamic_cast<TOperationHistoryEvent*>(&event)) {
        coordinateUndo(*historyEvent);
        return;
    }
    if (auto* brushEvent = dynamic_cast<TBrushEvent*>(&event)) {
        // Every engine's handler accepts brush events, but only the engine of the current project
        // may act, or the brush would be matched against the tiles of another project.
        if (CurrentProject != &FProject || brushEvent->brush() == nullptr)
            return;
        // The brush gets its tile index before the overlay event goes out, so whoever handles that
        // event finds the brush up to date.
        TTileMappingUtils::updateBrushTileIndex(*brushEvent->brush(), FProject);
        if (TAppEventQueue* bus = AppEventQueue()) {
            bus->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueCanvasOverlaysChanged}));
            const TBitmapBrush& brush = *brushEvent->brush();
            // A brush that is not made of whole tiles cannot be placed as map cells. With 16 x 16
            // tiles a 20 x 16 brush leaves 20 % 16 = 4, so the engine switches to modifying tiles
            // and the edit options are refreshed.
            if (!areaMatchesTileArea(TRectangle::fromValues(0, 0, brush.width(), brush.height()))) {
                FUpdateMode = tmumModifyTiles;
                bus->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueTileMappingEditOptions}));
            }
        }
    }
}

// --- Life cycle ----------------------------------------------------------------------------------

TTileMapEngine::TTileMapEngine(TProject& project) : FProject(project), FTileLibrary(TTileLibrary::create())
{
    FConnectedMapProjects.setHostProject(&FProject);
    // Without an event queue the engine works without a handler, so it then follows no events by
    // itself.
    if (TAppEventQueue* bus = AppEventQueue())
        FEventHandler = bus->addHandler(std::make_unique<TEventHandler>(*this));
}

TTileMapEngine::~TTileMapEngine()
{
    // The queue may already be gone, or may not have existed at construction, so both pointers are
    // checked.
    if (TAppEventQueue* bus = AppEventQueue(); bus != nullptr && FEventHandler != nullptr)
        bus->removeHandler(FEventHandler);
}

TTileMapEngine* TTileMapEngine::of(const TProject& project)
{
    // Gives none when the project has no engine or one of another class; callers have to check the
    // result.
    return dynamic_cast<TTileMapEngine*>(project.tileMapEngine());
}

void TTileMapEngine::installFactory()
{
    // Projects get their engine through this factory, so the code that creates one needs only the
    // interface.
    SetTileMapEngineFactory([](TProject& project) { return std::make_unique<TTileMapEngine>(project); });
}

bool TTileMapEngine::initialize(int32_t mapWidth, int32_t mapHeight, int32_t tileWidth, int32_t tileHeight,
                                bool alphaEnabled)
{
    // Sizes must be set before the layer loop, since addTileMapsForLayer creates maps from
    // FMapWidth and FMapHeight. Layers that already have maps keep them untouched, so a fresh
    // start needs removeAllMaps first.
    FTileLibrary->initialize(tileWidth, tileHeight, alphaEnabled);
    FTileWidth = tileWidth;
    FTileHeight = tileHeight;
    FMapWidth = mapWidth;
    FMapHeight = mapHeight;
    // Starting from a new grid drops earlier grid settings; its spacing then follows the tile
    // size, so that grid lines fall on tile borders.
    FGrid = TGrid();
    FGrid.setWidth(tileWidth);
    FGrid.setHeight(tileHeight);
    for (TProjectLayer* layer : layersWithFrames())
        if (!addTileMapsForLayer(layer->id()))
            return false;
    FConnectedMapProjects.setHostProject(&FProject);
    FConnectedMapProjects.reset();
    return true;
}

void TTileMapEngine::setTileLibrary(std::shared_ptr<ITileLibrary> tileLibrary)
{
    // None is ignored, so this call cannot leave the engine without a library.
    if (tileLibrary)
        FTileLibrary = std::move(tileLibrary);
}

// --- Maps per layer -------------------------------------------------------------------------------

std::vector<TProjectLayer*> TTileMapEngine::layersWithFrames() const
{
    // The pointers belong to the layer stack: use the list at once and do not keep it. Inserting,
    // deleting, copying, moving and cropping maps go through it, while rotate, flip and setMapSize
    // walk every stored entry instead.
    std::vector<TProjectLayer*> layers;
    for (TProjectLayer* layer : FProject.layerStack()->layers())
        if (layer->hasFrames())
            layers.push_back(layer);
    return layers;
}

int32_t TTileMapEngine::lastMapIndexOf(const TProjectLayer& layer) const
{
    // A layer with a single map instance ends at 1 however many frames there are. The minimum
    // gives 0 for a project without frames, so a loop from 1 to the result does not run.
    const TTileMapLayer* maps = getTileMapsOfLayer(layer.id());
    if (maps != nullptr && maps->isSingleMapInstance())
        return std::min(1, FProject.getFrameCount());
    return FProject.getFrameCount();
}

QString TTileMapEngine::determineLayerId(const QString& layerIdOrEmptyForActiveLayer) const
{
    // An empty id means the active layer; without an active layer the result stays empty.
    if (!layerIdOrEmptyForActiveLayer.isEmpty())
        return layerIdOrEmptyForActiveLayer;
    const TProjectLayer* active = FProject.layerStack()->activeLayer();
    return active != nullptr ? active->id() : QString();
}

TTileMapLayer* TTileMapEngine::getTileMapsOfLayer(const QString& layerId) const
{
    return FTileMapsPerLayer.getValue(determineLayerId(layerId));
}

TTileMap* TTileMapEngine::getTileMap(const QString& layerId, int32_t idx) const
{
    const TTileMapLayer* maps = getTileMapsOfLayer(layerId);
    // Entry 0 is refused because it belongs to no frame: with a count of 5, indexes 1 to 4 are
    // accepted.
    if (maps == nullptr || idx < 1 || idx >= maps->getCount())
        return nullptr;
    return maps->getMap(idx);
}

bool TTileMapEngine::addTileMapsForLayer(const QString& layerId)
{
    const QString id = determineLayerId(layerId);
    // Existing maps are kept and count as success, so the call can be repeated.
    if (FTileMapsPerLayer.getValue(id) != nullptr)
        return true;
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    // An id that the layer stack does not know is treated as a layer with one map per frame.
    const bool single = layer != nullptr && layer->layerType() == TProjectLayer::ltSingleFrame;
    FTileMapsPerLayer.putValue(id, std::make_unique<TTileMapLayer>(FMapWidth, FMapHeight, single));
    // One map more than there are frames, for entry 0. On failure the new entry is erased;
    // otherwise a later call would find it and report the layer as ready.
    if (!setLayerTileMapCount(id, FProject.getFrameCount() + 1)) {
        FTileMapsPerLayer.erase(id);
        return false;
    }
    return true;
}

bool TTileMapEngine::setLayerTileMapCount(const QString& layerId, int32_t tileMapCount)
{
    // An empty id means all layers here, not the active one as in determineLayerId. A layer
    // without maps counts as success, since there is nothing to size.
    if (!layerId.isEmpty()) {
        TTileMapLayer* maps = FTileMapsPerLayer.getValue(layerId);
        return maps == nullptr || maps->setMapCount(tileMapCount);
    }
    for (TProjectLayer* layer : FProject.layerStack()->layers()) {
        TTileMapLayer* maps = FTileMapsPerLayer.getValue(layer->id());
        if (maps != nullptr && !maps->setMapCount(tileMapCount))
            return false;
    }
    return true;
}

bool TTileMapEngine::duplicateLayer(const QString& sourceLayerId, const QString& destLayerId)
{
    // The pointer stays valid while the second layer is added, because the table owns each map set
    // through a unique_ptr and the object itself does not move.
    const TTileMapLayer* source = getTileMapsOfLayer(sourceLayerId);
    if (source == nullptr || !addTileMapsForLayer(destLayerId))
        return false;
    FTileMapsPerLayer.getValue(destLayerId)->assign(*source);
    return true;
}

void TTileMapEngine::removeMapsOfLayer(const QString& layerId)
{
    FTileMapsPerLayer.erase(determineLayerId(layerId));
}

void TTileMapEngine::removeAllMaps()
{
    FTileMapsPerLayer.clear();
}

void TTileMapEngine::copyTileMapsOfLayer(const QString& fromLayerId, const QString& toLayerId)
{
    const TTileMapLayer* source = getTileMapsOfLayer(fromLayerId);
    TTileMapLayer* destination = getTileMapsOfLayer(toLayerId);
    // Unlike duplicateLayer, this creates no maps: both layers must already have them, otherwise
    // nothing is copied.
    if (source != nullptr && destination != nullptr && source != destination)
        destination->assign(*source);
}

void TTileMapEngine::getFrames(const TProjectLayer& layer, int32_t mapIdx, TFrame*& colorFrame, TFrame*& alphaFrame)
{
    // Both results are cleared first, so they are none on every early return. The alpha frame also
    // stays none when the layer has no alpha plane.
    colorFrame = nullptr;
    alphaFrame = nullptr;
    const TFramePlanes* planes = layer.framePlanes();
    if (planes == nullptr || mapIdx < 1 || mapIdx > planes->getFrameCount())
        return;
    colorFrame = planes->getFrame(fctIndexedColor, mapIdx);
    if (planes->contains(fctAlpha))
        alphaFrame = planes->getFrame(fctAlpha, mapIdx);
}

std::unique_ptr<TTileMap> TTileMapEngine::createRearrangedTileMap(const QString& layerId, int32_t mapIdx,
                                                                  const TTileIndexRemapTable* indexMap) const
{
    const TTileMap* map = getTileMap(layerId, mapIdx);
    if (map == nullptr)
        return nullptr;
    // Only the copy is rewritten and the layer's own map stays as it is, so no recorder is passed.
    std::unique_ptr<TTileMap> copy = map->clone();
    if (indexMap != nullptr)
        copy->relocateTileIndexes(*indexMap, nullptr);
    return copy;
}

void TTileMapEngine::applyMap(const QString& layerId, int32_t mapIdx, int32_t x, int32_t y, const TTileMap& map)
{
    // setData clips the map, so a position partly outside, or negative, is allowed.
    if (TTileMap* target = getTileMap(layerId, mapIdx))
        target->setData(x, y, map);
}

// --- Maps following frames and canvas ---------------------------------------------------------------

bool TTileMapEngine::insertMap(int32_t indexToInsertBefore, bool copyPrevious)
{
    // Remembers the layers that have received the new map, so a failure rolls back just those and
    // not layers that had none or were not reached.
    std::vector<TTileMapLayer*> done;
    for (TProjectLayer* layer : layersWithFrames()) {
        TTileMapLayer* maps = FTileMapsPerLayer.getValue(layer->id());
        if (maps == nullptr)
            continue;
        if (!maps->insertMap(indexToInsertBefore, copyPrevious)) {
            // Frames and maps stay in step: the maps inserted so far go again.
            for (TTileMapLayer* earlier : done)
                earlier->deleteMap(indexToInsertBefore);
            return false;
        }
        done.push_back(maps);
    }
    return true;
}

bool TTileMapEngine::insertMaps(int32_t indexToInsertBefore, int32_t numberOfMapsToInsert, bool copyPrevious)
{
    // When round i fails, insertMap has already taken back its own partial work, so only the i
    // complete rounds remain to be deleted. If the third of three fails, i is 2 and two maps go
    // again.
    for (int32_t i = 0; i < numberOfMapsToInsert; ++i) {
        if (!insertMap(indexToInsertBefore, copyPrevious)) {
            deleteMaps(indexToInsertBefore, i);
            return false;
        }
    }
    return true;
}

void TTileMapEngine::deleteMap(int32_t idx)
{
    // idx is compared with each layer's own count, so a layer that has no map there is passed
    // over.
    for (TProjectLayer* layer : layersWithFrames())
        if (TTileMapLayer* maps = FTileMapsPerLayer.getValue(layer->id()); maps != nullptr && idx < maps->getCount())
            maps->deleteMap(idx);
}

void TTileMapEngine::deleteMaps(int32_t mapIndexToRemoveFrom, int32_t numberOfMapsToRemove)
{
    // The same index is used each time because later maps move up: removing 3 maps from index 4
    // takes out the former 4, 5 and 6.
    for (int32_t i = 0; i < numberOfMapsToRemove; ++i)
        deleteMap(mapIndexToRemoveFrom);
}

void TTileMapEngine::copyMaps(int32_t fromIndex, int32_t toIndex)
{
    for (TProjectLayer* layer : layersWithFrames()) {
        // getTileMap gives none for entry 0 and for indexes past the end, in which case the layer
        // keeps its maps unchanged.
        const TTileMap* source = getTileMap(layer->id(), fromIndex);
        TTileMap* destination = getTileMap(layer->id(), toIndex);
        if (source != nullptr && destination != nullptr && source != destination)
            destination->assign(source);
    }
}

void TTileMapEngine::moveMaps(const TItemMovement& movement, bool reverse)
{
    for (TProjectLayer* layer : layersWithFrames())
        if (TTileMapLayer* maps = FTileMapsPerLayer.getValue(layer->id()))
            maps->moveMaps(movement, reverse);
}

void TTileMapEngine::cropMaps(const TRectangle& tileArea)
{
    // tileArea counts cells, not pixels. The new size is stored as well, so that maps made for
    // layers added later match the cropped ones.
    FMapWidth = tileArea.width;
    FMapHeight = tileArea.height;
    for (TProjectLayer* layer : layersWithFrames()) {
        TTileMapLayer* maps = FTileMapsPerLayer.getValue(layer->id());
        if (maps == nullptr)
            continue;
        maps->cropMaps(tileArea);
        // Starts at 1 because entry 0 belongs to no frame, and runs after the crop so that
        // rebuilding works on maps of the new size.
        for (int32_t m = 1; m <= FProject.getFrameCount(); ++m)
            rebuildMap(layer->id(), m, nullptr, nullptr);
    }
}

void TTileMapEngine::setMapSize(int32_t width, int32_t height)
{
    // Stored for maps still to be created; the loop then brings all existing ones to the same
    // size.
    FMapWidth = width;
    FMapHeight = height;
    for (auto& [id, maps] : FTileMapsPerLayer)
        maps->setMapSize(width, height);
}

// An empty layerId sets all layers. With 4 frames each layer is asked to hold 5 maps.
void TTileMapEngine::setMapCount(int32_t mapCount, const QString& layerId)
{
    // The project counts frames; a layer holds one map more (entry 0).
    setLayerTileMapCount(layerId, mapCount + 1);
}

void TTileMapEngine::clearMapContents()
{
    for (auto& [id, maps] : FTileMapsPerLayer)
        maps->clearMapContents();
}

void TTileMapEngine::rotate(TRotationMode rotation)
{
    for (auto& [id, maps] : FTileMapsPerLayer)
        maps->rotateMaps(rotation);
    // A half turn keeps every size. A quarter turn makes a 40 x 30 map of 16 x 8 tiles into a 30 x
    // 40 map of 8 x 16 tiles, so 640 x 240 pixels become 240 x 640.
    if (rotation == rm90 || rotation == rm270) {
        std::swap(FMapWidth, FMapHeight);
        // Turned tiles of another shape keep showing the same pixels only with
        // the tile size turned too.
        std::swap(FTileWidth, FTileHeight);
        FGrid.setWidth(FTileWidth);
        FGrid.setHeight(FTileHeight);
    }
    // Turning the maps only moves cells, and a cell can express mirroring but no rotation, so the
    // tiles themselves must be turned too.
    FTileLibrary->rotateTiles(rotation);
}

void TTileMapEngine::flip(TFlipMode flipMode)
{
    for (auto& [id, maps] : FTileMapsPerLayer)
        maps->flipMaps(flipMode);
    // Flipping the maps leaves the mirror flags of the cells alone, so the picture is mirrored
    // only once the tiles are flipped as well.
    FTileLibrary->flipTiles(flipMode);
}

void TTileMapEngine::alphaStateChanged(bool alphaEnabled)
{
    // Nothing to convert when the library is already in that state, so repeated calls change
    // nothing.
    if (FTileLibrary->getIsAlphaEnabled() == alphaEnabled)
        return;
    FTileLibrary->enableAlpha(alphaEnabled, FTileLibrary->getBackgroundColor(),
                              FProject.projectSettings()->channels().alphaBits);
}

void TTileMapEngine::forwardWindowLayoutName(const QString& name)
{
    for (TTileMapEngine* other : otherConnectedEngines()) {
        // Projects that already have the name are passed over, so they are not marked as having
        // unsaved changes for nothing.
        if (other->FProject.windowLayoutName() == name)
            continue;
        other->FProject.setWindowLayoutName(name);
        other->FProject.setUnsavedChanges(true);
    }
}

// --- Backup map ------------------------------------------------------------------------------------

void TTileMapEngine::prepareBackupMap()
{
    // Resizing clears the backup, so it happens only when the map size has changed; cells saved
    // earlier are otherwise kept.
    if (FBackupMap.width() != FMapWidth || FBackupMap.height() != FMapHeight)
        FBackupMap.resize(FMapWidth, FMapHeight);
}

void TTileMapEngine::backupMapArea(const TProjectLayer& layer, int32_t frameIndex, const TRectangle& pixelArea)
{
    prepareBackupMap();
    const TTileMap* map = getTileMap(layer.id(), frameIndex);
    if (map == nullptr || map->width() != FBackupMap.width() || map->height() != FBackupMap.height())
        return;
    // The pixel area is widened to all cells it touches. Cells outside it keep whatever an earlier
    // backup left there, so only cells inside the saved area may be restored.
    map->copyTo(FBackupMap, getTileArea(pixelArea));
}

void TTileMapEngine::restoreMapCells(const TProjectLayer& layer, int32_t frameIndex, int32_t firstColumn,
                                     int32_t firstRow, int32_t lastColumn, int32_t lastRow)
{
    // The backup does not remember where it came from: layer and frame must be the same as in the
    // preceding backupMapArea call, or cells of another map are written.
    TTileMap* map = getTileMap(layer.id(), frameIndex);
    if (map == nullptr || map->width() != FBackupMap.width() || map->height() != FBackupMap.height())
        return;
    FBackupMap.copyTo(*map, TRectangle::fromDots(firstColumn, firstRow, lastColumn, lastRow));
}

// --- Geometry ----------------------------------------------------------------------------------------

TRectangle TTileMapEngine::getTileArea(const TRectangle& pixelArea) const
{
    const int32_t tw = FTileWidth;
    const int32_t th = FTileHeight;
    // Without a tile size the divisions below would divide by zero, so the area is empty.
    if (tw <= 0 || th <= 0)
        return TRectangle::emptyRectangle();
    // The width counts every column touched, even partly. With 16-pixel tiles, left 20 and width
    // 30 give column 20 / 16 = 1 and (4 + 30 + 15) / 16 = 3 columns: pixels 20 to 49 lie in
    // columns 1 to 3.
    return TRectangle::fromValues(pixelArea.left / tw, pixelArea.top / th,
                                  (pixelArea.left % tw + pixelArea.width + tw - 1) / tw,
                                  (pixelArea.top % th + pixelArea.height + th - 1) / th);
}

TRectangle TTileMapEngine::getPixelArea(const TRectangle& tileArea) const
{
    return TRectangle::fromValues(tileArea.left * FTileWidth, tileArea.top * FTileHeight, tileArea.width * FTileWidth,
                                  tileArea.height * FTileHeight);
}

TRectangle TTileMapEngine::getTilePixelAreaFromFreePixelArea(const TRectangle& pixelArea) const
{
    // Going to cells and back widens the area to tile borders: with 16-pixel tiles, pixels 20 to
    // 49 become 16 to 63.
    return getPixelArea(getTileArea(pixelArea));
}

TPoint TTileMapEngine::getTilePos(const TPoint& pixelPos) const
{
    if (FTileWidth <= 0 || FTileHeight <= 0)
        return TPoint{0, 0};
    return TPoint{pixelPos.x / FTileWidth, pixelPos.y / FTileHeight};
}

TPoint TTileMapEngine::getTilePixelPosFromFreePixelPos(const TPoint& pixelPos) const
{
    // The division drops the offset inside the tile, so the result is the tile's top-left pixel:
    // with 16 x 16 tiles, (37, 5) is in cell (2, 0) and gives (32, 0).
    const TPoint cell = getTilePos(pixelPos);
    return TPoint{cell.x * FTileWidth, cell.y * FTileHeight};
}

bool TTileMapEngine::areaMatchesTileArea(const TRectangle& rectangle) const
{
    if (FTileWidth <= 0 || FTileHeight <= 0)
        return false;
    // Position and size must both fall on tile borders: with 16 x 16 tiles a 32 x 16 area at (16,
    // 0) matches, the same area at (8, 0) does not. A size of zero passes the test.
    return rectangle.width % FTileWidth == 0 && rectangle.height % FTileHeight == 0 &&
           rectangle.left % FTileWidth == 0 && rectangle.top % FTileHeight == 0;
}

// --- Settings persistence ------------------------------------------------------------------------------

void TTileMapEngine::storeExportSettings(TPropertyContainerFacade& facade, const QString& section) const
{
    // The key strings are the link to loadExportSettings: a key changed on one side only means the
    // stored value is no longer found.
    const TExportSettings& s = FExportSettings;
    facade.WriteString(section, QStringLiteral("tileLibraryFileType"), s.tileLibraryFileType);
    facade.WriteBool(section, QStringLiteral("oneImageFilePerTile"), s.oneImageFilePerTile);
    facade.WriteString(section, QStringLiteral("tileLibraryProjectUid"), s.tileLibraryProjectUid);
    facade.WriteString(section, QStringLiteral("tileMapFileType"), s.tileMapFileType);
    facade.WriteInteger(section, QStringLiteral("limitTilesPerLineInLibrary"), s.limitTilesPerLineInLibrary);
    facade.WriteBool(section, QStringLiteral("exportConnectedProjectMaps"), s.exportConnectedProjectMaps);
    facade.WriteString(section, QStringLiteral("destinationDirectory"), s.destinationDirectory);
    facade.WriteString(section, QStringLiteral("baseFileName"), s.baseFileName);
    facade.WriteString(section, QStringLiteral("tileLibraryFileName"), s.tileLibraryFileName);
    facade.WriteBool(section, QStringLiteral("autoSaveTileLibraryOnProjectSave"), s.autoSaveTileLibraryOnProjectSave);
    facade.WriteBool(section, QStringLiteral("executePostProcessor"), s.executePostProcessor);
    facade.WriteString(section, QStringLiteral("postProcessorFile"), s.postProcessorFile);
}

void TTileMapEngine::loadExportSettings(TPropertyContainerFacade& facade, const QString& section)
{
    TExportSettings& s = FExportSettings;
    // Current values are handed over as defaults, so a setting missing from the section keeps what
    // it had.
    s.tileLibraryFileType = facade.ReadString(section, QStringLiteral("tileLibraryFileType"), s.tileLibraryFileType);
    s.oneImageFilePerTile = facade.ReadBool(section, QStringLiteral("oneImageFilePerTile"), s.oneImageFilePerTile);
    s.tileLibraryProjectUid =
        facade.ReadString(section, QStringLiteral("tileLibraryProjectUid"), s.tileLibraryProjectUid);
    s.tileMapFileType = facade.ReadString(section, QStringLiteral("tileMapFileType"), s.tileMapFileType);
    s.limitTilesPerLineInLibrary =
        facade.ReadInteger(section, QStringLiteral("limitTilesPerLineInLibrary"), s.limitTilesPerLineInLibrary);
    s.exportConnectedProjectMaps =
        facade.ReadBool(section, QStringLiteral("exportConnectedProjectMaps"), s.exportConnectedProjectMaps);
    s.destinationDirectory = facade.ReadString(section, QStringLiteral("destinationDirectory"), s.destinationDirectory);
    s.baseFileName = facade.ReadString(section, QStringLiteral("baseFileName"), s.baseFileName);
    s.tileLibraryFileName = facade.ReadString(section, QStringLiteral("tileLibraryFileName"), s.tileLibraryFileName);
    s.autoSaveTileLibraryOnProjectSave = facade.ReadBool(section, QStringLiteral("autoSaveTileLibraryOnProjectSave"),
                                                         s.autoSaveTileLibraryOnProjectSave);
    s.executePostProcessor = facade.ReadBool(section, QStringLiteral("executePostProcessor"), s.executePostProcessor);
    s.postProcessorFile = facade.ReadString(section, QStringLiteral("postProcessorFile"), s.postProcessorFile);
    // A limit of -1 is replaced by 40, whether it was read or already in the record; other values,
    // 0 included, are kept as they are.
    if (s.limitTilesPerLineInLibrary == -1)
        s.limitTilesPerLineInLibrary = 40;
}

void TTileMapEngine::storeTilesSetDisplaySettings(TPropertyContainerFacade& facade, const QString& section) const
{
    // Keys must match those in loadTileSetDisplaySettings.
    facade.WriteBool(section, QStringLiteral("useFixedTileColumns"), FTileSetDisplaySettings.useFixedTileColumns);
    facade.WriteBool(section, QStringLiteral("markDuplicateTiles"), FTileSetDisplaySettings.markDuplicateTiles);
    facade.WriteBool(section, QStringLiteral("markEmptyTiles"), FTileSetDisplaySettings.markEmptyTiles);
}

void TTileMapEngine::loadTileSetDisplaySettings(TPropertyContainerFacade& facade, const QString& section)
{
    TTileSetDisplaySettings& s = FTileSetDisplaySettings;
    // As with the export settings, the current value is the default for a missing key, so reading
    // an empty section changes nothing.
    s.useFixedTileColumns = facade.ReadBool(section, QStringLiteral("useFixedTileColumns"), s.useFixedTileColumns);
    s.markDuplicateTiles = facade.ReadBool(section, QStringLiteral("markDuplicateTiles"), s.markDuplicateTiles);
    s.markEmptyTiles = facade.ReadBool(section, QStringLiteral("markEmptyTiles"), s.markEmptyTiles);
}
