/*
 * Keeps an 8-bit indexed image as one block of color table indices, row after row without padding,
 * next to a current color table, a backup table and a gray table derived on demand. Size changes
 * go through allocatePixels, whose limit MaxRunLength lets the row and column code work in fixed
 * stack buffers. Writers first cut a run or rectangle to the frame, then expand a mask row to
 * bytes with readMaskRow and merge pixels under it. Copies clip source and target in step, so a
 * cut on one side shifts the other. setPalette marks the gray table stale, and it is rebuilt when
 * next asked for.
 */
#include "model/image/frame.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/boolean_map.h"
#include "model/color/color_table.h"
#include "model/image/frame_allocation.h"
#include "model/color/gray_ramp.h"

namespace
{
using TRowBuffer = std::array<uint8_t, TFrame::MaxRunLength>;

// With 255 in all four bytes in every entry of both tables, any index of a new frame looks up as
// white until a palette is set.
constexpr TRGBTableEntry WhiteEntryAllBytes{255, 255, 255, 255};

// target[i] := source[i] where mask[i] is non-zero. Written without branches
// so that the compiler can process many pixels per instruction.
void CopyWhereMaskSet(uint8_t* target, const uint8_t* source, const uint8_t* mask, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        // The negation turns a comparison result of 1 into -1, which is 0xFF as a byte, and leaves
        // 0 as 0x00. With mask 7, source 0x12 and target 0x34 the next line yields 0x12; with mask
        // 0 it yields 0x34.
        const uint8_t select = static_cast<uint8_t>(-static_cast<int32_t>(mask[i] != 0));
        target[i] = static_cast<uint8_t>((source[i] & select) | (target[i] & ~select));
    }
}

