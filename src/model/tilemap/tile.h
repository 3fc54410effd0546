#pragma once

// TTile: one cell image of a tile library, an indexed colour frame with an
// optional alpha frame of the same size, a user code and a cached hash per
// orientation. The tile-map engine places tiles on the canvas, reads canvas
// blocks back into tiles and finds library tiles equal to a block; the hashes
// keep those searches away from pixel comparisons for all but a few tiles.
//
// Every pixel change drops the cached hashes and the duplicate flag.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/types.h"
#include "model/image/frame.h"
#include "model/tilemap/tile_orientation.h"

class TBooleanMap;

class TTile
{
public:
    static constexpr int32_t HashNotComputed = -1;

    // All pixels 0; with alpha an alpha frame of the same size, all 0.
    TTile(int32_t tileWidth, int32_t tileHeight, bool alpha);
    // Same size and alpha as otherTile, then assign(otherTile).
    explicit TTile(const TTile& otherTile);
    TTile& operator=(const TTile&) = delete;
    ~TTile();

    TFrame* colorFrame() const { return FColorFrame.get(); }
    // None when the tile has no alpha.
    TFrame* alphaFrame() const { return FAlphaFrame.get(); }
    uint16_t code() const { return FCode; }
    void setCode(uint16_t value) { FCode = value; }
    int32_t tag() const { return FTag; }
    void setTag(int32_t value) { FTag = value; }
    bool hasDuplicate() const { return FHasDuplicate; }
    void setHasDuplicate(bool value) { FHasDuplicate = value; }
    bool duplicateFlagValid() const { return FDuplicateFlagValid; }
    void setDuplicateFlagValid(bool value) { FDuplicateFlagValid = value; }

    int32_t getWidth() const { return FColorFrame->width(); }
    int32_t getHeight() const { return FColorFrame->height(); }
    bool isAlphaEnabled() const { return FAlphaFrame != nullptr; }

    // Pixels (alpha only when both have it) and tables over the own size, and
    // the code. Nothing for none.
    void assign(const TTile* otherTile);

    // Reads the tile-sized block whose top-left is sourcePosition. Parts of the
    // block outside the source leave the tile pixels as they were. The alpha
    // frame is read only when given and the tile has alpha.
    void setData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition);
    // Only where the mask, in frame coordinates, is set.
    void setData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                 const TBooleanMap& mask);
    // Reads a block that shows this tile in `orientation` back into the tile's
    // own pixels; true when any row changed.
    bool updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                    const TTileOrientation& orientation);
    // The same, writing only where the mask (frame coordinates) is set.
    void updateData(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                    const TTileOrientation& orientation, const TBooleanMap& mask);

    // Writes the tile shown in `orientation` with its top-left at destPosition,
    // clipped to the frames. The mask is tile-sized, in tile coordinates, and
    // turns with the tile; none writes every pixel.
    void placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition) const;
    void placeData(TFrame& destColorFrame, TFrame* destAlphaFrame, const TPoint& destPosition,
                   const TTileOrientation& orientation, const TBooleanMap* mask) const;

    // True when the block at destPosition equals the tile shown in
    // `orientation`; a block that does not lie wholly inside the frame never does.
    bool compareData(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& destPosition,
                     const TTileOrientation& orientation) const;
    // The first orientation (none, X, Y, both) in which the block matches;
    // false, with both flags set, when none does.
    bool determineOrientation(const TFrame& colorFrame, const TFrame* alphaFrame, const TPoint& destPosition,
                              TTileOrientation& orientation) const;

    // With alpha: every alpha 0. Otherwise every index equals transparentColor
    // (a value outside 0..255 matches no pixel).
    bool isEmpty(int32_t transparentColor) const;

    void resetHashes();
    int32_t getHash();
    int32_t getHash(const TTileOrientation& orientation);
    // True when otherTile shows the pixels of this tile shown in `orientation`.
    bool matches(TTile& otherTile);
    bool matches(TTile& otherTile, const TTileOrientation& orientation);

    void applyOrientation(const TTileOrientation& orientation);
    // Quarter turns swap width and height; nothing without memory.
    void rotate(TRotationMode rotation);
    void flip(TFlipMode flipMode);
    // The mask takes the tile's size and marks its painted pixels.
    void fillMask(int32_t transparentColor, TBooleanMap& booleanMap) const;

private:
    int32_t& hashSlot(const TTileOrientation& orientation);
    void pixelsChanged() { resetHashes(); }
    // Copies the block into the tile, through a frame-coordinate mask if given.
    void readBlock(const TFrame& sourceColorFrame, const TFrame* sourceAlphaFrame, const TPoint& sourcePosition,
                   const TBooleanMap* mask);

    std::unique_ptr<TFrame> FColorFrame;
    std::unique_ptr<TFrame> FAlphaFrame;
    uint16_t FCode = 0;
    int32_t FHashNormal = HashNotComputed;
    int32_t FHashMirrorX = HashNotComputed;
    int32_t FHashMirrorY = HashNotComputed;
    int32_t FHashMirrorXY = HashNotComputed;
    int32_t FTag = 0;
    bool FDuplicateFlagValid = false;
    bool FHasDuplicate = false;
};

// Row y of a frame as it shows in `orientation`.
void ReadOrientedRow(const TFrame& frame, int32_t y, const TTileOrientation& orientation, uint8_t* row);

// One plane of a tile held as plain pixels (width x height bytes, rows from
// the top, no padding), written shown in `orientation` into `dest` with its
// top-left at `position`, clipped to the frame.
void PlaceTilePixels(const uint8_t* pixels, int32_t width, int32_t height, const TTileOrientation& orientation,
                     TFrame& dest, const TPoint& position);
// Reads the block at `position` of `source` back into pixels that the block
// shows in `orientation`, only where the frame-coordinate mask is set when one
// is given; pixels of the block outside the source stay. True when any changed.
bool ReadTilePixels(const TFrame& source, const TPoint& position, const TTileOrientation& orientation,
                    const TBooleanMap* mask, uint8_t* pixels, int32_t width, int32_t height);

// Feeds a tile's hash stream row by row: the oriented colour row, followed by
// the oriented alpha row when the tile has alpha.
class TTileMemoryProvider
{
public:
    TTileMemoryProvider(const TTile& tile, const TTileOrientation& orientation);

    // The next row block and its length; false for the last block (and with no
    // data and length 0 once every row has been delivered).
    bool provideData(PBytes& data, int64_t& dataLength);

private:
    const TTile& FTile;
    TTileOrientation FOrientation;
    int32_t FCurrentRow = 0;
    std::vector<uint8_t> FRowBuffer;
};
