#pragma once

// TLayerRowSource: one indexed frame read as 32-bit pixels straight from its
// index rows, as the compositor's adapters show it: colour indexes through a
// colour table with one transparent index, or with a second plane of alpha
// indexes. It finds the runs of a row that are certainly fully transparent
// (eight pixels at a time), so that composing skips them unread.

#include <array>
#include <cstdint>

#include "base/pixel_types.h"
#include "base/rectangle.h"
#include "model/image/plane_types.h"

class TBaseBitmap;
class TColorBlend;
class TFrame;

class TLayerRowSource
{
public:
    // Colour indexes through the table; transparentColor (-1 for none) reads as alpha 0.
    static TLayerRowSource simple(const TFrame& colorFrame, const TRGBTable8& table, int32_t transparentColor);
    // Colour indexes with the alpha frame's levels; an alpha level of 0 is transparent.
    static TLayerRowSource withAlpha(const TFrame& colorFrame, const TFrame& alphaFrame, const TRGBTable8& table);
    // The compositor's choice for a layer frame: by the project's alpha state
    // and the visible planes; invalid when there is nothing to show.
    static TLayerRowSource forLayerFrame(const TFrame* colorFrame, const TFrame* alphaFrame, const TRGBTable8& table,
                                         bool alphaEnabled, TPlaneTypeSet visiblePlanes, int32_t transparentColor);

    // The ways a read can turn indexes into pixels and lay them, all giving
    // the same bytes: plain loops, AVX2 (gathers of table entries, eight
    // pixels laid at a time), or AVX-512 byte permutes over per-channel
    // tables. The fastest the processor has is used.
    enum TReadPath : uint8_t { rpPlain, rpGathered, rpPermuted };
    static bool canUseReadPath(TReadPath path);
    // Switches every read to the path (one the processor has); returns the
    // previous one. Tests and benchmarks compare the paths with it.
    static TReadPath selectReadPath(TReadPath path);

    bool isValid() const { return FColors != nullptr; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }

    // Pixels (x .. x + count - 1, y), inside the frame.
    void read(int32_t x, int32_t y, int32_t count, TPixel* pixels) const;
    // Calls action(offset, length) for the parts of the run that may hold
    // visible pixels, in order.
    template <typename Action>
    void forEachVisibleRun(int32_t x, int32_t y, int32_t count, Action action) const;

    // Lays the pixels (x .. x + count - 1, y), inside the frame, over the plain
    // row destination (destination[i] under pixel x + i) with the blend mode
    // (may be null): the same bytes as read followed by
    // TBaseBitmap::combinePixelRun. Blocks of fully transparent pixels are
    // skipped unread and, at full opacity, fully opaque ones laid without
    // alpha arithmetic. Without a blend mode the pixels are looked up and
    // laid in one pass, on every read path.
    void combineRow(int32_t x, int32_t y, int32_t count, TPixel* destination, int32_t opacity,
                    const TColorBlend* blendMode) const;

    // Combines the source area into the target (with the target's blend mode)
    // so that its top-left pixel lands at (destX, destY); both clipped.
    void combineInto(TBaseBitmap& target, const TRectangle& sourceArea, int32_t destX, int32_t destY,
                     int32_t opacity) const;

    // The tables of one read: whole pixels or colours for the plain and
    // gathered reads, one byte per channel for the permuting one (alpha by
    // the colour index without an alpha plane, by the alpha index with one);
    // and the plane byte that marks a fully transparent pixel (-1 for none).
    struct TReadTablesRef
    {
        const uint32_t* colorBits;
        const uint32_t* alphaBits;
        const uint8_t* blue;
        const uint8_t* green;
        const uint8_t* red;
        const uint8_t* alpha;
        int32_t skipByte;
    };

private:
    TReadTablesRef readTables() const;
    // combineRow without a blend mode: looking up and laying over in one pass.
    void combineRowInOnePass(int32_t x, int32_t y, int32_t count, TPixel* destination, int32_t opacity) const;

    const uint8_t* FColors = nullptr;
    const uint8_t* FAlpha = nullptr;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    // With alpha: 0x00RRGGBB per colour index and level << 24 per alpha
    // index; without: the whole pixel per colour index.
    std::array<uint32_t, 256> FColorBits{};
    std::array<uint32_t, 256> FAlphaBits{};
    // The same tables a byte at a time, for the permuting reads: blue, green,
    // red and alpha of each colour index, then the level of each alpha index.
    enum TByteTable : uint8_t { btBlue, btGreen, btRed, btColorAlpha, btAlphaLevel, btCount };
    alignas(64) std::array<std::array<uint8_t, 256>, btCount> FByteTables{};
    void fillByteTables();
    // The plane byte that marks a fully transparent pixel; -1 for none.
    int32_t FSkipByte = -1;
    // The alpha table is the plain ramp (index = level, as 8-bit alpha
    // planes have it): the alpha byte is shifted into place, not looked up.
    bool FAlphaIsLevel = false;
};

template <typename Action>
void TLayerRowSource::forEachVisibleRun(int32_t x, int32_t y, int32_t count, Action action) const
{
    if (FSkipByte < 0) {
        action(0, count);
        return;
    }
    const uint8_t* bytes = (FAlpha != nullptr ? FAlpha : FColors) + int64_t(y) * FWidth + x;
    const uint64_t pattern = 0x0101010101010101ull * uint64_t(FSkipByte);
    int32_t runStart = -1;
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        __builtin_memcpy(&word, bytes + i, 8);
        if (word == pattern) {
            if (runStart >= 0) {
                action(runStart, i - runStart);
                runStart = -1;
            }
        } else if (runStart < 0) {
            runStart = i;
        }
    }
    bool tailVisible = false;
    for (int32_t j = i; j < count; ++j)
        tailVisible = tailVisible || bytes[j] != FSkipByte;
    if (tailVisible) {
        if (runStart < 0)
            runStart = i;
        action(runStart, count - runStart);
    } else if (runStart >= 0) {
        action(runStart, i - runStart);
    }
}
