/*
 * Decodes the chunks of a FLI or FLC file into frame pixels, colour tables and delays. After the
 * header check has fixed width and height, readFlcFrames walks the top-level chunks and passes
 * frame chunks to readFlcFrame, which decodes the sub-chunk types it knows. The pixel decoders
 * work row by row through the shared buffer FRow: a delta loads the old row, patches it and stores
 * it back. Both walks seek from a chunk's start by its size, so a decoder may leave bytes unread.
 */
#include "fileformats/flc_reader.h"

#include <algorithm>

#include "core/file_utils.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"

namespace {

QString NotValidFlic()
{
    return GetText(QStringLiteral("STRING_CONST.0036"));
}

QString ReadError()
{
    return GetText(QStringLiteral("STRING_CONST.0037"));
}

QString OpenError(const QString& fileName)
{
    return GetText(QStringLiteral("STRING_CONST.001A")) + QStringLiteral(" [") + fileName + QStringLiteral("]");
}

} // namespace

TFlcReader::TFlcReader()
    : FRow(RowBufferSize, 0)
{
}

// A short read fails as a whole and leaves FReadPastEnd set until the next readFlcHeader. The flag
// alone is no error, as a few stray bytes after the last chunk can set it too, so readFlcFrames
// looks at it only together with an error text.
bool TFlcReader::readBytes(void* buffer, int32_t count)
{
    int32_t got = 0;
    ZFile.read(buffer, count, got);
    if (got != count)
        FReadPastEnd = true;
    return got == count;
}

bool TFlcReader::readWord(uint16_t& value)
{
    uint8_t bytes[2];
    if (!readBytes(bytes, 2))
        return false;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

// The limit is the buffer, not FWidth, so a packet may spill past the right edge of the image;
// storeRow copies at most FWidth bytes and the spill is lost.
void TFlcReader::putWordDeltaByte(int64_t position, uint8_t value)
{
    if (position >= 0 && position < RowBufferSize)
        FRow[static_cast<size_t>(position)] = value;
}

// For a row outside the frame FRow keeps the bytes of an earlier row. They do not reach the frame,
// because storeRow turns away every row that is refused here.
void TFlcReader::loadRow(const TFrame& frame, int32_t x0, int32_t y0, int64_t row)
{
    const int64_t y = y0 + row;
    if (y < 0 || y >= frame.height() || x0 < 0 || x0 >= frame.width())
        return;
    const int32_t count = std::min({FWidth, frame.width() - x0, RowBufferSize});
    frame.getPixels(x0, static_cast<int32_t>(y), FRow.data(), count);
}

void TFlcReader::storeRow(TFrame& frame, int32_t x0, int32_t y0, int64_t row)
{
    const int64_t y = y0 + row;
    if (y < 0 || y >= FHeight || y >= frame.height() || x0 < 0 || x0 >= frame.width())
        return;
    // The narrowest limit wins: with x0 300, a frame 320 wide and FWidth 64, 20 pixels are stored.
    const int32_t count = std::min({FWidth, frame.width() - x0, RowBufferSize});
    frame.setPixels(x0, static_cast<int32_t>(y), FRow.data(), count);
}

QString TFlcReader::readFlcHeader(const QString& fileName)
{
    FReadPastEnd = false;
    ZFile.assignName(fileName);
    if (ZFile.hasError()) {
        ZFile.close();
        return OpenError(fileName);
    }
    uint8_t bytes[FlicFileHeaderSize];
    // An empty file gets the plain text; one with some bytes but fewer than 128 is reported as
    // ending early.
    if (!readBytes(bytes, FlicFileHeaderSize))
        return ZFile.size() > 0 ? WithEndsEarly(NotValidFlic()) : NotValidFlic();
    FFileHeader = TFileHeader::fromBytes(bytes);
    if (FFileHeader.chunkHeader.type_ != FlicTypeFli && FFileHeader.chunkHeader.type_ != FlicTypeFlc)
        return NotValidFlic();
    FFrameCount = std::min<int32_t>(FFileHeader.frames, FlicMaxFrames);
    FWidth = FFileHeader.width;
    FHeight = FFileHeader.height;
    return QString();
}

int32_t TFlcReader::readFlcChunkHeader(uint32_t& size, uint16_t& type)
{
    const int32_t start = ZFile.getPosition();
    uint8_t bytes[FlicChunkHeaderSize];
    size = 0;
    type = 0;
    if (start < 0 || !readBytes(bytes, FlicChunkHeaderSize))
        return ZFile.size();
    // The top byte is cast before its shift because 0x80 << 24 does not fit a signed 32-bit int.
    size = static_cast<uint32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16)) | (static_cast<uint32_t>(bytes[3]) << 24);
    type = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    // With a size of 0 the caller's seek would return to this same chunk for ever, so it is
    // answered like the end of the file.
    if (size == 0)
        return ZFile.size();
    return start;
}

