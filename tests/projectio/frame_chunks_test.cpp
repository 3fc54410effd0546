/*
 * Checks the byte layout that frame and tile map chunks have on disk, and how their readers cope
 * with foreign or damaged data. Some tests write through a chunk writer and compare the raw file;
 * others put a file together by hand from Header and Concat and hand it to the reader. A chunk is
 * a name, a length that counts its own 8 header bytes, and a run-length packed payload; a frame
 * chunk is followed by its colour table in a second chunk. The readers start behind the chunk
 * name, so getChunkName has to be called first.
 */
#include "projectio/frame_chunks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <vector>

#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/tilemap/tile_map.h"
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_reader.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives the same empty result as an empty one.
Bytes ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// The ASSERT ends only this helper, not the test that called it. The file is closed on return, so
// a reader opened afterwards finds all the bytes.
void WriteAll(const QString& fileName, const Bytes& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The length goes low byte first and is stored exactly as given, so tests can also state
// impossible ones: 1032 becomes 08 04 00 00, and -1 becomes FF FF FF FF. The unsigned copy keeps
// the shifts well defined for negative lengths.
Bytes Header(const char* name, int32_t length)
{
    const auto l = static_cast<uint32_t>(length);
    return {uint8_t(name[0]), uint8_t(name[1]), uint8_t(name[2]), uint8_t(name[3]),
            uint8_t(l),       uint8_t(l >> 8),  uint8_t(l >> 16), uint8_t(l >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Covers 256 entries of 4 bytes, so comparisons include the fourth byte of each entry as well as
// the three colours.
Bytes TableBytes(const TFrame& frame)
{
    const auto* p = reinterpret_cast<const uint8_t*>(frame.getRgbTablePtr()->data());
    return Bytes(p, p + 1024);
}

// A table whose every byte, the fourth of each entry too, tells its place.
TRGBTable8 CountingTable(uint8_t seed)
{
    TRGBTable8 table;
    for (int i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{uint8_t(i + seed), uint8_t(i * 3), uint8_t(255 - i), uint8_t(i ^ seed)};
    return table;
}

// Makes the frame one row high, so the packed stream follows the given pixels directly with no row
// change to think about.
void SetRow(TFrame& frame, const Bytes& pixels)
{
    ASSERT_TRUE(frame.resize(static_cast<int32_t>(pixels.size()), 1));
    for (size_t i = 0; i < pixels.size(); ++i)
        frame.setPixel(static_cast<int32_t>(i), 0, pixels[i]);
}

// Reads the first row only, which is the whole picture for frames built by SetRow.
Bytes Row(const TFrame& frame)
{
    Bytes pixels(static_cast<size_t>(frame.width()));
    frame.getPixels(0, 0, pixels.data(), frame.width());
    return pixels;
}

class FrameChunksTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, because the error tests compare against the
    // literal message texts.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/fc-no-language/")); }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Returns the error text of WriteFrameChunk, empty on success. The writer is closed before the
    // return so that the tests can read the complete file. EXPECT is used because ASSERT does not
    // compile in a function that returns a value.
    QString writeFrame(const QString& file, const QByteArray& name, const TFrame& frame)
    {
        TChunkFileCreator writer;
        EXPECT_FALSE(writer.openFile(file).failed());
        const QString text = WriteFrameChunk(writer, name, frame);
        writer.closeFile();
        return text;
    }

    // Reads the first chunk name as the swap file does, then the frame.
    QString readFrame(const QString& file, TFrame& frame)
    {
        TChunkFileReader reader;
        EXPECT_FALSE(reader.openFile(file).failed());
        QByteArray name;
        EXPECT_FALSE(reader.getChunkName(name).failed());
        return ReadFrameChunk(reader, frame);
    }

    QTemporaryDir dir;
};

TEST_F(FrameChunksTest, FrameChunkBytesThenColourTable)
{
    TFrame frame;
    SetRow(frame, {5, 5, 5, 5});
    frame.setPalette(CountingTable(7), fpsOverrideBackup);
    const QString file = path("f.chk");
    ASSERT_EQ(writeFrame(file, "CFRM", frame), QString());

    // The four equal pixels pack into two bytes, 0x84 (repeat flag 0x80 plus count 4) and the
    // value 5, so the frame chunk is 8 + 2 = 10 bytes long. The table chunk is 8 + 1024 = 1032.
    EXPECT_EQ(ReadAll(file), Concat({Header("CFRM", 10), {0x84, 0x05}, Header("RGB8", 1032), TableBytes(frame)}));
}

TEST_F(FrameChunksTest, PayloadsArePackedReproducibly)
{
    Bytes run300(300, 4);
    Bytes distinct200(200);
    for (size_t i = 0; i < distinct200.size(); ++i)
        distinct200[i] = static_cast<uint8_t>(i);
    Bytes literal127(distinct200.begin(), distinct200.begin() + 127);
    Bytes literal73(distinct200.begin() + 127, distinct200.end());

    struct Case {
        const char* what;
        Bytes pixels;
        Bytes packed;
    };
    // A control byte with the high bit set repeats the next byte; without it, that many literal
    // bytes follow. Both counts stop at 127, so 300 equal pixels become 127 + 127 + 46 (0x80 + 46
    // = 0xAE) and 200 distinct ones become 127 + 73. Two equal bytes are already enough to end a
    // literal and start a repeat.
    const Case cases[] = {
        {"literal", {1, 2, 3}, {0x03, 1, 2, 3}},
        {"a pair ends the literal", {1, 2, 2}, {0x01, 1, 0x82, 2}},
        {"long run", run300, {0xFF, 4, 0xFF, 4, 0xAE, 4}},
        {"long literal", distinct200, Concat({{127}, literal127, {73}, literal73})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFrame frame;
        SetRow(frame, c.pixels);
        const QString file = path("p.chk");
        ASSERT_EQ(writeFrame(file, "AFRM", frame), QString());
        const Bytes all = ReadAll(file);
        const auto packedSize = static_cast<int32_t>(c.packed.size());
        // The 1032 bytes are the colour table chunk, which is written here although the test sets
        // no palette.
        ASSERT_EQ(all.size(), c.packed.size() + 8 + 1032);
        EXPECT_EQ(Bytes(all.begin(), all.begin() + 8), Header("AFRM", packedSize + 8));
        EXPECT_EQ(Bytes(all.begin() + 8, all.begin() + 8 + packedSize), c.packed);

        TFrame back;
        // 0xEE occurs in none of the cases, so a pixel the reader failed to write would show up in
        // the comparison.
        SetRow(back, Bytes(c.pixels.size(), 0xEE));
        ASSERT_EQ(readFrame(file, back), QString());
        EXPECT_EQ(Row(back), c.pixels);
    }
}

TEST_F(FrameChunksTest, RoundTripRestoresPixelsAndWholeColourTable)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(37, 23));
    // Mixes long repeats with short literals. Row 1, for example, is thirty 1s, then 30 to 34
    // where x / 5 is 6, then two more 1s. Products above 255 wrap in the cast.
    for (int32_t y = 0; y < 23; ++y)
        for (int32_t x = 0; x < 37; ++x)
            frame.setPixel(x, y, static_cast<uint8_t>((x / 5 + y * y) % 7 == 0 ? x * y : y));
    frame.setPalette(CountingTable(3), fpsOverrideBackup);
    const QString file = path("rt.chk");
    ASSERT_EQ(writeFrame(file, "CFRM", frame), QString());

    TFrame back;
    ASSERT_TRUE(back.resize(37, 23));
    ASSERT_EQ(readFrame(file, back), QString());
    // Compares 37 * 23 = 851 bytes in one stretch, which relies on the rows lying in memory
    // without gaps between them.
    EXPECT_EQ(std::memcmp(back.picture().getPointer(0), frame.picture().getPointer(0), 37 * 23), 0);
    EXPECT_EQ(TableBytes(back), TableBytes(frame));
}

TEST_F(FrameChunksTest, FrameOfAnotherSizeTakesOnlyWhatFits)
{
    TFrame frame;
    SetRow(frame, {1, 2, 3, 4});
    const QString file = path("size.chk");
    ASSERT_EQ(writeFrame(file, "CFRM", frame), QString());

    // The chunk does not store the picture's size, so a mismatch is no error: pixels beyond the
    // stream keep their old value, and stream bytes beyond the picture are dropped.
    TFrame larger;
    SetRow(larger, {9, 9, 9, 9, 9, 9});
    ASSERT_EQ(readFrame(file, larger), QString());
    EXPECT_EQ(Row(larger), (Bytes{1, 2, 3, 4, 9, 9}));

    TFrame smaller;
    SetRow(smaller, {9, 9});
    ASSERT_EQ(readFrame(file, smaller), QString());
    EXPECT_EQ(Row(smaller), (Bytes{1, 2}));
}

TEST_F(FrameChunksTest, ColourTableIsReadOnlyFromAWholeRgb8Chunk)
{
    const TRGBTable8 kept = CountingTable(50);
    // 1028 bytes fill up the chunk of length 1036 in the first case, so only its length differs
    // from a proper table, not the amount of data present.
    Bytes table(1028, 0x11);
    struct Case {
        const char* what;
        Bytes after;
        QString error;
    };
    const QString readError = QStringLiteral("Could not read File. (%1)").arg(path("t.chk"));
    // What follows the frame is optional, so a chunk of another name or length, or the end of the
    // file, is passed over without an error. Once the header matches a whole table, however,
    // missing bytes are a read error.
    const Case cases[] = {
        {"other length", Concat({Header("RGB8", 1036), table}), QString()},
        {"other name", Concat({Header("RGBX", 1032), table}), QString()},
        {"nothing follows", {}, QString()},
        {"table cut off", Concat({Header("RGB8", 1032), Bytes(100, 0x11)}), readError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path("t.chk"), Concat({Header("CFRM", 10), {0x82, 6}, c.after}));
        TFrame frame;
        SetRow(frame, {0, 0});
        frame.setPalette(kept, fpsOverrideBackup);
        EXPECT_EQ(readFrame(path("t.chk"), frame), c.error);
        // The pixels are taken over even when the table then fails to load, while the old table
        // stays complete: a cut-off table must not be applied in part.
        EXPECT_EQ(Row(frame), (Bytes{6, 6}));
        EXPECT_EQ(std::memcmp(frame.getRgbTablePtr()->data(), kept.data(), 1024), 0);
    }
}

TEST_F(FrameChunksTest, ReaderIsLeftAtTheChunkAfterTheFrameAndItsColourTable)
{
    // A frame chunk, what follows it, then a second frame chunk that a
    // caller's loop must still find.
    const Bytes second = Concat({Header("AFRM", 10), {0x82, 4}});
    struct Case {
        const char* what;
        Bytes after;
        size_t consumed; // bytes of `after` that belong to the first frame
    };
    // A chunk that is not a whole table consumes nothing, although the reader has to look at its
    // header to find that out; it must go back to the start of that chunk.
    const Case cases[] = {
        {"another frame chunk", {}, 0},
        {"a colour table of another length", Concat({Header("RGB8", 12), {1, 2, 3, 4}}), 0},
        {"a whole colour table", Concat({Header("RGB8", 1032), Bytes(1024, 0x11)}), 1032},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path("two.chk");
        WriteAll(file, Concat({Header("CFRM", 10), {0x82, 6}, c.after, second}));
        TChunkFileReader reader;
        ASSERT_FALSE(reader.openFile(file).failed());
        QByteArray name;
        ASSERT_FALSE(reader.getChunkName(name).failed());
        TFrame first;
        SetRow(first, {0, 0});
        ASSERT_EQ(ReadFrameChunk(reader, first), QString());
        // The first frame chunk takes 10 bytes, so the position is 10 when nothing more was
        // consumed, or 10 + 1032 = 1042 after a whole table.
        EXPECT_EQ(reader.getCurrentPosition(), int64_t(10 + c.consumed));
        ASSERT_FALSE(reader.getChunkName(name).failed());
        if (c.consumed == 0 && !c.after.empty()) {
            EXPECT_EQ(name, QByteArray("RGB8"));
            int32_t length = 0;
            ASSERT_FALSE(reader.getChunkLength(length).failed());
            // Name and length are already read, so 8 of the chunk's bytes are behind the reader.
            // From position 18 the skip is 12 - 8 = 4, which lands on the second frame at 22.
            ASSERT_FALSE(reader.setCurrentPosition(reader.getCurrentPosition() + length - 8).failed());
            ASSERT_FALSE(reader.getChunkName(name).failed());
        }
        EXPECT_EQ(name, QByteArray("AFRM"));
        TFrame alpha;
        SetRow(alpha, {0, 0});
        ASSERT_EQ(ReadFrameChunk(reader, alpha), QString());
        EXPECT_EQ(Row(alpha), (Bytes{4, 4}));
        EXPECT_EQ(reader.getBytesLeft(), 0);
    }
}

TEST_F(FrameChunksTest, DamagedFrameChunkGivesReadErrorAndKeepsThePixels)
{
    const QString file = path("bad.chk");
    const QString readError = QStringLiteral("Could not read File. (%1)").arg(file);
    // The remaining cases are a length smaller than the header itself, a negative length, and a
    // file that ends after the first byte of the length field.
    const Bytes cases[] = {
        Concat({Header("CFRM", 0x7FFFFFFF), {0x84, 5}}), // would ask for 2 GiB
        Concat({Header("CFRM", 4), {0x84, 5}}),
        Concat({Header("CFRM", -1), {0x84, 5}}),
        {'C', 'F', 'R', 'M', 10},
    };
    for (const Bytes& content : cases) {
        WriteAll(file, content);
        TFrame frame;
        SetRow(frame, {7, 7, 7, 7});
        EXPECT_EQ(readFrame(file, frame), readError);
        // Unpacking the payload would have produced 5s, so the 7s show that the length is checked
        // before any pixel is touched.
        EXPECT_EQ(Row(frame), (Bytes{7, 7, 7, 7}));
    }
}

TEST_F(FrameChunksTest, FrameWithoutPixelsWritesNothing)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(0, 0));
    const QString file = path("empty.chk");
    // The refusal comes before the chunk header is written, so no chunk without a payload is left
    // in the file.
    EXPECT_EQ(writeFrame(file, "CFRM", frame), QStringLiteral("Not enough Memory available!"));
    EXPECT_TRUE(ReadAll(file).empty());
}

TEST_F(FrameChunksTest, ChunkLayerErrorsComeBackAsTexts)
{
    TFrame frame;
    TChunkFileCreator closed;
    EXPECT_EQ(WriteFrameChunk(closed, "CFRM", frame), QStringLiteral("File is not opened for reading."));
    TChunkFileReader notOpen;
    EXPECT_EQ(ReadFrameChunk(notOpen, frame), QStringLiteral("File is not opened for reading."));

    TChunkFileCreator writer;
    ASSERT_FALSE(writer.openFile(path("n.chk")).failed());
    // Chunk names are exactly four bytes long; the refused name is quoted in the message.
    EXPECT_EQ(WriteFrameChunk(writer, "CFRMX", frame),
              QStringLiteral("Wrong chunk name used within File structure. (CFRMX)"));
}

TEST_F(FrameChunksTest, TileMapRoundTripAndZeroMap)
{
    TTileMap map;
    ASSERT_TRUE(map.resize(5, 3));
    // The three cells cover each mirror flag alone and both together, as well as the highest
    // 16-bit index.
    map.setTile(0, 0, 0x1234, TTileOrientation{true, false});
    map.setTile(4, 2, 0xFFFF, TTileOrientation{false, true});
    map.setTile(2, 1, 7, TTileOrientation{true, true});
    const QString file = path("m.chk");
    {
        TChunkFileCreator writer;
        ASSERT_FALSE(writer.openFile(file).failed());
        ASSERT_EQ(WriteTileMapChunk(writer, "TMAP", map), QString());
        TTileMap zero;
        ASSERT_TRUE(zero.resize(40, 1)); // 160 zero bytes: repeats of 127 and 33
        ASSERT_EQ(WriteTileMapChunk(writer, "TMAP", zero), QString());
        ASSERT_FALSE(writer.closeFile().failed());
    }
    const Bytes all = ReadAll(file);
    ASSERT_GE(all.size(), 8u);
    // The low length byte alone gives the start of the second chunk, since 15 cells of 4 bytes,
    // mostly zero, pack to far less than 256 bytes.
    const size_t first = all[4];
    EXPECT_EQ(Bytes(all.begin() + first, all.end()), Concat({Header("TMAP", 12), {0xFF, 0, 0xA1, 0}}));

    TChunkFileReader reader;
    ASSERT_FALSE(reader.openFile(file).failed());
    QByteArray name;
    ASSERT_FALSE(reader.getChunkName(name).failed());
    TTileMap back;
    ASSERT_TRUE(back.resize(5, 3));
    // The non-zero fill shows that cells stored as zero are really written by the reader and not
    // just left as they were.
    back.fill(back.getSizeAsRectangle(), 99);
    ASSERT_EQ(ReadTileMapChunk(reader, back), QString());
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(*back.getTile(x, y), *map.getTile(x, y)) << x << "," << y;

    ASSERT_FALSE(reader.getChunkName(name).failed());
    TTileMap zeroBack;
    ASSERT_TRUE(zeroBack.resize(40, 1));
    zeroBack.fill(zeroBack.getSizeAsRectangle(), 5);
    ASSERT_EQ(ReadTileMapChunk(reader, zeroBack), QString());
    for (int32_t x = 0; x < 40; ++x)
        EXPECT_EQ(*zeroBack.getTile(x, 0), TTileReference{}) << x;
    EXPECT_EQ(reader.getCurrentPosition(), reader.getFileSize()); // no colour table after a map
}

TEST_F(FrameChunksTest, TileMapCellsFromAnyBytesAndShortStreams)
{
    // Cell 0: index 0x0102, mirror bytes 2 and 0 from a foreign writer; the
    // stream then ends inside cell 1 after its low index byte.
    const QString file = path("odd.chk");
    WriteAll(file, Concat({Header("TMAP", 14), {0x05, 0x02, 0x01, 0x02, 0x00, 0x09}}));
    TChunkFileReader reader;
    ASSERT_FALSE(reader.openFile(file).failed());
    QByteArray name;
    ASSERT_FALSE(reader.getChunkName(name).failed());
    TTileMap map;
    ASSERT_TRUE(map.resize(3, 1));
    // The fill has a high byte of its own, so the checks can tell which bytes of a cell were
    // replaced. Cell 1 gets only the low byte 0x09 and becomes 0x4409, and cell 2 keeps 0x4400.
    map.fill(map.getSizeAsRectangle(), 0x4400);
    ASSERT_EQ(ReadTileMapChunk(reader, map), QString());
    // Index bytes are stored low byte first, followed by the two mirror bytes. A mirror byte of 2
    // counts as true like any non-zero value.
    EXPECT_EQ(*map.getTile(0, 0), (TTileReference{0x0102, TTileOrientation{true, false}}));
    EXPECT_EQ(*map.getTile(1, 0), (TTileReference{0x4409, TTileOrientation{}}));
    EXPECT_EQ(*map.getTile(2, 0), (TTileReference{0x4400, TTileOrientation{}}));
}

} // namespace
