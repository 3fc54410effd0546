// Rebuilding maps from the pixels, rendering maps into the pixels, the sync
// switch and the integrity check.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/progress.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_modification_recorder.h"

namespace
{

// Whether the map cells' blocks of the frames show the tiles the cells name,
// as TTile::compareData answers it. Rebuilding asks this for every cell of
// every map, so a row of cells is compared at once, along the frames' pixel
// rows, with the pixels of each tile looked up once. Tiles are only added
// while rebuilding, so an answer stays true for tiles that existed; a cell
// whose tile was missing is asked again when its turn comes.
class TCellRowComparer
{
public:
    // Keeps references and raw pixel pointers to the library and frames, so the comparer must not
    // outlive them or see their pixel buffers replaced. A null alphaFrame means colour alone is
    // compared.
    TCellRowComparer(const ITileLibrary& library, const TFrame& colorFrame, const TFrame* alphaFrame,
                     int32_t tileWidth, int32_t tileHeight)
        : FLibrary(library), FColorFrame(colorFrame), FAlphaFrame(alphaFrame), FTileWidth(tileWidth),
          FTileHeight(tileHeight), FFrameWidth(static_cast<size_t>(colorFrame.width())),
          FColorPixels(colorFrame.picture().getPointer(0)),
          FAlphaPixels(alphaFrame != nullptr ? alphaFrame->picture().getPointer(0) : nullptr)
    {
        // Cells from these on reach past a frame (or the frames differ in size).
        const bool sameSize = alphaFrame == nullptr || (alphaFrame->width() == colorFrame.width() &&
                                                         alphaFrame->height() == colorFrame.height());
        // Integer division leaves out a partly covered last column: a frame 20 pixels wide with
        // tiles 8 wide gives 2, and column 2, which would span pixels 16 to 23, goes through
        // compareData instead. Zero columns, as for frames of different sizes, sends every cell
        // that way.
        FInsideColumns = sameSize && tileWidth > 0 ? colorFrame.width() / tileWidth : 0;
        FInsideRows = sameSize && tileHeight > 0 ? colorFrame.height() / tileHeight : 0;
    }

    // Compares the cells 0 .. width - 1 of map row y; true when each shows its tile.
    bool compareRow(const TTileReference* cells, int32_t y, int32_t width)
    {
        // Missing is the starting state, so a cell skipped below for want of a tile keeps it and
        // is asked again later.
        FStates.assign(static_cast<size_t>(width), Missing);
        FColorTiles.assign(static_cast<size_t>(width), nullptr);
        FAlphaTiles.assign(static_cast<size_t>(width), nullptr);
        const int32_t insideColumns = y < FInsideRows ? std::min(width, FInsideColumns) : 0;
        bool all = true;
        for (int32_t x = 0; x < width; ++x) {
            const auto i = static_cast<size_t>(x);
            const TTileEntry& entry = lookUp(cells[x].tileIndex);
            if (entry.tile == nullptr) {
                all = false;
                continue;
            }
            // Only a cell wholly inside the frames, with a tile of the engine's size, may join the
            // bulk comparison, because that reads whole tile blocks without further bounds checks.
            if (entry.colorPixels != nullptr && x < insideColumns) {
                // An assumption, not yet a result: comparePlane withdraws it if any pixel row of
                // the cell differs.
                FStates[i] = Shows;
                FColorTiles[i] = entry.colorPixels;
                FAlphaTiles[i] = entry.alphaPixels;
                continue;
            }
            const bool shows = entry.tile->compareData(FColorFrame, FAlphaFrame,
                                                       TPoint{x * FTileWidth, y * FTileHeight}, cells[x].orientation);
            FStates[i] = shows ? Shows : Differs;
            all = all && shows;
        }
        if (insideColumns > 0) {
            comparePlane(FColorPixels, FColorTiles, cells, y, insideColumns);
            // Colour runs first, so a cell it has marked Differs is skipped in the alpha pass and
            // cannot become Shows again.
            if (FAlphaPixels != nullptr)
                comparePlane(FAlphaPixels, FAlphaTiles, cells, y, insideColumns);
            // Cells beyond insideColumns were already counted into the result in the first loop;
            // the bulk cells get their final state only now.
            for (int32_t x = 0; x < insideColumns; ++x)
                all = all && FStates[static_cast<size_t>(x)] == Shows;
        }
        return all;
    }

