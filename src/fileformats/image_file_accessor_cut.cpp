/*
 * Converts 8-bit indexed frames to and from two simple formats that keep their colours in a
 * palette file beside the picture: packed rows behind a 6-byte header, and headerless 8 x 8 tiles.
 * getFileInfo reports the dimensions; readPlanes does not check them again but fills the frame it
 * is given, so the frame's size decides how much is decoded. Writing builds the whole picture in
 * memory, replaces the file and then writes the palette. These operations return an empty string
 * for success and an error text otherwise.
 */
#include "fileformats/image_file_accessor_cut.h"

#include <QFileInfo>

#include <algorithm>
#include <vector>

#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/accessor_support.h"
#include "fileformats/format_bytes.h"
#include "fileformats/palette_files.h"

using namespace formatbytes;

namespace {

// The id is created on the first call and then shared by all later ones, since a local static is
// initialised once.
int32_t CutProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

int32_t CelProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// The top bit of a packet's first byte marks a run, which leaves 7 bits for the count.
constexpr int32_t MaxPacket = 127;
constexpr int32_t PaletteHeaderSize = 40;
// No palette entry straddles a 512-byte boundary: the encoder pads to the next block and the
// decoder skips the same gap.
constexpr int32_t PaletteBlock = 512;
constexpr int32_t PaletteEntrySize = 6;

} // namespace

// --- cut ------------------------------------------------------------------------------------

QByteArray TImageFileAccessorCut::EncodeRow(const uint8_t* pixels, int32_t count)
{
    // Alternates runs and literals until the row is used up. The pixels 5 5 5 7 8 become 83 05 for
    // the run, 02 07 08 for the literal and 00 to close (hex), six bytes in all, so the record
    // starts with 06 00.
    QByteArray packets;
    int32_t x = 0;
    while (x < count) {
        int32_t run = 1;
        while (x + run < count && run < MaxPacket && pixels[x + run] == pixels[x])
            ++run;
        // A run of two takes two bytes, no more than the same pixels would add to a literal.
        if (run >= 2) {
            packets.append(char(run | 0x80));
            packets.append(char(pixels[x]));
            x += run;
            continue;
        }
        // A literal: pixels that differ from both neighbours (the last pixel
        // of the row only from the one before it).
        int32_t length = 1;
        // Looking one pixel ahead ends the literal before a pair, so that the pair can start a
        // run: 7 8 8 gives the literal 7 and then a run of two. The test for the last pixel keeps
        // the look-ahead inside the row.
        while (x + length < count && length < MaxPacket && pixels[x + length] != pixels[x + length - 1]
               && (x + length == count - 1 || pixels[x + length] != pixels[x + length + 1]))
            ++length;
        packets.append(char(length));
        packets.append(reinterpret_cast<const char*>(pixels + x), length);
        x += length;
    }
    // No packet has a count of 0, so a zero byte can mark the end of the row. It is included in
    // the record length.
    packets.append('\0');
    QByteArray record;
    PutU16LE(record, uint32_t(packets.size()));
    return record + packets;
}

QByteArray TImageFileAccessorCut::EncodePalette(const TRGBTable8& table)
{
    // The header must come to exactly PaletteHeaderSize, which DecodePalette skips unread: 20
    // bytes of fields, 8 of name and 12 of zeros. Another field width here would shift every
    // colour on reading.
    QByteArray out("AH");
    PutU16LE(out, 227);
    PutU16LE(out, 0);
    PutU8(out, 10);
    PutU8(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    for (int i = 0; i < 4; ++i)
        PutU16LE(out, 255);
    out += "Dr. Halo";
    out.append(12, '\0');
    for (const TRGBTableEntry& e : table) {
        // The first block has room for 78 entries after the header and leaves 4 bytes over; a full
        // block holds 85 and leaves 2. Exactly on a boundary the free space comes out as 512, so
        // nothing is padded.
        if (PaletteBlock - out.size() % PaletteBlock < PaletteEntrySize)
            out.append(PaletteBlock - out.size() % PaletteBlock, '\0');
        PutU16LE(out, e.red);
        PutU16LE(out, e.green);
        PutU16LE(out, e.blue);
    }
    // The outer remainder keeps an already full block from gaining another 512 zeros.
    out.append((PaletteBlock - out.size() % PaletteBlock) % PaletteBlock, '\0');
    return out;
}

void TImageFileAccessorCut::DecodePalette(const QByteArray& bytes, TRGBTable8& table)
{
    // Entries that the file is too short to supply keep what the caller put in table, so it must
    // hold usable colours beforehand.
    TByteReader r(bytes);
    r.seek(PaletteHeaderSize);
    for (size_t i = 0; i < table.size() && r.remaining() >= PaletteEntrySize; ++i) {
        // After 78 entries the position is 508, too near the boundary for another, so reading
        // resumes at 512. The target is limited to the file size, and the length is checked again
        // because the skip may have used up the rest.
        if (PaletteBlock - r.pos() % PaletteBlock < PaletteEntrySize) {
            r.seek(std::min<int64_t>((r.pos() / PaletteBlock + 1) * PaletteBlock, r.size()));
            if (r.remaining() < PaletteEntrySize)
                break;
        }
        // Each component occupies 16 bits in the file, of which the low byte is kept.
        const uint8_t red = uint8_t(r.u16le());
        const uint8_t green = uint8_t(r.u16le());
        const uint8_t blue = uint8_t(r.u16le());
        table[i] = TRGBTableEntry{red, green, blue, 0};
    }
}

QString TImageFileAccessorCut::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes, 6))
        return TextWithFile("STRING_CONST.001A", fileName);
    // Rows and palette are not examined here, so a file cut short after its header is noticed only
    // by readPlanes.
    TByteReader r(bytes);
    const int32_t width = r.u16le();
    const int32_t height = r.u16le();
    if (!r.ok() || width < 1 || height < 1 || width > TFrame::MaxRunLength || height > TFrame::MaxRunLength)
        return TextWithFile("STRING_CONST.0028", fileName);
    FWidth = width;
    FHeight = height;
    FColorBitDepth = 8;
    FAlphaEnabled = false;
    return QString();
}

