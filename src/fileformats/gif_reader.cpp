/*
 * Decodes GIF files into indexed frames, each holding the complete picture after its image was
 * drawn. getInfo scans the whole file without decoding and must run first on the same object:
 * processFrames takes the image count, the transparent index and the trailer flag from it.
 * processFrames then opens the file again and, for each image, copies the previous frame, applies
 * the previous image's disposal and draws the new pixels. decodeStream unpacks the LZW data and
 * hands over rows through a sink, either straight into the frame (decodeImage) or into a buffer
 * that is merged with the frame's colours (decodeMerged). Reads pass through readBytes, which
 * remembers in FReadPastEnd that the file ran out.
 */
#include "fileformats/gif_reader.h"

#include <QtEndian>

#include <algorithm>
#include <new>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/text_table.h"
#include "model/image/frame.h"

namespace {

// Two ids, because an image's progress runs nested inside that of the file.
const int32_t GifFileSource = CreateProgressId();
const int32_t GifImageSource = CreateProgressId();

QString NotValidGif()
{
    return GetText(QStringLiteral("STRING_CONST.001B"));
}

// Frame row of decoded row r of an interlaced image of the given height:
// rows 0, 8, 16, ... first, then 4, 12, ..., then 2, 6, ..., then 1, 3, ....
int32_t InterlacedRow(int32_t r, int32_t height)
{
    // With height 10 the passes hold 2, 1 and 2 rows (0 8, 4, 2 6) and the rest is 1 3 5 7 9.
    // Decoded row 4 becomes 4 - 2 - 1 = 1 in the third pass, which is frame row 2 + 1 * 4 = 6.
    const int32_t pass1 = (height + 7) / 8;
    if (r < pass1)
        return r * 8;
    r -= pass1;
    const int32_t pass2 = (height + 3) / 8;
    if (r < pass2)
        return 4 + r * 8;
    r -= pass2;
    const int32_t pass3 = (height + 1) / 4;
    if (r < pass3)
        return 2 + r * 4;
    r -= pass3;
    return 1 + r * 2;
}

bool SameRgb(const TRGBTableEntry& a, const TRGBTableEntry& b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// All 256 entries are compared. Tables with fewer colours still compare properly, because
// readColorTable sets the entries after them to zero.
bool TablesEqual(const TRGBTable8& a, const TRGBTable8& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameRgb(a[i], b[i]))
            return false;
    return true;
}

TRectangle ClipToFrame(const TFrame& frame, int32_t left, int32_t top, int32_t width, int32_t height)
{
    TRectangle area = TRectangle::fromValues(left, top, width, height);
    area.clip(frame.getRectangle());
    return area;
}

} // namespace

int32_t GifFileProgressId()
{
    return GifFileSource;
}

int32_t GifImageProgressId()
{
    return GifImageSource;
}

TGIF::TGIF() = default;
TGIF::~TGIF() = default;

// A count of 0 or less succeeds without touching the buffer. FReadPastEnd stays set until
// openAndReadScreen clears it, so a later error text can still name the cause.
bool TGIF::readBytes(void* buffer, int32_t count)
{
    if (count <= 0)
        return true;
    int32_t got = 0;
    ZFile.read(buffer, count, got);
    if (got != count)
        FReadPastEnd = true;
    return got == count;
}

bool TGIF::readByte(uint8_t& value)
{
    return readBytes(&value, 1);
}

// Reads length-prefixed blocks until one of length 0 or the end of the file. A length is at most
// 255, so each block fits the buffer.
void TGIF::skipSubBlocks()
{
    uint8_t buffer[256];
    uint8_t length = 0;
    while (readByte(length) && length != 0)
        if (!readBytes(buffer, length))
            break;
}

void TGIF::skipRemainingImageData()
{
    // Encoders may place data after the end code; it must not be scanned as blocks.
    if (!FDataEnded)
        skipSubBlocks();
    FDataEnded = true;
}