    // Whether cell x of the compared row y shows the tile the reference names.
    bool showsTile(int32_t x, int32_t y, const TTileReference& reference) const
    {
        const uint8_t state = FStates[static_cast<size_t>(x)];
        // A Missing state is no final answer. If the library held 12 tiles and this cell names
        // index 12, an earlier cell of the row may have added that tile since, so the library is
        // asked afresh.
        if (state != Missing)
            return state == Shows;
        const TTile* tile = FLibrary.getTile(reference.tileIndex);
        return tile != nullptr && tile->compareData(FColorFrame, FAlphaFrame, TPoint{x * FTileWidth, y * FTileHeight},
                                                    reference.orientation);
    }

private:
    // Missing is first and so has the value 0; it means "no tile when the row was compared", which
    // differs from a tile whose pixels do not match.
    enum : uint8_t { Missing, Shows, Differs };

    struct TTileEntry
    {
        // Also tells whether the entry is settled: once it is set, lookUp returns the entry
        // without asking the library again.
        const TTile* tile = nullptr;
        // None where the tile is not of the engine's tile size: it is compared the long way.
        const uint8_t* colorPixels = nullptr;
        // None where no alpha is compared.
        const uint8_t* alphaPixels = nullptr;
    };

    // The tiles of the first `columns` cells are laid side by side as the
    // cells show them, then compared with the frame's pixel rows at once; only
    // a row that differs is looked at cell by cell. Cells with no tile pixels
    // to compare take the frame's own bytes.
    void comparePlane(const uint8_t* framePixels, const std::vector<const uint8_t*>& tiles,
                      const TTileReference* cells, int32_t y, int32_t columns)
    {
        const auto tileWidth = static_cast<size_t>(FTileWidth);
        const auto tileHeight = static_cast<size_t>(FTileHeight);
        // The scratch block holds one map row of pixels without gaps: 40 columns of 8 by 8 tiles
        // take rows of 320 bytes, 8 of them. The frame's own stride is FFrameWidth, which may be
        // larger, so the two are stepped separately.
        const size_t rowBytes = static_cast<size_t>(columns) * tileWidth;
        FExpected.resize(rowBytes * tileHeight);
        uint8_t* expected = FExpected.data();
        // First pixel of the map row in the frame, at one byte per pixel: for y = 2, tiles 8 high
        // and a frame 320 wide, the offset is 2 * 8 * 320 = 5120.
        const uint8_t* block = framePixels + static_cast<size_t>(y) * tileHeight * FFrameWidth;
        for (size_t i = 0; i < static_cast<size_t>(columns); ++i) {
            const size_t offset = i * tileWidth;
            // Covers missing tiles, cells already found to differ or answered elsewhere, and tiles
            // without alpha. Copying the frame's bytes makes such a cell equal to itself, so it
            // keeps its state and does not spoil the comparison of the whole row.
            if (FStates[i] != Shows || tiles[i] == nullptr) {
                for (size_t r = 0; r < tileHeight; ++r)
                    std::memcpy(expected + r * rowBytes + offset, block + r * FFrameWidth + offset, tileWidth);
                continue;
            }
            const TTileOrientation orientation = cells[i].orientation;
            if (tileWidth == 8)
                PutTileOfWidth8(tiles[i], tileHeight, orientation, expected + offset, rowBytes);
            else
                PutTile(tiles[i], tileWidth, tileHeight, orientation, expected + offset, rowBytes);
        }
        for (size_t r = 0; r < tileHeight; ++r) {
            const uint8_t* expectedRow = expected + r * rowBytes;
            const uint8_t* frameRow = block + r * FFrameWidth;
            // The usual case while little has changed: one comparison settles this pixel row for
            // all columns.
            if (std::memcmp(expectedRow, frameRow, rowBytes) == 0)
                continue;
            // A difference may lie in several cells, so each slice of tileWidth bytes is tested.
            // One differing pixel row is enough to mark a cell, and later rows never undo it.
            for (size_t i = 0; i < static_cast<size_t>(columns); ++i)
                if (std::memcmp(expectedRow + i * tileWidth, frameRow + i * tileWidth, tileWidth) != 0)
                    FStates[i] = Differs;
        }
    }

    // The rows of a tile as a cell shows them, rowStride bytes apart.
    static void PutTile(const uint8_t* tile, size_t width, size_t height, const TTileOrientation& orientation,
                        uint8_t* target, size_t rowStride)
    {
        for (size_t r = 0; r < height; ++r) {
            // With mirrorY the rows are read from the bottom: for height 8, target row 0 takes
            // tile row 7 and target row 7 takes row 0.
            const uint8_t* from = tile + (orientation.mirrorY ? height - 1 - r : r) * width;
            uint8_t* to = target + r * rowStride;
            if (!orientation.mirrorX)
                std::memcpy(to, from, width);
            else
                for (size_t k = 0; k < width; ++k)
                    to[k] = from[width - 1 - k];
        }
    }

