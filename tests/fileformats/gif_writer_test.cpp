/*
 * Exercises the GIF export by writing small animations to a temporary folder and examining the
 * files in up to three ways: Parse walks the raw blocks, TGIF reads the frames back, and
 * ImageMagick, where installed, renders them independently. A typical test fills a TFrameSet with
 * palettes and pixels, calls Save, which returns an error text that is empty on success, and then
 * compares. Where block structure is not enough, CodeStreamBits follows the LZW codes inside an
 * image's data. Frames and delays are numbered from 1, and delays are in milliseconds while the
 * file stores hundredths of a second. Random content comes from fixed seeds, so a failure repeats
 * on the next run.
 */
#include "fileformats/gif_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <random>
#include <vector>

#include "core/text_table.h"
#include "fileformats/gif_reader.h"
#include "model/image/frame.h"

namespace {

// Owns the frames and offers them as the pointer array that the exporter and the reader take. Each
// frame lives in its own heap allocation, so the raw pointers in array stay valid while owned
// grows.
struct TFrameSet
{
    TFrameSet(int32_t count, int32_t width, int32_t height)
    {
        // Slot 0 holds no frame, which makes a frame's number equal to its index. Asking
        // operator[] for frame 0 would dereference this null.
        array.push_back(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<TFrame>());
            owned.back()->resize(width, height);
            array.push_back(owned.back().get());
        }
    }
    TFrame& operator[](int32_t number) { return *array[number]; }
    // Counts owned rather than array, which is one longer because of the null slot.
    int32_t count() const { return static_cast<int32_t>(owned.size()); }
    std::vector<std::unique_ptr<TFrame>> owned;
    TFrameArray array;
};

// The same seed gives the same table on each call, so frames can share a palette by sharing a
// seed. Nothing keeps two entries from getting the same colour.
TRGBTable8 MakeTable(uint32_t seed)
{
    TRGBTable8 table{};
    std::mt19937 random(seed);
    for (TRGBTableEntry& e : table) {
        e.red = uint8_t(random());
        e.green = uint8_t(random());
        e.blue = uint8_t(random());
    }
    return table;
}

// Sets each pixel to an index from 0 to colors - 1. The count must be between 1 and 256: zero
// would divide by zero, and larger values would not fit the 8-bit index.
void FillRandom(TFrame& frame, uint32_t seed, int32_t colors)
{
    std::mt19937 random(seed);
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, uint8_t(random() % colors));
}

