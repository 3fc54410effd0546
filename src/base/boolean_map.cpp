/*
 * Keeps a two-dimensional mask with one bit per cell, each row packed into whole bytes with the
 * leftmost column in the highest bit. The bits behind the width in a row's last byte are padding
 * and must stay zero, because a resize that widens the mask turns them into real columns.
 * FClearRequired being false means that no bit is set, and FStatsDirty marks the cached FMinArea
 * as stale; code that may set bits calls markMaySet. Masks are combined row by row through a
 * buffer with one byte per cell, filled by readRunPadded and written back by applyRun. Positions
 * outside a mask are clipped on writing and count as unset.
 */
#include "base/boolean_map.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

// Masks of the bits from column x to the end of its byte, and from the start
// of the byte up to column x (most significant bit first).
uint8_t HeadMask(int64_t x) { return static_cast<uint8_t>(0xFFu >> (x & 7)); }
// Includes column x itself: for x = 2 the shift is 5 and the mask 0xE0, columns 0 to 2. The cast
// drops what was shifted beyond the byte.
uint8_t TailMask(int64_t x) { return static_cast<uint8_t>(0xFFu << (7 - (x & 7))); }
// Column 10 is the third bit of its byte: 0x80 >> 2 = 0x20.
uint8_t BitOf(int64_t x) { return static_cast<uint8_t>(0x80u >> (x & 7)); }