    // The same for tiles eight pixels wide, a row as one word: reversing the
    // word's bytes reverses the row in memory order.
    static void PutTileOfWidth8(const uint8_t* tile, size_t height, const TTileOrientation& orientation,
                                uint8_t* target, size_t rowStride)
    {
        for (size_t r = 0; r < height; ++r) {
            uint64_t word;
            // Goes through memcpy because neither the tile's rows nor the target cells need be
            // aligned for a 64-bit access.
            std::memcpy(&word, tile + (orientation.mirrorY ? height - 1 - r : r) * 8, 8);
            if (orientation.mirrorX)
                word = __builtin_bswap64(word);
            std::memcpy(target + r * rowStride, &word, 8);
        }
    }

    // Returns a reference into FTiles, which a later call may reallocate, so use it before looking
    // up another index.
    const TTileEntry& lookUp(uint16_t index)
    {
        // The cache is indexed by tile number and grows on demand; as the index is 16 bits wide,
        // it never exceeds 65536 entries.
        if (index >= FTiles.size())
            FTiles.resize(static_cast<size_t>(index) + 1);
        TTileEntry& entry = FTiles[index];
        if (entry.tile != nullptr)
            return entry;
        // A missing tile is looked up again: rebuilding may add it.
        entry.tile = FLibrary.getTile(index);
        // A tile of another size is still cached, but with null pixel pointers, which is what
        // makes compareRow fall back to compareData for it.
        if (entry.tile == nullptr || FTileWidth <= 0 || FTileHeight <= 0 || entry.tile->getWidth() != FTileWidth ||
            entry.tile->getHeight() != FTileHeight)
            return entry;
        entry.colorPixels = entry.tile->colorFrame()->picture().getPointer(0);
        // With either side lacking alpha the pointer stays null, and comparePlane then leaves the
        // alpha of that cell out of the comparison.
        if (FAlphaFrame != nullptr && entry.tile->alphaFrame() != nullptr)
            entry.alphaPixels = entry.tile->alphaFrame()->picture().getPointer(0);
        return entry;
    }

    const ITileLibrary& FLibrary;
    const TFrame& FColorFrame;
    const TFrame* FAlphaFrame;
    int32_t FTileWidth;
    int32_t FTileHeight;
    size_t FFrameWidth;
    const uint8_t* FColorPixels;
    const uint8_t* FAlphaPixels;
    int32_t FInsideColumns = 0;
    int32_t FInsideRows = 0;
    std::vector<TTileEntry> FTiles;
    std::vector<uint8_t> FStates;
    // The tile pixels of the cells wholly inside the frames.
    std::vector<const uint8_t*> FColorTiles;
    std::vector<const uint8_t*> FAlphaTiles;
    std::vector<uint8_t> FExpected;
};

} // namespace

// Makes one map name tiles that match the frame's pixels, adding tiles to the library where none
// matches. The pixels are only read. Both recorders may be null, in which case the changes happen
// without being recorded.
void TTileMapEngine::rebuildMap(const QString& layerId, int32_t mapIdx,
                                TTileMapModificationRecorder* tileMapModificationRecorder,
                                TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    if (layer == nullptr || !layer->hasFrames())
        return;
    TTileMap* map = getTileMap(id, mapIdx);
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (map == nullptr || colorFrame == nullptr)
        return;
    std::unique_ptr<TMapEntriesModification> entries;
    if (tileMapModificationRecorder != nullptr)
        entries = std::make_unique<TMapEntriesModification>(&FProject, id, mapIdx);
    // A scratch tile refilled for each cell that needs a new tile; it has an alpha plane only if
    // the layer supplies an alpha frame here.
    TTile workTile(FTileWidth, FTileHeight, alphaFrame != nullptr);
    ITileLibrary& library = *FTileLibrary;
    TCellRowComparer comparer(library, *colorFrame, alphaFrame, FTileWidth, FTileHeight);
    // The engine's map size and the map's own size can differ, so only the cells that exist in
    // both are visited.
    const int32_t width = std::min(FMapWidth, map->width());
    const int32_t height = std::min(FMapHeight, map->height());
    for (int32_t y = 0; y < height; ++y) {
        // Without columns there is no cell 0 in the row to take a pointer to.
        if (width <= 0)
            break;
        const TTileReference* cells = map->getTile(0, y);
        // Rows that already match are skipped whole, so unchanged maps cost no tile search.
        if (comparer.compareRow(cells, y, width))
            continue;
        for (int32_t x = 0; x < width; ++x) {
            // Taken as a copy, since setTile below replaces the cell and the old value is still
            // needed for the recorder.
            const TTileReference before = cells[x];
            if (comparer.showsTile(x, y, before))
                continue;
            const TPoint position{x * FTileWidth, y * FTileHeight};
            // Searching before adding keeps the library from gaining a tile it can already show.
            // The match may carry an orientation, which is stored with the index.
            TTileReference after = library.findMatchingTile(*colorFrame, alphaFrame, position);
            if (!after.isFound()) {
                workTile.setData(*colorFrame, alphaFrame, position);
                if (library.addTile(workTile)) {
                    // The new tile is taken to be the last one: with a count of 12 after adding,
                    // its index is 11. It was filled straight from the frame, so the default
                    // orientation fits.
                    after = TTileReference{static_cast<uint16_t>(library.getTileCount() - 1), {}};
                    if (tileLibraryModificationRecorder != nullptr)
                        tileLibraryModificationRecorder->add(std::make_unique<TTileAddition>(&FProject, workTile));
                } else {
                    // The library did not take the tile, so the cell falls back to a default
                    // reference and its pixels remain without a match.
                    after = TTileReference{};
                }
            }
            map->setTile(x, y, after);
            if (entries != nullptr && after != before)
                entries->addTileMapEntryChange(x, y, before, after);
        }
    }
    // An unchanged map leaves no entry in the recorder. The entries exist only if a recorder was
    // given, so the pointer needs no second test.
    if (entries != nullptr && !entries->isEmpty())
        tileMapModificationRecorder->add(std::move(entries));
}