bool TGIF::readColorTable(int32_t sizeField, TRGBTable8& table)
{
    std::array<uint8_t, 769> rgb{};
    // The field is an exponent: 1 means 4 colours and 12 bytes, 7 means 256 colours and 768 bytes.
    const int32_t bytes = 3 * (1 << (sizeField + 1));
    const bool complete = readBytes(rgb.data(), bytes);
    // The table is replaced even when the read fell short, so a caller that needs the old content
    // must not pass it in.
    table = TRGBTable8{};
    for (int32_t i = 0; i < 256; ++i) {
        table[i].red = rgb[i * 3];
        table[i].green = rgb[i * 3 + 1];
        table[i].blue = rgb[i * 3 + 2];
    }
    return complete;
}

QString TGIF::invalidGif() const
{
    return FReadPastEnd ? WithEndsEarly(NotValidGif()) : NotValidGif();
}

// Clears FReadPastEnd for a new pass and reads the 13 bytes before the global colour table,
// leaving the file placed right behind them. After a bad header the file stays open here; getInfo
// and processFrames close it.
QString TGIF::openAndReadScreen(const QString& name)
{
    FReadPastEnd = false;
    ZFile.assignName(name);
    if (ZFile.hasError()) {
        ZFile.close();
        return GetText(QStringLiteral("STRING_CONST.001A")) + QStringLiteral(" [") + name + QStringLiteral("]");
    }
    uint8_t header[6];
    // Only the three letters are compared; the version bytes behind them are accepted whatever
    // they hold.
    if (!readBytes(header, 6) || header[0] != 'G' || header[1] != 'I' || header[2] != 'F')
        return NotValidGif();
    uint8_t screen[7];
    if (!readBytes(screen, 7))
        return invalidGif();
    // Numbers are stored low byte first: 40 01 gives 0x0140, a width of 320.
    FWidth = static_cast<uint16_t>(screen[0] | (screen[1] << 8));
    FHeight = static_cast<uint16_t>(screen[2] | (screen[3] << 8));
    // The top bit tells whether a global table follows; the low three bits hold its size field.
    FIsGlobalColorTable = (screen[4] & 0x80) != 0;
    FGTableSizeField = screen[4] & 7;
    FGTableSize = 3 * (1 << (FGTableSizeField + 1));
    FBGColor = screen[5];
    return {};
}

QString TGIF::getInfo(const QString& name, uint16_t& numFrames, uint16_t& width, uint16_t& height,
                      int32_t& transparentColor)
{
    numFrames = 0;
    width = 0;
    height = 0;
    transparentColor = -1;
    FTransparentColor = -1;
    QString error = openAndReadScreen(name);
    if (!error.isEmpty()) {
        ZFile.close();
        return error;
    }
    TRGBTable8 global{};
    if (FIsGlobalColorTable && !readColorTable(FGTableSizeField, global)) {
        ZFile.close();
        return invalidGif();
    }
    // -1 means no transparent index seen yet, -2 that images disagree. Indexes 5 and 5 report 5; 5
    // and 7 turn into -2, which is reported as -1 below.
    int32_t transparent = -1;
    int32_t images = 0;
    FTrailerFound = false;
    uint8_t introducer = 0;
    // Running out of bytes ends the scan without an error: the images counted so far are reported
    // and FTrailerFound stays false, which processFrames turns into an error. A byte that
    // introduces no known block is passed over.
    while (readByte(introducer)) {
        if (introducer == 0x3B) {
            FTrailerFound = true;
            break;
        }
        if (introducer == 0x21) {
            uint8_t label = 0;
            if (!readByte(label))
                break;
            if (label == 0xF9) {
                uint8_t size = 0;
                uint8_t body[256];
                if (!readByte(size) || !readBytes(body, size))
                    break;
                if (size >= 4 && (body[0] & 1) != 0) {
                    if (transparent != -1 && transparent != body[3])
                        transparent = -2;
                    if (transparent != -2)
                        transparent = body[3];
                }
            }
            // Serves every extension. After a control block it consumes the terminator; for other
            // labels it passes over the whole content.
            skipSubBlocks();
        } else if (introducer == 0x2C) {
            // A cut-off image counts too: decoding it reports the damage.
            images = std::min(images + 1, 65535);
            uint8_t descriptor[9];
            if (!readBytes(descriptor, 9))
                break;
            if ((descriptor[8] & 0x80) != 0) {
                TRGBTable8 local;
                if (!readColorTable(descriptor[8] & 7, local))
                    break;
            }
            // This byte stands before the sub-blocks and has to be taken off first, or it would be
            // read as a block length.
            uint8_t codeSize = 0;
            if (!readByte(codeSize))
                break;
            skipSubBlocks();
        }
    }
    ZFile.close();
    FRGBTable = global;
    FNumFrames = static_cast<uint16_t>(images);
    FTransparentColor = transparent >= 0 ? transparent : -1;
    numFrames = FNumFrames;
    width = FWidth;
    height = FHeight;
    transparentColor = FTransparentColor;
    return {};
}