// target[i] := value where mask[i] is non-zero.
void FillWhereMaskSet(uint8_t* target, uint8_t value, const uint8_t* mask, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t select = static_cast<uint8_t>(-static_cast<int32_t>(mask[i] != 0));
        target[i] = static_cast<uint8_t>((value & select) | (target[i] & ~select));
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle, size and tables
// ---------------------------------------------------------------------------

TFrame::TFrame()
    : Picture(std::make_unique<TMemory>())
{
    // Both tables are filled before the first resize so that a frame has usable colors from the
    // start; resize itself does not touch them.
    FRGBTable.fill(WhiteEntryAllBytes);
    FBackupRgbTable.fill(WhiteEntryAllBytes);
    resize(4, 4);
}

// Delegates to the default constructor first because assign needs an existing block and a valid
// size to compare with. A source of 4 x 4 pixels therefore needs no second allocation.
TFrame::TFrame(const TFrame& other)
    : TFrame()
{
    assign(other);
}

TFrame::~TFrame() = default;

// New pixels are zeroed only if the size really changes: a call with the current size returns true
// and keeps the picture as it is.
bool TFrame::resize(int32_t width, int32_t height)
{
    return allocatePixels(width, height, true);
}

// Central place for size changes. With zeroed false the content of the new block is unspecified,
// so the caller must overwrite every pixel, as assign does.
bool TFrame::allocatePixels(int32_t width, int32_t height, bool zeroed)
{
    if (width == FWidth && height == FHeight)
        return true;
    // MaxRunLength is also the length of TRowBuffer. Too great a width throws, while too great a
    // height or a negative dimension gives false; in each case the frame keeps its pixels and
    // size.
    if (width > MaxRunLength)
        throw std::runtime_error("Internal error: Frame width out of bounds ( " + std::to_string(width) + " )!");
    // The row and column buffers cannot hold more; refused before anything changes.
    if (width < 0 || height < 0 || height > MaxRunLength)
        return false;
    // Widened before multiplying, so that the product of two 32-bit dimensions cannot overflow.
    const int64_t size = int64_t{width} * height;
    if (!FrameAllocation::resizeBlock(*Picture, size, zeroed)) {
        // The block is gone: keep the size consistent with it.
        releasePixels();
        return false;
    }
    FWidth = width;
    FHeight = height;
    return true;
}

// Installs a new memory object instead of a null pointer, because later calls dereference Picture
// without a test. The result is a consistent 0 x 0 frame, and the color tables stay.
void TFrame::releasePixels()
{
    Picture = std::make_unique<TMemory>();
    FWidth = 0;
    FHeight = 0;
}

// Tables are taken over only after the allocation has succeeded. The pixels are not zeroed first
// since the copy covers the whole block. On false the frame is either unchanged or, if the block
// was lost, 0 x 0.
bool TFrame::assign(const TFrame& otherFrame)
{
    if (&otherFrame == this)
        return true;
    if (!allocatePixels(otherFrame.FWidth, otherFrame.FHeight, false))
        return false;
    FRGBTable = otherFrame.FRGBTable;
    FBackupRgbTable = otherFrame.FBackupRgbTable;
    // The gray table is not copied but derived again from the new color table when needed.
    FGrayScaleDataValid = false;
    const int64_t size = int64_t{FWidth} * FHeight;
    if (size > 0)
        std::memcpy(pixels(), otherFrame.pixels(), static_cast<size_t>(size));
    return true;
}

// Set bits become index 1 and clear bits index 0, while the color tables stay as they are. A map
// wider than MaxRunLength makes resize throw.
bool TFrame::assign(const TBooleanMap& booleanMap)
{
    if (!resize(booleanMap.getWidth(), booleanMap.getHeight()))
        return false;
    TRowBuffer bits;
    for (int32_t y = 0; y < FHeight; ++y) {
        readMaskRow(&booleanMap, 0, y, FWidth, bits.data());
        uint8_t* target = row(y);
        for (int32_t x = 0; x < FWidth; ++x)
            target[x] = bits[x] != 0 ? 1 : 0;
    }
    return true;
}

// Swaps the memory objects rather than the pixels, so the cost does not depend on the picture size
// and nothing can fail for lack of memory. Size, tables and the gray table's valid flag must move
// along with the block they describe.
void TFrame::exchangeContent(TFrame& other)
{
    std::swap(FWidth, other.FWidth);
    std::swap(FHeight, other.FHeight);
    std::swap(FGrayScaleDataValid, other.FGrayScaleDataValid);
    std::swap(FGrayScalePalette, other.FGrayScalePalette);
    std::swap(FBackupRgbTable, other.FBackupRgbTable);
    std::swap(FRGBTable, other.FRGBTable);
    std::swap(Picture, other.Picture);
}

TRectangle TFrame::getRectangle() const
{
    return TRectangle::fromValues(0, 0, FWidth, FHeight);
}

// The storage mode decides what happens to the backup table: it receives the previous current
// table, receives the new table too, or is left alone.
void TFrame::setPalette(const TRGBTable8& rgbTable, TFramePaletteStorageMode storageMode)
{
    // Passing the backup table with fpsBackupCurrent swaps the two tables. Without this copy the
    // backup would be overwritten first, and the current table would then be assigned its own old
    // content.
    const TRGBTable8 table = rgbTable; // the argument may be one of our own tables
    if (storageMode == fpsBackupCurrent)
        FBackupRgbTable = FRGBTable;
    FRGBTable = table;
    if (storageMode == fpsOverrideBackup)
        FBackupRgbTable = table;
    FGrayScaleDataValid = false;
}

void TFrame::setPalettes(const TFrame& otherFrame)
{
    FRGBTable = otherFrame.FRGBTable;
    FBackupRgbTable = otherFrame.FBackupRgbTable;
    FGrayScaleDataValid = false;
}

// Goes through setPalette, so the former backup table is replaced as well and the cached gray
// levels become stale.
void TFrame::setGrayPalette(const TByteArray8& grayTable)
{
    TRGBTable8 table{};
    GrayLevelsToRgbTable(grayTable, table);
    setPalette(table, fpsOverrideBackup);
}

void TFrame::setGrayPalette(int32_t bitDepth)
{
    setPalette(CreateGrayRampTable(bitDepth), fpsOverrideBackup);
}

TRGBTableEntry TFrame::getRgbTableEntry(int32_t index) const
{
    // An index outside 0..255 gives a default entry instead of an access beyond the table.
    if (index < 0 || index > 255)
        return TRGBTableEntry{};
    return FRGBTable[index];
}

void TFrame::backupPalette(TRGBTable8& frameRGBTableBackup, TRGBTable8& frameOldRGBTableBackup) const
{
    frameRGBTableBackup = FRGBTable;
    frameOldRGBTableBackup = FBackupRgbTable;
}

void TFrame::restorePalette(const TRGBTable8& frameRGBTableBackup, const TRGBTable8& frameOldRGBTableBackup)
{
    FRGBTable = frameRGBTableBackup;
    FBackupRgbTable = frameOldRGBTableBackup;
}

// Rebuilds the cache from the red components alone, which equals the gray level only for tables
// whose red, green and blue agree. With force set it rebuilds even when the cache is marked valid.
void TFrame::updateGrayScaleData(bool force)
{
    if (FGrayScaleDataValid && !force)
        return;
    for (int32_t i = 0; i < 256; ++i)
        FGrayScalePalette[i] = FRGBTable[i].red;
    FGrayScaleDataValid = true;
}

// Not const because it may fill the cache. The reference points at the member itself, so its
// content changes when the cache is rebuilt after a palette change.
const TByteArray8& TFrame::getGrayScalePalette()
{
    updateGrayScaleData(false);
    return FGrayScalePalette;
}

// ---------------------------------------------------------------------------
// Pixel access
// ---------------------------------------------------------------------------

uint8_t TFrame::getPixel(int32_t x, int32_t y) const
{
    // Positions outside the frame read as 0, which a caller cannot tell from a real pixel of index
    // 0.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return 0;
    return row(y)[x];
}

void TFrame::setPixel(int32_t x, int32_t y, uint8_t pixel)
{
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight)
        return;
    row(y)[x] = pixel;
}

