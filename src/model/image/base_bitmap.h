#pragma once

// The true-colour work bitmap: one 32-bit pixel per position (alpha in bits
// 24-31, then red, green, blue), rows from the top, no padding. Pixel access
// goes through virtual operations so that views over other storage (the
// indexed adapters) can stand in for a real bitmap: they override the size and
// read operations, and every other operation reads and writes through them.
//
// Every run, copy and line is clipped to the bitmap: nothing outside it is read
// or written, and a run never continues on the next row.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/scale_map.h"

class TColorBlend;
class TMemory;

// The bitmap's own resize modes (the scaling module has another TResizeMode).
namespace base_bitmap {
enum TResizeMode : int32_t { rmNearestNeighbour, rmBilinear, rmAlignedBilinear, rmBicubic };
}

enum TColoringMode : int32_t { cmContrast, cmBlackWhite, cmSet };

class TBaseBitmap
{
public:
    TBaseBitmap();
    virtual ~TBaseBitmap();

    TBaseBitmap(const TBaseBitmap&) = delete;
    TBaseBitmap& operator=(const TBaseBitmap&) = delete;

    // --- Size and storage ---------------------------------------------------------------
    // Shrinks the block to a minimum and makes the bitmap 0 x 0.
    virtual void releaseMemory();
    virtual int32_t getScanlineByteSize() const;
    virtual int32_t getWidth() const;
    virtual int32_t getHeight() const;
    // Null for a view without a pixel block of its own.
    virtual TMemory* getMemory() const;
    // Same size: true at once, pixels kept. Otherwise the content is undefined
    // unless clear is set. False (and 0 x 0) when the memory cannot be had.
    virtual bool resize(int32_t width, int32_t height, bool clear);

