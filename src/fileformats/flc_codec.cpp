/*
 * Writes a range of palette frames, cut to a rectangle, as an FLC animation. SaveFrames checks the
 * request, fills the header and opens a temporary file; writeFrames then stores the first frame
 * whole and later frames as palette and pixel differences from their predecessor. Chunks are built
 * in a byte vector, their sizes patched once known, and then written in one piece. The header goes
 * out twice, first to hold its place and again when the file size and the second frame's offset
 * are known. The row buffers, FHeader and ZFile are members shared by these steps, so one object
 * can run only one save at a time.
 */
#include "fileformats/flc_codec.h"

#include <QFile>

#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"

#include <algorithm>
#include <cstring>

#include "core/file_utils.h"
#include "core/progress.h"
#include "core/text_table.h"
#include "fileformats/accessor_support.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"

namespace {

const int32_t FlcWriteSource = CreateProgressId();

// Stores the low byte first whatever the host's byte order, and silently drops bits above 16:
// 0x12345 becomes 45 23. Callers that pass wider values must check the range themselves.
void PutU16(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value & 0xFF);
    p[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void PutU32(uint8_t* p, uint32_t value)
{
    PutU16(p, value & 0xFFFF);
    PutU16(p + 2, value >> 16);
}

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    // The upper half is widened before the shift; as a plain int, a half of 0x8000 or more would
    // be shifted into the sign bit.
    return GetU16(p) | (static_cast<uint32_t>(GetU16(p + 2)) << 16);
}

void AppendU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    AppendU16(out, value & 0xFFFF);
    AppendU16(out, value >> 16);
}

// A chunk header with size 0, patched by EndChunk; returns its position.
size_t BeginChunk(std::vector<uint8_t>& out, uint16_t type)
{
    // The start is kept as an offset, not a pointer, because appending to the vector may move its
    // storage.
    const size_t start = out.size();
    AppendU32(out, 0);
    AppendU16(out, type);
    return start;
}

// The size counts from the start of the chunk header, so it includes the 6 header bytes. Call it
// before anything that lies behind the chunk is appended.
void EndChunk(std::vector<uint8_t>& out, size_t start)
{
    PutU32(out.data() + start, static_cast<uint32_t>(out.size() - start));
}

// Like BeginChunk, but for the longer frame header: size at 0, type at 4, sub-chunk count at 6,
// delay at 8. Size and count stay 0 until EndFrame, and the rest of the header stays zero.
size_t BeginFrame(std::vector<uint8_t>& out, uint16_t delay)
{
    const size_t start = out.size();
    out.resize(start + FlicFrameHeaderSize, 0);
    PutU16(out.data() + start + 4, FlicFrameChunkType);
    PutU16(out.data() + start + 8, delay);
    return start;
}

void EndFrame(std::vector<uint8_t>& out, size_t start, int32_t subChunks)
{
    PutU32(out.data() + start, static_cast<uint32_t>(out.size() - start));
    PutU16(out.data() + start + 6, static_cast<uint32_t>(subChunks));
}

QString WriteError()
{
    return GetText(QStringLiteral("STRING_CONST.001F"));
}

} // namespace

// --- TFileHeader ------------------------------------------------------------------

void TFileHeader::toBytes(uint8_t* b) const
{
    // The fields are placed one by one at fixed offsets, because a copy of the struct would carry
    // over the compiler's padding and the host's byte order. The buffer must hold
    // FlicFileHeaderSize bytes. An offset changed here must change in fromBytes too.
    std::memset(b, 0, FlicFileHeaderSize);
    PutU32(b + 0, chunkHeader.size);
    PutU16(b + 4, chunkHeader.type_);
    PutU16(b + 6, frames);
    PutU16(b + 8, width);
    PutU16(b + 10, height);
    PutU16(b + 12, depth);
    PutU16(b + 14, flags);
    PutU32(b + 16, delayMs);
    PutU16(b + 20, reserved1);
    PutU32(b + 22, created);
    PutU32(b + 26, creator);
    PutU32(b + 30, updated);
    PutU32(b + 34, updater);
    PutU16(b + 38, aspectDx);
    PutU16(b + 40, aspectDy);
    PutU16(b + 42, extFlags);
    PutU16(b + 44, keyFrames);
    PutU16(b + 46, totalFrames);
    PutU32(b + 48, reqMemory);
    PutU16(b + 52, maxRegions);
    PutU16(b + 54, transpNum);
    std::memcpy(b + 56, reserved2, sizeof(reserved2));
    PutU32(b + 80, oframe1);
    PutU32(b + 84, oframe2);
    std::memcpy(b + 88, reserved3, sizeof(reserved3));
}

