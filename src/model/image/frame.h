#pragma once

// TFrame: the one image type of the pixel model, an 8-bit indexed picture with
// its own 256-entry colour table (and a backup table that holds the colours the
// pixels referred to before the last palette change).
//
// A frame holds no transparent index: callers pass one where it matters, -1
// meaning none. Every run, area and position is checked against the frame, so
// no operation reads or writes outside the pixel block or its row.

#include <cstdint>
#include <memory>

#include "base/memory.h"
#include "base/rectangle.h"
#include "base/types.h"

class TBooleanMap;

// How setPalette treats the backup table.
enum TFramePaletteStorageMode : int32_t {
    fpsBackupCurrent,    // the current table becomes the backup first
    fpsOverrideBackup,   // the new table becomes current and backup
    fpsOnlyWriteCurrent  // the backup table is left alone
};

// The pixels new frames of planes get: the transparent colour, or left to a
// caller that writes them (they read 0 until it does).
enum class TNewFramePixels { Cleared, Unset };

class TFrame
{
public:
    // Row and column runs go through buffers of this many pixels; frames are
    // at most this wide and this high.
    static constexpr int32_t MaxRunLength = 32000;

    // A 4 x 4 frame with white tables and every pixel 0.
    TFrame();
    // A copy of `other` (tables and pixels); 0 x 0 when its pixels cannot be had.
    explicit TFrame(const TFrame& other);
    TFrame& operator=(const TFrame&) = delete;
    ~TFrame();

    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }

    // --- Size and tables ---------------------------------------------------

    // True at once when the size is unchanged (pixels kept). A width above
    // MaxRunLength throws. A negative size or a height above MaxRunLength is
    // refused (false, frame unchanged). Otherwise the frame gets a new block
    // with every pixel 0; when that cannot be had it is left 0 x 0 and false.
    // The zeroes are the allocator's: memory fresh from the system is not
    // written here, so a frame that is filled next is touched once.
    bool resize(int32_t width, int32_t height);
    // Size, both tables and pixels of the other frame; false (frame left
    // 0 x 0) when the pixels cannot be had.
    bool assign(const TFrame& otherFrame);
    // The mask's size; index 1 where a bit is set, 0 elsewhere.
    bool assign(const TBooleanMap& booleanMap);
    // Exchanges size, pixels, both tables and gray cache with another frame,
    // so that staged content can replace a frame without changing its identity.
    void exchangeContent(TFrame& other);

    TRectangle getRectangle() const;

    void setPalette(const TRGBTable8& rgbTable, TFramePaletteStorageMode storageMode);
    void setPalettes(const TFrame& otherFrame);
    void setGrayPalette(const TByteArray8& grayTable);
    // The gray ramp of an alpha plane with that many bits.
    void setGrayPalette(int32_t bitDepth);
    // Callers read and write the tables through these.
    TRGBTable8* getRgbTablePtr() { return &FRGBTable; }
    const TRGBTable8* getRgbTablePtr() const { return &FRGBTable; }
    TRGBTable8* getBackupRgbTablePtr() { return &FBackupRgbTable; }
    const TRGBTable8* getBackupRgbTablePtr() const { return &FBackupRgbTable; }
    // A black entry for an index outside 0..255.
    TRGBTableEntry getRgbTableEntry(int32_t index) const;
    void backupPalette(TRGBTable8& frameRGBTableBackup, TRGBTable8& frameOldRGBTableBackup) const;
    void restorePalette(const TRGBTable8& frameRGBTableBackup, const TRGBTable8& frameOldRGBTableBackup);
    // The gray level of each index is the red byte of its current entry.
    void updateGrayScaleData(bool force);
    const TByteArray8& getGrayScalePalette();

    // The pixel block: width x height bytes, rows from the top, no padding.
    TMemory& picture() { return *Picture; }
    const TMemory& picture() const { return *Picture; }

    // --- Pixel access ------------------------------------------------------

    // 0 outside the frame.
    uint8_t getPixel(int32_t x, int32_t y) const;
    // Ignored outside the frame.
    void setPixel(int32_t x, int32_t y, uint8_t pixel);
    uint8_t getTopLeftPixel() const { return getPixel(0, 0); }

    // Reads a run of row y into buffer. A negative x starts at column 0 with
    // the run shortened (bytes still land at the start of buffer); x or y
    // beyond the frame are clamped to the last column (run of 1) or row. The
    // run ends at the end of the row.
    void getPixels(int32_t x, int32_t y, uint8_t* buffer, int32_t count) const;
    // Writes a run of row y, only where mask (frame coordinates) is set when
    // one is given. A negative x skips the first -x bytes of buffer; the run
    // is cut at the end of the row.
    void setPixels(int32_t x, int32_t y, const uint8_t* buffer, int32_t count,
                   const TBooleanMap* mask = nullptr);
    // The same with one mask byte per pixel of the run (non-zero = write). The
    // mask is not advanced for a negative x: its first byte belongs to the
    // first written pixel.
    void setPixels(int32_t x, int32_t y, const uint8_t* buffer, int32_t count, const uint8_t* maskBytes);
    // Writes the pixels whose test byte differs from excludeFromSource, where
    // mask is set. The test byte is maskOverride's when given, else buffer's.
    void setPixelsExclude(int32_t x, int32_t y, const uint8_t* buffer, int32_t count,
                          uint8_t excludeFromSource, const TBooleanMap* mask, const uint8_t* maskOverride);
    // Writes where the mask byte is non-zero; clipped to the row like setPixels,
    // with source and mask advanced together for a negative x.
    void setPixelsMask(int32_t x, int32_t y, const uint8_t* source, const uint8_t* mask, int32_t count);
    void getPixelsVertical(int32_t x, int32_t y, uint8_t* pixels, int32_t count) const;
    void setPixelsVertical(int32_t x, int32_t y, const uint8_t* pixels, int32_t count,
                           const TBooleanMap* mask = nullptr);

    // color with bit 31 set: the low byte is an index; otherwise 0x00RRGGBB,
    // resolved to the nearest colour of the current table.
    void clear(uint32_t color, const TBooleanMap* mask = nullptr);
    void fill(uint8_t col);
    void fill(const TRectangle& area, uint8_t col);
    // Frame pixel (area.left + dx, area.top + dy) takes col where mask bit
    // (maskSourceX + dx, maskSourceY + dy) is set.
    void fill(const TRectangle& area, const TBooleanMap& mask, int32_t maskSourceX, int32_t maskSourceY,
              uint8_t col);
    // The mask placed with its top-left at (maskLeft, maskTop).
    void fill(const TBooleanMap& mask, int32_t maskLeft, int32_t maskTop, uint8_t col);
    // Corners inclusive, in any order; mask in frame coordinates.
    void fillArea(uint8_t col, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TBooleanMap* mask = nullptr);
    void fillArea(uint8_t col, const TRectangle& area, const TBooleanMap* mask = nullptr);
    bool isBlank(uint8_t blankColorIndex) const;

    // --- Copies, masks and comparisons ---------------------------------------

    // These copy the pixels and both tables.
    void copyTo(TFrame* dest) const;
    void copyTo(TFrame* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    void copyTo(TFrame* dest, int32_t destX, int32_t destY) const;
    void copyTo(TFrame* dest, const TRectangle& sourceArea, int32_t targetX, int32_t targetY) const;
    void copyTo(TFrame* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) const;
    // Pixels only, to the same place, between frames of equal size.
    void copyTo(TFrame* dest, const TRectangle& area) const;
    // Pixels only, where the mask is set; the mask's (0, 0) is the source
    // area's top-left pixel.
    void copySourceAreaTo(TFrame& destFrame, const TRectangle& sourceArea, int32_t destX, int32_t destY,
                          const TBooleanMap& sourceAreaMask) const;

    // Mask bit set where the pixel differs from transparentColor (-1: none).
    void fillMask(int32_t transparentColor, TBooleanMap& mask) const;
    // The same for an area, written from the target mask's top-left corner.
    void fillMask(const TRectangle& sourceArea, int32_t transparentColor, TBooleanMap& targetMask) const;
    // Pixels whose alpha pixel is 0 become transparentColor; nothing unless the
    // alpha frame has this frame's size.
    void setColorForZeroAlpha(const TFrame& alphaFrame, uint8_t transparentColor);
    // A frame of this size with the gray ramp as table and these indexes as
    // pixels; none when it cannot be sized.
    std::unique_ptr<TFrame> generateAlpha() const;
    // Same size, same current table (red, green, blue) and same pixels.
    bool equals(const TFrame& other) const;
    TRectangle getMinDifference(const TFrame& otherFrame) const;
    TRectangle getMinDifference(const TFrame& otherFrame, const TRectangle& areaToCheck) const;

    // --- Colour-index operations ---------------------------------------------

    // Moves every pixel (but those of transparentColor) from its backup colour
    // to the nearest current colour, then both tables are the current one.
    void remapColors(int32_t transparentColor);
    void resampleColors(); // remapColors with dithering; see color_quantization.cpp
    // Masked pixels (but transparentColor) take the index of the gradient slot nearest to their colour.
    void remapColors(const class TGradient& gradient, const TBooleanMap* mask, int32_t transparentColor);
    // Pixel p becomes the low byte of map[p]; -1 leaves p unchanged.
    void applyMapping(const TIntArray8& map);
    bool replaceColor(uint8_t col1, uint8_t col2);
    // changedRect: left, top, right, bottom of the changed pixels (inclusive);
    // (width, height, 0, 0) when none changed.
    bool replaceColor(uint8_t col1, uint8_t col2, TRect& changedRect);
    bool replaceColors(const TByteArray8& targets, uint8_t colorToSet, const TBooleanMap* mask = nullptr);
    bool swapColors(uint8_t col1, uint8_t col2, const TBooleanMap* mask = nullptr);
    // Fill RGBCount and return how many indexes occur.
    int32_t countColorsUsed();
    int32_t countColorsUsed(const TRectangle& area);
    int32_t getMaxColorUsed() const;
    int32_t getMaxColorDepth() const;
    int32_t guessBackgroundColor() const;
    int32_t findUnusedColorDownwards(int32_t startColor);
    int32_t compactColors();
    void Compact();
    void freeIndex(int32_t indexToFree);

    // --- Geometry --------------------------------------------------------------

    // The frame becomes the area (the part outside the frame reads as 0). On
    // failure the frame is left 0 x 0 and false is returned.
    bool crop(const TRectangle& area);
    // Nearest-neighbour scaling into dest's size; dest's tables are kept.
    void stretchtoFrame(TFrame& dest) const;
    void removeColumn(int32_t x, int32_t fillColor);
    void removeRow(int32_t y, int32_t fillColor);
    void insertColumn(int32_t x, int32_t fillColor);
    void insertRow(int32_t y, int32_t fillColor);
    void flip(TFlipMode mode);
    // rm90 turns counter-clockwise, rm270 clockwise. destFrame must have the
    // rotated size; false and nothing written otherwise.
    bool rotate(TRotationMode rotation, TFrame& destFrame) const;
    // One-pixel wrap-around scrolls of an area (clipped to the frame).
    void scrollLeft(const TRectangle& area);
    void scrollRight(const TRectangle& area);
    void scrollUp(const TRectangle& area);
    void scrollDown(const TRectangle& area);

    // Pixel count per index, filled by countColorsUsed.
    TIntArray8 RGBCount{};

private:
    uint8_t* pixels() const { return Picture->getPointer(0); }
    uint8_t* row(int32_t y) const { return pixels() + int64_t{y} * FWidth; }
    void releasePixels();
    // resize, with the new block's bytes left as they come when not zeroed
    // (for callers that write every pixel at once).
    bool allocatePixels(int32_t width, int32_t height, bool zeroed);
    // Clips a row run to the frame: adjusts x, count and the skipped prefix.
    bool clipRowRun(int32_t& x, int32_t y, int32_t& count, int32_t& skipped) const;
    // Clips a column run of count pixels at (x, y) to the frame: false when nothing is left;
    // else y is moved into the frame and run holds the pixels inside.
    bool clipColumnRun(int32_t x, int32_t& y, int32_t count, int64_t& run) const;
    // Reads the mask bits of a frame row run (unset outside the mask).
    static void readMaskRow(const TBooleanMap* mask, int32_t x, int32_t y, int32_t count, uint8_t* bytes);
    uint8_t resolveColorReference(uint32_t color) const;
    void copyTablesTo(TFrame& dest) const;
    void applyIndexMap(const TByteArray8& map, int32_t transparentColor);

    int32_t FWidth = 0;
    int32_t FHeight = 0;
    bool FGrayScaleDataValid = false;
    TByteArray8 FGrayScalePalette{};
    TRGBTable8 FBackupRgbTable{};
    TRGBTable8 FRGBTable{};
    std::unique_ptr<TMemory> Picture;
};

// The mask takes the frame's size; a value is set where the colour index is
// not 0. False (mask left 0 x 0) when the mask cannot be sized.
bool AssignFrameToBooleanMap(TBooleanMap& mask, const TFrame& frame);
