/*
 * Keeps tiles in a vector whose entry 0 is the empty tile, and finds, adds, reorders and exports
 * them by index. Searches take two routes: a block inside a frame is compared byte by byte with
 * the tiles' rows, while a separate tile is compared through the tiles' own matches method. Either
 * way the first index and orientation that fit are returned. Adding or removing tiles raises a
 * refresh flag, which markAmbiguousTiles reads to decide whether duplicates must be worked out
 * again. Sheets are read and written row by row, with cell k standing for tile k.
 */
#include "model/tilemap/tile_library.h"

#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace
{

// Relies on one byte per pixel and rows that follow each other without padding: in a frame 100
// wide, x 8 and y 2 give offset 208. The product is formed in 64 bits so that large frames don't
// overflow it.
const uint8_t* RowPointer(const TFrame& frame, int32_t x, int32_t y)
{
    return frame.picture().getPointer(int64_t{y} * frame.width() + x);
}

// True when the tile-sized block at position lies wholly inside the frame.
bool BlockInside(const TFrame& frame, const TPoint& position, int32_t width, int32_t height)
{
    // The sums are widened because a position near INT32_MAX plus the tile size would overflow 32
    // bits. A block may touch the edge: in a frame 20 wide, an 8-wide block fits at x 12 but not
    // at x 13.
    return position.x >= 0 && position.y >= 0 && int64_t{position.x} + width <= frame.width() &&
           int64_t{position.y} + height <= frame.height();
}

} // namespace

TTileLibrary::TTileLibrary() = default;

TTileLibrary::~TTileLibrary() = default;

std::shared_ptr<ITileLibrary> TTileLibrary::create()
{
    return std::make_shared<TTileLibrary>();
}

// Drops all tiles and leaves one fresh tile as tile 0, which many other methods need. The size and
// alpha mode must be set before that tile is built from them. The mirror permissions stay as they
// were.
void TTileLibrary::initialize(int32_t tileWidth, int32_t tileHeight, bool alphaEnabled)
{
    FTileWidth = tileWidth;
    FTileHeight = tileHeight;
    FAlphaEnabled = alphaEnabled;
    FTiles.clear();
    FTiles.push_back(std::make_unique<TTile>(FTileWidth, FTileHeight, FAlphaEnabled));
    FAmbiguousTileRefreshRequired = true;
}

// Replaces every TTile object when the mode changes, so pointers obtained earlier from getTile or
// getTiles dangle afterwards. Indices keep their meaning because each new tile takes the slot of
// the old one.
void TTileLibrary::enableAlpha(bool enable, int32_t transparentColor, int32_t alphaBitDepth)
{
    if (enable == FAlphaEnabled)
        return;
    for (std::unique_ptr<TTile>& oldTile : FTiles) {
        // A new tile (code 0, no hashes yet) with the old colour pixels and tables.
        auto newTile = std::make_unique<TTile>(FTileWidth, FTileHeight, enable);
        oldTile->colorFrame()->copyTo(newTile->colorFrame());
        if (enable)
            deriveAlpha(*newTile, transparentColor, alphaBitDepth);
        oldTile = std::move(newTile);
    }
    FAlphaEnabled = enable;
}

void TTileLibrary::deriveAlpha(TTile& tile, int32_t transparentColor, int32_t alphaBitDepth)
{
    TFramePlanes planes(tile.colorFrame(), tile.alphaFrame());
    TFramePlanesCompositing compositing(planes);
    // The range must be tested before the casts below: as a uint8_t, 256 would become 0 and -1
    // would become 255, and a real colour index would turn transparent.
    if (transparentColor < 0 || transparentColor > 255) {
        // No index is transparent: every pixel opaque.
        compositing.setAlphaBitDepth(alphaBitDepth);
        tile.alphaFrame()->fill(255);
        return;
    }
    // Alpha 0 where the colour is the transparent one, full elsewhere; the
    // transparent entry of both colour tables becomes white. The planes wrap
    // the tile's own frames, so nothing is allocated and nothing can fail.
    compositing.addAlphaLayerSmart(static_cast<uint8_t>(alphaBitDepth), static_cast<uint8_t>(transparentColor));
}