// Cuts a horizontal run to the frame and reports in skipped how many values were lost on the left,
// so that callers can advance their buffers by as much. In a frame 10 wide, x = -3 with count = 8
// becomes x = 0, count = 5, skipped = 3. After true, count is at most the frame width and thus
// fits a TRowBuffer.
bool TFrame::clipRowRun(int32_t& x, int32_t y, int32_t& count, int32_t& skipped) const
{
    skipped = 0;
    if (y < 0 || y >= FHeight || count < 1)
        return false;
    if (x < 0) {
        // Negated in 64 bits because the smallest 32-bit value has no positive counterpart.
        const int64_t overhang = -int64_t{x};
        if (overhang >= count)
            return false;
        skipped = static_cast<int32_t>(overhang);
        count -= skipped;
        x = 0;
    }
    if (x >= FWidth)
        return false;
    count = std::min(count, FWidth - x);
    return count > 0;
}

namespace
{
// Byte runs for every bit pattern, most significant bit first (1 = set).
constexpr auto BitsToBytes = [] {
    // Built at compile time. The value 0xA0, for example, expands to 1, 0, 1, 0, 0, 0, 0, 0.
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (int32_t value = 0; value < 256; ++value)
        for (int32_t bit = 0; bit < 8; ++bit)
            table[value][bit] = static_cast<uint8_t>((value >> (7 - bit)) & 1);
    return table;
}();
} // namespace

// Expands one mask row to one byte per pixel, 1 for set and 0 for clear. A null mask means that
// every pixel is selected, while a row above or below the mask selects none. The whole of bytes[0
// .. count - 1] is written in each case.
void TFrame::readMaskRow(const TBooleanMap* mask, int32_t x, int32_t y, int32_t count, uint8_t* bytes)
{
    if (count <= 0)
        return;
    if (mask == nullptr) {
        std::memset(bytes, 1, static_cast<size_t>(count));
        return;
    }
    std::memset(bytes, 0, static_cast<size_t>(count));
    if (y < 0 || y >= mask->getHeight())
        return;
    // Keep each bit at the position of its pixel; positions outside the mask stay 0.
    const int64_t first = std::max<int64_t>(x, 0);
    // The last bound limits the values read to MaxRunLength, which the two local buffers are sized
    // for, with room for up to 7 extra bits from the alignment below.
    const int64_t last = std::min({int64_t{x} + count, int64_t{mask->getWidth()}, first + MaxRunLength}); // exclusive
    if (first >= last)
        return;
    // Whole bytes of bits from the byte that holds the first value on, unpacked
    // through the table.
    const auto aligned = static_cast<int32_t>(first & ~int64_t{7});
    // Counted from the aligned position. For x = 13, count = 10 and a mask 100 wide, first is 13,
    // last 23 and aligned 8, giving 15 values in 2 packed bytes. The final copy then skips 5
    // unpacked bytes and takes 10.
    const auto valueCount = static_cast<int32_t>(last - aligned);
    std::array<uint8_t, MaxRunLength / 8 + 8> packed{};
    mask->getAsBits(aligned, y, valueCount, packed.data());
    std::array<uint8_t, MaxRunLength + 16> unpacked;
    const int32_t byteCount = (valueCount + 7) / 8;
    for (int32_t k = 0; k < byteCount; ++k)
        std::memcpy(unpacked.data() + 8 * k, BitsToBytes[packed[k]].data(), 8);
    // For a negative x the offset first - x leaves the leading zeros in place: x = -3 puts the
    // value of mask column 0 into bytes[3].
    std::memcpy(bytes + (first - x), unpacked.data() + (first - aligned), static_cast<size_t>(last - first));
}