// Copies the bytes because a row position need not be aligned for a 64-bit read. The byte order of
// the result depends on the machine, so callers only compare it with all zeros or all ones, or
// invert it.
uint64_t LoadWord(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Sets or clears the columns [x0, x1) of a packed row.
void SetBitRange(uint8_t* row, int64_t x0, int64_t x1, bool value)
{
    if (x0 >= x1)
        return;
    // The range is half-open, so its last byte is that of column x1 - 1. For [3, 13) these are
    // bytes 0 and 1, with the masks 0x1F and 0xF8.
    const int64_t first = x0 >> 3;
    const int64_t last = (x1 - 1) >> 3;
    const auto apply = [value](uint8_t& byte, uint8_t mask) {
        byte = value ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    };
    // Within a single byte both masks must hold at once; applying them one after the other would
    // also change columns outside the range.
    if (first == last) {
        apply(row[first], HeadMask(x0) & TailMask(x1 - 1));
        return;
    }
    apply(row[first], HeadMask(x0));
    std::memset(row + first + 1, value ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
    apply(row[last], TailMask(x1 - 1));
}

// The first (last) set column in [x0, x1) of a packed row, or -1.
int64_t FindFirstSet(const uint8_t* row, int64_t x0, int64_t x1)
{
    if (x0 >= x1)
        return -1;
    const int64_t first = x0 >> 3;
    const int64_t last = (x1 - 1) >> 3;
    // Leading zeros count columns from the left: byte 2 with the value 0x10 gives 2 * 8 + 3 = 19.
    const auto position = [](int64_t byte, uint8_t v) { return byte * 8 + std::countl_zero(v); };
    if (first == last) {
        const uint8_t v = row[first] & HeadMask(x0) & TailMask(x1 - 1);
        return v ? position(first, v) : -1;
    }
    if (const uint8_t v = row[first] & HeadMask(x0))
        return position(first, v);
    int64_t i = first + 1;
    // Skips empty stretches eight bytes at a time. The word must end before the last byte, which
    // may hold columns beyond x1 and is masked on its own below.
    while (i + 8 <= last && LoadWord(row + i) == 0)
        i += 8;
    for (; i < last; ++i) {
        if (row[i])
            return position(i, row[i]);
    }
    const uint8_t v = row[last] & TailMask(x1 - 1);
    return v ? position(last, v) : -1;
}

// Mirrors FindFirstSet from the right end. Trailing zeros are counted back from the byte's last
// column, so byte 2 with the value 0x10 gives 16 + 7 - 4 = 19.
int64_t FindLastSet(const uint8_t* row, int64_t x0, int64_t x1)
{
    if (x0 >= x1)
        return -1;
    const int64_t first = x0 >> 3;
    const int64_t last = (x1 - 1) >> 3;
    const auto position = [](int64_t byte, uint8_t v) { return byte * 8 + 7 - std::countr_zero(v); };
    if (first == last) {
        const uint8_t v = row[first] & HeadMask(x0) & TailMask(x1 - 1);
        return v ? position(first, v) : -1;
    }
    if (const uint8_t v = row[last] & TailMask(x1 - 1))
        return position(last, v);
    int64_t i = last - 1;
    // The word covers the bytes i - 7 to i; the condition keeps it clear of the first byte, which
    // still needs its mask.
    while (i - 8 >= first && LoadWord(row + i - 7) == 0)
        i -= 8;
    for (; i > first; --i) {
        if (row[i])
            return position(i, row[i]);
    }
    const uint8_t v = row[first] & HeadMask(x0);
    return v ? position(first, v) : -1;
}

// An empty range counts as fully set. The two partly covered end bytes are tested first, then the
// whole bytes between them, by words as long as eight are left.
bool AllBitsSet(const uint8_t* row, int64_t x0, int64_t x1)
{
    if (x0 >= x1)
        return true;
    const int64_t first = x0 >> 3;
    const int64_t last = (x1 - 1) >> 3;
    const auto full = [](uint8_t byte, uint8_t mask) { return (byte & mask) == mask; };
    if (first == last)
        return full(row[first], HeadMask(x0) & TailMask(x1 - 1));
    if (!full(row[first], HeadMask(x0)) || !full(row[last], TailMask(x1 - 1)))
        return false;
    int64_t i = first + 1;
    while (i + 8 <= last) {
        if (LoadWord(row + i) != ~uint64_t{0})
            return false;
        i += 8;
    }
    for (; i < last; ++i) {
        if (row[i] != 0xFF)
            return false;
    }
    return true;
}

// An area clipped to a mask of width x height, as half-open column and row ranges.
struct TSpan
{
    // The defaults describe an empty span. After clipping, one direction can be empty while the
    // other still has a range, hence the test of both.
    int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    bool isEmpty() const { return x0 >= x1 || y0 >= y1; }
    int32_t width() const { return x1 - x0; }
};

// Adds in 64 bits, since left + width may exceed 32. An area with left -3 and width 10 on a mask 5
// wide becomes the columns [0, 5). An area wholly outside ends with x0 >= x1 or y0 >= y1 and so is
// empty.
TSpan ClipToMask(const TRectangle& area, int32_t width, int32_t height)
{
    TSpan span;
    if (area.width <= 0 || area.height <= 0)
        return span;
    span.x0 = static_cast<int32_t>(std::max<int64_t>(area.left, 0));
    span.y0 = static_cast<int32_t>(std::max<int64_t>(area.top, 0));
    span.x1 = static_cast<int32_t>(std::min<int64_t>(int64_t{area.left} + area.width, width));
    span.y1 = static_cast<int32_t>(std::min<int64_t>(int64_t{area.top} + area.height, height));
    return span;
}

} // namespace

TBooleanMap::TBooleanMap() : FMemory(std::make_unique<TMemory>())
{
    resize(4, 4, false);
}

// Exchanges the buffers and sizes but not the cached statistics, so those of this mask are
// declared stale. The callers here, crop and rotate, let the other mask go right afterwards.
void TBooleanMap::takeOver(TBooleanMap& other)
{
    std::swap(FMemory, other.FMemory);
    std::swap(FWidth, other.FWidth);
    std::swap(FInternalWidth, other.FInternalWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FMemoryAdress, other.FMemoryAdress);
    markMaySet();
}

// Negative sizes count as 0. An unchanged size returns at once and leaves the contents alone even
// without keepContents, so a caller that needs a blank mask has to clear it. After a failure the
// mask is 0 x 0 and its former contents are gone.
bool TBooleanMap::resize(int32_t width, int32_t height, bool keepContents)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == FWidth && height == FHeight && FMemoryAdress != nullptr)
        return true;
    markMaySet();

    // Every failure leaves the same consistent state: no block, no size, null address.
    const auto fail = [this] {
        FMemory->Resize(-1); // releases the block
        FWidth = FInternalWidth = FHeight = 0;
        FMemoryAdress = nullptr;
        return false;
    };
    // The stored row width must stay a 32-bit value.
    if (width > std::numeric_limits<int32_t>::max() - 7)
        return fail();

    // The old layout is noted and the bits are copied out first, because the block is about to be
    // resized and rows may then start at other offsets.
    const int32_t oldWidth = FWidth;
    const int32_t oldHeight = FHeight;
    const int64_t oldBytesPerRow = bytesPerRow();
    std::vector<uint8_t> oldContent;
    if (keepContents && bufferSize() > 0) {
        try {
            oldContent.assign(FMemoryAdress, FMemoryAdress + bufferSize());
        } catch (const std::bad_alloc&) {
            return fail();
        }
    }

    // Rounds up to whole bytes: a width of 10 gives 17 / 8 = 2 bytes and an internal width of 16.
    const int64_t newBytesPerRow = (int64_t{width} + 7) / 8;
    if (!FMemory->Resize(newBytesPerRow * height))
        return fail();
    FWidth = width;
    FInternalWidth = static_cast<int32_t>(newBytesPerRow * 8);
    FHeight = height;
    FMemoryAdress = FMemory->getPointer(0);
    if (bufferSize() > 0)
        std::memset(FMemoryAdress, 0, static_cast<size_t>(bufferSize()));

    if (!oldContent.empty()) {
        // Rows are moved one by one, as far as both layouts reach; the rest stays zero from the
        // memset above.
        const int64_t bytesToCopy = std::min(oldBytesPerRow, newBytesPerRow);
        for (int32_t y = 0; y < std::min(oldHeight, height); ++y)
            std::memcpy(row(y), oldContent.data() + y * oldBytesPerRow, static_cast<size_t>(bytesToCopy));
        // Narrowing from 12 to 10 columns copies the same two bytes, so the former columns 10 and
        // 11 would otherwise survive in the padding.
        if (width < oldWidth)
            clearRowPadding();
    }
    return true;
}