void TTileLibrary::disableAlpha()
{
    // The 0 and 8 have no effect, since enableAlpha reads them only when it switches alpha on.
    enableAlpha(false, 0, 8);
}

// Guards the raw row reads in blockMatches. A tile of another size, or one without a fitting alpha
// frame in an alpha library, would otherwise be read past its end.
bool TTileLibrary::hasLibraryShape(const TTile& tile) const
{
    if (tile.getWidth() != FTileWidth || tile.getHeight() != FTileHeight)
        return false;
    if (!FAlphaEnabled)
        return true;
    const TFrame* alpha = tile.alphaFrame();
    return alpha != nullptr && alpha->width() == FTileWidth && alpha->height() == FTileHeight;
}

// Compares row by row and stops at the first difference. The caller must have checked that the
// block lies inside the frames and that the tile has the library's shape, and must pass a
// rowBuffer of at least one tile width.
bool TTileLibrary::blockMatches(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition,
                                const TTile& tile, const TTileOrientation& orientation,
                                std::vector<uint8_t>& rowBuffer) const
{
    const auto width = static_cast<size_t>(FTileWidth);
    auto tileRow = [&](const TFrame& frame, int32_t r) -> const uint8_t* {
        // Mirroring is applied to the tile, not to the source block: with tiles 8 high and mirrorY
        // set, source row 0 is compared with tile row 7.
        const int32_t sourceRow = orientation.mirrorY ? FTileHeight - 1 - r : r;
        const uint8_t* row = RowPointer(frame, 0, sourceRow);
        if (!orientation.mirrorX)
            return row;
        // The tile itself stays untouched; the reversed row goes into the shared buffer. The
        // returned pointer is good only until the next call, which is enough because each memcmp
        // is finished before the alpha row overwrites the colour row.
        std::reverse_copy(row, row + width, rowBuffer.begin());
        return rowBuffer.data();
    };
    for (int32_t r = 0; r < FTileHeight; ++r) {
        const int32_t y = sourcePosition.y + r;
        if (std::memcmp(RowPointer(colorFrame, sourcePosition.x, y), tileRow(*tile.colorFrame(), r), width) != 0)
            return false;
        if (alphaFrame != nullptr &&
            std::memcmp(RowPointer(*alphaFrame, sourcePosition.x, y), tileRow(*tile.alphaFrame(), r), width) != 0)
            return false;
    }
    return true;
}

TTileReference TTileLibrary::findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                              const TPoint& sourcePosition)
{
    return findMatchingTile(colorFrame, alphaFrame, sourcePosition, 0, getTileCount() - 1);
}

// Searches the tiles from minIndex to maxIndex, both included, for the block at sourcePosition. An
// alpha frame must be given exactly when the library has alpha; otherwise nothing is found.
TTileReference TTileLibrary::findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                              const TPoint& sourcePosition, int32_t minIndex, int32_t maxIndex)
{
    const int32_t count = getTileCount();
    if ((alphaFrame != nullptr) != FAlphaEnabled || count == 0 || FTileWidth <= 0 || FTileHeight <= 0)
        return TTileReference::notFound();
    // A block reaching beyond the frames never matches; its rows cannot be read.
    if (!BlockInside(colorFrame, sourcePosition, FTileWidth, FTileHeight) ||
        (alphaFrame != nullptr && !BlockInside(*alphaFrame, sourcePosition, FTileWidth, FTileHeight)))
        return TTileReference::notFound();
    // A maximum of -1 or beyond the end means the last tile, and a minimum outside the library
    // means tile 0. This differs from the overload that takes a tile, where a minimum of -1 starts
    // at tile 1.
    if (maxIndex == -1 || maxIndex >= count)
        maxIndex = count - 1;
    if (minIndex < 0 || minIndex >= count)
        minIndex = 0;

    // Allocated once here and reused for all tiles and orientations, so the inner loops don't
    // allocate.
    std::vector<uint8_t> rowBuffer(static_cast<size_t>(FTileWidth));
    for (int32_t i = minIndex; i <= maxIndex; ++i) {
        const TTile& tile = *FTiles[static_cast<size_t>(i)];
        if (!hasLibraryShape(tile))
            continue;
        for (const TTileOrientation& orientation : TileOrientationsInSearchOrder) {
            if ((orientation.mirrorX && !FAllowMirrorX) || (orientation.mirrorY && !FAllowMirrorY))
                continue;
            if (blockMatches(colorFrame, alphaFrame, sourcePosition, tile, orientation, rowBuffer))
                return TTileReference{static_cast<uint16_t>(i), orientation};
        }
    }
    return TTileReference::notFound();
}

