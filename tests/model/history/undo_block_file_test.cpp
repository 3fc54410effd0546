/*
 * Checks the block format that TCompressedFileWriter produces and TCompressedFileReader takes in,
 * through memory buffers and through real temporary files. Bytes given to the writer wait until a
 * block is full, or until the writer is flushed or destroyed; the reader joins the blocks again,
 * so read sizes need not match write sizes. The block walker decodes headers without the reader,
 * so the layout is checked independently of it. Damaged and shortened input goes to a fresh
 * reader, whose error text shows which check refused it.
 */
#include "model/history/undo_block_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <random>
#include <vector>

#include "core/text_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The tests tell one kind of refusal from another by comparing these texts, so they must match the
// reader's messages character for character.
const QString UnexpectedEof = QStringLiteral("Could not read File Data (unexpected EOF).");
const QString TypeMismatch = QStringLiteral("Decompressing Data Type Mismatch.");
const QString DecompressionFailed = QStringLiteral("Decompressing Data failed.");

// The same seed gives the same bytes on each run, because the standard fixes the output of
// mt19937. The cast keeps the low eight bits of a draw.
Bytes Noise(size_t count, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

// Flat areas with some noise, like indexed pixels.
Bytes PixelLike(size_t count)
{
    // In each stretch of 4000 bytes the last 1000 are noise: index 3500 gives 3 % 4 == 3, so it is
    // random, while index 5000 gives 5 % 4 == 1 and the flat value 5000 / 5000 = 1. A request of
    // up to 3000 bytes is therefore zeros throughout.
    Bytes bytes(count);
    std::mt19937 random(11);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = (i / 1000) % 4 == 3 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / 5000);
    return bytes;
}

int32_t Int32At(const QByteArray& data, qsizetype offset)
{
    // Reads four bytes, lowest first: 40 42 0F 00 gives 0x000F4240, which is 1000000. The cast to
    // uint8_t comes before the widening, since a signed char above 0x7F would otherwise spread its
    // sign bit over the higher bytes.
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(static_cast<uint8_t>(data[offset + i])) << (8 * i);
    return static_cast<int32_t>(bits);
}

QByteArray Int32Bytes(int32_t value)
{
    // The reverse of Int32At. Shifting the unsigned value keeps negative input well defined, so -1
    // becomes four FF bytes.
    QByteArray bytes(4, 0);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}

// What a block header says, without the payload. Kind 1 marks a packed block, whose header holds a
// second length; the walker treats other kinds as stored bytes.
struct BlockInfo
{
    int kind;
    int32_t rawLength;
};

// Walks the block headers of a data file.
std::vector<BlockInfo> Blocks(const QByteArray& data)
{
    std::vector<BlockInfo> blocks;
    qsizetype pos = 0;
    while (pos < data.size()) {
        const int kind = static_cast<uint8_t>(data[pos]);
        const int32_t raw = Int32At(data, pos + 1);
        blocks.push_back({kind, raw});
        // A packed header takes 9 bytes: the kind, the raw length at offset 1 and the packed
        // length at offset 5. A stored block has no packed length, so its payload starts at offset
        // 5 and is as long as the raw length. Lengths are taken as they stand, so pass whole
        // blocks as the writer left them.
        pos += kind == 1 ? 9 + Int32At(data, pos + 5) : 5 + raw;
    }
    return blocks;
}

QByteArray WriteToBuffer(const Bytes& data, int32_t blockSize)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    {
        // The inner scope must end before the buffer is read: destroying the writer puts out the
        // last, partly filled block.
        TCompressedFileWriter writer(blockSize);
        writer.attachStream(&buffer);
        EXPECT_TRUE(writer.write(data.data(), static_cast<int32_t>(data.size())));
    }
    return buffer.data();
}

// Reads `size` bytes of `stored` with a fresh reader; answers the error text
// (empty on success) and the bytes in `out`.
QString ReadFromBytes(const QByteArray& stored, int32_t blockSize, int32_t size, Bytes& out)
{
    QByteArray copy = stored;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TCompressedFileReader reader(blockSize);
    reader.attachStream(&buffer, true);
    // Sized and zeroed before the read, so a refused read still leaves a vector of the requested
    // length, not the bytes of an earlier call.
    out.assign(static_cast<size_t>(size), 0);
    if (reader.read(out.data(), size))
        return {};
    return reader.getLatestErrorMessage();
}

class UndoBlockFileTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/x5-no-language/")); }
    static void TearDownTestSuite() { TearDownTextResources(); }
};

