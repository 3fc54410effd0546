// Whole-frame colour-index and geometry operations of TFrame.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/boolean_map.h"
#include "model/color/color_table.h"
#include "model/image/frame.h"
#include "model/image/frame_allocation.h"

namespace
{
using TRowBuffer = std::array<uint8_t, TFrame::MaxRunLength>;

// Starting point for the index maps: an entry that remapColors or freeIndex does not overwrite
// leaves its pixels as they are.
TByteArray8 IdentityMap()
{
    TByteArray8 map{};
    for (int32_t i = 0; i < 256; ++i)
        map[i] = static_cast<uint8_t>(i);
    return map;
}
// One index replaced in a run. The blocks of a fixed length let the
// compiler turn the compare and select into vector code even at -O2, which
// keeps the replace preview near the speed of a copy; a plain loop is a
// branch per pixel and some fifty times slower on striped pictures.
bool ReplaceOneIndex(uint8_t* pixels, int64_t count, uint8_t target, uint8_t colorToSet)
{
    // With count 150 the block loop handles pixels 0 to 127 and the tail loop pixels 128 to 149; a
    // run shorter than 64 goes through the tail loop alone.
    constexpr int64_t Block = 64;
    // Each position in the block gathers its own match flag across all blocks, so the inner loop
    // has no early exit and no single flag that every pixel depends on. The flags are merged after
    // the tail.
    std::array<uint8_t, Block> hits{};
    int64_t i = 0;
    for (; i + Block <= count; i += Block) {
        uint8_t* run = pixels + i;
        for (int64_t k = 0; k < Block; ++k) {
            const uint8_t match = run[k] == target ? 1 : 0;
            hits[static_cast<size_t>(k)] |= match;
            run[k] = match != 0 ? colorToSet : run[k];
        }
    }
    uint8_t hit = 0;
    for (; i < count; ++i) {
        const uint8_t match = pixels[i] == target ? 1 : 0;
        hit |= match;
        pixels[i] = match != 0 ? colorToSet : pixels[i];
    }
    for (const uint8_t blockHit : hits)
        hit |= blockHit;
    // Reports that the target was found, not that a pixel changed: with target equal to colorToSet
    // the result is still true when the index occurs.
    return hit != 0;
}

// Without a mask the pixel block is one run (rows have no padding): one
// target goes through the compare above, several through a map.
bool ReplaceInBlock(uint8_t* pixels, int64_t count, const TByteArray8& targets, uint8_t colorToSet)
{
    // targets holds one flag per colour index, and any value other than 0 selects that index.
    // single ends as the highest selected index, which matters only when it is the one selected.
    int32_t targetCount = 0;
    uint8_t single = 0;
    for (int32_t i = 0; i < 256; ++i)
        if (targets[i] != 0) {
            ++targetCount;
            single = static_cast<uint8_t>(i);
        }
    if (targetCount == 0 || pixels == nullptr)
        return false;
    if (targetCount == 1)
        return ReplaceOneIndex(pixels, count, single, colorToSet);
    uint8_t hit = 0;
    // The map sends every selected index to colorToSet and the rest to themselves, so each pixel
    // costs one lookup however many targets there are. With targets 3 and 8 and colorToSet 1,
    // pixels 3, 5, 8 become 1, 5, 1.
    TByteArray8 map{};
    for (int32_t i = 0; i < 256; ++i)
        map[i] = targets[i] != 0 ? colorToSet : static_cast<uint8_t>(i);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t pixel = pixels[i];
        // The flag has to be looked up with the old pixel value, which is why the pixel is copied
        // before it is overwritten.
        hit |= targets[pixel];
        pixels[i] = map[pixel];
    }
    return hit != 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Colour-index operations
// ---------------------------------------------------------------------------

void TFrame::applyIndexMap(const TByteArray8& map, int32_t transparentColor)
{
    // The product is formed in 64 bits so that large dimensions cannot overflow it. A frame
    // without pixels gives 0 and the loops do not run.
    const int64_t size = int64_t{FWidth} * FHeight;
    uint8_t* data = pixels();
    if (transparentColor < 0 || transparentColor > 255) {
        // No pixel can be the transparent colour: a plain table walk.
        for (int64_t i = 0; i < size; ++i)
            data[i] = map[data[i]];
        return;
    }
    // Pixels of the transparent colour keep their index even when the map has another value for
    // it.
    for (int64_t i = 0; i < size; ++i)
        if (data[i] != transparentColor)
            data[i] = map[data[i]];
}

// Rewrites pixels after a palette change so that the picture keeps its look: the backup table says
// which colour an index used to show, and the pixel moves to the nearest colour in the current
// table. It therefore depends on the backup still holding the former palette when it is called.
void TFrame::remapColors(int32_t transparentColor)
{
    if (RgbTablesEqual(FRGBTable, FBackupRgbTable))
        return;
    TColorTable table;
    table.setPalette(FRGBTable);
    TByteArray8 map = IdentityMap();
    // Only indexes whose entry changed are searched. If index 5 was red and red now stands at 9,
    // pixels 5 become 9, while an index with an unchanged entry keeps its number even if the same
    // colour also occurs elsewhere.
    for (int32_t i = 0; i < 256; ++i) {
        const TRGBTableEntry& former = FBackupRgbTable[i];
        if (!(FRGBTable[i] == former))
            map[i] = table.getNearestColor(former.red, former.green, former.blue, transparentColor);
    }
    applyIndexMap(map, transparentColor);
    // Brings the backup in line with the palette just applied, so that a second call finds equal
    // tables and does not map the pixels again.
    setPalette(FRGBTable, fpsOverrideBackup);
}

void TFrame::applyMapping(const TIntArray8& map)
{
    // An entry of -1 means that the index stays. Other values are cut to their low byte, so 260
    // becomes 4. The -1 passed on below means that no colour is exempt as transparent.
    TByteArray8 lookup{};
    for (int32_t i = 0; i < 256; ++i)
        lookup[i] = static_cast<uint8_t>(map[i] == -1 ? i : map[i]); // low byte
    applyIndexMap(lookup, -1);
}

bool TFrame::replaceColor(uint8_t col1, uint8_t col2)
{
    TRect ignored;
    return replaceColor(col1, col2, ignored);
}

bool TFrame::replaceColor(uint8_t col1, uint8_t col2, TRect& changedRect)
{
    // The rectangle starts inside out so that the first hit sets all four sides. Its right and
    // bottom are the last changed column and row, not one past them: a single hit at 4, 2 gives 4,
    // 2, 4, 2. Without a hit it stays inside out, so callers need the return value to tell.
    changedRect = TRect{FWidth, FHeight, 0, 0};
    bool found = false;
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* pixelsOfRow = row(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            if (pixelsOfRow[x] != col1)
                continue;
            pixelsOfRow[x] = col2;
            found = true;
            changedRect.left = std::min(changedRect.left, x);
            changedRect.top = std::min(changedRect.top, y);
            changedRect.right = std::max(changedRect.right, x);
            changedRect.bottom = std::max(changedRect.bottom, y);
        }
    }
    return found;
}

