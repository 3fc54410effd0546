/*
 * Runs a pixel step and a colour-table step for the same frame and layer as one. store records the
 * state to go back to; undo first saves the present state for a later redo and then puts the old
 * one back, so redo relies on an undo having run. In undo and redo the tables change only once the
 * pixels have been read.
 */
#include "model/history/frame_operation.h"

#include "model/history/operation_history.h"
#include "model/history/undo_document.h"

TFrameOperation::TFrameOperation(TOperationHistory* operationHistory, const QString& caption, int32_t frameNumber,
                                 const QString& layerId)
    : TProcessedOperation(operationHistory, caption), FFrameNumber(frameNumber),
      FBitmapOperation(std::make_unique<TBitmapOperation>(operationHistory, QString(), frameNumber, layerId)),
      FPaletteOperation(std::make_unique<TPaletteOperation>(operationHistory, QString(), frameNumber, layerId))
{
}

IUndoDocument* TFrameOperation::document() const
{
    return getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
}

bool TFrameOperation::store()
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return true;
    // The pixels go first: if they cannot be written, the tables are not stored and the step
    // reports no changes.
    if (!FBitmapOperation->store(doc->projectArea(), doc->enabledPlanes(), FUseBackupData)) {
        setContainsChanges(false);
        setStorageFailed(true);
        return false;
    }
    FPaletteOperation->store(FUseBackupData);
    setContainsChanges(FBitmapOperation->containsChanges() || FPaletteOperation->containsChanges());
    return true;
}

bool TFrameOperation::storeRedoData()
{
    FPaletteOperation->storeRedoData();
    return FBitmapOperation->storeRedoData();
}

bool TFrameOperation::undo()
{
    // The spare frame may have been switched off since: it comes back first,
    // so that the state to redo is taken from it.
    if (IUndoDocument* doc = document(); doc != nullptr && FFrameNumber == 0)
        doc->ensureSpareFrame();
    TBitmapOperation::TDecodedPixels pixels;
    // The present state is saved before the old pixels are read, so a failure of either ends the
    // undo before anything is applied.
    if (!storeRedoData() || !FBitmapOperation->readUndo(pixels))
        return false;
    FBitmapOperation->apply(pixels);
    FPaletteOperation->undo();
    return true;
}

bool TFrameOperation::redo()
{
    TBitmapOperation::TDecodedPixels pixels;
    if (!FBitmapOperation->readRedo(pixels))
        return false;
    FBitmapOperation->apply(pixels);
    FPaletteOperation->redo();
    return true;
}