TTileReference TTileLibrary::findMatchingTile(const TFrame& colorFrame, const TFrame* alphaFrame,
                                              const TBooleanMap& changesMap, const TPoint& sourcePosition)
{
    // The probe is a copy of tile 0, so filling it leaves the library's empty tile alone. Without
    // tile 0 there is nothing to copy and the search ends as not found.
    std::unique_ptr<TTile> probe = createEmptyTile();
    if (!probe)
        return TTileReference::notFound();
    probe->setData(colorFrame, alphaFrame, sourcePosition, changesMap);
    return findMatchingTile(*probe);
}

// A minimum of -1 skips the empty tile and starts at 1, while an explicit 0 includes it. A maximum
// of -1 means the last tile; other values are clamped into the library. A range that ends up
// reversed finds nothing.
TTileReference TTileLibrary::findMatchingTile(TTile& tileToFind, int32_t minIndex, int32_t maxIndex)
{
    const int32_t count = getTileCount();
    if (minIndex == -1)
        minIndex = 1;
    if (maxIndex == -1)
        maxIndex = count - 1;
    else
        maxIndex = std::clamp(maxIndex, 0, std::max(count - 1, 0));
    minIndex = std::max(minIndex, 0);
    if (maxIndex < minIndex || count == 0)
        return TTileReference::notFound();

    for (int32_t i = minIndex; i <= maxIndex; ++i) {
        TTile& tile = *FTiles[static_cast<size_t>(i)];
        // Compared by address: a tile of this library must not be reported as its own match, but
        // another tile with equal content still is.
        if (&tile == &tileToFind)
            continue;
        for (const TTileOrientation& orientation : TileOrientationsInSearchOrder) {
            if ((orientation.mirrorX && !FAllowMirrorX) || (orientation.mirrorY && !FAllowMirrorY))
                continue;
            if (tile.matches(tileToFind, orientation))
                return TTileReference{static_cast<uint16_t>(i), orientation};
        }
    }
    return TTileReference::notFound();
}

TTileReference TTileLibrary::findMatchingTile(TTile& tileToFind)
{
    return findMatchingTile(tileToFind, 0, getTileCount() - 1);
}

// Goes through the frame in whole cells, row by row. Strips too narrow for a cell are ignored: 20
// pixels hold two 8-wide columns and the last 4 are left out. Cells without a match add no entry,
// so a position in the result is not a cell number, and a tile shown twice is listed twice.
TIntegerArray TTileLibrary::findFirstMatchingTileIndices(const TFrame& colorFrame, const TFrame* alphaFrame)
{
    TIntegerArray indices;
    if (FTileWidth <= 0 || FTileHeight <= 0)
        return indices;
    const int32_t columns = colorFrame.width() / FTileWidth;
    const int32_t rows = colorFrame.height() / FTileHeight;
    for (int32_t row = 0; row < rows; ++row) {
        for (int32_t column = 0; column < columns; ++column) {
            const TTileReference found =
                findMatchingTile(colorFrame, alphaFrame, TPoint{column * FTileWidth, row * FTileHeight});
            if (found.isFound())
                indices.push_back(found.tileIndex);
        }
    }
    return indices;
}

TIntegerArray TTileLibrary::findAllMatchingTileIndices(TTile& tileToFind)
{
    TIntegerArray indices;
    const int32_t last = getTileCount() - 1;
    // Starts behind the empty tile, and each round resumes just after the last hit. With matches
    // at 3 and 7, the searches start at 1, 4 and 8, and the result is 3, 7.
    int32_t start = 1;
    while (start <= last) {
        const TTileReference found = findMatchingTile(tileToFind, start, last);
        if (!found.isFound())
            break;
        indices.push_back(found.tileIndex);
        start = found.tileIndex + 1;
    }
    return indices;
}

