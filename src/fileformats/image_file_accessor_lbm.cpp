/*
 * Reads and writes 8-bit IFF images, as chunky rows or as interleaved bitplanes. Reading walks the
 * chunks twice: parseInfo gathers size, compression and palette into the object's fields, then
 * readPlanes starts again behind the FORM header, turns CRNG chunks into gradients and unpacks
 * BODY row by row using those fields. Writing builds the whole file in memory, with lengths filled
 * in once they are known, and getFormType decides the layout. PackRow and UnpackRow are the
 * matching halves of the row compression.
 */
#include "fileformats/image_file_accessor_lbm.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"

using namespace formatbytes;

namespace {

int32_t LbmProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// Factor between a gradient's speed and the CRNG rate: speed 10 is written as 2730 and read back
// as 10. The reading division drops the remainder, so a rate below 273 gives speed 0.
constexpr int32_t RateUnit = 273;

struct TChunk
{
    QByteArray id;
    int64_t length = 0; // rounded up to even
    int64_t payload = 0;
};

// The chunk header at the reader's position; false when fewer than 8 bytes remain.
bool ReadChunk(TByteReader& r, TChunk& chunk)
{
    const uint8_t* id = r.take(4);
    if (id == nullptr)
        return false;
    chunk.id = QByteArray(reinterpret_cast<const char*>(id), 4);
    const int64_t length = r.u32be();
    if (!r.ok())
        return false;
    // IFF chunks start at even offsets, so a length of 5 is followed by a pad byte and 6 bytes
    // must be skipped. The sum is made in 64 bits, so the largest 32-bit length does not wrap to
    // 0.
    chunk.length = (length + 1) & ~int64_t{1};
    chunk.payload = r.pos();
    return true;
}

// Bytes of one bitplane row, padded to whole 16-bit words: 16 pixels take 2 bytes, 17 take 4.
int32_t PlaneRowLength(int32_t width)
{
    return ((width + 15) & ~15) / 8;
}

// Bytes of one chunky row, padded to an even count: 5 pixels take 6 bytes, 6 stay 6.
int32_t ChunkyRowLength(int32_t width)
{
    return (width + 1) & ~1;
}

// The FORM header announces the length of everything after it: a file
// holding less is cut short.
bool FormCutShort(const QByteArray& bytes)
{
    TByteReader r(bytes);
    r.skip(4);
    const int64_t formLength = r.u32be();
    return !r.ok() || bytes.size() < 8 + formLength;
}

// The text of the id, with the reason when the file is cut short.
QString FormFailure(const char* textId, const QByteArray& bytes)
{
    return FormCutShort(bytes) ? WithEndsEarly(Text(textId)) : Text(textId);
}

} // namespace

QString TImageFileAccessorLbm::parseInfo(const QByteArray& bytes)
{
    TByteReader r(bytes);
    const uint8_t* head = r.take(12);
    // With fewer than 12 bytes there is no complete header; only a file that at least begins as a
    // FORM is reported as ending early.
    if (head == nullptr)
        return bytes.startsWith("FORM") ? WithEndsEarly(Text("STRING_CONST.0027")) : Text("STRING_CONST.0027");
    if (std::memcmp(head, "FORM", 4) != 0)
        return Text("STRING_CONST.0027");
    FSubType = QByteArray(reinterpret_cast<const char*>(head) + 8, 4);
    if (FSubType != "ILBM" && FSubType != "PBM ")
        return Text("STRING_CONST.0027");
    bool haveHeader = false;
    bool haveMap = false;
    int32_t planes = 0;
    TRGBTable8 table{};
    // BMHD and CMAP may come in either order with other chunks between them. The walk stops as
    // soon as both are found, so a file lacking either one runs to its end and is refused.
    while (!(haveHeader && haveMap)) {
        TChunk chunk;
        if (!ReadChunk(r, chunk))
            return FormFailure("STRING_CONST.0027", bytes);
        if (chunk.id == "BMHD") {
            // Only the first 20 bytes mean something; longer payloads are skipped.
            TByteReader h(r.here(), std::min<int64_t>(chunk.length, r.remaining()));
            // The header has its own reader, bounded by the chunk and by the bytes left, so a
            // short BMHD cannot take values from the next chunk. The main reader stays at the
            // payload until the skip below.
            const int32_t width = h.u16be();
            const int32_t height = h.u16be();
            h.skip(4);
            planes = h.u8();
            const uint8_t masking = h.u8();
            const uint8_t compression = h.u8();
            // These 9 bytes are not used, but skipping them completes the 20 (2 + 2 + 4 + 1 + 1 +
            // 1 + 9), so the check that follows proves the header whole.
            h.skip(9);
            if (!h.ok())
                return FormFailure("STRING_CONST.0027", bytes);
            FWidth = width;
            FHeight = height;
            FMaskBitplane = masking == 1;
            FCompressed = compression == 1;
            haveHeader = true;
        } else if (chunk.id == "CMAP") {
            // A short map leaves the missing entries black.
            const int64_t available = std::min<int64_t>(chunk.length, r.remaining());
            // Three bytes make one colour: 768 bytes give 256 entries, 96 give 32, and a longer
            // map is cut at 256 to fit the table.
            const int64_t entries = std::min<int64_t>(available / 3, 256);
            const uint8_t* map = r.here();
            for (int64_t i = 0; i < entries; ++i)
                table[size_t(i)] = TRGBTableEntry{map[i * 3], map[i * 3 + 1], map[i * 3 + 2], 0};
            haveMap = true;
        }
        // A chunk that runs past the end matters only while something is still being looked for;
        // once header and map are known the loop ends anyway.
        if (!r.skip(chunk.length) && !(haveHeader && haveMap))
            return FormFailure("STRING_CONST.0027", bytes);
    }
    // A pixel is one byte in memory, so at most 8 planes have a bit to go to.
    if (planes > 8)
        return Text("STRING_CONST.001C");
    if (FWidth < 1 || FHeight < 1 || FWidth > TFrame::MaxRunLength || FHeight > TFrame::MaxRunLength)
        return Text("STRING_CONST.0027");
    // The plane count doubles as the number of bitplanes readPlanes takes per row. The palette was
    // gathered in a local table and reaches FColorTable only after the checks have passed.
    FColorBitDepth = planes;
    FColorTable = table;
    FAlphaEnabled = false;
    return QString();
}

