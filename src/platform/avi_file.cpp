/*
 * Reads the first video stream of an AVI file and writes files that hold one. For reading, open
 * maps the file or copies it into memory, parse walks the nested chunks to collect the format and
 * a list of frame chunks, and getFrame picks a chunk from that list for decode. For writing,
 * create puts down provisional headers, writeFrame appends a chunk and notes its place, and close
 * appends the index and rewrites the headers with the final counts. A writer that is dropped
 * before a successful close removes its file.
 */
#include "platform/avi_file.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/jpeg_codec.h"

namespace avi {

namespace {

uint32_t U32(const uint8_t* p)
{
    // Assembled byte by byte, so neither the alignment of p nor the byte order of the machine
    // matters.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint16_t U16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

bool Is(const uint8_t* p, const char* id)
{
    return std::memcmp(p, id, 4) == 0;
}

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

void PutId(std::vector<uint8_t>& out, const char* id)
{
    out.insert(out.end(), id, id + 4);
}

int64_t Stride(int32_t width, int32_t bitCount)
{
    // Rounds the row up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
    // 4 words, so 16 bytes for 15 bytes of pixels.
    return ((int64_t{width} * bitCount + 31) / 32) * 4;
}

bool IsMjpeg(uint32_t code)
{
    // Case does not matter for the four-character code.
    uint32_t upper = 0;
    // Raises each of the four bytes to upper case on its own, so "mjpg" and "MjPg" both compare
    // equal to "MJPG".
    for (int i = 0; i < 4; ++i) {
        uint8_t c = uint8_t(code >> (8 * i));
        if (c >= 'a' && c <= 'z')
            c = uint8_t(c - 32);
        upper |= uint32_t(c) << (8 * i);
    }
    return upper == AviHandlerMjpeg;
}

// Walks the chunks of [begin, end): calls visit(id, dataOffset, dataSize)
// for each whole chunk; a chunk running past end ends the walk there.
template <typename TVisit>
void WalkChunks(const uint8_t* data, int64_t begin, int64_t end, TVisit visit)
{
    int64_t at = begin;
    while (at + 8 <= end) {
        const uint8_t* id = data + at;
        const int64_t size = U32(data + at + 4);
        const int64_t dataOffset = at + 8;
        const int64_t available = end - dataOffset;
        // The visitor gets the size cut to what is there, so it can read that many bytes without
        // passing end. One that must know whether the chunk is whole compares it with the size
        // field at id + 4.
        visit(id, dataOffset, std::min(size, available));
        if (size > available)
            break;
        // Chunks start at even distances: data of 5 bytes is followed by one pad byte that its
        // size does not count, so the next chunk begins 6 bytes on.
        at = dataOffset + size + (size & 1);
    }
}

} // namespace

// Codes and text numbers run in step, so the distance from AVIERR_UNSUPPORTED carries over:
// AVIERR_FILEOPEN lies 10 above it, and 0x100D + 10 = 0x1017 gives "STRING_CONST.1017".
QString AviErrorTextId(uint32_t code)
{
    if (code == AVIERR_OK)
        return QString();
    // AVIERR_UNSUPPORTED .. AVIERR_CANTCOMPRESS map onto 100D .. 101D in order.
    if (code >= AVIERR_UNSUPPORTED && code <= AVIERR_CANTCOMPRESS)
        return QStringLiteral("STRING_CONST.") + QString::number(0x100D + (code - AVIERR_UNSUPPORTED), 16).toUpper();
    if (code == AVIERR_USERABORT)
        return QStringLiteral("STRING_CONST.101E");
    return QStringLiteral("STRING_CONST.101F");
}

bool IsKeyFrame(const TAviCompressOptions& options, uint32_t index)
{
    const uint32_t every = options.dwKeyFrameEvery;
    // The test for every <= 1 comes before the remainder, which keeps an interval of 0 from
    // dividing by zero. With an interval of 10, Motion-JPEG frames 0, 10, 20 are key frames.
    return !IsMjpeg(options.fccHandler) || every <= 1 || index % every == 0;
}

// --- reading ------------------------------------------------------------------------------

TAviReader::TAviReader() = default;
TAviReader::~TAviReader() = default;

uint32_t TAviReader::open(const QString& fileName)
{
    // Everything from an earlier file goes first, so a failed open leaves no frames that getFrame
    // could still serve.
    FInfo = TAviFileInfo();
    FChunks.clear();
    FPalette.clear();
    FData = nullptr;
    FSize = 0;
    if (FFile.isOpen())
        FFile.close();
    FFile.setFileName(fileName);
    // Only a regular file: a pipe or a device would keep the reading waiting.
    if (!OpenRegularFileForReading(FFile).isOpen())
        return AVIERR_FILEOPEN;
    FSize = FFile.size();
    FData = FFile.map(0, FSize);
    // Mapping can fail, for an empty file among others; the content is then held in FCopy, which
    // must stay unchanged as long as FData points into it.
    if (FData == nullptr) {
        FCopy = FFile.readAll();
        if (FCopy.size() != FSize)
            return AVIERR_FILEREAD;
        FData = reinterpret_cast<const uint8_t*>(FCopy.constData());
    }
    return parse();
}

// Fills FInfo, the format fields and FChunks in one pass over the file. The headers must come
// before the frames, because frame chunks are recognised by the stream number found in the
// headers.
uint32_t TAviReader::parse()
{
    if (FSize < 12 || !Is(FData, "RIFF") || !Is(FData + 8, "AVI "))
        return AVIERR_BADFORMAT;
    int32_t videoStream = -1;
    int32_t streamIndex = 0;
    bool haveFormat = false;
    uint32_t handler = 0;

    // Handles one stream's list. The first "vids" header wins, and a format chunk counts only
    // after that header within the same list; streamIndex grows for other streams too, since frame
    // chunk names use the number of the stream among all of them.
    const auto readStreamList = [&](int64_t begin, int64_t end) {
        bool isVideo = false;
        WalkChunks(FData, begin, end, [&](const uint8_t* id, int64_t offset, int64_t size) {
            // 36 bytes are needed because the last field read, the length, occupies bytes 32 to
            // 35.
            if (Is(id, "strh") && size >= 36 && videoStream < 0 && Is(FData + offset, "vids")) {
                isVideo = true;
                videoStream = streamIndex;
                handler = U32(FData + offset + 4);
                FInfo.scale = U32(FData + offset + 20);
                FInfo.rate = U32(FData + offset + 24);
                FInfo.length = U32(FData + offset + 32);
            } else if (Is(id, "strf") && isVideo && size >= 40 && !haveFormat) {
                const uint8_t* h = FData + offset;
                const int32_t width = int32_t(U32(h + 4));
                const int32_t height = int32_t(U32(h + 8));
                FBitCount = U16(h + 14);
                FCompression = U32(h + 16);
                FColorsUsed = U32(h + 32);
                FTopDown = height < 0;
                FInfo.width = width;
                // Negating INT32_MIN would overflow, so it becomes 0 and the size check further
                // down refuses the file.
                FInfo.height = height == INT32_MIN ? 0 : (height < 0 ? -height : height);
                // The colour table follows the header, whose stated size may exceed 40. A chunk of
                // 1064 bytes with a 40-byte header leaves 1024 bytes, or 256 entries of 4.
                const uint32_t headerSize = std::max<uint32_t>(40, U32(h));
                if (FBitCount == 8 && headerSize < uint64_t(size)) {
                    const int64_t entries = std::min<int64_t>((size - headerSize) / 4, 256);
                    FPalette.assign(h + headerSize, h + headerSize + entries * 4);
                }
                haveFormat = true;
            }
        });
        ++streamIndex;
    };

    // Takes itself as a parameter because a lambda cannot call itself by name; it needs the
    // recursion for "rec " lists, which group frame chunks inside the movi list.
    const auto readMovi = [&](int64_t begin, int64_t end, const auto& self) -> void {
        WalkChunks(FData, begin, end, [&](const uint8_t* id, int64_t offset, int64_t size) {
            if (Is(id, "LIST") && size >= 4 && Is(FData + offset, "rec ")) {
                self(offset + 4, offset + size, self);
                return;
            }
            // The first two characters are the stream number in decimal: "01dc" gives 1. The value
            // means something only if both are digits, which the condition below checks as well.
            const int32_t stream = (id[0] - '0') * 10 + (id[1] - '0');
            // A chunk cut off by the end of the file is no frame.
            const bool whole = size == int64_t{U32(id + 4)};
            if (id[0] >= '0' && id[0] <= '9' && id[1] >= '0' && id[1] <= '9' && stream == videoStream
                && ((id[2] == 'd' && id[3] == 'b') || (id[2] == 'd' && id[3] == 'c')) && whole)
                FChunks.emplace_back(offset, size);
        });
    };

    // The RIFF of the file and any extension RIFFs ("AVIX") after it.
    int64_t riffAt = 0;
    while (riffAt + 12 <= FSize && Is(FData + riffAt, "RIFF")) {
        // The end is cut to the file size. It lies at least 8 bytes past riffAt even for a size
        // field of 0, so the loop moves forward every time.
        const int64_t riffEnd = std::min<int64_t>(riffAt + 8 + int64_t{U32(FData + riffAt + 4)}, FSize);
        WalkChunks(FData, riffAt + 12, riffEnd, [&](const uint8_t* id, int64_t offset, int64_t size) {
            if (!Is(id, "LIST") || size < 4)
                return;
            if (Is(FData + offset, "hdrl")) {
                WalkChunks(FData, offset + 4, offset + size, [&](const uint8_t* inner, int64_t o, int64_t s) {
                    if (Is(inner, "LIST") && s >= 4 && Is(FData + o, "strl"))
                        readStreamList(o + 4, o + s);
                });
            } else if (Is(FData + offset, "movi") && videoStream >= 0) {
                // Reached only once a video stream is known; a movi list ahead of the headers adds
                // no frames.
                readMovi(offset + 4, offset + size, readMovi);
            }
        });
        riffAt = riffEnd + (riffEnd & 1);
    }

    if (videoStream < 0 || !haveFormat)
        return AVIERR_NODATA;
    if (FInfo.width < 1 || FInfo.height < 1 || FInfo.width > MaxFrameSide || FInfo.height > MaxFrameSide)
        return AVIERR_BADFORMAT;
    // The stream header counts the frames; a file cut short holds fewer
    // chunks, and getFrame reports the first one missing. Only a writer that
    // left the count at 0 makes the chunks count.
    if (FInfo.length == 0)
        FInfo.length = uint32_t(FChunks.size());
    // The raw test comes first: compression 0 with one of these bit counts is read as plain pixels
    // even when the stream's handler says MJPG. The handler decides only when the bit count fits
    // no raw layout.
    const bool raw = FCompression == 0 || FCompression == AviFourCC("DIB ") || FCompression == AviFourCC("RGB ");
    if (raw && (FBitCount == 8 || FBitCount == 16 || FBitCount == 24 || FBitCount == 32))
        return AVIERR_OK;
    if (IsMjpeg(FCompression) || (FCompression == 0 && IsMjpeg(handler))) {
        // Spellings such as "mjpg" are brought to one value, so decode can compare directly.
        FCompression = AviHandlerMjpeg;
        return AVIERR_OK;
    }
    return AVIERR_UNSUPPORTED;
}

uint32_t TAviReader::getFrame(int32_t index, TAviFrame& frame)
{
    if (FData == nullptr || index < 0 || index >= int32_t(FChunks.size()))
        return AVIERR_NODATA;
    // An empty chunk repeats the last frame with data before it.
    int32_t source = index;
    // With chunk sizes 500, 0, 0, frame 2 steps back to frame 0. If every chunk back to the first
    // is empty, there is nothing to repeat and the answer is AVIERR_NODATA.
    while (source > 0 && FChunks[size_t(source)].second == 0)
        --source;
    const auto [offset, size] = FChunks[size_t(source)];
    if (size == 0)
        return AVIERR_NODATA;
    return decode(offset, size, frame);
}

uint32_t TAviReader::decode(int64_t offset, int64_t size, TAviFrame& frame)
{
    const int32_t w = FInfo.width;
    const int32_t h = FInfo.height;
    frame.width = w;
    frame.height = h;
    frame.palette.clear();
    frame.colorsUsed = 0;
    const uint8_t* data = FData + offset;

    if (FCompression == AviHandlerMjpeg) {
        frame.bitCount = 24;
        frame.stride = Stride(w, 24);
        frame.rows.assign(size_t(frame.stride * h), 0);
        std::string error;
        // The size callback accepts only the dimensions of the stream, for which the buffer was
        // made. The row callback turns the picture over: with a height of 3, decoded row 0 goes to
        // buffer row 2, the top of a bottom-up frame.
        const bool ok = jpegcodec::Decode(
            data, size_t(size), [&](int32_t width, int32_t height) { return width == w && height == h; },
            [&](int32_t y) { return frame.rows.data() + (h - 1 - y) * frame.stride; }, error);
        return ok ? AVIERR_OK : AVIERR_BADFORMAT;
    }

    const int64_t storedStride = Stride(w, FBitCount);
    // This check keeps the row copies below inside the chunk. A chunk longer than the frame is
    // accepted and its rest ignored.
    if (storedStride * h > size)
        return AVIERR_BADFORMAT;
    // Frames of 32 bits come out as 24: the first three bytes of each pixel are kept and the
    // fourth is dropped.
    frame.bitCount = FBitCount == 32 ? 24 : FBitCount;
    frame.stride = Stride(w, frame.bitCount);
    frame.rows.assign(size_t(frame.stride * h), 0);
    for (int32_t k = 0; k < h; ++k) {
        // Row k of the result counts from the bottom.
        const int32_t storedRow = FTopDown ? h - 1 - k : k;
        const uint8_t* from = data + storedRow * storedStride;
        uint8_t* to = frame.rows.data() + k * frame.stride;
        if (FBitCount == 32) {
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(to + x * 3, from + x * 4, 3);
        } else {
            std::memcpy(to, from, size_t(std::min(storedStride, frame.stride)));
        }
    }
    if (FBitCount == 8) {
        frame.colorsUsed = FColorsUsed;
        frame.palette = FPalette;
    }
    return AVIERR_OK;
}

// --- writing ------------------------------------------------------------------------------

namespace {

// In order: RIFF header, hdrl list header, avih chunk, strl list header, strh chunk and strf
// chunk, each chunk with its 8-byte head. The sum is 212, which puts the "movi" code at 220 and
// the first frame at 224. It must match what writeHeaders puts out.
constexpr int64_t HeaderBytes = 12 + 12 + 64 + 12 + 64 + 48; // up to the movi list
constexpr int64_t MoviFourCCAt = HeaderBytes + 8;
constexpr uint32_t KeyFrameFlag = 0x10;
constexpr uint32_t HasIndexFlag = 0x10;

} // namespace

TAviWriter::TAviWriter() = default;

TAviWriter::~TAviWriter()
{
    cancel();
}

uint32_t TAviWriter::create(const QString& fileName, const TAviStreamSetup& setup)
{
    cancel();
    FFailed = false;
    FIndex.clear();
    FMaxChunk = 0;
    // Rate and scale each serve as a divisor in writeHeaders, so neither may be 0.
    if (setup.width < 1 || setup.height < 1 || setup.width > MaxFrameSide || setup.height > MaxFrameSide
        || setup.rate == 0 || setup.scale == 0)
        return AVIERR_BADPARAM;
    FSetup = setup;
    FMjpeg = IsMjpeg(setup.options.fccHandler);
    FFile = std::make_unique<QFile>(fileName);
    if (!FFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // Only the object is dropped here; cancel would delete the file of that name, which may be
        // one that already existed.
        FFile.reset();
        return AVIERR_FILEOPEN;
    }
    // Headers are written again with the final counts by close.
    if (!writeHeaders(MoviFourCCAt + 4, MoviFourCCAt + 4)) {
        cancel();
        return AVIERR_FILEWRITE;
    }
    return AVIERR_OK;
}

// Writes the same number of bytes whatever the counts, so close can lay the final headers over the
// provisional ones without touching the frames. It leaves the position at byte 224, where the
// first frame goes.
bool TAviWriter::writeHeaders(int64_t fileSize, int64_t moviEnd)
{
    const int32_t w = FSetup.width;
    const int32_t h = FSetup.height;
    const uint32_t frames = uint32_t(FIndex.size());
    const int64_t frameBytes = Stride(w, 24) * h;
    const uint32_t suggested = std::max<uint32_t>(FMaxChunk, FMjpeg ? 0 : uint32_t(frameBytes));
    std::vector<uint8_t> out;
    out.reserve(size_t(HeaderBytes + 12));
    PutId(out, "RIFF");
    Put32(out, uint32_t(fileSize - 8));
    PutId(out, "AVI ");
    PutId(out, "LIST");
    Put32(out, 4 + 64 + 12 + 64 + 48);
    PutId(out, "hdrl");
    PutId(out, "avih");
    Put32(out, 56);
    // Microseconds per frame: rate 25 and scale 1 give 40000.
    Put32(out, uint32_t(uint64_t{1000000} * FSetup.scale / FSetup.rate));
    // The data rate is worked out in 64 bits and capped, since a large frame at a high rate can
    // exceed the 32-bit field.
    Put32(out, uint32_t(std::min<uint64_t>(uint64_t{suggested} * FSetup.rate / FSetup.scale, 0xFFFFFFFF)));
    Put32(out, 0);
    Put32(out, HasIndexFlag);
    Put32(out, frames);
    Put32(out, 0);
    Put32(out, 1);
    Put32(out, suggested);
    Put32(out, uint32_t(w));
    Put32(out, uint32_t(h));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    PutId(out, "LIST");
    Put32(out, 4 + 64 + 48);
    PutId(out, "strl");
    PutId(out, "strh");
    Put32(out, 56);
    PutId(out, "vids");
    Put32(out, FMjpeg ? AviHandlerMjpeg : AviHandlerUncompressed);
    Put32(out, 0); // flags
    Put16(out, 0); // priority
    Put16(out, 0); // language
    Put32(out, 0); // initial frames
    Put32(out, FSetup.scale);
    Put32(out, FSetup.rate);
    Put32(out, 0); // start
    Put32(out, frames);
    Put32(out, suggested);
    Put32(out, FSetup.options.dwQuality);
    Put32(out, 0); // sample size
    Put16(out, 0);
    Put16(out, 0);
    // The frame rectangle has 16-bit fields; MaxFrameSide keeps both sides within them.
    Put16(out, uint32_t(w));
    Put16(out, uint32_t(h));
    PutId(out, "strf");
    Put32(out, 40);
    Put32(out, 40);
    Put32(out, uint32_t(w));
    // A positive height declares the rows bottom-up, as writeFrame stores them.
    Put32(out, uint32_t(h));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, FMjpeg ? AviHandlerMjpeg : 0);
    Put32(out, uint32_t(frameBytes));
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    PutId(out, "LIST");
    Put32(out, uint32_t(moviEnd - MoviFourCCAt));
    PutId(out, "movi");
    return FFile->seek(0) && FFile->write(reinterpret_cast<const char*>(out.data()), qint64(out.size())) == qint64(out.size());
}

uint32_t TAviWriter::writeFrame(const uint8_t* rows, int64_t stride)
{
    if (!FFile || FFailed)
        return AVIERR_BADHANDLE;
    const int32_t w = FSetup.width;
    const int32_t h = FSetup.height;
    std::vector<uint8_t> chunk;
    const char* id = "00db";
    if (FMjpeg) {
        id = "00dc";
        std::string error;
        // The options count quality to 10000, the coder gets 1 to 100: 0 stands for 7500 and so
        // 75, while 50 would divide to 0 and is raised to 1.
        const uint32_t quality = FSetup.options.dwQuality == 0 ? 7500 : FSetup.options.dwQuality;
        if (!jpegcodec::Encode(w, h, [&](int32_t y) { return rows + (h - 1 - y) * stride; },
                               int32_t(std::clamp<uint32_t>(quality / 100, 1, 100)), false, chunk, error)) {
            FFailed = true;
            return AVIERR_CANTCOMPRESS;
        }
    } else {
        const int64_t outStride = Stride(w, 24);
        chunk.resize(size_t(outStride * h));
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(chunk.data() + y * outStride, rows + y * stride, size_t(int64_t{w} * 3));
    }
    const int64_t at = FFile->pos();
    // Leaves room for the index, 16 bytes for each frame including this one, so that offsets and
    // sizes still fit 32 bits at close. The margin below 2^32 takes the index's own 8-byte head
    // and a pad byte.
    if (at + 8 + int64_t(chunk.size()) + 16 * (int64_t(FIndex.size()) + 1) > int64_t{0xFFFFFFF0}) {
        FFailed = true;
        return AVIERR_FILEWRITE;
    }
    std::vector<uint8_t> head;
    PutId(head, id);
    // The size is stored before the pad byte is added, because the pad does not belong to the
    // data. The index entry takes it back from the head for the same reason.
    Put32(head, uint32_t(chunk.size()));
    if (chunk.size() % 2 != 0)
        chunk.push_back(0);
    if (FFile->write(reinterpret_cast<const char*>(head.data()), 8) != 8
        || FFile->write(reinterpret_cast<const char*>(chunk.data()), qint64(chunk.size())) != qint64(chunk.size())) {
        FFailed = true;
        return AVIERR_FILEWRITE;
    }
    const uint32_t size = U32(head.data() + 4);
    const bool keyFrame = IsKeyFrame(FSetup.options, uint32_t(FIndex.size()));
    // Offsets count from the "movi" code, not from the file start: the first frame lies at 224 and
    // is entered as 224 - 220 = 4.
    FIndex.push_back(TIndexEntry{uint32_t(at - MoviFourCCAt), size, keyFrame});
    FMaxChunk = std::max(FMaxChunk, size);
    return AVIERR_OK;
}

uint32_t TAviWriter::close()
{
    if (!FFile)
        return AVIERR_BADHANDLE;
    if (FFailed) {
        cancel();
        return AVIERR_FILEWRITE;
    }
    std::vector<uint8_t> index;
    PutId(index, "idx1");
    Put32(index, uint32_t(FIndex.size() * 16));
    for (const TIndexEntry& e : FIndex) {
        PutId(index, FMjpeg ? "00dc" : "00db");
        Put32(index, e.keyFrame ? KeyFrameFlag : 0);
        Put32(index, e.offset);
        Put32(index, e.size);
    }
    // Taken before the index is written, since idx1 follows the movi list and must not count
    // towards its size.
    const int64_t moviEnd = FFile->pos();
    bool ok = FFile->write(reinterpret_cast<const char*>(index.data()), qint64(index.size())) == qint64(index.size());
    const int64_t fileSize = FFile->pos();
    // The buffered tail is flushed and checked here: closing may not report
    // a failed final flush.
    ok = ok && writeHeaders(fileSize, moviEnd) && FFile->flush();
    if (ok) {
        FFile->close();
        ok = FFile->error() == QFileDevice::NoError;
    }
    if (!ok) {
        cancel();
        return AVIERR_FILEWRITE;
    }
    FFile.reset();
    return AVIERR_OK;
}

// Does nothing without a file, so it can be called at any time, also after a successful close.
// FIndex is kept until the next create, and framesWritten with it.
void TAviWriter::cancel()
{
    if (FFile) {
        // Closing flushes what is buffered, which may fail: the file goes all the same.
        FFile->close();
        QFile::remove(FFile->fileName());
        FFile.reset();
    }
}

} // namespace avi