// After the resize both masks have the same row layout, so the whole block can be copied at once,
// padding included. When the resize fails, this mask ends up empty.
bool TBooleanMap::assign(const TBooleanMap& source)
{
    if (&source == this)
        return true;
    if (!resize(source.FWidth, source.FHeight, false))
        return false;
    if (bufferSize() > 0)
        std::memcpy(FMemoryAdress, source.FMemoryAdress, static_cast<size_t>(bufferSize()));
    markMaySet();
    return true;
}

// The hash is asked of the memory block, which knows bytes but no columns. Stray bits in the
// padding could therefore tell two equal masks apart.
uint32_t TBooleanMap::getHash()
{
    return FMemory->getHash(true);
}

// With a width of 10 the kept part of the last byte is TailMask(9) = 0xC0, columns 8 and 9. Widths
// divisible by 8, 0 among them, have no padding.
void TBooleanMap::clearRowPadding()
{
    if (FWidth % 8 == 0)
        return;
    const uint8_t keep = TailMask(FWidth - 1);
    for (int32_t y = 0; y < FHeight; ++y)
        row(y)[bytesPerRow() - 1] &= keep;
}

// ---- Single values ---------------------------------------------------------------------

bool TBooleanMap::getValue(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return false;
    return (row(y)[x >> 3] & BitOf(x)) != 0;
}

void TBooleanMap::setValue(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x >> 3] |= BitOf(x);
    markMaySet();
}

void TBooleanMap::clearValue(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x >> 3] &= static_cast<uint8_t>(~BitOf(x));
    // Removing a bit cannot make an empty mask non-empty, so FClearRequired is left as it is and
    // only the cached area becomes stale.
    FStatsDirty = true;
}

void TBooleanMap::invertValue(int32_t x, int32_t y)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x >> 3] ^= BitOf(x);
    markMaySet();
}

// ---- Whole mask and areas --------------------------------------------------------------

void TBooleanMap::clear()
{
    // Nothing can be set, so there is nothing to wipe.
    if (!FClearRequired)
        return;
    // When the cached area is valid and covers less than half of the mask, wiping that area is
    // enough, as no set bit lies outside it. On a 100 x 100 mask a 20 x 20 area counts 400 against
    // 5000.
    const int64_t half = int64_t{FWidth} * FHeight / 2;
    if (!FStatsDirty && int64_t{FMinArea.width} * FMinArea.height < half)
        fill(FMinArea, false);
    else if (bufferSize() > 0)
        std::memset(FMemoryAdress, 0, static_cast<size_t>(bufferSize()));
    // This must follow the wipe, because fill calls markMaySet even when it clears.
    FClearRequired = false;
    FStatsDirty = true;
}

void TBooleanMap::fill()
{
    if (bufferSize() > 0)
        std::memset(FMemoryAdress, 0xFF, static_cast<size_t>(bufferSize()));
    // The memset has also set the padding bits.
    clearRowPadding();
    markMaySet();
}

void TBooleanMap::fill(int32_t x, int32_t y, int32_t width, bool value)
{
    // clipRow changes x and width in place, so the range below is already inside the row.
    if (!clipRow(x, y, width))
        return;
    SetBitRange(row(y), x, int64_t{x} + width, value);
    if (value)
        markMaySet();
    else
        FStatsDirty = true;
}

void TBooleanMap::fill(const TRectangle& rectangle, bool value)
{
    const TSpan span = ClipToMask(rectangle, FWidth, FHeight);
    if (span.isEmpty())
        return;
    for (int32_t y = span.y0; y < span.y1; ++y)
        SetBitRange(row(y), span.x0, span.x1, value);
    markMaySet();
}

void TBooleanMap::invert()
{
    // Works through the block as one run of bytes, first by words and then the remainder. That
    // flips the padding too, which clearRowPadding puts back to zero.
    const int64_t size = bufferSize();
    int64_t i = 0;
    for (; i + 8 <= size; i += 8) {
        const uint64_t word = ~LoadWord(FMemoryAdress + i);
        std::memcpy(FMemoryAdress + i, &word, sizeof word);
    }
    for (; i < size; ++i)
        FMemoryAdress[i] = static_cast<uint8_t>(~FMemoryAdress[i]);
    clearRowPadding();
    markMaySet();
}

// Clears what lies outside the area and keeps the size, unlike crop. With 10 columns and an area
// from column 3 with width 4, the ranges [0, 3) and [7, 10) are cleared in its rows.
void TBooleanMap::limit(const TRectangle& area)
{
    if (!FClearRequired)
        return;
    const int64_t top = area.top;
    const int64_t bottom = top + std::max(area.height, 0); // exclusive
    const int64_t left = std::clamp<int64_t>(area.left, 0, FWidth);
    // The lower bound is left, so an area without width gives two equal edges and the whole row is
    // cleared.
    const int64_t right = std::clamp<int64_t>(int64_t{area.left} + std::max(area.width, 0), left, FWidth);
    for (int32_t y = 0; y < FHeight; ++y) {
        if (y < top || y >= bottom) {
            SetBitRange(row(y), 0, FWidth, false);
        } else {
            SetBitRange(row(y), 0, left, false);
            SetBitRange(row(y), right, FWidth, false);
        }
    }
    FStatsDirty = true;
}

