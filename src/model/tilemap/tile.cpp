/*
 * Moves, compares and hashes the pixel blocks of tiles, in a colour plane and an optional alpha
 * plane, in plain or mirrored form. Each transfer between a tile and a frame is first clipped to
 * the part they share, then done row by row on raw bytes or through the frame's own pixel calls. A
 * TTile owns its planes and keeps one cached hash per orientation, so a method that changes pixels
 * has to report it through pixelsChanged. Matching two tiles compares those hashes first and the
 * pixels only when they agree. The hashes are fed by TTileMemoryProvider, which hands out a tile
 * one oriented row at a time.
 */
#include "model/tilemap/tile.h"

#include <algorithm>
#include <cstring>

#include "base/boolean_map.h"
#include "base/crc32.h"
#include "base/rectangle.h"

namespace
{
// The part of a width x height block placed at `position` that lies inside a
// frame, in block and in frame coordinates.
struct TBlockOverlap
{
    // The block and frame coordinates name the same pixel, the top-left corner of the shared part.
    // The zeros given here stand for no overlap at all.
    int32_t blockX = 0;
    int32_t blockY = 0;
    int32_t frameX = 0;
    int32_t frameY = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// Clips the block against all four edges of the frame. Example: an 8 pixel wide block at x = -3 in
// a frame 100 wide gives left 0 and right 5, so frameX is 0, blockX is 3 and width is 5.
TBlockOverlap OverlapOf(const TFrame& frame, const TPoint& position, int32_t width, int32_t height)
{
    // 64-bit: a position near the integer limits must not overflow.
    const int64_t left = std::max<int64_t>(position.x, 0);
    const int64_t top = std::max<int64_t>(position.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{position.x} + width, frame.width());
    const int64_t bottom = std::min<int64_t>(int64_t{position.y} + height, frame.height());
    TBlockOverlap overlap;
    // Tested before the narrowing casts below: left and right may lie beyond 32 bits or be
    // reversed when the block misses the frame. Past this point every value fits, being bounded by
    // the frame or the block size.
    if (right <= left || bottom <= top)
        return overlap;
    overlap.frameX = static_cast<int32_t>(left);
    overlap.frameY = static_cast<int32_t>(top);
    overlap.blockX = static_cast<int32_t>(left - position.x);
    overlap.blockY = static_cast<int32_t>(top - position.y);
    overlap.width = static_cast<int32_t>(right - left);
    overlap.height = static_cast<int32_t>(bottom - top);
    return overlap;
}

bool BlockInside(const TFrame& frame, const TPoint& position, int32_t width, int32_t height)
{
    // Nothing may be clipped off: a block one pixel over an edge has a smaller overlap and fails.
    // A block with only one zero side also fails, as its overlap is zero both ways; BlockEquals
    // handles that case itself.
    const TBlockOverlap overlap = OverlapOf(frame, position, width, height);
    return overlap.width == width && overlap.height == height;
}

// Copies the part of `source` at `position` into `target` (tile-sized), where
// the frame-coordinate mask is set when one is given.
void CopyBlockIn(const TFrame& source, const TPoint& position, const TBooleanMap* mask, TFrame& target)
{
    // The block size is that of the target plane, not of the source. Target pixels outside the
    // overlap are left untouched, so a block hanging over the frame's edge keeps its former pixels
    // there.
    const TBlockOverlap overlap = OverlapOf(source, position, target.width(), target.height());
    if (overlap.isEmpty())
        return;
    std::vector<uint8_t> run(static_cast<size_t>(overlap.width));
    std::vector<uint8_t> maskBytes(mask != nullptr ? run.size() : 0);
    for (int32_t i = 0; i < overlap.height; ++i) {
        source.getPixels(overlap.frameX, overlap.frameY + i, run.data(), overlap.width);
        if (mask != nullptr) {
            // The mask is read at the frame position of the row, while the pixels are written at
            // the block position; the two differ unless the block sits at the frame's origin.
            mask->getAsBytes(overlap.frameX, overlap.frameY + i, overlap.width, maskBytes.data());
            target.setPixels(overlap.blockX, overlap.blockY + i, run.data(), overlap.width, maskBytes.data());
        } else {
            target.setPixels(overlap.blockX, overlap.blockY + i, run.data(), overlap.width);
        }
    }
}

// Eight pixels of a row as one word, and that word for the row mirrored:
// reversing the word's bytes reverses the pixels in memory order.
uint64_t Word(const uint8_t* pixels)
{
    // Copied rather than read through a cast pointer, since a row may start at any address and a
    // direct 64-bit read could be misaligned.
    uint64_t word;
    std::memcpy(&word, pixels, 8);
    return word;
}

// Pixels 1 2 3 4 5 6 7 8 come back as 8 7 6 5 4 3 2 1. This holds on little-endian and big-endian
// machines alike, because both the load and the later store or comparison use memory order.
uint64_t ReversedWord(const uint8_t* pixels)
{
    return __builtin_bswap64(Word(pixels));
}

// Writes `tileFrame` shown in `orientation` into `dest` at `position`, clipped,
// where the oriented tile-sized mask is set when one is given.
void CopyBlockOut(const TFrame& tileFrame, const TTileOrientation& orientation, const TBooleanMap* orientedMask,
                  TFrame& dest, const TPoint& position)
{
    const TBlockOverlap overlap = OverlapOf(dest, position, tileFrame.width(), tileFrame.height());
    if (overlap.isEmpty())
        return;
    // Without a mask the rows can be moved directly. The slower route below exists because each
    // pixel then depends on a mask byte.
    if (orientedMask == nullptr) {
        PlaceTilePixels(tileFrame.picture().getPointer(0), tileFrame.width(), tileFrame.height(), orientation, dest,
                        position);
        return;
    }
    std::vector<uint8_t> row(static_cast<size_t>(tileFrame.width()));
    std::vector<uint8_t> maskBytes(static_cast<size_t>(overlap.width));
    for (int32_t i = 0; i < overlap.height; ++i) {
        const int32_t blockRow = overlap.blockY + i;
        // The whole tile row is read even when it is clipped: mirroring must happen over the full
        // width before the visible run, starting at blockX, is taken out of it.
        ReadOrientedRow(tileFrame, blockRow, orientation, row.data());
        orientedMask->getAsBytes(overlap.blockX, blockRow, overlap.width, maskBytes.data());
        dest.setPixels(overlap.frameX, overlap.frameY + i, row.data() + overlap.blockX, overlap.width,
                       maskBytes.data());
    }
}

// Equal bytes, compared eight at a time: rows of tiles are short, where a
// library call costs more than the comparison.
bool RowEquals(const uint8_t* a, const uint8_t* b, size_t count)
{
    // A row of 12 pixels takes one word comparison and then four single bytes. The condition i + 8
    // <= count keeps the word reads inside the row.
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t left;
        uint64_t right;
        std::memcpy(&left, a + i, 8);
        std::memcpy(&right, b + i, 8);
        if (left != right)
            return false;
    }
    for (; i < count; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// Tells whether the tile, shown in the orientation, equals the block of the frame at the position.
// It stops at the first row that differs.
bool BlockEquals(const TFrame& tileFrame, const TTileOrientation& orientation, const TFrame& frame,
                 const TPoint& position)
{
    const int32_t width = tileFrame.width();
    const int32_t height = tileFrame.height();
    // A block partly outside the frame never matches, whatever its visible pixels are. This check
    // must stay ahead of the pointer arithmetic below, which does no clipping. A tile without
    // pixels matches anywhere.
    if (!BlockInside(frame, position, width, height))
        return width == 0 || height == 0;
    // Rows are compared in place: this runs for every cell of every map the
    // engine looks at.
    const auto w = static_cast<size_t>(width);
    const uint8_t* tilePixels = tileFrame.picture().getPointer(0);
    // The row offset is computed in 64 bits, so a large frame cannot overflow the product.
    const uint8_t* framePixels = frame.picture().getPointer(int64_t{position.y} * frame.width() + position.x);
    const auto frameStride = static_cast<size_t>(frame.width());
    for (int32_t y = 0; y < height; ++y) {
        // The frame is walked from top to bottom and the tile is mirrored instead: with height 8
        // and mirrorY, frame row 0 is compared with tile row 7.
        const int32_t tileY = orientation.mirrorY ? height - 1 - y : y;
        const uint8_t* tileRow = tilePixels + static_cast<size_t>(tileY) * w;
        const uint8_t* frameRow = framePixels + static_cast<size_t>(y) * frameStride;
        // For tiles eight pixels wide a row is one comparison, mirrored or not; other widths take
        // the paths below.
        if (w == 8) {
            if ((orientation.mirrorX ? ReversedWord(tileRow) : Word(tileRow)) != Word(frameRow))
                return false;
            continue;
        }
        if (!orientation.mirrorX) {
            if (!RowEquals(tileRow, frameRow, w))
                return false;
            continue;
        }
        for (size_t x = 0; x < w; ++x)
            if (tileRow[w - 1 - x] != frameRow[x])
                return false;
    }
    return true;
}

} // namespace

namespace
{
// A tile's own frame as the plane to read into.
bool ReadTilePixels(const TFrame& source, const TPoint& position, const TTileOrientation& orientation,
                    const TBooleanMap* mask, TFrame& tileFrame)
{
    // Uses the overload on raw bytes, with the tile frame's own size as the block size, so the
    // plane is written in place.
    return ReadTilePixels(source, position, orientation, mask, tileFrame.picture().getPointer(0), tileFrame.width(),
                          tileFrame.height());
}
} // namespace

// Requires width x height bytes at pixels, rows following each other without gaps. The orientation
// applies to the whole tile before clipping, so a mirrored tile cut off by the frame's left edge
// loses its own right-hand columns.
void PlaceTilePixels(const uint8_t* pixels, int32_t width, int32_t height, const TTileOrientation& orientation,
                     TFrame& dest, const TPoint& position)
{
    const TBlockOverlap overlap = OverlapOf(dest, position, width, height);
    if (overlap.isEmpty())
        return;
    // Every tile placed on the canvas comes here: rows go straight from the
    // tile's pixels into the frame's.
    const auto tileWidth = static_cast<size_t>(width);
    uint8_t* destPixels = dest.picture().getPointer(0);
    const auto runLength = static_cast<size_t>(overlap.width);
    for (int32_t i = 0; i < overlap.height; ++i) {
        const int32_t blockRow = overlap.blockY + i;
        const int32_t tileRow = orientation.mirrorY ? height - 1 - blockRow : blockRow;
        const uint8_t* from = pixels + static_cast<size_t>(tileRow) * tileWidth;
        uint8_t* to = destPixels + static_cast<size_t>(overlap.frameY + i) * static_cast<size_t>(dest.width()) +
                      static_cast<size_t>(overlap.frameX);
        // The run must be full as well: a clipped row moved as a word would write past the visible
        // part. With both equal to 8, blockX is 0 and needs no adding.
        if (tileWidth == 8 && runLength == 8) {
            // A whole row of a tile eight pixels wide moves as one word.
            const uint64_t word = orientation.mirrorX ? ReversedWord(from) : Word(from);
            std::memcpy(to, &word, 8);
            continue;
        }
        if (!orientation.mirrorX) {
            std::memcpy(to, from + overlap.blockX, runLength);
            continue;
        }
        // Tile columns run backwards from the mirrored start. With width 8 and blockX 3 the first
        // pixel comes from column 8 - 1 - 3 = 4, the next from column 3.
        for (size_t k = 0; k < runLength; ++k)
            to[k] = from[tileWidth - 1 - (static_cast<size_t>(overlap.blockX) + k)];
    }
}

// The reverse of PlaceTilePixels: pixels of the frame return to the tile position from which the
// same orientation shows them. Answers true only when a byte of the plane took a new value;
// without overlap nothing is written and the answer is false.
bool ReadTilePixels(const TFrame& source, const TPoint& position, const TTileOrientation& orientation,
                    const TBooleanMap* mask, uint8_t* pixels, int32_t width, int32_t height)
{
    const TBlockOverlap overlap = OverlapOf(source, position, width, height);
    if (overlap.isEmpty())
        return false;
    const uint8_t* sourcePixels = source.picture().getPointer(0);
    const auto sourceWidth = static_cast<size_t>(source.width());
    const auto runLength = static_cast<size_t>(overlap.width);
    // One buffer serves all rows, which is why it is cleared before each row is fetched; otherwise
    // marks of the row above could remain in it.
    std::vector<uint8_t> maskBytes(mask != nullptr ? runLength : 0);
    bool changed = false;
    for (int32_t i = 0; i < overlap.height; ++i) {
        const int32_t blockRow = overlap.blockY + i;
        const int32_t tileRow = orientation.mirrorY ? height - 1 - blockRow : blockRow;
        const uint8_t* from = sourcePixels + static_cast<size_t>(overlap.frameY + i) * sourceWidth +
                              static_cast<size_t>(overlap.frameX);
        uint8_t* row = pixels + static_cast<size_t>(tileRow) * static_cast<size_t>(width);
        if (mask == nullptr && !orientation.mirrorX) {
            uint8_t* to = row + overlap.blockX;
            // Compared before copying, because the result must tell a real change from rewriting
            // the same pixels.
            if (std::memcmp(to, from, runLength) != 0) {
                std::memcpy(to, from, runLength);
                changed = true;
            }
            continue;
        }
        if (mask != nullptr) {
            // Values beyond the mask are not set.
            std::fill(maskBytes.begin(), maskBytes.end(), uint8_t{0});
            mask->getAsBytes(overlap.frameX, overlap.frameY + i, overlap.width, maskBytes.data());
        }
        for (size_t k = 0; k < runLength; ++k) {
            if (mask != nullptr && maskBytes[k] == 0)
                continue;
            const size_t blockX = static_cast<size_t>(overlap.blockX) + k;
            // The mask is indexed by k, in frame order, and only the destination is mirrored. With
            // width 8 and mirrorX, block column 0 is stored in tile column 7.
            uint8_t& target = row[orientation.mirrorX ? static_cast<size_t>(width) - 1 - blockX : blockX];
            if (target != from[k]) {
                target = from[k];
                changed = true;
            }
        }
    }
    return changed;
}

// Here y counts rows as shown, not as stored: with height 16 and mirrorY, row 2 is read from row
// 13. It must lie in 0 .. height - 1, and the buffer must hold a full frame width.
void ReadOrientedRow(const TFrame& frame, int32_t y, const TTileOrientation& orientation, uint8_t* row)
{
    const int32_t width = frame.width();
    if (width <= 0)
        return;
    const int32_t sourceRow = orientation.mirrorY ? frame.height() - 1 - y : y;
    frame.getPixels(0, sourceRow, row, width);
    if (orientation.mirrorX)
        std::reverse(row, row + width);
}

// ---------------------------------------------------------------------------
// TTile
// ---------------------------------------------------------------------------

TTile::TTile(int32_t tileWidth, int32_t tileHeight, bool alpha) : FColorFrame(std::make_unique<TFrame>())
{
    // Negative sizes become 0, giving a tile without pixels.
    const int32_t width = std::max(tileWidth, 0);
    const int32_t height = std::max(tileHeight, 0);
    FColorFrame->resize(width, height);
    // Whether a tile has an alpha plane is settled here; the methods below only test for it.
    if (alpha) {
        FAlphaFrame = std::make_unique<TFrame>();
        FAlphaFrame->resize(width, height);
    }
}

// The delegated constructor makes the planes first, since assign copies alpha only into a plane
// that already exists.
TTile::TTile(const TTile& otherTile) : TTile(otherTile.getWidth(), otherTile.getHeight(), otherTile.isAlphaEnabled())
{
    assign(&otherTile);
}

TTile::~TTile() = default;

// Copies pixels and code. Null and the tile itself are ignored. Alpha is copied only when both
// tiles have it, so assigning never gives a tile an alpha plane or takes one away.
void TTile::assign(const TTile* otherTile)
{
    if (otherTile == nullptr || otherTile == this)
        return;
    otherTile->FColorFrame->copyTo(FColorFrame.get());
    if (FAlphaFrame && otherTile->FAlphaFrame)
        otherTile->FAlphaFrame->copyTo(FAlphaFrame.get());
    FCode = otherTile->FCode;
    pixelsChanged();
}

// Shared by both setData forms. The mask, when given, is in the coordinates of the source frames
// and applies to both planes. The change is reported even when the pixels turn out the same, as
// CopyBlockIn does not compare.
void TTile::readBlock(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                      const TBooleanMap* mask)
{
    CopyBlockIn(sourceColorFrame, sourcePosition, mask, *FColorFrame);
    if (sourceAlphaFrame != nullptr && FAlphaFrame)
        CopyBlockIn(*sourceAlphaFrame, sourcePosition, mask, *FAlphaFrame);
    pixelsChanged();
}

void TTile::setData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition)
{
    readBlock(sourceColorFrame, sourceAlphaFrame, sourcePosition, nullptr);
}

void TTile::setData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                    const TBooleanMap& mask)
{
    readBlock(sourceColorFrame, sourceAlphaFrame, sourcePosition, &mask);
}

