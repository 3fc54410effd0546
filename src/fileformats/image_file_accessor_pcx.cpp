/*
 * Reads and writes PCX images with 256 colours in one plane. The file is a fixed header, rows
 * packed one by one, and a palette at the very end. Reading first runs parse, which checks the
 * header and fills the size, row length, compression and palette fields; readPlanes then unpacks
 * the rows with them. Writing builds the file in memory in the same order, packing with EncodeRow.
 */
#include "fileformats/image_file_accessor_pcx.h"

#include <algorithm>
#include <vector>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/safe_file_writer.h"
#include "fileformats/format_bytes.h"

using namespace formatbytes;

namespace {

int32_t PcxProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

// A byte with both top bits set is a run count, its low six bits holding the length. MaxRun is
// therefore both the longest run and the mask that extracts it.
constexpr uint8_t RunMark = 0xC0;
constexpr int32_t MaxRun = 63;

int32_t PaddedRowLength(int32_t width)
{
    return (width + 1) & ~1;
}

} // namespace

QString TImageFileAccessorPcx::parse(const QByteArray& bytes)
{
    // A PCX signature without room for the header and the palette is cut short.
    if (bytes.size() < HeaderSize + PaletteSize)
        return bytes.startsWith('\x0A') ? WithEndsEarly(Text("STRING_CONST.0038")) : Text("STRING_CONST.0038");
    TByteReader r(bytes);
    if (r.u8() != 10)
        return Text("STRING_CONST.0038");
    if (r.u8() != 5)
        return Text("STRING_CONST.0039");
    const uint8_t encoding = r.u8();
    const uint8_t bitsPerPixel = r.u8();
    const int32_t xMin = r.u16le();
    const int32_t yMin = r.u16le();
    const int32_t xMax = r.u16le();
    const int32_t yMax = r.u16le();
    // The bytes between the image bounds and offset 65 are not needed; the plane count and the
    // bytes per line follow there.
    r.seek(65);
    const uint8_t planes = r.u8();
    const int32_t bytesPerLine = r.u16le();
    // Only one byte per pixel in one plane is 256 colours; 1 bit in 8 planes
    // is a planar layout this reader does not take.
    if (bitsPerPixel != 8 || planes != 1)
        return Text("STRING_CONST.001C");
    if (xMax < xMin || yMax < yMin)
        return Text("STRING_CONST.0038");
    // The bounds are inclusive: 0 to 319 is a width of 320. They are 16-bit values held in 32
    // bits, so the sum cannot overflow.
    const int32_t width = xMax - xMin + 1;
    const int32_t height = yMax - yMin + 1;
    // A row shorter than the image is refused here, and readPlanes depends on that when it copies
    // FWidth pixels out of a buffer of FBytesPerLine.
    if (width > TFrame::MaxRunLength || height > TFrame::MaxRunLength || bytesPerLine < width)
        return Text("STRING_CONST.0038");
    // Fields are assigned only after the last check, so a refused file leaves the earlier values
    // in place.
    FCompressed = encoding == 1;
    FBytesPerLine = bytesPerLine;
    FWidth = width;
    FHeight = height;
    FColorBitDepth = 8;
    FAlphaEnabled = false;
    // The palette is located from the end of the file, as the packed rows have no stored length.
    // The size test at the top keeps this pointer behind the header.
    const auto* palette = reinterpret_cast<const uint8_t*>(bytes.constData()) + bytes.size() - PaletteSize;
    for (int32_t i = 0; i < 256; ++i)
        FColorTable[size_t(i)] = TRGBTableEntry{palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2], 0};
    return QString();
}

QString TImageFileAccessorPcx::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parse(bytes);
}

