#pragma once

// FLIC animations: the 128-byte file header, the chunk records and the FLC
// writer. A file holds frame chunks with sub-chunks for a 256-entry colour
// table and 8-bit pixels. The first frame is stored whole (colour table and
// byte runs), every later one as the change from its predecessor, and a
// closing ring frame leads from the last frame back to the first so that
// players can loop. All fields are little-endian; chunk sizes include their
// own header.

#include <QString>

#include <cstdint>
#include <vector>

#include "core/buffered_file.h"
#include "base/types.h"

class TFrame;
class TFrameContainer;

constexpr uint16_t FlicTypeFli = 0xAF11;
constexpr uint16_t FlicTypeFlc = 0xAF12;
constexpr uint16_t FlicFrameChunkType = 0xF1FA;

enum TFlicSubChunkType : uint16_t {
    fctColor256 = 4,
    fctDeltaFlc = 7,
    fctColor64 = 11,
    fctDeltaFli = 12,
    fctBlack = 13,
    fctByteRun = 15,
    fctFliCopy = 16
};

constexpr int32_t FlicFileHeaderSize = 128;
constexpr int32_t FlicChunkHeaderSize = 6;
constexpr int32_t FlicFrameHeaderSize = 16;
constexpr int32_t FlicMaxFrames = 9999;

struct TChunkHeader
{
    uint32_t size = 0;
    uint16_t type_ = 0;
};

struct TFileHeader
{
    TChunkHeader chunkHeader;
    uint16_t frames = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t depth = 0;
    uint16_t flags = 0;
    uint32_t delayMs = 0;
    uint16_t reserved1 = 0;
    uint32_t created = 0;
    uint32_t creator = 0;
    uint32_t updated = 0;
    uint32_t updater = 0;
    uint16_t aspectDx = 0;
    uint16_t aspectDy = 0;
    uint16_t extFlags = 0;
    uint16_t keyFrames = 0;
    uint16_t totalFrames = 0;
    uint32_t reqMemory = 0;
    uint16_t maxRegions = 0;
    uint16_t transpNum = 0;
    uint8_t reserved2[24] = {};
    uint32_t oframe1 = 0;
    uint32_t oframe2 = 0;
    uint8_t reserved3[40] = {};

    void toBytes(uint8_t* bytes) const;
    static TFileHeader fromBytes(const uint8_t* bytes);
};

// Writes frames of one plane as an FLC file. Each frame chunk is assembled
// in memory, its sizes patched there, and written with one call.
class TFLIC
{
public:
    // Widest row the writer handles, plus the zero byte that pads odd widths.
    static constexpr int32_t RowBufferSize = 64001;

    TFLIC();
    ~TFLIC();
    TFLIC(const TFLIC&) = delete;
    TFLIC& operator=(const TFLIC&) = delete;

    // Frames first..last of the container, the area left, top .. right,
    // bottom (inclusive) of each; delays are indexed by frame number. Returns
    // an error text, empty on success.
    QString SaveFrames(const QString& fileName, const TFrameContainer& frames, const TDelays& delays,
                       int32_t firstFrame, int32_t lastFrame, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);

    // Appends a colour chunk holding the entries of the frame's table whose
    // red, green or blue differ from previous. Returns the chunk size, 0 when
    // nothing differs (nothing appended).
    static int32_t writePaletteDelta(std::vector<uint8_t>& out, const TRGBTable8& previous, const TFrame& frame);

    // One row as byte-run packets behind a packet-count byte; returns the
    // bytes written to out (at most 2 x width + 1).
    static int32_t encodeByteRunRow(const uint8_t* row, int32_t width, uint8_t* out);
    // The word-delta line of a row that differs from prev: for an odd width
    // whose last pixel changed the last-byte word first, then the
    // packet-count word and the packets of the whole words. Packets never
    // reach past the row. Both rows need two readable bytes after width, 0 in
    // both. Returns the bytes written (at most 3 x width + 8).
    static int32_t encodeWordDeltaRow(const uint8_t* prev, const uint8_t* cur, int32_t width, uint8_t* out);

private:
    QString writeFrames(const TFrameContainer& frames, const TDelays& delays, int32_t first, int32_t count,
                        int32_t left, int32_t top);
    bool writeBytes(const std::vector<uint8_t>& bytes);
    void appendFirstFrame(const TFrame& frame, uint16_t delay, int32_t left, int32_t top,
                          std::vector<uint8_t>& out);
    // False when no pixel of the area differs.
    bool appendWordDelta(const TFrame& prev, const TFrame& cur, int32_t left, int32_t top,
                         std::vector<uint8_t>& out);
    bool rowsDiffer(const TFrame& prev, const TFrame& cur, int32_t left, int32_t top, int32_t row);

    TFile ZFile;
    uint16_t FNumFrames = 0;
    uint8_t FHeader[FlicFileHeaderSize] = {};
    uint16_t FWidth = 0;
    uint16_t FHeight = 0;
    std::vector<uint8_t> FBuffer;  // row of the first frame
    std::vector<uint8_t> FBuffera; // row of the previous frame
    std::vector<uint8_t> FBufferb; // row of the current frame
    std::vector<uint8_t> FSBuffer; // one encoded row
};