// Looks the pixel up in the frame's own palette and packs it as 0xRRGGBB, so pixels of frames with
// different palettes can be compared by the colour they show.
uint32_t Rgb(const TFrame& frame, int32_t x, int32_t y)
{
    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

// A file that cannot be opened gives an empty array, which Parse then reports as not valid.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Success means the program started, ended within 60 seconds, did not crash and returned 0. The
// output is stored before the exit code is looked at, so it may be filled even when the result is
// false.
bool RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return false;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The block structure of a written file, as far as the tests look at it.
struct TGifLayout
{
    struct Image
    {
        // These have no defaults, so an Image has to be created with {} to start them at zero.
        int32_t left, top, width, height, packed, codeSize;
        // They stay at -1 when no graphic control extension precedes the image.
        int32_t controlPacked = -1, delay = -1, transparentIndex = -1;
        std::vector<int32_t> blockSizes; // of the image data's sub-blocks
        QByteArray data;                 // the image data without the sub-block framing
    };
    // Becomes true only when the trailer byte is reached and is the last byte of the file.
    bool valid = false;
    int32_t screenWidth = 0, screenHeight = 0, screenPacked = 0, background = 0;
    // -1 means that no loop extension was found, which keeps that case apart from a stored count
    // of 0.
    int32_t loopCount = -1;
    QByteArray comment;
    std::vector<Image> images;
};

// Walks the file block by block with one running offset, at. On a wrong signature or an unknown
// block it stops and returns what it has gathered so far with valid still false, so tests should
// check valid before trusting the rest.
TGifLayout Parse(const QByteArray& bytes)
{
    TGifLayout layout;
    // Read as unsigned, because sizes and flags above 127 could turn negative as plain char.
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
    const qsizetype size = bytes.size();
    // The signature takes 6 bytes and the screen descriptor 7, so this also covers the fixed
    // offsets read below.
    if (size < 13 || bytes.left(6) != "GIF89a")
        return layout;
    // GIF words are stored low byte first: the bytes 0x2C 0x01 give 300.
    auto word = [&](qsizetype at) { return b[at] | (b[at + 1] << 8); };
    layout.screenWidth = word(6);
    layout.screenHeight = word(8);
    layout.screenPacked = b[10];
    layout.background = b[11];
    // The low three bits n stand for 2 << n table entries of 3 bytes each. With 0x87 that is 256
    // entries or 768 bytes, so the first block starts at 781; without the top bit it starts at 13.
    qsizetype at = 13 + ((b[10] & 0x80) ? 3 * (2 << (b[10] & 7)) : 0);
    // Follows a chain of sub-blocks, each a length byte and that many bytes, up to the zero length
    // that ends it, and leaves at behind that zero. If the file breaks off inside a block, at runs
    // past size, which ends the outer loop with valid still false.
    auto skipBlocks = [&](QByteArray* collect, std::vector<int32_t>* sizes = nullptr) {
        while (at < size && b[at] != 0) {
            if (collect != nullptr)
                collect->append(bytes.mid(at + 1, b[at]));
            if (sizes != nullptr)
                sizes->push_back(b[at]);
            at += 1 + b[at];
        }
        ++at;
    };
    // A graphic control extension is a block of its own ahead of the image it describes, so its
    // values wait here for the next image descriptor.
    TGifLayout::Image pending{};
    bool havePending = false;
    while (at < size) {
        const uint8_t introducer = b[at++];
        if (introducer == 0x3B) {
            // The offset is already past the trailer, so equality means that nothing follows it.
            layout.valid = at == size;
            break;
        }
        if (introducer == 0x21 && at < size) {
            const uint8_t label = b[at++];
            if (label == 0xF9) {
                // b[at] is the extension's length byte, so the flags are at + 1, the delay at + 2
                // and the transparent index at + 4. Adding 5 below lands on the terminator, which
                // skipBlocks consumes.
                pending.controlPacked = b[at + 1];
                pending.delay = word(at + 2);
                pending.transparentIndex = b[at + 4];
                havePending = true;
                at += 5;
                skipBlocks(nullptr);
            } else if (label == 0xFF) {
                QByteArray data;
                // Joins the identifier and the sub-block after it: 11 bytes of name, one byte of
                // sub-block id, then the count in bytes 12 and 13. That is why at least 14 bytes
                // are required.
                skipBlocks(&data);
                if (data.startsWith("NETSCAPE2.0") && data.size() >= 14)
                    layout.loopCount = uint8_t(data[12]) | (uint8_t(data[13]) << 8);
            } else {
                skipBlocks(label == 0xFE ? &layout.comment : nullptr);
            }
        } else if (introducer == 0x2C && at + 9 < size) {
            TGifLayout::Image image = havePending ? pending : TGifLayout::Image{};
            // A control extension applies to one image; without this reset the next image would
            // inherit its values.
            havePending = false;
            image.left = word(at);
            image.top = word(at + 2);
            image.width = word(at + 4);
            image.height = word(at + 6);
            image.packed = b[at + 8];
            // Steps over the 9 descriptor bytes and the local colour table, if there is one:
            // packed 0x82 means 8 entries, 24 bytes.
            at += 9 + ((image.packed & 0x80) ? 3 * (2 << (image.packed & 7)) : 0);
            image.codeSize = at < size ? b[at] : -1;
            ++at;
            skipBlocks(&image.data, &image.blockSizes);
            layout.images.push_back(image);
        } else {
            return layout;
        }
    }
    return layout;
}

// The bits an image's LZW codes take up to and including the end code, read
// as a decoder reads them; -1 when the data ends first or a code is not in
// the table yet. Counts the clear codes.
int64_t CodeStreamBits(const QByteArray& data, int32_t codeSize, int32_t& clears)
{
    clears = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    const int64_t available = int64_t{data.size()} * 8;
    const int32_t clear = 1 << codeSize;
    // Codes must be one bit wider than the pixel values, because the clear and end codes lie just
    // above them. For codeSize 2, clear is 4, end is 5, the first string gets 6 and codes start 3
    // bits wide.
    int32_t width = codeSize + 1;
    int32_t next = clear + 2;
    bool first = true; // the first code after a clear code adds no string
    int64_t at = 0;
    while (at + width <= available) {
        int32_t code = 0;
        // Codes are packed from the lowest bit of each byte upward and may straddle bytes, so the
        // code is put together bit by bit.
        for (int32_t k = 0; k < width; ++k, ++at)
            code |= ((bytes[at / 8] >> (at % 8)) & 1) << k;
        if (code == clear) {
            ++clears;
            width = codeSize + 1;
            next = clear + 2;
            first = true;
        } else if (code == clear + 1) {
            // The end code's own bits have been read by now, so they are part of the result.
            return at;
        } else if (code > next || (first && code >= clear)) {
            // A code equal to next is accepted: a decoder can build that string from the code
            // before it. Straight after a clear code the table holds no strings, so just plain
            // pixel values are allowed.
            return -1;
        } else if (first) {
            first = false;
        } else if (next < 4096 && ++next == (1 << width) && width < 12) {
            // With codeSize 2, next starts at 6; the second code after a clear makes it 7 and the
            // third makes it 8, which equals 1 << 3, so the fourth is read with 4 bits. Width
            // stops at 12, and next stops at 4096 when the table is full.
            ++width;
        }
    }
    return -1;
}

// The defaults describe a plain export, so a test names just the fields it changes. Designated
// initialisers must follow the order of declaration here.
struct TSaveOptions
{
    bool transparent = false;
    int32_t transparentColor = -1;
    int32_t loops = 0;
    bool minimizeDepth = false;
    bool optimizeColors = false;
    bool tablesEqual = true;
};

// Exports the whole set, frames 1 to count, with a fresh exporter for each call.
QString Save(const QString& path, TFrameSet& frames, const TDelays& delays, const TSaveOptions& o = {})
{
    TGIFAnimExport exporter;
    return exporter.save(path, frames.array, delays, 1, frames.count(), o.transparent, o.transparentColor, o.loops,
                         o.minimizeDepth, o.optimizeColors, o.tablesEqual);
}

// Each test gets its own fixture object and thus its own temporary folder, which is removed with
// it. File names need to be unique within a test at most.
class GifWriter : public ::testing::Test
{
protected:
    // The error texts come from the text table, whichever suite runs first.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/x3-no-language/")); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // ImageMagick must see our frames: frame count, delays, and every pixel's
    // colour (transparent where our pixel carries the transparent index).
    void expectImageMagickSees(const QString& file, TFrameSet& frames, const TDelays& delays, int32_t transparent)
    {
        const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
        // GTEST_SKIP leaves just this helper but marks the whole test as skipped, so call the
        // helper last, after the checks that do not need ImageMagick.
        if (convert.isEmpty() || identify.isEmpty())
            GTEST_SKIP() << "ImageMagick is not installed";
        QByteArray info;
        // %T is the delay in hundredths of a second. %W and %H give the canvas, not the image, so
        // a frame stored as a small change rectangle still reports the full size.
        ASSERT_TRUE(RunProgram(identify, {QStringLiteral("-format"), QStringLiteral("%T %W %H\n"), file}, &info));
        const QList<QByteArray> lines = info.trimmed().split('\n');
        ASSERT_EQ(lines.size(), frames.count());
        for (int32_t f = 0; f < frames.count(); ++f)
            EXPECT_EQ(lines[f], QByteArray::number(delays[f + 1] / 10) + ' ' + QByteArray::number(frames[1].width()) +
                                    ' ' + QByteArray::number(frames[1].height()))
                << "frame " << f + 1;
        QByteArray rgba;
        // Later images may hold no more than a change rectangle; -coalesce rebuilds the full
        // picture for each frame, giving 4 bytes per pixel, frame after frame.
        ASSERT_TRUE(RunProgram(convert, {file, QStringLiteral("-coalesce"), QStringLiteral("-depth"),
                                         QStringLiteral("8"), QStringLiteral("rgba:-")},
                               &rgba));
        const int32_t w = frames[1].width();
        const int32_t h = frames[1].height();
        // Guards the pointer arithmetic below, which relies on exactly this many bytes.
        ASSERT_EQ(rgba.size(), int64_t{w} * h * 4 * frames.count());
        int32_t mismatches = 0;
        for (int32_t f = 1; f <= frames.count(); ++f)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) +
                                    ((int64_t{f - 1} * h + y) * w + x) * 4;
                    // For a transparent pixel the alpha alone counts; the colour stored beneath it
                    // does not matter.
                    if (transparent >= 0 && frames[f].getPixel(x, y) == transparent) {
                        mismatches += p[3] != 0;
                    } else {
                        mismatches += p[3] != 255 ||
                                      Rgb(frames[f], x, y) != ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);
                    }
                }
        EXPECT_EQ(mismatches, 0);
    }

    QTemporaryDir dir;
};

