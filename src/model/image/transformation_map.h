#pragma once

// TTransFormationMap: for every target pixel of a pixel transformation, the
// floating-point position in the source bitmap it is taken from. A
// transformation provider fills it (the four-point processors for quads), a
// mapper then reads the source frames at those positions.
//
// An entry is two single-precision floats, source x then source y. A NaN
// source x means the target pixel has no source and stays transparent.
// Every entry of a freshly sized map reads as "no source", so a producer
// that returns early never leaves garbage behind.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

struct TTransformationMapEntry
{
    float x;
    float y;

    bool hasSource() const { return !std::isnan(x); }
};

class TTransFormationMap
{
public:
    TTransFormationMap() = default;
    ~TTransFormationMap();
    TTransFormationMap(const TTransFormationMap&) = delete;
    TTransFormationMap& operator=(const TTransFormationMap&) = delete;

    // An unchanged size keeps the entries. Another size gets a fresh array
    // with every entry "no source". False, with the map reset to 0 x 0, when
    // the memory cannot be had or a size is negative.
    bool setSize(int32_t width, int32_t height);
    // Frees the entries; both sizes become 0.
    void reset();
    // Width or height not positive.
    bool isEmpty() const { return FWidth <= 0 || FHeight <= 0; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }

    // Every entry becomes "no source" (both coordinates NaN).
    void clearSources();
    // Row y (0 .. height - 1), width entries; no bounds check.
    TTransformationMapEntry* row(int32_t y) { return FMap.get() + static_cast<int64_t>(y) * FWidth; }
    const TTransformationMapEntry* row(int32_t y) const
    {
        return FMap.get() + static_cast<int64_t>(y) * FWidth;
    }
    // Checked access: "no source" outside the map.
    TTransformationMapEntry getEntry(int32_t x, int32_t y) const;
    void setEntry(int32_t x, int32_t y, float sourceX, float sourceY);

    // The entry value that means "no source".
    static TTransformationMapEntry noSource()
    {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        return {nan, nan};
    }
    // The source column (row) a nearest-neighbour read takes for a position:
    // rounded half away from zero and clamped to 0 .. lastIndex (NaN gives 0).
    static int32_t nearestSourceIndex(float position, int32_t lastIndex)
    {
        // Exact in double: a float plus 0.5 could round up in single precision.
        // std::max keeps its first argument for NaN. Branch-free: this runs
        // twice per target pixel.
        const double rounded = std::max(0.0, static_cast<double>(position) + 0.5);
        return static_cast<int32_t>(std::min(rounded, static_cast<double>(lastIndex)));
    }

private:
    std::unique_ptr<TTransformationMapEntry[]> FMap;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
};
