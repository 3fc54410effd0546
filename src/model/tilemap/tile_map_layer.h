#pragma once

// TTileMapLayer: the tile maps of one project layer, one per frame, or one
// map shared by all frames of a single-image layer. Entry i of the list is
// the map of frame i; entry 0 is always empty, so N frames hold N + 1 entries.

#include <QList>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/item_movement.h"
#include "base/rectangle.h"
#include "model/tilemap/tile_map.h"

class TTileMapLayer
{
public:
    TTileMapLayer(int32_t mapWidth, int32_t mapHeight, bool singleMapInstance);
    ~TTileMapLayer();
    TTileMapLayer(const TTileMapLayer&) = delete;
    TTileMapLayer& operator=(const TTileMapLayer&) = delete;

    int32_t mapWidth() const { return FMapWidth; }
    int32_t mapHeight() const { return FMapHeight; }
    bool isSingleMapInstance() const { return FSingleMapInstance; }

    // Resizing clears a map's cells unless its size stays.
    void setMapSize(int32_t width, int32_t height);
    // False when memory for the map runs short; nothing is inserted then.
    bool insertMap(int32_t indexToInsertBefore, bool copyPrevious);
    void deleteMap(int32_t idx);
    // Only the area's width and height are used.
    void cropMaps(const TRectangle& tileArea);
    // Leaves the empty entry 0 only.
    void clear();
    int32_t getCount() const { return static_cast<int32_t>(FMaps.size()); }
    // The wanted list count, entry 0 included; false when a map could not be
    // sized, with the entries appended so far kept.
    bool setMapCount(int32_t tileMapCount);
    // Takes the other's mode and copies its cells into the entries both hold.
    void assign(const TTileMapLayer& other);
    // None for entry 0; throws std::out_of_range outside the list.
    TTileMap* getMap(int32_t mapIdx) const;
    // The shared map is counted once; indexes outside the array are not counted.
    void updateTileUsage(std::span<int32_t> tileUsageCounter) const;
    const QList<TTileMap*>& getMaps() const { return FMaps; }
    bool isTileUsed(int32_t tileIndex) const;
    void turnIntoSingleMap(int32_t mapIndexToCopy);
    void turnIntoMultipleMaps();
    void moveMaps(const TItemMovement& movement, bool reverse);
    // Every map once (a shared map is turned once); quarter turns swap the size.
    void rotateMaps(TRotationMode rotation);
    void flipMaps(TFlipMode flipMode);
    // Every cell of every map becomes zero.
    void clearMapContents();

private:
    // A map of the layer's size; none when the cells cannot be had.
    std::unique_ptr<TTileMap> newSizedMap() const;
    TTileMap* adopt(std::unique_ptr<TTileMap> map);
    void release(TTileMap* map);
    // In single-map mode the shared map goes once no entry refers to it.
    void dropUnreferencedSharedMap();

    QList<TTileMap*> FMaps;
    bool FSingleMapInstance = false;
    int32_t FMapWidth = 0;
    int32_t FMapHeight = 0;
    // Owns every map the list refers to: each map in multi-map mode, the
    // shared map in single-map mode.
    std::vector<std::unique_ptr<TTileMap>> FOwnedMaps;
};
