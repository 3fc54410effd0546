/*
 * Saves and restores the selection mask and the stencil around a change. Storing puts the undo
 * rows at the start of the step's data file; the first undo appends the redo rows behind them,
 * before it touches the document. FPixelSelectionUndoDataFileEndPosition marks the border between
 * the two blocks, so it must not change once redo rows exist. If the selection was off on one
 * side, that side has no rows and restoring it just switches the selection off. Inverting needs no
 * stored data, since it is its own reverse.
 */
#include "model/history/pixel_selection_operation.h"

#include <QFile>

#include "base/boolean_map.h"
#include "core/text_table.h"
#include "model/history/operation_history.h"
#include "model/history/undo_data_files.h"
#include "model/history/undo_document.h"
#include "model/project/pixel_selection.h"

TPixelSelectionOperation::TPixelSelectionOperation(TOperationHistory* operationHistory, const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

IUndoDocument* TPixelSelectionOperation::document() const
{
    return getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
}

// Writes the area as area.width bytes per row. With erase the file is opened for the undo block;
// otherwise writing starts behind it. For a 10 by 4 area the undo rows take bytes 0 to 39,
// endPosition becomes 40, and the redo rows begin there.
bool TPixelSelectionOperation::writeRows(const TBooleanMap& mask, const TRectangle& area, bool erase,
                                         int64_t& endPosition)
{
    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(PixelUndoBlockSize);
    bool ok = UndoDataFiles::openForWriting(*writer, dataFileName(), erase);
    if (ok && !erase)
        ok = writer->seek(FPixelSelectionUndoDataFileEndPosition);
    // A negative width would turn into a huge size_t, so it is raised to 0; the loop then writes
    // no rows.
    std::vector<uint8_t> row(static_cast<size_t>(std::max(area.width, 0)));
    for (int32_t y = area.top; ok && area.width > 0 && y < area.top + area.height; ++y) {
        mask.getAsBytes(area.left, y, area.width, row.data());
        for (uint8_t& value : row)
            value = value != 0 ? 255 : 0;
        ok = writer->write(row.data(), area.width);
    }
    ok = ok && writer->flush();
    if (!ok) {
        UndoDataFiles::reportError(writer->getLatestErrorMessage());
        return false;
    }
    endPosition = writer->getPosition();
    return true;
}

bool TPixelSelectionOperation::readRows(int64_t startPosition, const TRectangle& area, std::vector<uint8_t>& rows)
{
    // An empty area has no rows to fetch, so the file isn't opened, and success is reported.
    if (area.width <= 0 || area.height <= 0)
        return true;
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(PixelUndoBlockSize);
    try {
        // The whole block is held in memory before any of it reaches the mask, so a read that
        // breaks off halfway can't leave a partly restored selection.
        rows.resize(static_cast<size_t>(area.width) * static_cast<size_t>(area.height));
    } catch (const std::bad_alloc&) {
        UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.000D")));
        return false;
    }
    if (!reader->openFile(dataFileName()) || !reader->seek(startPosition)) {
        UndoDataFiles::reportError(reader->getLatestErrorMessage());
        return false;
    }
    for (int32_t y = 0; y < area.height; ++y)
        if (!reader->read(rows.data() + static_cast<size_t>(y) * static_cast<size_t>(area.width), area.width)) {
            UndoDataFiles::reportError(reader->getLatestErrorMessage());
            return false;
        }
    return true;
}

bool TPixelSelectionOperation::storeModification(const TRectangle& area, bool useMaskBackupData)
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return true;
    TPixelSelection& selection = doc->pixelSelection();
    FUndoStencil.assign(doc->stencil());
    TRectangle stored = area;
    const TBooleanMap* source = selection.map();
    if (useMaskBackupData && selection.map() != nullptr && selection.mapBackup() != nullptr) {
        // The mask has already been changed here, so the before state comes from its backup, and
        // the area shrinks to the part that differs.
        source = selection.mapBackup();
        stored = selection.mapBackup()->getMinDifference(*selection.map(), area);
    }
    // Drops the rows of an earlier store; if the selection is off now, nothing below would replace
    // them.
    QFile::remove(dataFileName());
    FUndoRemovesMask = !selection.active();
    stored.clip(doc->projectArea());
    // An area wholly outside the project may come out of the clipping with a negative size; it is
    // stored as an empty rectangle.
    if (stored.width < 0 || stored.height < 0)
        stored = TRectangle{};
    FUndoAreaStored = stored;
    // Stays 0 when no undo rows are written, and the redo rows then start at the head of the file.
    FPixelSelectionUndoDataFileEndPosition = 0;
    if (!FUndoRemovesMask && source != nullptr &&
        !writeRows(*source, FUndoAreaStored, true, FPixelSelectionUndoDataFileEndPosition)) {
        setStorageFailed(true);
        return false;
    }
    FPixelSelectionUndoDataStored = true;
    return true;
}

