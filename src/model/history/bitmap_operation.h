#pragma once

// TBitmapOperation: the pixels of an area of one frame of one layer, colour
// plane and alpha plane, before a change and (after the first undo) after it,
// packed into the step's data file by the block writer:
//   from the undo start: the colour area's rows, flushed, then the alpha
//   area's rows, flushed; the redo data has the same layout from the redo
//   start. Rows run top down, each the area's width of pixels.
//
// Faults leave the document as it was: a step whose undo data cannot be
// written marks its storage failed (the history refuses it); an undo whose
// redo data cannot be written is refused; the data is read completely before
// any pixel is put back, so a short or damaged file changes nothing. Each
// failure shows the block file's error text once.

#include <QString>

#include <cstdint>

#include "base/memory.h"
#include "base/rectangle.h"
#include "model/history/processed_operation.h"
#include "model/image/plane_types.h"

class IUndoDocument;
class TFileWriter;
class TFrame;

class TBitmapOperation : public TProcessedOperation
{
public:
    // The pixels of one direction, read and waiting to be put back.
    struct TDecodedPixels
    {
        TMemory color;
        TMemory alpha;
    };

    TBitmapOperation(TOperationHistory* operationHistory, const QString& caption, int32_t frameNumber,
                     const QString& layerId);

    // Captures the area before a change: from the backup planes (after a tool
    // changed the pixels), only where they differ from the layer's frame, or
    // from the layer's frame as it is. False (storage failed, nothing
    // recorded) when the data cannot be written.
    bool store(const TRectangle& area, TPlaneTypeSet planesToStore, bool useBackupData);
    // Appends the state after the change, once; false when it cannot be written.
    bool storeRedoData();
    // The step writes behind the end of this file instead of into its own.
    void setAppendToFile(const QString& fileName);

    bool undo() override;
    bool redo() override;

    // Steps in two phases, so that groups read all their data before they
    // change anything. readUndo also stores the redo data first.
    bool readUndo(TDecodedPixels& pixels);
    bool readRedo(TDecodedPixels& pixels);
    // The undo data as stored, without storing the redo data: for a command
    // that takes back its own change before recording it.
    bool readStoredUndo(TDecodedPixels& pixels);
    void apply(const TDecodedPixels& pixels);

    int32_t frameNumber() const { return FFrameNumber; }
    const QString& layerId() const { return FLayerId; }
    TPlaneTypeSet affectedPlanes() const { return FAffectedPlanes; }
    const TRectangle& affectedColorArea() const { return FAffectedColorArea; }
    const TRectangle& affectedAlphaArea() const { return FAffectedAlphaArea; }
    TRectangle getAffectedOverallArea() const;
    bool redoDataStored() const { return FRedoDataStored; }

private:
    IUndoDocument* document() const;
    const TRectangle& areaOf(TFrameContainerType plane) const;
    // Writes the affected areas of the frames; the planes written go to
    // `written`. False after showing the writer's error.
    bool writeAreas(TFileWriter& writer, TFrame* colorFrame, TFrame* alphaFrame, TPlaneTypeSet planes,
                    TPlaneTypeSet& written);
    bool readAreas(int64_t startPosition, TDecodedPixels& pixels);

    int32_t FFrameNumber;
    QString FLayerId;
    TRectangle FAffectedColorArea;
    TRectangle FAffectedAlphaArea;
    int64_t FUndoStartPosition = 0;
    int64_t FRedoStartPosition = 0;
    bool FRedoDataStored = false;
    bool FAppendToFile = false;
    TPlaneTypeSet FAffectedPlanes;
};
