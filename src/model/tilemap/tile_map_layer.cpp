/*
 * Holds the tile maps of one layer as a list of pointers by map index, next to a second list that
 * owns the map objects. Index 0 is a null placeholder, so maps start at 1. In single map mode the
 * entries from 1 on point to one shared object; otherwise each has its own. Work on contents or
 * size therefore runs over the owners, touching a shared map once, while work on order or count
 * runs over the pointers and must keep the owners in step.
 */
#include "model/tilemap/tile_map_layer.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>

TTileMapLayer::TTileMapLayer(int32_t mapWidth, int32_t mapHeight, bool singleMapInstance)
    : FSingleMapInstance(singleMapInstance), FMapWidth(mapWidth), FMapHeight(mapHeight)
{
    clear();
}

TTileMapLayer::~TTileMapLayer() = default;

std::unique_ptr<TTileMap> TTileMapLayer::newSizedMap() const
{
    auto map = std::make_unique<TTileMap>();
    if (!map->resize(FMapWidth, FMapHeight))
        return nullptr;
    return map;
}

TTileMap* TTileMapLayer::adopt(std::unique_ptr<TTileMap> map)
{
    FOwnedMaps.push_back(std::move(map));
    return FOwnedMaps.back().get();
}

// Destroys the map by removing its owner, so no list entry may be used to reach it afterwards. A
// null pointer matches no owner.
void TTileMapLayer::release(TTileMap* map)
{
    std::erase_if(FOwnedMaps, [map](const std::unique_ptr<TTileMap>& owned) { return owned.get() == map; });
}

void TTileMapLayer::dropUnreferencedSharedMap()
{
    // In single map mode entries are removed without releasing their map, as others may still use
    // it. Fewer than two entries means only the placeholder is left at most, so the map can go.
    if (FSingleMapInstance && FMaps.size() < 2)
        FOwnedMaps.clear();
}

void TTileMapLayer::setMapSize(int32_t width, int32_t height)
{
    FMapWidth = width;
    FMapHeight = height;
    for (const std::unique_ptr<TTileMap>& map : FOwnedMaps)
        map->resize(width, height);
}

bool TTileMapLayer::insertMap(int32_t indexToInsertBefore, bool copyPrevious)
{
    // Entry 0 stays the empty entry.
    indexToInsertBefore = std::max(indexToInsertBefore, 1);
    TTileMap* map = nullptr;
    // The new entry just repeats the shared pointer, so copyPrevious has no effect here.
    if (FSingleMapInstance && FMaps.size() > 1) {
        map = FMaps[1];
    } else {
        std::unique_ptr<TTileMap> created = newSizedMap();
        if (!created)
            return false;
        if (!FSingleMapInstance && copyPrevious) {
            // Inserting before 3 copies map 2; appending to a list of 4 entries copies map 3.
            // Inserting before 1 gives 0, the placeholder, and the new map is not filled from
            // another.
            const int32_t previous = indexToInsertBefore < getCount() ? indexToInsertBefore - 1 : getCount() - 1;
            if (previous >= 1)
                created->assign(FMaps[previous]);
        }
        map = adopt(std::move(created));
    }
    if (indexToInsertBefore < getCount())
        FMaps.insert(indexToInsertBefore, map);
    else
        FMaps.append(map);
    return true;
}

void TTileMapLayer::deleteMap(int32_t idx)
{
    if (idx <= 0 || idx >= getCount())
        return;
    TTileMap* map = FMaps[idx];
    FMaps.removeAt(idx);
    if (!FSingleMapInstance)
        release(map);
    dropUnreferencedSharedMap();
}

void TTileMapLayer::cropMaps(const TRectangle& tileArea)
{
    setMapSize(tileArea.width, tileArea.height);
}

void TTileMapLayer::clear()
{
    FMaps.clear();
    FOwnedMaps.clear();
    FMaps.append(nullptr);
}

bool TTileMapLayer::setMapCount(int32_t tileMapCount)
{
    // A count of 0 removes the placeholder too; growing again puts it back at index 0.
    tileMapCount = std::max(tileMapCount, 0);
    while (getCount() > tileMapCount) {
        TTileMap* map = FMaps.takeLast();
        if (!FSingleMapInstance)
            release(map);
    }
    dropUnreferencedSharedMap();
    for (int32_t i = getCount(); i < tileMapCount; ++i) {
        if (i == 0) {
            FMaps.append(nullptr);
        } else if (FSingleMapInstance && i > 1) {
            FMaps.append(FMaps[1]);
        } else {
            std::unique_ptr<TTileMap> map = newSizedMap();
            // Entries added before the failure remain, so the count may then lie between the old
            // and the requested one.
            if (!map)
                return false;
            FMaps.append(adopt(std::move(map)));
        }
    }
    return true;
}