QString TImageFileAccessorCut::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(CutProgressId());
    TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    // Having no frame to fill counts as success with nothing to do.
    if (target == nullptr)
        return QString();
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    TByteReader r(bytes);
    r.seek(6);
    const int32_t width = target->width();
    std::vector<uint8_t> row(static_cast<size_t>(width));
    for (int32_t y = 0; y < target->height(); ++y) {
        // Every row has its record: a file that ends early is cut short. Any
        // length is taken: a row of the widest frame in single pixels and
        // pairs needs 4 bytes for 3 pixels.
        const int32_t length = r.u16le();
        const uint8_t* record = r.take(length);
        if (!r.ok() || record == nullptr)
            return TextWithFile("STRING_CONST.0037", fileName);
        // Packets are read through a reader confined to this record, while r already stands at the
        // next one. A row that ends early or carries surplus bytes therefore cannot shift the rows
        // below it.
        TByteReader packets(record, length);
        // Pixels that the packets do not cover stay at index 0 instead of repeating the previous
        // row.
        std::fill(row.begin(), row.end(), 0);
        int32_t x = 0;
        while (x < width) {
            const uint8_t c = packets.u8();
            if (!packets.ok() || c == 0)
                break;
            // Packets may reach past the right edge. What is stored is clipped, but x advances by
            // the full count and so ends the loop: at x = 8 in a row of 10, a run of 5 fills two
            // pixels and leaves x at 13.
            const int32_t count = c & 0x7F;
            if ((c & 0x80) != 0) {
                const uint8_t value = packets.u8();
                std::fill_n(row.begin() + x, std::min(count, width - x), value);
            } else {
                // A literal that claims more bytes than the record has left yields those that are
                // there.
                const int64_t available = std::min<int64_t>(count, packets.remaining());
                const uint8_t* literal = packets.take(available);
                if (literal != nullptr && x < width)
                    std::copy_n(literal, std::min<int64_t>(available, width - x), row.begin() + x);
            }
            x += count;
        }
        target->setPixels(0, y, row.data(), width);
        progress.row(y, target->height());
    }

    // The gray ramp comes first because DecodePalette overwrites only the entries it finds.
    TRGBTable8 table{};
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = TRGBTableEntry{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    QByteArray palette;
    const QString paletteName = PaletteSideFileName(fileName);
    if (SideFileExists(paletteName) && ReadFile(paletteName, palette)) {
        DecodePalette(palette, table);
    } else {
        // Without colours the indexes are stretched into a full gray ramp;
        // an image of one index keeps it.
        const int32_t low = [&] {
            int32_t found = 255;
            for (int32_t y = 0; y < target->height(); ++y)
                for (int32_t x = 0; x < width; ++x)
                    found = std::min<int32_t>(found, target->getPixel(x, y));
            return found;
        }();
        const int32_t high = target->getMaxColorUsed();
        if (high > low) {
            std::vector<uint8_t> pixels(static_cast<size_t>(width));
            for (int32_t y = 0; y < target->height(); ++y) {
                target->getPixels(0, y, pixels.data(), width);
                // Maps low to 0 and high to 255. With indexes from 10 to 60, index 35 becomes 25 *
                // 255 / 50 = 127. The test for high > low also rules out a division by zero.
                for (uint8_t& p : pixels)
                    p = uint8_t((p - low) * 255 / (high - low));
                target->setPixels(0, y, pixels.data(), width);
            }
        }
    }
    FColorTable = table;
    target->setPalette(table, fpsOverrideBackup);
    return QString();
}