bool TFrame::replaceColors(const TByteArray8& targets, uint8_t colorToSet, const TBooleanMap* mask)
{
    if (mask == nullptr)
        return ReplaceInBlock(Picture->getPointer(), int64_t{FWidth} * FHeight, targets, colorToSet);
    bool found = false;
    // Holds the mask of one row at a time, aligned with the frame's top left corner. A pixel
    // changes only where its mask byte is not 0 and its index is a target.
    TRowBuffer bits;
    for (int32_t y = 0; y < FHeight; ++y) {
        readMaskRow(mask, 0, y, FWidth, bits.data());
        uint8_t* pixelsOfRow = row(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            if (bits[x] != 0 && targets[pixelsOfRow[x]] != 0) {
                pixelsOfRow[x] = colorToSet;
                found = true;
            }
        }
    }
    return found;
}

bool TFrame::swapColors(uint8_t col1, uint8_t col2, const TBooleanMap* mask)
{
    bool found = false;
    TRowBuffer bits;
    for (int32_t y = 0; y < FHeight; ++y) {
        readMaskRow(mask, 0, y, FWidth, bits.data());
        uint8_t* pixelsOfRow = row(y);
        for (int32_t x = 0; x < FWidth; ++x) {
            if (bits[x] == 0)
                continue;
            if (pixelsOfRow[x] == col1) {
                pixelsOfRow[x] = col2;
                // The second test has to be an else branch: a pixel just changed from col1 to col2
                // would otherwise match col2 and be changed straight back.
                found = true;
            } else if (pixelsOfRow[x] == col2) {
                pixelsOfRow[x] = col1;
                found = true;
            }
        }
    }
    return found;
}