TEST_F(GifWriter, SharedPaletteAnimationHasOneGlobalTableAndReadsBack)
{
    TFrameSet frames(3, 21, 15);
    const TRGBTable8 table = MakeTable(1);
    for (int32_t f = 1; f <= 3; ++f)
        frames[f].setPalette(table, fpsOverrideBackup);
    FillRandom(frames[1], 10, 16);
    // Starting from a copy leaves the filled area, columns 9 to 12 and rows 4 to 6, as the sole
    // difference between the frames.
    frames[1].copyTo(&frames[2]);
    frames[2].fillArea(7, 9, 4, 12, 6);
    FillRandom(frames[3], 30, 16);
    TDelays delays{};
    // Whole multiples of 10 survive the conversion to hundredths, so the delays can be compared
    // exactly after reading back.
    delays[1] = 100;
    delays[2] = 250;
    delays[3] = 40;
    const QString file = path("shared.gif");
    ASSERT_TRUE(Save(file, frames, delays).isEmpty());

    const TGifLayout layout = Parse(ReadAll(file));
    ASSERT_TRUE(layout.valid);
    // Global table present, size field 7, which is 256 entries.
    EXPECT_EQ(layout.screenPacked, 0x80 | 7);
    EXPECT_EQ(layout.background, 255);
    EXPECT_EQ(layout.loopCount, -1);
    EXPECT_EQ(layout.comment, QByteArray("Created with Tessary"));
    ASSERT_EQ(layout.images.size(), 3u);
    for (const auto& image : layout.images) {
        EXPECT_EQ(image.packed & 0x80, 0);
        EXPECT_EQ(image.controlPacked, 2); // disposal none, user input, no transparency
    }
    // The second frame carries only its change rectangle, widened to even columns.
    EXPECT_EQ(layout.images[1].left, 8);
    EXPECT_EQ(layout.images[1].top, 4);
    EXPECT_EQ(layout.images[1].width, 5);
    EXPECT_EQ(layout.images[1].height, 3);

    // Our own reader gives back the very indexes.
    TGIF gif;
    uint16_t count = 0, width = 0, height = 0;
    int32_t transparent = 0;
    ASSERT_TRUE(gif.getInfo(file, count, width, height, transparent).isEmpty());
    EXPECT_EQ(count, 3);
    TFrameSet back(3, width, height);
    TDelays backDelays{};
    ASSERT_TRUE(gif.processFrames(file, 1, 3, back.array, backDelays).isEmpty());
    for (int32_t f = 1; f <= 3; ++f) {
        EXPECT_TRUE(back[f].equals(frames[f])) << "frame " << f;
        EXPECT_EQ(backDelays[f], delays[f]);
    }
    expectImageMagickSees(file, frames, delays, -1);
}