// Stores an edited canvas block back into a tile that is shown there in the given orientation. An
// unchanged tile is not reported as changed.
bool TTile::updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                       const TTileOrientation& orientation)
{
    // Pixels of the block that lie outside the frames stay as they were.
    bool changed = ReadTilePixels(sourceColorFrame, sourcePosition, orientation, nullptr, *FColorFrame);
    // The colour plane has been read in its own statement, so the alpha plane is always read too.
    // Joining both with || would skip alpha whenever the colour had changed.
    if (sourceAlphaFrame != nullptr && FAlphaFrame &&
        ReadTilePixels(*sourceAlphaFrame, sourcePosition, orientation, nullptr, *FAlphaFrame))
        changed = true;
    if (changed)
        pixelsChanged();
    return changed;
}

// The mask is in frame coordinates and therefore is not mirrored, unlike the mask of placeData. No
// result is given, and the change is reported in every case.
void TTile::updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                       const TTileOrientation& orientation, const TBooleanMap& mask)
{
    ReadTilePixels(sourceColorFrame, sourcePosition, orientation, &mask, *FColorFrame);
    if (sourceAlphaFrame != nullptr && FAlphaFrame)
        ReadTilePixels(*sourceAlphaFrame, sourcePosition, orientation, &mask, *FAlphaFrame);
    pixelsChanged();
}