// Reading is more lenient than writing. A row outside the frame is clamped to the nearest one, and
// a start beyond the right edge delivers just the last pixel of the row. Buffer bytes past the
// clipped run are not touched.
void TFrame::getPixels(int32_t x, int32_t y, uint8_t* buffer, int32_t count) const
{
    if (buffer == nullptr || count < 1 || FWidth <= 0 || FHeight <= 0)
        return;
    int64_t run = count;
    if (x < 0) {
        run += x;
        x = 0;
    } else if (x >= FWidth) {
        x = FWidth - 1;
        run = 1;
    }
    y = std::clamp(y, 0, FHeight - 1);
    run = std::min<int64_t>(run, FWidth - x);
    if (run <= 0)
        return;
    // memmove rather than memcpy permits a buffer that lies within the frame's own pixels.
    std::memmove(buffer, row(y) + x, static_cast<size_t>(run));
}

// The mask is addressed in frame coordinates: pixel (x, y) is governed by mask position (x, y),
// not by the position within the run.
void TFrame::setPixels(int32_t x, int32_t y, const uint8_t* buffer, int32_t count, const TBooleanMap* mask)
{
    int32_t skipped = 0;
    if (buffer == nullptr || !clipRowRun(x, y, count, skipped))
        return;
    const uint8_t* source = buffer + skipped;
    uint8_t* target = row(y) + x;
    if (mask == nullptr) {
        std::memmove(target, source, static_cast<size_t>(count));
        return;
    }
    TRowBuffer bits;
    readMaskRow(mask, x, y, count, bits.data());
    CopyWhereMaskSet(target, source, bits.data(), count);
}

void TFrame::setPixels(int32_t x, int32_t y, const uint8_t* buffer, int32_t count, const uint8_t* maskBytes)
{
    if (maskBytes == nullptr) {
        // The cast selects the overload with the bit mask; a bare nullptr would fit both pointer
        // types and be ambiguous.
        setPixels(x, y, buffer, count, static_cast<const TBooleanMap*>(nullptr));
        return;
    }
    int32_t skipped = 0;
    if (buffer == nullptr || !clipRowRun(x, y, count, skipped))
        return;
    const uint8_t* source = buffer + skipped;
    CopyWhereMaskSet(row(y) + x, source, maskBytes, count);
}

// A pixel is written if the mask selects it and its test value differs from excludeFromSource. The
// test value comes from maskOverride when given, otherwise from the source, but the value written
// is the source's in both cases.
void TFrame::setPixelsExclude(int32_t x, int32_t y, const uint8_t* buffer, int32_t count, uint8_t excludeFromSource,
                              const TBooleanMap* mask, const uint8_t* maskOverride)
{
    int32_t skipped = 0;
    if (buffer == nullptr || !clipRowRun(x, y, count, skipped))
        return;
    const uint8_t* source = buffer + skipped;
    // maskOverride runs parallel to the unclipped buffer and must therefore be advanced by the
    // same amount as the source.
    const uint8_t* test = maskOverride != nullptr ? maskOverride + skipped : source;
    TRowBuffer bits;
    readMaskRow(mask, x, y, count, bits.data());
    uint8_t* target = row(y) + x;
    for (int32_t i = 0; i < count; ++i)
        if (bits[i] != 0 && test[i] != excludeFromSource)
            target[i] = source[i];
}

void TFrame::setPixelsMask(int32_t x, int32_t y, const uint8_t* source, const uint8_t* mask, int32_t count)
{
    int32_t skipped = 0;
    if (source == nullptr || mask == nullptr || !clipRowRun(x, y, count, skipped))
        return;
    // Source and mask both belong to the unclipped run, so both skip the values cut off on the
    // left.
    CopyWhereMaskSet(row(y) + x, source + skipped, mask + skipped, count);
}

// Uses a 64-bit run so that adding a very negative y cannot overflow. A count of zero or less
// needs no test of its own, as it ends in the final comparison. After true, run is at most the
// frame height and fits a TRowBuffer.
bool TFrame::clipColumnRun(int32_t x, int32_t& y, int32_t count, int64_t& run) const
{
    if (x < 0 || x >= FWidth)
        return false;
    run = count;
    if (y < 0) {
        run += y;
        y = 0;
    }
    if (y >= FHeight)
        return false;
    run = std::min<int64_t>(run, FHeight - y);
    return run > 0;
}

void TFrame::getPixelsVertical(int32_t x, int32_t y, uint8_t* pixels, int32_t count) const
{
    int64_t run = 0;
    if (pixels == nullptr || !clipColumnRun(x, y, count, run))
        return;
    // Neighbors in a column lie FWidth bytes apart, hence the step. In a frame 10 wide, column 3
    // from row 2 on starts at offset 23.
    Picture->getBytesStep(pixels, int64_t{y} * FWidth + x, run, FWidth);
}

