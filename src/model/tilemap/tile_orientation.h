#pragma once

// How a tile is shown in a tile map: mirrored left to right, top to bottom,
// both or neither. Travels as one 16-bit value (mirror X in the low byte) and
// is the orientation half of a 4-byte map cell, so its layout is fixed.

#include <cstdint>

class TBooleanMap;
class TFrame;

struct TTileOrientation
{
    bool mirrorX = false;
    bool mirrorY = false;

    bool isUsed() const { return mirrorX || mirrorY; }
    void reset()
    {
        mirrorX = false;
        mirrorY = false;
    }

    uint16_t toWord() const
    {
        return static_cast<uint16_t>((mirrorX ? 1u : 0u) | (mirrorY ? 0x100u : 0u));
    }
    // Any non-zero byte counts as set.
    static TTileOrientation fromWord(uint16_t value)
    {
        return TTileOrientation{(value & 0xFFu) != 0, (value & 0xFF00u) != 0};
    }

    friend bool operator==(const TTileOrientation&, const TTileOrientation&) = default;
};
static_assert(sizeof(TTileOrientation) == 2);

inline TTileOrientation TileOrientation(bool mirrorX, bool mirrorY)
{
    return TTileOrientation{mirrorX, mirrorY};
}

inline bool SameTileOrientation(const TTileOrientation& a, const TTileOrientation& b)
{
    return a == b;
}

// The orientations in the order in which matching tries them.
inline constexpr TTileOrientation TileOrientationsInSearchOrder[] = {
    {false, false}, {true, false}, {false, true}, {true, true}};

// Applying an orientation: mirror left to right first, then top to bottom.
// Each mirror is its own inverse, so applying twice restores the image.
class TTileOrientationUtils
{
public:
    static void applyOrientation(TFrame* frame, const TTileOrientation& orientation);
    static void applyOrientation(TBooleanMap& booleanMap, const TTileOrientation& orientation);
};