TEST_F(GifWriter, FramesWithOwnPalettesGetLocalTables)
{
    TFrameSet frames(3, 17, 9);
    for (int32_t f = 1; f <= 3; ++f) {
        frames[f].setPalette(MakeTable(f), fpsOverrideBackup);
        // Frame 2 stays below index 5 while its neighbours go up to 199, so the table size has to
        // be chosen for each image.
        FillRandom(frames[f], 40 + f, f == 2 ? 5 : 200);
    }
    TDelays delays{};
    delays[2] = 70;
    const QString file = path("local.gif");
    ASSERT_TRUE(Save(file, frames, delays, {.tablesEqual = false}).isEmpty());
    const TGifLayout layout = Parse(ReadAll(file));
    ASSERT_TRUE(layout.valid);
    EXPECT_EQ(layout.screenPacked & 0x80, 0);
    ASSERT_EQ(layout.images.size(), 3u);
    // Size field 2 means 2 << 2 = 8 entries, the smallest power of two that holds five.
    EXPECT_EQ(layout.images[1].packed, 0x80 | 2); // five colours: 3 bits
    EXPECT_EQ(layout.images[1].codeSize, 3);
    EXPECT_EQ(layout.images[0].packed, 0x80 | 7);
    expectImageMagickSees(file, frames, delays, -1);
}