void TTile::placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition) const
{
    placeData(destColorFrame, destAlphaFrame, destPosition, TTileOrientation{}, nullptr);
}

void TTile::placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition,
                      const TTileOrientation& orientation, const TBooleanMap* mask) const
{
    std::unique_ptr<TBooleanMap> orientedMask;
    // This mask belongs to the tile as stored, while CopyBlockOut tests it against the tile as
    // shown, so it has to be oriented like the pixels. A copy is turned to leave the caller's mask
    // as it was.
    if (mask != nullptr && orientation.isUsed()) {
        orientedMask = mask->createCopy();
        // When the copy cannot be made nothing is placed, rather than placing with a mask in the
        // wrong orientation.
        if (!orientedMask)
            return;
        TTileOrientationUtils::applyOrientation(*orientedMask, orientation);
        mask = orientedMask.get();
    }
    CopyBlockOut(*FColorFrame, orientation, mask, destColorFrame, destPosition);
    if (destAlphaFrame != nullptr && FAlphaFrame)
        CopyBlockOut(*FAlphaFrame, orientation, mask, *destAlphaFrame, destPosition);
}

bool TTile::compareData(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& destPosition,
                        const TTileOrientation& orientation) const
{
    if (!BlockEquals(*FColorFrame, orientation, colorFrame, destPosition))
        return false;
    // Alpha counts only when both sides have it; otherwise the colour plane alone decides.
    if (alphaFrame != nullptr && FAlphaFrame)
        return BlockEquals(*FAlphaFrame, orientation, *alphaFrame, destPosition);
    return true;
}