// The mirror of toBytes. It takes the values as they stand and checks none of them, so a caller
// has to test type, size and dimensions before relying on them.
TFileHeader TFileHeader::fromBytes(const uint8_t* b)
{
    TFileHeader h;
    h.chunkHeader.size = GetU32(b + 0);
    h.chunkHeader.type_ = GetU16(b + 4);
    h.frames = GetU16(b + 6);
    h.width = GetU16(b + 8);
    h.height = GetU16(b + 10);
    h.depth = GetU16(b + 12);
    h.flags = GetU16(b + 14);
    h.delayMs = GetU32(b + 16);
    h.reserved1 = GetU16(b + 20);
    h.created = GetU32(b + 22);
    h.creator = GetU32(b + 26);
    h.updated = GetU32(b + 30);
    h.updater = GetU32(b + 34);
    h.aspectDx = GetU16(b + 38);
    h.aspectDy = GetU16(b + 40);
    h.extFlags = GetU16(b + 42);
    h.keyFrames = GetU16(b + 44);
    h.totalFrames = GetU16(b + 46);
    h.reqMemory = GetU32(b + 48);
    h.maxRegions = GetU16(b + 52);
    h.transpNum = GetU16(b + 54);
    std::memcpy(h.reserved2, b + 56, sizeof(h.reserved2));
    h.oframe1 = GetU32(b + 80);
    h.oframe2 = GetU32(b + 84);
    std::memcpy(h.reserved3, b + 88, sizeof(h.reserved3));
    return h;
}

// --- TFLIC ----------------------------------------------------------------------------

TFLIC::TFLIC()
    : FBuffer(RowBufferSize, 0)
    , FBuffera(RowBufferSize, 0)
    , FBufferb(RowBufferSize, 0)
    , FSBuffer(3 * RowBufferSize, 0)
{
}

TFLIC::~TFLIC() = default;

// Packs one row as runs and literals and returns the bytes used. A count byte up to 127 repeats
// the next pixel; 256 - n announces n literal pixels. The row 5 5 5 7 8 becomes 3, 3 5, 255 7, 1
// 8: the packet count, a run of three, one literal and a run of one, 7 bytes in all.
int32_t TFLIC::encodeByteRunRow(const uint8_t* row, int32_t width, uint8_t* out)
{
    uint8_t* p = out + 1;
    uint8_t packets = 0;
    int32_t x = 0;
    while (x < width) {
        int32_t literal = 0;
        // Literals stop before a pair of equal pixels, so that the pair can open a run, and at
        // 127, the most a negative signed byte is used for here. The last pixel of a row has no
        // neighbour to compare with and so ends up in a run.
        while (literal <= 126 && x + literal + 1 < width && row[x + literal] != row[x + literal + 1])
            ++literal;
        if (literal > 0) {
            *p++ = static_cast<uint8_t>(256 - literal);
            std::memcpy(p, row + x, static_cast<size_t>(literal));
            p += literal;
            x += literal;
        } else {
            int32_t run = 1;
            // The run may grow to 127, the largest positive value of a signed byte; a longer one
            // continues in the next packet.
            while (run - 1 <= 125 && x + run < width && row[x + run - 1] == row[x + run])
                ++run;
            *p++ = static_cast<uint8_t>(run);
            *p++ = row[x];
            x += run;
        }
        ++packets;
    }
    out[0] = packets;
    return static_cast<int32_t>(p - out);
}

