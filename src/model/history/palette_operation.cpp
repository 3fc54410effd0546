/*
 * Records colour tables and sharing flags around a palette change and writes either side back
 * through the history's document. A single step takes its before state in store and its after
 * state at the first undo, which must come before anything is restored. Redo depends on that
 * captured state and does nothing without it. The group holds one such step per stored frame, lets
 * all of them capture before the first is undone, and then undoes them backwards and redoes them
 * forwards.
 */
#include "model/history/palette_operation.h"

#include "model/history/operation_history.h"
#include "model/history/undo_document.h"

namespace {

// The sharing flags count as well: switching sharing on while the tables stay equal is still a
// change.
bool BeforeDiffersFromAfter(const TPaletteOperationData& data)
{
    return data.undoGlobalPalette != data.redoGlobalPalette || data.undoLayerPalette != data.redoLayerPalette ||
           data.undoPalette != data.redoPalette ||
           data.undoBackupPalette != data.redoBackupPalette;
}

} // namespace

TPaletteOperation::TPaletteOperation(TOperationHistory* operationHistory, const QString& caption,
                                     int32_t frameNumber, const QString& layerId)
    : TProcessedOperation(operationHistory, caption), FFrameNumber(frameNumber), FLayerId(layerId)
{
}

IUndoDocument* TPaletteOperation::document() const
{
    return getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
}

bool TPaletteOperation::captureCurrent(TPaletteOperationData& data)
{
    IUndoDocument* doc = document();
    TFrame* frame = doc != nullptr ? doc->layerFrame(FLayerId, FFrameNumber, fctIndexedColor) : nullptr;
    // Leaves data untouched when the layer or frame can't be found, so callers must check the
    // answer before comparing.
    if (frame == nullptr)
        return false;
    data.redoGlobalPalette = doc->layerPalettesShared();
    data.redoLayerPalette = doc->framePalettesShared(FLayerId);
    data.redoPalette = *frame->getRgbTablePtr();
    data.redoBackupPalette = *frame->getBackupRgbTablePtr();
    return true;
}

void TPaletteOperation::store(bool useBackupData)
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return;
    // Only the tables depend on this choice; the sharing flags below are read from the document as
    // it is now in both cases.
    TFrame* source = useBackupData ? doc->backupFrame(fctIndexedColor)
                                   : doc->layerFrame(FLayerId, FFrameNumber, fctIndexedColor);
    if (source == nullptr)
        return;
    FColorData = std::make_unique<TPaletteOperationData>();
    FColorData->undoGlobalPalette = doc->layerPalettesShared();
    FColorData->undoLayerPalette = doc->framePalettesShared(FLayerId);
    FColorData->undoPalette = *source->getRgbTablePtr();
    FColorData->undoBackupPalette = *source->getBackupRgbTablePtr();
    // From the backup planes the change has been made already and can be seen.
    setContainsChanges(useBackupData && refreshContainsChanges());
}

bool TPaletteOperation::refreshContainsChanges()
{
    if (FColorData == nullptr)
        return false;
    if (FRedoDataStored)
        return BeforeDiffersFromAfter(*FColorData);
    // Compares through a copy, so the redo half of FColorData stays unset and the real capture is
    // still left to the first undo.
    TPaletteOperationData now = *FColorData;
    const bool changed = captureCurrent(now) && BeforeDiffersFromAfter(now);
    setContainsChanges(changed);
    return changed;
}

void TPaletteOperation::storeRedoData()
{
    // The after state is taken once. A later undo, following a redo, reuses it.
    if (FRedoDataStored)
        return;
    FRedoDataStored = true;
    if (FColorData != nullptr && captureCurrent(*FColorData))
        setContainsChanges(BeforeDiffersFromAfter(*FColorData));
}

void TPaletteOperation::restore(bool global, bool layer, const TRGBTable8& palette, const TRGBTable8& backupPalette)
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return;
    // The flags go first because setColorPalette spreads a table according to them. When undoing a
    // switch to shared tables, writing the table first would still overwrite the other frames.
    doc->setLayerPalettesShared(global);
    doc->setFramePalettesShared(FLayerId, layer);
    doc->setColorPalette(FLayerId, FFrameNumber, backupPalette, fpsOverrideBackup);
    doc->setColorPalette(FLayerId, FFrameNumber, palette, fpsOnlyWriteCurrent);
}

bool TPaletteOperation::undo()
{
    if (FColorData == nullptr)
        return true;
    storeRedoData();
    const TPaletteOperationData& d = *FColorData;
    restore(d.undoGlobalPalette, d.undoLayerPalette, d.undoPalette, d.undoBackupPalette);
    return true;
}

bool TPaletteOperation::redo()
{
    if (FColorData == nullptr || !FRedoDataStored)
        return true;
    const TPaletteOperationData& d = *FColorData;
    restore(d.redoGlobalPalette, d.redoLayerPalette, d.redoPalette, d.redoBackupPalette);
    return true;
}

// --- Group ----------------------------------------------------------------------------------

TMultiPaletteOperation::TMultiPaletteOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

void TMultiPaletteOperation::store(const QString& layerId, int32_t frameNumber, bool useBackupData)
{
    // Example: once layer A, frame 1 is stored with its layer flag set, A's frame 2 adds nothing,
    // while layer B still gets its own sub-step. If the global flag was set, every later frame of
    // any layer is covered. Sub-steps that stored no data cover nothing.
    if (!FSkipGlobalPaletteRecognition) {
        for (const auto& operation : FPaletteOperations) {
            const TPaletteOperationData* data = operation->colorData();
            if (data != nullptr &&
                (data->undoGlobalPalette || (operation->layerId() == layerId && data->undoLayerPalette)))
                return;
        }
    }
    auto operation = std::make_unique<TPaletteOperation>(getOperationHistory(), QString(), frameNumber, layerId);
    operation->store(useBackupData);
    // Only ever raised here, so an unchanged frame can't hide the change of one stored earlier.
    if (operation->containsChanges())
        setContainsChanges(true);
    FPaletteOperations.push_back(std::move(operation));
}

void TMultiPaletteOperation::storeRedoData()
{
    bool changed = false;
    for (const auto& operation : FPaletteOperations) {
        operation->storeRedoData();
        changed = changed || operation->containsChanges();
    }
    setContainsChanges(changed);
}

bool TMultiPaletteOperation::refreshContainsChanges()
{
    bool changed = false;
    for (const auto& operation : FPaletteOperations)
        changed = operation->refreshContainsChanges() || changed;
    setContainsChanges(changed);
    return changed;
}

bool TMultiPaletteOperation::undo()
{
    if (FPaletteOperations.empty())
        return true;
    // All after states are captured before the first restore. A restore under a shared flag also
    // writes to other frames, whose after state would otherwise be lost.
    storeRedoData();
    // Runs backwards (with three sub-steps: 2, 1, 0), so if a frame was stored twice, its oldest
    // before state is written last and remains.
    for (size_t i = FPaletteOperations.size(); i-- > 0;)
        FPaletteOperations[i]->undo();
    return true;
}

bool TMultiPaletteOperation::redo()
{
    for (const auto& operation : FPaletteOperations)
        operation->redo();
    return true;
}