QString TImageFileAccessorPcx::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(PcxProgressId());
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    const QString error = parse(bytes);
    if (!error.isEmpty())
        return error;
    TFrame* target = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    if (target == nullptr)
        return QString();

    // Rows hold the header's bytes per line; the image takes the first width.
    TByteReader r(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size() - PaletteSize);
    // The reader was given the bytes without the palette, so pixel data that are too short end in
    // an error instead of taking colours for pixels.
    r.seek(HeaderSize);
    std::vector<uint8_t> row(static_cast<size_t>(FBytesPerLine));
    const int32_t copyWidth = std::min(FWidth, target->width());
    for (int32_t y = 0; y < FHeight; ++y) {
        if (FCompressed) {
            int32_t x = 0;
            while (x < FBytesPerLine) {
                uint8_t value = r.u8();
                int32_t count = 1;
                // C5 07 stands for five pixels of value 7, while 07 alone is one pixel. A count of
                // 0 adds nothing, but the reader has still moved on, so the loop ends at the
                // latest with the data.
                if (value >= RunMark) {
                    count = value & MaxRun;
                    value = r.u8();
                }
                if (!r.ok())
                    return ReadFailure("STRING_CONST.0028", r);
                // A run crossing the row end is clipped there.
                count = std::min(count, FBytesPerLine - x);
                std::fill_n(row.begin() + x, count, value);
                x += count;
            }
        } else {
            const uint8_t* raw = r.take(FBytesPerLine);
            if (raw == nullptr)
                return ReadFailure("STRING_CONST.0028", r);
            std::copy_n(raw, FBytesPerLine, row.begin());
        }
        // Rows and columns beyond the frame are dropped, yet they are still unpacked because the
        // next row begins where this one ends.
        if (y < target->height() && copyWidth > 0)
            target->setPixels(0, y, row.data(), copyWidth);
        progress.row(y, FHeight);
    }
    // The palette is set last, so a file that fails while its rows are read leaves the frame's
    // palette alone.
    target->setPalette(FColorTable, fpsOverrideBackup);
    return QString();
}

void TImageFileAccessorPcx::EncodeRow(const uint8_t* pixels, int32_t count, QByteArray& out)
{
    int32_t g = 0;
    while (g < count) {
        const uint8_t value = pixels[g];
        int32_t run = 1;
        // Runs stop at 63, the most the count holds: 100 pixels of value 5 become FF 05 and E5 05,
        // that is 63 and 37.
        while (g + run < count && run < MaxRun && pixels[g + run] == value)
            ++run;
        // A single pixel is written bare only below 0xC0. A lone C5 would be read as a count, so
        // it is written as C1 C5, a run of one.
        if (run == 1 && value < RunMark) {
            out.append(char(value));
        } else {
            out.append(char(RunMark + run));
            out.append(char(value));
        }
        g += run;
    }
}

QString TImageFileAccessorPcx::writePlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    TProgressScope progress(PcxProgressId());
    const TFrame* source = framePlanes.getFrame(getPlaneTypeToProcess(planes), 1);
    // The header stores the last column and row, and the size itself, in 16-bit fields, so an
    // empty frame or one over 65535 a side cannot be written.
    if (source == nullptr || source->width() < 1 || source->height() < 1 || source->width() > 0xFFFF
        || source->height() > 0xFFFF)
        return Text("STRING_CONST.003A");
    const int32_t width = source->width();
    const int32_t height = source->height();
    const int32_t rowLength = PaddedRowLength(width);
    QByteArray out;
    out.reserve(HeaderSize + height * rowLength + 1 + PaletteSize);
    PutU8(out, 10);
    PutU8(out, 5);
    PutU8(out, 1);
    PutU8(out, 8);
    PutU16LE(out, 0);
    PutU16LE(out, 0);
    PutU16LE(out, uint32_t(width - 1));
    PutU16LE(out, uint32_t(height - 1));
    PutU16LE(out, uint32_t(width));
    PutU16LE(out, uint32_t(height));
    // With the 16 bytes before it and the zero byte after it, this block puts the plane count at
    // offset 65, where parse looks for it.
    out.append(48, '\0');
    PutU8(out, 0);
    PutU8(out, 1);
    // The padded length, not the width, is what readers must unpack per row: a width of 5 is
    // stored as 6.
    PutU16LE(out, uint32_t(rowLength));
    PutU16LE(out, 1); // colour palette
    out.append(HeaderSize - out.size(), '\0');

    // Only the first width bytes are refilled per row, so the pad byte of an odd width stays 0.
    std::vector<uint8_t> row(size_t(rowLength), 0);
    for (int32_t y = 0; y < height; ++y) {
        source->getPixels(0, y, row.data(), width);
        // Each row is packed on its own, so no run crosses a row end, where the reader would clip
        // it.
        EncodeRow(row.data(), rowLength, out);
        progress.row(y, height);
    }
    // The byte 12 announces the 256-colour palette, which must be the last thing in the file
    // because parse counts back from the end.
    PutU8(out, 12);
    const TRGBTable8& table = *source->getRgbTablePtr();
    for (const TRGBTableEntry& e : table) {
        PutU8(out, e.red);
        PutU8(out, e.green);
        PutU8(out, e.blue);
    }
    // The error names the file, says why and that the old file is unchanged;
    // a file that cannot be made is reported as not opened, one cut short
    // (a full disk) as an image not saved.
    return WriteFileReplacing(fileName, out, Text("STRING_CONST.001A"), Text("STRING_CONST.003A"));
}

QString TImageFileAccessorPcx::getFileBoxDescription() const
{
    return Text("STRING_CONST.fileBoxDescription.pcx");
}
