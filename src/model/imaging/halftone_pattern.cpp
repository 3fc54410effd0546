/*
 * Holds threshold matrices for halftoning and loads them on demand from image files. A matrix
 * comes from a built-in ordered dither, random values or the brightness of a frame, and every cell
 * is written through setCell, which keeps its integer, fractional and centred forms in step.
 * Lookups repeat the matrix over the image plane. The managed pattern adds a title, a file name
 * and a list of levels, and reads its file at the first request through a reader supplied by a
 * lookup function that all patterns share.
 */
#include "model/imaging/halftone_pattern.h"

#include "core/ini_file.h"
#include "base/string_utils.h"
#include "model/color/color_processing.h"
#include "model/image/frame.h"

#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

const std::vector<int32_t> Bayer4Base = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

// The ordered-dither matrix of twice the size, from four shifted copies.
std::vector<int32_t> DoubleBayer(const std::vector<int32_t>& matrix, int32_t size)
{
    const int32_t doubled = size * 2;
    std::vector<int32_t> result(static_cast<size_t>(doubled * doubled));
    for (int32_t y = 0; y < doubled; ++y)
        for (int32_t x = 0; x < doubled; ++x) {
            // Each old value v gives the four values 4v to 4v + 3, one in each quarter: +0 top
            // left, +2 top right, +3 bottom left, +1 bottom right. The ranks 0..15 of a 4x4 matrix
            // thus become 0..63, each used once.
            const int32_t base = 4 * matrix[static_cast<size_t>((y % size) * size + x % size)];
            const bool right = x >= size;
            const bool bottom = y >= size;
            const int32_t offset = bottom ? (right ? 1 : 3) : (right ? 2 : 0);
            result[static_cast<size_t>(y * doubled + x)] = base + offset;
        }
    return result;
}

std::vector<int32_t> Scaled(std::vector<int32_t> values, int32_t factor)
{
    for (int32_t& value : values)
        value *= factor;
    return values;
}

TPatternImageReaderLookup& ImageReaderLookup()
{
    // The static is created on first use, so the lookup can be set whatever the initialization
    // order of other globals.
    static TPatternImageReaderLookup lookup;
    return lookup;
}

} // namespace

// --- THalftonePattern -------------------------------------------------------

void THalftonePattern::clear()
{
    // Spread, offset, type and orientation are kept; only the cells and the size are dropped.
    FMatrixInt.clear();
    FMatrixFloat.clear();
    FMatrixFloatMedian.clear();
    FWidth = 0;
    FHeight = 0;
    FEmpty = true;
}

void THalftonePattern::assign(const THalftonePattern& other)
{
    FMatrixInt = other.FMatrixInt;
    FMatrixFloat = other.FMatrixFloat;
    FMatrixFloatMedian = other.FMatrixFloatMedian;
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FEmpty = other.FEmpty;
    FSpread = other.FSpread;
    FOffsetX = other.FOffsetX;
    FPatternType = other.FPatternType;
    FOrientation = other.FOrientation;
}

bool THalftonePattern::resize(int32_t width, int32_t height)
{
    // An unchanged size keeps the old cell values. Any other call clears first, so a refused size
    // leaves the pattern empty.
    if (!FEmpty && width == FWidth && height == FHeight)
        return true;
    clear();
    // A matrix without cells would make every lookup divide by zero.
    if (width <= 0 || height <= 0 || width > MaxSize || height > MaxSize)
        return false;
    const auto cells = static_cast<size_t>(int64_t{width} * height);
    FMatrixInt.assign(cells, 0);
    FMatrixFloat.assign(cells, 0.0);
    FMatrixFloatMedian.assign(cells, 0.0);
    FWidth = width;
    FHeight = height;
    FEmpty = false;
    return true;
}

int64_t THalftonePattern::cellIndex(int32_t x, int32_t y) const
{
    // Negative coordinates are mirrored, not wrapped: at width 4 and offset 0, x = -1 reads column
    // 1 and x = 5 reads column 1 too. The 64-bit arithmetic keeps the sum and the absolute value
    // from overflowing. Callers must check FEmpty first, since an empty pattern has width and
    // height 0.
    const int64_t column = std::llabs(int64_t{x} + FOffsetX) % FWidth;
    const int64_t row = std::llabs(int64_t{y}) % FHeight;
    return row * FWidth + column;
}

int32_t THalftonePattern::getInt(int32_t x, int32_t y) const
{
    return FEmpty ? 0 : FMatrixInt[static_cast<size_t>(cellIndex(x, y))];
}

double THalftonePattern::getFloatLevel(int32_t x, int32_t y) const
{
    return FEmpty ? 0.0 : FMatrixFloat[static_cast<size_t>(cellIndex(x, y))];
}

double THalftonePattern::getFloatMedian(int32_t x, int32_t y) const
{
    return FEmpty ? 0.0 : FMatrixFloatMedian[static_cast<size_t>(cellIndex(x, y))];
}