// Joins the sub-blocks of one image in FCodeData, so that codes may cross block borders. A block
// that was cut off is dropped whole. Returns whether the closing empty block was found;
// decodeStream must clear FDataEnded beforehand.
bool TGIF::readImageData()
{
    FCodeData.clear();
    uint8_t length = 0;
    while (readByte(length)) {
        if (length == 0) {
            FDataEnded = true;
            break;
        }
        const size_t at = FCodeData.size();
        FCodeData.resize(at + length);
        if (!readBytes(FCodeData.data() + at, length)) {
            FCodeData.resize(at);
            break;
        }
    }
    // Padding that lets the decoder load 8 bytes at any position up to the end of the real data.
    FCodeData.insert(FCodeData.end(), 8, 0);
    return FDataEnded;
}

// Unpacks one image and calls the sink once per finished row, with the row number already
// corrected for interlacing, and once more with a smaller count for an unfinished last row. It
// knows nothing of the frame; clipping and transparency are up to the sink. Every exit after the
// first line reports -1 to balance the 1.
QString TGIF::decodeStream(int32_t width, int32_t height, bool interlaced, const TRowSink& sink)
{
    ReportProgress(GifImageSource, 1);
    std::vector<uint8_t> row;
    try {
        row.resize(static_cast<size_t>(std::max(width, 1)));
    } catch (const std::bad_alloc&) {
        ReportProgress(GifImageSource, -1);
        return GetText(QStringLiteral("STRING_CONST.001D"));
    }
    FDataEnded = false;
    uint8_t minCodeSize = 0;
    if (!readByte(minCodeSize)) {
        ReportProgress(GifImageSource, -1);
        return NotValidGif();
    }
    // Roots must fit the 256 single-byte strings of the table.
    if (minCodeSize < 1 || minCodeSize > 8) {
        // The sub-blocks are passed over so that the file stands behind the image even though
        // nothing was decoded.
        skipRemainingImageData();
        ReportProgress(GifImageSource, -1);
        return NotValidGif();
    }
    const bool complete = readImageData();
    const size_t dataSize = FCodeData.size() - 8;
    if (dataSize == 0) {
        ReportProgress(GifImageSource, -1);
        return NotValidGif();
    }
    // The table keeps strings as chains: FSuffix is the last byte, FPrefix the code of the part
    // before it, FFirst the first byte and FLength the length. These entries are the one-byte
    // strings.
    for (uint32_t k = 0; k < 256; ++k) {
        FSuffix[k] = static_cast<uint8_t>(k);
        FFirst[k] = static_cast<uint8_t>(k);
        FLength[k] = 1;
    }

    // With minCodeSize 2, clear is 4, end is 5, the first new string gets code 6, and codes start
    // 3 bits wide until next reaches 8.
    const int32_t clear = 1 << minCodeSize;
    const int32_t end = clear + 1;
    int32_t next = clear + 2;
    int32_t codeWidth = minCodeSize + 1;
    int32_t limit = 1 << codeWidth;
    int32_t previous = 0;
    bool firstCodePending = true;

    const int64_t total = int64_t{width} * height;
    int64_t p = 0;
    int64_t nextReport = 1000;
    int32_t column = 0;
    int32_t decodedRows = 0;
    auto finishRow = [&] {
        sink(interlaced ? InterlacedRow(decodedRows, height) : decodedRows, row.data(), width);
        ++decodedRows;
        column = 0;
    };
    // Writes the string of code: back to front straight into the row when it
    // fits, otherwise byte by byte across rows; bytes beyond the image are dropped.
    std::array<uint8_t, 4096> stack;
    auto writeString = [&](int32_t code) {
        const int32_t length = FLength[code];
        // The string must end within this row and within the image. A string that crosses a row
        // border takes the slower path, since the row buffer has to be emptied in between.
        if (column + length <= width && p + length <= total) {
            uint8_t* out = row.data() + column + length;
            for (int32_t k = 0; k < length; ++k) {
                *--out = FSuffix[code];
                code = FPrefix[code];
            }
            column += length;
            p += length;
            if (column == width)
                finishRow();
            return;
        }
        // The chain yields the bytes last to first, so they are put on the stack from its far end
        // and copied out in order.
        for (int32_t k = length - 1; k >= 0; --k) {
            stack[k] = FSuffix[code];
            code = FPrefix[code];
        }
        for (int32_t k = 0; k < length; ++k, ++p) {
            if (p >= total)
                continue;
            row[column++] = stack[k];
            if (column == width)
                finishRow();
        }
    };
    auto addEntry = [&](int32_t prefix, uint8_t suffix) {
        // A full table stays as it is until the next clear code.
        if (next >= 4096)
            return;
        FPrefix[next] = static_cast<uint16_t>(prefix);
        FSuffix[next] = suffix;
        FFirst[next] = FFirst[prefix];
        FLength[next] = static_cast<uint16_t>(FLength[prefix] + 1);
        ++next;
        // The width grows as soon as the next free code no longer fits: after entry 511 is added,
        // next is 512 and codes become 10 bits wide. At 12 bits it stays there.
        if (next == limit && codeWidth < 12) {
            ++codeWidth;
            limit = 1 << codeWidth;
        }
    };

    // Codes are read least significant bit first from a 64-bit window.
    const uint8_t* data = FCodeData.data();
    size_t at = 0;
    uint64_t bits = 0;
    int32_t bitCount = 0;
    QString error;
    // Equality is allowed on purpose: once the image is full, the loop goes on to read the end
    // code. A string beyond the last pixel is dropped but still moves p past total, which ends the
    // loop without an error.
    while (p <= total) {
        if (bitCount < codeWidth) {
            const auto word = qFromLittleEndian<uint64_t>(data + at);
            // Loads as many whole bytes as fit: with 5 bits left over, (63 - 5) / 8 = 7 bytes
            // bring the window to 61 bits. Zero bytes are handled apart below, because the mask
            // would then need a shift by 64, which is undefined.
            const size_t taken = std::min<size_t>((63 - bitCount) / 8, dataSize - at);
            bits |= (taken == 0 ? 0 : word & (~uint64_t{0} >> (64 - 8 * taken))) << bitCount;
            bitCount += static_cast<int32_t>(8 * taken);
            at += taken;
            if (bitCount < codeWidth) {
                // Out of data before the end code: cut short unless the data was whole.
                if (!complete)
                    error = NotValidGif();
                break;
            }
        }
        const auto code = static_cast<int32_t>(bits & ((uint64_t{1} << codeWidth) - 1));
        bits >>= codeWidth;
        bitCount -= codeWidth;
        // A clear code forgets the added strings by moving next back; the one-byte strings stay
        // valid. The code after it has no predecessor and therefore defines no new string.
        if (code == clear) {
            codeWidth = minCodeSize + 1;
            next = clear + 2;
            limit = 1 << codeWidth;
            previous = 0;
            firstCodePending = true;
            continue;
        }
        if (code == end)
            break;
        if (firstCodePending) {
            // Right after a clear only one-byte strings exist, so a larger code cannot be valid.
            if (code > clear) {
                error = NotValidGif();
                break;
            }
            writeString(code);
            previous = code;
            firstCodePending = false;
        } else if (code < next) {
            writeString(code);
            // The new string is the previous one plus the first byte of this one: after 5 6, a
            // string starting with 9 defines 5 6 9.
            addEntry(previous, FFirst[code]);
            previous = code;
        } else if (code == next && next < 4096) {
            // The string being defined: the previous one plus its own first byte.
            addEntry(previous, FFirst[previous]);
            // Has to follow addEntry, since it reads the entry just made. With 5 6 as the previous
            // string, that entry is 5 6 5.
            writeString(code);
            previous = code;
        } else {
            error = NotValidGif();
            break;
        }
        // Reports after at least 1000 further pixels; the test of total prevents a division by
        // zero for an empty image.
        if (p >= nextReport && total > 0) {
            nextReport = p + 1000;
            ReportProgress(GifImageSource, static_cast<int32_t>(std::min(p, total) * 100 / total));
        }
    }
    // A row cut short by an error or an early end keeps what was decoded.
    if (column > 0 && decodedRows < height)
        sink(interlaced ? InterlacedRow(decodedRows, height) : decodedRows, row.data(), column);
    // Only a good image leaves the file ready for the next block; after an error processFrames
    // stops reading.
    if (error.isEmpty())
        skipRemainingImageData();
    ReportProgress(GifImageSource, -1);
    return error;
}