void TFrame::setPixelsVertical(int32_t x, int32_t y, const uint8_t* pixels, int32_t count, const TBooleanMap* mask)
{
    int64_t run = 0;
    if (pixels == nullptr || !clipColumnRun(x, y, count, run))
        return;
    const int64_t offset = int64_t{y} * FWidth + x;
    if (mask == nullptr) {
        Picture->setBytesStep(pixels, offset, run, FWidth);
        return;
    }
    // With a mask the column is read, merged and written back as a whole, so unselected pixels get
    // their own old value again.
    TRowBuffer column;
    TRowBuffer bits;
    Picture->getBytesStep(column.data(), offset, run, FWidth);
    // Cleared first, so that entries the mask call may leave unwritten count as not selected.
    std::memset(bits.data(), 0, static_cast<size_t>(run));
    mask->getAsBytesVertical(x, y, static_cast<int32_t>(run), bits.data());
    for (int64_t i = 0; i < run; ++i)
        if (bits[i] != 0)
            column[i] = pixels[i];
    Picture->setBytesStep(column.data(), offset, run, FWidth);
}

// Accepts two kinds of color value. With the top bit set the low byte already is the index, so
// 0x80000005 gives 5; otherwise the low 24 bits are a color that is matched against the current
// table.
uint8_t TFrame::resolveColorReference(uint32_t color) const
{
    if ((color & 0x80000000u) != 0)
        return static_cast<uint8_t>(color & 0xFF);
    TColorTable table;
    table.setPalette(FRGBTable);
    return table.getNearestColor(color & 0x00FFFFFFu, -1);
}

void TFrame::clear(uint32_t color, const TBooleanMap* mask)
{
    const uint8_t index = resolveColorReference(color);
    if (mask == nullptr)
        fill(index);
    else
        fillArea(index, 0, 0, FWidth - 1, FHeight - 1, mask);
}

void TFrame::fill(uint8_t col)
{
    // Rows follow each other without gaps, so one memset covers the picture.
    const int64_t size = int64_t{FWidth} * FHeight;
    if (size > 0)
        std::memset(pixels(), col, static_cast<size_t>(size));
}

void TFrame::fill(const TRectangle& area, uint8_t col)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y)
        std::memset(row(y) + clipped.left, col, static_cast<size_t>(clipped.width));
}

void TFrame::fill(const TRectangle& area, const TBooleanMap& mask, int32_t maskSourceX, int32_t maskSourceY,
                  uint8_t col)
{
    // Frame area and mask window are cut in step so that they stay aligned.
    TRectangle target = area;
    // The window is the part of the mask that lies over the area. It starts with the size of the
    // area, so that position (0, 0) of one corresponds to position (0, 0) of the other.
    TRectangle window = TRectangle::fromValues(maskSourceX, maskSourceY, area.width, area.height);
    target.clipAndDelta(window, getRectangle());
    window.clipAndDelta(target, mask.getSize());
    if (target.isEmpty() || window.isEmpty())
        return;
    TRowBuffer bits;
    for (int32_t dy = 0; dy < target.height; ++dy) {
        readMaskRow(&mask, window.left, window.top + dy, target.width, bits.data());
        FillWhereMaskSet(row(target.top + dy) + target.left, col, bits.data(), target.width);
    }
}

void TFrame::fill(const TBooleanMap& mask, int32_t maskLeft, int32_t maskTop, uint8_t col)
{
    fill(TRectangle::fromValues(maskLeft, maskTop, mask.getWidth(), mask.getHeight()), mask, 0, 0, col);
}

// Both corners are inclusive and may come in any order. The mask is read at frame coordinates, in
// contrast to the fill overloads, which place the mask's origin themselves.
void TFrame::fillArea(uint8_t col, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const TBooleanMap* mask)
{
    if (FWidth <= 0 || FHeight <= 0)
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    // Must come before the clamping, which would otherwise pull an area wholly outside the frame
    // onto its border.
    if (x2 < 0 || y2 < 0 || x1 >= FWidth || y1 >= FHeight)
        return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, FWidth - 1);
    y2 = std::min(y2, FHeight - 1);
    const int32_t count = x2 - x1 + 1;
    TRowBuffer bits;
    for (int32_t y = y1; y <= y2; ++y) {
        uint8_t* target = row(y) + x1;
        if (mask == nullptr) {
            std::memset(target, col, static_cast<size_t>(count));
            continue;
        }
        readMaskRow(mask, x1, y, count, bits.data());
        FillWhereMaskSet(target, col, bits.data(), count);
    }
}