TEST_F(GifWriter, OptimizedColorsCompactEachImage)
{
    TFrameSet frames(2, 8, 8);
    TRGBTable8 table = MakeTable(5);
    for (int32_t f = 1; f <= 2; ++f) {
        frames[f].setPalette(table, fpsOverrideBackup);
        // The frames use high indexes but few colours: 200 alone, then 200 and 250. Written
        // unchanged they would need 8 bits; renumbered they fit the 4-entry tables expected below.
        frames[f].fill(200);
    }
    frames[2].fillArea(250, 2, 2, 5, 5);
    TDelays delays{};
    const QString file = path("optimized.gif");
    ASSERT_TRUE(Save(file, frames, delays, {.minimizeDepth = false, .optimizeColors = true}).isEmpty());
    const TGifLayout layout = Parse(ReadAll(file));
    ASSERT_TRUE(layout.valid);
    // No global table; the size field follows the deepest frame.
    EXPECT_EQ(layout.screenPacked, 7);
    ASSERT_EQ(layout.images.size(), 2u);
    EXPECT_EQ(layout.images[0].packed, 0x80 | 1);
    EXPECT_EQ(layout.images[0].codeSize, 2);
    expectImageMagickSees(file, frames, delays, -1);
}

TEST_F(GifWriter, TransparentFramesAreWrittenWholeWithRestoreToBackground)
{
    TFrameSet frames(2, 10, 6);
    const TRGBTable8 table = MakeTable(8);
    for (int32_t f = 1; f <= 2; ++f) {
        frames[f].setPalette(table, fpsOverrideBackup);
        frames[f].fill(3);
    }
    frames[1].fillArea(1, 1, 1, 4, 4);
    frames[2].fillArea(2, 5, 0, 9, 2);
    TDelays delays{};
    delays[1] = 125;
    delays[2] = 9;
    const QString file = path("transparent.gif");
    ASSERT_TRUE(Save(file, frames, delays, {.transparent = true, .transparentColor = 3, .loops = 1}).isEmpty());
    const TGifLayout layout = Parse(ReadAll(file));
    ASSERT_TRUE(layout.valid);
    EXPECT_EQ(layout.background, 3);
    EXPECT_EQ(layout.loopCount, 1);
    ASSERT_EQ(layout.images.size(), 2u);
    for (const auto& image : layout.images) {
        // Disposal method 2, restore to background, sits two bits up and gives 8; 2 is the user
        // input flag and 1 says that the transparent index is valid.
        EXPECT_EQ(image.controlPacked, 8 | 2 | 1);
        EXPECT_EQ(image.transparentIndex, 3);
        EXPECT_EQ(image.width, 10);
        EXPECT_EQ(image.height, 6);
    }
    // Delays are cut down, not rounded: 125 ms becomes 12 hundredths and 9 ms becomes 0.
    EXPECT_EQ(layout.images[0].delay, 12);
    EXPECT_EQ(layout.images[1].delay, 0);
    // The delays as the file holds them, turned back into milliseconds: 120 and 0.
    TDelays hundredths{};
    hundredths[1] = 120;
    expectImageMagickSees(file, frames, hundredths, 3);
}