// Draws straight into the frame and does not touch its palette, so the pixel values must already
// fit the table the caller sets. Suitable when no older pixels exist or both tables are the same.
QString TGIF::decodeImage(TFrame& frame, int32_t left, int32_t top, int32_t width, int32_t height, bool interlaced,
                          int32_t transparentIndex)
{
    const TRectangle area = ClipToFrame(frame, left, top, width, height);
    return decodeStream(width, height, interlaced, [&](int32_t y, const uint8_t* data, int32_t count) {
        const int32_t frameY = top + y;
        if (area.isEmpty() || frameY < area.top || frameY >= area.top + area.height)
            return;
        const int32_t first = area.left - left;
        // Cuts the row at the frame's right edge: at left 90 with width 20 in a frame 100 wide,
        // only the first 10 pixels are copied.
        const int32_t last = std::min(count, area.left + area.width - left);
        if (last <= first)
            return;
        uint8_t* target = frame.picture().getPointer(int64_t{frameY} * frame.width() + area.left);
        const uint8_t* source = data + first;
        const int32_t run = last - first;
        // Without transparency the run is copied whole; otherwise transparent pixels are left out
        // and the earlier picture shows through.
        if (transparentIndex < 0) {
            std::copy(source, source + run, target);
        } else {
            for (int32_t k = 0; k < run; ++k)
                if (source[k] != transparentIndex)
                    target[k] = source[k];
        }
    });
}