void TFrame::fillArea(uint8_t col, const TRectangle& area, const TBooleanMap* mask)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    // Empty rectangles have to stop here: the corner form swaps reversed corners and could fill
    // pixels for them.
    if (clipped.isEmpty())
        return;
    fillArea(col, clipped.left, clipped.top, clipped.getRight(), clipped.getBottom(), mask);
}

// A frame without pixels counts as blank, because all_of is true for an empty range.
bool TFrame::isBlank(uint8_t blankColorIndex) const
{
    const int64_t size = int64_t{FWidth} * FHeight;
    const uint8_t* data = pixels();
    return std::all_of(data, data + size, [=](uint8_t pixel) { return pixel == blankColorIndex; });
}

// ---------------------------------------------------------------------------
// Copies
// ---------------------------------------------------------------------------

void TFrame::copyTablesTo(TFrame& dest) const
{
    // Local copies keep the result right when dest is this frame, whose tables the first
    // setPalette call overwrites. The order matters too: that call sets both tables to the backup,
    // and the second then replaces only the current one.
    const TRGBTable8 current = FRGBTable;
    const TRGBTable8 backup = FBackupRgbTable;
    dest.setPalette(backup, fpsOverrideBackup);
    dest.setPalette(current, fpsOnlyWriteCurrent);
}

namespace
{
// Copies rows between two frames' blocks; safe when both are the same block.
void CopyRows(const uint8_t* source, int64_t sourceStride, uint8_t* target, int64_t targetStride, int32_t columns,
              int32_t rows)
{
    if (columns <= 0 || rows <= 0)
        return;
    // When the target lies behind the source in the same block, the last row goes first; otherwise
    // rows still to be read would be overwritten. memmove takes care of overlap within a row. For
    // separate blocks either order gives the same result.
    const bool bottomUp = target > source; // overlapping copy inside one block
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t r = bottomUp ? rows - 1 - i : i;
        std::memmove(target + r * targetStride, source + r * sourceStride, static_cast<size_t>(columns));
    }
}
} // namespace

void TFrame::copyTo(TFrame* dest) const
{
    // For an empty frame the corners are 0 and -1; the clipping leaves no columns or rows, and
    // just the tables are copied.
    copyTo(dest, 0, 0, FWidth - 1, FHeight - 1);
}

// Pixels keep their position, so the same x1 and y1 serve both frames while each uses its own
// width as stride. The tables go over even if no pixel does.
void TFrame::copyTo(TFrame* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    if (dest == nullptr)
        return;
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    if (x2 >= 0 && y2 >= 0 && x1 < FWidth && y1 < FHeight) {
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, FWidth - 1);
        y2 = std::min(y2, FHeight - 1);
        // A smaller destination takes what fits, row by row.
        const int32_t columns = std::min(x2 - x1 + 1, dest->FWidth - x1);
        const int32_t rows = std::min(y2 - y1 + 1, dest->FHeight - y1);
        if (columns > 0 && rows > 0 && dest != this)
            CopyRows(row(y1) + x1, FWidth, dest->row(y1) + x1, dest->FWidth, columns, rows);
    }
    copyTablesTo(*dest);
}

void TFrame::copyTo(TFrame* dest, int32_t destX, int32_t destY) const
{
    copyTo(dest, 0, 0, FWidth - 1, FHeight - 1, destX, destY);
}

void TFrame::copyTo(TFrame* dest, const TRectangle& sourceArea, int32_t targetX, int32_t targetY) const
{
    if (sourceArea.isEmpty()) {
        // No pixels; the tables go over as with any copy that lands inside dest.
        if (dest != nullptr && std::max(targetX, 0) < dest->FWidth && std::max(targetY, 0) < dest->FHeight)
            copyTablesTo(*dest);
        return;
    }
    copyTo(dest, sourceArea.left, sourceArea.top, sourceArea.getRight(), sourceArea.getBottom(), targetX, targetY);
}