bool TTile::determineOrientation(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& destPosition,
                                 TTileOrientation& orientation) const
{
    // The first matching candidate wins, so a symmetric tile, which fits in several orientations,
    // gets the earliest of them in the search order.
    for (const TTileOrientation& candidate : TileOrientationsInSearchOrder) {
        if (compareData(colorFrame, alphaFrame, destPosition, candidate)) {
            orientation = candidate;
            return true;
        }
    }
    // The orientation is overwritten on failure too. As the same value can also be a genuine
    // match, callers must go by the result.
    orientation = TileOrientation(true, true);
    return false;
}

bool TTile::isEmpty(int32_t transparentColor) const
{
    const bool noPixels = getWidth() == 0 || getHeight() == 0;
    // With an alpha plane the colours do not matter: the tile is empty when alpha is 0 everywhere,
    // and transparentColor is not looked at.
    if (FAlphaFrame)
        return noPixels || FAlphaFrame->isBlank(0);
    // Outside 0 .. 255 there is no transparent colour, so only a tile without pixels is empty. The
    // test also protects the cast below, which would turn 256 into colour 0.
    if (transparentColor < 0 || transparentColor > 255)
        return noPixels;
    return noPixels || FColorFrame->isBlank(static_cast<uint8_t>(transparentColor));
}