QString TGIF::decodeMerged(TFrame& frame, const TImageRect& rect, bool interlaced, int32_t transparentIndex,
                           const TRGBTable8& imageTable)
{
    // The image brings its own colour table while the frame keeps pixels of
    // the previous image: both colour sets go into one table so that no kept
    // pixel changes its colour.
    const TRectangle area = ClipToFrame(frame, rect.left, rect.top, rect.width, rect.height);
    // Pixels are collected first, because slots in the shared table can be handed out only once it
    // is known which old pixels survive.
    const int64_t areaSize = area.isEmpty() ? 0 : int64_t{area.width} * area.height;
    std::vector<uint8_t> values(static_cast<size_t>(areaSize));
    std::vector<uint8_t> covered(static_cast<size_t>(areaSize), 0);
    QString error = decodeStream(rect.width, rect.height, interlaced,
                                 [&](int32_t y, const uint8_t* data, int32_t count) {
        const int32_t frameY = rect.top + y;
        if (areaSize == 0 || frameY < area.top || frameY >= area.top + area.height)
            return;
        for (int32_t x = std::max(0, area.left - rect.left);
             x < count && rect.left + x < area.left + area.width; ++x) {
            if (transparentIndex >= 0 && data[x] == transparentIndex)
                continue;
            const int64_t k = int64_t{frameY - area.top} * area.width + (rect.left + x - area.left);
            values[k] = data[x];
            covered[k] = 1;
        }
    });
    // Runs after a decoding error too, so the rows read until then still reach the frame.
    mergeIntoFrame(frame, area, values, covered, imageTable);
    return error;
}

