// Library edits: every change of tile numbers renumbers the cells of every
// map of every open connected project in the same operation, and both sides
// are recorded for undo.

#include <algorithm>

#include "core/progress.h"
#include "model/project/project.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_modification_recorder.h"

namespace
{

// Calls visit(engine, layer, mapIdx, map) for every map 1 .. frame count of
// every layer with frames of every open connected project.
template <class TVisit>
void ForEachConnectedMap(TTileMapEngine& engine, TVisit visit)
{
    // A project without an engine is passed over. The visitor gets the engine of the map's own
    // project, so records and tile sizes come from the right owner.
    for (TProject* project : engine.getConnectedProjects()) {
        TTileMapEngine* owner = TTileMapEngine::of(*project);
        if (owner == nullptr)
            continue;
        for (TProjectLayer* layer : owner->layersWithFrames())
            for (int32_t m = 1; m <= owner->lastMapIndexOf(*layer); ++m)
                if (TTileMap* map = owner->getTileMap(layer->id(), m))
                    visit(*owner, *layer, m, *map);
    }
}

} // namespace

// Adds this project's counts without clearing the counter, so findUnusedTiles and optimize can
// pass one counter through several engines and get the sum over the connected projects.
void TTileMapEngine::updateTileUsage(TTileUsageCounter& tileUsageCounter) const
{
    for (TProjectLayer* layer : layersWithFrames())
        if (const TTileMapLayer* maps = getTileMapsOfLayer(layer->id()))
            maps->updateTileUsage(tileUsageCounter);
}

// The flag is ignored: connected projects are searched in each case. The walk cannot stop early,
// but after a first hit the short-circuit spares the remaining maps their search.
bool TTileMapEngine::isTileUsed(int32_t tileIndex, bool /*checkDepencentProjects*/)
{
    bool used = false;
    ForEachConnectedMap(*this, [&](TTileMapEngine&, const TProjectLayer&, int32_t, const TTileMap& map) {
        used = used || map.isTileUsed(tileIndex);
    });
    return used;
}

std::vector<int32_t> TTileMapEngine::findUnusedTiles()
{
    TTileUsageCounter usage{};
    for (TProject* project : getConnectedProjects())
        if (TTileMapEngine* engine = engineOf(project))
            engine->updateTileUsage(usage);
    std::vector<int32_t> unused;
    // The counter has TileIndexArraySize entries, so a larger library is checked only up to that
    // size. The loop starts at 1 because tile 0 stands for the empty cell.
    const int32_t count = std::min(FTileLibrary->getTileCount(), TileIndexArraySize);
    for (int32_t i = 1; i < count; ++i)
        if (usage[static_cast<size_t>(i)] == 0)
            unused.push_back(i);
    return unused;
}

// Hands over one record per map, without the isEmpty test that remapTiles makes. No frame is
// involved, so orientations are not matched against pixels; merging tiles that may be mirrored
// forms of each other goes through remapTiles.
void TTileMapEngine::relocateTileIndexes(const TTileIndexRemapTable& tileIndexRemapTable,
                                         TTileMapModificationRecorder& modifications)
{
    ForEachConnectedMap(*this, [&](TTileMapEngine& owner, const TProjectLayer& layer, int32_t m, TTileMap& map) {
        auto record = std::make_unique<TMapEntriesModification>(&owner.project(), layer.id(), m);
        map.relocateTileIndexes(tileIndexRemapTable, record.get());
        modifications.add(std::move(record));
    });
}

void TTileMapEngine::relocateTileIndex(int32_t indexToReplace, int32_t replacement,
                                       TTileMapModificationRecorder& modifications)
{
    TTileIndexRemapTable table;
    table.putValue(indexToReplace, replacement);
    relocateTileIndexes(table, modifications);
}

bool TTileMapEngine::insertTile(int32_t position, const TTile& tile, TTileMapModificationRecorder& mapRecorder,
                                TTileLibraryModificationRecorder& libraryRecorder)
{
    // Cells of a project that is not loaded could not be renumbered and would later point at the
    // wrong tiles, so library edits stop here without a change.
    if (!isAllConnectedProjectsLoaded(true))
        return false;
    if (position < 0 || position > FTileLibrary->getTileCount() ||
        !FTileLibrary->insertTile(position, std::make_unique<TTile>(tile)))
        return false;
    // Recorded only after the library accepted the tile, so a refused insertion leaves no undo
    // step behind.
    libraryRecorder.add(std::make_unique<TTileInsertion>(&FProject, tile, position));
    TTileIndexRemapTable table;
    // The count already includes the new tile, so the last old tile had number count - 2.
    // Inserting at 2 into 5 tiles moves 2 to 3, 3 to 4 and 4 to 5. Appending leaves the table
    // empty.
    for (int32_t k = position; k <= FTileLibrary->getTileCount() - 2; ++k)
        table.putValue(k, k + 1);
    relocateTileIndexes(table, mapRecorder);
    return true;
}