// The mask takes the size of the area even where that reaches beyond the old edges; the added
// cells are unset. If the copy cannot be made, the mask stays as it was.
bool TBooleanMap::crop(const TRectangle& area)
{
    std::unique_ptr<TBooleanMap> cropped = createCopy(area);
    if (!cropped)
        return false;
    takeOver(*cropped);
    return true;
}

// ---- Runs ------------------------------------------------------------------------------

bool TBooleanMap::clipRow(int32_t& x, int32_t y, int32_t& valueCount) const
{
    if (y < 0 || y >= FHeight)
        return false;
    // For x = -3, 10 values and a width of 5 the run becomes x = 0 with 5 values. The arguments
    // are changed only when something is left. Callers with a buffer must note that its first byte
    // then belongs to the clipped start, not to the x passed in.
    const int64_t start = std::max<int64_t>(x, 0);
    const int64_t end = std::min<int64_t>(int64_t{x} + valueCount, FWidth);
    if (end <= start)
        return false;
    x = static_cast<int32_t>(start);
    valueCount = static_cast<int32_t>(end - start);
    return true;
}

// The counterpart of clipRow for a run going down one column.
bool TBooleanMap::clipColumn(int32_t x, int32_t& y, int32_t& valueCount) const
{
    if (x < 0 || x >= FWidth)
        return false;
    const int64_t start = std::max<int64_t>(y, 0);
    const int64_t end = std::min<int64_t>(int64_t{y} + valueCount, FHeight);
    if (end <= start)
        return false;
    y = static_cast<int32_t>(start);
    valueCount = static_cast<int32_t>(end - start);
    return true;
}