bool TTileLibrary::addTile(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& sourcePosition)
{
    if (isFull())
        return false;
    auto tile = std::make_unique<TTile>(FTileWidth, FTileHeight, FAlphaEnabled);
    tile->setData(colorFrame, alphaFrame, sourcePosition);
    FTiles.push_back(std::move(tile));
    FAmbiguousTileRefreshRequired = true;
    return true;
}

bool TTileLibrary::addTile(const TTile& tile)
{
    if (isFull())
        return false;
    FTiles.push_back(std::make_unique<TTile>(tile));
    FAmbiguousTileRefreshRequired = true;
    return true;
}

// Takes ownership even when it returns false: a tile refused because the library is full is
// destroyed with the parameter.
bool TTileLibrary::addTile(std::unique_ptr<TTile> tile)
{
    if (!tile || isFull())
        return false;
    FTiles.push_back(std::move(tile));
    FAmbiguousTileRefreshRequired = true;
    return true;
}

// An index equal to the tile count appends. Otherwise the tiles from index on move up by one, so
// tile numbers the caller holds for them must be adjusted. Index 0 makes the new tile the empty
// tile.
bool TTileLibrary::insertTile(int32_t index, std::unique_ptr<TTile> tile)
{
    if (!tile || isFull() || index < 0 || index > getTileCount())
        return false;
    FTiles.insert(FTiles.begin() + index, std::move(tile));
    FAmbiguousTileRefreshRequired = true;
    return true;
}

// Takes one tile out and closes the gap, keeping the order of the others. Both positions must
// exist, or nothing happens. With tiles A B C D E, moving 1 to 3 gives A C D B E, and moving 3 to
// 1 gives A D B C E.
void TTileLibrary::moveTile(int32_t startPosition, int32_t destPosition)
{
    const int32_t count = getTileCount();
    if (startPosition < 0 || destPosition < 0 || startPosition >= count || destPosition >= count ||
        startPosition == destPosition)
        return;
    auto first = FTiles.begin();
    if (startPosition < destPosition)
        std::rotate(first + startPosition, first + startPosition + 1, first + destPosition + 1);
    else
        std::rotate(first + destPosition, first + startPosition, first + startPosition + 1);
}

void TTileLibrary::rotateTiles(TRotationMode rotation)
{
    for (std::unique_ptr<TTile>& tile : FTiles)
        tile->rotate(rotation);
    // A quarter turn of a tile that is not square turns its size with it.
    if (rotation == rm90 || rotation == rm270)
        std::swap(FTileWidth, FTileHeight);
}

void TTileLibrary::flipTiles(TFlipMode flipMode)
{
    for (std::unique_ptr<TTile>& tile : FTiles)
        tile->flip(flipMode);
}

