#pragma once

// TPaletteOperation: both colour tables of one frame of one layer, with the
// two sharing flags (all layers share one table, all frames of the layer
// share one), before a change and, from the first undo on, after it. Kept in
// memory; the step writes no file.
//
// containsChanges tells whether the tables or flags differ between before and
// after: after storing from the backup planes it compares them with the
// layer's frame; otherwise it is settled when the after state is captured
// (refreshContainsChanges captures nothing and compares with the frame as it is).

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/types.h"
#include "model/history/processed_operation.h"

class IUndoDocument;

struct TPaletteOperationData
{
    bool undoGlobalPalette = false;
    bool undoLayerPalette = false;
    TRGBTable8 undoPalette{};
    TRGBTable8 undoBackupPalette{};
    bool redoGlobalPalette = false;
    bool redoLayerPalette = false;
    TRGBTable8 redoPalette{};
    TRGBTable8 redoBackupPalette{};
};

class TPaletteOperation : public TProcessedOperation
{
public:
    TPaletteOperation(TOperationHistory* operationHistory, const QString& caption, int32_t frameNumber,
                      const QString& layerId);

    void store(bool useBackupData);
    void storeRedoData();
    // Compares the stored before state with the current one (or the stored after state).
    bool refreshContainsChanges();

    bool undo() override;
    bool redo() override;

    const QString& layerId() const { return FLayerId; }
    int32_t frameNumber() const { return FFrameNumber; }
    const TPaletteOperationData* colorData() const { return FColorData.get(); }

private:
    IUndoDocument* document() const;
    // The current state of the layer's frame, as the redo half of `data`.
    bool captureCurrent(TPaletteOperationData& data);
    void restore(bool global, bool layer, const TRGBTable8& palette, const TRGBTable8& backupPalette);

    int32_t FFrameNumber;
    QString FLayerId;
    std::unique_ptr<TPaletteOperationData> FColorData;
    bool FRedoDataStored = false;
};

// Palette steps over several frames and layers; a frame whose table is
// already covered by a shared table stored before adds no sub-step.
class TMultiPaletteOperation : public TProcessedOperation
{
public:
    TMultiPaletteOperation(TOperationHistory* operationHistory, const QString& caption);

    void beginStorage() {}
    void endStorage() {}
    void store(const QString& layerId, int32_t frameNumber, bool useBackupData);
    void storeRedoData();
    bool refreshContainsChanges();

    bool undo() override;
    bool redo() override;

    bool skipGlobalPaletteRecognition() const { return FSkipGlobalPaletteRecognition; }
    void setSkipGlobalPaletteRecognition(bool value) { FSkipGlobalPaletteRecognition = value; }
    const std::vector<std::unique_ptr<TPaletteOperation>>& paletteOperations() const { return FPaletteOperations; }

private:
    std::vector<std::unique_ptr<TPaletteOperation>> FPaletteOperations;
    bool FSkipGlobalPaletteRecognition = false;
};
