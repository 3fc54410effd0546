#pragma once

// TTileMapEngine: a tile-map project's view of tile mapping. One tile library
// shared by every layer (and, through connected projects, by other open
// projects), one TTileMapLayer of maps per layer with frames, the tile and map
// sizes, the edit modes that decide how pixel edits become tile edits, and the
// tile-set display and export settings.
//
// Maps are addressed by layer identifier (empty: the active layer) and map
// index = frame number; a layer's maps hold frame count + 1 entries, entry 0
// belonging to no frame. Pixel and cell coordinates are 0-based.
//
// The engine's operations live in several sources: the state, the map
// bookkeeping and the geometry here; propagation of pixel edits, rebuilding
// and rendering, library edits, connected projects and export in the
// tile_map_engine_*.cpp files.

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/boolean_map.h"
#include "base/hash_map.h"
#include "base/item_movement.h"
#include "base/rectangle.h"
#include "core/file_utils.h"
#include "core/ui_events.h"
#include "model/image/snap_grid.h"
#include "model/project/i_tile_map_engine.h"
#include "model/tilemap/connected_map_projects.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_layer.h"

class TAppEventHandler;
class TFrame;
class TProject;
class TProjectLayer;
class TPropertyContainerFacade;
class TTileLibraryModificationRecorder;
class TTileMapModificationRecorder;
class TMapEntriesModification;

enum TTileMapUpdateMode : int32_t { tmumPlaceTiles, tmumModifyTiles, tmumResynchronize };
enum TNewTilesEditMode : int32_t { ntemCreateTiles, ntemMergeNewTiles, ntemReuseMatching };
enum TExistingTilesEditMode : int32_t { etemModify, etemAutoPlaceMatching, etemDuplicateAndModify };
enum TTileIndexDisplayMode : int32_t { tidmNone, tidmAll, tidmDuplicates, tidmBrush, tidmMirrored };
enum TTileOptimizationMode : uint8_t { toRemoveDuplicateTiles, toRemoveUnusedTiles, toRemoveEmptyTiles };
using TTileOptimization = TEnumSet<TTileOptimizationMode, 3>;

// Old tile index to new one, for every 16-bit index below the library limit.
inline constexpr int32_t TileIndexArraySize = 16385;
using TTileIndexArray = std::array<uint16_t, TileIndexArraySize>;
using TTileUsageCounter = std::array<int32_t, TileIndexArraySize>;
// A set of tile indexes (key = value).
using TTileIndexSet = THashMap<int32_t, int32_t>;

struct TExportSettings
{
    QString tileLibraryFileType = QStringLiteral("png");
    bool oneImageFilePerTile = false;
    QString tileLibraryProjectUid;
    QString tileMapFileType = QStringLiteral("tmxmap");
    int32_t limitTilesPerLineInLibrary = 20;
    bool exportConnectedProjectMaps = true;
    QString destinationDirectory;
    QString baseFileName;
    QString tileLibraryFileName;
    bool executePostProcessor = false;
    QString postProcessorFile;
    bool autoSaveTileLibraryOnProjectSave = false;

    bool equals(const TExportSettings& other) const;
};

struct TTileSetDisplaySettings
{
    bool useFixedTileColumns = false;
    bool markDuplicateTiles = true;
    bool markEmptyTiles = false;

    bool equals(const TTileSetDisplaySettings& other) const;
};

class TTileMapEngine : public ITileMapEngine
{
public:
    // Defaults, an empty library, the event handler on the bus.
    explicit TTileMapEngine(TProject& project);
    ~TTileMapEngine() override;
    TTileMapEngine(const TTileMapEngine&) = delete;
    TTileMapEngine& operator=(const TTileMapEngine&) = delete;

    // The engine of a project; none when it has none of this kind.
    static TTileMapEngine* of(const TProject& project);
    // The factory through which TProject::initTileMappingEnine makes engines.
    static void installFactory();

    // --- Life cycle and library ----------------------------------------------------------------

    bool initialize(int32_t mapWidth, int32_t mapHeight, int32_t tileWidth, int32_t tileHeight,
                    bool alphaEnabled) override;
    TProject& project() const { return FProject; }
    const std::shared_ptr<ITileLibrary>& tileLibrary() const { return FTileLibrary; }
    void setTileLibrary(std::shared_ptr<ITileLibrary> tileLibrary);
    bool isAllowMirrorX() const { return FTileLibrary->getAllowMirrorX(); }
    bool isAllowMirrorY() const { return FTileLibrary->getAllowMirrorY(); }
    void setMirrorX(bool allow) { FTileLibrary->setAllowMirrorX(allow); }
    void setMirrorY(bool allow) { FTileLibrary->setAllowMirrorY(allow); }

