/*
 * Undo and redo for a project's tile library: a record holds the tiles or positions it needs and
 * plays them against the live library, forwards or backwards. Each applyModifications first asks
 * library() for its target and returns without effect when there is none. Stored positions fit
 * only a library in the state it had at recording time, so records have to be redone in recorded
 * order and undone in the opposite order.
 */
#include "model/tilemap/tile_library_modification_recorder.h"

#include <algorithm>
#include <utility>

#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map_project_manager.h"

// Without a project manager a stored pointer counts as live. library() dereferences FProject only
// after this check has passed.
bool TTileLibraryModification::projectExists() const
{
    if (FProject == nullptr)
        return false;
    const ITileMapProjectManager* manager = TileMapProjectManager();
    return manager == nullptr || manager->exists(FProject);
}

// Looked up anew for each use, because the engine can be given another library between two
// applications. The plain pointer keeps nothing alive, so it must not be stored.
ITileLibrary* TTileLibraryModification::library() const
{
    if (!projectExists())
        return nullptr;
    TTileMapEngine* engine = TTileMapEngine::of(*FProject);
    return engine != nullptr ? engine->tileLibrary().get() : nullptr;
}

TTileAddition::TTileAddition(TProject* project, const TTile& tile)
    : TTileLibraryModification(project), FTile(std::make_unique<TTile>(tile))
{
}

void TTileAddition::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    // No position is stored: undo removes the tile at count - 1, index 5 of 6 tiles. Tiles
    // appended later must therefore be gone already.
    if (reverse)
        tiles->removeTile(tiles->getTileCount() - 1);
    else
        tiles->addTile(*FTile);
}

TTileInsertion::TTileInsertion(TProject* project, const TTile& tile, int32_t position)
    : TTileLibraryModification(project), FTile(std::make_unique<TTile>(tile)), FPosition(position)
{
}

void TTileInsertion::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    // The library takes ownership of what it inserts, so it gets a fresh copy and FTile stays for
    // the next redo.
    if (reverse)
        tiles->removeTile(FPosition);
    else
        tiles->insertTile(FPosition, std::make_unique<TTile>(*FTile));
}

TTileDeletion::TTileDeletion(TProject* project, const TTile& tile, int32_t position)
    : TTileLibraryModification(project), FTile(std::make_unique<TTile>(tile)), FPosition(position)
{
}

void TTileDeletion::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    if (reverse)
        tiles->insertTile(FPosition, std::make_unique<TTile>(*FTile));
    else
        tiles->removeTile(FPosition);
}

TTileMovement::TTileMovement(TProject* project, int32_t positionFrom, int32_t positionTo)
    : TTileLibraryModification(project), FPositionFrom(positionFrom), FPositionTo(positionTo)
{
}

void TTileMovement::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    // Undo swaps the two ends: a move from 2 to 5 is taken back by a move from 5 to 2.
    if (reverse)
        tiles->moveTile(FPositionTo, FPositionFrom);
    else
        tiles->moveTile(FPositionFrom, FPositionTo);
}

TTileModification::TTileModification(TProject* project, int32_t tileIndex, const TTile& initialTile,
                                     const TTile& newTile)
    : TTileLibraryModification(project), FTileIndex(tileIndex), FInitialTile(std::make_unique<TTile>(initialTile)),
      FNewTile(std::make_unique<TTile>(newTile))
{
}

TTileModification::TTileModification(TProject* project, int32_t tileIndex, std::unique_ptr<TTile> initialTile,
                                     std::unique_ptr<TTile> newTile)
    : TTileLibraryModification(project), FTileIndex(tileIndex), FInitialTile(std::move(initialTile)),
      FNewTile(std::move(newTile))
{
}

void TTileModification::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    // The tile is overwritten in place, so its index and the map cells naming it stay valid.
    if (TTile* tile = tiles->getTile(FTileIndex))
        tile->assign(reverse ? FInitialTile.get() : FNewTile.get());
}

void TTileModification::collectTouchedTileIndexes(TTileIndexSet& hashMap) const
{
    hashMap.putValue(FTileIndex, FTileIndex);
}

namespace
{
// A source of none still yields a new library, so isEmpty and collectTouchedTileIndexes can use
// both members without a check.
std::shared_ptr<ITileLibrary> CopyOf(const std::shared_ptr<ITileLibrary>& source)
{
    std::shared_ptr<ITileLibrary> copy = TTileLibrary::create();
    if (source) {
        copy->initialize(source->getTileWidth(), source->getTileHeight(), source->getIsAlphaEnabled());
        copy->assign(source);
    }
    return copy;
}
} // namespace

TOverallModification::TOverallModification(TProject* project, const std::shared_ptr<ITileLibrary>& initialLibrary,
                                           const std::shared_ptr<ITileLibrary>& newLibrary)
    : TTileLibraryModification(project), FInitialLibrary(CopyOf(initialLibrary)), FNewLibrary(CopyOf(newLibrary))
{
}

bool TOverallModification::isEmpty() const
{
    return FInitialLibrary->getTileCount() == FNewLibrary->getTileCount() && FNewLibrary->covers(FInitialLibrary);
}

void TOverallModification::applyModifications(bool reverse)
{
    ITileLibrary* tiles = library();
    if (tiles == nullptr)
        return;
    tiles->assign(reverse ? FInitialLibrary : FNewLibrary);
}

void TOverallModification::collectTouchedTileIndexes(TTileIndexSet& hashMap) const
{
    // The larger count is taken: going from 10 tiles to 6 touches 0 to 9, so cells that name a
    // dropped tile are included.
    const int32_t count = std::max(FInitialLibrary->getTileCount(), FNewLibrary->getTileCount());
    for (int32_t i = 0; i < count; ++i)
        hashMap.putValue(i, i);
}

void TTileLibraryModificationRecorder::collectTouchedTileIndexes(TTileIndexSet& hashMap) const
{
    // Only record types that override the call contribute; additions, insertions, deletions and
    // movements add no index.
    for (const auto& entry : FModificationEntries)
        entry->collectTouchedTileIndexes(hashMap);
}