void TTileMapLayer::assign(const TTileMapLayer& other)
{
    if (&other == this)
        return;
    // The mode is matched first, so that below both layers are either shared or separate.
    if (other.FSingleMapInstance && !FSingleMapInstance)
        turnIntoSingleMap(1);
    else if (!other.FSingleMapInstance && FSingleMapInstance)
        turnIntoMultipleMaps();

    if (FSingleMapInstance) {
        if (getCount() > 1 && other.getCount() > 1)
            FMaps[1]->assign(other.FMaps[1]);
        return;
    }
    // Only the entries both layers hold; the own count stays.
    const int32_t count = std::min(getCount(), other.getCount());
    for (int32_t i = 1; i < count; ++i)
        if (FMaps[i] != nullptr && other.FMaps[i] != nullptr)
            FMaps[i]->assign(other.FMaps[i]);
}

// Index 0 is valid and yields the null placeholder; an index outside the list throws.
TTileMap* TTileMapLayer::getMap(int32_t mapIdx) const
{
    if (mapIdx < 0 || mapIdx >= getCount())
        throw std::out_of_range("List index out of bounds (" + std::to_string(mapIdx) + ")");
    return FMaps[mapIdx];
}

void TTileMapLayer::updateTileUsage(std::span<int32_t> tileUsageCounter) const
{
    std::unordered_set<const TTileMap*> counted;
    for (int32_t i = 1; i < getCount(); ++i) {
        const TTileMap* map = FMaps[i];
        // A shared map is counted once, however many entries point to it; otherwise 10 frames
        // would multiply its usage by 10.
        if (map != nullptr && counted.insert(map).second)
            map->updateTileUsage(tileUsageCounter);
    }
}

bool TTileMapLayer::isTileUsed(int32_t tileIndex) const
{
    for (int32_t i = 1; i < getCount(); ++i)
        if (FMaps[i] != nullptr && FMaps[i]->isTileUsed(tileIndex))
            return true;
    return false;
}

void TTileMapLayer::turnIntoSingleMap(int32_t mapIndexToCopy)
{
    if (FSingleMapInstance)
        return;
    FSingleMapInstance = true;
    if (getCount() < 2)
        return;
    TTileMap* shared = FMaps[1];
    // The chosen contents move into the object at index 1 before the loop below destroys the map
    // they come from.
    if (mapIndexToCopy > 1 && mapIndexToCopy < getCount())
        shared->assign(FMaps[mapIndexToCopy]);
    for (int32_t i = 2; i < getCount(); ++i) {
        if (FMaps[i] != shared)
            release(FMaps[i]);
        FMaps[i] = shared;
    }
}

void TTileMapLayer::turnIntoMultipleMaps()
{
    if (!FSingleMapInstance)
        return;
    FSingleMapInstance = false;
    if (getCount() < 2)
        return;
    const TTileMap* shared = FMaps[1];
    // Entry 1 keeps the formerly shared object, so only the entries from 2 on need copies.
    for (int32_t i = 2; i < getCount(); ++i) {
        auto map = std::make_unique<TTileMap>();
        map->resize(FMapWidth, FMapHeight);
        map->assign(shared);
        FMaps[i] = adopt(std::move(map));
    }
}

void TTileMapLayer::moveMaps(const TItemMovement& movement, bool reverse)
{
    // Only pointers change places; the owners' order has no meaning and stays.
    if (reverse)
        movement.applyReverse(FMaps);
    else
        movement.apply(FMaps);
}

void TTileMapLayer::rotateMaps(TRotationMode rotation)
{
    for (const std::unique_ptr<TTileMap>& map : FOwnedMaps)
        map->rotate(rotation);
    // A quarter turn exchanges the sides, so 40 by 30 becomes 30 by 40, and maps created later
    // must get the new size.
    if (rotation == rm90 || rotation == rm270)
        std::swap(FMapWidth, FMapHeight);
}

void TTileMapLayer::flipMaps(TFlipMode flipMode)
{
    for (const std::unique_ptr<TTileMap>& map : FOwnedMaps)
        map->flip(flipMode);
}

void TTileMapLayer::clearMapContents()
{
    for (const std::unique_ptr<TTileMap>& map : FOwnedMaps)
        map->clear();
}