// Must run after a pixel change and before the next getHash. A stale hash would make matches
// reject equal tiles before their pixels are compared.
void TTile::resetHashes()
{
    FHashNormal = HashNotComputed;
    FHashMirrorX = HashNotComputed;
    FHashMirrorY = HashNotComputed;
    FHashMirrorXY = HashNotComputed;
    FDuplicateFlagValid = false;
}

// Answers a reference, so that getHash can store its result directly in the cache field.
int32_t& TTile::hashSlot(const TTileOrientation& orientation)
{
    if (orientation.mirrorX)
        return orientation.mirrorY ? FHashMirrorXY : FHashMirrorX;
    return orientation.mirrorY ? FHashMirrorY : FHashNormal;
}

int32_t TTile::getHash()
{
    return getHash(TTileOrientation{});
}

int32_t TTile::getHash(const TTileOrientation& orientation)
{
    int32_t& slot = hashSlot(orientation);
    // Computed on first use and then kept. Should a CRC happen to equal HashNotComputed, it is
    // merely computed again at each call, with the same result.
    if (slot == HashNotComputed) {
        TTileMemoryProvider provider(*this, orientation);
        const uint32_t crc = CalculateStreamCrc32([&provider](const void*& block, int64_t& length) {
            PBytes data = nullptr;
            const bool more = provider.provideData(data, length);
            block = data;
            return more;
        });
        slot = static_cast<int32_t>(crc);
    }
    return slot;
}

