#pragma once

// TTileEngineOperation: the library and map modifications recorded during one
// tile-engine operation. Undo applies them backwards, redo forwards (map
// records before library records in both directions), re-renders what they
// touched in every open connected project and refreshes the active frame's
// backup. The sync steps switch synchronisation in every connected engine.

#include <QString>

#include <memory>

#include "model/history/processed_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_modification_recorder.h"

class TTileEngineOperation : public TProcessedOperation
{
public:
    // Takes both recorders (either may be none).
    TTileEngineOperation(TOperationHistory* operationHistory, const QString& caption,
                         std::unique_ptr<TTileMapModificationRecorder> tileMapModificationRecorder,
                         std::unique_ptr<TTileLibraryModificationRecorder> tileLibraryModificationRecorder);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    // The project the step changes: the history's, else the one the records name.
    TProject* project() const;
    TTileMapModificationRecorder* mapRecorder() const { return FTileMapModificationRecorder.get(); }
    TTileLibraryModificationRecorder* libraryRecorder() const { return FTileLibraryModificationRecorder.get(); }
    // Whether undo and redo render the maps again (on by default).
    void setRenderMap(bool render) { FRenderMap = render; }

protected:
    void applyRecorders(bool reverse);

    std::unique_ptr<TTileMapModificationRecorder> FTileMapModificationRecorder;
    std::unique_ptr<TTileLibraryModificationRecorder> FTileLibraryModificationRecorder;
    bool FRenderMap = true;
};

class TTileEngineSyncEnableOperation : public TTileEngineOperation
{
public:
    TTileEngineSyncEnableOperation(TOperationHistory* operationHistory, const QString& caption,
                                   std::unique_ptr<TTileMapModificationRecorder> tileMapModificationRecorder,
                                   std::unique_ptr<TTileLibraryModificationRecorder> tileLibraryModificationRecorder);
    bool undo() override;
    bool redo() override;
};

class TTileEngineSyncDisableOperation : public TTileEngineOperation
{
public:
    TTileEngineSyncDisableOperation(TOperationHistory* operationHistory, const QString& caption);
    bool undo() override;
    bool redo() override;
};

// Sets the sync flag of the project's engine and of every open connected one.
void SetConnectedSyncMode(TProject* project, bool enabled);
