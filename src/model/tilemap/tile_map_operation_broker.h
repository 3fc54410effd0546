#pragma once

// TTileMapOperationBroker: the one entry point through which the program asks
// the tile-map engine to follow a change (a drawn canvas change, the library
// optimisation, the sync switch, clearing maps). Each request runs the engine
// with a fresh pair of recorders and turns what they recorded into one tile
// engine undo step, re-renders the affected maps in every open project that
// shares the library, marks the projects changed and tells the user
// interface. A change the engine refuses is taken back at once and adds
// nothing.

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

#include "base/enumerations.h"
#include "base/rectangle.h"
#include "model/tilemap/tile_map_engine.h"

class ITileMapProjectManager;
class TBitmapBrush;
class TCombinedOperation;
class TProject;
class TTileLibraryModificationRecorder;
class TTileMapModificationRecorder;

class TTileMapOperationBroker
{
public:
    explicit TTileMapOperationBroker(ITileMapProjectManager* projectManager);

    ITileMapProjectManager* projectManager() const { return FProjectManager; }
    void setProjectManager(ITileMapProjectManager* projectManager) { FProjectManager = projectManager; }

    void updateBrushSingleTileNumber(TProject& project, int32_t frameIdx, TBitmapBrush* brushUsed,
                                     const TRectangle& areaPickedUp);
    // Inclusive corners; after a recorded tile change they span the whole canvas.
    // False when the engine refused the change (taken back already) or its
    // undo data could not be stored: the caller must not keep the change.
    bool processCanvasChange(TProject& project, const QString& layerId, int32_t frameIdx, TBitmapBrush* brushUsed,
                             int32_t& startX, int32_t& startY, int32_t& endX, int32_t& endY,
                             TCombinedOperation* combinedOperation);
    bool processCanvasChange(TProject& project, const QString& layerId, int32_t frameIdx, TBitmapBrush* brushUsed,
                             TRectangle& modifiedArea, TCombinedOperation* combinedOperation);
    void processCanvasChange(TProject& project, int32_t startFrameIdx, int32_t numFrames,
                             const TRectangle& areaToProcess, TCombinedOperation* combinedOperation);
    void processCanvasChange(TProject& project, TCombinedOperation* combinedOperation);

    static void applyRecordedMapModifications(const TTileMapModificationRecorder& tileMapModificationRecorder,
                                              TProject& project, bool reverse);
    static void applyRecordedMapModifications(const TTileMapModificationRecorder& tileMapModificationRecorder,
                                              const QList<TProject*>& projects, bool reverse);
    static void applyRecordedLibraryModifications(
        const TTileLibraryModificationRecorder& tileLibraryModificationRecorder, TProject& project, bool reverse);
    static void renderModifiedMaps(TProject& project, const TTileMapModificationRecorder* tileMapModificationRecorder,
                                   const TTileLibraryModificationRecorder* tileLibraryModificationRecorder);

    void optimize(TProject& project, TTileOptimization tileOptimization);
    void enableSyncMode(TProject& project, bool enable);
    void clearMaps(TProject& project, TFrameLayerSelection layerSelection, int32_t firstMap, int32_t lastMap);
    static uint16_t getSelectedBrushTileIndex(const TBitmapBrush* brush, ITileLibrary& tileLibrary);
    // Adds the step to the combined step (or the history), re-renders, marks
    // the projects and sends the events.
    static void commitRecorded(TProject& project, std::unique_ptr<TTileMapModificationRecorder> mapRecorder,
                               std::unique_ptr<TTileLibraryModificationRecorder> libraryRecorder,
                               TCombinedOperation* combinedOperation);

private:
    // Undoes what the recorders hold at once and leaves them empty.
    static void revertRecorded(TProject& project, std::unique_ptr<TTileMapModificationRecorder>& mapRecorder,
                               std::unique_ptr<TTileLibraryModificationRecorder>& libraryRecorder);

    ITileMapProjectManager* FProjectManager;
};

// Start-up: makes the one broker (and installs the engine factory, so that
// projects can turn into tile-map projects). Shut-down frees it.
void InitializeTileMapOperationBroker(ITileMapProjectManager* projectManager);
void TearDownTileMapOperationBroker();
// None before start-up and after shut-down.
TTileMapOperationBroker* TileMapOperationBroker();
