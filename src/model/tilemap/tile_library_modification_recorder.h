#pragma once

// Records of tile-library changes that can be applied again (redo) or
// backwards (undo), and the recorder that collects them during one engine
// operation. A record changes the library of its project's engine and does
// nothing once that project is closed. Records hold tiles, never pixels:
// pixels are re-rendered from the maps after applying.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_map_engine.h"

class TProject;

class TTileLibraryModification
{
public:
    explicit TTileLibraryModification(TProject* project) : FProject(project) {}
    virtual ~TTileLibraryModification() = default;
    TTileLibraryModification(const TTileLibraryModification&) = delete;
    TTileLibraryModification& operator=(const TTileLibraryModification&) = delete;

    virtual bool isEmpty() const { return false; }
    virtual void applyModifications(bool reverse) = 0;
    virtual void collectTouchedTileIndexes(TTileIndexSet& /*hashMap*/) const {}

    TProject* project() const { return FProject; }
    bool projectExists() const;

protected:
    // The library of the project's engine; none once the project is closed.
    ITileLibrary* library() const;

    TProject* FProject;
};

class TTileAddition : public TTileLibraryModification
{
public:
    TTileAddition(TProject* project, const TTile& tile);
    void applyModifications(bool reverse) override;

private:
    std::unique_ptr<TTile> FTile;
};

class TTileInsertion : public TTileLibraryModification
{
public:
    TTileInsertion(TProject* project, const TTile& tile, int32_t position);
    void applyModifications(bool reverse) override;

private:
    std::unique_ptr<TTile> FTile;
    int32_t FPosition;
};

class TTileDeletion : public TTileLibraryModification
{
public:
    TTileDeletion(TProject* project, const TTile& tile, int32_t position);
    void applyModifications(bool reverse) override;

private:
    std::unique_ptr<TTile> FTile;
    int32_t FPosition;
};

class TTileMovement : public TTileLibraryModification
{
public:
    TTileMovement(TProject* project, int32_t positionFrom, int32_t positionTo);
    void applyModifications(bool reverse) override;

private:
    int32_t FPositionFrom;
    int32_t FPositionTo;
};

class TTileModification : public TTileLibraryModification
{
public:
    TTileModification(TProject* project, int32_t tileIndex, const TTile& initialTile, const TTile& newTile);
    // Keeps the given copies (neither may be none).
    TTileModification(TProject* project, int32_t tileIndex, std::unique_ptr<TTile> initialTile,
                      std::unique_ptr<TTile> newTile);
    void applyModifications(bool reverse) override;
    void collectTouchedTileIndexes(TTileIndexSet& hashMap) const override;

private:
    int32_t FTileIndex;
    std::unique_ptr<TTile> FInitialTile;
    std::unique_ptr<TTile> FNewTile;
};

// The whole library replaced (optimisation, tile-set import).
class TOverallModification : public TTileLibraryModification
{
public:
    TOverallModification(TProject* project, const std::shared_ptr<ITileLibrary>& initialLibrary,
                         const std::shared_ptr<ITileLibrary>& newLibrary);
    // True when both copies hold the same tiles: the library did not change.
    bool isEmpty() const override;
    void applyModifications(bool reverse) override;
    void collectTouchedTileIndexes(TTileIndexSet& hashMap) const override;

private:
    std::shared_ptr<ITileLibrary> FInitialLibrary;
    std::shared_ptr<ITileLibrary> FNewLibrary;
};

class TTileLibraryModificationRecorder
{
public:
    TTileLibraryModificationRecorder() = default;
    TTileLibraryModificationRecorder(const TTileLibraryModificationRecorder&) = delete;
    TTileLibraryModificationRecorder& operator=(const TTileLibraryModificationRecorder&) = delete;

    bool isEmpty() const { return FModificationEntries.empty(); }
    void collectTouchedTileIndexes(TTileIndexSet& hashMap) const;
    void add(std::unique_ptr<TTileLibraryModification> modification)
    {
        FModificationEntries.push_back(std::move(modification));
    }
    const std::vector<std::unique_ptr<TTileLibraryModification>>& entries() const { return FModificationEntries; }

private:
    std::vector<std::unique_ptr<TTileLibraryModification>> FModificationEntries;
};
