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
    int32_t blockX = 0;
    int32_t blockY = 0;
    int32_t frameX = 0;
    int32_t frameY = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
};

TBlockOverlap OverlapOf(const TFrame& frame, const TPoint& position, int32_t width, int32_t height)
{
    // 64-bit: a position near the integer limits must not overflow.
    const int64_t left = std::max<int64_t>(position.x, 0);
    const int64_t top = std::max<int64_t>(position.y, 0);
    const int64_t right = std::min<int64_t>(int64_t{position.x} + width, frame.width());
    const int64_t bottom = std::min<int64_t>(int64_t{position.y} + height, frame.height());
    TBlockOverlap overlap;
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
    const TBlockOverlap overlap = OverlapOf(frame, position, width, height);
    return overlap.width == width && overlap.height == height;
}

// Copies the part of `source` at `position` into `target` (tile-sized), where
// the frame-coordinate mask is set when one is given.
void CopyBlockIn(const TFrame& source, const TPoint& position, const TBooleanMap* mask, TFrame& target)
{
    const TBlockOverlap overlap = OverlapOf(source, position, target.width(), target.height());
    if (overlap.isEmpty())
        return;
    std::vector<uint8_t> run(static_cast<size_t>(overlap.width));
    std::vector<uint8_t> maskBytes(mask != nullptr ? run.size() : 0);
    for (int32_t i = 0; i < overlap.height; ++i) {
        source.getPixels(overlap.frameX, overlap.frameY + i, run.data(), overlap.width);
        if (mask != nullptr) {
            mask->getAsBytes(overlap.frameX, overlap.frameY + i, overlap.width, maskBytes.data());
            target.setPixels(overlap.blockX, overlap.blockY + i, run.data(), overlap.width, maskBytes.data());
        } else {
            target.setPixels(overlap.blockX, overlap.blockY + i, run.data(), overlap.width);
        }
    }
}

// Writes `tileFrame` shown in `orientation` into `dest` at `position`, clipped,
// where the oriented tile-sized mask is set when one is given.
void CopyBlockOut(const TFrame& tileFrame, const TTileOrientation& orientation, const TBooleanMap* orientedMask,
                  TFrame& dest, const TPoint& position)
{
    const TBlockOverlap overlap = OverlapOf(dest, position, tileFrame.width(), tileFrame.height());
    if (overlap.isEmpty())
        return;
    std::vector<uint8_t> row(static_cast<size_t>(tileFrame.width()));
    std::vector<uint8_t> maskBytes(orientedMask != nullptr ? static_cast<size_t>(overlap.width) : 0);
    for (int32_t i = 0; i < overlap.height; ++i) {
        const int32_t blockRow = overlap.blockY + i;
        ReadOrientedRow(tileFrame, blockRow, orientation, row.data());
        const uint8_t* run = row.data() + overlap.blockX;
        if (orientedMask != nullptr) {
            orientedMask->getAsBytes(overlap.blockX, blockRow, overlap.width, maskBytes.data());
            dest.setPixels(overlap.frameX, overlap.frameY + i, run, overlap.width, maskBytes.data());
        } else {
            dest.setPixels(overlap.frameX, overlap.frameY + i, run, overlap.width);
        }
    }
}

// Equal bytes, compared eight at a time: rows of tiles are short, where a
// library call costs more than the comparison.
bool RowEquals(const uint8_t* a, const uint8_t* b, size_t count)
{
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

bool BlockEquals(const TFrame& tileFrame, const TTileOrientation& orientation, const TFrame& frame,
                 const TPoint& position)
{
    const int32_t width = tileFrame.width();
    const int32_t height = tileFrame.height();
    if (!BlockInside(frame, position, width, height))
        return width == 0 || height == 0;
    // Rows are compared in place: this runs for every cell of every map the
    // engine looks at.
    const auto w = static_cast<size_t>(width);
    const uint8_t* tilePixels = tileFrame.picture().getPointer(0);
    const uint8_t* framePixels = frame.picture().getPointer(int64_t{position.y} * frame.width() + position.x);
    const auto frameStride = static_cast<size_t>(frame.width());
    for (int32_t y = 0; y < height; ++y) {
        const int32_t tileY = orientation.mirrorY ? height - 1 - y : y;
        const uint8_t* tileRow = tilePixels + static_cast<size_t>(tileY) * w;
        const uint8_t* frameRow = framePixels + static_cast<size_t>(y) * frameStride;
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

// Copies the rows of source that differ into target (same size); true when any did.
bool CopyChangedRows(const TFrame& source, TFrame& target)
{
    const int32_t width = source.width();
    std::vector<uint8_t> sourceRow(static_cast<size_t>(width));
    std::vector<uint8_t> targetRow(static_cast<size_t>(width));
    bool changed = false;
    for (int32_t y = 0; y < source.height() && width > 0; ++y) {
        source.getPixels(0, y, sourceRow.data(), width);
        target.getPixels(0, y, targetRow.data(), width);
        if (std::memcmp(sourceRow.data(), targetRow.data(), sourceRow.size()) != 0) {
            target.setPixels(0, y, sourceRow.data(), width);
            changed = true;
        }
    }
    return changed;
}

void CopyWhereMasked(const TFrame& source, const TBooleanMap& mask, TFrame& target)
{
    const int32_t width = source.width();
    if (width <= 0)
        return;
    std::vector<uint8_t> row(static_cast<size_t>(width));
    std::vector<uint8_t> maskBytes(static_cast<size_t>(width));
    for (int32_t y = 0; y < source.height(); ++y) {
        source.getPixels(0, y, row.data(), width);
        mask.getAsBytes(0, y, width, maskBytes.data());
        target.setPixels(0, y, row.data(), width, maskBytes.data());
    }
}
} // namespace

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
    const int32_t width = std::max(tileWidth, 0);
    const int32_t height = std::max(tileHeight, 0);
    FColorFrame->resize(width, height);
    if (alpha) {
        FAlphaFrame = std::make_unique<TFrame>();
        FAlphaFrame->resize(width, height);
    }
}

TTile::TTile(const TTile& otherTile) : TTile(otherTile.getWidth(), otherTile.getHeight(), otherTile.isAlphaEnabled())
{
    assign(&otherTile);
}

TTile::~TTile() = default;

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

bool TTile::updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                       const TTileOrientation& orientation)
{
    // The temporary tile starts as this tile shown in the orientation, so that
    // a block reaching past the frames leaves those pixels as they were.
    TTile block(getWidth(), getHeight(), sourceAlphaFrame != nullptr);
    block.assign(this);
    block.applyOrientation(orientation);
    block.setData(sourceColorFrame, sourceAlphaFrame, sourcePosition);
    block.applyOrientation(orientation);

    bool changed = CopyChangedRows(*block.FColorFrame, *FColorFrame);
    if (sourceAlphaFrame != nullptr && FAlphaFrame && CopyChangedRows(*block.FAlphaFrame, *FAlphaFrame))
        changed = true;
    if (changed)
        pixelsChanged();
    return changed;
}

