/*
 * Tests the FLC and FLI codec from both sides: the row and palette encoders byte by byte, whole
 * files written and read back, files decoded by ffmpeg and Pillow, and hand-built or damaged files
 * given to the reader. A round trip builds frames with Animation, writes them through save into
 * the fixture's temporary folder, loads them with ReadAll and compares them with ExpectSameFrame,
 * while U16, U32 and Chunks look at the raw bytes. FlicBuilder puts together byte sequences for
 * the reader that do not depend on the writer. Frame numbers and the indexes into the delays start
 * at 1 throughout. The external decoders are optional, and their checks are skipped when the
 * programs are not installed.
 */
#include "fileformats/flc_codec.h"
#include "fileformats/flc_reader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/file_utils.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expected messages are looked up by key, so the tests hold whatever wording the text table has.
QString Text(const char* key)
{
    return GetText(QString::fromLatin1(key));
}

// Little-endian, as FLIC stores its words. Each byte goes through uint8_t first, because a plain
// char may be signed and would spread its sign over the upper bits. at + 1 must lie inside the
// array.
uint32_t U16(const QByteArray& b, qsizetype at)
{
    return uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8);
}

uint32_t U32(const QByteArray& b, qsizetype at)
{
    return U16(b, at) | (U16(b, at + 2) << 16);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates an existing file, so a test can write the same name again and again without
// bytes of a longer earlier version staying behind. A short write counts as failure.
bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Uses EXPECT_TRUE because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns the container.
std::unique_ptr<TFrameContainer> MakeFrames(int32_t width, int32_t height, int32_t count)
{
    auto frames = std::make_unique<TFrameContainer>(false);
    EXPECT_TRUE(frames->setDimensions(width, height, count));
    return frames;
}

// Red moves with the seed in each of the 256 entries, so two neighbouring seeds differ everywhere:
// entry 1 is {3, 254, 1} for seed 0 and {4, 254, 0} for seed 1. Red wraps modulo 256.
TRGBTable8 Palette(int32_t seed)
{
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[size_t(i)] = TRGBTableEntry{uint8_t(i * 3 + seed), uint8_t(255 - i), uint8_t(i ^ seed), 0};
    return table;
}

// An animation that exercises every encoder path: runs and literals longer
// than 127 bytes, skips wider than 255 bytes, unchanged frames and rows,
// changed last pixels of odd rows, palette changes.
std::unique_ptr<TFrameContainer> Animation(int32_t width, int32_t height, int32_t count)
{
    auto frames = MakeFrames(width, height, count);
    // The fixed seed makes every run of the tests draw the same sequence.
    std::mt19937 random(7);
    for (int32_t f = 1; f <= count; ++f) {
        TFrame& frame = *frames->getFrame(f);
        // f / 2 gives the palettes 0, 1, 1, 2, 2, 3 for frames 1 to 6, so the colours change on
        // even frames only and an odd frame after the first needs no colour chunk.
        frame.setPalette(Palette(f / 2), fpsOverrideBackup);
        // The first frame cycles through three kinds of row: stretches of 150 equal pixels, which
        // exceed one 127-byte run, rows whose neighbours always differ, which become long
        // literals, and random values from 0 to 3 with short accidental runs.
        if (f == 1) {
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    frame.setPixel(x, y, uint8_t(y % 3 == 0 ? x / 150 : (y % 3 == 1 ? x * 7 + y : random() % 4)));
            continue;
        }
        frames->getFrame(f - 1)->copyTo(&frame);
        // Set again after the copy, so the frame ends up with its own palette whatever copyTo
        // brought along.
        frame.setPalette(Palette(f / 2), fpsOverrideBackup);
        if (f == 3)
            continue; // same pixels as frame 2
        // On a wide frame 40 scattered pixels leave long unchanged stretches between them, which
        // the delta encoder has to skip.
        for (int32_t i = 0; i < 40; ++i)
            frame.setPixel(int32_t(random() % uint32_t(width)), int32_t(random() % uint32_t(height)),
                           uint8_t(random()));
        // The last column is touched on a different row from one frame to the next; with an odd
        // width this pixel has no partner to form a word with.
        frame.setPixel(width - 1, f % height, uint8_t(f * 11));
        frame.fill(TRectangle::fromValues(1, 1, std::min(width - 2, 300), 1), uint8_t(f));
    }
    return frames;
}

// The ASSERT macros leave only this helper, not the test that calls it, so a caller in a loop goes
// on with the next frame after a mismatch. With palettes set, the backup colour table has to match
// as well as the active one.
void ExpectSameFrame(const TFrame& a, const TFrame& b, bool palettes = true)
{
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    for (int32_t y = 0; y < a.height(); ++y)
        for (int32_t x = 0; x < a.width(); ++x)
            ASSERT_EQ(a.getPixel(x, y), b.getPixel(x, y)) << x << "," << y;
    if (palettes) {
        EXPECT_TRUE(RgbTablesEqual(*a.getRgbTablePtr(), *b.getRgbTablePtr()));
        EXPECT_TRUE(RgbTablesEqual(*a.getBackupRgbTablePtr(), *b.getBackupRgbTablePtr()));
    }
}

// Reads a whole file the way the FLC accessor does.
struct TReadResult
{
    QString error;
    // Stays null when the header is refused. After an error in the frame data it holds the
    // container with whatever the reader stored until then.
    std::unique_ptr<TFrameContainer> frames;
    TDelays delays{};
};

TReadResult ReadAll(const QString& name)
{
    TReadResult result;
    TFlcReader reader;
    result.error = reader.readFlcHeader(name);
    // Width, height and frame count are still taken from the reader after close(), so they have to
    // outlive the open file. readFlcFrames gets the name again for its own pass.
    reader.close();
    if (!result.error.isEmpty())
        return result;
    result.frames = MakeFrames(reader.width(), reader.height(), reader.frameCount());
    result.error = reader.readFlcFrames(name, 1, reader.frameCount(), *result.frames, result.delays, 0, 0);
    return result;
}

// Top-level chunks of a file: (size, type) from offset 128 on.
std::vector<std::pair<uint32_t, uint32_t>> Chunks(const QByteArray& file)
{
    std::vector<std::pair<uint32_t, uint32_t>> chunks;
    qsizetype at = 128;
    // Six bytes are needed for size and type, so a shorter tail ends the walk.
    while (at + 6 <= file.size()) {
        const uint32_t size = U32(file, at);
        chunks.emplace_back(size, U16(file, at + 4));
        // A size of zero would never move the position on. The entry is recorded before the loop
        // stops, so a test can still see it.
        if (size == 0)
            break;
        // The stored size includes the chunk's own header, so adding it leads straight to the next
        // chunk.
        at += size;
    }
    return chunks;
}

// Builds FLIC files by hand.
class FlicBuilder
{
public:
    // Fills in only type, frame count, size and colour depth. The frame offset at 80, where the
    // writer stores 128, stays zero, so the reader has to find the first frame without it. The
    // frame count is taken as given and not compared with the frames added later, which lets a
    // test announce 12000 frames and supply none.
    FlicBuilder(uint16_t type, uint16_t frames, uint16_t width, uint16_t height)
    {
        bytes = QByteArray(128, '\0');
        put16(4, type);
        put16(6, frames);
        put16(8, width);
        put16(10, height);
        put16(12, 8);
    }
    // Appends a frame chunk: a 16-byte header followed by the sub-chunks. The size covers both, so
    // one sub-chunk of 24 bytes gives 40. Only the low byte of the sub-chunk count is written,
    // which limits a frame to 255 of them. Returns the builder so that calls can be chained.
    FlicBuilder& frame(uint16_t delay, const std::vector<QByteArray>& subChunks)
    {
        QByteArray body;
        for (const QByteArray& c : subChunks)
            body += c;
        QByteArray header(16, '\0');
        const uint32_t size = uint32_t(16 + body.size());
        for (int32_t i = 0; i < 4; ++i)
            header[i] = char((size >> (8 * i)) & 0xFF);
        // The two bytes form the little-endian frame type 0xF1FA.
        header[4] = char(0xFA);
        header[5] = char(0xF1);
        header[6] = char(subChunks.size() & 0xFF);
        header[8] = char(delay & 0xFF);
        header[9] = char(delay >> 8);
        bytes += header + body;
        return *this;
    }
    // The size counts the 6 header bytes too: 18 bytes of pixels make a chunk of 24. No padding is
    // added, so a body of odd length gives a chunk of odd size.
    static QByteArray chunk(uint16_t type, const QByteArray& body)
    {
        QByteArray c(6, '\0');
        const uint32_t size = uint32_t(6 + body.size());
        for (int32_t i = 0; i < 4; ++i)
            c[i] = char((size >> (8 * i)) & 0xFF);
        c[4] = char(type & 0xFF);
        c[5] = char(type >> 8);
        return c + body;
    }
    // Takes ints and masks them, so bytes such as 0xFD can be written without a cast for each
    // value.
    static QByteArray raw(std::initializer_list<int> values)
    {
        QByteArray b;
        for (int v : values)
            b.append(char(v & 0xFF));
        return b;
    }
    // Stores the total size at offset 0, so it has to come after the last frame() call. The result
    // is a copy that a test can damage further without changing the builder.
    QByteArray finish()
    {
        const uint32_t size = uint32_t(bytes.size());
        for (int32_t i = 0; i < 4; ++i)
            bytes[i] = char((size >> (8 * i)) & 0xFF);
        return bytes;
    }
    void put16(int32_t at, uint16_t value)
    {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char(value >> 8);
    }

    QByteArray bytes;
};

// gtest creates a new fixture for each test, so each one gets an empty folder of its own and names
// like a.flc cannot collide. QTemporaryDir removes the folder with its contents at the end.
class FlcTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes all frames at full size. The corners are inclusive, hence width - 1 and height - 1.
    // The returned text is empty on success.
    QString save(const TFrameContainer& frames, const TDelays& delays, const QString& name = QStringLiteral("a.flc"))
    {
        TFLIC writer;
        return writer.SaveFrames(path(name), frames, delays, 1, frames.frameCount(), 0, 0, frames.width() - 1,
                                 frames.height() - 1);
    }

    // RGB bytes of every frame as ffmpeg decodes the file; false without ffmpeg.
    bool ffmpegFrames(const QString& name, QByteArray& rgb)
    {
        const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (ffmpeg.isEmpty())
            return false;
        QProcess process;
        // With passthrough ffmpeg hands out the pictures as decoded, neither repeating nor
        // dropping any to fit a frame rate, so the output can be cut into frames by size alone.
        process.start(ffmpeg, {"-v", "error", "-i", name, "-f", "rawvideo", "-pix_fmt", "rgb24", "-fps_mode",
                               "passthrough", "-"});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        rgb = process.readAllStandardOutput();
        return true;
    }

    // Lays the pixels out as ffmpeg's rgb24 does: three bytes each, rows from the top, nothing
    // between the rows.
    static QByteArray Rgb(const TFrame& frame)
    {
        QByteArray out;
        for (int32_t y = 0; y < frame.height(); ++y)
            for (int32_t x = 0; x < frame.width(); ++x) {
                const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
                out.append(char(e.red)).append(char(e.green)).append(char(e.blue));
            }
        return out;
    }

    QTemporaryDir dir;
};

} // namespace

