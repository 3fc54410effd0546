#pragma once

// Records of map-cell changes that can be applied again (redo) or backwards
// (undo), and the recorder that collects them during one engine operation.
// Each record names its project, layer and map; it does nothing once the
// project is closed or the map is gone.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "model/tilemap/tile_map.h"
#include "model/tilemap/tile_map_engine.h"

class TProject;

class TMapModification
{
public:
    TMapModification(TProject* project, const QString& layerId, int32_t mapIdx)
        : FProject(project), FLayerId(layerId), FMapIdx(mapIdx) {}
    virtual ~TMapModification() = default;
    TMapModification(const TMapModification&) = delete;
    TMapModification& operator=(const TMapModification&) = delete;

    virtual bool isEmpty() const { return false; }
    virtual void applyModifications(bool reverse) = 0;
    virtual void collectTouchedTileIndexes(TTileIndexSet& /*hashMap*/) const {}

    TProject* project() const { return FProject; }
    const QString& layerId() const { return FLayerId; }
    int32_t mapIdx() const { return FMapIdx; }

protected:
    // The engine of the record's project; none once it is closed.
    TTileMapEngine* engine() const;

    TProject* FProject;
    QString FLayerId;
    int32_t FMapIdx;
};

// A rectangle of cells replaced as a whole.
class TMapAreaModification : public TMapModification
{
public:
    // Keeps the smallest rectangle inside areaToCheck in which the maps differ.
    TMapAreaModification(TProject* project, const QString& layerId, int32_t mapIdx, const TTileMap& previousMap,
                         const TTileMap& newMap, const TRectangle& areaToCheck);

    bool isEmpty() const override { return FPreviousMapData == nullptr; }
    void applyModifications(bool reverse) override;
    // In cells; empty for an empty record.
    TRectangle getArea() const;

private:
    int32_t FX = 0;
    int32_t FY = 0;
    std::unique_ptr<TTileMap> FPreviousMapData;
    std::unique_ptr<TTileMap> FNewMapData;
};

// Single cells, in recorded order.
class TMapEntriesModification : public TMapModification, public ITileMapEntryChangeRecorder
{
public:
    struct TEntry
    {
        int32_t x;
        int32_t y;
        TTileReference previousState;
        TTileReference newState;
    };

    TMapEntriesModification(TProject* project, const QString& layerId, int32_t mapIdx)
        : TMapModification(project, layerId, mapIdx) {}

    bool isEmpty() const override { return FTileInMapEntriesCount == 0; }
    void applyModifications(bool reverse) override;
    void collectTouchedTileIndexes(TTileIndexSet& hashMap) const override;
    void addTileMapEntryChange(int32_t x, int32_t y, const TTileReference& previousState,
                               const TTileReference& newState) override;

    int32_t count() const { return FTileInMapEntriesCount; }
    int32_t capacity() const { return static_cast<int32_t>(FTileInMapEntries.size()); }
    const TEntry& entry(int32_t index) const { return FTileInMapEntries[static_cast<size_t>(index)]; }

private:
    std::vector<TEntry> FTileInMapEntries;
    int32_t FTileInMapEntriesCount = 0;
};

class TTileMapModificationRecorder
{
public:
    TTileMapModificationRecorder() = default;
    TTileMapModificationRecorder(const TTileMapModificationRecorder&) = delete;
    TTileMapModificationRecorder& operator=(const TTileMapModificationRecorder&) = delete;

    bool isEmpty() const { return FMapModificationEntries.empty(); }
    void collectTouchedTileIndexes(TTileIndexSet& hashMap) const;
    void add(std::unique_ptr<TMapModification> modification)
    {
        FMapModificationEntries.push_back(std::move(modification));
    }
    const std::vector<std::unique_ptr<TMapModification>>& entries() const { return FMapModificationEntries; }

private:
    std::vector<std::unique_ptr<TMapModification>> FMapModificationEntries;
};