int32_t TFrame::countColorsUsed()
{
    return countColorsUsed(getRectangle());
}

// Counts pixels per index into the member RGBCount and returns how many indexes occur. The
// histogram stays in the member afterwards, and findUnusedColorDownwards and compactColors read it
// right after their call. Parts of the area outside the frame are ignored, and an empty remainder
// gives 0.
int32_t TFrame::countColorsUsed(const TRectangle& area)
{
    RGBCount.fill(0);
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (!clipped.isEmpty()) {
        for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
            const uint8_t* pixelsOfRow = row(y) + clipped.left;
            for (int32_t x = 0; x < clipped.width; ++x)
                ++RGBCount[pixelsOfRow[x]];
        }
    }
    return static_cast<int32_t>(std::count_if(RGBCount.begin(), RGBCount.end(), [](int32_t n) { return n > 0; }));
}

// Returns the highest index found in the pixels, whatever the palette holds; a frame without
// pixels gives 0.
int32_t TFrame::getMaxColorUsed() const
{
    const int64_t size = int64_t{FWidth} * FHeight;
    const uint8_t* data = pixels();
    uint8_t highest = 0;
    for (int64_t i = 0; i < size; ++i)
        highest = std::max(highest, data[i]);
    return highest;
}

int32_t TFrame::getMaxColorDepth() const
{
    // The smallest number of bits, at least 2, that can hold the highest index.
    const int32_t colors = getMaxColorUsed() + 1;
    // Highest index 3 means 4 colours and stays at 2 bits; highest index 4 means 5 colours and
    // needs 3; 255 needs 8.
    int32_t bits = 2;
    while ((1 << bits) < colors)
        ++bits;
    return bits;
}

// Takes the colour of the corners as background when all four agree, and returns -1 when any of
// them differs.
int32_t TFrame::guessBackgroundColor() const
{
    const uint8_t topLeft = getPixel(0, 0);
    if (getPixel(FWidth - 1, 0) == topLeft && getPixel(FWidth - 1, FHeight - 1) == topLeft &&
        getPixel(0, FHeight - 1) == topLeft)
        return topLeft;
    return -1;
}

// Looks for the highest index not above startColor that no pixel uses. A start above 255 is
// lowered to 255; a negative start, or no free index in the range, gives -1. It refreshes RGBCount
// first, so earlier counts are lost.
int32_t TFrame::findUnusedColorDownwards(int32_t startColor)
{
    countColorsUsed();
    for (int32_t i = std::min(startColor, 255); i >= 0; --i)
        if (RGBCount[i] == 0)
            return i;
    return -1;
}

// Packs the palette to the distinct colours that pixels really use, in index order, and returns
// their number. If indexes 5 and 9 are both red and 12 is blue, the new table starts with red,
// blue and the result is 2; entries after these are zero.
int32_t TFrame::compactColors()
{
    countColorsUsed();
    TRGBTable8 packed{};
    int32_t count = 0;
    for (int32_t j = 0; j < 256; ++j) {
        if (RGBCount[j] <= 0)
            continue;
        const TRGBTableEntry& entry = FRGBTable[j];
        const bool known = std::any_of(packed.begin(), packed.begin() + count,
                                       [&](const TRGBTableEntry& e) { return e == entry; });
        if (!known)
            packed[count++] = entry;
    }
    // The order matters: this call keeps the former palette as the backup, and remapColors needs
    // that backup to find out which colour each old index stood for.
    setPalette(packed, fpsBackupCurrent);
    remapColors(-1);
    return count;
}

