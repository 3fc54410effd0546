/*
 * Groups bitmap sub-steps so that they undo and redo as one. store adds one sub-step per call;
 * undo, redo and revert run in two passes, first decoding each sub-step into memory and then
 * applying the results, so a failed read returns before a pixel has changed. redo reads what
 * storeRedoData wrote during undo.
 */
#include "model/history/multi_bitmap_operation.h"

#include "model/history/operation_history.h"
#include "model/history/undo_document.h"

TMultiBitmapOperation::TMultiBitmapOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

bool TMultiBitmapOperation::store(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                  TPlaneTypeSet planesToStore, bool useBackupDelta)
{
    TRectangle clipped = area;
    // With no document there is no project area to clip to, and the area is used as given.
    if (getOperationHistory() != nullptr && getOperationHistory()->document() != nullptr)
        clipped.clip(getOperationHistory()->document()->projectArea());
    auto operation = std::make_unique<TBitmapOperation>(getOperationHistory(), caption(), frameNumber, layerId);
    operation->setAppendToFile(dataFileName());
    if (!operation->store(clipped, planesToStore, useBackupDelta)) {
        // The dropped sub-step must not take the shared file, with the data
        // of the sub-steps before it, along.
        operation->setDataFileName(QString());
        setStorageFailed(true);
        return false;
    }
    if (operation->containsChanges())
        setContainsChanges(true);
    // A sub-step without changes is kept too: isEmpty tells whether anything was recorded,
    // containsChanges whether a sub-step reported changes.
    FBitmapOperations.push_back(std::move(operation));
    return true;
}

// TMultiFrameOperation::undo calls this itself, and the group's undo then calls it again, both
// times before pixels change.
bool TMultiBitmapOperation::storeRedoData()
{
    for (const auto& operation : FBitmapOperations)
        if (!operation->storeRedoData())
            return false;
    return true;
}

bool TMultiBitmapOperation::undo()
{
    // Entry i belongs to sub-step i, and the decoded pixels of the whole group are held at once.
    std::vector<TBitmapOperation::TDecodedPixels> pixels(FBitmapOperations.size());
    if (!storeRedoData())
        return false;
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        if (!FBitmapOperations[i]->readUndo(pixels[i]))
            return false;
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        FBitmapOperations[i]->apply(pixels[i]);
    return true;
}

bool TMultiBitmapOperation::redo()
{
    std::vector<TBitmapOperation::TDecodedPixels> pixels(FBitmapOperations.size());
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        if (!FBitmapOperations[i]->readRedo(pixels[i]))
            return false;
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        FBitmapOperations[i]->apply(pixels[i]);
    return true;
}

bool TMultiBitmapOperation::revert()
{
    std::vector<TBitmapOperation::TDecodedPixels> pixels(FBitmapOperations.size());
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        if (!FBitmapOperations[i]->readStoredUndo(pixels[i]))
            return false;
    for (size_t i = 0; i < FBitmapOperations.size(); ++i)
        FBitmapOperations[i]->apply(pixels[i]);
    return true;
}