// Copies the inclusive area to (x3, y3), working in 64 bits so that the shifts cannot overflow.
// Overlap within one frame is handled by CopyRows.
void TFrame::copyTo(TFrame* dest, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) const
{
    if (dest == nullptr)
        return;
    int64_t left = std::min(x1, x2);
    int64_t right = std::max(x1, x2);
    int64_t top = std::min(y1, y2);
    int64_t bottom = std::max(y1, y2);
    int64_t targetX = x3;
    int64_t targetY = y3;
    // A target left of dest drops the columns that would fall outside: x1 = 10, x2 = 19, x3 = -4
    // gives left = 14 and targetX = 0, so 6 columns remain. Doing this before the source check
    // matters, as it can lift a negative source corner into the frame.
    if (targetX < 0) {
        left -= targetX;
        targetX = 0;
    }
    if (targetY < 0) {
        top -= targetY;
        targetY = 0;
    }
    // Leaves before the tables are copied, so a target position beyond dest changes nothing at
    // all.
    if (targetX >= dest->FWidth || targetY >= dest->FHeight)
        return;
    // A source corner left of or above the frame moves the target with it, so
    // every pixel lands where the unclipped copy would have put it.
    if (left < 0) {
        // Subtracting the negative value moves the target right: x1 = -3 with x3 = 5 starts
        // reading at column 0 and writing at column 8.
        targetX -= left;
        left = 0;
    }
    if (top < 0) {
        targetY -= top;
        top = 0;
    }
    right = std::min<int64_t>(right, FWidth - 1);
    bottom = std::min<int64_t>(bottom, FHeight - 1);
    const int64_t columns = std::min(right - left + 1, dest->FWidth - targetX);
    const int64_t rows = std::min(bottom - top + 1, dest->FHeight - targetY);
    if (columns > 0 && rows > 0) {
        CopyRows(row(static_cast<int32_t>(top)) + left, FWidth,
                 dest->row(static_cast<int32_t>(targetY)) + targetX, dest->FWidth,
                 static_cast<int32_t>(columns), static_cast<int32_t>(rows));
    }
    copyTablesTo(*dest);
}

// Copies the same area between frames of equal size and, unlike the other overloads, leaves the
// color tables of dest alone. Unequal sizes are silently ignored.
void TFrame::copyTo(TFrame* dest, const TRectangle& area) const
{
    if (dest == nullptr || dest == this || !dest->getRectangle().equals(getRectangle()))
        return;
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    CopyRows(row(clipped.top) + clipped.left, FWidth, dest->row(clipped.top) + clipped.left, dest->FWidth,
             clipped.width, clipped.height);
}

// Copies the pixels whose mask bit is set and leaves the tables of destFrame untouched. Position
// (0, 0) of the mask belongs to the top-left corner of sourceArea, wherever that lies in the
// frame.
void TFrame::copySourceAreaTo(TFrame& destFrame, const TRectangle& sourceArea, int32_t destX, int32_t destY,
                              const TBooleanMap& sourceAreaMask) const
{
    TRectangle source = sourceArea;
    TRectangle target = TRectangle::fromValues(destX, destY, sourceArea.width, sourceArea.height);
    source.clipAndDelta(target, getRectangle());
    target.clipAndDelta(source, destFrame.getRectangle());
    if (source.isEmpty() || target.isEmpty())
        return;
    // The mask belongs to the unclipped area: skip what was cut on the left and top.
    const int32_t maskX = source.left - sourceArea.left;
    const int32_t maskY = source.top - sourceArea.top;
    TRowBuffer run;
    TRowBuffer bits;
    // Moving down within the same frame needs the lowest row first. Sideways overlap does no harm
    // because each row is buffered in run before it is written.
    const bool bottomUp = &destFrame == this && target.top > source.top;
    for (int32_t i = 0; i < source.height; ++i) {
        const int32_t r = bottomUp ? source.height - 1 - i : i;
        getPixels(source.left, source.top + r, run.data(), source.width);
        readMaskRow(&sourceAreaMask, maskX, maskY + r, source.width, bits.data());
        destFrame.setPixelsMask(target.left, target.top + r, run.data(), bits.data(), target.width);
    }
}

// ---------------------------------------------------------------------------
// Masks and comparisons
// ---------------------------------------------------------------------------

void TFrame::fillMask(int32_t transparentColor, TBooleanMap& mask) const
{
    fillMask(getRectangle(), transparentColor, mask);
}

// Writes 1 for each pixel that differs from transparentColor and 0 for the others, with the corner
// of sourceArea at mask position (0, 0). A color outside 0..255, such as -1, matches no pixel and
// so sets the whole covered part. Mask bits beyond that part are not written.
void TFrame::fillMask(const TRectangle& sourceArea, int32_t transparentColor, TBooleanMap& targetMask) const
{
    TRectangle source = sourceArea;
    TRectangle target = TRectangle::fromValues(0, 0, sourceArea.width, sourceArea.height);
    source.clipAndDelta(target, getRectangle());
    target.clipAndDelta(source, targetMask.getSize());
    if (source.isEmpty() || target.isEmpty())
        return;
    TRowBuffer bits;
    for (int32_t i = 0; i < source.height; ++i) {
        const uint8_t* pixelsOfRow = row(source.top + i) + source.left;
        for (int32_t x = 0; x < source.width; ++x)
            bits[x] = pixelsOfRow[x] != transparentColor ? 1 : 0;
        targetMask.setAsBytes(target.left, target.top + i, source.width, bits.data());
    }
}