// Renumbers colours in the order in which they first appear, reading row by row. Pixels 7, 7, 2, 9
// become 0, 0, 1, 2, and palette entries 0 to 2 take the colours of 7, 2 and 9. Unlike
// compactColors it does not merge equal colours held by different indexes.
void TFrame::Compact()
{
    std::array<int32_t, 256> newIndex;
    newIndex.fill(-1);
    // The new table is built in a copy because FRGBTable is still read for indexes that turn up
    // later; writing in place could overwrite an entry before it was moved.
    TRGBTable8 renumbered = FRGBTable;
    int32_t next = 0;
    const int64_t size = int64_t{FWidth} * FHeight;
    uint8_t* data = pixels();
    for (int64_t i = 0; i < size; ++i) {
        const uint8_t old = data[i];
        if (newIndex[old] < 0) {
            newIndex[old] = next;
            renumbered[next] = FRGBTable[old];
            ++next;
        }
        data[i] = static_cast<uint8_t>(newIndex[old]);
    }
    for (int32_t i = next; i < 256; ++i) {
        renumbered[i].red = 0;
        renumbered[i].green = 0;
        renumbered[i].blue = 0;
    }
    FRGBTable = renumbered;
}

// Makes room at one palette position by moving it and all later entries up by one, with the pixels
// following their colours. For index 3, pixels 3 become 4 and pixels 254 become 255. No pixel uses
// index 3 afterwards, though its entry keeps the old colour until a caller sets another.
void TFrame::freeIndex(int32_t indexToFree)
{
    if (indexToFree < 0 || indexToFree > 255)
        return;
    // Saved before the shift, because entry 255 is pushed out and its pixels need the nearest
    // colour among those that remain.
    const TRGBTableEntry lastEntry = FRGBTable[255];
    // Runs downwards so that each entry is read before it is overwritten. The backup table is
    // shifted too, which keeps both tables matching index by index.
    for (int32_t i = 255; i > indexToFree; --i) {
        FRGBTable[i] = FRGBTable[i - 1];
        FBackupRgbTable[i] = FBackupRgbTable[i - 1];
    }
    TColorTable table;
    table.setPalette(FRGBTable);
    // indexToFree is passed where remapColors passes its transparent colour, so that pixels 255
    // are not sent to the index being freed.
    const uint8_t replacementFor255 =
        table.getNearestColor(lastEntry.red, lastEntry.green, lastEntry.blue, indexToFree);
    TByteArray8 map = IdentityMap();
    for (int32_t i = indexToFree; i < 255; ++i)
        map[i] = static_cast<uint8_t>(i + 1);
    map[255] = replacementFor255;
    applyIndexMap(map, -1);
}

// ---------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------

bool TFrame::crop(const TRectangle& area)
{
    // Negative sizes count as 0. The pixels go into a separate block, so the old ones stay
    // readable until the copy is done and Picture is replaced at the end.
    const int32_t newWidth = std::max(area.width, 0);
    const int32_t newHeight = std::max(area.height, 0);
    if (newWidth > MaxRunLength || newHeight > MaxRunLength)
        return false;
    auto block = std::make_unique<TMemory>();
    const int64_t size = int64_t{newWidth} * newHeight;
    if (!FrameAllocation::resizeBlock(*block, size, true)) {
        releasePixels();
        return false;
    }
    // Copy the part of the area that lies inside the frame.
    TRectangle source = area;
    TRectangle target = TRectangle::fromValues(0, 0, newWidth, newHeight);
    // The area may reach beyond the frame. For a frame 10 wide and an area from column -2 with
    // width 5, source becomes columns 0 to 2 and target starts at column 2, so the copied pixels
    // keep their place within the area.
    source.clipAndDelta(target, getRectangle());
    if (!source.isEmpty()) {
        for (int32_t r = 0; r < source.height; ++r)
            std::memcpy(block->getPointer(int64_t{target.top + r} * newWidth + target.left),
                        row(source.top + r) + source.left, static_cast<size_t>(source.width));
    }
    Picture = std::move(block);
    FWidth = newWidth;
    FHeight = newHeight;
    return true;
}