    // --- Row and pixel access (clipped to the bitmap) -----------------------------------
    // pixels[i] belongs to (x + i, y); entries outside the bitmap are skipped,
    // reads leave them unchanged.
    virtual void setPixel(int32_t x, int32_t y, TPixel pixel);
    virtual void setPixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels);
    virtual void getPixel(int32_t x, int32_t y, TPixel& pixel) const;
    virtual void getPixels(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const;
    // pixels[i] belongs to (x, y + i).
    virtual void setPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels);
    virtual void getPixelsVertical(int32_t x, int32_t y, int32_t pixelCount, TPixel* pixels) const;

    // Plain copy of a width x height block of source from (sourceX, sourceY) to (x, y).
    virtual void setPixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                           int32_t sourceX, int32_t sourceY);
    // Enlarges every source pixel to a pixelSizeX x pixelSizeY block.
    virtual void setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t pixelSizeY,
                           const TBaseBitmap& sourceBitmap, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                           int32_t sourceHeight);
    // Writes the run in which each of the numPixels pixels is repeated pixelSizeX times.
    virtual void setPixels(int32_t x, int32_t y, int32_t pixelSizeX, int32_t numPixels, const TPixel* pixels);
    // Scaled copy: destOrigin corresponds to sourceOrigin, scale = destination
    // pixels per source pixel; only destArea is written.
    virtual void setPixels(const TRectangle& destArea, const TPoint& destOrigin, const TBaseBitmap& sourceBitmap,
                           const TPoint& sourceOrigin, double scaleX, double scaleY,
                           base_bitmap::TResizeMode resizeMode);
    // Bilinear copy with one scale through the cached scale maps; resizeMode is not used.
    virtual void setPixels(const TRectangle& destArea, const TPoint& destOrigin, const TBaseBitmap& sourceBitmap,
                           const TPoint& sourceOrigin, double scale, base_bitmap::TResizeMode resizeMode);
    // Fills (x, y, width, height) with the source rectangle by cubic convolution.
    virtual void setPixelsBicubic(int32_t x, int32_t y, int32_t width, int32_t height,
                                  const TBaseBitmap& sourceBitmap, int32_t sourceX, int32_t sourceY,
                                  int32_t sourceWidth, int32_t sourceHeight);

    // --- Combining (alpha compositing with the blend mode) ------------------------------
    virtual void combinePixels(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels, int32_t opacity);
    virtual void combinePixels(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                               int32_t sourceX, int32_t sourceY, int32_t opacity);
    virtual void combinePixelsVertical(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels,
                                       int32_t opacity);
    // The combining core: lays overlayPixels over basePixels in place.
    void combinePixels(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, int32_t opacity) const;
    // The same with the blend mode given (may be null), for callers that work
    // on rows they address themselves.
    static void combinePixelRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels, int32_t opacity,
                                const TColorBlend* blendMode);
    // combinePixelRun at full opacity for overlay pixels that all have alpha 255.
    static void combineOpaquePixelRun(int32_t pixelCount, TPixel* basePixels, const TPixel* overlayPixels,
                                      const TColorBlend* blendMode);

    // --- Partial writes, colour replacement, fills --------------------------------------
    // New colour where both the given and the existing pixel have alpha; alpha kept.
    virtual void setPixelsColorOnly(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels);
    // New alpha where the given pixel has one; colour kept.
    virtual void setPixelsAlphaOnly(int32_t x, int32_t y, int32_t pixelCount, const TPixel* pixels);
    // Pixels whose red, green and blue equal (differ from) oldColor's become newColor.
    virtual void replaceColor(const TRectangle& area, TPixel oldColor, TPixel newColor);
    virtual void replaceDifferentColor(const TRectangle& area, TPixel oldColor, TPixel newColor);
    virtual void fillHorizontal(int32_t x, int32_t y, int32_t pixelCount, TPixel color);
    virtual void fill(const TRectangle& rectangle, TPixel color);
    virtual void fill(TPixel color);
    virtual void combine(const TRectangle& rectangle, TPixel color, int32_t opacity);
    virtual void compress() {}
    virtual void decompress() {}

    // --- Further operations --------------------------------------------------------------
    // Same size and pixels as other.
    void assign(const TBaseBitmap& other);
    // Plain copy straight between two pixel blocks (the source must have its own block).
    void setPixelsFast(int32_t x, int32_t y, int32_t width, int32_t height, const TBaseBitmap& sourceBitmap,
                       int32_t sourceX, int32_t sourceY);
    void clear();
    bool isInArea(int32_t x, int32_t y) const;
    TRectangle getSizeAsRectangle() const;

    // --- Lines ---------------------------------------------------------------------------
    // Anti-aliased line in baseColor; only the dots inside the bitmap are drawn.
    void drawWuLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, TPixel baseColor);
    // Every dot of the line gets (p + 0x808080) with alpha 255.
    void drawInvertedLine(const TPoint& firstDot, const TPoint& lastDot);
    void horizontalLine(int32_t x, int32_t y, int32_t length, TColoringMode mode);
    void verticalLine(int32_t x, int32_t y, int32_t length, TColoringMode mode);

    // --- Stipple state -------------------------------------------------------------------
    void rollStippleCounter();
    int32_t stippleCounter() const { return FStippleCounter; }
    TColoringMode stippleMode() const { return FStippleMode; }
    void setStippleMode(TColoringMode mode) { FStippleMode = mode; }
    const TPixelArray& stipplePattern() const { return FStipplePattern; }

    // The blend mode of the combining operations; not owned, may be null.
    const TColorBlend* blendMode() const { return FblendMode; }
    void setBlendMode(const TColorBlend* blendMode) { FblendMode = blendMode; }

    // --- Plain pixel arrays ----------------------------------------------------------------
    // Clears the alpha of every pixel whose mask byte is 0.
    static void clearPixelOpacity(TPixel* pixels, const uint8_t* mask, int32_t count);
    // pixels[i] = replacingPixels[i] where the mask byte is non-zero.
    static void replacePixels(TPixel* pixels, const TPixel* replacingPixels, const uint8_t* mask, int32_t count);
    // Lays overlay pixels on base pixels taken as opaque; the result is opaque.
    static void combinePixelsToOpaquePixels(TPixel* opaqueBasePixels, const TPixel* overlayPixels, int32_t count);

protected:
    // For views that keep no pixel block of their own.
    struct NoPixelBlock {};
    explicit TBaseBitmap(NoPixelBlock);

protected:
    // True when the pixels live in this bitmap's own block and are read and
    // written there, so that combining may work on the rows in place. Views
    // that read other storage answer false.
    virtual bool combinesInPlace() const { return FMemory != nullptr; }

private:
    // The part of the run (x, y, count) that lies in this bitmap's own block:
    // false when nothing does; skip = leading entries outside.
    bool clipOwnRow(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length) const;
    bool clipOwnColumn(int32_t x, int32_t y, int32_t count, int32_t& skip, int32_t& length) const;
    uint8_t* pixelAddress(int32_t x, int32_t y) const;
    // Reads, recolours and writes back the runs of area (clipped), chunk by chunk.
    template <typename Recolor>
    void recolorArea(const TRectangle& area, Recolor recolor);
    void mixPixel(int32_t x, int32_t y, TPixel color, int32_t weight);
    void setPixelIfInside(int32_t x, int32_t y, TPixel color);

    int32_t FWidth = 0;
    int32_t FScanlineByteSize = 0;
    int32_t FHeight = 0;
    std::unique_ptr<TMemory> FMemory;

    // Cached positions of the single-scale bilinear copy, one per column and row.
    TScaleMap FScaleMapX;
    TScaleMap FScaleMapY;

    TPixelArray FStipplePattern;
    int32_t FStipplePatternSize = 6;
    TColoringMode FStippleMode = cmContrast;
    int32_t FStippleCounter = 0;

    const TColorBlend* FblendMode = nullptr;
};