// Pixel values of alphaFrame serve directly as alpha, without a look at its color table. Frames of
// different size are left unchanged.
void TFrame::setColorForZeroAlpha(const TFrame& alphaFrame, uint8_t transparentColor)
{
    if (alphaFrame.FWidth != FWidth || alphaFrame.FHeight != FHeight)
        return;
    const int64_t size = int64_t{FWidth} * FHeight;
    uint8_t* colors = pixels();
    const uint8_t* alpha = alphaFrame.pixels();
    for (int64_t i = 0; i < size; ++i)
        if (alpha[i] == 0)
            colors[i] = transparentColor;
}

// The new frame takes over the indices unchanged and gets a table in which entry i is gray level
// i, so each index becomes its own level. The caller owns the result, which is null if the memory
// could not be had.
std::unique_ptr<TFrame> TFrame::generateAlpha() const
{
    auto alpha = std::make_unique<TFrame>();
    if (!alpha->resize(FWidth, FHeight))
        return nullptr;
    TByteArray8 levels{};
    for (int32_t i = 0; i < 256; ++i)
        levels[i] = static_cast<uint8_t>(i);
    alpha->setGrayPalette(levels);
    const int64_t size = int64_t{FWidth} * FHeight;
    if (size > 0)
        std::memcpy(alpha->pixels(), pixels(), static_cast<size_t>(size));
    return alpha;
}

// Compares size, current color table and pixels; a difference in the backup table does not count.
bool TFrame::equals(const TFrame& other) const
{
    if (FWidth != other.FWidth || FHeight != other.FHeight)
        return false;
    if (!RgbTablesEqual(FRGBTable, other.FRGBTable))
        return false;
    const int64_t size = int64_t{FWidth} * FHeight;
    return size == 0 || std::memcmp(pixels(), other.pixels(), static_cast<size_t>(size)) == 0;
}

TRectangle TFrame::getMinDifference(const TFrame& otherFrame) const
{
    return getMinDifference(otherFrame, getRectangle());
}

// Gives the smallest rectangle, in frame coordinates, that holds the differing pixels; color
// tables are not compared. Frames of unequal size also yield an empty rectangle, so a caller must
// compare sizes first to read it as "no difference".
TRectangle TFrame::getMinDifference(const TFrame& otherFrame, const TRectangle& areaToCheck) const
{
    if (FWidth != otherFrame.FWidth || FHeight != otherFrame.FHeight)
        return EmptyRectangle;
    TRectangle area = areaToCheck;
    area.clip(getRectangle());
    if (area.isEmpty())
        return EmptyRectangle;
    // Starting bounds: with no difference the result is 1 - width wide and
    // 1 - height high, empty for every area of at least one pixel.
    int32_t firstColumn = area.width;
    int32_t lastColumn = 0;
    int32_t firstRow = area.height;
    int32_t lastRow = 0;
    for (int32_t r = 0; r < area.height; ++r) {
        const uint8_t* mine = row(area.top + r) + area.left;
        const uint8_t* theirs = otherFrame.row(area.top + r) + area.left;
        bool rowDiffers = false;
        for (int32_t c = 0; c < area.width; ++c) {
            if (mine[c] == theirs[c])
                continue;
            rowDiffers = true;
            firstColumn = std::min(firstColumn, c);
            lastColumn = std::max(lastColumn, c);
        }
        if (rowDiffers) {
            firstRow = std::min(firstRow, r);
            lastRow = std::max(lastRow, r);
        }
    }
    // The offsets found are relative to the area. With area.left = 10 and differences in columns 3
    // to 7 of the area, the result starts at 13 and is 5 wide.
    return TRectangle::fromValues(area.left + firstColumn, area.top + firstRow, lastColumn - firstColumn + 1,
                                  lastRow - firstRow + 1);
}

// Counterpart of TFrame::assign for a boolean map, though indices above 1 are reduced to a set
// bit. The row buffer suffices because a frame is never wider than MaxRunLength.
bool AssignFrameToBooleanMap(TBooleanMap& mask, const TFrame& frame)
{
    if (!mask.resize(frame.width(), frame.height(), false))
        return false;
    std::array<uint8_t, TFrame::MaxRunLength> values;
    for (int32_t y = 0; y < frame.height(); ++y) {
        frame.getPixels(0, y, values.data(), frame.width());
        mask.setAsBytes(0, y, frame.width(), values.data()); // any non-zero index sets
    }
    return true;
}