TEST_F(UndoBlockFileTest, WriterCutsTheStreamIntoBlocksAndReaderJoinsThem)
{
    const Bytes data = PixelLike(2500000);
    const QByteArray stored = WriteToBuffer(data, PixelUndoBlockSize);

    const std::vector<BlockInfo> blocks = Blocks(stored);
    // The 2500000 bytes fill two blocks of 1000000; the remaining 500000 are written when the
    // writer is destroyed.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].rawLength, 1000000);
    EXPECT_EQ(blocks[1].rawLength, 1000000);
    EXPECT_EQ(blocks[2].rawLength, 500000);
    for (const BlockInfo& block : blocks)
        EXPECT_EQ(block.kind, 1);
    EXPECT_LT(stored.size(), 2500000);

    // Read back in uneven pieces that cross block boundaries.
    QByteArray copy = stored;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TCompressedFileReader reader(PixelUndoBlockSize);
    reader.attachStream(&buffer, true);
    Bytes back(data.size());
    size_t pos = 0;
    // The first two pieces end at 999999, so the piece of 3 takes the last byte of block one and
    // two bytes of block two. The large piece then ends at 2234569, inside block three, and leaves
    // 265431 bytes for the final read.
    for (size_t piece : {1u, 999998u, 3u, 1234567u}) {
        ASSERT_TRUE(reader.read(back.data() + pos, static_cast<int32_t>(piece)));
        pos += piece;
    }
    ASSERT_TRUE(reader.read(back.data() + pos, static_cast<int32_t>(data.size() - pos)));
    EXPECT_EQ(back, data);
    // Nothing follows the last block.
    uint8_t extra = 0;
    EXPECT_FALSE(reader.read(&extra, 1));
    EXPECT_EQ(reader.getLatestErrorMessage(), UnexpectedEof);
}

TEST_F(UndoBlockFileTest, IncompressibleDataStillRoundTripsAsPackedBlocks)
{
    const Bytes data = Noise(300000, 5);
    const QByteArray stored = WriteToBuffer(data, TileMapUndoBlockSize);
    const std::vector<BlockInfo> blocks = Blocks(stored);
    // Three blocks out of 300000 bytes hold only while TileMapUndoBlockSize is from 100000 to
    // 149999; changing that constant means changing these counts.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[2].rawLength, 300000 - 2 * TileMapUndoBlockSize);
    // A literal token covers at most 127 bytes, so noise grows a little when packed, and the block
    // headers add to that. Callers can't assume the file is smaller than its data.
    EXPECT_GT(stored.size(), 300000);

    Bytes back;
    EXPECT_EQ(ReadFromBytes(stored, TileMapUndoBlockSize, 300000, back), QString());
    EXPECT_EQ(back, data);
}

TEST_F(UndoBlockFileTest, FlushWithoutWaitingBytesWritesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    TCompressedFileWriter writer(100);
    writer.attachStream(&buffer);
    // An empty flush must not leave a header for a block of length zero. The null pointer is
    // accepted here because the length is 0.
    EXPECT_TRUE(writer.flush());
    EXPECT_TRUE(writer.write(nullptr, 0));
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(buffer.size(), 0);

    // Exactly one full block is written at once; the next flush adds nothing.
    const Bytes data(100, 3);
    EXPECT_TRUE(writer.write(data.data(), 100));
    const qint64 size = buffer.size();
    // A 9-byte header and one run token with its value: 100 equal bytes pack to 0x80 + 100 = 0xE4
    // followed by 3.
    EXPECT_EQ(size, 9 + 2);
    EXPECT_TRUE(writer.flush());
    EXPECT_EQ(buffer.size(), size);
}

TEST_F(UndoBlockFileTest, MissingStreamIsReported)
{
    const QString notOpened = GetText(QStringLiteral("STRING_CONST.general.error.fileNotOpened"));
    TCompressedFileWriter writer(100);
    const uint8_t byte = 1;
    // One byte does not fill the 100-byte block, so the refusal has to come from write itself and
    // not from a later attempt to put the block out.
    EXPECT_FALSE(writer.write(&byte, 1));
    EXPECT_EQ(writer.getLatestErrorMessage(), notOpened);
    EXPECT_FALSE(writer.seek(0));
    EXPECT_EQ(writer.getPosition(), 0);

    TCompressedFileReader reader(100);
    uint8_t out = 0;
    EXPECT_FALSE(reader.read(&out, 1));
    EXPECT_EQ(reader.getLatestErrorMessage(), notOpened);
    EXPECT_FALSE(reader.seek(0));
}