// Writes the packets that turn row prev into row cur, working in words of two pixels, and returns
// the bytes used. The order is fixed: the optional last-pixel word, the packet count, then the
// packets. cur must be readable for two bytes beyond wordsEnd, since the search for equal words
// can look at the word after the last one.
int32_t TFLIC::encodeWordDeltaRow(const uint8_t* prev, const uint8_t* cur, int32_t width, uint8_t* out)
{
    auto changed = [&](int32_t k) { return prev[k] != cur[k] || prev[k + 1] != cur[k + 1]; };
    auto sameWord = [&](int32_t a, int32_t b) { return cur[a] == cur[b] && cur[a + 1] == cur[b + 1]; };
    uint8_t* p = out;
    // The last pixel of an odd row has a word of its own (top bits 10): a
    // packet over it would write one byte past the row, which readers refuse.
    const int32_t wordsEnd = width & ~1;
    if (wordsEnd < width && prev[wordsEnd] != cur[wordsEnd]) {
        // For a last pixel of 0x2A the word is 0x802A, stored as 2A 80.
        const uint32_t lastByteWord = 0x8000u | cur[wordsEnd];
        *p++ = static_cast<uint8_t>(lastByteWord & 0xFF);
        *p++ = static_cast<uint8_t>(lastByteWord >> 8);
    }
    // The count is only known at the end, so two bytes are reserved and filled in last. It stays 0
    // when nothing but the last pixel of an odd row changed.
    uint8_t* packetCountAt = p;
    p += 2;
    int32_t packetCount = 0;
    int32_t groupEnd = 0; // J: where the decoder stands after the last group
    int32_t k = 0;
    while (k < wordsEnd) {
        if (!changed(k)) {
            k += 2;
            continue;
        }
        int32_t m = k;
        int32_t l = m;
        // Extends the group over all adjoining changed words; l ends on the first unchanged word
        // or on wordsEnd.
        while (l < wordsEnd && changed(l))
            l += 2;
        int32_t skip = m - groupEnd;
        // A skip is one byte and counts pixels, so longer gaps are split with packets that only
        // move on and carry no data. A gap of 600 gives 255 0, 255 0 and then a skip of 90 in the
        // group's first packet.
        while (skip > 255) {
            *p++ = 255;
            *p++ = 0;
            ++packetCount;
            skip -= 255;
        }
        // Splits the group into literal and repeat packets. With changed words 1 1, 1 1, 2 3
        // followed by an unchanged 0 0, it writes 0 254 1 1 (repeat the word twice) and 0 1 2 3
        // (one literal word).
        do {
            int32_t count = 0;
            while (count <= 126 && m + 2 * count < l && !sameWord(m + 2 * count, m + 2 * count + 2))
                ++count;
            *p++ = static_cast<uint8_t>(skip);
            if (count > 0) {
                *p++ = static_cast<uint8_t>(count);
                std::memcpy(p, cur + m, static_cast<size_t>(2 * count));
                p += 2 * count;
            } else {
                // Reached when the word equals the one after it. That neighbour may lie outside
                // the group, so a repeat count of 1, written as 255, is possible.
                count = 1;
                while (count <= 126 && m + 2 * count + 1 < l && sameWord(m + 2 * count, m))
                    ++count;
                *p++ = static_cast<uint8_t>(256 - count);
                *p++ = cur[m];
                *p++ = cur[m + 1];
            }
            ++packetCount;
            // Only the first packet of a group has a gap before it; the following ones start where
            // the last one ended.
            skip = 0;
            m += 2 * count;
        } while (m < l);
        groupEnd = l;
        k = m;
    }
    PutU16(packetCountAt, static_cast<uint32_t>(packetCount));
    return static_cast<int32_t>(p - out);
}

// Appends a palette chunk with just the entries that differ from previous, and returns its size,
// or 0 with out untouched when none differ. Each packet holds a skip, a count and the colors.
int32_t TFLIC::writePaletteDelta(std::vector<uint8_t>& out, const TRGBTable8& previous, const TFrame& frame)
{
    const TRGBTable8& table = *frame.getRgbTablePtr();
    std::vector<uint8_t> packets;
    int32_t packetCount = 0;
    int32_t i = 0;
    while (i < 256) {
        const int32_t skipStart = i;
        while (i < 256 && ColorsEqualRgb(table[static_cast<size_t>(i)], previous[static_cast<size_t>(i)]))
            ++i;
        if (i >= 256)
            break;
        const int32_t start = i;
        while (i < 256 && !ColorsEqualRgb(table[static_cast<size_t>(i)], previous[static_cast<size_t>(i)]))
            ++i;
        // The skip counts from the end of the previous packet, not from entry 0. If entries 10, 11
        // and 20 changed, the packets start with 10 2 and 8 1.
        packets.push_back(static_cast<uint8_t>(start - skipStart));
        // A count of 256 does not fit a byte and becomes 0, which the format reads as 256.
        packets.push_back(static_cast<uint8_t>((i - start) & 0xFF));
        for (int32_t e = start; e < i; ++e) {
            packets.push_back(table[static_cast<size_t>(e)].red);
            packets.push_back(table[static_cast<size_t>(e)].green);
            packets.push_back(table[static_cast<size_t>(e)].blue);
        }
        ++packetCount;
    }
    if (packetCount == 0)
        return 0;
    const size_t start = BeginChunk(out, fctColor256);
    AppendU16(out, static_cast<uint32_t>(packetCount));
    out.insert(out.end(), packets.begin(), packets.end());
    EndChunk(out, start);
    return static_cast<int32_t>(out.size() - start);
}

