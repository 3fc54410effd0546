#pragma once

// TFrameOperation: the whole of one frame of one layer, the planes the
// layers have and both colour tables. Frame 0 is the spare frame, which an
// undo brings back when it has been switched off since.
//
// Recorded before the change from the frame as it is, or after it from the
// backup planes (useBackupData). Undo and redo read every pixel before they
// change anything: a read error leaves the frame and its tables as they were
// (a spare frame brought back stays, empty) and refuses the step.

#include <QString>

#include <cstdint>
#include <memory>

#include "model/history/bitmap_operation.h"
#include "model/history/palette_operation.h"

class TFrameOperation : public TProcessedOperation
{
public:
    TFrameOperation(TOperationHistory* operationHistory, const QString& caption, int32_t frameNumber,
                    const QString& layerId);

    // False when the pixels cannot be written: the step is then marked failed
    // and the history refuses it.
    bool store();
    bool storeRedoData();

    bool undo() override;
    bool redo() override;

    int32_t frameNumber() const { return FFrameNumber; }
    bool useBackupData() const { return FUseBackupData; }
    void setUseBackupData(bool value) { FUseBackupData = value; }
    TBitmapOperation* bitmapOperation() const { return FBitmapOperation.get(); }
    TPaletteOperation* paletteOperation() const { return FPaletteOperation.get(); }

private:
    IUndoDocument* document() const;

    int32_t FFrameNumber;
    std::unique_ptr<TBitmapOperation> FBitmapOperation;
    std::unique_ptr<TPaletteOperation> FPaletteOperation;
    bool FUseBackupData = false;
};
