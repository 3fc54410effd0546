#pragma once

// TMultiBitmapOperation: bitmap steps over any number of frames and layers,
// all writing into the group's one data file. Undo and redo read the data of
// every sub-step before they put any pixel back, so a group is applied
// completely or not at all.

#include <memory>
#include <vector>

#include "model/history/bitmap_operation.h"

class TMultiBitmapOperation : public TProcessedOperation
{
public:
    TMultiBitmapOperation(TOperationHistory* operationHistory, const QString& caption);

    void beginStorage() {}
    void endStorage() {}
    // False (storage failed, sub-step dropped) when the data cannot be written.
    bool store(const QString& layerId, int32_t frameNumber, const TRectangle& area, TPlaneTypeSet planesToStore,
               bool useBackupDelta);
    bool storeRedoData();

    bool undo() override;
    bool redo() override;
    // Puts the stored state back without storing the state after: for a
    // command that gives up part way and takes its change back. False (the
    // frames as they are) when the data cannot be read.
    bool revert();

    bool isEmpty() const { return FBitmapOperations.empty(); }
    const std::vector<std::unique_ptr<TBitmapOperation>>& bitmapOperations() const { return FBitmapOperations; }

private:
    std::vector<std::unique_ptr<TBitmapOperation>> FBitmapOperations;
};