bool TFLIC::writeBytes(const std::vector<uint8_t>& bytes)
{
    // The file's write takes a signed 32-bit length, so a larger block would be cut or turn
    // negative in the cast.
    if (bytes.size() > static_cast<size_t>(INT32_MAX))
        return false;
    int32_t written = 0;
    ZFile.write(bytes.data(), static_cast<int32_t>(bytes.size()), written);
    return !ZFile.hasError() && written == static_cast<int32_t>(bytes.size());
}

// Stores a frame that needs no predecessor: the whole palette, then each row packed by
// encodeByteRunRow. FWidth and FHeight must already be set, and the area must lie inside the
// frame.
void TFLIC::appendFirstFrame(const TFrame& frame, uint16_t delay, int32_t left, int32_t top,
                             std::vector<uint8_t>& out)
{
    const size_t frameStart = BeginFrame(out, delay);
    const size_t colorStart = BeginChunk(out, fctColor256);
    AppendU16(out, 1);
    out.push_back(0); // skip
    out.push_back(0); // 256 entries
    uint8_t triples[768];
    RgbTableToTriples(*frame.getRgbTablePtr(), triples);
    out.insert(out.end(), triples, triples + 768);
    EndChunk(out, colorStart);

    const size_t runStart = BeginChunk(out, fctByteRun);
    for (int32_t r = 0; r < FHeight; ++r) {
        frame.getPixels(left, top + r, FBuffer.data(), FWidth);
        const int32_t n = encodeByteRunRow(FBuffer.data(), FWidth, FSBuffer.data());
        out.insert(out.end(), FSBuffer.data(), FSBuffer.data() + n);
    }
    EndChunk(out, runStart);
    EndFrame(out, frameStart, 2);
}

// Besides comparing, it leaves the two rows in FBuffera and FBufferb, where appendWordDelta picks
// them up for encoding.
bool TFLIC::rowsDiffer(const TFrame& prev, const TFrame& cur, int32_t left, int32_t top, int32_t row)
{
    prev.getPixels(left, top + row, FBuffera.data(), FWidth);
    cur.getPixels(left, top + row, FBufferb.data(), FWidth);
    return std::memcmp(FBuffera.data(), FBufferb.data(), FWidth) != 0;
}

// Appends the pixel differences between two frames, or returns false and appends nothing when the
// area is identical. Unchanged rows at the top and between changes become skip words; those at the
// bottom are left out.
bool TFLIC::appendWordDelta(const TFrame& prev, const TFrame& cur, int32_t left, int32_t top,
                            std::vector<uint8_t>& out)
{
    int32_t first = 0;
    while (first < FHeight && !rowsDiffer(prev, cur, left, top, first))
        ++first;
    if (first >= FHeight)
        return false;
    int32_t end = FHeight;
    while (end > first && !rowsDiffer(prev, cur, left, top, end - 1))
        --end;

    const size_t start = BeginChunk(out, fctDeltaFlc);
    const size_t lineCountPos = out.size();
    AppendU16(out, 0);
    // Skipped rows are written as a negative word: 3 rows give 0xFFFD.
    if (first > 0)
        AppendU16(out, static_cast<uint32_t>(-first) & 0xFFFF);
    int32_t lines = 0;
    int32_t r = first;
    while (r < end) {
        if (rowsDiffer(prev, cur, left, top, r)) {
            // Relies on the rowsDiffer call just above having loaded exactly row r; another call
            // in between would encode the wrong row.
            const int32_t n = encodeWordDeltaRow(FBuffera.data(), FBufferb.data(), FWidth, FSBuffer.data());
            out.insert(out.end(), FSBuffer.data(), FSBuffer.data() + n);
            ++lines;
            ++r;
        } else {
            int32_t next = r + 1;
            // Needs no bound, since row end - 1 is known to differ and stops the search.
            while (!rowsDiffer(prev, cur, left, top, next))
                ++next;
            AppendU16(out, static_cast<uint32_t>(r - next) & 0xFFFF);
            r = next;
        }
    }
    // Counts only rows with packets; the skip words are not included.
    PutU16(out.data() + lineCountPos, static_cast<uint32_t>(lines));
    EndChunk(out, start);
    return true;
}

