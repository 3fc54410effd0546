/*
 * Joins a bitmap group and an optional palette group into one step. The expected order is
 * beginStorage, store once per frame area, endStorage; undo then saves the state of both groups
 * before it puts back the pixels and, after them, the tables. The pixels decide the outcome: if
 * they fail, the tables are not put back.
 */
#include "model/history/multi_frame_operation.h"

#include "model/history/operation_history.h"
#include "model/history/undo_document.h"

TMultiFrameOperation::TMultiFrameOperation(TOperationHistory* operationHistory, const QString& caption,
                                           TMultiFrameOperationType operationType, bool includePalette)
    : TProcessedOperation(operationHistory, caption),
      FMultiBitmapOperation(std::make_unique<TMultiBitmapOperation>(operationHistory, QString())),
      FOperationType(operationType)
{
    // The pointer stays null without tables, so each use has to test it.
    if (includePalette)
        FMultiPaletteOperation = std::make_unique<TMultiPaletteOperation>(operationHistory, QString());
}

void TMultiFrameOperation::beginStorage()
{
    FMultiBitmapOperation->beginStorage();
    if (FMultiPaletteOperation)
        FMultiPaletteOperation->beginStorage();
    // Only the area starts anew; bitmap sub-steps recorded earlier stay in their group.
    FOverallArea = TRectangle::emptyRectangle();
}

bool TMultiFrameOperation::store(const QString& layerId, int32_t frameNumber, const TRectangle& area,
                                 TPlaneTypeSet planesToStore)
{
    TRectangle clipped = area;
    IUndoDocument* doc = getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
    if (doc != nullptr)
        clipped.clip(doc->projectArea());
    const bool useBackupData = FOperationType == mfotModification;
    if (!FMultiBitmapOperation->store(layerId, frameNumber, clipped, planesToStore, useBackupData)) {
        // The group marked only itself failed, so the mark is repeated on this step, the one the
        // history judges.
        setStorageFailed(true);
        refreshContainsChanges();
        return false;
    }
    FOverallArea.include(clipped);
    if (FMultiPaletteOperation) {
        // Passed on at each store, so setSkipGlobalPaletteRecognition must come before the store
        // it is meant for.
        FMultiPaletteOperation->setSkipGlobalPaletteRecognition(FSkipGlobalPaletteRecognition);
        FMultiPaletteOperation->store(layerId, frameNumber, useBackupData);
    }
    refreshContainsChanges();
    return true;
}

void TMultiFrameOperation::endStorage()
{
    FMultiBitmapOperation->endStorage();
    if (FMultiPaletteOperation)
        FMultiPaletteOperation->endStorage();
}

void TMultiFrameOperation::refreshContainsChanges()
{
    setContainsChanges(FMultiBitmapOperation->containsChanges() ||
                       (FMultiPaletteOperation && FMultiPaletteOperation->containsChanges()));
}

bool TMultiFrameOperation::storeRedoData()
{
    // Both groups save their state while pixels and tables are still unchanged.
    if (FMultiPaletteOperation)
        FMultiPaletteOperation->storeRedoData();
    const bool stored = FMultiBitmapOperation->storeRedoData();
    refreshContainsChanges();
    return stored;
}

bool TMultiFrameOperation::undo()
{
    // The tables follow only when every pixel could be put back.
    if (!storeRedoData() || !FMultiBitmapOperation->undo())
        return false;
    if (FMultiPaletteOperation)
        FMultiPaletteOperation->undo();
    return true;
}

bool TMultiFrameOperation::redo()
{
    if (!FMultiBitmapOperation->redo())
        return false;
    if (FMultiPaletteOperation)
        FMultiPaletteOperation->redo();
    return true;
}

bool TMultiFrameOperation::isSingleFrameBitmapModification() const
{
    // Sub-steps are counted, not frames: two areas stored for the same frame make this false.
    return FOperationType == mfotModification &&
           (FMultiPaletteOperation == nullptr || !FMultiPaletteOperation->containsChanges()) &&
           FMultiBitmapOperation->bitmapOperations().size() == 1;
}

int32_t TMultiFrameOperation::getModifiedFrameIndex() const
{
    // With frames 5, 6 and 7 stored in that order the answer is 5.
    const auto& operations = FMultiBitmapOperation->bitmapOperations();
    return operations.empty() ? -1 : operations.front()->frameNumber();
}