// Rewrites every pixel of the frame against one new table. Colours of pixels that stay are placed
// first and are kept exactly; image colours then share equal entries, take free slots or, with the
// table full, go to the nearest colour. The area must lie inside the frame, and values and covered
// must hold one entry per pixel of it.
void TGIF::mergeIntoFrame(TFrame& frame, const TRectangle& area, const std::vector<uint8_t>& values,
                          const std::vector<uint8_t>& covered, const TRGBTable8& imageTable)
{
    const int64_t areaSize = area.isEmpty() ? 0 : int64_t{area.width} * area.height;
    const TRGBTable8 oldTable = *frame.getRgbTablePtr();
    const int32_t frameWidth = frame.width();
    const int64_t frameSize = int64_t{frameWidth} * frame.height();
    uint8_t* pixels = frame.picture().getPointer(0);
    auto isCovered = [&](int64_t position) {
        if (areaSize == 0)
            return false;
        const int32_t x = static_cast<int32_t>(position % frameWidth);
        const int32_t y = static_cast<int32_t>(position / frameWidth);
        if (x < area.left || x >= area.left + area.width || y < area.top || y >= area.top + area.height)
            return false;
        return covered[int64_t{y - area.top} * area.width + (x - area.left)] != 0;
    };

    // Only colours still visible outside the covered pixels need a slot, which leaves room for the
    // new image's colours.
    std::array<bool, 256> used{};
    for (int64_t i = 0; i < frameSize; ++i)
        if (!isCovered(i))
            used[pixels[i]] = true;

    // The file's transparent index keeps its slot so that transparency stays intact.
    const int32_t pinned = FTransparentColor;
    TRGBTable8 merged{};
    std::array<bool, 256> taken{};
    std::array<int32_t, 256> oldToNew;
    oldToNew.fill(-1);
    if (pinned >= 0) {
        merged[pinned] = oldTable[pinned];
        taken[pinned] = true;
        oldToNew[pinned] = pinned;
    }
    int32_t nextFree = 0;
    // Slots are never given back, so the search can go on from where it last stopped; -1 means
    // that all 256 are taken.
    auto takeFreeSlot = [&]() -> int32_t {
        while (nextFree < 256 && taken[nextFree])
            ++nextFree;
        return nextFree < 256 ? nextFree : -1;
    };
    auto findColor = [&](const TRGBTableEntry& color) -> int32_t {
        // The pinned slot is left out: an opaque pixel that happens to have its colour would
        // otherwise become transparent.
        for (int32_t k = 0; k < 256; ++k)
            if (taken[k] && k != pinned && SameRgb(merged[k], color))
                return k;
        return -1;
    };
    for (int32_t j = 0; j < 256; ++j) {
        if (!used[j] || j == pinned)
            continue;
        int32_t slot = findColor(oldTable[j]);
        if (slot < 0) {
            // This cannot run out: at most 255 old indexes compete beside a pinned slot, or 256
            // when there is none.
            slot = takeFreeSlot();
            merged[slot] = oldTable[j];
            taken[slot] = true;
        }
        oldToNew[j] = slot;
    }
    std::array<int32_t, 256> imageToNew;
    imageToNew.fill(-1);
    // Finds the slot for an image value once and remembers it in imageToNew, so the searches run
    // at most 256 times rather than per pixel.
    auto mapImageColor = [&](uint8_t value) -> uint8_t {
        if (imageToNew[value] >= 0)
            return static_cast<uint8_t>(imageToNew[value]);
        const TRGBTableEntry& color = imageTable[value];
        int32_t slot = findColor(color);
        if (slot < 0) {
            slot = takeFreeSlot();
            if (slot >= 0) {
                merged[slot] = color;
                taken[slot] = true;
            } else {
                // Reached only with every slot taken, so each entry compared is a real colour. The
                // measure is the squared distance: (10, 20, 30) against (12, 20, 27) gives 4 + 0 +
                // 9 = 13. On a tie the lower slot wins.
                int64_t best = -1;
                for (int32_t k = 0; k < 256; ++k) {
                    if (k == pinned)
                        continue;
                    const int64_t dr = int64_t{merged[k].red} - color.red;
                    const int64_t dg = int64_t{merged[k].green} - color.green;
                    const int64_t db = int64_t{merged[k].blue} - color.blue;
                    const int64_t distance = dr * dr + dg * dg + db * db;
                    if (best < 0 || distance < best) {
                        best = distance;
                        slot = k;
                    }
                }
            }
        }
        imageToNew[value] = slot;
        return static_cast<uint8_t>(slot);
    };
    for (int64_t i = 0; i < frameSize; ++i) {
        if (!isCovered(i)) {
            pixels[i] = static_cast<uint8_t>(oldToNew[pixels[i]]);
        } else {
            const int32_t x = static_cast<int32_t>(i % frameWidth);
            const int32_t y = static_cast<int32_t>(i / frameWidth);
            pixels[i] = mapImageColor(values[int64_t{y - area.top} * area.width + (x - area.left)]);
        }
    }
    // The pixels now hold indexes of the merged table, so the two must change together.
    frame.setPalette(merged, fpsOverrideBackup);
}