// Writes the frames behind the header already in the file, then completes and rewrites that
// header. Returns an empty string on success. The caller must have checked the range and set up
// FHeader, FWidth and FHeight.
QString TFLIC::writeFrames(const TFrameContainer& frames, const TDelays& delays, int32_t first, int32_t count,
                           int32_t left, int32_t top)
{
    // Delays are looked up by the container's frame number; a frame without an entry gets 0.
    auto delayOf = [&](int32_t frameNumber) {
        return frameNumber >= 0 && frameNumber < static_cast<int32_t>(delays.size())
                   ? delays[static_cast<size_t>(frameNumber)]
                   : uint16_t{0};
    };
    std::vector<uint8_t> chunk;
    const TFrame* firstFrame = frames.getFrame(first);
    appendFirstFrame(*firstFrame, delayOf(first), left, top, chunk);
    if (!writeBytes(chunk))
        return WriteError();
    TRGBTable8 previousTable = *firstFrame->getRgbTablePtr();

    if (count >= 2) {
        // The last round wraps to the first frame, adding a difference from the last frame back to
        // it so that a loop can restart without the full first frame. With three frames the rounds
        // encode 1 from 0, 2 from 1 and 0 from 2. The header's frame count does not include this
        // extra frame.
        for (int32_t k = 1; k <= count; ++k) {
            const int32_t u = k % count;
            const int32_t p = u == 0 ? count - 1 : u - 1;
            const TFrame& current = *frames.getFrame(first + u);
            const TFrame& predecessor = *frames.getFrame(first + p);
            if (k == 1) {
                // Taken before the second frame is written, so it is that frame's offset. Byte 84
                // is oframe2 in toBytes; with a single frame it stays 0.
                const int32_t position = ZFile.getPosition();
                if (position < 0)
                    return WriteError();
                PutU32(FHeader + 84, static_cast<uint32_t>(position));
            }
            chunk.clear();
            const size_t frameStart = BeginFrame(chunk, delayOf(first + u));
            int32_t subChunks = 0;
            if (writePaletteDelta(chunk, previousTable, current) > 0)
                ++subChunks;
            // Must follow writePaletteDelta: the next frame is compared with the palette a player
            // holds after this one.
            previousTable = *current.getRgbTablePtr();
            if (appendWordDelta(predecessor, current, left, top, chunk))
                ++subChunks;
            // A frame equal to its predecessor is still written, with no sub-chunks, so that its
            // delay and its place in the count are kept.
            EndFrame(chunk, frameStart, subChunks);
            if (!writeBytes(chunk))
                return WriteError();
            ReportProgress(FlcWriteSource, static_cast<int32_t>(int64_t{100} * u / count));
        }
    }

    // Everything has been written by now, so the position is the total size. It has to be read
    // before the seek back to the header.
    const int32_t fileSize = ZFile.getPosition();
    if (fileSize < 0)
        return WriteError();
    PutU32(FHeader, static_cast<uint32_t>(fileSize));
    ZFile.seek(0);
    int32_t written = 0;
    ZFile.write(FHeader, FlicFileHeaderSize, written);
    if (ZFile.hasError() || written != FlicFileHeaderSize)
        return WriteError();
    return QString();
}