bool TTile::matches(TTile& otherTile)
{
    return matches(otherTile, TTileOrientation{});
}

// Tells whether this tile, shown in the orientation, looks like the other one as stored. Neither
// tile is const because getHash may fill their caches.
bool TTile::matches(TTile& otherTile, const TTileOrientation& orientation)
{
    // Different hashes settle the matter cheaply. Equal ones do not, since different pixels can
    // share a CRC, so the planes are compared as well.
    if (getHash(orientation) != otherTile.getHash())
        return false;
    return compareData(*otherTile.FColorFrame, otherTile.FAlphaFrame.get(), TPoint{0, 0}, orientation);
}

void TTile::applyOrientation(const TTileOrientation& orientation)
{
    // Leaving early for the plain orientation keeps the cached hashes.
    if (!orientation.isUsed())
        return;
    TTileOrientationUtils::applyOrientation(FColorFrame.get(), orientation);
    TTileOrientationUtils::applyOrientation(FAlphaFrame.get(), orientation);
    pixelsChanged();
}

void TTile::rotate(TRotationMode rotation)
{
    // A quarter turn swaps the sides: a 16 x 8 tile becomes 8 x 16, while a half turn keeps 16 x
    // 8.
    const bool quarterTurn = rotation == rm90 || rotation == rm270;
    const int32_t targetWidth = quarterTurn ? getHeight() : getWidth();
    const int32_t targetHeight = quarterTurn ? getWidth() : getHeight();
    // Both rotated frames are made before either is replaced, so the tile's
    // frames keep one size when memory runs short.
    auto rotated = [&](const TFrame& frame) -> std::unique_ptr<TFrame> {
        auto target = std::make_unique<TFrame>();
        if (!target->resize(targetWidth, targetHeight))
            return nullptr;
        // The target is a new frame, so it has to be given the palettes before its content
        // replaces that of the tile.
        target->setPalettes(frame);
        if (!frame.rotate(rotation, *target))
            return nullptr;
        return target;
    };
    std::unique_ptr<TFrame> colorTarget = rotated(*FColorFrame);
    if (!colorTarget)
        return;
    std::unique_ptr<TFrame> alphaTarget;
    if (FAlphaFrame) {
        alphaTarget = rotated(*FAlphaFrame);
        if (!alphaTarget)
            return;
        // Reached only once both targets exist. From here on no step can leave early, so either
        // both planes are turned or neither is.
        FAlphaFrame->exchangeContent(*alphaTarget);
    }
    FColorFrame->exchangeContent(*colorTarget);
    pixelsChanged();
}