QString TFlcReader::readFlcFrames(const QString& fileName, int32_t firstIndex, int32_t count,
                                  TFrameContainer& container, TDelays& delays, int32_t x0, int32_t y0)
{
    // Set before anything can fail, so that after an early error the range firstIndex + 1 ..
    // lastFrameSetInFull() is empty.
    FLastFrameSetInFull = firstIndex;
    QString error = readFlcHeader(fileName);
    if (!error.isEmpty()) {
        ZFile.close();
        return error;
    }
    const int64_t fileSize = ZFile.size();
    int32_t index = firstIndex;
    int32_t read = 0;
    while (read < count && ZFile.getPosition() >= 0 && ZFile.getPosition() < fileSize) {
        uint32_t size = 0;
        uint16_t type = 0;
        const int32_t start = readFlcChunkHeader(size, type);
        if (start >= fileSize)
            break;
        if (type == FlicFrameChunkType) {
            // Frames the container does not have are not read.
            if (index < 1 || index > container.frameCount())
                break;
            uint16_t delay = 0;
            error = readFlcFrame(container, index, x0, y0, delay);
            if (!error.isEmpty())
                break;
            // delays may be shorter than the container; a frame beyond its end is still decoded
            // and only its delay is dropped.
            if (index < static_cast<int32_t>(delays.size()))
                delays[static_cast<size_t>(index)] = delay;
            ++index;
            ++read;
            if (FOnFrameRead && !FOnFrameRead(read, count))
                break;
        }
        // Counted from the chunk's start, whatever the decoder consumed. The sum is made in 64
        // bits and capped at the file size, since the 32-bit size field can exceed the range of
        // the seek argument.
        ZFile.seek(static_cast<int32_t>(std::min<int64_t>(int64_t{start} + size, fileSize)));
    }
    ZFile.close();
    // A chunk whose data ran past the end of the file: the file is cut short.
    if (FReadPastEnd && !error.isEmpty())
        return WithEndsEarly(error);
    return error;
}

// The caller has checked that index lies in 1 .. frameCount, which the dereference of getFrame
// relies on. The sub-chunk count in the frame header, not the size of the frame chunk, ends the
// loop.
QString TFlcReader::readFlcFrame(TFrameContainer& container, int32_t index, int32_t x0, int32_t y0,
                                 uint16_t& delay)
{
    uint8_t rest[FlicFrameHeaderSize - FlicChunkHeaderSize];
    if (!readBytes(rest, sizeof(rest)))
        return NotValidFlic();
    const int32_t subChunks = rest[0] | (rest[1] << 8);
    delay = static_cast<uint16_t>(rest[2] | (rest[3] << 8));
    TFrame& frame = *container.getFrame(index);
    // The copy must come before the sub-chunks, because a delta names only the pixels that change.
    // With a firstIndex above 1 the first frame read also starts from the container frame in front
    // of it.
    if (index > 1) {
        if (const TFrame* previous = container.getFrame(index - 1)) {
            previous->copyTo(&frame);
            FLastFrameSetInFull = std::max(FLastFrameSetInFull, index);
        }
    }
    const int64_t fileSize = ZFile.size();
    for (int32_t i = 0; i < subChunks; ++i) {
        uint32_t size = 0;
        uint16_t type = 0;
        const int32_t start = readFlcChunkHeader(size, type);
        if (start >= fileSize) {
            FReadPastEnd = true; // sub-chunks announced but the file ends
            return ReadError();
        }
        QString error;
        switch (type) {
        case fctColor256:
        case fctColor64:
            error = decodeColorChunk(frame, type);
            break;
        case fctFliCopy:
            error = decodeCopyChunk(frame, x0, y0);
            break;
        case fctByteRun:
            error = decodeByteRunChunk(frame, x0, y0);
            break;
        case fctDeltaFli:
            error = decodeLineDeltaChunk(frame, x0, y0);
            break;
        case fctDeltaFlc:
            error = decodeWordDeltaChunk(frame, x0, y0);
            break;
        case fctBlack:
            frame.fill(0);
            break;
        default:
            break;
        }
        if (!error.isEmpty())
            return error;
        ZFile.seek(static_cast<int32_t>(std::min<int64_t>(int64_t{start} + size, fileSize)));
    }
    return QString();
}

