#pragma once

// TPixelSelectionOperation: the selection mask of an area (one byte per pixel,
// 0 or 255, rows top down) before a change and, from the first undo on, after
// it, in the step's data file; whether the selection was on at all; and the
// colour stencil. A read error leaves the selection as it was; a step whose
// undo rows cannot be written marks its storage failed; an undo whose redo
// rows cannot be written is refused.
//
// TPixelSelectionInvertOperation: inverting the selection, undone by inverting again.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "model/history/processed_operation.h"
#include "model/paint/stencil.h"

class IUndoDocument;
class TBooleanMap;

class TPixelSelectionOperation : public TProcessedOperation
{
public:
    TPixelSelectionOperation(TOperationHistory* operationHistory, const QString& caption);

    // With useMaskBackupData, only where the committed mask differs from the
    // current one. False when the rows cannot be written.
    bool storeModification(const TRectangle& area, bool useMaskBackupData);
    bool storeModification(bool useMaskBackupData);
    bool storeFullBackup();
    bool storeSelectionRedoData();

    bool undo() override;
    bool redo() override;

    const TStencil& undoStencil() const { return FUndoStencil; }
    const TRectangle& affectedArea() const { return FUndoAreaStored; }

private:
    IUndoDocument* document() const;
    bool writeRows(const TBooleanMap& mask, const TRectangle& area, bool erase, int64_t& endPosition);
    bool readRows(int64_t startPosition, const TRectangle& area, std::vector<uint8_t>& rows);
    // Puts the rows into the mask (switching the selection on first).
    void restoreMask(bool removesMask, const TRectangle& area, const std::vector<uint8_t>& rows, bool haveRows);

    TStencil FUndoStencil;
    TStencil FRedoStencil;
    bool FPixelSelectionUndoDataStored = false;
    bool FPixelSelectionRedoDataStored = false;
    bool FRedoRemovesMask = false;
    bool FUndoRemovesMask = false;
    TRectangle FUndoAreaStored;
    TRectangle FRedoArea;
    int64_t FPixelSelectionUndoDataFileEndPosition = 0;
    bool FFullBackup = false;
};

class TPixelSelectionInvertOperation : public TProcessedOperation
{
public:
    TPixelSelectionInvertOperation(TOperationHistory* operationHistory, const QString& caption);

    bool undo() override { return invert(); }
    bool redo() override { return invert(); }
    void storeRedoData() {}

private:
    bool invert();
};
