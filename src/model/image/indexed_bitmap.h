#pragma once

// Read-only 32-bit views of indexed frames. They translate colour indexes
// (and alpha indexes) into pixels as they are read, so an indexed frame can be
// composed or copied like a true-colour bitmap without being converted.
//
// An adapter refers to the frame's pixel bytes without owning them: it is valid
// while the frames live and are not resized. Pixel changes show at once; table
// changes show after setColorPalette / setAlphaPalette, since the adapters keep
// copies of the tables.
//
// Reads are clipped to the source: entries of a run that fall outside its row
// or outside the source are left as they were. Adapters keep no pixels of their
// own, so the inherited write and fill operations change nothing.

#include <array>
#include <cstdint>

#include "base/types.h"
#include "model/image/base_bitmap.h"

class TFrame;

class TIndexedBitmapAdapter : public TBaseBitmap
{
public:
    int32_t getWidth() const override { return FSourceBitmapWidth; }
    int32_t getHeight() const override { return FSourceBitmapHeight; }

protected:
    TIndexedBitmapAdapter() = default;
    explicit TIndexedBitmapAdapter(NoPixelBlock noBlock) : TBaseBitmap(noBlock) {}

    // Reads come from the indexed frames, never from a block of our own.
    bool combinesInPlace() const override { return false; }

    void setSource(const uint8_t* sourceBitmap, int32_t width, int32_t height);
    // The part of the run (x, y, count) inside the source: false when none;
    // skip = leading entries outside, offset = byte offset of the first one inside.
    bool clipRun(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length, int64_t& offset) const;

    const uint8_t* FSourceBitmap = nullptr;
    int32_t FSourceBitmapWidth = 0;
    int32_t FSourceBitmapHeight = 0;
};

// Colour indexes through one colour table; one index may be transparent.
class TIndexedBitmapSimpleTransparency : public TIndexedBitmapAdapter
{
public:
    // No source yet: setDataSource must follow before reading.
    TIndexedBitmapSimpleTransparency();
    // Over sourceFrame with its current table; keeps no pixel block of its own.
    TIndexedBitmapSimpleTransparency(const TFrame& sourceFrame, int32_t transparentColor);

    // transparentColor is an index or -1 for none.
    void setDataSource(const uint8_t* sourceBitmap, int32_t sourceBitmapWidth, int32_t sourceBitmapHeight,
                       const TRGBTable8& rgbTable, int32_t transparentColor);
    void setDataSource(const TFrame& sourceFrame, int32_t transparentColor);
    void setDataSource(const TFrame& sourceFrame, const TRGBTable8& rgbTable, int32_t transparentColor);
    // Copies the table and rebuilds the pixel of every index.
    void setColorPalette(const TRGBTable8& rgbTable);

    int32_t transparentColor() const { return FTransparentColor; }
    const TRGBTable8& rgbTable() const { return FRGBTable; }

    void getPixel(int32_t x, int32_t y, TPixel& pixel) const override;
    void getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const override;

private:
    TRGBTable8 FRGBTable{};
    std::array<TPixel, 256> FRgbaMap{};
    int32_t FTransparentColor = -1;
};

// Colour indexes with a second plane of alpha indexes; an alpha level of 0
// reads as transparent white.
class TIndexedBitmapAlphaTransparency : public TIndexedBitmapAdapter
{
public:
    TIndexedBitmapAlphaTransparency();
    // Over both frames with the colour frame's table and the alpha frame's
    // levels. Frames of different sizes give an empty view.
    TIndexedBitmapAlphaTransparency(const TFrame& colorFrame, const TFrame& alphaFrame);

    // Both sources have the given size.
    void setDataSource(const uint8_t* sourceBitmap, const uint8_t* sourceAlpha, int32_t sourceBitmapWidth,
                       int32_t sourceBitmapHeight, const TRGBTable8& rgbTable, const TByteArray8& alphaTable);
    // Frames of different sizes give an empty view.
    void setDataSource(const TFrame& colorFrame, const TFrame& alphaFrame, const TRGBTable8& rgbTable);
    void setColorPalette(const TRGBTable8& rgbTable);
    void setAlphaPalette(const TByteArray8& alphaTable);

    const TRGBTable8& rgbTable() const { return FRgbTable; }
    const TByteArray8& alphaTable() const { return FAlphaTable; }

    void getPixel(int32_t x, int32_t y, TPixel& pixel) const override;
    void getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const override;

    // The pixel of an alpha-less level.
    static constexpr uint32_t TransparentPixel = 0x00FFFFFF;

private:
    const uint8_t* FSourceAlpha = nullptr;
    TRGBTable8 FRgbTable{};
    TByteArray8 FAlphaTable{};
    // Derived tables that make a pixel one OR of two look-ups: 0x00RRGGBB of
    // each colour index, and per alpha index its level in the top byte, or
    // 0x00FFFFFF for level 0 (which turns any colour into transparent white).
    std::array<uint32_t, 256> FRgbValues{};
    std::array<uint32_t, 256> FAlphaBits{};
};

// The opacity level of each alpha index: the red byte of the alpha frame's
// current table entry.
TByteArray8 AlphaLevelsOf(const TFrame& alphaFrame);