    int32_t tileWidth() const override { return FTileWidth; }
    int32_t tileHeight() const override { return FTileHeight; }
    int32_t mapWidth() const { return FMapWidth; }
    int32_t mapHeight() const { return FMapHeight; }
    // The snap grid of the tile cells that the tools use.
    const TGrid* tileGrid() const override { return &FGrid; }
    TConnectedMapProjects& connectedMapProjects() { return FConnectedMapProjects; }

    bool syncModeEnabled() const { return FSyncModeEnabled; }
    void setSyncModeEnabled(bool value) { FSyncModeEnabled = value; }
    bool duplicateModeEnabled() const { return FDuplicateModeEnabled; }
    void setDuplicateModeEnabled(bool value) { FDuplicateModeEnabled = value; }
    TNewTilesEditMode newTilesEditMode() const { return FNewTilesEditMode; }
    void setNewTilesEditMode(TNewTilesEditMode value) { FNewTilesEditMode = value; }
    TExistingTilesEditMode existingTilesEditMode() const { return FExistingTilesEditMode; }
    void setExistingTilesEditMode(TExistingTilesEditMode value) { FExistingTilesEditMode = value; }
    TTileMapUpdateMode updateMode() const { return FUpdateMode; }
    void setUpdateMode(TTileMapUpdateMode value) { FUpdateMode = value; }
    bool isPlacingTiles() const override { return FUpdateMode == tmumPlaceTiles; }
    TTileIndexDisplayMode showTileIndexesOnCanvas() const { return FShowTileIndexesOnCanvas; }
    void setShowTileIndexesOnCanvas(TTileIndexDisplayMode value) { FShowTileIndexesOnCanvas = value; }
    const TExportSettings& exportSettings() const { return FExportSettings; }
    void setExportSettings(const TExportSettings& value) { FExportSettings = value; }
    const TTileSetDisplaySettings& tileSetDisplaySettings() const { return FTileSetDisplaySettings; }
    void setTileSetDisplaySettings(const TTileSetDisplaySettings& value) { FTileSetDisplaySettings = value; }

    // --- Maps per layer -------------------------------------------------------------------------

    QString determineLayerId(const QString& layerIdOrEmptyForActiveLayer) const;
    TTileMapLayer* getTileMapsOfLayer(const QString& layerId) const;
    // None for a layer without maps and for an index outside its list.
    TTileMap* getTileMap(const QString& layerId, int32_t idx) const;
    bool addTileMapsForLayer(const QString& layerId);
    bool setLayerTileMapCount(const QString& layerId, int32_t tileMapCount);
    bool duplicateLayer(const QString& sourceLayerId, const QString& destLayerId);
    void removeMapsOfLayer(const QString& layerId);
    void removeAllMaps();
    void copyTileMapsOfLayer(const QString& fromLayerId, const QString& toLayerId);
    // The layer's colour frame of that number and its alpha frame (none
    // without an alpha plane); both none when the layer has no such frame.
    static void getFrames(const TProjectLayer& layer, int32_t mapIdx, TFrame*& colorFrame, TFrame*& alphaFrame);
    // A copy (the caller owns it); with an index map its cells are relocated.
    std::unique_ptr<TTileMap> createRearrangedTileMap(const QString& layerId, int32_t mapIdx,
                                                      const TTileIndexRemapTable* indexMap) const;
    void applyMap(const QString& layerId, int32_t mapIdx, int32_t x, int32_t y, const TTileMap& map);

    // --- Maps following the frames and the canvas --------------------------------------------------

    bool insertMap(int32_t indexToInsertBefore, bool copyPrevious);
    bool insertMaps(int32_t indexToInsertBefore, int32_t numberOfMapsToInsert, bool copyPrevious) override;
    void deleteMap(int32_t idx);
    void deleteMaps(int32_t mapIndexToRemoveFrom, int32_t numberOfMapsToRemove) override;
    void copyMaps(int32_t fromIndex, int32_t toIndex) override;
    void moveMaps(const TItemMovement& movement, bool reverse) override;
    void moveMapsOfLayer(const QString& layerId, const TItemMovement& movement, bool reverse) override;
    void cropMaps(const TRectangle& tileArea) override;
    void setMapSize(int32_t width, int32_t height) override;
    void setMapCount(int32_t mapCount, const QString& layerId) override;
    void clearMapContents();
    // Quarter turns swap map and tile sizes (tiles turn with the maps).
    void rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    void rotateMaps(TRotationMode rotation) override { rotate(rotation); }
    void flipMaps(TFlipMode flipMode) override { flip(flipMode); }
    void alphaStateChanged(bool alphaEnabled) override;
    void forwardWindowLayoutName(const QString& name) override;

    // --- Backup map of the active frame -------------------------------------------------------------