// Runs rebuildMap for each layer with frames, using the engine that belongs to each project. All
// of them share the same two recorders, so one call gathers the changes of several projects.
void TTileMapEngine::rebuildMaps(bool connectedProjects, TTileMapModificationRecorder* tileMapModificationRecorder,
                                 TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        // Map indexes start at 1, as entry 0 of a layer's list holds no map.
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->rebuildMap(layer->id(), m, tileMapModificationRecorder, tileLibraryModificationRecorder);
    }
}

// Returns true only if the mode was switched. Asking for the current mode, or having a connected
// project that is not loaded, changes nothing and returns false.
bool TTileMapEngine::enableSyncMode(bool enable, TTileMapModificationRecorder* tileMapModificationRecorder,
                                    TTileLibraryModificationRecorder* tileLibraryModificationRecorder)
{
    if (FSyncModeEnabled == enable || !isAllConnectedProjectsLoaded(true))
        return false;
    // The maps are brought in line with the pixels before any engine's flag is set, so sync starts
    // from matching data. Switching off needs no rebuild.
    if (enable)
        rebuildMaps(true, tileMapModificationRecorder, tileLibraryModificationRecorder);
    for (TProject* project : getConnectedProjects())
        if (TTileMapEngine* engine = engineOf(project))
            engine->FSyncModeEnabled = enable;
    // Set here as well, so the own flag does not depend on this project being in the connected
    // list.
    FSyncModeEnabled = enable;
    return true;
}

// Draws one cell at its pixel position: cell (3, 2) with 8 by 8 tiles starts at pixel (24, 16). A
// position for which the map returns no reference is ignored.
void TTileMapEngine::renderTile(int32_t x, int32_t y, const TTileMap& map, TFrame& colorFrame, TFrame* alphaFrame) const
{
    const TTileReference* reference = map.getTile(x, y);
    if (reference == nullptr)
        return;
    const TPoint position{x * FTileWidth, y * FTileHeight};
    if (const TTile* tile = FTileLibrary->getTile(reference->tileIndex))
        tile->placeData(colorFrame, alphaFrame, position, reference->orientation, nullptr);
    else if (const TTile* empty = FTileLibrary->getEmptyTile())
        empty->placeData(colorFrame, alphaFrame, position);
}

// The opposite direction to rebuildMap: the map is read and the frame's pixels are overwritten.
// The other renderMap that takes no tile set ends up here.
void TTileMapEngine::renderMap(const TRectangle& pixelArea, const QString& layerId, int32_t mapIdx)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    const TTileMap* map = getTileMap(id, mapIdx);
    if (pixelArea.isEmpty() || layer == nullptr || map == nullptr)
        return;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return;
    TRectangle cells = getTileArea(pixelArea);
    // Clipping keeps the loops within the map when the pixel area reaches past it. Cells are drawn
    // whole, so pixels of a touched cell outside pixelArea are redrawn too.
    cells.clip(map->getSizeAsRectangle());
    for (int32_t y = cells.top; y <= cells.getBottom(); ++y)
        for (int32_t x = cells.left; x <= cells.getRight(); ++x)
            renderTile(x, y, *map, *colorFrame, alphaFrame);
}