// Entries no packet names keep their colour, and the frame gets the new table only after the last
// packet, so a cut chunk changes nothing. Skips count from the end of the previous packet: skip 2,
// count 3 sets entries 2 to 4, then skip 5 starts at entry 10.
QString TFlcReader::decodeColorChunk(TFrame& frame, uint16_t chunkType)
{
    uint16_t packets = 0;
    if (!readWord(packets))
        return NotValidFlic();
    TRGBTable8 table = *frame.getRgbTablePtr();
    const int32_t factor = chunkType == fctColor64 ? 4 : 1;
    int32_t entry = 0;
    uint8_t triples[256 * 3];
    for (int32_t p = 0; p < packets; ++p) {
        uint8_t skipAndCount[2];
        if (!readBytes(skipAndCount, 2))
            return NotValidFlic();
        entry += skipAndCount[0];
        // A count byte of 0 stands for 256, hence the room for 256 triples.
        const int32_t count = skipAndCount[1] == 0 ? 256 : skipAndCount[1];
        if (!readBytes(triples, count * 3))
            return NotValidFlic();
        for (int32_t i = 0; i < count; ++i, ++entry) {
            if (entry > 255)
                continue;
            TRGBTableEntry& e = table[static_cast<size_t>(entry)];
            e.red = static_cast<uint8_t>((triples[3 * i] * factor) & 0xFF);
            e.green = static_cast<uint8_t>((triples[3 * i + 1] * factor) & 0xFF);
            e.blue = static_cast<uint8_t>((triples[3 * i + 2] * factor) & 0xFF);
        }
    }
    frame.setPalette(table, fpsOverrideBackup);
    return QString();
}

QString TFlcReader::decodeCopyChunk(TFrame& frame, int32_t x0, int32_t y0)
{
    // Each row is read at the file's full width, even beyond RowBufferSize, so that the next row
    // starts at the right byte; only the copy into FRow is clipped.
    std::vector<uint8_t> row(static_cast<size_t>(FWidth));
    for (int32_t y = 0; y < FHeight; ++y) {
        if (!readBytes(row.data(), FWidth))
            return ReadError();
        std::copy_n(row.begin(), std::min(FWidth, RowBufferSize), FRow.begin());
        storeRow(frame, x0, y0, y);
    }
    return QString();
}

// A control byte of 128 or more announces 256 - t literal pixels, a smaller one repeats the next
// byte t times: 253 copies 3 bytes, 5 repeats one value 5 times. decodeLineDeltaChunk gives the
// two ranges the opposite meaning.
QString TFlcReader::decodeByteRunChunk(TFrame& frame, int32_t x0, int32_t y0)
{
    // In an FLC the packet count is read but ignored and the width alone ends the row; in an FLI a
    // nonzero count can end it sooner.
    const bool honourPacketCount = FFileHeader.chunkHeader.type_ == FlicTypeFli;
    uint8_t bytes[256];
    for (int32_t y = 0; y < FHeight; ++y) {
        uint8_t packetCount = 0;
        if (!readByte(packetCount))
            return ReadError();
        // Pixels a limited FLI row leaves out keep what the frame had; any
        // other row is written whole, so the frame is not read first.
        if (honourPacketCount)
            loadRow(frame, x0, y0, y);
        int32_t x = 0;
        int32_t packets = 0;
        // A packet of length 0 does not move x but still consumes two bytes, so the loop ends with
        // the file at the latest.
        while (x < FWidth && !(honourPacketCount && packetCount != 0 && packets >= packetCount)) {
            uint8_t t = 0;
            if (!readByte(t))
                return ReadError();
            if (t >= 128) {
                const int32_t count = 256 - t;
                if (!readBytes(bytes, count))
                    return ReadError();
                for (int32_t i = 0; i < count; ++i)
                    put(int64_t{x} + i, bytes[i]);
                x += count;
            } else {
                uint8_t value = 0;
                if (!readByte(value))
                    return ReadError();
                for (int32_t i = 0; i < t; ++i)
                    put(int64_t{x} + i, value);
                x += t;
            }
            ++packets;
        }
        storeRow(frame, x0, y0, y);
    }
    return QString();
}