TEST_F(UndoBlockFileTest, StepsAppendToOneFileAndReadFromTheirPositions)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("ts_undo_1.$$$"));
    const Bytes first = PixelLike(1500000);
    const Bytes second = Noise(70000, 8);

    int64_t firstPosition = 0;
    int64_t secondPosition = 0;
    {
        TCompressedFileWriter writer(PixelUndoBlockSize);
        ASSERT_TRUE(writer.openFile(fileName, true));
        firstPosition = writer.getPosition();
        ASSERT_TRUE(writer.write(first.data(), static_cast<int32_t>(first.size())));
    }
    // Measured after the first writer is gone, because its last 500000 bytes reach the file when
    // it is destroyed.
    const qint64 firstFileSize = QFileInfo(fileName).size();
    {
        TCompressedFileWriter writer(PixelUndoBlockSize);
        ASSERT_TRUE(writer.openFile(fileName, false));
        // Moving to the end comes before asking for the position, so the remembered value is where
        // the next block header starts. A reader has to seek to such a block start, since it takes
        // the next bytes as a header.
        ASSERT_TRUE(writer.seekToEnd());
        secondPosition = writer.getPosition();
        ASSERT_TRUE(writer.write(second.data(), static_cast<int32_t>(second.size())));
        ASSERT_TRUE(writer.flush());
    }
    EXPECT_EQ(firstPosition, 0);
    EXPECT_EQ(secondPosition, firstFileSize);

    TCompressedFileReader reader(PixelUndoBlockSize);
    ASSERT_TRUE(reader.openFile(fileName));
    ASSERT_TRUE(reader.seek(secondPosition));
    Bytes back(second.size());
    ASSERT_TRUE(reader.read(back.data(), static_cast<int32_t>(back.size())));
    EXPECT_EQ(back, second);

    // The first step is read after the second was appended, which shows that appending left the
    // earlier blocks as they were.
    TCompressedFileReader firstReader(PixelUndoBlockSize);
    ASSERT_TRUE(firstReader.openFile(fileName));
    ASSERT_TRUE(firstReader.seek(firstPosition));
    Bytes firstBack(first.size());
    ASSERT_TRUE(firstReader.read(firstBack.data(), static_cast<int32_t>(firstBack.size())));
    EXPECT_EQ(firstBack, first);
}

TEST_F(UndoBlockFileTest, OpeningFailuresGiveTheSystemText)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no-folder/ts_undo_2.$$$"));
    TCompressedFileWriter writer(100);
    EXPECT_FALSE(writer.openFile(missing, true));
    EXPECT_FALSE(writer.getLatestErrorMessage().isEmpty());
    // Without erase the file must already exist.
    EXPECT_FALSE(writer.openFile(dir.filePath(QStringLiteral("absent.$$$")), false));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("absent.$$$"))));

    TCompressedFileReader reader(100);
    EXPECT_FALSE(reader.openFile(missing));
    EXPECT_FALSE(reader.getLatestErrorMessage().isEmpty());
}

TEST_F(UndoBlockFileTest, OpenFileDropsWaitingBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.$$$"));
    const QString b = dir.filePath(QStringLiteral("b.$$$"));
    {
        TCompressedFileWriter writer(1000);
        ASSERT_TRUE(writer.openFile(a, true));
        const Bytes data(10, 1);
        ASSERT_TRUE(writer.write(data.data(), 10));
        // The ten bytes are still waiting in a block of 1000 when the second file is opened. They
        // go neither to the old file nor to the new one, so a caller who wants to keep them must
        // flush before opening another file.
        ASSERT_TRUE(writer.openFile(b, true));
    }
    EXPECT_EQ(QFileInfo(a).size(), 0);
    EXPECT_EQ(QFileInfo(b).size(), 0);
}

TEST_F(UndoBlockFileTest, SkipPassesOverBlocks)
{
    Bytes data = Noise(200010, 21);
    const QByteArray stored = WriteToBuffer(data, 70000);
    QByteArray copy = stored;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    TCompressedFileReader reader(70000);
    reader.attachStream(&buffer, true);
    // Skip counts raw bytes, not stored ones. The blocks hold 70000, 70000 and 60010 bytes, so
    // 200000 ends 60000 bytes into the third and leaves exactly the ten that are read next.
    ASSERT_TRUE(reader.skip(200000));
    Bytes tail(10);
    ASSERT_TRUE(reader.read(tail.data(), 10));
    EXPECT_EQ(tail, Bytes(data.end() - 10, data.end()));
    EXPECT_FALSE(reader.skip(1));
    EXPECT_EQ(reader.getLatestErrorMessage(), UnexpectedEof);
}