// Scales by picking one source pixel for each destination pixel, without blending, since palette
// indexes cannot be averaged. dest keeps its size, and nothing happens when either frame is empty.
void TFrame::stretchtoFrame(TFrame& dest) const
{
    if (FWidth <= 0 || FHeight <= 0 || dest.FWidth <= 0 || dest.FHeight <= 0)
        return;
    const double rowScale = static_cast<double>(FHeight) / dest.FHeight;
    const double columnScale = static_cast<double>(FWidth) / dest.FWidth;
    // The column choice is the same for every row and is worked out once. From width 4 to width 8
    // the scale is 0.5 and the columns are 0, 0, 1, 1, 2, 2, 3, 3. The limit to FWidth - 1 guards
    // against rounding past the last column.
    std::vector<int32_t> sourceColumn(static_cast<size_t>(dest.FWidth));
    for (int32_t c = 0; c < dest.FWidth; ++c)
        sourceColumn[c] = std::min(static_cast<int32_t>(std::trunc(c * columnScale)), FWidth - 1);
    TRowBuffer line;
    TRowBuffer scaled;
    for (int32_t r = 0; r < dest.FHeight; ++r) {
        const int32_t sourceRow = std::min(static_cast<int32_t>(std::trunc(r * rowScale)), FHeight - 1);
        std::memcpy(line.data(), row(sourceRow), static_cast<size_t>(FWidth));
        for (int32_t c = 0; c < dest.FWidth; ++c)
            scaled[c] = line[sourceColumn[c]];
        std::memcpy(dest.row(r), scaled.data(), static_cast<size_t>(dest.FWidth));
    }
}

// The frame keeps its width: columns to the right of x move left and the last one is filled.
// Removing column 1 from 1 2 3 4 with fill 0 gives 1 3 4 0.
void TFrame::removeColumn(int32_t x, int32_t fillColor)
{
    if (x < 0 || x >= FWidth)
        return;
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* pixelsOfRow = row(y);
        std::memmove(pixelsOfRow + x, pixelsOfRow + x + 1, static_cast<size_t>(FWidth - x - 1));
        pixelsOfRow[FWidth - 1] = static_cast<uint8_t>(fillColor);
    }
}

// The reverse shift, again at constant width, so the last column is lost. Inserting at 1 into 1 2
// 3 4 with fill 0 gives 1 0 2 3.
void TFrame::insertColumn(int32_t x, int32_t fillColor)
{
    if (x < 0 || x >= FWidth)
        return;
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t* pixelsOfRow = row(y);
        std::memmove(pixelsOfRow + x + 1, pixelsOfRow + x, static_cast<size_t>(FWidth - x - 1));
        pixelsOfRow[x] = static_cast<uint8_t>(fillColor);
    }
}

void TFrame::removeRow(int32_t y, int32_t fillColor)
{
    if (y < 0 || y >= FHeight)
        return;
    // Rows follow each other without padding, so all rows below y move up in one call. The ranges
    // overlap, which memmove allows and memcpy does not.
    std::memmove(row(y), row(y) + FWidth, static_cast<size_t>(int64_t{FHeight - y - 1} * FWidth));
    std::memset(row(FHeight - 1), static_cast<uint8_t>(fillColor), static_cast<size_t>(FWidth));
}

void TFrame::insertRow(int32_t y, int32_t fillColor)
{
    if (y < 0 || y >= FHeight)
        return;
    // Moves the rows from y down by one and drops the last row; the height stays the same.
    std::memmove(row(y) + FWidth, row(y), static_cast<size_t>(int64_t{FHeight - y - 1} * FWidth));
    std::memset(row(y), static_cast<uint8_t>(fillColor), static_cast<size_t>(FWidth));
}

void TFrame::flip(TFlipMode mode)
{
    if (mode == fmHorizontal) {
        for (int32_t y = 0; y < FHeight; ++y)
            std::reverse(row(y), row(y) + FWidth);
        return;
    }
    TRowBuffer swapRow;
    // Exchanges rows from the outside inwards. With 5 rows, 0 and 4 and then 1 and 3 change
    // places, and the middle row stays.
    for (int32_t a = 0; a < FHeight / 2; ++a) {
        uint8_t* upper = row(a);
        uint8_t* lower = row(FHeight - 1 - a);
        std::memcpy(swapRow.data(), upper, static_cast<size_t>(FWidth));
        std::memcpy(upper, lower, static_cast<size_t>(FWidth));
        std::memcpy(lower, swapRow.data(), static_cast<size_t>(FWidth));
    }
}