TEST_F(GifWriter, ChangeRectangleIsAlignedToEvenColumns)
{
    // The left edge moves down and the right edge up to an even column, within the frame. A change
    // at 5 gives columns 4 to 6, one at 4 stays a single column, and one at 9 gives 8 to 9, as the
    // frame ends there.
    struct Case
    {
        int32_t changedX;
        int32_t left, width, height;
    };
    // -1: no change at all, which still gives a small image at the origin.
    for (const Case c : {Case{5, 4, 3, 1}, Case{4, 4, 1, 1}, Case{-1, 0, 3, 2}, Case{9, 8, 2, 1}}) {
        TFrameSet frames(2, 10, 4);
        frames[1].setPalette(MakeTable(2), fpsOverrideBackup);
        frames[2].setPalette(MakeTable(2), fpsOverrideBackup);
        frames[1].fill(1);
        frames[2].fill(1);
        if (c.changedX >= 0)
            frames[2].setPixel(c.changedX, 2, 2);
        TDelays delays{};
        const QString file = path("rect.gif");
        ASSERT_TRUE(Save(file, frames, delays).isEmpty());
        const TGifLayout layout = Parse(ReadAll(file));
        ASSERT_EQ(layout.images.size(), 2u);
        EXPECT_EQ(layout.images[1].left, c.left) << c.changedX;
        EXPECT_EQ(layout.images[1].width, c.width) << c.changedX;
        EXPECT_EQ(layout.images[1].height, c.height) << c.changedX;
        EXPECT_EQ(layout.images[1].codeSize, 2) << c.changedX; // never below 2
        TGIF gif;
        uint16_t count = 0, width = 0, height = 0;
        int32_t transparent = 0;
        ASSERT_TRUE(gif.getInfo(file, count, width, height, transparent).isEmpty());
        TFrameSet back(2, width, height);
        ASSERT_TRUE(gif.processFrames(file, 1, 2, back.array, delays).isEmpty());
        // The file holds just the rectangle for frame 2, so equality here shows that the reader
        // lays it over frame 1 correctly.
        EXPECT_TRUE(back[2].equals(frames[2])) << c.changedX;
    }
}