// --- Row and palette encoders -------------------------------------------------------

TEST(FlcEncoderTest, ByteRunRows)
{
    // An expected row starts with its packet count. In a packet, a count up to 127 repeats the
    // next byte, and a larger one announces 256 - count literal bytes. ABCD gives 253 for the
    // three literals 1, 2, 3 and then a run of one for the 4; 300 equal pixels split into 127 +
    // 127 + 46.
    struct Case
    {
        const char* name;
        Bytes row;
        Bytes expected;
    };
    Bytes equal300(300, 5);
    const Case cases[] = {
        {"ABCD", {1, 2, 3, 4}, {2, 253, 1, 2, 3, 1, 4}},
        {"AAB", {1, 1, 2}, {2, 2, 1, 1, 2}},
        {"single", {9}, {1, 1, 9}},
        {"300 equal", equal300, {3, 127, 5, 127, 5, 46, 5}},
    };
    for (const Case& c : cases) {
        // The worst row consists of single-pixel runs, two bytes for each pixel, plus one byte for
        // the packet count.
        Bytes out(2 * c.row.size() + 2);
        const int32_t n = TFLIC::encodeByteRunRow(c.row.data(), int32_t(c.row.size()), out.data());
        out.resize(size_t(n));
        EXPECT_EQ(out, c.expected) << c.name;
    }
    // literals stop at 127 bytes
    Bytes varied(300);
    for (size_t i = 0; i < varied.size(); ++i)
        varied[i] = uint8_t(i);
    // Neighbouring values always differ here, also at the wrap from 255 to 0, so no run can form.
    // The first literal header is at index 1 with its 127 bytes at 2 to 128, which puts the next
    // header at 129.
    Bytes out(700);
    TFLIC::encodeByteRunRow(varied.data(), 300, out.data());
    EXPECT_EQ(out[1], 256 - 127);
    EXPECT_EQ(out[2 + 127], 256 - 127);
}

