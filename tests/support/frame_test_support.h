#pragma once

// Small builders shared by the frame, container and planes tests.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "model/image/frame.h"
#include "model/image/frame_allocation.h"

// A frame of the given size holding `pixels` row by row (missing ones 0).
inline void FillFrame(TFrame& frame, int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
{
    frame.resize(width, height);
    for (int32_t i = 0; i < width * height && i < static_cast<int32_t>(pixels.size()); ++i)
        frame.setPixel(i % width, i / width, pixels[i]);
}

// Pixel i is (seed + i) mod 256: every position tells where it came from.
inline void FillCounting(TFrame& frame, uint8_t seed = 0)
{
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, static_cast<uint8_t>(seed + y * frame.width() + x));
}

inline std::vector<uint8_t> PixelsOf(const TFrame& frame)
{
    std::vector<uint8_t> pixels;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            pixels.push_back(frame.getPixel(x, y));
    return pixels;
}

inline int64_t CountOf(const TFrame& frame, uint8_t value)
{
    int64_t count = 0;
    for (uint8_t pixel : PixelsOf(frame))
        count += pixel == value ? 1 : 0;
    return count;
}

inline TRGBTable8 TableWithEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue, uint8_t base = 0)
{
    TRGBTable8 table{};
    for (TRGBTableEntry& entry : table)
        entry = TRGBTableEntry{base, base, base, 0};
    table[index] = TRGBTableEntry{red, green, blue, 0};
    return table;
}

// A table of distinct colours: entry i is (i, 255 - i, i / 2).
inline TRGBTable8 DistinctTable()
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                  static_cast<uint8_t>(i / 2), 0};
    return table;
}

// Makes pixel-block requests fail after `successes` more, for one scope.
class TAllocationFailure
{
public:
    explicit TAllocationFailure(int32_t successes) { FrameAllocation::failAfter(successes); }
    ~TAllocationFailure() { FrameAllocation::failAfter(-1); }
    TAllocationFailure(const TAllocationFailure&) = delete;
    TAllocationFailure& operator=(const TAllocationFailure&) = delete;
};