// Draws all tiles into one sheet. Both results are cleared first and handed over only at the end,
// so every early return leaves the caller with two null pointers, never with a colour sheet
// lacking its alpha.
void TTileLibrary::createTileFrames(const TRGBTable8& colorTable, const TRGBTable8& alphaTable,
                                    std::unique_ptr<TFrame>& colorFrame, std::unique_ptr<TFrame>& alphaFrame,
                                    int32_t tilesPerLine)
{
    colorFrame.reset();
    alphaFrame.reset();
    const int32_t count = getTileCount();
    if (count == 0 || FTileWidth <= 0 || FTileHeight <= 0)
        return;
    int32_t perLine = tilesPerLine == -1 ? SheetWidthLimit / FTileWidth : tilesPerLine;
    // The lower bound covers tiles wider than the limit, where the division gives 0, and the upper
    // bound avoids empty columns. The line count rounds up: 10 tiles at 4 per line need (10 + 3) /
    // 4 = 3 lines.
    perLine = std::clamp(perLine, 1, count);
    const int32_t lines = (count + perLine - 1) / perLine;
    const int64_t sheetWidth = int64_t{perLine} * FTileWidth;
    const int64_t sheetHeight = int64_t{lines} * FTileHeight;
    if (sheetWidth > INT32_MAX || sheetHeight > INT32_MAX)
        return;

    auto colors = std::make_unique<TFrame>();
    if (!colors->resize(static_cast<int32_t>(sheetWidth), static_cast<int32_t>(sheetHeight)))
        return;
    colors->setPalette(colorTable, fpsOverrideBackup);
    colors->fill(0);
    std::unique_ptr<TFrame> alpha;
    if (FAlphaEnabled) {
        alpha = std::make_unique<TFrame>();
        if (!alpha->resize(colors->width(), colors->height()))
            return;
        TByteArray8 grays{};
        // Only the red part of each alpha table entry is used, so the table is expected to be
        // grey.
        for (int32_t i = 0; i < 256; ++i)
            grays[static_cast<size_t>(i)] = alphaTable[static_cast<size_t>(i)].red;
        alpha->setGrayPalette(grays);
        alpha->fill(0);
    }
    for (int32_t i = 0; i < count; ++i) {
        // With 4 tiles per line and 8 x 8 tiles, tile 6 goes to x 16, y 8. Places after the last
        // tile keep the 0 they were filled with.
        const TPoint position{(i % perLine) * FTileWidth, (i / perLine) * FTileHeight};
        FTiles[static_cast<size_t>(i)]->placeData(*colors, alpha.get(), position);
    }
    colorFrame = std::move(colors);
    alphaFrame = std::move(alpha);
}

// Fills xmap so that entry i names the tile that can stand in for tile i. Each entry starts as its
// own index; from tile 2 on, empty tiles are redirected to 0 and repeated ones to an earlier
// match, with the orientation needed.
void TTileLibrary::findDuplicateTiles(std::span<TTileReference> xmap)
{
    // Entries beyond the caller's table are neither read nor written.
    const int32_t count = static_cast<int32_t>(std::min<size_t>(FTiles.size(), xmap.size()));
    for (int32_t i = 0; i < count; ++i)
        xmap[static_cast<size_t>(i)].tileIndex = static_cast<uint16_t>(i);
    if (count < 3)
        return;
    const uint8_t background = getBackgroundColor();
    for (int32_t i = 2; i < count; ++i) {
        TTileReference& entry = xmap[static_cast<size_t>(i)];
        entry.orientation.reset();
        TTile& tile = *FTiles[static_cast<size_t>(i)];
        if (tile.isEmpty(background)) {
            entry.tileIndex = 0;
            continue;
        }
        // Searching only lower indices makes a group point at its first member: if tiles 2, 5 and
        // 9 are equal, entries 5 and 9 both become 2 and entry 2 stays.
        const TTileReference found = findMatchingTile(tile, 1, i - 1);
        if (found.isFound())
            entry = found;
    }
}

// Does nothing while the refresh flag is down and all marks from tile 1 on are valid, so repeated
// calls cost only a scan of the marks.
void TTileLibrary::markAmbiguousTiles()
{
    const int32_t count = getTileCount();
    bool needed = FAmbiguousTileRefreshRequired;
    for (int32_t i = 1; i < count && !needed; ++i)
        needed = !FTiles[static_cast<size_t>(i)]->duplicateFlagValid();
    if (!needed)
        return;
    for (int32_t i = 1; i < count; ++i) {
        TTile& tile = *FTiles[static_cast<size_t>(i)];
        // A tile validly marked as having a duplicate is searched again, because its partner may
        // have been removed since.
        if (tile.duplicateFlagValid() && !tile.hasDuplicate())
            continue;
        const TTileReference found = findMatchingTile(tile, 0, i - 1);
        // A match with tile 0 doesn't count, so copies of the empty tile are not marked. Otherwise
        // both partners are marked: if tiles 3 and 7 are equal, tile 3 finds nothing below it and
        // is cleared, then tile 7 finds it and sets both.
        if (found.isFound() && found.tileIndex != 0) {
            TTile& other = *FTiles[found.tileIndex];
            tile.setHasDuplicate(true);
            tile.setDuplicateFlagValid(true);
            other.setHasDuplicate(true);
            other.setDuplicateFlagValid(true);
        } else {
            tile.setHasDuplicate(false);
            tile.setDuplicateFlagValid(true);
        }
    }
    for (int32_t i = 1; i < count; ++i) {
        TTile& tile = *FTiles[static_cast<size_t>(i)];
        if (!tile.duplicateFlagValid()) {
            tile.setHasDuplicate(false);
            tile.setDuplicateFlagValid(true);
        }
    }
    FAmbiguousTileRefreshRequired = false;
}

