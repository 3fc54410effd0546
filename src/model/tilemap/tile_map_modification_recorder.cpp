/*
 * Stores map-cell changes in two forms and applies them forwards or backwards through the
 * project's engine. An area record keeps two copies of the smallest differing rectangle, while an
 * entries record lists single cells with their old and new state. Both look the engine up anew on
 * each application and quietly do nothing when it is gone.
 */
#include "model/tilemap/tile_map_modification_recorder.h"

#include "model/tilemap/tile_map_project_manager.h"

TTileMapEngine* TMapModification::engine() const
{
    if (FProject == nullptr)
        return nullptr;
    // FProject may point to a project that has been closed, so the manager is asked before the
    // pointer is dereferenced. With no manager this check is skipped.
    const ITileMapProjectManager* manager = TileMapProjectManager();
    if (manager != nullptr && !manager->exists(FProject))
        return nullptr;
    return TTileMapEngine::of(*FProject);
}

TMapAreaModification::TMapAreaModification(TProject* project, const QString& layerId, int32_t mapIdx,
                                           const TTileMap& previousMap, const TTileMap& newMap,
                                           const TRectangle& areaToCheck)
    : TMapModification(project, layerId, mapIdx)
{
    // Two maps that differ only at cells (3,4) and (5,4) give a 3 by 1 rectangle, with FX 3 and FY
    // 4.
    const TRectangle changed = previousMap.getMinDifference(newMap, areaToCheck);
    if (changed.isEmpty())
        return;
    FPreviousMapData = previousMap.getCopy(changed);
    FNewMapData = newMap.getCopy(changed);
    // isEmpty looks at FPreviousMapData alone, so both copies are dropped together; a record with
    // one half could not be applied both ways.
    if (FPreviousMapData == nullptr || FNewMapData == nullptr) {
        FPreviousMapData.reset();
        FNewMapData.reset();
        return;
    }
    FX = changed.left;
    FY = changed.top;
}

void TMapAreaModification::applyModifications(bool reverse)
{
    TTileMapEngine* owner = engine();
    if (owner == nullptr || isEmpty())
        return;
    owner->applyMap(FLayerId, FMapIdx, FX, FY, reverse ? *FPreviousMapData : *FNewMapData);
}

TRectangle TMapAreaModification::getArea() const
{
    if (isEmpty())
        return TRectangle::emptyRectangle();
    return TRectangle::fromValues(FX, FY, FPreviousMapData->width(), FPreviousMapData->height());
}

void TMapEntriesModification::applyModifications(bool reverse)
{
    TTileMapEngine* owner = engine();
    if (owner == nullptr)
        return;
    TTileMap* map = owner->getTileMap(FLayerId, FMapIdx);
    if (map == nullptr)
        return;
    // Recorded order in both directions: a cell met twice ends where it should.
    if (reverse) {
        // Runs backwards so that a cell changed from A to B and then to C gets B first and ends at
        // A.
        for (int32_t i = FTileInMapEntriesCount - 1; i >= 0; --i) {
            const TEntry& change = FTileInMapEntries[static_cast<size_t>(i)];
            map->setTile(change.x, change.y, change.previousState);
        }
    } else {
        for (int32_t i = 0; i < FTileInMapEntriesCount; ++i) {
            const TEntry& change = FTileInMapEntries[static_cast<size_t>(i)];
            map->setTile(change.x, change.y, change.newState);
        }
    }
}

void TMapEntriesModification::collectTouchedTileIndexes(TTileIndexSet& hashMap) const
{
    for (int32_t i = 0; i < FTileInMapEntriesCount; ++i) {
        const TEntry& change = FTileInMapEntries[static_cast<size_t>(i)];
        // Both tiles are collected, because undo shows the old one again and redo the new one.
        hashMap.putValue(change.previousState.tileIndex, change.previousState.tileIndex);
        hashMap.putValue(change.newState.tileIndex, change.newState.tileIndex);
    }
}

void TMapEntriesModification::addTileMapEntryChange(int32_t x, int32_t y, const TTileReference& previousState,
                                                     const TTileReference& newState)
{
    // capacity() is the vector's size, and slots from the count on are unused. The first change
    // makes 100 slots, the 101st makes 200.
    if (FTileInMapEntriesCount == capacity())
        FTileInMapEntries.resize(FTileInMapEntries.size() + 100);
    FTileInMapEntries[static_cast<size_t>(FTileInMapEntriesCount++)] = TEntry{x, y, previousState, newState};
}

void TTileMapModificationRecorder::collectTouchedTileIndexes(TTileIndexSet& hashMap) const
{
    for (const auto& entry : FMapModificationEntries)
        entry->collectTouchedTileIndexes(hashMap);
}
