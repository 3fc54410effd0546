#pragma once

#include "base/memory.h"
#include "base/rectangle.h"
#include "base/types.h"

#include <cstdint>
#include <memory>

// The two-dimensional mask: one bit per pixel, rows from the top, most
// significant bit first, each row padded to whole bytes. The padding bits
// stay 0 so that equal masks give equal hashes.
//
// Reading outside gives false and writing outside is ignored, so callers may
// address the mask with unclipped coordinates. Runs of values move through
// byte buffers, one byte per value: reading gives the value's bit weight
// (128 >> (x mod 8)) or 0, writing treats any non-zero byte as set.
class TBooleanMap
{
public:
    // A 4 x 4 clear mask.
    TBooleanMap();

    TBooleanMap(const TBooleanMap&) = delete;
    TBooleanMap& operator=(const TBooleanMap&) = delete;

    // Clears all values (keeping the old ones at (0, 0) when asked). False
    // when the memory cannot be had; the mask is then 0 x 0.
    bool resize(int32_t width, int32_t height, bool keepContents);
    // False (and nothing copied) when the memory cannot be had.
    bool assign(const TBooleanMap& source);

    int32_t getWidth() const { return FWidth; }
    int32_t getHeight() const { return FHeight; }
    TRectangle getSize() const { return TRectangle::fromValues(0, 0, FWidth, FHeight); }
    // CRC-32 of the buffer, recomputed now.
    uint32_t getHash();

    // Single values.
    bool getValue(int32_t x, int32_t y) const;
    void setValue(int32_t x, int32_t y);
    void clearValue(int32_t x, int32_t y);
    void invertValue(int32_t x, int32_t y);

    // Whole mask and areas.
    void clear();
    void fill();
    void fill(int32_t x, int32_t y, int32_t width, bool value);
    void fill(const TRectangle& rectangle, bool value);
    void invert();
    // Clears every value outside area.
    void limit(const TRectangle& area);
    // Replaces the mask by createCopy(area); false (unchanged) when short of memory.
    bool crop(const TRectangle& area);

    // Runs of valueCount values from (x, y), to the right or downward, clipped
    // to the mask; the buffer holds the clipped run from its first byte on.
    void getAsBytes(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const;
    void getAsBytesVertical(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const;
    void setAsBytes(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes);
    void setAsBytesVertical(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes);
    void getAsDoubleWords(int32_t x, int32_t y, int32_t valueCount, uint32_t* values) const;
    // Clears the values whose byte is 0 / sets those whose byte is not.
    void logicAnd(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes);
    void logicOr(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes);
    // Packed bits, ceil(valueCount / 8) bytes; x must be a non-negative
    // multiple of 8 and the run is cut at the row's end. Writing keeps the
    // values of the last byte that lie beyond the run.
    void getAsBits(int32_t x, int32_t y, int32_t valueCount, uint8_t* bits) const;
    void setAsBits(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bits);

    // Combining with another mask whose sourceArea (or whole extent) is placed
    // at (x, y); the other mask is unchanged and may be this one.
    void setValues(int32_t x, int32_t y, const TBooleanMap& source, const TRectangle& sourceArea);
    void setValues(int32_t x, int32_t y, const TBooleanMap& source);
    void logicOr(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea);
    void logicOr(int32_t x, int32_t y, const TBooleanMap& boolBitmap);
    void add(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea);
    void add(int32_t x, int32_t y, const TBooleanMap& boolBitmap);
    void subtract(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea);
    void subtract(int32_t x, int32_t y, const TBooleanMap& boolBitmap);
    // Inside the covered area, clears the values not set in boolBitmap.
    void logicAnd(int32_t x, int32_t y, const TBooleanMap& boolBitmap);
    // Inside rect, with boolBitmap at the same coordinates.
    void logicAnd(const TRectangle& rect, const TBooleanMap& boolBitmap);
    void logicOr(const TRectangle& rect, const TBooleanMap& boolBitmap);

    // Queries. The smallest area holding all set values; the all-zero empty
    // rectangle when none is set. Cached until the next change.
    TRectangle getMinArea() const;
    // The same over overallArea only, counted from its top-left corner.
    TRectangle getMinArea(const TRectangle& overallArea) const;
    bool isEmpty() const;
    bool isEmpty(const TRectangle& rect) const;
    // Every value inside area is set (true for an empty area).
    bool isSet(const TRectangle& area) const;
    bool isSet() const;
    // area, clipped to the mask, holds both a set and an unset value.
    bool isMixed(const TRectangle& area) const;
    // The set values form one filled rectangle.
    bool isRectangle() const;
    // False unless boolBitmap placed at (x, y) lies inside this mask.
    bool equalsOther(int32_t x, int32_t y, const TBooleanMap& boolBitmap) const;
    bool equalsOther(const TBooleanMap& boolBitmap) const;
    // The smallest area of areaToCheck holding every value in which the two
    // masks differ; the all-zero empty rectangle when none or sizes differ.
    TRectangle getMinDifference(const TBooleanMap& other, const TRectangle& areaToCheck) const;

    // New masks; null when short of memory.
    std::unique_ptr<TBooleanMap> createCopy() const;
    std::unique_ptr<TBooleanMap> createCopy(const TRectangle& area) const;
    // Nearest neighbour, no smoothing.
    std::unique_ptr<TBooleanMap> createScaledCopy(int32_t width, int32_t height) const;

    // Geometry in place.
    void flip(TFlipMode mode);
    // rm90 turns counter-clockwise, rm270 clockwise (y grows downward).
    // Unchanged when short of memory.
    void rotate(TRotationMode rotation);
    // Grows the set area by one pixel left, right, up and down.
    void enlarge();

private:
    int64_t bytesPerRow() const { return FInternalWidth / 8; }
    uint8_t* row(int32_t y) const { return FMemoryAdress + y * bytesPerRow(); }
    int64_t bufferSize() const { return bytesPerRow() * FHeight; }
    void markMaySet() { FClearRequired = true; FStatsDirty = true; }
    void clearRowPadding();
    // Clips a run of the row y to the mask; false when nothing is left.
    bool clipRow(int32_t& x, int32_t y, int32_t& valueCount) const;
    bool clipColumn(int32_t x, int32_t& y, int32_t& valueCount) const;
    // Reads a run that may reach outside the mask, outside positions as 0.
    void readRunPadded(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const;
    // Clears the values whose byte is not 0.
    void clearWhereSet(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes);
    enum class TCombine { Copy, Or, AndNot, And };
    void combine(int32_t x, int32_t y, const TBooleanMap& source, const TRectangle& sourceArea, TCombine mode);
    void combineInPlace(const TRectangle& rect, const TBooleanMap& source, TCombine mode);
    void applyRun(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes, TCombine mode);
    // The search behind getMinArea: in mask coordinates over area clipped to
    // the mask; empty when nothing is set.
    TRectangle findSetArea(const TRectangle& area) const;
    void takeOver(TBooleanMap& other);

    std::unique_ptr<TMemory> FMemory;
    int32_t FWidth = 0;
    int32_t FInternalWidth = 0;
    int32_t FHeight = 0;
    bool FClearRequired = true;
    mutable bool FStatsDirty = true;
    mutable TRectangle FMinArea;
    uint8_t* FMemoryAdress = nullptr;
};

// a when condition holds, else b; no copy.
inline TBooleanMap* IfThenBooleanMap(bool condition, TBooleanMap* a, TBooleanMap* b)
{
    return condition ? a : b;
}
