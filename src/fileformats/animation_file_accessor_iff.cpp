/*
 * Reads IFF ANIM files from one byte buffer holding the whole file. parse() checks the outer
 * header, lists the frame FORMs in FForms and sets size, depth, compression flag and colour table,
 * so it has to succeed before decodeBody() or applyDelta() may run. readPlanes() then unpacks the
 * first picture and builds each later frame by copying an earlier one and changing the bytes its
 * delta names. Frames must therefore be made in ascending order, since later ones are copied from
 * frames already finished.
 */
#include "fileformats/animation_file_accessor_iff.h"

#include <algorithm>
#include <cstring>

#include "core/progress.h"
#include "core/ui_services.h"
#include "fileformats/format_bytes.h"
#include "fileformats/image_file_accessor_lbm.h"

using namespace formatbytes;

namespace {

int32_t IffAnimProgressId()
{
    static const int32_t id = CreateProgressId();
    return id;
}

constexpr int32_t DeltaPointers = 16;
constexpr int32_t ByteVerticalDelta = 5;
constexpr int32_t InterleaveOffset = 18;

// The casts come before the shifts because a byte of 0x80 or more, promoted to int and shifted by
// 24, would not fit a signed int.
uint32_t U32BE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct TChunkRef
{
    // An offset of -1 means not found; a chunk that is found but empty has a valid offset and size
    // 0.
    int64_t offset = -1;
    int64_t size = 0;
};

// The first chunk of that id in [begin, end), its size cut to the bytes.
TChunkRef FindChunk(const QByteArray& bytes, int64_t begin, int64_t end, const char* id)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    int64_t at = begin;
    // Needs the 8 bytes of id and length before it reads them. The caller must keep end within the
    // buffer.
    while (at + 8 <= end) {
        const int64_t size = U32BE(data + at + 4);
        const int64_t payload = at + 8;
        if (std::memcmp(data + at, id, 4) == 0)
            return TChunkRef{payload, std::min(size, end - payload)};
        // Steps by the length the file gives, not the cut one, plus a pad byte after odd lengths:
        // a payload of 5 bytes moves on by 6. The 64-bit sum can't wrap, so a huge length just
        // ends the loop.
        at = payload + size + (size & 1);
    }
    return TChunkRef{};
}

} // namespace

QString TAnimationFileAccessorIff::parse(const QByteArray& bytes, const QString& fileName)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t size = bytes.size();
    const QString invalid = Text("STRING_CONST.0023");
    if (size < 12 || std::memcmp(data, "FORM", 4) != 0 || std::memcmp(data + 8, "ANIM", 4) != 0)
        return invalid;
    FForms.clear();
    // The outer length doesn't count its own 8 header bytes, so a whole file has at least 8 +
    // length bytes. The flag is only stored here; readPlanes() acts on it.
    FCutShort = size < 8 + int64_t{U32BE(data + 4)};
    // A frame's FORM counts once its id is in the file, also when the rest
    // of its header is cut off.
    int64_t at = 12;
    while (at + 4 <= size) {
        // The id, length and type take 12 bytes. With fewer left, the payload is clamped to the
        // file's end and headerWhole is false, which tells readPlanes() not to look at the type.
        const bool headerWhole = at + 12 <= size;
        const int64_t length = at + 8 <= size ? U32BE(data + at + 4) : 0;
        if (std::memcmp(data + at, "FORM", 4) == 0)
            FForms.push_back(TForm{std::min(at + 12, size), std::min(at + 8 + length, size), headerWhole});
        at += 8 + length + (length & 1);
    }
    if (FForms.empty())
        return invalid;
    const TForm& first = FForms.front();
    const TChunkRef header = FindChunk(bytes, first.payload, first.end, "BMHD");
    const TChunkRef map = FindChunk(bytes, first.payload, first.end, "CMAP");
    // The first frame must bring its own colour map; later frames may go without one and keep the
    // colours they were copied with.
    if (header.offset < 0 || header.size < 20 || map.offset < 0)
        return invalid;
    TByteReader h(data + header.offset, header.size);
    const int32_t width = h.u16be();
    const int32_t height = h.u16be();
    // Skips the picture's position; the byte read and dropped after the plane count is the
    // masking.
    h.skip(4);
    const int32_t planes = h.u8();
    h.u8();
    FCompressed = h.u8() == 1;
    if (planes > 8)
        return Text("STRING_CONST.0024");
    if (width < 1 || height < 1 || width > TFrame::MaxRunLength || height > TFrame::MaxRunLength || planes < 1)
        return invalid;
    // A short map leaves the missing entries black.
    FRGBTable.fill(TRGBTableEntry{});
    // Three bytes per colour; a trailing partial entry is ignored, so a map of 50 bytes sets 16
    // colours.
    for (int64_t i = 0; i < std::min<int64_t>(map.size / 3, 256); ++i)
        FRGBTable[size_t(i)] = TRGBTableEntry{data[map.offset + i * 3], data[map.offset + i * 3 + 1],
                                              data[map.offset + i * 3 + 2], 0};
    const int32_t forms = int32_t(FForms.size());
    // Ten FORMs give 8 frames because the two loop frames at the end are dropped; three FORMs or
    // fewer all count. The result never exceeds FForms.size(), which keeps the indexing in
    // readPlanes() in range.
    FNumberOfFrames = std::min(forms > 3 ? forms - 2 : forms, MaxFrames);
    FWidth = width;
    FHeight = height;
    FColorBitDepth = planes;
    FAlphaEnabled = false;
    Q_UNUSED(fileName);
    return QString();
}

