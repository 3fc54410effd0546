/*
 * Writes small chunk files with the creator classes, reads them back with the reader classes, and
 * compares both with bytes built by hand. A chunk is a four-byte name, a little-endian 32-bit
 * length that counts these eight header bytes too, and the payload. The writing tests check the
 * raw bytes on disk, while the reading tests start from bytes laid out by the helpers, so neither
 * side is tested through the other. Each test works in its own temporary folder.
 */
#include "projectio/chunk_file_creator.h"
#include "projectio/chunk_file_error.h"
#include "projectio/chunk_file_reader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "core/text_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives no bytes, the same answer as an empty file, so a comparison
// with expected bytes fails rather than stops the test.
Bytes ReadAll(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper: the calling test
// records the failure but runs on.
void WriteAll(const QString& fileName, const Bytes& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// Each byte is i * 7 + seed modulo 256, so neighbouring bytes differ and a shifted or shortened
// copy shows. Sequence(14, 200) starts 200, 207 and wraps to 0 at index 8, as 8 * 7 + 200 = 256.
Bytes Sequence(size_t count, uint8_t seed)
{
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + seed);
    return bytes;
}

// Header of a chunk as it lies in the file.
Bytes Header(const char* name, int32_t length)
{
    // The unsigned copy gives negative lengths a defined bit pattern to shift: -5 becomes
    // 0xFFFFFFFB and lies in the file as FB FF FF FF. The low byte goes first, so 300009 (0x493E9)
    // gives E9 93 04 00.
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

class ChunkFileTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, not before each. The error text test compares
    // with fixed English texts, so these must not depend on the machine's language.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/cf-no-language/")); }

    // Only joins the names; the file need not exist, which the tests of missing files rely on.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Files in the folder other than the ones the test made itself.
    QStringList leftOvers() const { return QDir(dir.path()).entryList(QDir::Files); }

    // A new fixture object is made for each test, so the folder starts empty and is removed with
    // its content when the test ends.
    QTemporaryDir dir;
};

TEST_F(ChunkFileTest, WritesNameLengthWithHeaderAndPayloadLittleEndian)
{
    const QString file = path("a.chk");
    const Bytes payload = {1, 2, 3};
    TChunkFileCreator writer;
    ASSERT_FALSE(writer.openFile(file).failed());

    TMemoryBasedChunkCreator first;
    first.setDataPointer(payload.data(), 3);
    ASSERT_FALSE(writer.writeChunk("ABCD", first).failed());
    // A creator that was given no data is a valid chunk with an empty payload: the header alone,
    // length 8.
    TMemoryBasedChunkCreator empty;
    ASSERT_FALSE(writer.writeChunk("EMPT", empty).failed());
    // 8 + 3 bytes for the first chunk and 8 for the second.
    EXPECT_EQ(writer.getCurrentPosition(), 19);
    ASSERT_FALSE(writer.closeFile().failed());

    EXPECT_EQ(ReadAll(file), Concat({Header("ABCD", 11), payload, Header("EMPT", 8)}));
    // writeChunk() leaves the chunk's start and full length in the creator, where they can still
    // be asked for after the file is closed.
    EXPECT_EQ(first.getPosition(), 0);
    EXPECT_EQ(first.getLength(), 11);
    EXPECT_EQ(empty.getPosition(), 11);
    EXPECT_EQ(empty.getLength(), 8);
    EXPECT_EQ(writer.getCurrentPosition(), -1);
    // Whatever the writer used while the file was open, closing leaves just the finished file in
    // the folder.
    EXPECT_EQ(leftOvers(), QStringList{QStringLiteral("a.chk")});
}

TEST_F(ChunkFileTest, HeaderBlockThenFileContentAndLongPayloadsStream)
{
    const QString source = path("source.bin");
    const Bytes fileContent = Sequence(100, 3);
    WriteAll(source, fileContent);
    const Bytes header = Sequence(14, 200);
    const Bytes big = Sequence(300001, 1); // more than two copy buffers

    const QString file = path("b.chk");
    TChunkFileCreator writer;
    ASSERT_FALSE(writer.openFile(file).failed());
    TMemoryBasedChunkCreator bigChunk;
    bigChunk.setDataPointer(big.data(), static_cast<int32_t>(big.size()));
    ASSERT_FALSE(writer.writeChunk("BIG_", bigChunk).failed());
    TFileBasedChunkCreator fromFile;
    // The header block goes between the chunk header and the content of the file, and counts
    // towards the length: 8 + 14 + 100 = 122.
    fromFile.setHeaderDataPointer(header.data(), 14);
    fromFile.setFile(source);
    ASSERT_FALSE(writer.writeChunk("FILE", fromFile).failed());
    ASSERT_FALSE(writer.closeFile().failed());

    EXPECT_EQ(bigChunk.getLength(), 300009);
    // The second chunk starts where the first one ends, after 8 + 300001 bytes.
    EXPECT_EQ(fromFile.getPosition(), 300009);
    EXPECT_EQ(fromFile.getLength(), 122);
    EXPECT_EQ(ReadAll(file), Concat({Header("BIG_", 300009), big, Header("FILE", 122), header, fileContent}));
}

// A name has to be exactly four bytes long; one too short, one too long and an empty one are
// tried.
TEST_F(ChunkFileTest, WrongChunkNameIsRefusedBeforeAnythingIsWritten)
{
    const QString file = path("c.chk");
    TChunkFileCreator writer;
    ASSERT_FALSE(writer.openFile(file).failed());
    TMemoryBasedChunkCreator chunk;
    ASSERT_FALSE(writer.writeChunk("GOOD", chunk).failed());
    for (const QByteArray& name : {QByteArray("ABC"), QByteArray("ABCDE"), QByteArray()}) {
        const TChunkFileError error = writer.writeChunk(name, chunk);
        EXPECT_EQ(error.code, ECF_WRONG_CHUNK_NAME);
        EXPECT_EQ(error.additionalInfo, QString::fromLatin1(name));
        // Still the end of the GOOD chunk: not even a part of the refused header reached the file.
        EXPECT_EQ(writer.getCurrentPosition(), 8);
    }
    ASSERT_FALSE(writer.closeFile().failed());
    // A refused name does not spoil the file. Closing still succeeds and delivers the chunks
    // written before it.
    EXPECT_EQ(ReadAll(file), Header("GOOD", 8));
}

TEST_F(ChunkFileTest, ClosedWriterAndReaderAnswerNotOpened)
{
    TChunkFileCreator writer;
    TMemoryBasedChunkCreator chunk;
    EXPECT_EQ(writer.writeChunk("ABCD", chunk).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(writer.setCurrentPosition(0).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(writer.getCurrentPosition(), -1);
    // Closing what was never opened is no error, for the writer as for the reader below.
    EXPECT_FALSE(writer.closeFile().failed());

    TChunkFileReader reader;
    QByteArray name;
    int32_t length = 0;
    uint8_t byte = 0;
    EXPECT_EQ(reader.getChunkName(name).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(reader.peekChunkName(name).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(reader.getChunkLength(length).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(reader.getData(&byte, 1).code, ECF_FILE_NOT_OPENED);
    EXPECT_EQ(reader.setCurrentPosition(0).code, ECF_FILE_NOT_OPENED);
    // Without an open file the position is -1, which no open file can have, but the size is 0.
    EXPECT_EQ(reader.getCurrentPosition(), -1);
    EXPECT_EQ(reader.getFileSize(), 0);
    EXPECT_FALSE(reader.closeFile().failed());
}

TEST_F(ChunkFileTest, OpenFailuresNameTheFile)
{
    const QString missingFolder = path("missing/x.chk");
    TChunkFileCreator writer;
    const TChunkFileError writeError = writer.openFile(missingFolder);
    EXPECT_EQ(writeError.code, ECF_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(writeError.additionalInfo, missingFolder);

    TChunkFileReader reader;
    const TChunkFileError readError = reader.openFile(path("none.chk"));
    EXPECT_EQ(readError.code, ECF_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(readError.additionalInfo, path("none.chk"));
    // A failed open leaves the reader in the closed state.
    EXPECT_EQ(reader.getCurrentPosition(), -1);
}

// The new content must not show under the file's name before a close that follows successful
// writes. Until then, and after a failed write, the old bytes stay.
TEST_F(ChunkFileTest, ExistingFileIsReplacedOnlyByACompleteFile)
{
    const QString file = path("user.chk");
    const Bytes old = {9, 9, 9};
    WriteAll(file, old);

    // Payload from a file that is not there: the write fails half-way.
    TChunkFileCreator writer;
    ASSERT_FALSE(writer.openFile(file).failed());
    TFileBasedChunkCreator missing;
    missing.setFile(path("gone.bin"));
    const TChunkFileError error = writer.writeChunk("FILE", missing);
    EXPECT_EQ(error.code, ECF_COULD_NOT_OPEN_FILE);
    EXPECT_EQ(error.additionalInfo, path("gone.bin"));
    EXPECT_EQ(ReadAll(file), old);
    // The result is not looked at here; what counts is that closing after a failed write neither
    // replaces the old file nor leaves another one behind.
    writer.closeFile();
    EXPECT_EQ(ReadAll(file), old);
    EXPECT_EQ(leftOvers(), QStringList{QStringLiteral("user.chk")});

    {
        // The inner scope ends this writer's life without a call of closeFile(), so the destructor
        // has to put the new file in place.
        TChunkFileCreator replacing;
        ASSERT_FALSE(replacing.openFile(file).failed());
        TMemoryBasedChunkCreator chunk;
        ASSERT_FALSE(replacing.writeChunk("NEW_", chunk).failed());
        EXPECT_EQ(ReadAll(file), old); // still the old one until closed
    } // the destructor closes
    EXPECT_EQ(ReadAll(file), Header("NEW_", 8));
}

TEST_F(ChunkFileTest, ErrorTextsWithAndWithoutInfo)
{
    struct Case {
        TChunkFileErrorCode code;
        const char* text;
    };
    const Case cases[] = {
        {ECF_FILE_NOT_OPENED, "File is not opened for reading."},
        {ECF_COULD_NOT_OPEN_FILE, "The File could not be opened."},
        {ECF_COULD_NOT_READ_FILE, "Could not read File."},
        {ECF_COULD_NOT_WRITE_FILE, "Could not write File."},
        {ECF_WRONG_CHUNK_NAME, "Wrong chunk name used within File structure."},
        {ECF_FAILED, "Operation failed."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetChunkFileErrorText({c.code, QString()}), QString::fromLatin1(c.text));
        EXPECT_EQ(GetChunkFileErrorText({c.code, QStringLiteral("/a/b.chk")}),
                  QString::fromLatin1(c.text) + QStringLiteral(" (/a/b.chk)"));
    }
    // No error gives no text, even when additional info is set.
    EXPECT_EQ(GetChunkFileErrorText({ECF_NONE, QStringLiteral("ignored")}), QString());
}

TEST_F(ChunkFileTest, ReaderNamesLengthsPeekAndEndOfFile)
{
    const QString file = path("r.chk");
    // 10 + 8 = 18 bytes: the first chunk has a payload of two bytes, the second has none.
    WriteAll(file, Concat({Header("ONE_", 10), {0xAA, 0xBB}, Header("TWO_", 8)}));
    TChunkFileReader reader;
    ASSERT_FALSE(reader.openFile(file).failed());
    EXPECT_EQ(reader.getFileSize(), 18);

    QByteArray name;
    ASSERT_FALSE(reader.peekChunkName(name).failed());
    EXPECT_EQ(name, "ONE_");
    // Peeking gives the name but leaves the position, so the getChunkName() below reads the same
    // four bytes again.
    EXPECT_EQ(reader.getCurrentPosition(), 0);
    ASSERT_FALSE(reader.getChunkName(name).failed());
    EXPECT_EQ(name, "ONE_");
    EXPECT_EQ(reader.getCurrentPosition(), 4);
    int32_t length = 0;
    ASSERT_FALSE(reader.getChunkLength(length).failed());
    EXPECT_EQ(length, 10);

    // Reading past the end is no error and leaves the missing bytes alone.
    ASSERT_FALSE(reader.setCurrentPosition(17).failed());
    // The ones are markers. Just one byte is left at position 17, the high byte of the length 8,
    // which is 0; the other two elements must keep their 1.
    uint8_t bytes[3] = {1, 1, 1};
    ASSERT_FALSE(reader.getData(bytes, 3).failed());
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(reader.getCurrentPosition(), 18);
    ASSERT_FALSE(reader.getChunkName(name).failed());
    // At the end of the file the name comes back empty without an error, which is how a caller can
    // tell that no chunk follows.
    EXPECT_TRUE(name.isEmpty());
    EXPECT_EQ(reader.getCurrentPosition(), 18);
}

TEST_F(ChunkFileTest, ChunkReaderWalksChunksAndStoresTheUnreadRest)
{
    const QString file = path("s.chk");
    const Bytes payload = Sequence(50, 5);
    // The lengths include the header: 8 + 50 = 58 and 8 + 22 = 30, so the second chunk starts at
    // 58 and the file ends at 88.
    WriteAll(file, Concat({Header("DATA", 58), payload, Header("BRCN", 30), Sequence(22, 9)}));
    TChunkFileReader reader;
    ASSERT_FALSE(reader.openFile(file).failed());

    TFileBasedChunkReader chunk;
    // Takes the chunk at the reader's current position and reads its header, so the reader must
    // stand at the start of a chunk.
    ASSERT_FALSE(chunk.initialize(reader).failed());
    EXPECT_EQ(chunk.getName(), "DATA");
    EXPECT_EQ(chunk.getLength(), 58);
    EXPECT_EQ(chunk.getPosition(), 0);
    ASSERT_FALSE(chunk.store(path("whole.bin")).failed());
    EXPECT_EQ(ReadAll(path("whole.bin")), payload);
    // store() leaves the reader at the end of the chunk, which is where the next initialize() has
    // to begin.
    EXPECT_EQ(reader.getCurrentPosition(), 58);

    // The same view again, with a 14-byte header block read by the caller.
    ASSERT_FALSE(chunk.initialize(reader).failed());
    EXPECT_EQ(chunk.getPosition(), 58);
    uint8_t header[14];
    ASSERT_FALSE(chunk.getData(header, 14).failed());
    ASSERT_FALSE(chunk.store(path("rest.bin")).failed());
    const Bytes all = Sequence(22, 9);
    // store() copies from where the reader stands, not from the start of the payload: after 14 of
    // the 22 bytes were read, the last 8 remain.
    EXPECT_EQ(ReadAll(path("rest.bin")), Bytes(all.begin() + 14, all.end()));
    EXPECT_EQ(reader.getCurrentPosition(), reader.getFileSize());
}

// The plain reader takes a short read as no error, but initialize() must refuse a header that is
// incomplete, a length below 8 and a length that reaches past the end of the file. CUT_ claims 100
// bytes where the file has 28.
TEST_F(ChunkFileTest, DamagedChunkHeadersAreReadErrors)
{
    struct Case {
        const char* what;
        Bytes content;
    };
    const Case cases[] = {
        {"length 0 would never advance", Concat({Header("ZERO", 0), Sequence(8, 1)})},
        {"length below the header", Concat({Header("SHRT", 7), Sequence(8, 1)})},
        {"negative length", Concat({Header("NEGA", -5), Sequence(8, 1)})},
        {"payload cut off", Concat({Header("CUT_", 100), Sequence(20, 1)})},
        {"length field cut off", {'H', 'A', 'L', 'F', 9, 0}},
        {"name cut off", {'N', 'A'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name serves every case; WriteAll() truncates it, so no bytes of a longer
        // earlier case are left behind a shorter one.
        const QString file = path("damaged.chk");
        WriteAll(file, c.content);
        TChunkFileReader reader;
        ASSERT_FALSE(reader.openFile(file).failed());
        TFileBasedChunkReader chunk;
        const TChunkFileError error = chunk.initialize(reader);
        EXPECT_EQ(error.code, ECF_COULD_NOT_READ_FILE);
        EXPECT_EQ(error.additionalInfo, file);
    }
}

} // namespace