// Keeps the colour table along with the pixels, because a merge may renumber the frame's colours
// before the area is put back. The area must already be clipped to the frame.
TGIF::TCoveredArea TGIF::saveArea(const TFrame& frame, const TRectangle& area)
{
    TCoveredArea saved;
    saved.area = area;
    saved.table = *frame.getRgbTablePtr();
    if (area.isEmpty())
        return saved;
    saved.pixels.resize(static_cast<size_t>(int64_t{area.width} * area.height));
    for (int32_t y = 0; y < area.height; ++y)
        frame.getPixels(area.left, area.top + y, saved.pixels.data() + int64_t{y} * area.width, area.width);
    return saved;
}

void TGIF::restoreArea(TFrame& frame, const TCoveredArea& saved)
{
    if (saved.area.isEmpty())
        return;
    // With the same table the saved indexes still mean the same colours and can be copied back row
    // by row.
    if (TablesEqual(saved.table, *frame.getRgbTablePtr())) {
        for (int32_t y = 0; y < saved.area.height; ++y)
            frame.setPixels(saved.area.left, saved.area.top + y,
                            saved.pixels.data() + int64_t{y} * saved.area.width, saved.area.width);
        return;
    }
    // Colour tables merged since: the saved colours go in like an image's.
    const std::vector<uint8_t> covered(saved.pixels.size(), 1);
    mergeIntoFrame(frame, saved.area, saved.pixels, covered, saved.table);
}