QString TFLIC::SaveFrames(const QString& fileName, const TFrameContainer& frames, const TDelays& delays,
                          int32_t firstFrame, int32_t lastFrame, int32_t left, int32_t top, int32_t right,
                          int32_t bottom)
{
    ReportProgress(FlcWriteSource, 1);
    // Frames are numbered from 1, and a start of 0 is taken as the first frame. With an empty
    // container it stays 0 and is refused below.
    if (firstFrame == 0 && frames.frameCount() > 0)
        firstFrame = 1;
    // The range and the area are taken in either order and must lie inside
    // the container: a frame or pixel that is not there is never read.
    const int32_t first = std::min(firstFrame, lastFrame);
    const int32_t last = std::max(firstFrame, lastFrame);
    const int32_t x0 = std::min(left, right);
    const int32_t y0 = std::min(top, bottom);
    const int32_t x1 = std::max(left, right);
    const int32_t y1 = std::max(top, bottom);
    // Both ends are inclusive: left 10 and right 3 give columns 3 to 10, a width of 8. Frame
    // count, width and height go into 16-bit header fields, and a row must also fit a single
    // getPixels call. The frame count is computed in 64 bits so that extreme arguments cannot
    // overflow before they are refused.
    if (first < 1 || last > frames.frameCount() || int64_t{last} - first + 1 > 0xFFFF || x0 < 0 || y0 < 0
        || x1 >= frames.width() || y1 >= frames.height() || x1 - x0 + 1 > TFrame::MaxRunLength
        || y1 - y0 + 1 > 0xFFFF) {
        ReportProgress(FlcWriteSource, -1);
        return WriteError();
    }
    FWidth = static_cast<uint16_t>(x1 - x0 + 1);
    FHeight = static_cast<uint16_t>(y1 - y0 + 1);
    FNumFrames = static_cast<uint16_t>(last - first + 1);

    TFileHeader header;
    header.chunkHeader.type_ = FlicTypeFlc;
    header.frames = FNumFrames;
    header.width = FWidth;
    header.height = FHeight;
    header.depth = 8;
    header.flags = 3;
    header.delayMs = delays[static_cast<size_t>(std::min<int32_t>(first, int32_t(delays.size()) - 1))];
    header.aspectDx = 1;
    header.aspectDy = 1;
    header.oframe1 = FlicFileHeaderSize;
    // The file size and oframe2 are not known yet; writeFrames patches them straight into these
    // bytes.
    header.toBytes(FHeader);
    std::fill(FBuffer.begin(), FBuffer.end(), 0);
    std::fill(FBuffera.begin(), FBuffera.end(), 0);
    // Clears what an earlier, wider save left behind, because encodeWordDeltaRow may compare a
    // word just past the row.
    std::fill(FBufferb.begin(), FBufferb.end(), 0);

    // Refused before a byte is written, as every writer refuses: a file the
    // command may not replace or the user may not write (a rename would
    // replace it all the same).
    if (const QString refusal = RefusalBeforeWriting(fileName, GetText(QStringLiteral("STRING_CONST.001A")));
        !refusal.isEmpty()) {
        ReportProgress(FlcWriteSource, -1);
        return refusal;
    }
    // The animation is written beside the target and renamed over it when
    // complete, so a failed write never destroys the user's old file.
    const QString temporaryName = TemporaryFileNameBeside(fileName);
    ZFile.assignName(temporaryName);
    ZFile.rewrite();
    if (ZFile.hasError()) {
        // Fetched first, since closing and removing the file could replace the reason.
        const QString reason = ZFile.errorString();
        ZFile.close();
        QFile::remove(temporaryName);
        ForgetTemporaryFile(temporaryName);
        ReportProgress(FlcWriteSource, -1);
        return FileErrorText(GetText(QStringLiteral("STRING_CONST.001A")), fileName, reason) + QStringLiteral("\r\n")
               + GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
    }
    int32_t written = 0;
    ZFile.write(FHeader, FlicFileHeaderSize, written);
    QString error;
    if (ZFile.hasError() || written != FlicFileHeaderSize)
        error = WriteError();
    else
        error = writeFrames(frames, delays, first, FNumFrames, x0, y0);
    // The file must be closed before it is removed or renamed; Windows refuses either while it is
    // open in the usual way.
    ZFile.close();
    if (!error.isEmpty()) {
        QFile::remove(temporaryName);
        ForgetTemporaryFile(temporaryName);
    } else {
        error = ReplaceFileWithTemporary(temporaryName, fileName);
    }
    // Every way out after the first progress report sends -1, so a new early return has to do so
    // too.
    ReportProgress(FlcWriteSource, -1);
    return error;
}