// A frame's image covers the pixels whose colour changed from the frame
// before: in a 40 x 3 field of index 1, row 1 changes at the columns given.
TEST_F(GifWriter, ChangeRectangleFollowsColoursNotIndices)
{
    TRGBTable8 table = MakeTable(7);
    table[2] = table[1]; // index 2 shows the colour of index 1
    TRGBTable8 unusedEntryChanged = table;
    // No pixel uses entry 200, so the two tables differ while the shown colours stay the same.
    unusedEntryChanged[200].red ^= 0xFF;
    struct Change
    {
        // The sign picks the index and the absolute value the column, so column 0 can only be set
        // to index 3.
        std::vector<int32_t> columns; // set to index 3, or to 2 where negative
        const TRGBTable8* table;
    };
    struct Case
    {
        const char* name;
        std::vector<Change> frames; // after the first
        int32_t left, width;        // of the last image
    };
    // In the first case column 3 shows its old colour, so 29 alone counts, widened to 28 to 30. In
    // the second, column 3 already changed in the frame before, leaving 37, widened to 36 to 38; a
    // comparison with the first frame would start at column 2.
    const Case cases[] = {
        {"same colour under another index", {{{-3, 29}, &table}}, 28, 3},
        // The second frame is compared by index; the third, with a table of its
        // own, by colour against the second, not against the first.
        {"table changes after an index comparison", {{{3}, &table}, {{3, 37}, &unusedEntryChanged}}, 36, 3},
        {"change at both ends", {{{0, 39}, &table}}, 0, 40},
    };
    for (const Case& c : cases) {
        TFrameSet frames(1 + static_cast<int32_t>(c.frames.size()), 40, 3);
        frames[1].setPalette(table, fpsOverrideBackup);
        frames[1].fill(1);
        for (size_t i = 0; i < c.frames.size(); ++i) {
            // Frame numbers start at 1 and frame 1 is the unchanged field, hence the offset of 2.
            TFrame& frame = frames[static_cast<int32_t>(i) + 2];
            frame.setPalette(*c.frames[i].table, fpsOverrideBackup);
            frame.fill(1);
            for (const int32_t column : c.frames[i].columns)
                frame.setPixel(std::abs(column), 1, column < 0 ? 2 : 3);
        }
        TDelays delays{};
        const QString file = path("colours.gif");
        ASSERT_TRUE(Save(file, frames, delays, {.tablesEqual = false}).isEmpty()) << c.name;
        const TGifLayout layout = Parse(ReadAll(file));
        ASSERT_EQ(layout.images.size(), c.frames.size() + 1) << c.name;
        EXPECT_EQ(layout.images.back().left, c.left) << c.name;
        EXPECT_EQ(layout.images.back().width, c.width) << c.name;
        EXPECT_EQ(layout.images.back().top, 1) << c.name;
        EXPECT_EQ(layout.images.back().height, 1) << c.name;
    }
}

TEST_F(GifWriter, LoopCountIsWrittenOnlyWhenPositive)
{
    // No extension for 0, and the count is capped to its 16-bit field: 70000 must give 65535,
    // where plain truncation would give 4464.
    for (const auto& [loops, expected] : std::vector<std::pair<int32_t, int32_t>>{{0, -1}, {1, 1}, {70000, 65535}}) {
        TFrameSet frames(1, 3, 3);
        TDelays delays{};
        const QString file = path("loop.gif");
        ASSERT_TRUE(Save(file, frames, delays, {.loops = loops}).isEmpty());
        EXPECT_EQ(Parse(ReadAll(file)).loopCount, expected) << loops;
    }
}

TEST_F(GifWriter, FullCodeTableRestartsWithClearCode)
{
    // Random pixels over 256 colours fill the 4096-entry table several times.
    TFrameSet frames(1, 160, 120);
    frames[1].setPalette(MakeTable(3), fpsOverrideBackup);
    FillRandom(frames[1], 77, 256);
    TDelays delays{};
    const QString file = path("random.gif");
    ASSERT_TRUE(Save(file, frames, delays).isEmpty());
    TGIF gif;
    uint16_t count = 0, width = 0, height = 0;
    int32_t transparent = 0;
    ASSERT_TRUE(gif.getInfo(file, count, width, height, transparent).isEmpty());
    TFrameSet back(1, width, height);
    ASSERT_TRUE(gif.processFrames(file, 1, 1, back.array, delays).isEmpty());
    // One code read at the wrong width, or a missed table restart, would garble the pixels after
    // it, so equality covers the whole stream.
    EXPECT_TRUE(back[1].equals(frames[1]));
    expectImageMagickSees(file, frames, delays, -1);
}

