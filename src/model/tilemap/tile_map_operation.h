#pragma once

// TTileMapOperation: the cells of one layer's map under a pixel area, before
// a change and (from the first undo on) after it, in the step's undo data
// file: the undo block from the start, then the redo block. A block holds the
// cell rectangle covering the area, rows from the top, 4 bytes per cell.
//
// Faults leave the map as it was and are reported once: an undo whose redo
// block cannot be written is refused (redo could not come back), a redo
// without its block is refused, and a block that cannot be read changes
// nothing.

#include <QString>

#include <cstdint>
#include <vector>

#include "base/rectangle.h"
#include "model/history/processed_operation.h"
#include "model/tilemap/tile_map.h"

class TTileMapOperation : public TProcessedOperation
{
public:
    TTileMapOperation(TOperationHistory* operationHistory, const QString& caption, const QString& layerId,
                      int32_t frameNumber);

    // Before the change: keeps the area clipped to the canvas and writes the
    // cells under it. False (storage failed) when they cannot be written.
    bool store(const TRectangle& pixelArea);
    // Writes the current cells as the redo block, once.
    bool storeRedoData();

    bool undo() override;
    bool redo() override;

    const TRectangle& pixelArea() const { return FPixelArea; }
    int32_t frameNumber() const { return FFrameNumber; }
    // The cell rectangle of the blocks.
    TRectangle cellArea() const;
    bool redoDataStored() const { return FRedoDataStored; }

private:
    TTileMap* map() const;
    bool writeBlock(bool atStart);
    bool readBlock(int64_t startPosition, std::vector<TTileReference>& cells);
    void putBack(const std::vector<TTileReference>& cells, bool renderPixels);

    TProject* FProject;
    QString FLayerId;
    int32_t FFrameNumber;
    TRectangle FPixelArea;
    int64_t FUndoEndPosition = 0;
    bool FRedoDataStored = false;
    bool FStored = false;
};
