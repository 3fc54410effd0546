#pragma once

// TMultiLayerOperation: a change of every layer at once (a complete backup of
// a frame range, deleting or inserting frames, resizing the project). The
// pixels of the range go, per layer, to block files beside the step's data
// file (its name without extension + "_undo_" or "_redo_" + layer id +
// ".$$$"); beside them the step keeps the project size, the delays, the time
// line, the active frame, the playback range, in a tile-map project copies of
// the layers' maps of the range and, for a resize, the pixel selection and the
// spare frame (as a record of its own).
//
// A store that cannot write every layer refuses the step (storage failed,
// error shown); a redo capture that fails refuses the undo. A restore that
// cannot read a layer stops there and shows the error. Undoing an insertion
// keeps the inserted frames' pixels, so a redo brings them back whole.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "model/history/processed_operation.h"

class TPixelSelectionOperation;
class TTimeLine;

enum TMultiLayerOperationType : int32_t { mlotCompleteBackup, mlotDeleteFrame, mlotInsertFrame, mlotResize };

class TMultiLayerOperation : public TProcessedOperation
{
public:
    // For a resize the range is every frame.
    TMultiLayerOperation(TOperationHistory* operationHistory, const QString& caption, int32_t firstFrame,
                         int32_t frameCount, TMultiLayerOperationType operationType);
    ~TMultiLayerOperation() override;

    // Takes the undo data (once): before the change for a backup, a deletion
    // and a resize, after it for an insertion. False (error shown, storage
    // failed) when a layer cannot be written.
    bool store();

    bool undo() override;
    bool redo() override;

    const QStringList& undoFileNames() const { return FUndoFileNames; }
    const QStringList& redoFileNames() const { return FRedoFileNames; }

private:
    // The cells of one layer's map of one frame.
    struct TStoredTileMap
    {
        QString layerId;
        int32_t mapIndex = 0;
        TRectangle area;
        std::vector<uint8_t> cells;
    };

    QString pixelFileName(const QString& direction, const QString& layerId) const;
    // Writes the range of every layer with frames; false after showing the error.
    bool writeLayers(const QString& direction, QStringList& fileNames);
    // Reads the range back into every layer with frames; false after showing the error.
    bool readLayers(const QString& direction);
    void storeTileMaps(std::vector<TStoredTileMap>& tileMaps) const;
    void restoreTileMaps(const std::vector<TStoredTileMap>& tileMaps);
    bool writeSpareFrame(const QString& direction, QStringList& fileNames);
    bool readSpareFrame(const QString& direction);
    bool storeRedoData();
    std::vector<uint16_t> delaysOfRange() const;
    void writeDelaysOfRange(const std::vector<uint16_t>& delays);
    void restoreFrameState(const TTimeLine& timeLine, int32_t activeFrame, int32_t startFrame, int32_t endFrame,
                           bool withTimeLine);

    TMultiLayerOperationType FOperationType;
    int32_t FFirstFrame;
    int32_t FFrameCount;
    bool FUndoDataStored = false;
    bool FRedoDataStored = false;
    QStringList FUndoFileNames;
    QStringList FRedoFileNames;
    TPoint FUndoProjectSize;
    TPoint FRedoProjectSize;
    bool FUndoHadSpareFrame = false;
    bool FRedoHadSpareFrame = false;
    std::vector<uint16_t> FUndoDelays;
    int32_t FUndoActiveFrame = 0;
    int32_t FRedoActiveFrame = 0;
    int32_t FUndoStartFrame = 0;
    int32_t FRedoStartFrame = 0;
    int32_t FUndoEndFrame = 0;
    int32_t FRedoEndFrame = 0;
    std::unique_ptr<TTimeLine> FUndoTimeLine;
    std::unique_ptr<TTimeLine> FRedoTimeLine;
    std::vector<TStoredTileMap> FUndoTileMaps;
    std::vector<TStoredTileMap> FRedoTileMaps;
    std::unique_ptr<TPixelSelectionOperation> FPixelSelectionOperation;
};