QString TImageFileAccessorLbm::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parseInfo(bytes);
}

bool TImageFileAccessorLbm::UnpackRow(TByteReader& r, uint8_t* row, int32_t length)
{
    int32_t x = 0;
    while (x < length) {
        const uint8_t n = r.u8();
        if (!r.ok())
            return false;
        // 0x80 is a no-operation in this packing: it has no data byte and yields no pixels.
        if (n == 0x80)
            continue;
        if (n > 0x80) {
            const uint8_t value = r.u8();
            if (!r.ok())
                return false;
            // Control bytes above 0x80 repeat one value 257 - n times: 0xFF gives 2, 0x81 gives
            // 128. The excess over the row is dropped and does not carry into the next row.
            const int32_t count = std::min(257 - n, length - x);
            std::fill_n(row + x, count, value);
            x += count;
        } else {
            // Control bytes below 0x80 announce n + 1 literal bytes. All of them are taken from
            // the reader even when the row has room for fewer, so that the reader stands on the
            // next control byte.
            const int32_t count = n + 1;
            const uint8_t* literal = r.take(count);
            if (literal == nullptr)
                return false;
            std::copy_n(literal, std::min(count, length - x), row + x);
            x += std::min(count, length - x);
        }
    }
    return true;
}

void TImageFileAccessorLbm::PackRow(const uint8_t* row, int32_t length, bool chunky, QByteArray& out)
{
    // u is the start of the current packet and i its last byte. Each packet covers at least one
    // byte, so the loop ends.
    int32_t u = 0;
    while (u < length) {
        int32_t i = u;
        // The limit of 126 keeps a run to 127 bytes, which makes the smallest run code 257 - 127 =
        // 130; the no-operation code 0x80 is never written.
        while (i < length - 1 && row[i + 1] == row[u] && i - u < 126)
            ++i;
        if (i > u) {
            out.append(char(257 - (i - u + 1)));
            out.append(char(row[u]));
        } else {
            // The literal grows until a byte equals its successor, so it includes the first byte
            // of the coming run. 1 2 3 3 3 is packed as 02 01 02 03, then FF 03 for the two left.
            while (i < length - 1 && row[i] != row[i + 1] && i - u < 126)
                ++i;
            // In chunky rows that last byte is given back: 1 2 3 3 3 becomes 01 01 02, then FE 03
            // for all three. The step back also happens at the row end, where 1 2 3 becomes 01 01
            // 02 and 00 03.
            if (chunky && i - u > 1)
                --i;
            out.append(char(i - u));
            out.append(reinterpret_cast<const char*>(row + u), i - u + 1);
        }
        u = i + 1;
    }
}