void TTile::flip(TFlipMode flipMode)
{
    FColorFrame->flip(flipMode);
    if (FAlphaFrame)
        FAlphaFrame->flip(flipMode);
    pixelsChanged();
}

void TTile::fillMask(int32_t transparentColor, TBooleanMap& booleanMap) const
{
    if (!booleanMap.resize(getWidth(), getHeight(), false))
        return;
    // With alpha the mask follows the value 0 of the alpha plane, and transparentColor is ignored.
    if (FAlphaFrame)
        FAlphaFrame->fillMask(0, booleanMap);
    else
        FColorFrame->fillMask(transparentColor, booleanMap);
}

// ---------------------------------------------------------------------------
// TTileMemoryProvider
// ---------------------------------------------------------------------------

TTileMemoryProvider::TTileMemoryProvider(const TTile& tile, const TTileOrientation& orientation)
    : FTile(tile), FOrientation(orientation),
      FRowBuffer(static_cast<size_t>(tile.getWidth()) * (tile.isAlphaEnabled() ? 2 : 1))
{
}

// Each call delivers one row, and the answer tells whether more follow, so the last row comes
// together with false and must still be used. An 8 x 8 tile with alpha gives eight blocks of 16
// bytes, the eighth with false. The data stays valid only until the next call, which refills the
// same buffer.
bool TTileMemoryProvider::provideData(PBytes& data, int64_t& dataLength)
{
    // Reached at once by a tile of height 0, and by calls made after the last row.
    if (FCurrentRow >= FTile.getHeight()) {
        data = nullptr;
        dataLength = 0;
        return false;
    }
    const int32_t width = FTile.getWidth();
    ReadOrientedRow(*FTile.colorFrame(), FCurrentRow, FOrientation, FRowBuffer.data());
    dataLength = width;
    // The alpha row follows the colour row in the same block, so tiles that differ only in alpha
    // feed different bytes to the hash.
    if (FTile.isAlphaEnabled()) {
        ReadOrientedRow(*FTile.alphaFrame(), FCurrentRow, FOrientation, FRowBuffer.data() + width);
        dataLength = int64_t{width} * 2;
    }
    data = FRowBuffer.data();
    ++FCurrentRow;
    return FCurrentRow < FTile.getHeight();
}