QString TImageFileAccessorCut::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(CutProgressId());
    const TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    // Both dimensions are stored in 16 bits, so a larger frame is refused before anything is
    // written.
    if (source == nullptr || source->width() > 0xFFFF || source->height() > 0xFFFF)
        return TextWithFile("STRING_CONST.001F", fileName);
    QByteArray out;
    PutU16LE(out, uint32_t(source->width()));
    PutU16LE(out, uint32_t(source->height()));
    PutU16LE(out, 0);
    std::vector<uint8_t> row(static_cast<size_t>(source->width()));
    for (int32_t y = 0; y < source->height(); ++y) {
        source->getPixels(0, y, row.data(), source->width());
        out += EncodeRow(row.data(), source->width());
        progress.row(y, source->height());
    }
    // The error names the file that failed, says why and that the old file is unchanged.
    if (const QString error = WriteFileReplacing(fileName, out); !error.isEmpty())
        return error;
    // Reached only once the picture itself has been replaced, so an error from here concerns the
    // palette file.
    return WriteFileReplacing(PaletteSideFileName(fileName), EncodePalette(*source->getRgbTablePtr()));
}

QString TImageFileAccessorCut::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.cut");
}

// --- cel ------------------------------------------------------------------------------------

QString TImageFileAccessorCel::getFileInfo(const QString& fileName)
{
    QFileInfo info(fileName);
    if (!info.exists() || !info.isFile())
        return TextWithFile("STRING_CONST.001A", fileName);
    // With no header to read, the file size alone gives the dimensions. The division drops an
    // incomplete last tile: 200 bytes count as 3 tiles, a picture of 24 x 8.
    const int64_t tiles = info.size() / TileBytes;
    if (tiles < 1 || tiles > MaxTiles)
        return TextWithFile("STRING_CONST.0028", fileName);
    FWidth = int32_t(tiles) * TileSide;
    FHeight = TileSide;
    FColorBitDepth = 8;
    FAlphaEnabled = false;
    return QString();
}

QString TImageFileAccessorCel::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (target == nullptr)
        return QString();
    TProgressScope progress(CelProgressId());
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    TByteReader r(bytes);
    const int32_t width = target->width();
    const int32_t height = target->height();
    // Tiles fill the frame from left to right and then downwards; in the strip that getFileInfo
    // describes this is a single pass. Pixels beyond the last whole tile are left as they were.
    for (int32_t y = 0; y + TileSide <= height; y += TileSide) {
        for (int32_t x = 0; x + TileSide <= width; x += TileSide) {
            const uint8_t* tile = r.take(TileBytes);
            if (tile == nullptr)
                return TextWithFile("STRING_CONST.0037", fileName);
            for (int32_t i = 0; i < TileSide; ++i)
                target->setPixels(x, y + i, tile + i * TileSide, TileSide);
        }
        progress.row(y + TileSide, height);
    }
    const QString paletteName = PaletteSideFileName(fileName);
    if (SideFileExists(paletteName)) {
        // The palette is loaded into a copy, so when loading fails the frame keeps its colours and
        // the read still succeeds.
        TRGBTable8 table = *target->getRgbTablePtr();
        TRGB555PaletteFileAccessor palette;
        if (palette.loadFromFile(paletteName, table)) {
            FColorTable = table;
            target->setPalette(table, fpsOverrideBackup);
        }
    }
    return QString();
}

QString TImageFileAccessorCel::frameRefusal(const TFrame& frame) const
{
    // Each side is divided before multiplying, to match the loops in writePlanes: 20 x 17 gives 2
    // * 2 = 4 tiles, although its 340 pixels would fill five.
    const int64_t tiles = int64_t{frame.width() / TileSide} * (frame.height() / TileSide);
    if (tiles < 1)
        return Text("STRING_CONST.gbcelformat.error.noWholeTile");
    if (tiles > MaxTiles)
        return Text("STRING_CONST.gbcelformat.error.tooManyTiles").arg(MaxTiles);
    return QString();
}

QString TImageFileAccessorCel::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (source == nullptr)
        return TextWithFile("STRING_CONST.001F", fileName);
    if (const QString refusal = frameRefusal(*source); !refusal.isEmpty())
        return refusal;
    TProgressScope progress(CelProgressId());
    QByteArray out;
    uint8_t row[TileSide];
    // Columns and rows that do not complete a tile are dropped. The arrangement is not stored
    // either: a 16 x 16 frame becomes 4 tiles, which getFileInfo later reports as 32 x 8.
    for (int32_t y = 0; y + TileSide <= source->height(); y += TileSide) {
        for (int32_t x = 0; x + TileSide <= source->width(); x += TileSide)
            for (int32_t i = 0; i < TileSide; ++i) {
                source->getPixels(x, y + i, row, TileSide);
                out.append(reinterpret_cast<const char*>(row), TileSide);
            }
        progress.row(y + TileSide, source->height());
    }
    // The error names the file, says why and that the old file is unchanged.
    if (const QString error = WriteFileReplacing(fileName, out); !error.isEmpty())
        return error;
    TRGB555PaletteFileAccessor palette;
    if (!palette.saveToFile(PaletteSideFileName(fileName), *source->getRgbTablePtr()))
        return palette.lastError();
    return QString();
}

QString TImageFileAccessorCel::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.gbcel");
}
