/*
 * Declares a tile set that owns its tiles and hands out plain pointers to them. A caller creates
 * it, calls initialize to get tile 0, and then fills it from frames, single tiles or another
 * library. Searches answer with a tile reference of index and orientation, or with one that says
 * nothing was found. Duplicate marks are kept on the tiles themselves and brought up to date on
 * demand, so markAmbiguousTiles has to run after changes before the marks are read.
 */
#pragma once

// TTileLibrary: the one implementation of ITileLibrary. A tile's position in
// FTiles is its tile index. Matching is a linear scan from the lowest index,
// so the lowest match wins; orientations are tried normal, mirror X, mirror Y,
// both, as far as the library allows them.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/tilemap/i_tile_library.h"

class TTileLibrary : public ITileLibrary
{
public:
    // No tiles, 8 x 8, alpha and mirroring off; usable after initialize.
    TTileLibrary();
    ~TTileLibrary() override;
    // The tiles have a single owner, so a library can't be copied as an object; assign carries the
    // content over instead.
    TTileLibrary(const TTileLibrary&) = delete;
    TTileLibrary& operator=(const TTileLibrary&) = delete;

    static std::shared_ptr<ITileLibrary> create();

    void initialize(int32_t tileWidth, int32_t tileHeight, bool alphaEnabled) override;
    void enableAlpha(bool enable, int32_t transparentColor, int32_t alphaBitDepth) override;
    void disableAlpha() override;

    void assign(const std::shared_ptr<ITileLibrary>& otherLibrary) override;
    bool covers(const std::shared_ptr<ITileLibrary>& otherLibrary) override;
    void include(const std::shared_ptr<ITileLibrary>& otherLibrary) override;
    void append(const std::shared_ptr<ITileLibrary>& otherLibrary) override;
    void place(const std::shared_ptr<ITileLibrary>& otherLibrary) override;

    TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                    const TPoint& sourcePosition) override;
    TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition,
                                    int32_t minIndex, int32_t maxIndex) override;
    TTileReference findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                    const TBooleanMap& changesMap, const TPoint& sourcePosition) override;
    // The tile is not const here, unlike the frames above. It may belong to this library, in which
    // case it is left out of its own search.
    TTileReference findMatchingTile(TTile& tileToFind, int32_t minIndex, int32_t maxIndex) override;
    TTileReference findMatchingTile(TTile& tileToFind) override;
    TIntegerArray findFirstMatchingTileIndices(const TFrame& colorFrame, const TFrame* alphaFrame) override;
    TIntegerArray findAllMatchingTileIndices(TTile& tileToFind) override;

    bool addTile(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition) override;
    bool addTile(const TTile& tile) override;
    // Takes the tile over as it is, whereas the overload above makes a copy.
    bool addTile(std::unique_ptr<TTile> tile) override;
    bool insertTile(int32_t index, std::unique_ptr<TTile> tile) override;
    void moveTile(int32_t startPosition, int32_t destPosition) override;
    void rotateTiles(TRotationMode rotation) override;
    void flipTiles(TFlipMode flipMode) override;

    // Both frame pointers are outputs: whatever they held is released, and they are null if no
    // sheet could be made. Without alpha only colorFrame is set.
    void createTileFrames(const TRGBTable8& colorTable, const TRGBTable8& alphaTable,
                          std::unique_ptr<TFrame>& colorFrame, std::unique_ptr<TFrame>& alphaFrame,
                          int32_t tilesPerLine) override;
    void createTilesFromFrames(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t numTiles) override;
    THashMap<int32_t, int32_t> getArrangedTileIndices(const TFrame& colorFrame, const TFrame* alphaFrame) override;

    void findDuplicateTiles(std::span<TTileReference> xmap) override;
    // Tells only about the library-wide flag. markAmbiguousTiles also runs its check when a single
    // tile's mark is invalid.
    bool ambiguousTileRefreshRequired() const override { return FAmbiguousTileRefreshRequired; }
    void markAmbiguousTiles() override;

    void removeTiles() override;
    int32_t getTileCount() const override { return static_cast<int32_t>(FTiles.size()); }
    TTile* getTile(int32_t idx) const override;
    void removeTile(int32_t idx) override;
    void removeTile(const TTile* tile) override;
    std::vector<TTile*> getTiles() override;

    std::unique_ptr<TTile> createEmptyTile() const override;
    TTile* getEmptyTile() const override;
    uint8_t getBackgroundColor() const override;
    void setBackgroundColor(uint8_t color) override;

    int32_t getTileWidth() const override { return FTileWidth; }
    int32_t getTileHeight() const override { return FTileHeight; }
    bool getIsAlphaEnabled() const override { return FAlphaEnabled; }
    bool getAllowMirrorX() const override { return FAllowMirrorX; }
    void setAllowMirrorX(bool value) override;
    bool getAllowMirrorY() const override { return FAllowMirrorY; }
    void setAllowMirrorY(bool value) override;
    QString getImageFileName() const override { return FImageFileName; }
    void setImageFileName(const QString& value) override { FImageFileName = value; }
    QString getImageFileType() const override { return FImageFileType; }
    void setImageFileType(const QString& value) override { FImageFileType = value; }
    int32_t getTilesPerLine() const override { return FTilesPerLine; }
    void setTilesPerLine(int32_t value) override { FTilesPerLine = value; }
    bool getTilesHaveCodes() const override;

private:
    // True from MaxTileCount tiles on, tile 0 included. Adding and inserting test this before they
    // change anything, so a refused tile leaves the library as it was.
    bool isFull() const { return getTileCount() > MaxTileCount - 1; }
    // The tile has the library's size and alpha, so its rows can be read
    // with the library's tile width and height.
    bool hasLibraryShape(const TTile& tile) const;
    // The rowBuffer belongs to the caller and serves as scratch space for mirrored rows; its
    // content means nothing after the call.
    bool blockMatches(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition,
                      const TTile& tile, const TTileOrientation& orientation, std::vector<uint8_t>& rowBuffer) const;
    void invalidateDuplicateMarks();
    // Fills the alpha frame of a tile that has one from its colours.
    static void deriveAlpha(TTile& tile, int32_t transparentColor, int32_t alphaBitDepth);

    // Held by pointer, so a tile keeps its address when the vector grows or is reordered. Entry 0
    // is the empty tile, which the removing methods leave in place.
    std::vector<std::unique_ptr<TTile>> FTiles;
    // The size shared by the tiles. Frame searches compare it with each tile and skip those that
    // differ.
    int32_t FTileWidth = 8;
    int32_t FTileHeight = 8;
    // Decides whether new tiles get an alpha frame and whether frame searches demand one from the
    // caller.
    bool FAlphaEnabled = false;
    // The mirror permissions limit which orientations a search may return. They are changed
    // through their setters, because a change makes existing duplicate marks doubtful.
    bool FAllowMirrorX = false;
    bool FAllowMirrorY = false;
    QString FImageFileName;
    QString FImageFileType;
    // Only stored for the caller: createTileFrames goes by its own argument and doesn't read this
    // value.
    int32_t FTilesPerLine = 0;
    // Starts raised, so the first markAmbiguousTiles does its work; that method lowers it when the
    // marks are done.
    bool FAmbiguousTileRefreshRequired = true;
};
