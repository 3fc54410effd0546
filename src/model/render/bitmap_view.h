#pragma once

// TBlendView: another bitmap seen with a blend mode of its own. Reads and
// writes go to the viewed bitmap; combining uses the view's blend mode. Render
// stripes that share one destination each draw through their own view, so
// that no stripe sees the blend mode another one has set.

#include <cstdint>

#include "model/image/base_bitmap.h"

class TBlendView final : public TBaseBitmap
{
public:
    explicit TBlendView(TBaseBitmap& target);

    TBaseBitmap& target() const { return FTarget; }

    int32_t getWidth() const override;
    int32_t getHeight() const override;
    // Views keep no pixels: nobody may write around the viewed bitmap's clipping.
    TMemory* getMemory() const override { return nullptr; }
    // Only the viewed size is accepted.
    bool resize(int32_t width, int32_t height, bool clear) override;
    void releaseMemory() override {}

    void setPixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels) override;
    void getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const override;
    void setPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels) override;
    void getPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const override;
    void setPixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                   int32_t sourceX, int32_t sourceY) override;
    using TBaseBitmap::setPixels;
    void combinePixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels, int32_t opacity) override;
    void combinePixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                       int32_t sourceX, int32_t sourceY, int32_t opacity) override;
    void combinePixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels,
                               int32_t opacity) override;
    using TBaseBitmap::combinePixels;
    void fillHorizontal(int32_t x, int32_t y, int32_t pixelCount, TPixel color) override;
    void fill(const TRectangle& rectangle, TPixel color) override;
    void fill(TPixel color) override;

private:
    // The viewed bitmap's row at (x, y) when it keeps its pixels in one block.
    TPixel* directRow(int32_t x, int32_t y) const;

    TBaseBitmap& FTarget;
};