bool TPixelSelectionOperation::storeModification(bool useMaskBackupData)
{
    IUndoDocument* doc = document();
    return storeModification(doc != nullptr ? doc->projectArea() : TRectangle{}, useMaskBackupData);
}

bool TPixelSelectionOperation::storeFullBackup()
{
    // Makes the redo side cover the whole project area instead of the stored undo area.
    FFullBackup = true;
    return storeModification(false);
}

bool TPixelSelectionOperation::storeSelectionRedoData()
{
    IUndoDocument* doc = document();
    if (FPixelSelectionRedoDataStored || doc == nullptr)
        return true;
    TPixelSelection& selection = doc->pixelSelection();
    FRedoRemovesMask = !selection.active();
    // FUndoAreaStored is set even if the selection was off before the change, so the rows of a
    // newly made selection are still captured here.
    FRedoArea = FFullBackup ? doc->projectArea() : FUndoAreaStored;
    if (!FRedoRemovesMask && selection.map() != nullptr) {
        int64_t end = 0;
        // The stored flag isn't set on failure, so the next undo tries again.
        if (!writeRows(*selection.map(), FRedoArea, false, end))
            return false;
    }
    FPixelSelectionRedoDataStored = true;
    return true;
}

// Expects a document, which undo and redo have checked. Without rows, the mask content stays as
// switching the selection on left it.
void TPixelSelectionOperation::restoreMask(bool removesMask, const TRectangle& area, const std::vector<uint8_t>& rows,
                                           bool haveRows)
{
    IUndoDocument* doc = document();
    TPixelSelection& selection = doc->pixelSelection();
    if (removesMask) {
        doc->enablePixelSelection(false);
        return;
    }
    if (!selection.active())
        doc->enablePixelSelection(true);
    // If the selection is still off after being enabled, the project is asked to restore it; if
    // that fails too, there is no mask to fill.
    if (!selection.active() && !doc->restorePixelSelection())
        return;
    if (haveRows && selection.map() != nullptr) {
        for (int32_t y = 0; y < area.height && area.width > 0; ++y)
            selection.map()->setAsBytes(area.left, area.top + y, area.width,
                                        rows.data() + static_cast<size_t>(y) * static_cast<size_t>(area.width));
        // Brings the committed mask in line with the restored rows; a later store with
        // useMaskBackupData would otherwise see the undo itself as a difference.
        selection.backup(area);
    }
    doc->afterSelectionRestore(area);
}

bool TPixelSelectionOperation::undo()
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return true;
    if (!FPixelSelectionRedoDataStored) {
        TStencil current;
        current.assign(doc->stencil());
        if (!storeSelectionRedoData())
            return false;
        // Assigned only after the redo rows are written, so a refused undo leaves the redo stencil
        // as it was.
        FRedoStencil.assign(current);
    }
    std::vector<uint8_t> rows;
    const bool haveRows = FPixelSelectionUndoDataStored && !FUndoRemovesMask;
    // Reading comes before the stencil and mask are touched, so a failure can still leave both
    // unchanged.
    if (haveRows && !readRows(0, FUndoAreaStored, rows))
        return false;
    doc->stencil().assign(FUndoStencil);
    if (FPixelSelectionUndoDataStored)
        restoreMask(FUndoRemovesMask, FUndoAreaStored, rows, haveRows);
    return true;
}

bool TPixelSelectionOperation::redo()
{
    IUndoDocument* doc = document();
    if (doc == nullptr)
        return true;
    // The redo rows exist only after an undo has captured them; without both halves the mask is
    // left alone.
    const bool bothStored = FPixelSelectionUndoDataStored && FPixelSelectionRedoDataStored;
    std::vector<uint8_t> rows;
    const bool haveRows = bothStored && !FRedoRemovesMask;
    if (haveRows && !readRows(FPixelSelectionUndoDataFileEndPosition, FRedoArea, rows))
        return false;
    doc->stencil().assign(FRedoStencil);
    if (bothStored)
        restoreMask(FRedoRemovesMask, FRedoArea, rows, haveRows);
    return true;
}

// --- Inverting --------------------------------------------------------------------------

TPixelSelectionInvertOperation::TPixelSelectionInvertOperation(TOperationHistory* operationHistory,
                                                               const QString& caption)
    : TProcessedOperation(operationHistory, caption)
{
}

// A selection that is off counts as empty, so its inverse is the full mask, and the inverse of a
// full mask switches the selection off. With 1 of 4 pixels selected, the first call selects the
// other 3 and the second brings back the 1.
bool TPixelSelectionInvertOperation::invert()
{
    IUndoDocument* doc = getOperationHistory() != nullptr ? getOperationHistory()->document() : nullptr;
    if (doc == nullptr)
        return true;
    TPixelSelection& selection = doc->pixelSelection();
    if (selection.active() && selection.map() != nullptr) {
        selection.map()->invert();
        if (selection.isEmpty())
            doc->enablePixelSelection(false);
    } else {
        doc->enablePixelSelection(true);
        if (selection.map() != nullptr)
            selection.map()->fill();
    }
    return true;
}
