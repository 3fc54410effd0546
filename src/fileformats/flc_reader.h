#pragma once

// Reads FLI and FLC animations into the frames of one plane. The FLC
// accessor drives it: readFlcHeader for the file information, readFlcFrames
// for the pixels, colour tables and delays. Errors are returned as texts;
// frames read before an error keep what was decoded.

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/buffered_file.h"
#include "base/types.h"
#include "fileformats/flc_codec.h"

class TFrame;
class TFrameContainer;

// Told of the frames read so far and the frames asked for; false stops.
using TFrameReadObserver = std::function<bool(int32_t read, int32_t count)>;

class TFlcReader
{
public:
    // Longest row the frames can take; a packet's bytes beyond it are dropped.
    static constexpr int32_t RowBufferSize = 32000;

    TFlcReader();
    TFlcReader(const TFlcReader&) = delete;
    TFlcReader& operator=(const TFlcReader&) = delete;

    // Opens the file and reads its header: frame count (at most 9999), width
    // and height. The file stays open for readFlcFrames.
    QString readFlcHeader(const QString& fileName);
    // Reads the header of the chunk at the file position. Returns where it
    // starts, or the file size when no whole header with a size is there, so
    // that a seek to position + size ends a scan.
    int32_t readFlcChunkHeader(uint32_t& size, uint16_t& type);
    // count frames into container frames firstIndex, firstIndex + 1, ...;
    // each frame's delay goes to the same index of delays.
    QString readFlcFrames(const QString& fileName, int32_t firstIndex, int32_t count, TFrameContainer& container,
                          TDelays& delays, int32_t x0, int32_t y0);
    // Frames firstIndex + 1 .. lastFrameSetInFull() of the latest
    // readFlcFrames took every pixel of the frame before them (as each frame
    // after the first does before its chunks), whatever they held before.
    int32_t lastFrameSetInFull() const { return FLastFrameSetInFull; }
    // Told after each frame readFlcFrames read, with the frames read and
    // asked for; answering false stops the reading there, with no error.
    void setOnFrameRead(TFrameReadObserver observer) { FOnFrameRead = std::move(observer); }

    const TFileHeader& fileHeader() const { return FFileHeader; }
    int32_t frameCount() const { return FFrameCount; }
    int32_t width() const { return FWidth; }
    int32_t height() const { return FHeight; }
    void close() { ZFile.close(); }

    // Stores a byte into the word-delta row buffer when the position is in it.
    void putWordDeltaByte(int64_t position, uint8_t value);

private:
    QString readFlcFrame(TFrameContainer& container, int32_t index, int32_t x0, int32_t y0, uint16_t& delay);
    QString decodeColorChunk(TFrame& frame, uint16_t chunkType);
    QString decodeCopyChunk(TFrame& frame, int32_t x0, int32_t y0);
    QString decodeByteRunChunk(TFrame& frame, int32_t x0, int32_t y0);
    QString decodeLineDeltaChunk(TFrame& frame, int32_t x0, int32_t y0);
    QString decodeWordDeltaChunk(TFrame& frame, int32_t x0, int32_t y0);

    bool readBytes(void* buffer, int32_t count);
    bool readByte(uint8_t& value) { return readBytes(&value, 1); }
    bool readWord(uint16_t& value);
    // Row buffer <-> frame row y0 + row, only where the frame has the pixels.
    void loadRow(const TFrame& frame, int32_t x0, int32_t y0, int64_t row);
    void storeRow(TFrame& frame, int32_t x0, int32_t y0, int64_t row);
    void put(int64_t position, uint8_t value) { putWordDeltaByte(position, value); }

    TFile ZFile;
    // Set when a read wanted more bytes than the file had left.
    bool FReadPastEnd = false;
    int32_t FLastFrameSetInFull = 0;
    TFrameReadObserver FOnFrameRead;
    TFileHeader FFileHeader;
    int32_t FFrameCount = 0;
    int32_t FWidth = 0;
    int32_t FHeight = 0;
    std::vector<uint8_t> FRow;
};