void THalftonePattern::setCell(int64_t cell, int32_t value)
{
    // Only the low byte counts. A threshold of 128 is stored as 128, 0.5 and 1/256; the fractional
    // level stays below 1, and the centred one runs from -255/256 to 255/256.
    const int32_t threshold = value & 0xFF;
    const auto i = static_cast<size_t>(cell);
    FMatrixInt[i] = threshold;
    FMatrixFloat[i] = threshold / 256.0;
    FMatrixFloatMedian[i] = (2 * threshold - 255) / 256.0;
}

void THalftonePattern::setInt(int32_t x, int32_t y, int32_t value)
{
    if (!FEmpty)
        setCell(cellIndex(x, y), value);
}

int32_t THalftonePattern::getWeight(int32_t x, int32_t y, double scale) const
{
    if (FEmpty || FPatternType == ptFixed)
        return 0;
    if (FSpread < 1.0) {
        // Squeeze the dithered band into the middle; levels outside it are solid.
        const double low = 0.5 - FSpread / 2;
        if (scale <= low)
            return 0;
        if (scale >= 0.5 + FSpread / 2)
            return 1;
        scale = (scale - low) / FSpread;
    }
    // Levels end at 255/256, so a scale of 0 gives 0 in every cell and a scale of 1 gives 1.
    return getFloatLevel(x, y) >= scale ? 0 : 1;
}

bool THalftonePattern::apply(const TFrame& colorFrame)
{
    if (!resize(colorFrame.width(), colorFrame.height()))
        return false;
    std::vector<uint8_t> rowPixels(static_cast<size_t>(FWidth));
    const TRGBTable8& table = *colorFrame.getRgbTablePtr();
    for (int32_t y = 0; y < FHeight; ++y) {
        colorFrame.getPixels(0, y, rowPixels.data(), FWidth);
        for (int32_t x = 0; x < FWidth; ++x) {
            const TRGBTableEntry& entry = table[rowPixels[static_cast<size_t>(x)]];
            // The cell is addressed directly, because cellIndex would add FOffsetX and shift the
            // stored image.
            setCell(int64_t{y} * FWidth + x,
                    TColorProcessing::getPerceivedBrightness(entry.red, entry.green, entry.blue));
        }
    }
    classifyTwoLevels();
    return true;
}