void TTileLibrary::removeTiles()
{
    // Tile 0 survives. The size test also keeps begin() + 1 from being formed on an empty vector.
    if (FTiles.size() > 1)
        FTiles.erase(FTiles.begin() + 1, FTiles.end());
    FAmbiguousTileRefreshRequired = true;
}

// The library keeps ownership of the returned tile. An index out of range gives null.
TTile* TTileLibrary::getTile(int32_t idx) const
{
    if (idx < 0 || idx >= getTileCount())
        return nullptr;
    return FTiles[static_cast<size_t>(idx)].get();
}

// Tile 0 can't be removed. The tiles behind the removed one move down by one index.
void TTileLibrary::removeTile(int32_t idx)
{
    if (idx > 0 && idx < getTileCount())
        FTiles.erase(FTiles.begin() + idx);
    FAmbiguousTileRefreshRequired = true;
}

void TTileLibrary::removeTile(const TTile* tile)
{
    // Tile 0 stays whatever the caller hands in.
    const auto found = std::find_if(FTiles.begin(), FTiles.end(),
                                    [tile](const std::unique_ptr<TTile>& entry) { return entry.get() == tile; });
    if (tile != nullptr && found != FTiles.end() && found != FTiles.begin())
        FTiles.erase(found);
    FAmbiguousTileRefreshRequired = true;
}

// Stores each tile's current index in its tag, so a caller that sorts or filters the list can
// still tell where a tile belongs. The tags are not updated when the library changes later.
std::vector<TTile*> TTileLibrary::getTiles()
{
    std::vector<TTile*> tiles;
    tiles.reserve(FTiles.size());
    for (size_t i = 0; i < FTiles.size(); ++i) {
        FTiles[i]->setTag(static_cast<int32_t>(i));
        tiles.push_back(FTiles[i].get());
    }
    return tiles;
}

// Gives the caller a copy of tile 0 to own and change, whereas getEmptyTile hands out the
// library's own tile. Either is null before initialize.
std::unique_ptr<TTile> TTileLibrary::createEmptyTile() const
{
    const TTile* empty = getEmptyTile();
    return empty != nullptr ? std::make_unique<TTile>(*empty) : nullptr;
}

TTile* TTileLibrary::getEmptyTile() const
{
    return FTiles.empty() ? nullptr : FTiles.front().get();
}

// Takes the top left pixel of tile 0 as the background, which presumes that the tile has one
// colour throughout. Without tiles the result is 0.
uint8_t TTileLibrary::getBackgroundColor() const
{
    const TTile* empty = getEmptyTile();
    return empty != nullptr ? empty->colorFrame()->getPixel(0, 0) : 0;
}

// Without alpha only tile 0 is repainted. With alpha the change runs through every tile that has
// an alpha frame, since transparent pixels can occur in any of them. The hashes are reset because
// the pixels they were taken from have changed.
void TTileLibrary::setBackgroundColor(uint8_t color)
{
    if (FTiles.empty())
        return;
    if (!FAlphaEnabled) {
        FTiles.front()->colorFrame()->fill(color);
        FTiles.front()->resetHashes();
        return;
    }
    for (std::unique_ptr<TTile>& tile : FTiles) {
        if (tile->alphaFrame() == nullptr)
            continue;
        tile->colorFrame()->setColorForZeroAlpha(*tile->alphaFrame(), color);
        tile->resetHashes();
    }
}