TEST(FlcEncoderTest, WordDeltaRows)
{
    // Rows as lines: the packet-count word, then the packets; an odd row's
    // changed last pixel goes into a last-byte word (top bits 10) in front.
    struct Case {
        const char* what;
        int32_t width;
        std::vector<int32_t> changes; // position, value pairs on a row of zeros
        Bytes line;
    };
    // In the first case the changed word covers bytes 0 and 1, so the position after it is 2.
    // Reaching byte 602 takes 600 bytes of skip, more than one byte can hold: 255 + 255 + 90,
    // where the first two packets carry a word count of 0. Skips count bytes, while packet counts
    // count words, so the second case has 3 for six pixels.
    const Case cases[] = {
        {"a changed word 600 bytes after the previous group needs two skip-only packets", 700, {0, 1, 602, 2},
         {4, 0, 0, 1, 1, 0, 255, 0, 255, 0, 90, 1, 2, 0}},
        {"a changed stretch of distinct words is one literal", 10, {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6},
         {1, 0, 0, 3, 1, 2, 3, 4, 5, 6}},
        {"only the last pixel of an odd row", 5, {4, 9}, {9, 0x80, 0, 0}},
        {"the last pixel and the word before it", 5, {3, 7, 4, 9}, {9, 0x80, 1, 0, 2, 1, 0, 7}},
        {"an odd row changed throughout", 3, {0, 1, 1, 2, 2, 3}, {3, 0x80, 1, 0, 0, 1, 1, 2}},
        {"an odd row whose last pixel stays", 5, {2, 5}, {1, 0, 2, 1, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both rows get two zero bytes beyond the width, the same in each, so nothing past the
        // last pixel looks like a change.
        const Bytes prev(size_t(c.width) + 2, 0);
        Bytes cur = prev;
        for (size_t i = 0; i < c.changes.size(); i += 2)
            cur[size_t(c.changes[i])] = uint8_t(c.changes[i + 1]);
        // With this filler, a byte the encoder counts in its length but never writes shows up as
        // 0xEE in the comparison.
        Bytes out(size_t(3 * c.width + 8), 0xEE);
        const int32_t n = TFLIC::encodeWordDeltaRow(prev.data(), cur.data(), c.width, out.data());
        out.resize(size_t(n));
        EXPECT_EQ(out, c.line);
    }
}

TEST(FlcEncoderTest, PaletteDeltaHoldsOnlyChangedEntries)
{
    TFrame frame;
    const TRGBTable8 previous = Palette(0);
    TRGBTable8 table = previous;
    table[77].green ^= 0xFF;
    table[77].padder = 5; // the fourth byte is not compared
    table[78].padder = 9;
    frame.setPalette(table, fpsOverrideBackup);
    std::vector<uint8_t> out;
    // 13 bytes: 6 of chunk header, 2 of packet count, one skip, one entry count and one RGB
    // triple. The skip of 77 leads to the changed entry; entry 78 differs only in its padder and
    // is left out.
    ASSERT_EQ(TFLIC::writePaletteDelta(out, previous, frame), 13);
    EXPECT_EQ(out, (Bytes{13, 0, 0, 0, 4, 0, 1, 0, 77, 1, table[77].red, table[77].green, table[77].blue}));

    out.clear();
    frame.setPalette(previous, fpsOverrideBackup);
    // An equal palette writes nothing at all, not even an empty chunk, which lets a frame go
    // without a colour chunk.
    EXPECT_EQ(TFLIC::writePaletteDelta(out, previous, frame), 0);
    EXPECT_TRUE(out.empty());

    // All 256 entries changed: one packet with the count byte 0.
    frame.setPalette(Palette(1), fpsOverrideBackup);
    // Palette(1) changes the red of each entry, so nothing can be skipped. 256 does not fit in the
    // count byte and is stored as 0; the sum is header and packet count, then skip and count, then
    // 256 * 3 colour bytes.
    EXPECT_EQ(TFLIC::writePaletteDelta(out, previous, frame), 8 + 2 + 768);
    EXPECT_EQ(out[9], 0);
}

// --- Files --------------------------------------------------------------------------

TEST_F(FlcTest, SingleFrameFile)
{
    auto frames = Animation(9, 4, 1);
    TDelays delays{};
    delays[1] = 120;
    ASSERT_EQ(save(*frames, delays), QString());
    const QByteArray file = ReadFile(path("a.flc"));
    EXPECT_EQ(U32(file, 0), uint32_t(file.size()));
    EXPECT_EQ(U16(file, 4), 0xAF12u);
    EXPECT_EQ(U16(file, 6), 1u);
    EXPECT_EQ(U16(file, 8), 9u);
    EXPECT_EQ(U16(file, 10), 4u);
    EXPECT_EQ(U16(file, 12), 8u);
    EXPECT_EQ(U16(file, 14), 3u);
    EXPECT_EQ(U32(file, 16), 120u);
    EXPECT_EQ(U16(file, 38), 1u);
    EXPECT_EQ(U32(file, 80), 128u);
    // Offset 80 holds the position of the first frame and 84 that of the second, which stays 0 in
    // a file of one frame. Such a file has no ring frame either, so Chunks finds a single entry.
    EXPECT_EQ(U32(file, 84), 0u);
    const auto chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(U16(file, 128 + 6), 2u);
    // The first sub-chunk begins at 144, after the 128-byte file header and the 16-byte frame
    // header. It is a full palette of 778 bytes, so the byte-run chunk of type 15 follows at 922.
    EXPECT_EQ(U32(file, 144), 778u);
    EXPECT_EQ(U16(file, 148), 4u);
    EXPECT_EQ(U16(file, 144 + 778 + 4), 15u);

    TReadResult read = ReadAll(path("a.flc"));
    ASSERT_EQ(read.error, QString());
    ExpectSameFrame(*frames->getFrame(1), *read.frames->getFrame(1));
    EXPECT_EQ(read.delays[1], 120);
}

TEST_F(FlcTest, AnimationsReadBackFrameByFrame)
{
    // Width 1 has rows made of nothing but an unpaired last pixel, 2 has exactly one word, 37
    // mixes words with a last pixel, and 640 is wide enough for runs over 127 and skips over 255.
    for (int32_t width : {1, 2, 37, 640}) {
        SCOPED_TRACE(width);
        auto frames = Animation(width, 5, 6);
        TDelays delays{};
        // Different delays for each frame make one that is stored or read with its neighbour
        // visible.
        for (int32_t f = 1; f <= 6; ++f)
            delays[size_t(f)] = uint16_t(f * 10);
        ASSERT_EQ(save(*frames, delays), QString());
        const QByteArray file = ReadFile(path("a.flc"));
        const auto chunks = Chunks(file);
        ASSERT_EQ(chunks.size(), 7u); // with the ring frame
        // The second frame starts right behind the first, so its offset is the file header plus
        // the size of the first chunk.
        EXPECT_EQ(U32(file, 84), 128 + chunks[0].first);
        EXPECT_EQ(U32(file, 0), uint32_t(file.size()));
        if (width > 2) {
            // frame 3 repeats frame 2's pixels and palette
            EXPECT_EQ(chunks[2].first, 16u);
        }

        TReadResult read = ReadAll(path("a.flc"));
        ASSERT_EQ(read.error, QString());
        // The ring frame is in the file but not in the header's frame count, so the reader does
        // not return it as a seventh frame.
        ASSERT_EQ(read.frames->frameCount(), 6);
        for (int32_t f = 1; f <= 6; ++f) {
            SCOPED_TRACE(f);
            ExpectSameFrame(*frames->getFrame(f), *read.frames->getFrame(f));
            EXPECT_EQ(read.delays[size_t(f)], f * 10);
        }
    }
}

TEST_F(FlcTest, WritesTheAreaAndRangeAsked)
{
    auto frames = Animation(20, 10, 4);
    TDelays delays{};
    TFLIC writer;
    // Frame range and corners are given backwards on purpose: 3 and 2 mean frames 2 to 3, and the
    // corners (12, 8) and (5, 2) mean columns 5 to 12 and rows 2 to 8, both ends included. That
    // gives two frames of 8 x 7 pixels.
    ASSERT_EQ(writer.SaveFrames(path("a.flc"), *frames, delays, 3, 2, 12, 8, 5, 2), QString());
    TReadResult read = ReadAll(path("a.flc"));
    ASSERT_EQ(read.error, QString());
    ASSERT_EQ(read.frames->frameCount(), 2);
    ASSERT_EQ(read.frames->width(), 8);
    ASSERT_EQ(read.frames->height(), 7);
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t y = 0; y < 7; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(read.frames->getFrame(1 + f)->getPixel(x, y), frames->getFrame(2 + f)->getPixel(5 + x, 2 + y));

    // frame 0 means the first frame
    ASSERT_EQ(writer.SaveFrames(path("b.flc"), *frames, delays, 0, 2, 0, 0, 19, 9), QString());
    EXPECT_EQ(ReadAll(path("b.flc")).frames->frameCount(), 2);
}

TEST_F(FlcTest, WriterErrors)
{
    auto frames = Animation(4, 4, 2);
    TDelays delays{};
    TFLIC writer;
    const QString missingFolder = path("none/a.flc");
    // The middle line is the system's own text for ENOENT, so the expected message is built from
    // strerror and follows the language of the machine.
    EXPECT_EQ(writer.SaveFrames(missingFolder, *frames, delays, 1, 2, 0, 0, 3, 3).toStdString(),
              (Text("STRING_CONST.001A") + " [" + missingFolder + "]\r\n"
               + QString::fromLocal8Bit(std::strerror(ENOENT)) + "\r\n"
               + Text("STRING_CONST.general.error.fileOnDiskUnchanged"))
                  .toStdString());
    // Frames or pixels the container does not have are refused, nothing is written.
    EXPECT_EQ(writer.SaveFrames(path("c.flc"), *frames, delays, 1, 3, 0, 0, 3, 3), Text("STRING_CONST.001F"));
    // The frames are 4 pixels wide and corners are inclusive, so column 3 is the last one allowed
    // and 4 the first outside. The next call steps over the other edge with -1.
    EXPECT_EQ(writer.SaveFrames(path("c.flc"), *frames, delays, 1, 2, 0, 0, 4, 3), Text("STRING_CONST.001F"));
    EXPECT_EQ(writer.SaveFrames(path("c.flc"), *frames, delays, 1, 2, -1, 0, 3, 3), Text("STRING_CONST.001F"));
    EXPECT_FALSE(QFile::exists(path("c.flc")));
}

// The file is written beside the target and renamed over it: a save replaces
// the old file completely, and one that cannot finish leaves no stray file.
TEST_F(FlcTest, SavingReplacesTheOldFileWhole)
{
    auto frames = Animation(4, 4, 2);
    TDelays delays{};
    QFile old(path("a.flc"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Far longer than the new file, so a save that only wrote over the start would leave a tail of
    // x and fail the size check below.
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_EQ(save(*frames, delays), QString());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.flc"});
    EXPECT_LT(QFileInfo(path("a.flc")).size(), 100000);

    // A folder in the target's place cannot be replaced: error with the
    // reason, folder kept, no temporary left.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("b.flc/inside")));
    const QString error = save(*frames, delays, QStringLiteral("b.flc"));
    // Only the beginning is compared, because the reason after the line break comes from the
    // system.
    EXPECT_TRUE(error.startsWith(Text("STRING_CONST.001F") + QStringLiteral(" [") + path("b.flc") + QStringLiteral("]\r\n")))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(path("b.flc/inside")).isDir());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.flc"});
}

TEST_F(FlcTest, FfmpegDecodesOurFiles)
{
    for (int32_t width : {37, 640}) {
        SCOPED_TRACE(width);
        auto frames = Animation(width, 6, 5);
        TDelays delays{};
        for (int32_t f = 1; f <= 5; ++f)
            delays[size_t(f)] = 40;
        ASSERT_EQ(save(*frames, delays), QString());
        QByteArray rgb;
        // The skip ends the whole test at the first width, since ffmpeg will not be there for the
        // next one either.
        if (!ffmpegFrames(path("a.flc"), rgb))
            GTEST_SKIP() << "ffmpeg is not installed";
        const qsizetype frameBytes = qsizetype(width) * 6 * 3;
        // At least five frames, because the decoder may or may not put out the ring frame as a
        // sixth.
        ASSERT_GE(rgb.size(), 5 * frameBytes);
        // ffmpeg stores the byte of a last-byte word at the end of its padded
        // line, not in the last column, so an odd row's last pixel keeps its
        // old colour there after a delta frame (Pillow and we show it).
        const auto comparable = [&](QByteArray frame) {
            // Blackens the last column in both pictures before they are compared. At width 37 a
            // row has 111 bytes, so the column starts at byte 108 and repeats every 111. The
            // lambda takes its array by value, so the caller's data stays as it is.
            if (width % 2 != 0)
                for (qsizetype at = (width - 1) * 3; at < frame.size(); at += width * 3)
                    frame.replace(at, 3, QByteArray(3, '\0'));
            return frame;
        };
        for (int32_t f = 0; f < 5; ++f)
            EXPECT_TRUE(comparable(rgb.mid(f * frameBytes, frameBytes)) == comparable(Rgb(*frames->getFrame(f + 1))))
                << "frame " << f + 1;
        // the ring frame, where shown, leads back to the first frame
        if (rgb.size() >= 6 * frameBytes) {
            EXPECT_TRUE(comparable(rgb.mid(5 * frameBytes, frameBytes)) == comparable(Rgb(*frames->getFrame(1))));
        }
    }
}

TEST_F(FlcTest, PillowReadsOurOddWidthFiles)
{
    // Only /usr/bin is searched, so another python3 that comes earlier in PATH is not used.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    // QProcess::execute returns a negative value when the program cannot start or crashes, so any
    // result other than 0 means that PIL cannot be imported.
    if (python.isEmpty() || QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}) != 0)
        GTEST_SKIP() << "Pillow is not installed";
    // Pillow takes the colour table of the first frame only: the indexes are compared.
    const QString script = QStringLiteral("import sys\n"
                                          "from PIL import Image\n"
                                          "im = Image.open(sys.argv[1])\n"
                                          "for f in range(im.n_frames):\n"
                                          "    im.seek(f)\n"
                                          "    sys.stdout.buffer.write(im.tobytes())\n");
    // Only odd widths, whose last pixel travels in a last-byte word; the ffmpeg test has to leave
    // that column out.
    for (int32_t width : {37, 5, 1}) {
        SCOPED_TRACE(width);
        auto frames = Animation(width, 6, 5);
        TDelays delays{};
        ASSERT_EQ(save(*frames, delays), QString());
        QProcess process;
        process.start(python, {QStringLiteral("-c"), script, path(QStringLiteral("a.flc"))});
        ASSERT_TRUE(process.waitForFinished(60000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        const QByteArray indexes = process.readAllStandardOutput();
        // Exactly five pictures, so the ring frame must not show up in Pillow's frame count.
        ASSERT_EQ(indexes.size(), 5 * width * 6);
        for (int32_t f = 0; f < 5; ++f)
            for (int32_t i = 0; i < width * 6; ++i)
                ASSERT_EQ(uint8_t(indexes[f * width * 6 + i]), frames->getFrame(f + 1)->getPixel(i % width, i / width))
                    << "frame " << f + 1 << " at " << i % width << "," << i / width;
    }
}

// --- Hand-built files ----------------------------------------------------------------

TEST_F(FlcTest, ReadsFliChunksLikeFfmpeg)
{
    // 6 x 3 FLI: colour-64 palette, byte runs, line delta, black, copy.
    using B = FlicBuilder;
    // One packet that skips nothing and sets five entries. Components run from 0 to 63 and are
    // multiplied by 4 on reading: entry 1 is 10, 53, 5 and becomes 40, 212, 20.
    QByteArray color64 = B::raw({1, 0, 0, 5});
    for (int32_t i = 0; i < 5; ++i)
        color64 += B::raw({i * 10, 63 - i * 10, i * 5});
    // rows: literal 3 + run 3; run 6; run 2 + literal 4
    const QByteArray byteRun = B::raw({2, 0xFD, 1, 2, 3, 3, 3, /**/ 1, 6, 3, /**/ 2, 2, 0, 0xFC, 4, 4, 0, 0});
    // rows 1..2: row 1 a literal byte and a repeated byte, row 2 no packets
    const QByteArray lineDelta = B::raw({1, 0, 2, 0, 2, 1, 1, 2, 2, 0xFE, 1, 0});
    const QByteArray copy = B::raw({0, 1, 2, 3, 0, 1, 1, 2, 3, 0, 1, 2, 2, 3, 0, 1, 2, 3});
    FlicBuilder fli(0xAF11, 4, 6, 3);
    fli.frame(0, {B::chunk(11, color64), B::chunk(15, byteRun)})
        .frame(0, {B::chunk(12, lineDelta)})
        .frame(0, {B::chunk(13, {})})
        .frame(0, {B::chunk(16, copy)});
    ASSERT_TRUE(WriteFile(path("a.fli"), fli.finish()));

    TReadResult read = ReadAll(path("a.fli"));
    ASSERT_EQ(read.error, QString());
    ASSERT_EQ(read.frames->frameCount(), 4);
    const TFrame& first = *read.frames->getFrame(1);
    EXPECT_EQ(first.getRgbTableEntry(1), (TRGBTableEntry{40, 212, 20, 0}));
    // In the second picture the line delta starts at row 1. Its first packet skips one pixel and
    // copies the literal 2 to column 1; the next skips two and repeats 1 twice, since 0xFE is -2,
    // in columns 4 and 5. The signs are the reverse of the byte-run chunk, where a negative count
    // announces literals.
    const uint8_t expected[4][3][6] = {
        {{1, 2, 3, 3, 3, 3}, {3, 3, 3, 3, 3, 3}, {0, 0, 4, 4, 0, 0}},
        {{1, 2, 3, 3, 3, 3}, {3, 2, 3, 3, 1, 1}, {0, 0, 4, 4, 0, 0}},
        {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {{0, 1, 2, 3, 0, 1}, {1, 2, 3, 0, 1, 2}, {2, 3, 0, 1, 2, 3}},
    };
    for (int32_t f = 0; f < 4; ++f)
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 6; ++x)
                EXPECT_EQ(read.frames->getFrame(f + 1)->getPixel(x, y), expected[f][y][x])
                    << f + 1 << ": " << x << "," << y;

    QByteArray rgb;
    if (!ffmpegFrames(path("a.fli"), rgb))
        GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(rgb.size(), 4 * 6 * 3 * 3);
    // ffmpeg widens 6-bit components to the full 8-bit range where the
    // format multiplies by 4, and only takes copy chunks with rows padded to
    // 4 bytes, so the last frame is left out.
    for (int32_t f = 0; f < 3; ++f) {
        QByteArray ours = Rgb(*read.frames->getFrame(f + 1));
        // Copies the top two bits into the low two: 63 * 4 is 252, and 252 | 3 gives the 255 that
        // ffmpeg shows.
        for (char& c : ours)
            c = char(uint8_t(c) | (uint8_t(c) >> 6));
        EXPECT_TRUE(rgb.mid(f * 54, 54) == ours) << "frame " << f + 1;
    }
}

TEST_F(FlcTest, ByteRunPacketCountsCountOnlyInFliFiles)
{
    // Each row says one packet but carries two; FLI stops after the first.
    using B = FlicBuilder;
    // Each row is meant as 7, 7, 8, 8. An FLC reader ignores the packet count and goes on until
    // the four pixels are full, so column 2 becomes 8. An FLI reader stops after the one packet
    // announced and leaves column 2 at 0.
    const QByteArray runs = B::raw({1, 2, 7, 2, 8, /**/ 1, 2, 7, 2, 8});
    for (uint16_t type : {uint16_t(0xAF11), uint16_t(0xAF12)}) {
        FlicBuilder file(type, 1, 4, 2);
        file.frame(0, {B::chunk(15, runs)});
        ASSERT_TRUE(WriteFile(path("p.flc"), file.finish()));
        TReadResult read = ReadAll(path("p.flc"));
        // FLI: the rest of the row stays 0 and the next row reads from the leftover bytes
        EXPECT_EQ(read.frames->getFrame(1)->getPixel(2, 0), type == 0xAF11 ? 0 : 8) << type;
    }
}

TEST_F(FlcTest, WordDeltaSpecialWords)
{
    // 3 x 3 FLC: frame 1 all 5, frame 2 a word delta with a skip word, a
    // last-pixel word, an ignored word and a line without packets.
    using B = FlicBuilder;
    const QByteArray byteRun = B::raw({1, 3, 5, 1, 3, 5, 1, 3, 5});
    // The leading 2 counts the rows that have a packet count, so row 0, passed over by the skip
    // word 0xFFFF (-1), is not among them. The top two bits tell the words apart: 11 skips rows,
    // 10 carries the last pixel, 01 is ignored and 00 is a packet count. For row 1 the last pixel
    // 9 and the literal word 6, 7 combine to 6, 7, 9.
    const QByteArray wordDelta = B::raw({2, 0, 0xFF, 0xFF, /* skip 1 row */ 0x09, 0x80, /* last pixel 9 */
                                         0x00, 0x40, /* ignored */ 1, 0, 0, 1, 6, 7, /* row 1 */ 0, 0 /* row 2 */});
    FlicBuilder file(0xAF12, 2, 3, 3);
    file.frame(0, {B::chunk(15, byteRun)}).frame(0, {B::chunk(7, wordDelta)});
    ASSERT_TRUE(WriteFile(path("w.flc"), file.finish()));
    TReadResult read = ReadAll(path("w.flc"));
    ASSERT_EQ(read.error, QString());
    const TFrame& frame = *read.frames->getFrame(2);
    const uint8_t expected[3][3] = {{5, 5, 5}, {6, 7, 9}, {5, 5, 5}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(frame.getPixel(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(FlcTest, ReadsOddRowsWhosePacketsReachPastTheRow)
{
    // Files of earlier versions wrote an odd row's changed last pixel as a
    // one-word run whose second byte lies past the row.
    using B = FlicBuilder;
    const QByteArray byteRun = B::raw({1, 3, 5, 1, 3, 5});
    // The packet skips two bytes and repeats the word 9, 0 once, as 255 is -1. The 9 lands in
    // column 2, and the 0 would belong to column 3, which a row of three pixels does not have.
    const QByteArray wordDelta = B::raw({1, 0, /* row 0 */ 1, 0, 2, 255, 9, 0});
    FlicBuilder file(0xAF12, 2, 3, 2);
    file.frame(0, {B::chunk(15, byteRun)}).frame(0, {B::chunk(7, wordDelta)});
    ASSERT_TRUE(WriteFile(path("old.flc"), file.finish()));
    TReadResult read = ReadAll(path("old.flc"));
    ASSERT_EQ(read.error, QString());
    const TFrame& frame = *read.frames->getFrame(2);
    // The 5 at the start of row 1 shows that the surplus 0 was dropped and did not spill into the
    // next row.
    const uint8_t expected[2][3] = {{5, 5, 9}, {5, 5, 5}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(frame.getPixel(x, y), expected[y][x]) << x << "," << y;
}

TEST_F(FlcTest, HeaderChecks)
{
    // The file ends after its header. That is enough for readFlcHeader, which limits the announced
    // 12000 frames to 9999.
    FlicBuilder file(0xAF12, 12000, 2, 2);
    ASSERT_TRUE(WriteFile(path("h.flc"), file.finish()));
    TFlcReader reader;
    EXPECT_EQ(reader.readFlcHeader(path("h.flc")), QString());
    EXPECT_EQ(reader.frameCount(), 9999);
    reader.close();

    FlicBuilder wrongType(0xAF13, 1, 2, 2);
    ASSERT_TRUE(WriteFile(path("t.flc"), wrongType.finish()));
    EXPECT_EQ(ReadAll(path("t.flc")).error, Text("STRING_CONST.0036"));
    // Shorter than the 128-byte header, which is reported as a file that ends early, unlike the
    // complete header with an unknown type above.
    ASSERT_TRUE(WriteFile(path("s.flc"), QByteArray(100, '\0')));
    EXPECT_EQ(ReadAll(path("s.flc")).error, WithEndsEarly(Text("STRING_CONST.0036")));
    EXPECT_EQ(ReadAll(path("missing.flc")).error,
              Text("STRING_CONST.001A") + " [" + path("missing.flc") + "]");
}

TEST_F(FlcTest, TruncatedFilesNeverCrash)
{
    auto frames = Animation(37, 5, 3);
    TDelays delays{};
    ASSERT_EQ(save(*frames, delays), QString());
    const QByteArray file = ReadFile(path("a.flc"));
    const uint32_t firstFrameEnd = 128 + U32(file, 128);
    // Start of the colour entries: after the file header, the frame header and the sub-chunk
    // header come two bytes of packet count, one of skip and one of entry count.
    const qsizetype tableStart = 128 + 16 + 6 + 4;
    // Each length stands for a file cut at that byte. Inside the first colour table only multiples
    // of 97 are tried.
    for (qsizetype length = 0; length < file.size(); ++length) {
        // every cut, except most of those inside the first colour table
        if (length > tableStart + 3 && length < tableStart + 760 && length % 97 != 0)
            continue;
        ASSERT_TRUE(WriteFile(path("cut.flc"), file.left(length)));
        const TReadResult read = ReadAll(path("cut.flc"));
        // Every cut of the header or of the first frame's data says so.
        if (length == 0) {
            // An empty file gets the plain message, without the addition that it ends early.
            EXPECT_EQ(read.error, Text("STRING_CONST.0036"));
        } else if (length < 128) {
            EXPECT_EQ(read.error, WithEndsEarly(Text("STRING_CONST.0036"))) << length;
        } else if (length > 128 + 16 + 778 + 6 && length < qsizetype(firstFrameEnd)) {
            // The lower bound lies past the full palette chunk and the header of the pixel chunk.
            // Lengths between the file header and that point are read too, but their message is
            // not compared in this loop.
            EXPECT_EQ(read.error, WithEndsEarly(Text("STRING_CONST.0037"))) << length; // inside the first pixels
        }
    }
    // A colour chunk cut short.
    ASSERT_TRUE(WriteFile(path("cut.flc"), file.left(128 + 16 + 100)));
    EXPECT_EQ(ReadAll(path("cut.flc")).error, WithEndsEarly(Text("STRING_CONST.0036")));
}

// Frames after the first that a read reaches take all their pixels from the
// read, so they may start with any content; the read tells how far it got.
TEST_F(FlcTest, FramesAfterTheFirstAreSetInFullAsFarAsTheReadReaches)
{
    auto frames = Animation(37, 5, 5);
    TDelays delays{};
    ASSERT_EQ(save(*frames, delays), QString());
    const QByteArray file = ReadFile(path("a.flc"));
    std::vector<qsizetype> frameStarts;
    // The type test keeps frame chunks only. The ring frame has the same type, so the list may
    // hold a sixth start.
    for (qsizetype at = 128; at + 6 <= file.size() && U32(file, at) != 0; at += U32(file, at))
        if (U16(file, at + 4) == 0xF1FA)
            frameStarts.push_back(at);
    ASSERT_GE(frameStarts.size(), 5u);
    const struct
    {
        const char* name;
        QByteArray bytes;
        // Last frame whose pixels no longer depend on what the container held before. Frame 5 cut
        // inside its pixels still counts, because a delta builds on the frame before it; a frame
        // cut inside its own header does not.
        int32_t lastSetInFull;
    } cases[] = {
        {"whole", file, 5},
        {"ends after frame 3", file.left(frameStarts[3]), 3},
        {"cut inside the header of frame 3", file.left(frameStarts[2] + 10), 2},
        {"cut inside the pixels of frame 5", file.left(frameStarts[4] + 40), 5},
        {"cut inside frame 1", file.left(frameStarts[0] + 40), 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_TRUE(WriteFile(path("cut.flc"), test.bytes));
        // The same bytes are read into two containers that differ only in the old content of
        // frames 2 to 5. Any pixel the reader leaves alone in a frame it claims to have set shows
        // up as a difference.
        auto cleared = MakeFrames(37, 5, 5);
        auto filled = MakeFrames(37, 5, 5);
        for (int32_t f = 2; f <= 5; ++f)
            filled->getFrame(f)->fill(0xEE);
        TDelays readDelays{};
        TFlcReader reader;
        // No readFlcHeader call comes first: readFlcFrames has to work on a reader that has not
        // seen the file.
        const QString error = reader.readFlcFrames(path("cut.flc"), 1, 5, *cleared, readDelays, 0, 0);
        EXPECT_EQ(reader.readFlcFrames(path("cut.flc"), 1, 5, *filled, readDelays, 0, 0), error);
        ASSERT_EQ(reader.lastFrameSetInFull(), test.lastSetInFull);
        for (int32_t f = 1; f <= test.lastSetInFull; ++f)
            ExpectSameFrame(*filled->getFrame(f), *cleared->getFrame(f));
    }
}

TEST_F(FlcTest, CorruptFilesNeverCrash)
{
    auto frames = Animation(37, 5, 4);
    TDelays delays{};
    ASSERT_EQ(save(*frames, delays), QString());
    const QByteArray good = ReadFile(path("a.flc"));
    std::mt19937 random(11);
    // The outcome of a round is not compared with anything; it passes when the calls return. Each
    // round replaces one to eight bytes, and the fixed seed repeats the same damage on every run.
    for (int32_t round = 0; round < 300; ++round) {
        QByteArray bad = good;
        const int32_t flips = 1 + int32_t(random() % 8);
        for (int32_t i = 0; i < flips; ++i)
            bad[qsizetype(random() % uint32_t(bad.size()))] = char(random());
        ASSERT_TRUE(WriteFile(path("bad.flc"), bad));
        TFlcReader reader;
        // A file refused at the header has no usable frame count, so the round ends here.
        if (!reader.readFlcHeader(path("bad.flc")).isEmpty())
            continue;
        reader.close();
        // frames of the real size, whatever the header claims now
        auto target = MakeFrames(37, 5, 4);
        TDelays readDelays{};
        // The announced count may be damaged as well, so it is capped at the four frames the
        // target has.
        reader.readFlcFrames(path("bad.flc"), 1, std::min(reader.frameCount(), 4), *target, readDelays, 0, 0);
    }

    // Huge declared sizes, skips and row numbers.
    using B = FlicBuilder;
    // Announces 65535 rows, skips 16384 rows twice (0xC000 is -16384), then skips 200 bytes and
    // repeats a word 127 times, all far outside the 8 x 8 target.
    const QByteArray wordDelta = B::raw({0xFF, 0xFF, 0x00, 0xC0, 0x00, 0xC0, 1, 0, 200, 0x81, 1, 2});
    // Starts at row 65535 and announces as many rows, then skips 250 pixels and repeats 3 for 128
    // more.
    const QByteArray lineDelta = B::raw({0xFF, 0xFF, 0xFF, 0xFF, 1, 250, 0x80, 3});
    for (const QByteArray& delta : {B::chunk(7, wordDelta), B::chunk(12, lineDelta), B::chunk(16, QByteArray(9, 1))}) {
        FlicBuilder huge(0xAF12, 2, 65535, 65535);
        huge.frame(0, {B::chunk(13, {})}).frame(0, {delta});
        QByteArray bytes = huge.finish();
        // The index leads past the file header, frame 1's header and its empty black chunk to the
        // sub-chunk count of frame 2. Only one sub-chunk is really there, so the reader runs out
        // of data and has to report that the file ends early.
        bytes[128 + 16 + 6 + 6] = char(0xFF); // 255 sub-chunks announced in frame 2
        ASSERT_TRUE(WriteFile(path("huge.flc"), bytes));
        // Much smaller than the 65535 x 65535 of the header, so the reader has to respect the
        // container's size and not the declared one.
        auto target = MakeFrames(8, 8, 2);
        TDelays readDelays{};
        TFlcReader reader;
        EXPECT_EQ(reader.readFlcFrames(path("huge.flc"), 1, 2, *target, readDelays, 0, 0),
                  WithEndsEarly(Text("STRING_CONST.0037")));
    }
}