    void prepareBackupMap() override;
    void backupMapArea(const TProjectLayer& layer, int32_t frameIndex, const TRectangle& pixelArea) override;
    void restoreMapCells(const TProjectLayer& layer, int32_t frameIndex, int32_t firstColumn, int32_t firstRow,
                         int32_t lastColumn, int32_t lastRow) override;

    // --- Map cells for undo data (tile_map_engine_cells.cpp) ----------------------------------------

    TRectangle getMapArea(const QString& layerId, int32_t mapIndex) const override;
    bool readMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                      uint8_t* cells) const override;
    bool writeMapCells(const QString& layerId, int32_t mapIndex, const TRectangle& tileArea,
                       const uint8_t* cells) override;

    // --- Geometry ---------------------------------------------------------------------------------

    TRectangle getTileArea(const TRectangle& pixelArea) const override;
    TRectangle getPixelArea(const TRectangle& tileArea) const;
    TRectangle getTilePixelAreaFromFreePixelArea(const TRectangle& pixelArea) const;
    TPoint getTilePos(const TPoint& pixelPos) const;
    TPoint getTilePixelPosFromFreePixelPos(const TPoint& pixelPos) const;
    bool areaMatchesTileArea(const TRectangle& rectangle) const;

    // --- Settings persistence -------------------------------------------------------------------------

    void storeExportSettings(TPropertyContainerFacade& propertyContainerFacade, const QString& section) const;
    void loadExportSettings(TPropertyContainerFacade& propertyContainerFacade, const QString& section);
    void storeTilesSetDisplaySettings(TPropertyContainerFacade& propertyContainerFacade,
                                      const QString& section) const;
    void loadTileSetDisplaySettings(TPropertyContainerFacade& propertyContainerFacade, const QString& section);

    // --- Canvas-to-tile propagation (tile_map_engine_propagation.cpp) ----------------------------------

    void propagateCanvasChanges(TRectangle areaWithModifications, TRectangle maxPropagationArea,
                                TBooleanMap& changesMap, const QString& layerId, int32_t mapIdx);
    TRectangle getPropagatedArea() const { return FCanvasPropagationArea; }
    TRectangle getPropagatedArea(const TRectangle& areaToJoin) const;
    // False when new tiles were refused, the library was full, connected
    // projects were missing in a modifying mode, or nothing could be looked at.
    bool updateAfterMapCanvasModification(const TRectangle& areaToUpdate, const TBooleanMap& changesMap,
                                          const QString& layerId, int32_t mapIdx, uint16_t preferredTileIndex,
                                          TTileMapModificationRecorder* tileMapModificationRecorder,
                                          TTileLibraryModificationRecorder* tileLibraryModificationRecorder);

    // --- Rebuilding, rendering, checking (tile_map_engine_render.cpp) -----------------------------------

    void rebuildMap(const QString& layerId, int32_t mapIdx, TTileMapModificationRecorder* tileMapModificationRecorder,
                    TTileLibraryModificationRecorder* tileLibraryModificationRecorder);
    void rebuildMaps(bool connectedProjects, TTileMapModificationRecorder* tileMapModificationRecorder,
                     TTileLibraryModificationRecorder* tileLibraryModificationRecorder);
    // True when the mode was switched (in every connected engine).
    bool enableSyncMode(bool enable, TTileMapModificationRecorder* tileMapModificationRecorder,
                        TTileLibraryModificationRecorder* tileLibraryModificationRecorder);
    void renderTile(int32_t x, int32_t y, const TTileMap& map, TFrame& colorFrame, TFrame* alphaFrame) const;
    void renderMap(const TRectangle& pixelArea, const QString& layerId, int32_t mapIdx);
    void renderMap(const QString& layerId, int32_t mapIdx);
    void renderMap(const TTileIndexSet& tileIndexesToRender, const QString& layerId, int32_t mapIdx);
    void renderMaps(bool connectedProjects);
    void renderMaps(const TTileIndexSet& tileIndexesToRender, bool connectedProjects);
    QString checkIntegrity();

    // --- Library edits (tile_map_engine_library.cpp) -------------------------------------------------

    void updateTileUsage(TTileUsageCounter& tileUsageCounter) const;
    bool isTileUsed(int32_t tileIndex, bool checkDepencentProjects);
    std::vector<int32_t> findUnusedTiles();
    void relocateTileIndexes(const TTileIndexRemapTable& tileIndexRemapTable,
                             TTileMapModificationRecorder& modifications);
    void relocateTileIndex(int32_t indexToReplace, int32_t replacement, TTileMapModificationRecorder& modifications);
    bool insertTile(int32_t position, const TTile& tile, TTileMapModificationRecorder& tileMapModificationRecorder,
                    TTileLibraryModificationRecorder& tileLibraryModificationRecorder);
    void removeTile(int32_t position, TTileMapModificationRecorder& tileMapModificationRecorder,
                    TTileLibraryModificationRecorder& tileLibraryModificationRecorder);
    void removeTiles(std::vector<int32_t> indices, TTileMapModificationRecorder& tileMapModificationRecorder,
                     TTileLibraryModificationRecorder& tileLibraryModificationRecorder);
    void moveTile(int32_t startPosition, int32_t destPosition, TTileMapModificationRecorder& tileMapModificationRecorder,
                  TTileLibraryModificationRecorder& tileLibraryModificationRecorder);
    void joinDuplicateTiles(int32_t tileIndex, TTileMapModificationRecorder& tileMapModificationRecorder,
                            TTileLibraryModificationRecorder& tileLibraryModificationRecorder);
    void remapTiles(const TTileIndexArray& indexMap, TTileMapModificationRecorder& tileMapModificationRecorder);
    void resolveUnknownTileMirrors(ITileLibrary& tileLibrary, TTileMapModificationRecorder& tileMapModificationRecorder);
    void optimize(TTileOptimization tileOptimization, TTileLibraryModificationRecorder& tileLibraryModificationRecorder,
                  TTileMapModificationRecorder& tileMapModificationRecorder);

    // --- Connected projects (tile_map_engine_connections.cpp) ------------------------------------------

    // The open connected projects in entry order, this project included.
    QList<TProject*> getConnectedProjects();
    bool isAllConnectedProjectsLoaded(bool sendMissingProjectsErrorEvent);
    void loadConnectedProjects();
    void setConnectedProjects(const TConnectedMapProjects& newSettings, bool processChanges);
    void addConnectedProject(TProject& project);
    void takeTileLibraryOwnership();
    void updateProjectFilename();
    TProject* findConnectedProject(const QString& uid);
    void removeOrphanConnectedProjects();
    void setUnsavedChangesToAllProjects();
    void takeSettingsFromProject(TProject& otherProject);
    void enableAlpha(bool enable, int32_t alphaBitDepth);
    void disableAlpha() { enableAlpha(false, 8); }
    void forwardEditModeAttributes();
    void forwardPaletteChange();
    void forwardProjectSettings();
    void forwardColorConstraints();
    void forwardGradients();
    void forwardExportSettings();
    void forwardSettings();

    // --- Export (tile_map_engine_export.cpp) --------------------------------------------------------------

    QString exportAll();
    QString exportMaps(QStringList& createdFiles);
    // All the tile set's files or none; a written set is recorded under
    // `fileName` as what the next save of it may replace.
    QString exportTileLibrary(const QString& fileName, QStringList* createdFiles);
    // The files those write or remove, found before they run, so that one
    // question can name the files that exist: the tile set (a sheet or a file
    // per tile) with its side files, the tile codes, the maps and the list.
    TFilesToWrite exportAllFilesWritten();
    TFilesToWrite exportTileLibraryFilesWritten(const QString& fileName);

    // Layers of the project that have frames, in list order.
    std::vector<TProjectLayer*> layersWithFrames() const;
    // The maps 1 .. frame count of a layer (map 1 only in single-map mode).
    int32_t lastMapIndexOf(const TProjectLayer& layer) const;