QString TAnimationFileAccessorIff::getFileInfo(const QString& fileName)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    return parse(bytes, fileName);
}

// Turns the interleaved bit planes of the first frame into one byte per pixel. Each row is stored
// as one line for plane 0, then plane 1 and so on, so all planes of a row are read before its
// pixels are stored.
QString TAnimationFileAccessorIff::decodeBody(const QByteArray& bytes, TFrame& frame)
{
    const TForm& first = FForms.front();
    const TChunkRef body = FindChunk(bytes, first.payload, first.end, "BODY");
    if (body.offset < 0)
        return Text("STRING_CONST.0023");
    TByteReader r(reinterpret_cast<const uint8_t*>(bytes.constData()) + body.offset, body.size);
    // Plane rows are padded to 16 pixels: a width of 17 rounds up to 32 and takes 4 bytes.
    const int32_t rowLength = ((FWidth + 15) & ~15) / 8;
    std::vector<uint8_t> planeRow(static_cast<size_t>(rowLength));
    std::vector<uint8_t> pixels(static_cast<size_t>(FWidth));
    // Only the storing is clipped to the frame; rows are still unpacked at the file's full width,
    // or the next row would start at the wrong byte.
    const int32_t w = std::min(frame.width(), FWidth);
    const int32_t h = std::min(frame.height(), FHeight);
    for (int32_t y = 0; y < h; ++y) {
        std::fill(pixels.begin(), pixels.end(), 0);
        for (int32_t p = 0; p < FColorBitDepth; ++p) {
            if (FCompressed) {
                if (!TImageFileAccessorLbm::UnpackRow(r, planeRow.data(), rowLength))
                    return Text("STRING_CONST.0026");
            } else {
                const uint8_t* raw = r.take(rowLength);
                if (raw == nullptr)
                    return Text("STRING_CONST.0026");
                std::copy_n(raw, rowLength, planeRow.begin());
            }
            // The leftmost pixel is the high bit: pixel 10 is in byte 1 under mask 0x20. Plane p
            // adds the value 1 << p, so bits set in planes 0 and 2 make colour 5.
            for (int32_t x = 0; x < FWidth; ++x)
                if ((planeRow[size_t(x >> 3)] & (0x80 >> (x & 7))) != 0)
                    pixels[size_t(x)] |= uint8_t(1 << p);
        }
        if (w > 0)
            frame.setPixels(0, y, pixels.data(), w);
    }
    frame.setPalette(FRGBTable, fpsOverrideBackup);
    return QString();
}

// Changes the frame in place, so it must already hold the picture the delta was made against. The
// chunk opens with 16 big-endian pointers, one per plane, each leading to a list of operations for
// every 8-pixel column. On an error the changes made so far stay in the frame.
QString TAnimationFileAccessorIff::applyDelta(const QByteArray& bytes, const TForm& form, TFrame& frame)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const QString invalid = Text("STRING_CONST.0023");
    const TChunkRef delta = FindChunk(bytes, form.payload, form.end, "DLTA");
    if (delta.offset < 0)
        return Text("STRING_CONST.0022");
    if (delta.size < DeltaPointers * 4)
        return invalid;
    const int32_t frameWidth = frame.width();
    const int32_t frameHeight = frame.height();
    for (int32_t p = 0; p < FColorBitDepth && p < DeltaPointers; ++p) {
        const int64_t pointer = U32BE(data + delta.offset + p * 4);
        // A zero pointer means the plane is unchanged from the copied frame.
        if (pointer == 0)
            continue;
        // Pointers count from the start of the chunk, so one below 64 would land inside the
        // pointer table itself.
        if (pointer < DeltaPointers * 4 || pointer >= delta.size)
            return invalid;
        TByteReader r(data + delta.offset, delta.size);
        r.seek(pointer);
        const uint8_t bit = uint8_t(1 << p);
        // A byte at (column x, row y) gives bit p of pixels x .. x + 7.
        const auto put = [&](int32_t x, int32_t y, uint8_t value) {
            // Rows outside the frame are dropped here, after their bytes were consumed, so the
            // reader stays in step with the operations.
            if (y < 0 || y >= frameHeight)
                return;
            for (int32_t i = 0; i < 8 && x + i < frameWidth; ++i) {
                const uint8_t old = frame.getPixel(x + i, y);
                frame.setPixel(x + i, y, (value & (0x80 >> i)) != 0 ? uint8_t(old | bit) : uint8_t(old & ~bit));
            }
        };
        // Columns follow each other without separators, so each one must be read completely, even
        // where the frame is narrower than the file.
        for (int32_t x = 0; x < FWidth; x += 8) {
            const int32_t ops = r.u8();
            if (!r.ok())
                return invalid;
            int32_t y = 0;
            for (int32_t op = 0; op < ops; ++op) {
                const uint8_t code = r.u8();
                if (!r.ok())
                    return invalid;
                // Code 0 repeats one value down the column: 0, 12, 0xFF sets this plane's bit in
                // 12 rows of 8 pixels.
                if (code == 0) {
                    const int32_t count = r.u8();
                    const uint8_t value = r.u8();
                    if (!r.ok())
                        return invalid;
                    for (int32_t i = 0; i < count; ++i)
                        put(x, y++, value);
                } else if ((code & 0x80) != 0) {
                    // The high bit marks literal bytes, with the count in the low seven bits: 0x83
                    // is followed by 3 bytes for 3 rows.
                    const int32_t count = code & 0x7F;
                    const uint8_t* values = r.take(count);
                    if (values == nullptr)
                        return invalid;
                    for (int32_t i = 0; i < count; ++i)
                        put(x, y++, values[i]);
                } else {
                    // Any other code leaves that many rows as they were copied: 5 moves down five
                    // rows.
                    y += code;
                }
            }
        }
    }
    return QString();
}

