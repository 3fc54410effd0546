// Chunk files with frame and tile-map chunks, read as the undo history's swap
// file reads them; every frame and map read is written again and must read
// back the same.

#include <QByteArray>

#include <cstring>

#include "fuzz_support.h"
#include "model/image/frame.h"
#include "model/tilemap/tile_map.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_reader.h"
#include "projectio/frame_chunks.h"

namespace {

// The chunks carry no size: the reader holds frames and maps of these.
constexpr int32_t FrameWidth = 61;
constexpr int32_t FrameHeight = 17;
constexpr int32_t MapWidth = 13;
constexpr int32_t MapHeight = 7;
// Bounds the work for one input: after 64 chunks the rest of the file is left unread.
constexpr int32_t MaxChunks = 64;

// Writes the frame as the only chunk of a file of its own and reads it back through a new reader.
// The frame must measure FrameWidth x FrameHeight, because the comparison covers exactly that many
// pixels.
void CheckFrameRoundTrip(const TFrame& frame)
{
    const QString path = FuzzFolder() + QStringLiteral("/frame.chk");
    TChunkFileCreator creator;
    FUZZ_CHECK(!creator.openFile(path).failed());
    FUZZ_CHECK(WriteFrameChunk(creator, QByteArrayLiteral("CFRM"), frame).isEmpty());
    // The file is closed before the reader opens it, so that the reader sees the finished chunk.
    FUZZ_CHECK(!creator.closeFile().failed());

    TChunkFileReader reader;
    FUZZ_CHECK(!reader.openFile(path).failed());
    QByteArray name;
    FUZZ_CHECK(!reader.getChunkName(name).failed() && name == "CFRM");
    TFrame back;
    FUZZ_CHECK(back.resize(FrameWidth, FrameHeight));
    FUZZ_CHECK(ReadFrameChunk(reader, back).isEmpty());
    // The file holds one chunk, so bytes left over would mean that the writer stored more than the
    // reader takes.
    FUZZ_CHECK(reader.getBytesLeft() == 0);
    // Compares 61 x 17 = 1037 bytes in one run, which relies on the rows lying in memory one after
    // another without gaps.
    FUZZ_CHECK(std::memcmp(back.picture().getPointer(0), frame.picture().getPointer(0),
                           size_t(FrameWidth) * FrameHeight) == 0);
    FUZZ_CHECK(std::memcmp(back.getRgbTablePtr()->data(), frame.getRgbTablePtr()->data(), 1024) == 0);
}

// Works like the frame check, but compares tile by tile through the tile's own equality.
void CheckTileMapRoundTrip(const TTileMap& map)
{
    const QString path = FuzzFolder() + QStringLiteral("/map.chk");
    TChunkFileCreator creator;
    FUZZ_CHECK(!creator.openFile(path).failed());
    FUZZ_CHECK(WriteTileMapChunk(creator, QByteArrayLiteral("TMAP"), map).isEmpty());
    FUZZ_CHECK(!creator.closeFile().failed());

    TChunkFileReader reader;
    FUZZ_CHECK(!reader.openFile(path).failed());
    QByteArray name;
    FUZZ_CHECK(!reader.getChunkName(name).failed() && name == "TMAP");
    TTileMap back;
    FUZZ_CHECK(back.resize(MapWidth, MapHeight));
    FUZZ_CHECK(ReadTileMapChunk(reader, back).isEmpty());
    for (int32_t y = 0; y < MapHeight; ++y)
        for (int32_t x = 0; x < MapWidth; ++x)
            FUZZ_CHECK(*back.getTile(x, y) == *map.getTile(x, y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    const QString path = FuzzFile(QStringLiteral("in.chk"), data, size);
    TChunkFileReader reader;
    if (reader.openFile(path).failed())
        return 0;
    TFrame frame;
    TTileMap map;
    // One frame and one map serve all chunks of the input, so each chunk is read over what the
    // previous one left.
    if (!frame.resize(FrameWidth, FrameHeight) || !map.resize(MapWidth, MapHeight))
        return 0;
    for (int32_t chunk = 0; chunk < MaxChunks && reader.getBytesLeft() > 0; ++chunk) {
        QByteArray name;
        if (reader.getChunkName(name).failed())
            break;
        // Both names lead to the same frame reader; the copy is written as CFRM in either case.
        if (name == "CFRM" || name == "AFRM") {
            if (!ReadFrameChunk(reader, frame).isEmpty())
                break;
            CheckFrameRoundTrip(frame);
        } else if (name == "TMAP") {
            if (!ReadTileMapChunk(reader, map).isEmpty())
                break;
            CheckTileMapRoundTrip(map);
        } else {
            // Any other chunk is stepped over by its length.
            int32_t length = 0;
            // The length counts the 8 bytes of name and length already read. Testing for less than
            // 8 first keeps the subtraction from overflowing and the position from moving
            // backwards.
            if (reader.getChunkLength(length).failed() || length < 8 || length - 8 > reader.getBytesLeft())
                break;
            // For a chunk at position 0 with length 20, the reader stands at 8 and moves on by 12,
            // to the start of the next chunk at 20.
            if (reader.setCurrentPosition(reader.getCurrentPosition() + length - 8).failed())
                break;
        }
    }
    return 0;
}