TEST_F(UndoBlockFileTest, TruncatedFileIsRefusedAtEveryCut)
{
    // One packed block followed by one stored block (kind 0, as a writer
    // without memory for packing leaves it).
    const Bytes packedPart = PixelLike(3000);
    // These 3000 bytes are zeros, which pack to 23 runs of 127 and one of 79. That is 48 bytes, or
    // 57 with the header, so the fixed cuts up to 10 fall inside the first block.
    QByteArray stored = WriteToBuffer(packedPart, 5000);
    const qsizetype packedBlockSize = stored.size();
    stored.append(char(0));
    stored.append(Int32Bytes(4));
    stored.append("WXYZ", 4);

    Bytes back;
    // The uncut file must read well first; otherwise the refusals below would prove nothing about
    // the cuts.
    ASSERT_EQ(ReadFromBytes(stored, 5000, 3004, back), QString());
    EXPECT_EQ(std::string(back.end() - 4, back.end()), "WXYZ");

    const qsizetype cuts[] = {0, 1, 4, 5, 8, 9, 10, packedBlockSize - 1, packedBlockSize + 3,
                              packedBlockSize + 5, packedBlockSize + 8};
    for (qsizetype cut : cuts) {
        // A cut past the first block leaves its 3000 bytes readable, so those cases ask for 3004
        // to make the reader enter the damaged second block.
        const int32_t wanted = cut < packedBlockSize ? 3000 : 3004;
        EXPECT_EQ(ReadFromBytes(stored.left(cut), 5000, wanted, back), UnexpectedEof) << cut;
    }
}

TEST_F(UndoBlockFileTest, DamagedHeadersAreRefusedBeforeUse)
{
    const Bytes data = PixelLike(4000);
    const QByteArray stored = WriteToBuffer(data, 4000);
    Bytes back;

    // A reader with a smaller block size meets a larger raw length.
    EXPECT_EQ(ReadFromBytes(stored, 3999, 4000, back), TypeMismatch);

    QByteArray negative = stored;
    // The raw length follows the kind byte, at offset 1. A negative value would pass a check
    // against the block size alone, so it needs refusing on its own.
    negative.replace(1, 4, Int32Bytes(-1));
    EXPECT_EQ(ReadFromBytes(negative, 4000, 4000, back), TypeMismatch);

    // A packed length far beyond anything the raw length allows is not
    // allocated and read.
    QByteArray hugePacked = stored;
    // Offset 5 holds the packed length. The raw length before it is still valid, which is why the
    // expected error changes from a type mismatch to a failed decompression.
    hugePacked.replace(5, 4, Int32Bytes(2000000000));
    EXPECT_EQ(ReadFromBytes(hugePacked, 4000, 4000, back), DecompressionFailed);
    QByteArray zeroPacked = stored;
    zeroPacked.replace(5, 4, Int32Bytes(0));
    EXPECT_EQ(ReadFromBytes(zeroPacked, 4000, 4000, back), DecompressionFailed);

    // Packed bytes that unpack to fewer bytes than the block claims.
    QByteArray shortBlock;
    shortBlock.append(char(1));
    shortBlock.append(Int32Bytes(100));
    shortBlock.append(Int32Bytes(2));
    // 0x8A is a run of 0x8A - 0x80 = 10 bytes, far short of the 100 that the header claims.
    shortBlock.append("\x8A\x05", 2);
    EXPECT_EQ(ReadFromBytes(shortBlock, 4000, 100, back), DecompressionFailed);
    // ... or to nothing at all.
    QByteArray emptyBlock = shortBlock;
    // The payload starts at offset 9, after the kind and two lengths. 0x80 is a run of length
    // zero, so unpacking yields no bytes.
    emptyBlock.replace(9, 2, QByteArray("\x80\x05", 2));
    EXPECT_EQ(ReadFromBytes(emptyBlock, 4000, 100, back), DecompressionFailed);
}

TEST_F(UndoBlockFileTest, AnyKindOtherThanPackedIsStored)
{
    QByteArray stored;
    // Kind 7 is read like kind 0: one length, then that many plain bytes.
    stored.append(char(7));
    stored.append(Int32Bytes(3));
    stored.append("abc", 3);
    Bytes back;
    ASSERT_EQ(ReadFromBytes(stored, 10, 3, back), QString());
    EXPECT_EQ(back, (Bytes{'a', 'b', 'c'}));
}

} // namespace
