#pragma once

// RIFF AVI 1.0 files of one video stream, read and written without any
// system video service. Reading takes uncompressed frames of 8 (with a
// colour table), 16 (5-5-5), 24 and 32 bits, stored bottom-up or top-down
// (negative height), and Motion-JPEG frames; every frame comes out as a
// bottom-up frame of 8, 16 or 24 bits with rows padded to 4 bytes. Writing
// makes 24-bit uncompressed or Motion-JPEG frames and an idx1 index.
//
// Every written frame is coded on its own, so any frame could start
// playback. The key-frame interval of Motion-JPEG options (dwKeyFrameEvery
// above 1) marks only every so many frames as key frames in the index, which
// is where players seek to; uncompressed frames are all key frames.
//
// Operations answer 0 or one of the AVIERR codes below; AviErrorTextId names
// the text of a code. Every size and offset read from a file is checked.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/avi_compress_options.h"

namespace avi {

constexpr uint32_t AVIERR_OK = 0;
constexpr uint32_t AVIERR_UNSUPPORTED = 0x80044065;
constexpr uint32_t AVIERR_BADFORMAT = 0x80044066;
constexpr uint32_t AVIERR_MEMORY = 0x80044067;
constexpr uint32_t AVIERR_INTERNAL = 0x80044068;
constexpr uint32_t AVIERR_BADFLAGS = 0x80044069;
constexpr uint32_t AVIERR_BADPARAM = 0x8004406A;
constexpr uint32_t AVIERR_BADSIZE = 0x8004406B;
constexpr uint32_t AVIERR_BADHANDLE = 0x8004406C;
constexpr uint32_t AVIERR_FILEREAD = 0x8004406D;
constexpr uint32_t AVIERR_FILEWRITE = 0x8004406E;
constexpr uint32_t AVIERR_FILEOPEN = 0x8004406F;
constexpr uint32_t AVIERR_COMPRESSOR = 0x80044070;
constexpr uint32_t AVIERR_NOCOMPRESSOR = 0x80044071;
constexpr uint32_t AVIERR_READONLY = 0x80044072;
constexpr uint32_t AVIERR_NODATA = 0x80044073;
constexpr uint32_t AVIERR_BUFFERTOOSMALL = 0x80044074;
constexpr uint32_t AVIERR_CANTCOMPRESS = 0x80044075;
constexpr uint32_t AVIERR_USERABORT = 0x800440C6;
constexpr uint32_t AVIERR_ERROR = 0x800440C7;

// The text key of a code: empty for 0, "STRING_CONST.100D".."101F" for the
// codes above, "STRING_CONST.101F" for any other.
QString AviErrorTextId(uint32_t code);

// Frames larger than this on either side are refused.
constexpr int32_t MaxFrameSide = 32000;

struct TAviFileInfo
{
    int32_t width = 0;
    int32_t height = 0; // positive
    uint32_t scale = 0;
    uint32_t rate = 0;
    uint32_t length = 0; // frames of the video stream, as its header counts them
};

// One decoded frame: bottom-up rows of `stride` bytes.
struct TAviFrame
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;     // 8, 16 (5-5-5) or 24
    uint32_t colorsUsed = 0;  // 8 bits: entries of the table (0 = 256)
    std::vector<uint8_t> palette; // 8 bits: blue, green, red, reserved per entry
    int64_t stride = 0;
    std::vector<uint8_t> rows;
};

class TAviReader
{
public:
    TAviReader();
    ~TAviReader();

    // Reads the headers and the frame list: AVIERR_FILEOPEN when the file
    // cannot be read, AVIERR_BADFORMAT for a file that is not an AVI,
    // AVIERR_NODATA without a video stream, AVIERR_UNSUPPORTED for a coding
    // this reader does not decode (info() is still filled).
    uint32_t open(const QString& fileName);
    const TAviFileInfo& info() const { return FInfo; }
    // The stream's stored bit count and compression.
    int32_t storedBitCount() const { return FBitCount; }
    uint32_t storedCompression() const { return FCompression; }
    // Frame index (0-based, below info().length): AVIERR_NODATA when the file
    // holds no whole chunk for it (a file cut short), AVIERR_BADFORMAT when
    // its data cannot be decoded. An empty chunk repeats the frame before it.
    uint32_t getFrame(int32_t index, TAviFrame& frame);

private:
    uint32_t parse();
    uint32_t decode(int64_t offset, int64_t size, TAviFrame& frame);

    QFile FFile;
    const uint8_t* FData = nullptr;
    int64_t FSize = 0;
    QByteArray FCopy; // when the file cannot be mapped
    TAviFileInfo FInfo;
    int32_t FBitCount = 0;
    uint32_t FCompression = 0;
    bool FTopDown = false;
    uint32_t FColorsUsed = 0;
    std::vector<uint8_t> FPalette;
    // Offset and size of each frame chunk's data, in stream order.
    std::vector<std::pair<int64_t, int64_t>> FChunks;
};

struct TAviStreamSetup
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t scale = 1;
    uint32_t rate = 1;
    TAviCompressOptions options; // fccHandler "MJPG" for Motion-JPEG, else uncompressed
};

// Whether frame `index` (0-based) of a stream written with these options is
// a key frame.
bool IsKeyFrame(const TAviCompressOptions& options, uint32_t index);

class TAviWriter
{
public:
    TAviWriter();
    ~TAviWriter();

    // Creates the new file, which must not exist yet: the caller writes into
    // a temporary file of its own and puts it in place after close.
    uint32_t create(const QString& fileName, const TAviStreamSetup& setup);
    // One frame of 24-bit bottom-up rows of `stride` bytes.
    uint32_t writeFrame(const uint8_t* rows, int64_t stride);
    // Writes the index and the headers and closes the file; a failed write
    // removes it.
    uint32_t close();
    // Removes the file being written.
    void cancel();
    uint32_t framesWritten() const { return uint32_t(FIndex.size()); }

private:
    struct TIndexEntry
    {
        uint32_t offset;
        uint32_t size;
        bool keyFrame;
    };
    // The headers up to the movi list with the sizes of the file so far.
    bool writeHeaders(int64_t fileSize, int64_t moviEnd);

    std::unique_ptr<QFile> FFile;
    TAviStreamSetup FSetup;
    bool FMjpeg = false;
    bool FFailed = false;
    int64_t FMoviStart = 0; // position of the "movi" four-character code
    uint32_t FMaxChunk = 0;
    std::vector<TIndexEntry> FIndex;
    std::vector<uint8_t> FRow;
};

} // namespace avi