void THalftonePattern::classifyTwoLevels()
{
    std::set<int32_t> distinct;
    // Counting stops after the row in which a third value turns up, as only exactly two values
    // matter. A single value also makes the pattern repeating.
    for (int32_t y = 0; y < FHeight && distinct.size() <= 2; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            distinct.insert(FMatrixInt[static_cast<size_t>(int64_t{y} * FWidth + x)]);
    if (distinct.size() != 2) {
        FPatternType = ptRepeating;
        FOrientation = pdVoid;
        return;
    }
    FPatternType = ptFixed;
    // A uniform first row means the two levels do not alternate across it, so the pattern is
    // classed as vertical; otherwise it is horizontal.
    const bool firstRowUniform =
        std::all_of(FMatrixInt.begin(), FMatrixInt.begin() + FWidth,
                    [first = FMatrixInt[0]](int32_t value) { return value == first; });
    FOrientation = firstRowUniform ? pdVertical : pdHorizontal;
    const int32_t lower = *distinct.begin();
    // The two levels are stretched to the extremes, for example 40 and 200 to 0 and 255. The lower
    // value was taken before the loop, so overwriting cells does not disturb the test.
    for (size_t i = 0; i < FMatrixInt.size(); ++i)
        setCell(static_cast<int64_t>(i), FMatrixInt[i] == lower ? 0 : 255);
    // A fixed pattern always starts with 0 at its top-left corner.
    if (FMatrixInt[0] != 0)
        invert();
}

void THalftonePattern::setMatrix(const std::vector<int32_t>& values, int32_t size)
{
    FPatternType = ptRepeating;
    if (!resize(size, size))
        return;
    // The values run row by row and must not number more than size * size, since setCell does not
    // check its index.
    for (size_t i = 0; i < values.size(); ++i)
        setCell(static_cast<int64_t>(i), values[i]);
}

void THalftonePattern::setBayer4()
{
    // The factor spreads the ranks over the byte range: 0..15 become 0..240 in steps of 16. The
    // 8x8 matrix needs only 4, and the 16x16 one already covers 0..255.
    setMatrix(Scaled(Bayer4Base, 16), 4);
}

void THalftonePattern::setBayer8()
{
    setMatrix(Scaled(DoubleBayer(Bayer4Base, 4), 4), 8);
}

void THalftonePattern::setBayer16()
{
    setMatrix(DoubleBayer(DoubleBayer(Bayer4Base, 4), 8), 16);
}

void THalftonePattern::setRandom(int32_t size)
{
    std::vector<int32_t> values(static_cast<size_t>(size * size));
    for (int32_t& value : values)
        value = static_cast<int32_t>(QRandomGenerator::global()->bounded(256));
    setMatrix(values, size);
}

void THalftonePattern::setRandom16()
{
    setRandom(16);
}

void THalftonePattern::setRandom256()
{
    setRandom(256);
}

void THalftonePattern::invert()
{
    // Inverting twice restores the pattern, and an empty one has no cells to visit.
    for (size_t i = 0; i < FMatrixInt.size(); ++i)
        setCell(static_cast<int64_t>(i), 255 - FMatrixInt[i]);
}

std::unique_ptr<TFrame> THalftonePattern::getAsImage() const
{
    auto frame = std::make_unique<TFrame>();
    // The caller gets a frame object even when it cannot be sized.
    if (!frame->resize(FWidth, FHeight))
        return frame;
    TByteArray8 grays{};
    for (int32_t i = 0; i < 256; ++i)
        grays[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    frame->setGrayPalette(grays);
    for (int32_t y = 0; y < FHeight; ++y)
        for (int32_t x = 0; x < FWidth; ++x)
            frame->setPixel(x, y, static_cast<uint8_t>(getInt(x, y)));
    return frame;
}

int32_t THalftonePattern::getDirectionSize(TPatternOrientation direction) const
{
    // An oriented pattern gives its size along its own orientation, whichever direction is asked
    // for. Without an orientation, pdHorizontal gives the height and other directions the width.
    if (direction == pdHorizontal)
        return FOrientation == pdHorizontal ? FWidth : FHeight;
    return FOrientation == pdVertical ? FHeight : FWidth;
}

// --- TManagedHalftonePattern -------------------------------------------------

TManagedHalftonePattern::TManagedHalftonePattern()
    : FPattern(std::make_unique<THalftonePattern>())
{
    resetScales();
}

void TManagedHalftonePattern::assign(const TManagedHalftonePattern* other)
{
    if (!other)
        return;
    FTitle = other->FTitle;
    FFileName = other->FFileName;
    levels = other->levels;
    // The cells are copied into this object's own pattern. The loaded flag goes along, so a copy
    // made before loading reads the file itself when first asked.
    FPattern->assign(*other->FPattern);
    FPatternLoaded = other->FPatternLoaded;
}

void TManagedHalftonePattern::resetScales()
{
    levels.fill(0);
    // Each level is the middle of a band 32 wide: 16, 48, 80 and so on.
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        levels[static_cast<size_t>(slot)] = 32 * slot + 16;
}

QString TManagedHalftonePattern::getScales() const
{
    QStringList items;
    for (int32_t slot = 0; slot < SlotCount; ++slot)
        items << QString::number(levels[static_cast<size_t>(slot)]);
    return items.join(u',');
}

void TManagedHalftonePattern::setScales(const QString& valueString)
{
    const QStringList items = SplitToStringList(valueString, u',');
    // Extra items are ignored, and slots without an item keep their present level. Text that does
    // not parse gives 0 and a number outside 0..255 gives 32, so "10,300" sets the first two slots
    // to 10 and 32.
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(items.size()), SlotCount);
    for (int32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        if (!TryParseIniInteger(items[i], value))
            value = 0;
        else if (value < 0 || value > 255)
            value = 32;
        levels[static_cast<size_t>(i)] = value;
    }
}

THalftonePattern& TManagedHalftonePattern::pattern()
{
    // Without a file name the flag stays unset, so a name given later is still loaded. A failed
    // load may already have sized the pattern, hence the clear.
    if (!FPatternLoaded && !FFileName.isEmpty()) {
        if (!loadPattern())
            FPattern->clear();
        // A broken file is not read again.
        FPatternLoaded = true;
    }
    return *FPattern;
}

bool TManagedHalftonePattern::loadPattern()
{
    QString errorText;
    IPatternImageReader* reader = findImageReader(FFileName, errorText);
    // An error text counts as failure even when a reader was returned. The later reader calls also
    // report success by an empty string.
    if (!reader || !errorText.isEmpty())
        return false;
    reader->reset();
    reader->setFilename(FFileName);
    // The file information is read before the size is asked for, so that width and height belong
    // to this file.
    if (!reader->getFileInfo().isEmpty())
        return false;
    const int32_t width = reader->getWidth();
    const int32_t height = reader->getHeight();
    // The pattern refuses sizes a frame could not take, so size it first.
    if (!FPattern->resize(width, height))
        return false;
    TFrame frame;
    if (!frame.resize(width, height))
        return false;
    if (!reader->loadImage(frame).isEmpty())
        return false;
    return FPattern->apply(frame);
}

void TManagedHalftonePattern::setImageReaderLookup(TPatternImageReaderLookup lookup)
{
    ImageReaderLookup() = std::move(lookup);
}

IPatternImageReader* TManagedHalftonePattern::findImageReader(const QString& fileName, QString& errorText)
{
    const TPatternImageReaderLookup& lookup = ImageReaderLookup();
    // Until a lookup is set there is no reader, and loadPattern fails.
    return lookup ? lookup(fileName, errorText) : nullptr;
}