// The validity marks must go as well as the flag: markAmbiguousTiles skips tiles validly marked as
// unique, yet a new mirror permission can turn such a tile into a duplicate.
void TTileLibrary::invalidateDuplicateMarks()
{
    FAmbiguousTileRefreshRequired = true;
    for (std::unique_ptr<TTile>& tile : FTiles)
        tile->setDuplicateFlagValid(false);
}

void TTileLibrary::setAllowMirrorX(bool value)
{
    if (value != FAllowMirrorX)
        invalidateDuplicateMarks();
    FAllowMirrorX = value;
}

void TTileLibrary::setAllowMirrorY(bool value)
{
    if (value != FAllowMirrorY)
        invalidateDuplicateMarks();
    FAllowMirrorY = value;
}

bool TTileLibrary::getTilesHaveCodes() const
{
    return std::any_of(FTiles.begin(), FTiles.end(),
                       [](const std::unique_ptr<TTile>& tile) { return tile->code() != 0; });
}

// Replaces all tiles but tile 0 with the cells of a sheet. numTiles is the wanted total including
// tile 0, so 10 reads at most 9 cells; -1 reads all of them and then trims.
void TTileLibrary::createTilesFromFrames(const TFrame& colorFrame, const TFrame* alphaFrame, int32_t numTiles)
{
    // Cell 0 is the empty tile's place, so without tile 0 the cells would land
    // one index too low.
    if (FTiles.empty() || FTileWidth <= 0 || FTileHeight <= 0)
        return;
    FTiles.erase(FTiles.begin() + 1, FTiles.end());
    FAmbiguousTileRefreshRequired = true;
    const int32_t columns = colorFrame.width() / FTileWidth;
    const int32_t rows = colorFrame.height() / FTileHeight;
    const int64_t cells = int64_t{columns} * rows;
    for (int64_t k = 1; k < cells; ++k) {
        if ((numTiles != -1 && getTileCount() >= numTiles) || isFull())
            break;
        // Cell k becomes tile k: with 4 columns of 8 x 8 tiles, cell 6 is read from x 16, y 8. If
        // the frame is narrower than a tile, there are no cells and the division by columns is
        // never reached.
        const TPoint position{static_cast<int32_t>(k % columns) * FTileWidth,
                              static_cast<int32_t>(k / columns) * FTileHeight};
        auto tile = std::make_unique<TTile>(FTileWidth, FTileHeight, alphaFrame != nullptr);
        tile->setData(colorFrame, alphaFrame, position);
        FTiles.push_back(std::move(tile));
    }
    if (numTiles == -1) {
        const uint8_t background = getBackgroundColor();
        // Only empty tiles at the end are dropped. Those in between stay, since removing them
        // would shift the later indices away from their cells.
        while (FTiles.size() >= 2 && FTiles.back()->isEmpty(background))
            FTiles.pop_back();
    }
}

// Cuts the picture into a temporary library and looks up each own tile there. The result maps own
// index to picture cell, and tiles not found have no entry. The temporary library has mirroring
// off, so only unmirrored cells count.
THashMap<int32_t, int32_t> TTileLibrary::getArrangedTileIndices(const TFrame& colorFrame, const TFrame* alphaFrame)
{
    THashMap<int32_t, int32_t> arranged;
    TTileLibrary image;
    image.initialize(FTileWidth, FTileHeight, FAlphaEnabled);
    image.createTilesFromFrames(colorFrame, alphaFrame, -1);
    for (int32_t i = 1; i < getTileCount(); ++i) {
        const TTileReference found = image.findMatchingTile(*FTiles[static_cast<size_t>(i)]);
        if (found.isFound())
            arranged.putValue(i, found.tileIndex);
    }
    return arranged;
}