// Full sub-blocks of 255 bytes but the last, and no byte after the one that
// holds the end code: frames of many sizes and contents, so that the codes
// end on a byte boundary too, and tables restart several times.
TEST_F(GifWriter, ImageDataFillsSubBlocksAndEndsWithTheEndCode)
{
    std::mt19937 random(99);
    int32_t byteAligned = 0;
    int32_t restarted = 0;
    for (int32_t round = 0; round < 24; ++round) {
        // The first 16 rounds stay within 40 x 30 and vary how the codes end; the last 8 go up to
        // 300 x 200 to give the code table enough data to fill up.
        const int32_t width = 1 + static_cast<int32_t>(random() % (round < 16 ? 40 : 300));
        const int32_t height = 1 + static_cast<int32_t>(random() % (round < 16 ? 30 : 200));
        // Runs through 2, 4, 8 and so on to 256 colours, then starts again, so both the small and
        // the large sizes meet each depth.
        const int32_t colors = 1 << (1 + round % 8);
        TFrameSet frames(1, width, height);
        frames[1].setPalette(MakeTable(round), fpsOverrideBackup);
        FillRandom(frames[1], 500 + round, colors);
        TDelays delays{};
        const QString file = path("blocks.gif");
        ASSERT_TRUE(Save(file, frames, delays).isEmpty());
        const TGifLayout layout = Parse(ReadAll(file));
        ASSERT_TRUE(layout.valid) << round;
        ASSERT_EQ(layout.images.size(), 1u) << round;
        const TGifLayout::Image& image = layout.images[0];
        ASSERT_FALSE(image.blockSizes.empty()) << round;
        for (size_t k = 0; k + 1 < image.blockSizes.size(); ++k)
            ASSERT_EQ(image.blockSizes[k], 255) << round << " block " << k;
        int32_t clears = 0;
        const int64_t bits = CodeStreamBits(image.data, image.codeSize, clears);
        ASSERT_GT(bits, 0) << round;
        // Rounds up to whole bytes: 16 bits need 2 bytes and 17 need 3.
        EXPECT_EQ(int64_t{image.data.size()}, (bits + 7) / 8) << round; // no spare byte
        byteAligned += bits % 8 == 0;
        // One clear code may simply open the stream; a second one means that the table was
        // restarted.
        restarted += clears > 1;

        TGIF gif;
        uint16_t count = 0, readWidth = 0, readHeight = 0;
        int32_t transparent = 0;
        ASSERT_TRUE(gif.getInfo(file, count, readWidth, readHeight, transparent).isEmpty());
        TFrameSet back(1, readWidth, readHeight);
        ASSERT_TRUE(gif.processFrames(file, 1, 1, back.array, delays).isEmpty());
        EXPECT_TRUE(back[1].equals(frames[1])) << round;
    }
    EXPECT_GT(byteAligned, 0); // the case that used to leave a spare zero byte
    // These two counts prove that the sizes drawn really reached both cases. Changing the seed or
    // the rounds may make them fail although the writer still works.
    EXPECT_GT(restarted, 0);
}

TEST_F(GifWriter, UncreatableFileGivesTheOpeningErrorWithItsReasonAndWritesNothing)
{
    TFrameSet frames(1, 2, 2);
    TDelays delays{};
    // The parent folders are never created, so opening the file fails with ENOENT, whose system
    // text is expected inside the message.
    const QString file = dir.filePath(QStringLiteral("no/such/folder/x.gif"));
    EXPECT_EQ(Save(file, frames, delays).toStdString(),
              (QStringLiteral("Error opening File! [") + file + QStringLiteral("]\r\n")
               + QString::fromLocal8Bit(std::strerror(ENOENT)) + QStringLiteral("\r\nThe File on Disk is unchanged."))
                  .toStdString());
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