QString TAnimationFileAccessorIff::readPlanes(const QString& fileName, TFramePlanes& framePlanes, TPlaneTypeSet planes)
{
    QByteArray bytes;
    if (!ReadFile(fileName, bytes))
        return TextWithFile("STRING_CONST.001A", fileName);
    QString error = parse(bytes, fileName);
    if (!error.isEmpty())
        return error;
    const TFrameContainerType planeType =
        planes.contains(fctIndexedColor) || !planes.contains(fctAlpha) ? fctIndexedColor : fctAlpha;
    // Never more than the file's frames, because k - 1 below indexes FForms.
    const int32_t count = FFramesToProcess > 0 ? std::min(FFramesToProcess, FNumberOfFrames) : FNumberOfFrames;
    TFrame* first = framePlanes.getFrame(planeType, FFirstFrame + 1);
    if (first == nullptr)
        return QString();
    TProgressScope progress(IffAnimProgressId());
    error = decodeBody(bytes, *first);
    if (!error.isEmpty())
        return error;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // Frame 1 came from the body, so the deltas start at 2; k counts within the file and
    // FFirstFrame shifts it to its place in the project.
    for (int32_t k = 2; k <= count; ++k) {
        TFrame* frame = framePlanes.getFrame(planeType, FFirstFrame + k);
        if (frame == nullptr)
            break;
        const TForm& form = FForms[size_t(k - 1)];
        if (!form.headerWhole)
            return Text("STRING_CONST.0022");
        // The payload starts just after the form type, so the type is the 4 bytes before it. This
        // holds only for a whole header, which is why that check comes first.
        if (std::memcmp(data + form.payload - 4, "ILBM", 4) != 0)
            break;
        const TChunkRef header = FindChunk(bytes, form.payload, form.end, "ANHD");
        if (header.offset < 0)
            return Text("STRING_CONST.0022");
        // The interleave is byte 18, so the header needs at least 19 bytes. Its first byte is the
        // compression method.
        if (header.size <= InterleaveOffset || data[header.offset] != ByteVerticalDelta)
            return Text("STRING_CONST.0023");
        // Zero stands for the usual distance of 2, so frame 5 starts from frame 3. Frame 2 would
        // start from 0 and is held at frame 1.
        const int32_t interleave = data[header.offset + InterleaveOffset] == 0 ? 2 : data[header.offset + InterleaveOffset];
        const int32_t source = std::max(k - interleave, 1);
        if (source != k) {
            const TFrame* from = framePlanes.getFrame(planeType, FFirstFrame + source);
            from->copyTo(frame);
            // The delta changes pixel bits only, so the colours have to be taken over separately.
            frame->setPalettes(*from);
        }
        error = applyDelta(bytes, form, *frame);
        if (!error.isEmpty())
            return error;
        const TChunkRef map = FindChunk(bytes, form.payload, form.end, "CMAP");
        if (map.offset >= 0) {
            // Starts from the inherited colours, so a short map replaces just its first entries,
            // unlike in parse(), where the missing ones become black.
            TRGBTable8 table = *frame->getRgbTablePtr();
            for (int64_t i = 0; i < std::min<int64_t>(map.size / 3, 256); ++i)
                table[size_t(i)] = TRGBTableEntry{data[map.offset + i * 3], data[map.offset + i * 3 + 1],
                                                  data[map.offset + i * 3 + 2], 0};
            frame->setPalette(table, fpsOverrideBackup);
        }
        progress.row(k, count);
        // Escape ends the read without an error; the frames finished so far stay in the planes.
        if (IsEscapeKeyDown())
            return QString();
    }
    // The frames read may look whole while the ones cut off would have been
    // counted (the loop frames are counted off the end).
    if (FCutShort)
        return Text("STRING_CONST.0022");
    return QString();
}

QString TAnimationFileAccessorIff::getFileBoxDescription()
{
    return Text("STRING_CONST.fileBoxDescription.iff");
}