private:
    // The tile set's files, written as exportTileLibrary commits them.
    QString writeTileLibrary(const QString& fileName, QStringList* createdFiles);
    class TEventHandler;
    friend class TEventHandler;

    void processEvent(TAppEvent& event);
    void coordinateUndo(class TOperationHistoryEvent& event);
    void processBrushEvent();
    // The engines of the open connected projects other than this one.
    std::vector<TTileMapEngine*> otherConnectedEngines();
    TTileMapEngine* engineOf(TProject* project) const;

    TProject& FProject;
    std::shared_ptr<ITileLibrary> FTileLibrary;
    TObjectHashMap<QString, TTileMapLayer> FTileMapsPerLayer;
    int32_t FTileWidth = 8;
    int32_t FTileHeight = 8;
    int32_t FMapWidth = 0;
    int32_t FMapHeight = 0;
    TConnectedMapProjects FConnectedMapProjects;
    bool FSyncModeEnabled = true;
    bool FDuplicateModeEnabled = false;
    TNewTilesEditMode FNewTilesEditMode = ntemCreateTiles;
    TExistingTilesEditMode FExistingTilesEditMode = etemModify;
    TTileMapUpdateMode FUpdateMode = tmumModifyTiles;
    TTileIndexDisplayMode FShowTileIndexesOnCanvas = tidmNone;
    TExportSettings FExportSettings;
    TTileSetDisplaySettings FTileSetDisplaySettings;
    TRectangle FCanvasPropagationArea;
    TGrid FGrid;
    TAppEventHandler* FEventHandler = nullptr;
    // The cells under the project's backup planes.
    TTileMap FBackupMap;
};

// The progress source of the engine's long operations.
int32_t TileMapEngineProgressId();