QString TImageFileAccessorLbm::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const TFrameContainerType planeType = getPlaneTypeToProcess(planes);
    TFrame* target = framePlanes.getFrame(planeType, 1);
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    QString error = parseInfo(bytes);
    if (!error.isEmpty())
        return error;
    // No frame to fill is not an error. The header is parsed before this test, so the size and
    // depth fields are set even then.
    if (target == nullptr)
        return QString();
    TProgressScope progress(LbmProgressId());
    const bool interleaved = FSubType == "ILBM";
    const int32_t rowLength = interleaved ? PlaneRowLength(FWidth) : ChunkyRowLength(FWidth);

    TByteReader r(bytes);
    // The second walk starts at the first chunk, right behind FORM, the length and the FORM type.
    r.seek(12);
    int32_t ranges = 0;
    // Without a bound project there is nowhere to keep gradients, and CRNG chunks are skipped like
    // unknown ones.
    TGradientCollection* gradients = FProject != nullptr ? FProject->gradients(planeType) : nullptr;
    for (;;) {
        TChunk chunk;
        if (r.atEnd() || !ReadChunk(r, chunk))
            return FormFailure("STRING_CONST.0027", bytes);
        if (chunk.id == "CRNG" && ranges < MaxRanges && gradients != nullptr) {
            TByteReader c(r.here(), std::min<int64_t>(chunk.length, r.remaining()));
            c.skip(2);
            const int32_t rate = c.u16be();
            const uint8_t flagHigh = c.u8();
            const uint8_t flagLow = c.u8();
            const uint8_t low = c.u8();
            const uint8_t high = c.u8();
            // A chunk too short for pad, rate, flags, low and high (8 bytes) adds no gradient and
            // does not count towards the limit.
            if (c.ok()) {
                TGradient* gradient = gradients->addGradient();
                gradient->speed = rate / RateUnit;
                // Writers disagree on the byte order of the flags word.
                gradient->cycleEnabled = ((flagHigh | flagLow) & 1) != 0;
                gradient->setRange(low, high);
                ++ranges;
            }
        } else if (chunk.id == "BODY") {
            // Leaving before the skip keeps the reader on the first packed byte of BODY. Colour
            // ranges that follow BODY are therefore not read.
            break;
        }
        r.skip(chunk.length);
    }

    const int32_t copyWidth = std::min(target->width(), FWidth);
    std::vector<uint8_t> pixels(static_cast<size_t>(std::max(FWidth, ChunkyRowLength(FWidth))));
    std::vector<uint8_t> planeRow(static_cast<size_t>(rowLength));
    for (int32_t y = 0; y < FHeight; ++y) {
        // The bitplanes are combined with OR below, so bits of the previous row must be cleared
        // first.
        std::fill(pixels.begin(), pixels.end(), 0);
        const auto readRow = [&](uint8_t* row) {
            if (FCompressed)
                return UnpackRow(r, row, rowLength);
            const uint8_t* raw = r.take(rowLength);
            if (raw != nullptr)
                std::copy_n(raw, rowLength, row);
            return raw != nullptr;
        };
        if (interleaved) {
            for (int32_t p = 0; p < FColorBitDepth; ++p) {
                if (!readRow(planeRow.data()))
                    return FormFailure("STRING_CONST.0028", bytes);
                // Plane p holds bit p of each pixel, leftmost pixel in the highest bit: pixel 10
                // is in byte 1 under the mask 0x80 >> 2 = 0x20.
                for (int32_t x = 0; x < FWidth; ++x)
                    if ((planeRow[size_t(x >> 3)] & (0x80 >> (x & 7))) != 0)
                        pixels[size_t(x)] |= uint8_t(1 << p);
            }
            // The mask row is read and thrown away; leaving it in place would make it the first
            // plane of the next row.
            if (FMaskBitplane && !readRow(planeRow.data()))
                return FormFailure("STRING_CONST.0028", bytes);
        } else if (!readRow(pixels.data())) {
            return FormFailure("STRING_CONST.0028", bytes);
        }
        // The frame may be smaller than the image: its right and bottom parts are clipped, but
        // each row is still unpacked because the next one starts where it ends.
        if (y < target->height() && copyWidth > 0)
            target->setPixels(0, y, pixels.data(), copyWidth);
        progress.row(y, FHeight);
    }
    target->setPalette(FColorTable, fpsOverrideBackup);
    return QString();
}