void TTileMapEngine::renderMap(const QString& layerId, int32_t mapIdx)
{
    renderMap(FProject.getSizeAsRectangle(), layerId, mapIdx);
}

// Redraws only the cells that name one of the given tiles, which suits a change to a few tiles. It
// has to scan the whole map, since the cells using a tile are not indexed.
void TTileMapEngine::renderMap(const TTileIndexSet& tileIndexesToRender, const QString& layerId, int32_t mapIdx)
{
    const QString id = determineLayerId(layerId);
    const TProjectLayer* layer = FProject.layerStack()->getLayerById(id);
    const TTileMap* map = getTileMap(id, mapIdx);
    if (tileIndexesToRender.isEmpty() || layer == nullptr || map == nullptr)
        return;
    TFrame* colorFrame = nullptr;
    TFrame* alphaFrame = nullptr;
    getFrames(*layer, mapIdx, colorFrame, alphaFrame);
    if (colorFrame == nullptr)
        return;
    for (int32_t y = 0; y < map->height(); ++y)
        for (int32_t x = 0; x < map->width(); ++x)
            if (tileIndexesToRender.contains(map->getTile(x, y)->tileIndex))
                renderTile(x, y, *map, *colorFrame, alphaFrame);
}

// Each project's own engine draws its maps over its own full area, because sizes and layers belong
// to the project and not to the engine called.
void TTileMapEngine::renderMaps(bool connectedProjects)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->renderMap(project->getSizeAsRectangle(), layer->id(), m);
    }
}

void TTileMapEngine::renderMaps(const TTileIndexSet& tileIndexesToRender, bool connectedProjects)
{
    QList<TProject*> projects = connectedProjects ? getConnectedProjects() : QList<TProject*>{&FProject};
    for (TProject* project : projects) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames())
            for (int32_t m = 1; m <= engine->lastMapIndexOf(*layer); ++m)
                engine->renderMap(tileIndexesToRender, layer->id(), m);
    }
}

// Stops at the first cell whose tile is missing or differs from the pixels and returns a message
// naming project, layer, frame and cell. An empty string means no mismatch was found. It changes
// neither maps nor pixels.
QString TTileMapEngine::checkIntegrity()
{
    const int32_t progress = TileMapEngineProgressId();
    ReportProgress(progress, 1);
    for (TProject* project : getConnectedProjects()) {
        TTileMapEngine* engine = engineOf(project);
        if (engine == nullptr)
            continue;
        for (TProjectLayer* layer : engine->layersWithFrames()) {
            for (int32_t m = 1; m <= project->getFrameCount(); ++m) {
                const TTileMap* map = engine->getTileMap(layer->id(), m);
                TFrame* colorFrame = nullptr;
                TFrame* alphaFrame = nullptr;
                getFrames(*layer, m, colorFrame, alphaFrame);
                // A frame without a map or colour pixels has nothing to compare and does not count
                // as a failure.
                if (map == nullptr || colorFrame == nullptr)
                    continue;
                for (int32_t y = 0; y < map->height(); ++y) {
                    for (int32_t x = 0; x < map->width(); ++x) {
                        const TTileReference reference = *map->getTile(x, y);
                        // The index is checked against the tile count first, so an index past the
                        // end becomes a null tile and is reported as a failed cell.
                        const TTile* tile = reference.tileIndex < FTileLibrary->getTileCount()
                                                ? FTileLibrary->getTile(reference.tileIndex)
                                                : nullptr;
                        const bool good =
                            tile != nullptr && tile->compareData(*colorFrame, alphaFrame,
                                                                 TPoint{x * FTileWidth, y * FTileHeight},
                                                                 reference.orientation);
                        if (good)
                            continue;
                        // Both ways out report -1 last, so an early return does not leave the
                        // progress at a percentage.
                        ReportProgress(progress, -1);
                        return GetTextFormatted(
                            QStringLiteral("STRING_CONST.tileMapping.error.integrityCheckFailed"),
                            {project->getFilenameShortLabel(fnlmProjectOnly), layer->caption(), QString::number(m),
                             QString::number(x) + QStringLiteral(":") + QString::number(y)});
                    }
                    // Progress is per map, so it starts over with each one: row 15 of 60 reports
                    // 25. The test avoids dividing by zero.
                    if (FMapHeight > 0)
                        ReportProgress(progress, y * 100 / FMapHeight);
                }
            }
        }
    }
    ReportProgress(progress, -1);
    return QString();
}
