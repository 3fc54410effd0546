#pragma once

// TTileMap: one grid of cells, each naming a library tile and the orientation
// in which it is shown. A plain container: it never looks at pixels or at the
// library, it only stores, copies, moves and rewrites cells.

#include <QString>

#include <cstdint>
#include <memory>
#include <span>

#include "base/hash_map.h"
#include "base/memory.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/tilemap/tile_orientation.h"

// One map cell, also the unit of every cell in memory and in undo data:
// 16-bit tile index (little-endian), then the mirror X and mirror Y bytes.
struct TTileReference
{
    static constexpr uint16_t NoTile = 0xFFFF;

    uint16_t tileIndex = 0;
    TTileOrientation orientation;

    static TTileReference notFound() { return TTileReference{NoTile, {}}; }
    bool isFound() const { return tileIndex != NoTile; }

    // Bits 0-15 index, bit 16 mirror X, bit 24 mirror Y.
    uint32_t toDWord() const
    {
        return uint32_t{tileIndex} | (orientation.mirrorX ? 0x10000u : 0u) | (orientation.mirrorY ? 0x1000000u : 0u);
    }
    static TTileReference fromDWord(uint32_t value)
    {
        return TTileReference{static_cast<uint16_t>(value & 0xFFFFu),
                              TTileOrientation{(value & 0xFF0000u) != 0, (value & 0xFF000000u) != 0}};
    }

    friend bool operator==(const TTileReference&, const TTileReference&) = default;
};
static_assert(sizeof(TTileReference) == 4);
using PTTileReference = TTileReference*;

// Receives the cells that an index relocation rewrites; the tile modification
// records implement it.
class ITileMapEntryChangeRecorder
{
public:
    virtual ~ITileMapEntryChangeRecorder() = default;
    virtual void addTileMapEntryChange(int32_t x, int32_t y, const TTileReference& previousReference,
                                       const TTileReference& newReference) = 0;
};

// Old tile index to new tile index.
using TTileIndexRemapTable = THashMap<int32_t, int32_t>;

class TTileMap
{
public:
    static constexpr int32_t DefaultSize = 16;
    // Entries of a per-tile counter array: every 16-bit index below the limit.
    static constexpr int32_t TileUsageCounterSize = 16385;

    // 16 x 16 zero cells.
    TTileMap();
    // A map that is assign(map) of another.
    explicit TTileMap(const TTileMap& map);
    TTileMap& operator=(const TTileMap&) = delete;
    ~TTileMap();

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    const TMemory& memory() const { return *FMapData; }
    const QString& name() const { return FName; }
    void setName(const QString& value) { FName = value; }
    int32_t opacity() const { return FOpacity; }
    void setOpacity(int32_t value) { FOpacity = value; }

    // Same size: true, cells kept. Otherwise every cell becomes zero; false
    // when the memory cannot be had, and then the old size and cells stay.
    bool resize(int32_t width, int32_t height);

    // Positions outside the map are ignored.
    void setTile(int32_t x, int32_t y, uint16_t tileIndex);
    void setTile(int32_t x, int32_t y, uint16_t tileIndex, const TTileOrientation& orientation);
    void setTile(int32_t x, int32_t y, const TTileReference& tileReference);
    // Valid until the map is resized, assigned or freed; none outside the map.
    PTTileReference getTile(int32_t x, int32_t y) const;

    // The area clipped to the map gets the index, both mirror flags cleared.
    void fill(const TRectangle& mapArea, uint16_t tileIndex);
    void clear();

    // Size and cells; name and opacity stay. Nothing for none.
    void assign(const TTileMap* otherMap);
    std::unique_ptr<TTileMap> clone() const;
    // The area, clipped to both maps, to the same cell positions in destMap.
    void copyTo(TTileMap& destMap, const TRectangle& area) const;
    // The clipped area as a new map; none when it is empty.
    std::unique_ptr<TTileMap> getCopy(const TRectangle& area) const;
    void setData(int32_t x, int32_t y, const TTileMap& sourceMap);
    // The source area with its top-left cell at (x, y), clipped on both sides.
    void setData(int32_t x, int32_t y, const TTileMap& sourceMap, const TRectangle& sourceArea);

    // Cells move with their orientation bytes unchanged.
    void rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);

    // Adds 1 per cell to the counter of its index; indexes outside the array
    // are not counted.
    void updateTileUsage(std::span<int32_t> tileUsageCounter) const;
    bool isTileUsed(int32_t tileIndex) const;
    // Each cell is looked up once with the index it had before the call.
    void relocateTileIndexes(const TTileIndexRemapTable& tileIndexRemapTable,
                             ITileMapEntryChangeRecorder* modification);

    // Smallest rectangle inside areaToCheck holding every differing cell;
    // empty without a difference or when the sizes differ.
    TRectangle getMinDifference(const TTileMap& otherMap, const TRectangle& areaToCheck) const;
    TRectangle getSizeAsRectangle() const { return TRectangle::fromValues(0, 0, FWidth, FHeight); }

private:
    TTileReference* cells() const { return reinterpret_cast<TTileReference*>(FMapData->getPointer(0)); }
    TTileReference* rowOf(int32_t y) const { return cells() + int64_t{y} * FWidth; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < FWidth && y < FHeight; }

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    QString FName;
    int32_t FOpacity = 0;
    std::unique_ptr<TMemory> FMapData;
};