// Brings size, mirror permissions, tile count and the tiles from 1 on in line with the other
// library. Image file name, file type and tiles per line are not taken over.
void TTileLibrary::assign(const std::shared_ptr<ITileLibrary>& otherLibrary)
{
    if (!otherLibrary || otherLibrary.get() == this)
        return;
    ITileLibrary& other = *otherLibrary;
    FAlphaEnabled = other.getIsAlphaEnabled();
    FTileWidth = other.getTileWidth();
    FTileHeight = other.getTileHeight();
    FAllowMirrorX = other.getAllowMirrorX();
    FAllowMirrorY = other.getAllowMirrorY();
    FAmbiguousTileRefreshRequired = other.ambiguousTileRefreshRequired();
    const auto otherCount = static_cast<size_t>(other.getTileCount());
    while (FTiles.size() < otherCount)
        FTiles.push_back(std::make_unique<TTile>(FTileWidth, FTileHeight, FAlphaEnabled));
    FTiles.resize(otherCount);
    for (size_t i = 1; i < otherCount; ++i) {
        TTile& own = *FTiles[i];
        TTile& theirs = *other.getTile(static_cast<int32_t>(i));
        // Tiles that already agree are left alone. The hash rules out most differences cheaply,
        // and matches confirms equality, since different tiles can share a hash.
        if (own.getHash() != theirs.getHash() || !own.matches(theirs))
            own.assign(&theirs);
    }
}

// Tiles are compared at the same index, not searched for: equal content at another position
// doesn't count. Tile 0 is not compared, and extra own tiles at the end do no harm.
bool TTileLibrary::covers(const std::shared_ptr<ITileLibrary>& otherLibrary)
{
    if (!otherLibrary)
        return false;
    ITileLibrary& other = *otherLibrary;
    const int32_t otherCount = other.getTileCount();
    if (getTileCount() < otherCount)
        return false;
    for (int32_t i = 1; i < otherCount; ++i) {
        TTile& own = *FTiles[static_cast<size_t>(i)];
        TTile& theirs = *other.getTile(i);
        if (own.getHash() != theirs.getHash() || !own.matches(theirs))
            return false;
    }
    return true;
}

void TTileLibrary::include(const std::shared_ptr<ITileLibrary>& otherLibrary)
{
    // Every own tile is already here; with itself the search would skip each
    // tile and copy it.
    if (!otherLibrary || otherLibrary.get() == this)
        return;
    ITileLibrary& other = *otherLibrary;
    const int32_t otherCount = other.getTileCount();
    for (int32_t i = 0; i < otherCount && !isFull(); ++i) {
        TTile& theirs = *other.getTile(i);
        // The search also sees tiles added earlier in this loop, so a tile repeated in the other
        // library is added once. A mirrored match counts if this library allows that mirroring.
        if (findMatchingTile(theirs).isFound())
            continue;
        auto tile = std::make_unique<TTile>(FTileWidth, FTileHeight, FAlphaEnabled);
        tile->assign(&theirs);
        FTiles.push_back(std::move(tile));
        FAmbiguousTileRefreshRequired = true;
    }
}

// Adds without looking for duplicates and keeps the order, tile 0 included: with 10 own tiles, the
// other's tile 3 becomes tile 13. Once the library is full, the rest is left out.
void TTileLibrary::append(const std::shared_ptr<ITileLibrary>& otherLibrary)
{
    if (!otherLibrary)
        return;
    ITileLibrary& other = *otherLibrary;
    // Counted first: appending a library to itself copies each tile once.
    const int32_t otherCount = other.getTileCount();
    for (int32_t i = 0; i < otherCount; ++i)
        if (!addTile(*other.getTile(i)))
            break;
    FAmbiguousTileRefreshRequired = true;
}

void TTileLibrary::place(const std::shared_ptr<ITileLibrary>& otherLibrary)
{
    if (!otherLibrary || otherLibrary.get() == this || FTiles.empty())
        return;
    ITileLibrary& other = *otherLibrary;
    const int32_t otherCount = other.getTileCount();
    // Grows first with copies of tile 0, so that every index has a tile to overwrite. If the
    // library fills up, the count below cuts off the remaining tiles; own tiles beyond the other's
    // count stay.
    while (getTileCount() < otherCount)
        if (!addTile(*FTiles.front()))
            break;
    const int32_t count = std::min(otherCount, getTileCount());
    for (int32_t i = 0; i < count; ++i)
        FTiles[static_cast<size_t>(i)]->assign(other.getTile(i));
    FAmbiguousTileRefreshRequired = true;
}