void TTileMapEngine::removeTile(int32_t position, TTileMapModificationRecorder& mapRecorder,
                                TTileLibraryModificationRecorder& libraryRecorder)
{
    if (!isAllConnectedProjectsLoaded(true))
        return;
    const int32_t count = FTileLibrary->getTileCount();
    if (position < 1 || position >= count)
        return;
    TTileIndexRemapTable table;
    // Cells of the removed tile become empty and higher numbers drop by one: removing tile 2 from
    // a library of 5 turns 2 into 0, 3 into 2 and 4 into 3.
    table.putValue(position, 0);
    for (int32_t k = position + 1; k < count; ++k)
        table.putValue(k, k - 1);
    relocateTileIndexes(table, mapRecorder);
    // The record is built from the tile in the library, so this must come before the removal.
    libraryRecorder.add(std::make_unique<TTileDeletion>(&FProject, *FTileLibrary->getTile(position), position));
    FTileLibrary->removeTile(position);
}

// Removes several tiles with a single pass over the maps. Listed tiles get no table entry, so
// cells must have been moved off them beforehand, as joinDuplicateTiles does through remapTiles.
void TTileMapEngine::removeTiles(std::vector<int32_t> indices, TTileMapModificationRecorder& mapRecorder,
                                 TTileLibraryModificationRecorder& libraryRecorder)
{
    if (indices.empty() || !isAllConnectedProjectsLoaded(true))
        return;
    std::sort(indices.begin(), indices.end());
    // A repeated index would count twice in the shift below and delete a second tile at the same
    // position.
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    const int32_t count = FTileLibrary->getTileCount();
    TTileIndexRemapTable table;
    size_t below = 0;
    // below counts the listed indexes smaller than k, which is how far tile k moves down. Removing
    // 2 and 4 from a library of 6 turns 3 into 2 and 5 into 3. Numbers under the first listed
    // index stay as they are.
    for (int32_t k = std::max(indices.front(), 0); k < count; ++k) {
        while (below < indices.size() && indices[below] < k)
            ++below;
        const bool listed = below < indices.size() && indices[below] == k;
        if (!listed && below > 0)
            table.putValue(k, k - static_cast<int32_t>(below));
    }
    relocateTileIndexes(table, mapRecorder);
    // Highest index first: a removal shifts the tiles above it, so the positions still to come
    // stay valid.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it) {
        const int32_t position = *it;
        if (position < 1 || position >= FTileLibrary->getTileCount())
            continue;
        libraryRecorder.add(std::make_unique<TTileDeletion>(&FProject, *FTileLibrary->getTile(position), position));
        FTileLibrary->removeTile(position);
    }
}

void TTileMapEngine::moveTile(int32_t startPosition, int32_t destPosition, TTileMapModificationRecorder& mapRecorder,
                              TTileLibraryModificationRecorder& libraryRecorder)
{
    if (!isAllConnectedProjectsLoaded(true))
        return;
    const int32_t count = FTileLibrary->getTileCount();
    if (startPosition < 0 || destPosition < 0 || startPosition >= count || destPosition >= count ||
        startPosition == destPosition)
        return;
    FTileLibrary->moveTile(startPosition, destPosition);
    libraryRecorder.add(std::make_unique<TTileMovement>(&FProject, startPosition, destPosition));
    TTileIndexRemapTable table;
    // Tiles between the two positions shift by one toward the gap. Moving 1 to 3 also turns 2 into
    // 1 and 3 into 2; moving 3 to 1 also turns 1 into 2 and 2 into 3. Numbers outside that span do
    // not change.
    table.putValue(startPosition, destPosition);
    if (destPosition > startPosition) {
        for (int32_t k = startPosition + 1; k <= destPosition; ++k)
            table.putValue(k, k - 1);
    } else {
        for (int32_t k = destPosition; k <= startPosition - 1; ++k)
            table.putValue(k, k + 1);
    }
    relocateTileIndexes(table, mapRecorder);
}