QString TImageFileAccessorLbm::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    const TFrameContainerType planeType = getPlaneTypeToProcess(planes);
    const TFrame* source = framePlanes.getFrame(planeType, 1);
    // BMHD stores width and height in 16 bits, so larger frames cannot be described.
    if (source == nullptr || source->width() > 0xFFFF || source->height() > 0xFFFF)
        return Text("STRING_CONST.001F");
    TProgressScope progress(LbmProgressId());
    const int32_t width = source->width();
    const int32_t height = source->height();
    const bool interleaved = getFormType() == "ILBM";

    QByteArray out("FORM");
    // Placeholder for the FORM length, set at the very end when the size is known.
    PutU32BE(out, 0);
    out += getFormType();
    out += "BMHD";
    PutU32BE(out, 20);
    PutU16BE(out, uint32_t(width));
    PutU16BE(out, uint32_t(height));
    PutU16BE(out, 0);
    PutU16BE(out, 0);
    // 8 planes, no mask, ByteRun1 compression: parseInfo reads these back as depth, FMaskBitplane
    // and FCompressed, and the row loop below must keep to them.
    PutU8(out, 8);
    PutU8(out, 0);
    PutU8(out, 1);
    PutU8(out, 0);
    PutU16BE(out, 0);
    PutU8(out, 1);
    PutU8(out, 1);
    PutU16BE(out, uint32_t(width));
    PutU16BE(out, uint32_t(height));
    out += "CMAP";
    PutU32BE(out, 768);
    for (const TRGBTableEntry& e : *source->getRgbTablePtr()) {
        PutU8(out, e.red);
        PutU8(out, e.green);
        PutU8(out, e.blue);
    }
    if (FProject != nullptr) {
        if (const TGradientCollection* gradients = FProject->gradients(planeType)) {
            for (int32_t i = 0; i < gradients->getCount(); ++i) {
                const TGradient* gradient = gradients->getGradient(i);
                if (gradient == nullptr || !gradient->isRangeGradient())
                    continue;
                // The ranges go before BODY because readPlanes stops looking for chunks there.
                out += "CRNG";
                PutU32BE(out, 8);
                PutU16BE(out, 0);
                // The product is made in 64 bits and limited to what the rate field holds: 240
                // gives 65520, while 241 would give 65793 and is written as 65535, which reads
                // back as 240. Negative speeds become 0.
                PutU16BE(out, uint32_t(std::clamp(int64_t{gradient->speed} * RateUnit, int64_t{0}, int64_t{0xFFFF})));
                PutU16BE(out, gradient->cycleEnabled ? 1 : 0);
                PutU8(out, uint32_t(std::max(gradient->getFirstSlot()->paletteIndex, 0)));
                PutU8(out, uint32_t(std::max(gradient->getLastSlot()->paletteIndex, 0)));
            }
        }
    }
    out += "BODY";
    const qsizetype bodyLengthAt = out.size();
    PutU32BE(out, 0);
    const int32_t chunkyLength = ChunkyRowLength(width);
    const int32_t planeLength = PlaneRowLength(width);
    std::vector<uint8_t> pixels(size_t(chunkyLength), 0);
    std::vector<uint8_t> planeRow(static_cast<size_t>(planeLength));
    for (int32_t y = 0; y < height; ++y) {
        source->getPixels(0, y, pixels.data(), width);
        // The pad byte repeats the last pixel so that it joins the last
        // packet: readers that stop at the width then still end the row.
        if (chunkyLength > width)
            pixels[size_t(width)] = pixels[size_t(width - 1)];
        // Each row is written as 8 plane rows, lowest bit first, each packed on its own so that no
        // packet crosses from one plane to the next.
        if (interleaved) {
            for (int32_t p = 0; p < 8; ++p) {
                std::fill(planeRow.begin(), planeRow.end(), 0);
                for (int32_t x = 0; x < width; ++x)
                    if ((pixels[size_t(x)] >> p) & 1)
                        planeRow[size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
                PackRow(planeRow.data(), planeLength, false, out);
            }
        } else {
            PackRow(pixels.data(), chunkyLength, true, out);
        }
        progress.row(y, height);
    }
    // The length is the payload's; the pad byte that evens the chunk follows it.
    const qsizetype bodyLength = out.size() - bodyLengthAt - 4;
    SetU32BE(out, bodyLengthAt, uint32_t(bodyLength));
    if (bodyLength % 2 != 0)
        out.append('\0');
    // Set after the pad byte, which the FORM length includes: a BODY payload of 7 bytes says 7 in
    // its own header but adds 8 here. FormCutShort relies on this total.
    SetU32BE(out, 4, uint32_t(out.size() - 8));
    // The error names the file, says why and that the old file is unchanged;
    // a file that cannot be made is reported as not opened.
    return WriteFileReplacing(fileName, out, Text("STRING_CONST.001A"));
}

QString TImageFileAccessorLbm::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.lbm");
}

QString TImageFileAccessorIff::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.iff");
}