// Unpacks a run into one byte per cell. The memory block takes a byte offset and a bit within it:
// x = 13 in row 2 with 3 bytes per row is byte 2 * 3 + 1 = 7, bit 5. A run wholly outside leaves
// the buffer untouched.
void TBooleanMap::getAsBytes(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const
{
    if (clipRow(x, y, valueCount))
        FMemory->getBitsAsBytes(bytes, y * bytesPerRow() + (x >> 3), valueCount, x & 7);
}

void TBooleanMap::getAsBytesVertical(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const
{
    // Going down a column keeps the bit and advances by one row's bytes per value.
    if (clipColumn(x, y, valueCount))
        FMemory->getBitsAsBytesStep(bytes, y * bytesPerRow() + (x >> 3), valueCount, bytesPerRow(), x & 7);
}

void TBooleanMap::setAsBytes(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes)
{
    if (!clipRow(x, y, valueCount))
        return;
    FMemory->setBytesAsBits(bytes, y * bytesPerRow() + (x >> 3), valueCount, x & 7);
    markMaySet();
}

void TBooleanMap::setAsBytesVertical(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes)
{
    if (!clipColumn(x, y, valueCount))
        return;
    FMemory->setBytesAsBitsStep(bytes, y * bytesPerRow() + (x >> 3), valueCount, bytesPerRow(), x & 7);
    markMaySet();
}

void TBooleanMap::getAsDoubleWords(int32_t x, int32_t y, int32_t valueCount, uint32_t* values) const
{
    if (!clipRow(x, y, valueCount))
        return;
    const uint8_t* packed = row(y);
    for (int32_t i = 0; i < valueCount; ++i) {
        const int64_t column = int64_t{x} + i;
        // A set cell yields the value of its bit, not 1: column 10 gives 32. Test the results
        // against zero.
        values[i] = packed[column >> 3] & BitOf(column);
    }
}

// Clears the cells whose byte is zero and leaves the others as they are, so it can only remove
// bits.
void TBooleanMap::logicAnd(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes)
{
    if (!clipRow(x, y, valueCount))
        return;
    uint8_t* packed = row(y);
    for (int32_t i = 0; i < valueCount; ++i) {
        const int64_t column = int64_t{x} + i;
        if (bytes[i] == 0)
            packed[column >> 3] &= static_cast<uint8_t>(~BitOf(column));
    }
    FStatsDirty = true;
}

void TBooleanMap::logicOr(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes)
{
    if (!clipRow(x, y, valueCount))
        return;
    uint8_t* packed = row(y);
    for (int32_t i = 0; i < valueCount; ++i) {
        const int64_t column = int64_t{x} + i;
        if (bytes[i] != 0)
            packed[column >> 3] |= BitOf(column);
    }
    markMaySet();
}

// The opposite choice to logicAnd: a non-zero byte clears its cell. This is the step behind
// subtract.
void TBooleanMap::clearWhereSet(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes)
{
    if (!clipRow(x, y, valueCount))
        return;
    uint8_t* packed = row(y);
    for (int32_t i = 0; i < valueCount; ++i) {
        const int64_t column = int64_t{x} + i;
        if (bytes[i] != 0)
            packed[column >> 3] &= static_cast<uint8_t>(~BitOf(column));
    }
    FStatsDirty = true;
}

void TBooleanMap::getAsBits(int32_t x, int32_t y, int32_t valueCount, uint8_t* bits) const
{
    // Runs must start on a byte boundary, because packed bytes are copied without shifting; any
    // other x does nothing and leaves the buffer untouched.
    if (x < 0 || x % 8 != 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    valueCount = std::min(valueCount, FWidth - x);
    // Copies whole bytes: 10 values take 2 bytes, whose last 6 bits hold whatever follows the run
    // in the row.
    if (valueCount > 0)
        std::memcpy(bits, row(y) + x / 8, static_cast<size_t>((int64_t{valueCount} + 7) / 8));
}

void TBooleanMap::setAsBits(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bits)
{
    if (x < 0 || x % 8 != 0 || x >= FWidth || y < 0 || y >= FHeight)
        return;
    valueCount = std::min(valueCount, FWidth - x);
    if (valueCount <= 0)
        return;
    uint8_t* target = row(y) + x / 8;
    // For 11 values one byte is copied whole and 3 bits remain, which the mask 0xE0 merges into
    // the next byte.
    const int32_t wholeBytes = valueCount / 8;
    std::memcpy(target, bits, static_cast<size_t>(wholeBytes));
    if (const int32_t rest = valueCount % 8) {
        // Values past the run (and the row padding) keep their bits.
        const uint8_t runMask = TailMask(rest - 1);
        target[wholeBytes] = static_cast<uint8_t>((target[wholeBytes] & ~runMask) | (bits[wholeBytes] & runMask));
    }
    markMaySet();
}

// ---- Combining -------------------------------------------------------------------------

void TBooleanMap::readRunPadded(int32_t x, int32_t y, int32_t valueCount, uint8_t* bytes) const
{
    if (valueCount <= 0)
        return;
    // Zeroes the buffer first, so that cells outside this mask read as unset. With x = -2 and 5
    // values the clipped run starts at column 0 and is written from bytes + 2, leaving the first
    // two at zero.
    std::memset(bytes, 0, static_cast<size_t>(valueCount));
    int32_t start = x;
    int32_t count = valueCount;
    if (clipRow(start, y, count))
        getAsBytes(start, y, count, bytes + (int64_t{start} - x));
}

// The byte buffer means the same in each mode, non-zero for a set source cell; the modes differ in
// which cells they touch. Copy writes both states, Or only sets, AndNot and And only clear.
void TBooleanMap::applyRun(int32_t x, int32_t y, int32_t valueCount, const uint8_t* bytes, TCombine mode)
{
    switch (mode) {
    case TCombine::Copy:
        setAsBytes(x, y, valueCount, bytes);
        break;
    case TCombine::Or:
        logicOr(x, y, valueCount, bytes);
        break;
    case TCombine::AndNot:
        clearWhereSet(x, y, valueCount, bytes);
        break;
    case TCombine::And:
        logicAnd(x, y, valueCount, bytes);
        break;
    }
}

void TBooleanMap::combine(int32_t x, int32_t y, const TBooleanMap& source, const TRectangle& sourceArea,
                          TCombine mode)
{
    TRectangle destination = TRectangle::fromValues(x, y, sourceArea.width, sourceArea.height);
    TRectangle from = sourceArea;
    // The target is cut to this mask, and the source area is passed along to be shifted with it,
    // since the loop pairs their corners. The source area is not cut to the source: cells beyond
    // it arrive as zero, so Copy and And clear the matching target cells.
    destination.clipAndDelta(from, getSize());
    if (destination.isEmpty())
        return;

    // Combining a mask with itself reads from a snapshot, so rows already
    // written are not read again.
    std::unique_ptr<TBooleanMap> snapshot;
    const TBooleanMap* reader = &source;
    if (&source == this) {
        snapshot = createCopy();
        if (!snapshot)
            return;
        reader = snapshot.get();
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(destination.width));
    for (int32_t r = 0; r < destination.height; ++r) {
        reader->readRunPadded(from.left, from.top + r, destination.width, buffer.data());
        applyRun(destination.left, destination.top + r, destination.width, buffer.data(), mode);
    }
}

// Uses the same coordinates in both masks. No snapshot is needed when source is this mask, because
// each row is read completely before the same row is written.
void TBooleanMap::combineInPlace(const TRectangle& rect, const TBooleanMap& source, TCombine mode)
{
    const TSpan span = ClipToMask(rect, FWidth, FHeight);
    if (span.isEmpty())
        return;
    std::vector<uint8_t> buffer(static_cast<size_t>(span.width()));
    for (int32_t y = span.y0; y < span.y1; ++y) {
        source.readRunPadded(span.x0, y, span.width(), buffer.data());
        applyRun(span.x0, y, span.width(), buffer.data(), mode);
    }
}

void TBooleanMap::setValues(int32_t x, int32_t y, const TBooleanMap& source, const TRectangle& sourceArea)
{
    combine(x, y, source, sourceArea, TCombine::Copy);
}

void TBooleanMap::setValues(int32_t x, int32_t y, const TBooleanMap& source)
{
    combine(x, y, source, source.getSize(), TCombine::Copy);
}

void TBooleanMap::logicOr(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea)
{
    combine(x, y, boolBitmap, sourceArea, TCombine::Or);
}

void TBooleanMap::logicOr(int32_t x, int32_t y, const TBooleanMap& boolBitmap)
{
    combine(x, y, boolBitmap, boolBitmap.getSize(), TCombine::Or);
}

void TBooleanMap::add(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea)
{
    combine(x, y, boolBitmap, sourceArea, TCombine::Or);
}

void TBooleanMap::add(int32_t x, int32_t y, const TBooleanMap& boolBitmap)
{
    combine(x, y, boolBitmap, boolBitmap.getSize(), TCombine::Or);
}

void TBooleanMap::subtract(int32_t x, int32_t y, const TBooleanMap& boolBitmap, const TRectangle& sourceArea)
{
    combine(x, y, boolBitmap, sourceArea, TCombine::AndNot);
}

void TBooleanMap::subtract(int32_t x, int32_t y, const TBooleanMap& boolBitmap)
{
    combine(x, y, boolBitmap, boolBitmap.getSize(), TCombine::AndNot);
}

// Changes only the cells that the other mask covers when placed at (x, y); cells around it keep
// their values.
void TBooleanMap::logicAnd(int32_t x, int32_t y, const TBooleanMap& boolBitmap)
{
    combine(x, y, boolBitmap, boolBitmap.getSize(), TCombine::And);
}

// Within the rectangle, cells that lie beyond the other mask are cleared; outside the rectangle
// nothing changes.
void TBooleanMap::logicAnd(const TRectangle& rect, const TBooleanMap& boolBitmap)
{
    combineInPlace(rect, boolBitmap, TCombine::And);
}

void TBooleanMap::logicOr(const TRectangle& rect, const TBooleanMap& boolBitmap)
{
    combineInPlace(rect, boolBitmap, TCombine::Or);
}

// ---- Queries ---------------------------------------------------------------------------

TRectangle TBooleanMap::findSetArea(const TRectangle& area) const
{
    const TSpan span = ClipToMask(area, FWidth, FHeight);
    int64_t leastColumn = -1;
    int64_t greatestColumn = -1;
    int32_t leastRow = -1;
    int32_t greatestRow = -1;
    // An empty span starts at its end row, so the loop is skipped even if only the columns were
    // clipped away.
    for (int32_t y = span.isEmpty() ? span.y1 : span.y0; y < span.y1; ++y) {
        const uint8_t* packed = row(y);
        const int64_t first = FindFirstSet(packed, span.x0, span.x1);
        if (first < 0)
            continue;
        // The search from the right can stop at `first`, which is known to be set, so it always
        // finds a column.
        const int64_t last = FindLastSet(packed, first, span.x1);
        if (leastRow < 0) {
            leastRow = y;
            leastColumn = first;
            greatestColumn = last;
        }
        greatestRow = y;
        leastColumn = std::min(leastColumn, first);
        greatestColumn = std::max(greatestColumn, last);
    }
    if (leastRow < 0)
        return EmptyRectangle;
    // Both corners are positions of set cells, not exclusive ends.
    return TRectangle::fromDots(static_cast<int32_t>(leastColumn), leastRow, static_cast<int32_t>(greatestColumn),
                                greatestRow);
}

// Scans only after a change and keeps the result until the next one. The method is const but does
// write the cache. A mask known to have no set bit is answered without a scan.
TRectangle TBooleanMap::getMinArea() const
{
    if (FStatsDirty) {
        FMinArea = FClearRequired ? findSetArea(getSize()) : EmptyRectangle;
        FStatsDirty = false;
    }
    return FMinArea;
}

TRectangle TBooleanMap::getMinArea(const TRectangle& overallArea) const
{
    TRectangle found = findSetArea(overallArea);
    if (found.isEmpty())
        return EmptyRectangle;
    // Counted from the area's corner; the found area lies inside it.
    found.left = static_cast<int32_t>(int64_t{found.left} - overallArea.left);
    // With an area starting at row 10 and the first set row at 13, the result is 3.
    found.top = static_cast<int32_t>(int64_t{found.top} - overallArea.top);
    return found;
}

bool TBooleanMap::isEmpty() const
{
    return getMinArea().isEmpty();
}

// Looks at the bits directly, without the cache, and stops at the first row with a set one. Parts
// of the rectangle outside the mask count as empty.
bool TBooleanMap::isEmpty(const TRectangle& rect) const
{
    const TSpan span = ClipToMask(rect, FWidth, FHeight);
    for (int32_t y = span.isEmpty() ? span.y1 : span.y0; y < span.y1; ++y) {
        if (FindFirstSet(row(y), span.x0, span.x1) >= 0)
            return false;
    }
    return true;
}

bool TBooleanMap::isSet(const TRectangle& area) const
{
    if (area.width <= 0 || area.height <= 0)
        return true;
    // Positions outside the mask read as unset.
    if (area.left < 0 || area.top < 0 || int64_t{area.left} + area.width > FWidth
        || int64_t{area.top} + area.height > FHeight)
        return false;
    // The sum fits into 32 bits here, as the test above has bounded it by FHeight.
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        if (!AllBitsSet(row(y), area.left, int64_t{area.left} + area.width))
            return false;
    }
    return true;
}

// A mask without cells answers true here, and isEmpty does so as well.
bool TBooleanMap::isSet() const
{
    return isSet(getSize());
}

// Judges only the part inside the mask: unlike in isSet, cells outside do not count as unset. The
// scan ends as soon as both kinds were seen.
bool TBooleanMap::isMixed(const TRectangle& area) const
{
    const TSpan span = ClipToMask(area, FWidth, FHeight);
    bool anySet = false;
    bool anyClear = false;
    for (int32_t y = span.isEmpty() ? span.y1 : span.y0; y < span.y1 && !(anySet && anyClear); ++y) {
        anySet = anySet || FindFirstSet(row(y), span.x0, span.x1) >= 0;
        anyClear = anyClear || !AllBitsSet(row(y), span.x0, span.x1);
    }
    return anySet && anyClear;
}

// The smallest area around the set cells must be filled without a gap; a mask with nothing set is
// no rectangle.
bool TBooleanMap::isRectangle() const
{
    const TRectangle area = getMinArea();
    return !area.isEmpty() && isSet(area);
}

// The other mask must lie completely inside this one at (x, y). The rows are unpacked because x
// may shift the columns against byte boundaries, where packed bytes would not line up.
bool TBooleanMap::equalsOther(int32_t x, int32_t y, const TBooleanMap& boolBitmap) const
{
    if (x < 0 || y < 0 || int64_t{x} + boolBitmap.FWidth > FWidth || int64_t{y} + boolBitmap.FHeight > FHeight)
        return false;
    const int32_t width = boolBitmap.FWidth;
    std::vector<uint8_t> mine(static_cast<size_t>(width));
    std::vector<uint8_t> theirs(static_cast<size_t>(width));
    for (int32_t r = 0; r < boolBitmap.FHeight; ++r) {
        getAsBytes(x, y + r, width, mine.data());
        boolBitmap.getAsBytes(0, r, width, theirs.data());
        for (int32_t i = 0; i < width; ++i) {
            if ((mine[i] != 0) != (theirs[i] != 0))
                return false;
        }
    }
    return true;
}

bool TBooleanMap::equalsOther(const TBooleanMap& boolBitmap) const
{
    return FWidth == boolBitmap.FWidth && FHeight == boolBitmap.FHeight && equalsOther(0, 0, boolBitmap);
}

// Masks of different size give EmptyRectangle, the same answer as masks without a difference, so
// callers who care must compare the sizes themselves.
TRectangle TBooleanMap::getMinDifference(const TBooleanMap& other, const TRectangle& areaToCheck) const
{
    if (FWidth != other.FWidth || FHeight != other.FHeight)
        return EmptyRectangle;
    const TSpan span = ClipToMask(areaToCheck, FWidth, FHeight);
    if (span.isEmpty())
        return EmptyRectangle;
    std::vector<uint8_t> difference(static_cast<size_t>(bytesPerRow()));
    int64_t leastColumn = std::numeric_limits<int64_t>::max();
    int64_t greatestColumn = -1;
    int32_t leastRow = -1;
    int32_t greatestRow = -1;
    const int64_t firstByte = span.x0 >> 3;
    const int64_t lastByte = (int64_t{span.x1} - 1) >> 3;
    for (int32_t y = span.y0; y < span.y1; ++y) {
        const uint8_t* mine = row(y);
        const uint8_t* theirs = other.row(y);
        // Both rows have the same column layout, so an exclusive or leaves a set bit exactly where
        // they differ. The end bytes may include columns outside the span; the searches mask them
        // away. Indexing by the row's own byte number keeps the found columns absolute.
        for (int64_t i = firstByte; i <= lastByte; ++i)
            difference[i] = mine[i] ^ theirs[i];
        const int64_t first = FindFirstSet(difference.data(), span.x0, span.x1);
        if (first < 0)
            continue;
        if (leastRow < 0)
            leastRow = y;
        greatestRow = y;
        leastColumn = std::min(leastColumn, first);
        greatestColumn = std::max(greatestColumn, FindLastSet(difference.data(), first, span.x1));
    }
    if (leastRow < 0)
        return EmptyRectangle;
    return TRectangle::fromDots(static_cast<int32_t>(leastColumn), leastRow, static_cast<int32_t>(greatestColumn),
                                greatestRow);
}

// ---- New masks -------------------------------------------------------------------------

std::unique_ptr<TBooleanMap> TBooleanMap::createCopy() const
{
    auto copy = std::make_unique<TBooleanMap>();
    if (!copy->assign(*this))
        return nullptr;
    return copy;
}

std::unique_ptr<TBooleanMap> TBooleanMap::createCopy(const TRectangle& area) const
{
    auto copy = std::make_unique<TBooleanMap>();
    // The copy has the size of the area, even where that reaches beyond this mask; such cells stay
    // unset. A null result means that the memory was not available.
    if (!copy->resize(area.width, area.height, false))
        return nullptr;
    copy->clear();
    copy->setValues(0, 0, *this, area);
    return copy;
}

std::unique_ptr<TBooleanMap> TBooleanMap::createScaledCopy(int32_t width, int32_t height) const
{
    auto copy = std::make_unique<TBooleanMap>();
    if (!copy->resize(width, height, false))
        return nullptr;
    copy->clear();
    const int32_t targetWidth = copy->FWidth;
    const int32_t targetHeight = copy->FHeight;
    // Without cells on either side there is nothing to sample. It also keeps size - 1 in the
    // helper below from becoming negative.
    if (targetWidth == 0 || targetHeight == 0 || FWidth == 0 || FHeight == 0)
        return copy;

    // Target position p of n takes source position trunc(p / n * size), kept inside.
    const auto sourceIndex = [](int32_t p, int32_t n, int32_t size) {
        // Picks the nearest source cell to the left or above, without averaging: position 3 of 4
        // in a source of 10 takes trunc(0.75 * 10) = 7.
        const double scaled = std::trunc(static_cast<double>(p) / n * size);
        return static_cast<int32_t>(std::clamp(scaled, 0.0, static_cast<double>(size - 1)));
    };
    std::vector<int32_t> sourceColumns(static_cast<size_t>(targetWidth));
    for (int32_t c = 0; c < targetWidth; ++c)
        sourceColumns[c] = sourceIndex(c, targetWidth, FWidth);

    std::vector<uint8_t> sourceRow(static_cast<size_t>(FWidth));
    std::vector<uint8_t> targetRow(static_cast<size_t>(targetWidth));
    int32_t loadedRow = -1;
    for (int32_t r = 0; r < targetHeight; ++r) {
        const int32_t sourceY = sourceIndex(r, targetHeight, FHeight);
        // When enlarging, neighbouring target rows share a source row, so the unpacked result is
        // reused. The starting value -1 matches no row.
        if (sourceY != loadedRow) {
            getAsBytes(0, sourceY, FWidth, sourceRow.data());
            for (int32_t c = 0; c < targetWidth; ++c)
                targetRow[c] = sourceRow[sourceColumns[c]];
            loadedRow = sourceY;
        }
        copy->setAsBytes(0, r, targetWidth, targetRow.data());
    }
    return copy;
}

// ---- Geometry --------------------------------------------------------------------------

void TBooleanMap::flip(TFlipMode mode)
{
    if (mode == fmHorizontal) {
        // Mirrors through single bytes, since reversing the packed bits would carry the padding to
        // the left edge.
        std::vector<uint8_t> buffer(static_cast<size_t>(FWidth));
        for (int32_t y = 0; y < FHeight; ++y) {
            getAsBytes(0, y, FWidth, buffer.data());
            std::reverse(buffer.begin(), buffer.end());
            setAsBytes(0, y, FWidth, buffer.data());
        }
    } else {
        // Whole packed rows change places from the outside inwards; with an odd height the middle
        // row stays.
        for (int32_t top = 0, bottom = FHeight - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(row(top), row(top) + bytesPerRow(), row(bottom));
    }
    FStatsDirty = true;
}

// Builds the turned mask beside this one and swaps it in at the end, so a failed resize leaves
// this mask unchanged. Each new row is one old row or column, reversed where needed. rm90 turns
// counter-clockwise: in a 3 x 2 mask the old cell (2, 0) moves to (0, 0).
void TBooleanMap::rotate(TRotationMode rotation)
{
    const bool quarterTurn = rotation != rm180;
    TBooleanMap rotated;
    if (!rotated.resize(quarterTurn ? FHeight : FWidth, quarterTurn ? FWidth : FHeight, false))
        return;
    rotated.clear();
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(FWidth, FHeight)));
    uint8_t* const begin = buffer.data();
    for (int32_t y = 0; y < rotated.FHeight; ++y) {
        switch (rotation) {
        case rm90: // new (x, y) = old (width - 1 - y, x)
            getAsBytesVertical(FWidth - 1 - y, 0, FHeight, begin);
            break;
        case rm180: // new (x, y) = old (width - 1 - x, height - 1 - y)
            getAsBytes(0, FHeight - 1 - y, FWidth, begin);
            std::reverse(begin, begin + FWidth);
            break;
        case rm270: // new (x, y) = old (y, height - 1 - x)
            getAsBytesVertical(y, 0, FHeight, begin);
            std::reverse(begin, begin + FHeight);
            break;
        }
        rotated.setAsBytes(0, y, rotated.FWidth, begin);
    }
    takeOver(rotated);
}

// Grows the set cells by one step left, right, up and down, but not diagonally: a lone cell
// becomes a cross of five. The size stays the same, so growth ends at the edges.
void TBooleanMap::enlarge()
{
    if (FWidth == 0 || FHeight == 0)
        return;
    const auto width = static_cast<size_t>(FWidth);
    // Rows of the mask as it was before the operation.
    std::vector<uint8_t> previous(width, 0);
    std::vector<uint8_t> current(width, 0);
    std::vector<uint8_t> next(width, 0);
    std::vector<uint8_t> result(width, 0);
    getAsBytes(0, 0, FWidth, current.data());
    for (int32_t y = 0; y < FHeight; ++y) {
        if (y + 1 < FHeight)
            getAsBytes(0, y + 1, FWidth, next.data());
        else
            std::fill(next.begin(), next.end(), 0);
        for (size_t x = 0; x < width; ++x) {
            const bool left = x > 0 && current[x - 1];
            const bool right = x + 1 < width && current[x + 1];
            result[x] = (current[x] || left || right || previous[x] || next[x]) ? 1 : 0;
        }
        // Overwrites the row in the mask, whose old state lives on in `current` and is needed as
        // the upper neighbour of the next row.
        setAsBytes(0, y, FWidth, result.data());
        // The two swaps move the window down one row without copying. Afterwards `next` holds
        // outdated data, which the following pass refills or zeroes.
        std::swap(previous, current);
        std::swap(current, next);
    }
}
