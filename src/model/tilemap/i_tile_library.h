#pragma once

// ITileLibrary: the ordered set of tiles that every map of a tile-map project
// refers to by index; tile 0 is the empty tile. Callers hold a library only
// through std::shared_ptr<ITileLibrary>, so connected projects can share one.
// The tile sheet of the statistics is the library's own tile-set image.

#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/boolean_map.h"
#include "base/hash_map.h"
#include "base/types.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/image/frame.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_map.h"

class ITileLibrary : public ITileSheetProvider
{
public:
    static constexpr int32_t MaxTileCount = 16384;
    // Tiles per line of a tile-set image that the library chooses itself.
    static constexpr int32_t SheetWidthLimit = 16384;

    ~ITileLibrary() override = default;

    // Frees all tiles and makes a blank tile 0 of the new size.
    virtual void initialize(int32_t tileWidth, int32_t tileHeight, bool alphaEnabled) = 0;
    // Switching on derives the alpha from transparentColor (0 there, full
    // elsewhere); every tile is replaced by a new one with code 0.
    virtual void enableAlpha(bool enable, int32_t transparentColor, int32_t alphaBitDepth) = 0;
    virtual void disableAlpha() = 0;

    // Alpha, size, mirror permissions, refresh flag and the tiles from index 1
    // on; tile 0 and the image settings stay.
    virtual void assign(const std::shared_ptr<ITileLibrary>& otherLibrary) = 0;
    // True when every tile of the other from index 1 on is in the same place here.
    virtual bool covers(const std::shared_ptr<ITileLibrary>& otherLibrary) = 0;
    // Appends every tile of the other that has no match here.
    virtual void include(const std::shared_ptr<ITileLibrary>& otherLibrary) = 0;
    // Appends a copy of every tile of the other, up to the tile limit.
    virtual void append(const std::shared_ptr<ITileLibrary>& otherLibrary) = 0;
    // Tile i takes the pixels and code of the other's tile i, growing as needed.
    virtual void place(const std::shared_ptr<ITileLibrary>& otherLibrary) = 0;

    // The tile-sized block at sourcePosition, against every tile. The alpha
    // frame must be given exactly when the library has alpha.
    virtual TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                            const TPoint& sourcePosition) = 0;
    // -1 (or out of range) widens minIndex to 0 and maxIndex to the last tile.
    virtual TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                            const TPoint& sourcePosition, int32_t minIndex, int32_t maxIndex) = 0;
    // Unmarked pixels count as the empty tile's pixels.
    virtual TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                            const TBooleanMap& changesMap, const TPoint& sourcePosition) = 0;
    // minIndex -1 leaves the empty tile out; tileToFind itself is skipped.
    virtual TTileReference findMatchingTile(TTile& tileToFind, int32_t minIndex, int32_t maxIndex) = 0;
    virtual TTileReference findMatchingTile(TTile& tileToFind) = 0;
    // The tile index of every whole cell that has a match, row by row.
    virtual TIntegerArray findFirstMatchingTileIndices(const TFrame& colorFrame, const TFrame* alphaFrame) = 0;
    // Every tile from index 1 on, other than tileToFind, that equals it.
    virtual TIntegerArray findAllMatchingTileIndices(TTile& tileToFind) = 0;

    // The adding operations refuse (false, nothing changed) at 16384 tiles.
    virtual bool addTile(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition) = 0;
    // Appends a copy.
    virtual bool addTile(const TTile& tile) = 0;
    // Appends the tile itself.
    virtual bool addTile(std::unique_ptr<TTile> tile) = 0;
    // Also false for an index outside 0 .. count.
    virtual bool insertTile(int32_t index, std::unique_ptr<TTile> tile) = 0;
    virtual void moveTile(int32_t startPosition, int32_t destPosition) = 0;
    // Every tile, tile 0 included; the library's tile size stays.
    virtual void rotateTiles(TRotationMode rotation) = 0;
    virtual void flipTiles(TFlipMode flipMode) = 0;

    // Tile-set image in: every whole cell but the first (the empty tile's
    // place) becomes a tile, up to numTiles tiles in all; with -1 trailing
    // empty tiles are dropped.
    virtual void createTilesFromFrames(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t numTiles) = 0;
    // Own tile index to the cell of the image that shows it; tiles found
    // nowhere have no entry.
    virtual THashMap<int32_t, int32_t> getArrangedTileIndices(const TFrame& colorFrame,
                                                              const TFrame* alphaFrame) = 0;

    // Entry i becomes the lowest earlier tile that tile i duplicates, in the
    // orientation that turns it into tile i; empty tiles from 2 on map to 0.
    virtual void findDuplicateTiles(std::span<TTileReference> xmap) = 0;
    virtual bool ambiguousTileRefreshRequired() const = 0;
    virtual void markAmbiguousTiles() = 0;

    // Every tile except tile 0.
    virtual void removeTiles() = 0;
    // Tile 0 included.
    virtual int32_t getTileCount() const = 0;
    // None outside 0 .. count - 1; the library keeps the tile.
    virtual TTile* getTile(int32_t idx) const = 0;
    virtual void removeTile(int32_t idx) = 0;
    virtual void removeTile(const TTile* tile) = 0;
    // All tiles in index order, each tagged with its index; the library keeps them.
    virtual std::vector<TTile*> getTiles() = 0;

    // A copy of tile 0; none before initialize.
    virtual std::unique_ptr<TTile> createEmptyTile() const = 0;
    // None before initialize.
    virtual TTile* getEmptyTile() const = 0;
    virtual uint8_t getBackgroundColor() const = 0;
    virtual void setBackgroundColor(uint8_t color) = 0;

    virtual int32_t getTileWidth() const = 0;
    virtual int32_t getTileHeight() const = 0;
    virtual bool getIsAlphaEnabled() const = 0;
    virtual bool getAllowMirrorX() const = 0;
    virtual void setAllowMirrorX(bool value) = 0;
    virtual bool getAllowMirrorY() const = 0;
    virtual void setAllowMirrorY(bool value) = 0;
    virtual QString getImageFileName() const = 0;
    virtual void setImageFileName(const QString& value) = 0;
    virtual QString getImageFileType() const = 0;
    virtual void setImageFileType(const QString& value) = 0;
    virtual int32_t getTilesPerLine() const = 0;
    virtual void setTilesPerLine(int32_t value) = 0;
    // True when any tile, tile 0 included, has a non-zero code.
    virtual bool getTilesHaveCodes() const = 0;
};