// Decodes the file's images, beginning with its first, into slots startFrame to maxFrame of the
// array. Needs an earlier getInfo on this object for the same file. Every exit goes through
// finish, which closes the file, balances the progress report and adds the reason to the error
// when the file ran out.
QString TGIF::processFrames(const QString& name, int32_t startFrame, int32_t maxFrame, const TFrameArray& frames,
                            TDelays& delays)
{
    ReportProgress(GifFileSource, 1);
    auto finish = [&](const QString& error) {
        ZFile.close();
        ReportProgress(GifFileSource, -1);
        return error == NotValidGif() ? invalidGif() : error;
    };
    auto frameAt = [&](int64_t number) -> TFrame* {
        if (number < 0 || number >= static_cast<int64_t>(frames.size()))
            return nullptr;
        return frames[static_cast<size_t>(number)];
    };

    QString error = openAndReadScreen(name);
    if (!error.isEmpty())
        return finish(error);
    FRGBTable = TRGBTable8{};
    if (FIsGlobalColorTable && !readColorTable(FGTableSizeField, FRGBTable))
        return finish(NotValidGif());

    // This is the last value of i, not the number of images: startFrame 5, maxFrame 7 and 3 images
    // give 7 - 5 = 2, so i runs 0, 1, 2. When the range is larger than the file, the extra turn
    // meets the trailer and ends the loop.
    const int64_t count = (int64_t{startFrame} + FNumFrames > maxFrame) ? int64_t{maxFrame} - startFrame
                                                                          : int64_t{FNumFrames};
    TFrame* firstFrame = frameAt(startFrame);
    // A missing first slot or an empty range decodes nothing and is not an error.
    if (firstFrame == nullptr || count < 0)
        return finish({});
    firstFrame->fill(FBGColor);
    firstFrame->setPalette(FRGBTable, fpsOverrideBackup);

    // Starts as the whole screen, so that the disposal of 2 set below clears all of the first
    // frame. Later it holds the previous image's area until the new descriptor is read.
    TImageRect rect{0, 0, FWidth, FHeight};
    // Disposal of the previous image; the first image starts on a cleared screen.
    int32_t previousDisposal = 2;
    // The state an image to be restored to previous covered before it was drawn.
    TCoveredArea beforeImage;
    int32_t disposal = 0;
    bool transparency = false;
    int32_t transparentIndex = -1;
    int64_t i = 0;

    while (i <= count) {
        uint8_t introducer = 0;
        if (!readByte(introducer)) {
            error = NotValidGif();
            break;
        }
        if (introducer == 0x3B)
            break;
        if (introducer == 0x21) {
            uint8_t label = 0;
            if (!readByte(label)) {
                error = NotValidGif();
                break;
            }
            if (label == 0xF9) {
                uint8_t size = 0;
                uint8_t body[256];
                if (!readByte(size) || !readBytes(body, size)) {
                    error = NotValidGif();
                    break;
                }
                if (size >= 4) {
                    // Hundredths of a second; longer delays than the slot holds are kept at its maximum.
                    const int64_t delay = (int64_t{body[1]} | (int64_t{body[2]} << 8)) * 10;
                    // The control block comes before its image, so i is already that image's
                    // number. A stored 10 becomes 100 milliseconds; from 6554 on, the value is
                    // held at 65535.
                    const int64_t slot = int64_t{startFrame} + i;
                    if (slot >= 0 && slot < static_cast<int64_t>(delays.size()))
                        delays[static_cast<size_t>(slot)] = static_cast<uint16_t>(std::min<int64_t>(delay, 65535));
                    transparency = (body[0] & 1) != 0;
                    transparentIndex = body[3];
                    // Areas cleared from here on are filled with this index instead of the
                    // screen's background index.
                    FBGColor = body[3];
                    disposal = (body[0] >> 2) & 7;
                }
            }
            skipSubBlocks();
        } else if (introducer == 0x2C) {
            const int64_t f = int64_t{startFrame} + i;
            TFrame* frame = frameAt(f);
            if (frame == nullptr)
                break;
            // An image may cover only part of the screen, so the frame starts as a copy of its
            // predecessor. Disposal is applied to this copy, which leaves the previous frame as it
            // was shown.
            if (i > 0) {
                TFrame* previous = frameAt(f - 1);
                if (previous != nullptr && previous != frame)
                    frame->assign(*previous);
            }
            // Must come before the descriptor is read, because rect still describes the previous
            // image. Value 2 clears that area, 3 puts back what it covered, and others leave the
            // picture standing.
            if (previousDisposal == 2) {
                frame->fill(TRectangle::fromValues(rect.left, rect.top, rect.width, rect.height), FBGColor);
            } else if (previousDisposal == 3 && i > 0) {
                restoreArea(*frame, beforeImage);
            }
            uint8_t descriptor[9];
            if (!readBytes(descriptor, 9)) {
                error = NotValidGif();
                break;
            }
            rect.left = descriptor[0] | (descriptor[1] << 8);
            rect.top = descriptor[2] | (descriptor[3] << 8);
            rect.width = descriptor[4] | (descriptor[5] << 8);
            rect.height = descriptor[6] | (descriptor[7] << 8);
            const bool interlaced = (descriptor[8] & 0x40) != 0;
            TRGBTable8 imageTable = FRGBTable;
            if ((descriptor[8] & 0x80) != 0)
                readColorTable(descriptor[8] & 7, imageTable); // a short table shows up as short data
            // Taken after the previous disposal and before drawing, so it holds just what this
            // image is about to cover.
            if (disposal == 3)
                beforeImage = saveArea(*frame, ClipToFrame(*frame, rect.left, rect.top, rect.width, rect.height));
            const int32_t imageTransparent = transparency ? transparentIndex : -1;
            // The first image has no older pixels to protect, so its table simply replaces the
            // frame's. Later images may write directly only if both tables agree.
            if (i == 0 || TablesEqual(imageTable, *frame->getRgbTablePtr())) {
                error = decodeImage(*frame, rect.left, rect.top, rect.width, rect.height, interlaced,
                                    imageTransparent);
                frame->setPalette(imageTable, fpsOverrideBackup);
            } else {
                error = decodeMerged(*frame, rect, interlaced, imageTransparent, imageTable);
            }
            if (!error.isEmpty())
                break;
            previousDisposal = disposal;
            // A control block applies to one image only; without this, the next image would
            // inherit its transparency and disposal.
            transparency = false;
            disposal = 0;
            ++i;
        }
        // With count 2 the reports are 33, 66 and 100 as the three images finish.
        ReportProgress(GifFileSource, static_cast<int32_t>(i * 100 / (count + 1)));
    }
    // A file that ends without its trailer is cut short, however many images were asked for.
    if (error.isEmpty() && !FTrailerFound)
        error = WithEndsEarly(NotValidGif());
    return finish(error);
}