// Merges matching tiles into the one with the lowest number. remapTiles first points the cells at
// the kept tile, while the duplicates are still in the library; removeTiles then closes the gaps
// in the numbering.
void TTileMapEngine::joinDuplicateTiles(int32_t tileIndex, TTileMapModificationRecorder& mapRecorder,
                                        TTileLibraryModificationRecorder& libraryRecorder)
{
    if (!isAllConnectedProjectsLoaded(true))
        return;
    TTile* tile = FTileLibrary->getTile(tileIndex);
    if (tile == nullptr)
        return;
    std::vector<int32_t> listed = FTileLibrary->findAllMatchingTileIndices(*tile);
    if (listed.empty())
        return;
    listed.push_back(tileIndex);
    std::sort(listed.begin(), listed.end());
    const int32_t kept = listed.front();
    // Starts as the identity, because remapTiles takes an entry equal to its own index as no
    // change.
    TTileIndexArray table{};
    for (int32_t i = 0; i < TileIndexArraySize; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    for (int32_t index : listed)
        if (index >= 0 && index < TileIndexArraySize)
            table[static_cast<size_t>(index)] = static_cast<uint16_t>(kept);
    remapTiles(table, mapRecorder);
    listed.erase(listed.begin());
    removeTiles(listed, mapRecorder, libraryRecorder);
}

// Takes the new number from indexMap but the orientation from the frame's pixels, since the new
// tile may be a mirrored form of the old one. A cell its new tile does not fit takes another
// matching tile, then a newly added one, and at last a default reference.
void TTileMapEngine::remapTiles(const TTileIndexArray& indexMap, TTileMapModificationRecorder& mapRecorder)
{
    ITileLibrary& library = *FTileLibrary;
    ForEachConnectedMap(*this, [&](TTileMapEngine& owner, const TProjectLayer& layer, int32_t m, TTileMap& map) {
        TFrame* colorFrame = nullptr;
        TFrame* alphaFrame = nullptr;
        getFrames(layer, m, colorFrame, alphaFrame);
        if (colorFrame == nullptr)
            return;
        auto record = std::make_unique<TMapEntriesModification>(&owner.project(), layer.id(), m);
        for (int32_t y = 0; y < map.height(); ++y) {
            for (int32_t x = 0; x < map.width(); ++x) {
                const TTileReference before = *map.getTile(x, y);
                // Cell indexes may come from files: those beyond the table stay.
                if (before.tileIndex >= TileIndexArraySize || indexMap[before.tileIndex] == before.tileIndex)
                    continue;
                TTileReference after{indexMap[before.tileIndex], before.orientation};
                if (after.tileIndex >= library.getTileCount())
                    after.tileIndex = 0;
                const TPoint position{x * owner.tileWidth(), y * owner.tileHeight()};
                TTileOrientation orientation;
                const TTile* tile = library.getTile(after.tileIndex);
                // A tile that shows the pixels only through a mirroring the library does not allow
                // counts as no match.
                const bool fits = tile != nullptr &&
                                  tile->determineOrientation(*colorFrame, alphaFrame, position, orientation) &&
                                  !(orientation.mirrorX && !library.getAllowMirrorX()) &&
                                  !(orientation.mirrorY && !library.getAllowMirrorY());
                if (fits) {
                    after.orientation = orientation;
                } else {
                    after = library.findMatchingTile(*colorFrame, alphaFrame, position);
                    if (!after.isFound())
                        after = library.addTile(*colorFrame, alphaFrame, position)
                                    ? TTileReference{static_cast<uint16_t>(library.getTileCount() - 1), {}}
                                    : TTileReference{};
                }
                map.setTile(x, y, after);
                // The search above can return the old reference again, which needs no undo entry.
                if (after != before)
                    record->addTileMapEntryChange(x, y, before, after);
            }
        }
        if (!record->isEmpty())
            mapRecorder.add(std::move(record));
    });
}

// Looks up cells whose orientation reports isUsed() again by their pixels. The whole reference is
// replaced, so such a cell may also end on another tile number; the other cells are not touched.
void TTileMapEngine::resolveUnknownTileMirrors(ITileLibrary& tileLibrary, TTileMapModificationRecorder& mapRecorder)
{
    ForEachConnectedMap(*this, [&](TTileMapEngine& owner, const TProjectLayer& layer, int32_t m, TTileMap& map) {
        TFrame* colorFrame = nullptr;
        TFrame* alphaFrame = nullptr;
        getFrames(layer, m, colorFrame, alphaFrame);
        if (colorFrame == nullptr)
            return;
        auto record = std::make_unique<TMapEntriesModification>(&owner.project(), layer.id(), m);
        for (int32_t y = 0; y < map.height(); ++y) {
            for (int32_t x = 0; x < map.width(); ++x) {
                const TTileReference before = *map.getTile(x, y);
                if (!before.orientation.isUsed())
                    continue;
                const TPoint position{x * owner.tileWidth(), y * owner.tileHeight()};
                TTileReference after = tileLibrary.findMatchingTile(*colorFrame, alphaFrame, position);
                if (!after.isFound()) {
                    tileLibrary.addTile(*colorFrame, alphaFrame, position);
                    after = TTileReference{static_cast<uint16_t>(tileLibrary.getTileCount() - 1), {}};
                }
                if (after.tileIndex >= tileLibrary.getTileCount())
                    after = TTileReference{};
                map.setTile(x, y, after);
                if (after != before)
                    record->addTileMapEntryChange(x, y, before, after);
            }
        }
        if (!record->isEmpty())
            mapRecorder.add(std::move(record));
    });
}

// Collects its decisions in two arrays before removing anything: a usage of zero marks a tile for
// removal, and table gives the new number for each old one. The options only write to these
// arrays, and the removal loop then acts on them.
void TTileMapEngine::optimize(TTileOptimization tileOptimization, TTileLibraryModificationRecorder& libraryRecorder,
                              TTileMapModificationRecorder& mapRecorder)
{
    if (tileOptimization.isEmpty())
        return;
    const int32_t progress = TileMapEngineProgressId();
    ReportProgress(progress, 1);
    TTileUsageCounter usage{};
    TTileIndexArray table{};
    for (int32_t i = 0; i < TileIndexArraySize; ++i)
        table[static_cast<size_t>(i)] = static_cast<uint16_t>(i);
    // The undo record takes the library before and after as a whole instead of one step per tile,
    // so the state must be saved before the first removal.
    std::shared_ptr<ITileLibrary> backup = TTileLibrary::create();
    backup->initialize(FTileLibrary->getTileWidth(), FTileLibrary->getTileHeight(), FTileLibrary->getIsAlphaEnabled());
    backup->assign(FTileLibrary);

    ITileLibrary& library = *FTileLibrary;
    const int32_t count = std::min(library.getTileCount(), TileIndexArraySize);
    if (tileOptimization.contains(toRemoveUnusedTiles)) {
        for (TProject* project : getConnectedProjects())
            if (TTileMapEngine* engine = engineOf(project))
                engine->updateTileUsage(usage);
    } else {
        // Unused tiles are to stay, so each tile counts as used once and only the steps below can
        // bring a count to zero.
        usage.fill(1);
    }
    if (tileOptimization.contains(toRemoveDuplicateTiles)) {
        std::vector<TTileReference> duplicates(static_cast<size_t>(count));
        library.findDuplicateTiles(duplicates);
        for (int32_t i = 1; i < count; ++i) {
            const int32_t d = duplicates[static_cast<size_t>(i)].tileIndex;
            if (d < i) {
                // The lower tile takes over the uses and survives even if only its duplicate was
                // in use. If tile 7 repeats tile 3 and they have 4 and 0 uses, tile 3 gets 4, tile
                // 7 gets 0 and table[7] becomes 3.
                usage[static_cast<size_t>(d)] += usage[static_cast<size_t>(i)];
                usage[static_cast<size_t>(i)] = 0;
                table[static_cast<size_t>(i)] = static_cast<uint16_t>(d);
            }
        }
    }
    if (tileOptimization.contains(toRemoveEmptyTiles)) {
        const uint8_t background = library.getBackgroundColor();
        for (int32_t i = 1; i < count; ++i) {
            if (library.getTile(i)->isEmpty(background)) {
                usage[static_cast<size_t>(i)] = 0;
                table[static_cast<size_t>(i)] = 0;
            }
        }
    }
    std::vector<int32_t> removed;
    for (int32_t i = 1; i < count; ++i) {
        if (usage[static_cast<size_t>(i)] != 0)
            continue;
        removed.push_back(i);
        // Later entries follow the numbering after the removals.
        const int32_t threshold = i - static_cast<int32_t>(removed.size());
        // threshold + 1 is the number tile i has after the earlier removals. Removing 2 and 4 from
        // 1 to 5: for 2 the threshold is 1, so 3, 4 and 5 become 2, 3 and 4; for 4 it is 2, so
        // tile 5 ends at 3. It never falls below 0, so entries of 0 stay.
        for (int32_t k = 1; k < count; ++k)
            if (table[static_cast<size_t>(k)] > threshold)
                table[static_cast<size_t>(k)] = static_cast<uint16_t>(table[static_cast<size_t>(k)] - 1);
    }
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        library.removeTile(*it);
    resolveUnknownTileMirrors(library, mapRecorder);
    library.markAmbiguousTiles();
    libraryRecorder.add(std::make_unique<TOverallModification>(&FProject, backup, FTileLibrary));
    backup.reset();
    // The table holds the numbers after the removals and remapTiles compares its targets with the
    // library's tiles, so the library must have shrunk first.
    remapTiles(table, mapRecorder);
    ReportProgress(progress, -1);
}