// Writes the turned picture into destFrame, which must already have the turned size; otherwise it
// returns false and writes nothing. For a frame 3 wide and 2 high with row 0 = a b c, rm90 puts c
// b a down column 0, and rm270 puts a b c down column 1.
bool TFrame::rotate(TRotationMode rotation, TFrame& destFrame) const
{
    const bool quarterTurn = rotation == rm90 || rotation == rm270;
    const int32_t rotatedWidth = quarterTurn ? FHeight : FWidth;
    const int32_t rotatedHeight = quarterTurn ? FWidth : FHeight;
    if (destFrame.FWidth != rotatedWidth || destFrame.FHeight != rotatedHeight)
        return false;
    if (&destFrame == this) {
        // Turning in place would overwrite pixels that are still to be read, so a copy serves as
        // the source. A copy of a different size means that its pixels could not be had, and the
        // frame is then left as it was.
        const TFrame source(*this);
        if (source.FWidth != FWidth || source.FHeight != FHeight)
            return false;
        return source.rotate(rotation, destFrame);
    }
    destFrame.setPalette(FRGBTable, fpsOverrideBackup);
    for (int32_t k = 0; k < FHeight; ++k) {
        const uint8_t* source = row(k);
        switch (rotation) {
        case rm90: // quarter turn counter-clockwise: the reversed row becomes column k
            for (int32_t j = 0; j < rotatedHeight; ++j)
                destFrame.row(j)[k] = source[FWidth - 1 - j];
            break;
        case rm180: {
            uint8_t* target = destFrame.row(FHeight - 1 - k);
            for (int32_t x = 0; x < FWidth; ++x)
                target[FWidth - 1 - x] = source[x];
            break;
        }
        case rm270: // quarter turn clockwise: the row becomes column width - 1 - k
            for (int32_t j = 0; j < rotatedHeight; ++j)
                destFrame.row(j)[rotatedWidth - 1 - k] = source[j];
            break;
        }
    }
    return true;
}

void TFrame::scrollLeft(const TRectangle& area)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        uint8_t* run = row(y) + clipped.left;
        // Moves the run one pixel left and brings the first pixel round to the end: 1 2 3 4
        // becomes 2 3 4 1.
        std::rotate(run, run + 1, run + clipped.width);
    }
}

void TFrame::scrollRight(const TRectangle& area)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    for (int32_t y = clipped.top; y < clipped.top + clipped.height; ++y) {
        uint8_t* run = row(y) + clipped.left;
        // The last pixel becomes the first: 1 2 3 4 becomes 4 1 2 3.
        std::rotate(run, run + clipped.width - 1, run + clipped.width);
    }
}

void TFrame::scrollUp(const TRectangle& area)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    TRowBuffer saved;
    const size_t columns = static_cast<size_t>(clipped.width);
    const int32_t bottom = clipped.top + clipped.height - 1;
    // The top row is set aside because the first copy overwrites it. Going downwards, each row is
    // read before it is replaced. An area one row high just gets its own row back.
    std::memcpy(saved.data(), row(clipped.top) + clipped.left, columns);
    for (int32_t y = clipped.top; y < bottom; ++y)
        std::memcpy(row(y) + clipped.left, row(y + 1) + clipped.left, columns);
    std::memcpy(row(bottom) + clipped.left, saved.data(), columns);
}

void TFrame::scrollDown(const TRectangle& area)
{
    TRectangle clipped = area;
    clipped.clip(getRectangle());
    if (clipped.isEmpty())
        return;
    TRowBuffer saved;
    const size_t columns = static_cast<size_t>(clipped.width);
    const int32_t bottom = clipped.top + clipped.height - 1;
    std::memcpy(saved.data(), row(bottom) + clipped.left, columns);
    // Goes upwards, opposite to scrollUp, so that no row is overwritten before it has been copied
    // to the one below.
    for (int32_t y = bottom; y > clipped.top; --y)
        std::memcpy(row(y) + clipped.left, row(y - 1) + clipped.left, columns);
    std::memcpy(row(clipped.top) + clipped.left, saved.data(), columns);
}