// A type of 254 paints one value twice, a type of 3 copies three bytes, and 0 only skips, which
// lets a gap wider than 255 be crossed. Rows are loaded first because skipped pixels must keep
// their old values.
QString TFlcReader::decodeLineDeltaChunk(TFrame& frame, int32_t x0, int32_t y0)
{
    uint16_t firstRow = 0;
    uint16_t rowCount = 0;
    if (!readWord(firstRow) || !readWord(rowCount))
        return ReadError();
    uint8_t bytes[256];
    for (int32_t i = 0; i < rowCount; ++i) {
        const int64_t row = int64_t{firstRow} + i;
        loadRow(frame, x0, y0, row);
        uint8_t packets = 0;
        if (!readByte(packets))
            return ReadError();
        int32_t x = 0;
        for (int32_t p = 0; p < packets; ++p) {
            uint8_t skipAndType[2];
            if (!readBytes(skipAndType, 2))
                return ReadError();
            x += skipAndType[0];
            const uint8_t t = skipAndType[1];
            if (t >= 128) {
                uint8_t value = 0;
                if (!readByte(value))
                    return ReadError();
                const int32_t count = 256 - t;
                for (int32_t k = 0; k < count; ++k)
                    put(int64_t{x} + k, value);
                x += count;
            } else if (t > 0) {
                if (!readBytes(bytes, t))
                    return ReadError();
                for (int32_t k = 0; k < t; ++k)
                    put(int64_t{x} + k, bytes[k]);
                x += t;
            }
        }
        storeRow(frame, x0, y0, row);
    }
    return QString();
}

// lineCount counts only packet lines. Row skips and last-pixel words come in front of a line, so
// they continue the loop without touching lines.
QString TFlcReader::decodeWordDeltaChunk(TFrame& frame, int32_t x0, int32_t y0)
{
    uint16_t lineCount = 0;
    if (!readWord(lineCount))
        return ReadError();
    int64_t row = 0;
    int32_t lines = 0;
    bool hasLastPixel = false;
    uint8_t lastPixel = 0;
    uint8_t bytes[2 * 127];
    while (lines < lineCount) {
        uint16_t word = 0;
        if (!readWord(word))
            return ReadError();
        switch (word & 0xC000) {
        case 0xC000:
            // The word is a negative 16-bit number: 0xFFFD is 65533, so row moves down by 3.
            row += 65536 - word;
            continue;
        case 0x8000:
            hasLastPixel = true;
            lastPixel = static_cast<uint8_t>(word & 0xFF);
            continue;
        case 0x4000:
            continue;
        default:
            break;
        }
        // A line with no packets leaves its row as it is and still moves on.
        loadRow(frame, x0, y0, row);
        int64_t x = 0;
        for (int32_t p = 0; p < word; ++p) {
            uint8_t skipAndType[2];
            if (!readBytes(skipAndType, 2))
                return ReadError();
            x += skipAndType[0];
            const uint8_t t = skipAndType[1];
            if (t >= 128) {
                uint8_t value[2];
                if (!readBytes(value, 2))
                    return ReadError();
                const int32_t count = 256 - t;
                // A type of 254 gives count 2, so the pair is laid down twice and fills 4 pixels,
                // whereas the skip byte counts single pixels.
                for (int32_t k = 0; k < count; ++k) {
                    putWordDeltaByte(x + 2 * k, value[0]);
                    putWordDeltaByte(x + 2 * k + 1, value[1]);
                }
                x += 2 * count;
            } else if (t > 0) {
                if (!readBytes(bytes, 2 * t))
                    return ReadError();
                for (int32_t k = 0; k < 2 * t; ++k)
                    putWordDeltaByte(x + k, bytes[k]);
                x += 2 * t;
            }
        }
        // Packets carry two-byte words, so in a row of width 5 they can cover pixels 0 to 3 while
        // this byte sets pixel 4. It goes in after the packets and so wins over one that reached
        // that far.
        if (hasLastPixel) {
            putWordDeltaByte(int64_t{FWidth} - 1, lastPixel);
            hasLastPixel = false;
        }
        storeRow(frame, x0, y0, row);
        ++row;
        ++lines;
    }
    return QString();
}
