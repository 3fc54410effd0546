/*
 * Tests the buffered file class against real files in a temporary folder. assignName opens a file
 * for reading, rewrite empties it for writing, and reads and writes report through a count
 * argument how many bytes they moved. Two pieces of state get most of the attention: the
 * end-of-file flag, which reads and seeks change, and the error flag, which is cleared by asking
 * for it. Written content is checked through a separate QFile once the file has been closed.
 */
#include "core/buffered_file.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

class BufferedFileTest : public ::testing::Test
{
protected:
    // The local QFile closes when the function returns, so the content is on disk before a test
    // opens the path.
    QString makeFile(const QByteArray& content, const QString& name = QStringLiteral("data.bin")) const
    {
        const QString fileName = folder.filePath(name);
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return fileName;
    }

    // Opened for reading on a file holding the bytes 0..9.
    std::unique_ptr<TFile> openTenBytes()
    {
        auto file = std::make_unique<TFile>();
        // The explicit length is needed because the first byte is zero, which would otherwise end
        // the string at once.
        file->assignName(makeFile(QByteArray("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10)));
        EXPECT_FALSE(file->hasError());
        return file;
    }

    QTemporaryDir folder;
};

TEST_F(BufferedFileTest, EndOfFileIsSetOnlyByAReadThatFindsNothing)
{
    auto file = openTenBytes();
    std::array<uint8_t, 16> buffer{};
    // Starts at a value no read can return, so the check also shows that the count was written.
    int32_t count = -1;
    file->read(buffer.data(), 10, count);
    EXPECT_EQ(count, 10);
    // Taking exactly the last byte does not set the flag; the file has to be asked for more than
    // it holds.
    EXPECT_FALSE(file->isEndOfFileReached());
    file->read(buffer.data(), 1, count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(file->isEndOfFileReached());
    file->read(buffer.data(), 1, count);
    EXPECT_EQ(count, 0);

    file->seek(0); // inside the buffered block
    EXPECT_FALSE(file->isEndOfFileReached());
    // Overwrites the bytes of the earlier read, so the check of buffer[9] can succeed only if the
    // data is read again.
    buffer.fill(0xFF);
    file->read(buffer.data(), 10, count);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(buffer[9], 9);
    EXPECT_FALSE(file->hasError());
}

TEST_F(BufferedFileTest, ShortReadReturnsWhatIsLeftAndMeetsTheEnd)
{
    auto file = openTenBytes();
    std::array<uint8_t, 16> buffer{};
    int32_t count = 0;
    file->seek(7);
    file->read(buffer.data(), 16, count);
    // From position 7 the bytes 7, 8 and 9 are left. Sixteen were asked for, so the read comes up
    // short and the end is met in the same call.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_TRUE(file->isEndOfFileReached());
}

TEST_F(BufferedFileTest, ZeroByteReadChangesNothing)
{
    auto file = openTenBytes();
    uint8_t byte = 0;
    int32_t count = -1;
    file->read(&byte, 0, count);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(file->isEndOfFileReached());
    EXPECT_EQ(file->getPosition(), 0);
}

TEST_F(BufferedFileTest, EmptyFileSetsEndOfFileOnFirstRead)
{
    TFile file;
    file.assignName(makeFile(QByteArray()));
    uint8_t byte = 0;
    int32_t count = -1;
    file.read(&byte, 1, count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(file.isEndOfFileReached());
    EXPECT_FALSE(file.hasError());
}

TEST_F(BufferedFileTest, SeekingAndJumping)
{
    auto file = openTenBytes();
    std::array<uint8_t, 16> buffer{};
    int32_t count = 0;
    file->read(buffer.data(), 10, count);
    file->read(buffer.data(), 1, count); // sets end of file at position 10
    file->seek(10); // where it stands: not even the flag changes
    EXPECT_TRUE(file->isEndOfFileReached());

    file->seek(0);
    file->read(buffer.data(), 10, count);
    // Jumps are relative: ten bytes were read, so -4 leads to position 6, where the byte is also
    // 6.
    file->jump(-4);
    EXPECT_EQ(file->getPosition(), 6);
    file->read(buffer.data(), 1, count);
    EXPECT_EQ(buffer[0], 6);

    file->seek(50);
    // Position 50 lies beyond the ten bytes, and the flag is set by the seek itself before any
    // read.
    EXPECT_TRUE(file->isEndOfFileReached());
    file->read(buffer.data(), 1, count);
    EXPECT_EQ(count, 0);
}

TEST_F(BufferedFileTest, ReadsAcrossBufferBlocks)
{
    // The content is 100 bytes longer than the read buffer, and the read starts 100 bytes before
    // the boundary, so its 200 bytes come half from each block.
    QByteArray content(TFile::ReadBufferSize + 100, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    TFile file;
    file.assignName(makeFile(content));
    std::vector<uint8_t> buffer(200);
    int32_t count = 0;
    file.seek(TFile::ReadBufferSize - 100);
    file.read(buffer.data(), 200, count);
    ASSERT_EQ(count, 200);
    EXPECT_EQ(std::memcmp(buffer.data(), content.constData() + TFile::ReadBufferSize - 100, 200), 0);
    EXPECT_EQ(file.getPosition(), TFile::ReadBufferSize + 100);
}

TEST_F(BufferedFileTest, MissingFileReportsErrorOnce)
{
    TFile file;
    file.assignName(folder.filePath("missing.bin"));
    EXPECT_TRUE(file.hasError());
    // Asking clears the error, so a caller gets one chance to see it and must keep the answer if
    // it is needed later.
    EXPECT_FALSE(file.hasError());
    uint8_t byte = 0;
    int32_t count = -1;
    file.read(&byte, 1, count);
    EXPECT_EQ(count, 0);
    // The failed read raises the error anew after it had been cleared.
    EXPECT_TRUE(file.hasError());
    EXPECT_EQ(file.size(), -1);
}

TEST_F(BufferedFileTest, ErrorStateBelongsToEachFile)
{
    TFile broken;
    broken.assignName(folder.filePath("missing.bin"));
    auto good = openTenBytes();
    std::array<uint8_t, 4> buffer{};
    int32_t count = 0;
    good->read(buffer.data(), 4, count);
    EXPECT_FALSE(good->hasError());
    // The error from opening is still pending, although another file has been opened and read
    // successfully in between.
    EXPECT_TRUE(broken.hasError());
}

TEST_F(BufferedFileTest, SizeFollowsWritesAndRewrite)
{
    const QString fileName = makeFile(QByteArray(100, 'x'));
    TFile file;
    file.assignName(fileName);
    EXPECT_EQ(file.size(), 100);
    file.rewrite();
    EXPECT_FALSE(file.hasError());
    // The old 100 bytes are gone as soon as rewrite returns, before anything is written.
    EXPECT_EQ(file.size(), 0);
    int32_t written = 0;
    file.write("abcdef", 6, written);
    EXPECT_EQ(written, 6);
    EXPECT_EQ(file.size(), 6);
    file.close();
    QFile check(fileName);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("abcdef"));
}

TEST_F(BufferedFileTest, WritingAClosedFileFails)
{
    // No name is assigned, so there is nothing to write to: the count drops to 0 and the position
    // reads -1.
    TFile file;
    int32_t written = -1;
    file.write("abc", 3, written);
    EXPECT_EQ(written, 0);
    EXPECT_TRUE(file.hasError());
    EXPECT_EQ(file.getPosition(), -1);
}

TEST_F(BufferedFileTest, WritesStreamsInPieces)
{
    // Just over 5 MiB, so the length is not a round size. The pattern repeats every 251 bytes,
    // which does not line up with power-of-two pieces, so a piece written twice or out of order
    // would show.
    QByteArray content(5 * 1024 * 1024 + 3, '\0');
    for (int i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i % 251);
    QBuffer stream(&content);
    ASSERT_TRUE(stream.open(QIODevice::ReadOnly));
    stream.seek(1000); // written from its start regardless
    const QString fileName = folder.filePath("out.bin");
    TFile file;
    file.assignName(fileName);
    file.rewrite();
    EXPECT_TRUE(file.write(stream));
    EXPECT_EQ(file.size(), content.size());
    file.close();
    QFile check(fileName);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of data.
    EXPECT_TRUE(check.readAll() == content);

    QByteArray nothing;
    QBuffer empty(&nothing);
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    TFile other;
    other.assignName(folder.filePath("empty.bin"));
    other.rewrite();
    // An empty stream counts as success and leaves an empty file.
    EXPECT_TRUE(other.write(empty));
    EXPECT_EQ(other.size(), 0);
}

TEST_F(BufferedFileTest, EraseDeletesTheAssignedFile)
{
    const QString fileName = makeFile("x");
    TFile file;
    file.assignName(fileName);
    file.close();
    // Closing keeps the assigned name, which erase needs to find the file.
    file.erase();
    EXPECT_FALSE(QFile::exists(fileName));
    file.erase(); // a second time is no error
}

} // namespace
