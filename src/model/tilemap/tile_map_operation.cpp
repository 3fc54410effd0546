/*
 * Saves the cells under a pixel area to an undo data file and puts them back. store writes the
 * undo block before the change; the first undo adds the map's current cells as the redo block,
 * then reads the undo block and writes it into the map; redo reads the second block.
 * FUndoEndPosition marks where one block ends and the other starts, while FStored and
 * FRedoDataStored tell which blocks exist.
 */
#include "model/tilemap/tile_map_operation.h"

#include <QtEndian>

#include <memory>

#include "model/history/operation_history.h"
#include "core/text_table.h"
#include "model/history/undo_data_files.h"
#include "model/project/project.h"
#include "model/tilemap/tile_map_engine.h"

TTileMapOperation::TTileMapOperation(TOperationHistory* operationHistory, const QString& caption,
                                     const QString& layerId, int32_t frameNumber)
    : TProcessedOperation(operationHistory, caption), FProject(getProject()), FLayerId(layerId),
      FFrameNumber(frameNumber)
{
}

TTileMap* TTileMapOperation::map() const
{
    TTileMapEngine* engine = FProject != nullptr ? TTileMapEngine::of(*FProject) : nullptr;
    return engine != nullptr ? engine->getTileMap(FLayerId, FFrameNumber) : nullptr;
}

// Worked out from FPixelArea on each call. Both blocks take their row length and row count from
// it, so the area must stay unchanged once store has written.
TRectangle TTileMapOperation::cellArea() const
{
    TTileMapEngine* engine = FProject != nullptr ? TTileMapEngine::of(*FProject) : nullptr;
    if (engine == nullptr || FPixelArea.isEmpty())
        return TRectangle::emptyRectangle();
    return engine->getTileArea(FPixelArea);
}

bool TTileMapOperation::writeBlock(bool atStart)
{
    const TTileMap* cells = map();
    const TRectangle area = cellArea();
    std::unique_ptr<TFileWriter> writer = UndoDataFiles::createWriter(TileMapUndoBlockSize);
    bool ok = UndoDataFiles::openForWriting(*writer, dataFileName(), atStart);
    // The redo block starts right behind the undo block, which stays intact for further undos.
    if (ok && !atStart)
        ok = writer->seek(FUndoEndPosition);
    std::vector<TTileReference> row;
    for (int32_t y = area.top; ok && cells != nullptr && y <= area.getBottom(); ++y) {
        // A cell the map does not have is written as a default TTileReference, which keeps the
        // rows equally long. An area of 4 by 3 cells makes 3 rows of 16 bytes, 48 in all.
        row.assign(static_cast<size_t>(area.width), TTileReference{});
        for (int32_t x = 0; x < area.width; ++x)
            if (const TTileReference* cell = cells->getTile(area.left + x, y))
                row[static_cast<size_t>(x)] = *cell;
        ok = writer->write(row.data(), static_cast<int32_t>(row.size() * sizeof(TTileReference)));
    }
    ok = ok && writer->flush();
    if (!ok) {
        UndoDataFiles::reportError(writer->getLatestErrorMessage());
        return false;
    }
    if (atStart)
        FUndoEndPosition = writer->getPosition();
    return true;
}

// Fills cells row by row, so cell (x, y) of the area is at y * width + x: in an area 4 wide, (1,
// 2) is at 9. The map is not touched here, so a failed read changes nothing in it.
bool TTileMapOperation::readBlock(int64_t startPosition, std::vector<TTileReference>& cells)
{
    const TRectangle area = cellArea();
    cells.assign(static_cast<size_t>(area.width) * static_cast<size_t>(std::max(area.height, 0)), TTileReference{});
    std::unique_ptr<TFileReader> reader = UndoDataFiles::createReader(TileMapUndoBlockSize);
    bool ok = reader->openFile(dataFileName()) && reader->seek(startPosition);
    // Read as 32-bit words and turned into cells: the mirror flags are
    // Booleans, which must not be loaded from whatever byte the file holds.
    std::vector<uint32_t> row(static_cast<size_t>(area.width));
    for (int32_t y = 0; ok && y < area.height; ++y) {
        ok = reader->read(row.data(), static_cast<int32_t>(row.size() * sizeof(uint32_t)));
        for (size_t x = 0; ok && x < row.size(); ++x)
            cells[static_cast<size_t>(y) * row.size() + x] = TTileReference::fromDWord(qFromLittleEndian(row[x]));
    }
    if (!ok)
        UndoDataFiles::reportError(reader->getLatestErrorMessage());
    return ok;
}

void TTileMapOperation::putBack(const std::vector<TTileReference>& cells, bool renderPixels)
{
    TTileMap* target = map();
    TTileMapEngine* engine = TTileMapEngine::of(*FProject);
    if (target == nullptr || engine == nullptr)
        return;
    const TRectangle area = cellArea();
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x)
            target->setTile(area.left + x, area.top + y,
                            cells[static_cast<size_t>(y) * static_cast<size_t>(area.width) + static_cast<size_t>(x)]);
    if (renderPixels)
        engine->renderMap(FPixelArea, FLayerId, FFrameNumber);
    // The project's backup of the active frame is refreshed only when the frame and layer just
    // written are the active ones.
    const TProjectLayer* active = FProject->layerStack()->activeLayer();
    if (FFrameNumber == FProject->getActiveFrameIndex() && active != nullptr && active->id() == FLayerId)
        FProject->backupActiveFrameData(FPixelArea);
}

bool TTileMapOperation::store(const TRectangle& pixelArea)
{
    FPixelArea = pixelArea;
    if (FProject != nullptr)
        FPixelArea.clip(FProject->getSizeAsRectangle());
    // Nothing to save counts as success. FStored stays false, and undo and redo then return true
    // without doing work.
    if (FPixelArea.isEmpty() || map() == nullptr) {
        FPixelArea = TRectangle::emptyRectangle();
        return true;
    }
    if (!writeBlock(true)) {
        setStorageFailed(true);
        return false;
    }
    // FProject is known to be set from here on, since map() found a map; undo and putBack rely on
    // that when they dereference it.
    FStored = true;
    setContainsChanges(true);
    return true;
}

bool TTileMapOperation::storeRedoData()
{
    if (FRedoDataStored || !FStored)
        return true;
    if (!writeBlock(false))
        return false;
    FRedoDataStored = true;
    return true;
}

bool TTileMapOperation::undo()
{
    if (!FStored)
        return true;
    // The redo block has to be written first, while the map still holds the changed cells. Later
    // undos skip the writing, as FRedoDataStored is then set.
    if (!storeRedoData())
        return false;
    std::vector<TTileReference> cells;
    if (!readBlock(0, cells))
        return false;
    TTileMapEngine* engine = TTileMapEngine::of(*FProject);
    // Pixels are redrawn here only in sync mode, whereas redo asks for it each time.
    putBack(cells, engine != nullptr && engine->syncModeEnabled());
    return true;
}

bool TTileMapOperation::redo()
{
    if (!FStored)
        return true;
    if (!FRedoDataStored) {
        // Without its block redo cannot bring the change back: say so and
        // stop the walk instead of pretending it happened.
        UndoDataFiles::reportError(GetText(QStringLiteral("STRING_CONST.tileMapping.error.redoDataMissing")));
        return false;
    }
    std::vector<TTileReference> cells;
    if (!readBlock(FUndoEndPosition, cells))
        return false;
    putBack(cells, true);
    return true;
}
