#pragma once

// The undo steps of a project's floating selection. Each execute performs
// the change and answers the applied step (null when nothing was done); the
// caller appends it. Undo and redo end by announcing
// peFloatingSelectionStateChanged for the project, except where said.
//
// TFloatingSelectionCreateOperation    lifts the selected pixels (and cuts them out).
// TFloatingSelectionFixateOperation    places the pixels into the frames, then removes.
// TFloatingSelectionPositionStoreOperation  a move (the caller moves after execute).
// TPasteToFloatingSelectionOperation   pastes the clipboard as a new floating selection.
// TFloatingSelectionRemoveOperation    drops it; the pixels wait in the step's data
//                                      file, a chunk file: "SELE" (packed mask), then
//                                      per layer "LAYR" and per frame "CFRM", "RGB8",
//                                      ["AFRM", "RGB8"], ["TMAP"].

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

#include "base/numeric.h"
#include "base/rectangle.h"
#include "model/history/combined_operation.h"
#include "model/history/pixel_selection_operation.h"
#include "model/history/processed_operation.h"
#include "model/image/plane_types.h"

class TFloatingPixelData;
class TFloatingPixelDefinition;
class TFrameClipboard;
class TProject;

class TFloatingSelectionCreateOperation : public TProcessedOperation
{
public:
    TFloatingSelectionCreateOperation(TOperationHistory* operationHistory, TProject& project);

    static std::unique_ptr<TFloatingSelectionCreateOperation> execute(TProject& project, bool cut,
                                                                      bool activateOverlay);
    // Hands the cut's combined step to the caller.
    std::unique_ptr<TCombinedOperation> extractFrameCutOperation() { return std::move(FFrameCutOperation); }

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    // Empty when nothing was lifted.
    const TRectangle& overallAffectedArea() const { return FOverallAffectedArea; }

private:
    TProject& FProject;
    QStringList FSelectedLayerIds;
    TIntegerArray FSelectedFrameIndices;
    int32_t FProjectStartFrame = 1;
    bool FCut = false;
    bool FActivateOverlay = true;
    TRectangle FOverallAffectedArea;
    uint8_t FAlternativeCutFillColor = 0;
    std::unique_ptr<TCombinedOperation> FFrameCutOperation;
};

class TFloatingSelectionRemoveOperation : public TProcessedOperation
{
public:
    TFloatingSelectionRemoveOperation(TOperationHistory* operationHistory, TProject& project);

    // Null without a floating selection or when its data file cannot be written.
    static std::unique_ptr<TFloatingSelectionRemoveOperation> execute(TProject& project, bool keepAsSelection,
                                                                      bool activateOverlay);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    // Answers an error text, empty on success.
    QString writeSwapFile(const TFloatingPixelDefinition& definition);
    QString readSwapFile(TFloatingPixelDefinition& definition);

    TProject& FProject;
    TRectangle FArea;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    int32_t FFirstProjectFrameIndex = 1;
    TPlaneTypeSet FEnabledFramePlanes;
    TIntegerArray FFrameIndices;
    bool FContainsTileMaps = false;
    bool FPixelSelectionInitiallyActive = false;
    bool FKeepAsSelection = false;
    bool FActivateOverlay = true;
};

class TFloatingSelectionFixateOperation : public TProcessedOperation
{
public:
    TFloatingSelectionFixateOperation(TOperationHistory* operationHistory, TProject& project);

    // Null without a floating selection.
    static std::unique_ptr<TFloatingSelectionFixateOperation> execute(TProject& project, bool keepAsSelection);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    // The steps that placed the pixels; null when nothing could be placed.
    TCombinedOperation* frameOperation() const { return FFrameOperation.get(); }

private:
    TProject& FProject;
    bool FKeepAsSelection = false;
    std::unique_ptr<TCombinedOperation> FFrameOperation;
    std::unique_ptr<TFloatingSelectionRemoveOperation> FFloatingSelectionRemoveOperation;
};

class TFloatingSelectionPositionStoreOperation : public TProcessedOperation
{
public:
    TFloatingSelectionPositionStoreOperation(TOperationHistory* operationHistory, TProject& project);

    // Null without a floating selection; else holds the current area.
    static std::unique_ptr<TFloatingSelectionPositionStoreOperation> execute(TProject& project);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

private:
    void moveTo(const TRectangle& area);

    TProject& FProject;
    TRectangle FUndoArea;
    TRectangle FRedoArea;
};

class TPasteToFloatingSelectionOperation : public TProcessedOperation
{
public:
    TPasteToFloatingSelectionOperation(TOperationHistory* operationHistory, TProject& project);
    ~TPasteToFloatingSelectionOperation() override;

    // Null when the clipboard yields no data, or the user cancelled. The
    // work in proportion to the pixels (reading them, fitting a copy to the
    // project's layers) runs on a thread of its own while the windows answer,
    // the first part of the progress bar reading and the rest fitting; only
    // handing the copy to the project is left to the calling thread.
    static std::unique_ptr<TPasteToFloatingSelectionOperation> execute(TProject& project, TFrameClipboard& clipboard,
                                                                       const TRectangle& visibleProjectArea,
                                                                       bool anonymizeLayers);
    // The two halves of execute: the clipboard's pixels read and fitted to
    // the project's planes (null when there are none or the user cancelled;
    // the project is untouched), then given the layers they go to, placed
    // over them and applied (false when the user cancelled; the project is
    // untouched), so that the layers may be made in between.
    static std::unique_ptr<TPasteToFloatingSelectionOperation> read(TProject& project,
                                                                    const TFrameClipboard& clipboard);
    bool place(const TRectangle& visibleProjectArea, bool anonymizeLayers);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    const TFloatingPixelDefinition* dataToPaste() const { return FDataToPaste.get(); }

private:
    // The share of the progress bar that reading the pixels fills.
    static constexpr int32_t ReadPercent = 75;

    // The planes the project takes.
    static void FitPlanes(TFloatingPixelData& data, bool alpha);
    // The project frames the lifted frames are placed on.
    void mapToProject(TFloatingPixelData& data, int32_t projectFrameCount) const;
    // Makes FPlacedData; false when the user cancelled.
    bool preparePlacedData();

    TProject& FProject;
    std::unique_ptr<TFloatingPixelDefinition> FDataToPaste;
    // What redo hands to the project: made beforehand when memory allowed,
    // and kept by undo.
    std::unique_ptr<TFloatingPixelDefinition> FPlacedData;
    bool FPlacedDataKeptByUndo = false;
    int32_t FProjectStartFrame = 1;
    std::unique_ptr<TPixelSelectionOperation> FPixelSelectionRemoveOperation;
};

// Sends peFloatingSelectionStateChanged for the project through the bus.
void SendFloatingSelectionStateChanged(TProject& project);
