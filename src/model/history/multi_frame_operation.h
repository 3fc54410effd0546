#pragma once

// TMultiFrameOperation: the pixels of areas of any number of frames and
// layers (a TMultiBitmapOperation), optionally with the colour tables of those
// frames (a TMultiPaletteOperation), for edits over several frames.
//
// mfotModification records after the change, from the backup planes, only
// what differs; mfotCompleteBackup records the areas as they are, before the
// change. Undo and redo put the pixels of every frame back or none (a read
// error leaves every frame as it was and refuses the step), then the tables.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/rectangle.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/palette_operation.h"

enum TMultiFrameOperationType : int32_t { mfotModification, mfotCompleteBackup };

class TMultiFrameOperation : public TProcessedOperation
{
public:
    TMultiFrameOperation(TOperationHistory* operationHistory, const QString& caption,
                         TMultiFrameOperationType operationType, bool includePalette);

    void beginStorage();
    // Records the area (clipped to the project) of the layer's frame, and its
    // tables when they are included. False when the pixels cannot be written:
    // the step is then marked failed and the history refuses it.
    bool store(const QString& layerId, int32_t frameNumber, const TRectangle& area, TPlaneTypeSet planesToStore);
    void endStorage();
    bool storeRedoData();

    bool undo() override;
    bool redo() override;

    // A modification of the pixels of exactly one frame, with no table changed.
    bool isSingleFrameBitmapModification() const;
    // The frame of the first recorded frame; -1 when none is recorded.
    int32_t getModifiedFrameIndex() const;

    TMultiBitmapOperation* multiBitmapOperation() const { return FMultiBitmapOperation.get(); }
    // Null when the tables are not included.
    TMultiPaletteOperation* multiPaletteOperation() const { return FMultiPaletteOperation.get(); }
    TMultiFrameOperationType operationType() const { return FOperationType; }
    bool skipGlobalPaletteRecognition() const { return FSkipGlobalPaletteRecognition; }
    void setSkipGlobalPaletteRecognition(bool value) { FSkipGlobalPaletteRecognition = value; }
    // The union of the areas stored since beginStorage.
    const TRectangle& overallArea() const { return FOverallArea; }
    // Whether undoing or redoing a single-frame modification makes that frame active.
    bool switchToFrameWanted() const { return FSwitchToFrameWanted; }
    void setSwitchToFrameWanted(bool value) { FSwitchToFrameWanted = value; }

private:
    void refreshContainsChanges();

    std::unique_ptr<TMultiBitmapOperation> FMultiBitmapOperation;
    std::unique_ptr<TMultiPaletteOperation> FMultiPaletteOperation;
    TMultiFrameOperationType FOperationType;
    bool FSkipGlobalPaletteRecognition = false;
    TRectangle FOverallArea;
    bool FSwitchToFrameWanted = true;
};