void TTile::updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                       const TTileOrientation& orientation, const TBooleanMap& mask)
{
    std::unique_ptr<TBooleanMap> blockMask =
        mask.createCopy(TRectangle::fromValues(sourcePosition, getWidth(), getHeight()));
    if (!blockMask)
        return;
    TTileOrientationUtils::applyOrientation(*blockMask, orientation);

    TTile block(getWidth(), getHeight(), sourceAlphaFrame != nullptr);
    block.assign(this);
    block.applyOrientation(orientation);
    block.setData(sourceColorFrame, sourceAlphaFrame, sourcePosition);
    block.applyOrientation(orientation);

    CopyWhereMasked(*block.FColorFrame, *blockMask, *FColorFrame);
    if (sourceAlphaFrame != nullptr && FAlphaFrame)
        CopyWhereMasked(*block.FAlphaFrame, *blockMask, *FAlphaFrame);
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
    if (mask != nullptr && orientation.isUsed()) {
        orientedMask = mask->createCopy();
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
    if (alphaFrame != nullptr && FAlphaFrame)
        return BlockEquals(*FAlphaFrame, orientation, *alphaFrame, destPosition);
    return true;
}

bool TTile::determineOrientation(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& destPosition,
                                 TTileOrientation& orientation) const
{
    for (const TTileOrientation& candidate : TileOrientationsInSearchOrder) {
        if (compareData(colorFrame, alphaFrame, destPosition, candidate)) {
            orientation = candidate;
            return true;
        }
    }
    orientation = TileOrientation(true, true);
    return false;
}

bool TTile::isEmpty(int32_t transparentColor) const
{
    const bool noPixels = getWidth() == 0 || getHeight() == 0;
    if (FAlphaFrame)
        return noPixels || FAlphaFrame->isBlank(0);
    if (transparentColor < 0 || transparentColor > 255)
        return noPixels;
    return noPixels || FColorFrame->isBlank(static_cast<uint8_t>(transparentColor));
}

void TTile::resetHashes()
{
    FHashNormal = HashNotComputed;
    FHashMirrorX = HashNotComputed;
    FHashMirrorY = HashNotComputed;
    FHashMirrorXY = HashNotComputed;
    FDuplicateFlagValid = false;
}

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

bool TTile::matches(TTile& otherTile, const TTileOrientation& orientation)
{
    if (getHash(orientation) != otherTile.getHash())
        return false;
    return compareData(*otherTile.FColorFrame, otherTile.FAlphaFrame.get(), TPoint{0, 0}, orientation);
}

void TTile::applyOrientation(const TTileOrientation& orientation)
{
    if (!orientation.isUsed())
        return;
    TTileOrientationUtils::applyOrientation(FColorFrame.get(), orientation);
    TTileOrientationUtils::applyOrientation(FAlphaFrame.get(), orientation);
    pixelsChanged();
}

void TTile::rotate(TRotationMode rotation)
{
    const bool quarterTurn = rotation == rm90 || rotation == rm270;
    const int32_t targetWidth = quarterTurn ? getHeight() : getWidth();
    const int32_t targetHeight = quarterTurn ? getWidth() : getHeight();
    // Both rotated frames are made before either is replaced, so the tile's
    // frames keep one size when memory runs short.
    auto rotated = [&](const TFrame& frame) -> std::unique_ptr<TFrame> {
        auto target = std::make_unique<TFrame>();
        if (!target->resize(targetWidth, targetHeight))
            return nullptr;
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

bool TTileMemoryProvider::provideData(PBytes& data, int64_t& dataLength)
{
    if (FCurrentRow >= FTile.getHeight()) {
        data = nullptr;
        dataLength = 0;
        return false;
    }
    const int32_t width = FTile.getWidth();
    ReadOrientedRow(*FTile.colorFrame(), FCurrentRow, FOrientation, FRowBuffer.data());
    dataLength = width;
    if (FTile.isAlphaEnabled()) {
        ReadOrientedRow(*FTile.alphaFrame(), FCurrentRow, FOrientation, FRowBuffer.data() + width);
        dataLength = int64_t{width} * 2;
    }
    data = FRowBuffer.data();
    ++FCurrentRow;
    return FCurrentRow < FTile.getHeight();
}
