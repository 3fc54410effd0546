/*
 * Checks the GIF reader against streams built byte by byte, files from the program's own writer
 * and files decoded by ImageMagick. Most tests build a stream with GifBuilder, store it with
 * WriteFile and pass it to ReadGif, which asks for the file's size and count first and then
 * decodes into frames of that size. Frames and delays are numbered from 1, and slot 0 of the frame
 * array stays null. The restore-to-previous cases are used twice, once against indexes written out
 * by hand and once against ImageMagick's pixels. The ImageMagick tests are skipped when its
 * convert program is not installed.
 */
#include "fileformats/gif_reader.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "core/file_utils.h"
#include "core/text_table.h"
#include "fileformats/gif_writer.h"
#include "model/image/frame.h"

namespace {

// The text expected for malformed content. Files that merely end too soon expect the same text
// passed through WithEndsEarly.
QString NotValid()
{
    return GetText(QStringLiteral("STRING_CONST.001B"));
}

// Frame numbers 1..count of the screen size, element 0 empty as in a container.
struct TFrameSet
{
    // Each frame gets the full screen size, because the reader delivers composed screens rather
    // than the partial images stored in the file.
    TFrameSet(int32_t count, int32_t width, int32_t height)
    {
        array.push_back(nullptr);
        for (int32_t i = 0; i < count; ++i) {
            // Frames are held by pointer so that their addresses stay fixed while the vector
            // grows; `array` keeps those addresses.
            owned.push_back(std::make_unique<TFrame>());
            owned.back()->resize(width, height);
            array.push_back(owned.back().get());
        }
    }
    // Valid numbers are 1..count. There is no bounds check, and 0 would dereference the null slot.
    TFrame& operator[](int32_t number) { return *array[number]; }
    std::vector<std::unique_ptr<TFrame>> owned;
    // Does not own its frames, so it must not be used after the set is gone.
    TFrameArray array;
};

// Writes GIF streams byte by byte. The LZW data is sent as literal codes with
// a clear code before the table would grow, so the code width stays fixed.
class GifBuilder
{
public:
    // Writes the signature and the screen descriptor, so it has to be the first call of a chain.
    // An empty table leaves out the global colour table. Colours are given as 0xRRGGBB.
    GifBuilder& screen(int32_t width, int32_t height, const std::vector<uint32_t>& globalTable,
                       uint8_t background = 0, const char* version = "89a")
    {
        bytes.append("GIF", 3);
        bytes.append(version, 3);
        word(width);
        word(height);
        const int32_t field = tableField(globalTable);
        // The top bit announces the table and the low bits give its size: four colours make field
        // 1 and the byte 0x81.
        bytes.append(char(globalTable.empty() ? 0 : 0x80 | field));
        bytes.append(char(background));
        bytes.append('\0');
        table(globalTable, field);
        return *this;
    }
    // The control applies to the image that follows it. `delay` is in hundredths of a second, as
    // GIF stores it.
    GifBuilder& control(int32_t disposal, bool transparent, uint8_t index, int32_t delay)
    {
        bytes.append("\x21\xF9\x04", 3);
        // Disposal sits above the two lowest bits: disposal 2 with transparency gives 2 << 2 | 1 =
        // 9.
        bytes.append(char((disposal << 2) | (transparent ? 1 : 0)));
        word(delay);
        bytes.append(char(index));
        bytes.append('\0');
        return *this;
    }
    // `pixels` holds rows from top to bottom even for an interlaced image; the reordering happens
    // here. Each index must be below 1 << codeSize, since larger values are the clear and end
    // codes or undefined ones. The default 2 covers indexes 0 to 3.
    GifBuilder& image(int32_t left, int32_t top, int32_t width, int32_t height, const std::vector<uint8_t>& pixels,
                      const std::vector<uint32_t>& localTable = {}, bool interlaced = false, int32_t codeSize = 2)
    {
        bytes.append('\x2C');
        word(left);
        word(top);
        word(width);
        word(height);
        const int32_t field = tableField(localTable);
        // Bit 7 announces a local table and bit 6 marks the rows as interlaced.
        bytes.append(char((localTable.empty() ? 0 : 0x80 | field) | (interlaced ? 0x40 : 0)));
        table(localTable, field);
        bytes.append(char(codeSize));
        std::vector<uint8_t> order = pixels;
        if (interlaced) {
            order.clear();
            // The four passes store every 8th row from 0, every 8th from 4, every 4th from 2 and
            // every 2nd from 1. Ten rows are therefore stored as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            const int32_t starts[] = {0, 4, 2, 1};
            const int32_t steps[] = {8, 8, 4, 2};
            for (int32_t pass = 0; pass < 4; ++pass)
                for (int32_t y = starts[pass]; y < height; y += steps[pass])
                    order.insert(order.end(), pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        }
        literalData(order, codeSize);
        return *this;
    }
    // Literal 8-bit codes without any clear code after the first: the table
    // fills up and later codes stay 12 bits wide.
    GifBuilder& imageWithoutClears(int32_t width, int32_t height, const std::vector<uint8_t>& pixels)
    {
        bytes.append('\x2C');
        word(0);
        word(0);
        word(width);
        word(height);
        bytes.append('\0');
        bytes.append('\x08');
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        int32_t bits = 0;
        int32_t codeWidth = 9;
        // With 8-bit pixels, 256 is the clear code and 257 the end code, so the first free table
        // entry is 258 and codes start 9 bits wide.
        int32_t next = 258;
        auto put = [&](uint32_t code) {
            // Codes are packed from the lowest bit up. At most 7 bits are left over from the
            // previous code, so even a 12-bit code fits the accumulator.
            acc |= code << bits;
            bits += codeWidth;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        put(256);
        for (size_t i = 0; i < pixels.size(); ++i) {
            put(pixels[i]);
            // Counts table entries the way a decoder does: the first code after a clear adds none,
            // and each later one adds one. The entry for pixel 254 brings `next` to 512, so the
            // code after it is 10 bits wide. If writer and reader changed width at different
            // codes, everything after that point would be misread. At 4096 the count stops and the
            // width stays 12.
            if (i > 0 && next < 4096) {
                ++next;
                if (next == (1 << codeWidth) && codeWidth < 12)
                    ++codeWidth;
            }
        }
        put(257);
        if (bits > 0)
            data.push_back(uint8_t(acc));
        // Data goes out in sub-blocks of at most 255 bytes, each after its length byte: 300 bytes
        // become 255 and 45. The zero length written after the loop ends the data.
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            bytes.append(char(n));
            bytes.append(reinterpret_cast<const char*>(data.data() + at), qsizetype(n));
        }
        bytes.append('\0');
        return *this;
    }
    GifBuilder& trailer()
    {
        bytes.append('\x3B');
        return *this;
    }
    QByteArray bytes;

private:
    void word(int32_t v)
    {
        bytes.append(char(v & 0xFF));
        bytes.append(char((v >> 8) & 0xFF));
    }
    // Finds the smallest field whose table of 2 << field entries holds all the colours: 2 colours
    // give 0, 3 or 4 give 1, 256 give 7. More than 256 colours would not fit the three bits the
    // format has for it.
    static int32_t tableField(const std::vector<uint32_t>& t)
    {
        int32_t field = 0;
        while ((2 << field) < static_cast<int32_t>(t.size()))
            ++field;
        return field;
    }
    void table(const std::vector<uint32_t>& t, int32_t field)
    {
        if (t.empty())
            return;
        // The file must hold as many entries as the field promises, so a short table is filled up
        // with black: three colours are followed by one black entry.
        for (int32_t i = 0; i < (2 << field); ++i) {
            const uint32_t c = i < static_cast<int32_t>(t.size()) ? t[i] : 0;
            bytes.append(char(c >> 16));
            bytes.append(char(c >> 8));
            bytes.append(char(c));
        }
    }
    void literalData(const std::vector<uint8_t>& pixels, int32_t codeSize)
    {
        // For codeSize 2 the clear code is 4, the end code is 5 and each code takes 3 bits.
        // codeSize must be at least 2, or the modulus in the loop below becomes zero.
        const int32_t clear = 1 << codeSize;
        const int32_t width = codeSize + 1;
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        int32_t bits = 0;
        auto put = [&](uint32_t code) {
            acc |= code << bits;
            bits += width;
            while (bits >= 8) {
                data.push_back(uint8_t(acc));
                acc >>= 8;
                bits -= 8;
            }
        };
        for (size_t i = 0; i < pixels.size(); ++i) {
            // A decoder adds an entry for each code except the first after a clear. With codeSize
            // 2 the entries start at 6, so two pixels leave the next free entry at 7. A third
            // pixel would bring it to 8, and the decoder would then expect 4-bit codes.
            if (i % size_t(clear - 2) == 0)
                put(clear);
            put(pixels[i]);
        }
        put(clear + 1);
        // The last codes rarely end on a byte boundary; the remaining bits go out padded with
        // zeros.
        if (bits > 0)
            data.push_back(uint8_t(acc));
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            bytes.append(char(n));
            bytes.append(reinterpret_cast<const char*>(data.data() + at), qsizetype(n));
        }
        bytes.append('\0');
    }
};

// Opening with WriteOnly empties an existing file, so tests can reuse one name. The file is closed
// when the function returns, before anything reads it.
QString WriteFile(const QTemporaryDir& dir, const QString& fileName, const QByteArray& content)
{
    const QString path = dir.filePath(fileName);
    QFile file(path);
    // ASSERT_TRUE returns without a value and would not compile in a function that returns a path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

// When infoError is set, nothing was decoded and `frames` is null. When only `error` is set, the
// frames exist and can hold what was decoded before the failure, which the missing-trailer check
// relies on.
struct TReadResult
{
    QString infoError;
    QString error;
    uint16_t count = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    int32_t transparent = -1;
    std::unique_ptr<TFrameSet> frames;
    TDelays delays{};
};

// The accessor's way: getInfo, then every image into frames 1..n.
TReadResult ReadGif(const QString& path, int32_t maxImages = 0)
{
    TReadResult r;
    TGIF gif;
    r.infoError = gif.getInfo(path, r.count, r.width, r.height, r.transparent);
    if (!r.infoError.isEmpty())
        return r;
    // A count of 0 still asks for one image, so a damaged file reaches the decoder and its error
    // text can be checked.
    const int32_t images = maxImages > 0 ? maxImages : std::max<int32_t>(r.count, 1);
    r.frames = std::make_unique<TFrameSet>(images, r.width, r.height);
    // The two numbers are the first and last frame to fill, counted from 1.
    r.error = gif.processFrames(path, 1, images, r.frames->array, r.delays);
    return r;
}

// Packs a colour as 0xRRGGBB, the layout of the palettes passed to GifBuilder, so expected values
// can be written the same way. Comparing colours also works where the reader renumbers indexes.
uint32_t Rgb(const TFrame& frame, int32_t x, int32_t y)
{
    const TRGBTableEntry e = frame.getRgbTableEntry(frame.getPixel(x, y));
    return (uint32_t(e.red) << 16) | (uint32_t(e.green) << 8) | e.blue;
}

QString Program(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

bool RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000))
        return false;
    // Only standard output is taken: ExpectSameAsImageMagick expects an exact number of pixel
    // bytes, and a warning mixed in would shift them.
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Compares our frames with the composed frames ImageMagick decodes: a pixel
// it shows transparent must carry our transparent index, any other its colour.
void ExpectSameAsImageMagick(const QString& convert, const QString& path, const TReadResult& r)
{
    QByteArray rgba;
    // The coalesce option makes ImageMagick compose each frame to the full screen, as our reader
    // does. Without it, partial images would come out and could not be compared. The output is
    // raw, four 8-bit values per pixel.
    ASSERT_TRUE(RunProgram(convert, {path, QStringLiteral("-coalesce"), QStringLiteral("-depth"), QStringLiteral("8"),
                              QStringLiteral("rgba:-")},
                    &rgba));
    const int64_t frameBytes = int64_t{r.width} * r.height * 4;
    // This must stop the test on a difference, since the loops below index the buffer without
    // further checks.
    ASSERT_EQ(rgba.size(), frameBytes * r.count);
    // Mismatches are counted so that a wrong frame gives one failure instead of one for each
    // pixel.
    int32_t mismatches = 0;
    for (int32_t f = 0; f < r.count; ++f) {
        const TFrame& frame = *r.frames->array[f + 1];
        for (int32_t y = 0; y < r.height; ++y)
            for (int32_t x = 0; x < r.width; ++x) {
                const auto* p = reinterpret_cast<const uint8_t*>(rgba.constData()) + f * frameBytes +
                                (int64_t{y} * r.width + x) * 4;
                // The colour under a fully transparent pixel means nothing, so only the index is
                // compared there.
                if (p[3] == 0) {
                    if (frame.getPixel(x, y) != r.transparent)
                        ++mismatches;
                } else if (Rgb(frame, x, y) != ((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2])) {
                    ++mismatches;
                }
            }
    }
    EXPECT_EQ(mismatches, 0);
}

// Black, red, green and blue, so tests can tell indexes 0 to 3 apart by colour as well.
const std::vector<uint32_t> Palette4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TEST(GifReader, SingleImageGivesPixelsPaletteAndScreenSize)
{
    QTemporaryDir dir;
    // The same image is read under both version marks, since neither the size nor the pixels may
    // depend on them.
    for (const char* version : {"87a", "89a"}) {
        const std::vector<uint8_t> pixels = {0, 1, 2, 3, 3, 2, 1, 0, 1, 1, 2, 2};
        const QByteArray gif = GifBuilder().screen(4, 3, Palette4, 0, version).image(0, 0, 4, 3, pixels).trailer().bytes;
        const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("single.gif"), gif));
        ASSERT_TRUE(r.infoError.isEmpty()) << version;
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.width, 4);
        EXPECT_EQ(r.height, 3);
        // Without a control block no transparent index exists, which is reported as -1.
        EXPECT_EQ(r.transparent, -1);
        for (int32_t i = 0; i < 12; ++i)
            EXPECT_EQ((*r.frames)[1].getPixel(i % 4, i / 4), pixels[i]);
        EXPECT_EQ(Rgb((*r.frames)[1], 1, 0), 0xFF0000u);
        EXPECT_EQ(Rgb((*r.frames)[1], 3, 0), 0x0000FFu);
    }
}

TEST(GifReader, InterlacedRowsLandInPassOrder)
{
    QTemporaryDir dir;
    std::vector<uint8_t> pixels;
    // Row y holds y % 4 and (y + 1) % 4, so neighbouring rows differ. Ten rows are enough for all
    // four passes: the second stored row is row 8, and a reader that ignored interlacing would
    // show its 0 in row 1, where 1 belongs.
    for (int32_t y = 0; y < 10; ++y)
        pixels.insert(pixels.end(), {uint8_t(y % 4), uint8_t((y + 1) % 4)});
    const QByteArray gif = GifBuilder().screen(2, 10, Palette4).image(0, 0, 2, 10, pixels, {}, true).trailer().bytes;
    const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("inter.gif"), gif));
    ASSERT_TRUE(r.error.isEmpty());
    for (int32_t y = 0; y < 10; ++y) {
        EXPECT_EQ((*r.frames)[1].getPixel(0, y), y % 4) << y;
        EXPECT_EQ((*r.frames)[1].getPixel(1, y), (y + 1) % 4) << y;
    }
}

TEST(GifReader, ComposesFramesWithDisposalTransparencyAndDelays)
{
    QTemporaryDir dir;
    const std::vector<uint8_t> full(16, 1);
    const QByteArray gif = GifBuilder()
                               .screen(4, 4, Palette4)
                               .control(1, false, 0, 5)
                               .image(0, 0, 4, 4, full)
                               // Index 3 is transparent: those pixels keep frame 1's colour.
                               .control(2, true, 3, 12)
                               .image(1, 1, 2, 2, {2, 3, 3, 2})
                               // Restores the previous rectangle to index 3 (the last control's index).
                               .control(0, false, 3, 7000)
                               .image(0, 0, 1, 1, {0})
                               .trailer()
                               .bytes;
    const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("anim.gif"), gif));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.count, 3);
    // Only the second control sets the transparency flag. The index 3 in the third one comes
    // without the flag and does not count as a vote.
    EXPECT_EQ(r.transparent, 3);
    // The file's 5 hundredths of a second are reported as 50 ms.
    EXPECT_EQ(r.delays[1], 50);
    EXPECT_EQ(r.delays[2], 120);
    EXPECT_EQ(r.delays[3], 65535); // 70 s does not fit the slot: kept at its maximum
    // The 2 x 2 image puts index 2 at (1,1) and (2,2). The transparent pixels at (2,1) and (1,2)
    // let the 1 of the first frame show through.
    const TFrame& second = (*r.frames)[2];
    EXPECT_EQ(second.getPixel(1, 1), 2);
    EXPECT_EQ(second.getPixel(2, 1), 1);
    EXPECT_EQ(second.getPixel(1, 2), 1);
    EXPECT_EQ(second.getPixel(0, 0), 1);
    // Disposal 2 clears the second image's rectangle before the third is drawn, so (1,1) and (2,2)
    // read 3, while (3,3) and (3,0) lie outside it and keep 1.
    const TFrame& third = (*r.frames)[3];
    EXPECT_EQ(third.getPixel(0, 0), 0);
    EXPECT_EQ(third.getPixel(1, 1), 3);
    EXPECT_EQ(third.getPixel(2, 2), 3);
    EXPECT_EQ(third.getPixel(3, 3), 1);
    EXPECT_EQ(third.getPixel(3, 0), 1);
}

TEST(GifReader, RestoreToPreviousBringsBackTheEarlierFrame)
{
    QTemporaryDir dir;
    const QByteArray gif = GifBuilder()
                               .screen(4, 4, Palette4)
                               .control(1, false, 0, 0)
                               .image(0, 0, 4, 4, std::vector<uint8_t>(16, 1))
                               .control(3, false, 0, 0)
                               .image(0, 0, 2, 2, {2, 2, 2, 2})
                               .control(0, false, 0, 0)
                               .image(3, 3, 1, 1, {0})
                               .trailer()
                               .bytes;
    const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("restore.gif"), gif));
    ASSERT_TRUE(r.error.isEmpty());
    // The second frame itself shows the small image; disposal 3 takes effect only when the next
    // image is drawn.
    EXPECT_EQ((*r.frames)[2].getPixel(1, 1), 2);
    // The 2 x 2 area is back to the first frame's 1, although the third image draws nothing there.
    EXPECT_EQ((*r.frames)[3].getPixel(1, 1), 1);
    EXPECT_EQ((*r.frames)[3].getPixel(3, 3), 0);
}

// "Restore to previous" files with index 0 as screen background and
// transparent index, so that ImageMagick's transparent pixels are ours too.
struct TRestoreCase
{
    const char* what;
    QByteArray gif;
    // Left empty where the image has its own colour table: the case is then checked by colour, so
    // that merged tables may number their entries freely.
    std::vector<std::vector<uint8_t>> frames; // 4 x 4 indexes per frame
};

// The order matters, because the colour check picks the case with its own table by position 2. In
// the first case two images in a row restore, so the fourth frame is all 1 again except for its
// own pixel at (3,0). In the second no earlier image exists, and the area returns to background
// index 0. In the third, index 1 means 0xABCDEF only within the middle image.
std::vector<TRestoreCase> RestoreToPreviousCases()
{
    const std::vector<uint8_t> ones(16, 1);
    return {
        {"two restoring images over overlapping areas",
         GifBuilder()
             .screen(4, 4, Palette4)
             .control(1, true, 0, 0)
             .image(0, 0, 4, 4, ones)
             .control(3, true, 0, 0)
             .image(0, 0, 3, 3, std::vector<uint8_t>(9, 2))
             .control(3, true, 0, 0)
             .image(1, 1, 3, 3, std::vector<uint8_t>(9, 3))
             .control(1, true, 0, 0)
             .image(3, 0, 1, 1, {2})
             .trailer()
             .bytes,
         {ones,
          {2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 1, 1, 1, 1, 1},
          {1, 1, 1, 1, 1, 3, 3, 3, 1, 3, 3, 3, 1, 3, 3, 3},
          {1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}},
        {"the first image restored to the background",
         GifBuilder()
             .screen(4, 4, Palette4)
             .control(3, true, 0, 0)
             .image(0, 0, 2, 2, {1, 1, 1, 1})
             .control(1, true, 0, 0)
             .image(2, 2, 2, 2, {2, 2, 2, 2})
             .trailer()
             .bytes,
         {{1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
          {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 2, 2}}},
        {"a restoring image with its own colour table",
         GifBuilder()
             .screen(4, 4, Palette4)
             .control(1, true, 0, 0)
             .image(0, 0, 4, 4, ones)
             .control(3, true, 0, 0)
             .image(1, 0, 2, 4, {1, 1, 1, 1, 1, 1, 1, 1}, {0x000000, 0xABCDEF})
             .control(1, true, 0, 0)
             .image(0, 3, 1, 1, {3})
             .trailer()
             .bytes,
         {}},
    };
}

TEST(GifReader, RestoreToPreviousBringsBackTheStateBeforeTheImage)
{
    QTemporaryDir dir;
    for (const TRestoreCase& c : RestoreToPreviousCases()) {
        SCOPED_TRACE(c.what);
        const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("restore.gif"), c.gif));
        ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
        // Runs zero times for the case without listed indexes, which is checked by colour after
        // the loop.
        for (size_t f = 0; f < c.frames.size(); ++f)
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_EQ((*r.frames)[int32_t(f) + 1].getPixel(i % 4, i / 4), c.frames[f][size_t(i)])
                    << "frame " << f + 1 << " at " << i % 4 << "," << i / 4;
    }
    // With merged colour tables the restored pixels keep their colours.
    const TReadResult merged = ReadGif(WriteFile(dir, QStringLiteral("restore.gif"), RestoreToPreviousCases()[2].gif));
    // The middle image covers columns 1 and 2, so (1,1) shows colour 1 of its own table.
    EXPECT_EQ(Rgb((*merged.frames)[2], 1, 1), 0xABCDEFu);
    // Position 12 is (0,3), where the last image draws index 3, blue. All others must be red
    // again, including the two columns the middle image had covered.
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(Rgb((*merged.frames)[3], i % 4, i / 4), i == 12 ? 0x0000FFu : 0xFF0000u) << i;
}

TEST(GifReader, LocalTableOfAPartialImageKeepsTheColoursAroundIt)
{
    QTemporaryDir dir;
    const QByteArray gif = GifBuilder()
                               .screen(3, 2, Palette4)
                               .control(1, false, 0, 0)
                               .image(0, 0, 3, 2, {0, 1, 2, 3, 2, 1})
                               .control(1, false, 0, 0)
                               .image(1, 0, 1, 2, {1, 0}, {0xABCDEF, 0x00FF00})
                               .trailer()
                               .bytes;
    const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("local.gif"), gif));
    ASSERT_TRUE(r.error.isEmpty());
    const TFrame& second = (*r.frames)[2];
    // The second image covers only column 1 and stores 1 above 0, which in its own table are
    // 0x00FF00 above 0xABCDEF. Columns 0 and 2 keep the indexes and global colours of the first
    // image. A reader that simply swapped palettes would recolour them.
    const uint32_t expected[2][3] = {{0x000000, 0x00FF00, 0x00FF00}, {0x0000FF, 0xABCDEF, 0xFF0000}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x)
            EXPECT_EQ(Rgb(second, x, y), expected[y][x]) << x << "," << y;
    // The first frame must keep its red at (1,0), so the local table may not reach back into a
    // finished frame.
    EXPECT_EQ(Rgb((*r.frames)[1], 1, 0), 0xFF0000u);
}

TEST(GifReader, FullTableWithoutClearCodeKeepsDecoding)
{
    QTemporaryDir dir;
    // The table has 4096 - 258 = 3838 free entries and is full after pixel 3838. The remaining
    // 1161 of the 5000 pixels are then decoded with a full table and 12-bit codes, the case this
    // test is about.
    std::vector<uint8_t> pixels(100 * 50);
    std::mt19937 random(4);
    for (uint8_t& p : pixels)
        p = uint8_t(random());
    // All 256 entries are defined, because the random pixels use the whole byte range.
    std::vector<uint32_t> gray(256);
    for (uint32_t i = 0; i < 256; ++i)
        gray[i] = i * 0x010101;
    const QByteArray gif = GifBuilder().screen(100, 50, gray).imageWithoutClears(100, 50, pixels).trailer().bytes;
    const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("full.gif"), gif));
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    int32_t mismatches = 0;
    for (int32_t i = 0; i < 5000; ++i)
        mismatches += (*r.frames)[1].getPixel(i % 100, i / 100) != pixels[i];
    EXPECT_EQ(mismatches, 0);
}

// Long LZW strings run across rows and past the image's end: images of long
// runs in several shapes, as the program's writer codes them, read back whole.
TEST(GifReader, StringsAcrossRowsReadBack)
{
    QTemporaryDir dir;
    struct Shape
    {
        int32_t width, height;
    };
    for (const Shape shape : {Shape{1, 1}, Shape{1, 300}, Shape{300, 1}, Shape{3, 7}, Shape{64, 64}}) {
        TFrameSet frames(1, shape.width, shape.height);
        // The palette is all black, which is enough here because the indexes are what is compared
        // at the end.
        frames[1].setPalette(TRGBTable8{}, fpsOverrideBackup);
        std::mt19937 random(9);
        // Runs are counted over the whole image and not per row: at width 64 the second run covers
        // pixels 40 to 79 and so crosses from row 0 into row 1. About one pixel in 16 is raised by
        // 5, which breaks the runs into strings of varied length.
        for (int32_t y = 0; y < shape.height; ++y)
            for (int32_t x = 0; x < shape.width; ++x)
                frames[1].setPixel(x, y, uint8_t((y * shape.width + x) / 40 % 3 + (random() % 16 == 0 ? 5 : 0)));
        const QString file = dir.filePath(QStringLiteral("runs.gif"));
        TDelays delays{};
        // The writer returns a text on failure, so an empty result means the file is complete
        // enough to read back.
        ASSERT_TRUE(TGIFAnimExport().save(file, frames.array, delays, 1, 1, false, -1, 0, false, false, true).isEmpty());
        const TReadResult r = ReadGif(file);
        ASSERT_TRUE(r.error.isEmpty()) << shape.width << " x " << shape.height << ": " << r.error.toStdString();
        EXPECT_TRUE((*r.frames)[1].equals(frames[1])) << shape.width << " x " << shape.height;
    }
}

TEST(GifReader, TransparentIndexOnlyWhenAllControlsAgree)
{
    QTemporaryDir dir;
    // Both images set the flag, with index a and then index b. The reader reports one index for
    // the whole file, so two different ones give -1, the same answer as for a file without
    // transparency.
    auto build = [](uint8_t a, uint8_t b) {
        return GifBuilder()
            .screen(2, 1, Palette4)
            .control(0, true, a, 0)
            .image(0, 0, 2, 1, {0, 1})
            .control(0, true, b, 0)
            .image(0, 0, 2, 1, {1, 0})
            .trailer()
            .bytes;
    };
    EXPECT_EQ(ReadGif(WriteFile(dir, QStringLiteral("same.gif"), build(2, 2))).transparent, 2);
    EXPECT_EQ(ReadGif(WriteFile(dir, QStringLiteral("differ.gif"), build(2, 1))).transparent, -1);
}

TEST(GifReader, MaxFrameLimitsTheImagesDecoded)
{
    QTemporaryDir dir;
    GifBuilder builder;
    builder.screen(1, 1, Palette4);
    // Image i consists of the single index i and lasts 10 * (i + 1) hundredths, so pixel and delay
    // both tell which image was read.
    for (uint8_t i = 0; i < 4; ++i)
        builder.control(0, false, 0, 10 * (i + 1)).image(0, 0, 1, 1, {i});
    const QString path = WriteFile(dir, QStringLiteral("four.gif"), builder.trailer().bytes);
    TGIF gif;
    uint16_t count = 0, width = 0, height = 0;
    int32_t transparent = 0;
    ASSERT_TRUE(gif.getInfo(path, count, width, height, transparent).isEmpty());
    EXPECT_EQ(count, 4);
    // There are more frames than images in the file, so the limit has to come from the requested
    // range and not from the array's size.
    TFrameSet frames(6, 1, 1);
    // The value 9 is no index in the file; it shows that frame 4 was not touched.
    frames[4].fill(9);
    TDelays delays{};
    // Frames 2 and 3 only: two images.
    EXPECT_TRUE(gif.processFrames(path, 2, 3, frames.array, delays).isEmpty());
    // The range picks the target frames and does not skip images: frame 2 receives the file's
    // first image with its 100 ms, and frame 3 the second with its 200 ms.
    EXPECT_EQ(frames[2].getPixel(0, 0), 0);
    EXPECT_EQ(frames[3].getPixel(0, 0), 1);
    EXPECT_EQ(frames[4].getPixel(0, 0), 9);
    EXPECT_EQ(delays[2], 100);
    EXPECT_EQ(delays[3], 200);
    EXPECT_EQ(delays[4], 0);
}

TEST(GifReader, BadFilesGiveErrorTexts)
{
    QTemporaryDir dir;
    // The offsets below rest on this layout: 13 bytes of signature and screen descriptor, 12 of
    // colour table, 10 of image descriptor. The LZW code size is then at byte 35 and the first
    // sub-block length at 36. Another palette size would move both.
    const QByteArray valid = GifBuilder().screen(4, 3, Palette4).image(0, 0, 4, 3, std::vector<uint8_t>(12, 2)).trailer().bytes;
    const QString missing = dir.filePath(QStringLiteral("missing.gif"));
    // A file that cannot be opened is named in the message, in brackets after the text.
    EXPECT_EQ(ReadGif(missing).infoError,
              GetText(QStringLiteral("STRING_CONST.001A")) + QStringLiteral(" [") + missing + QStringLiteral("]"));

    struct Case
    {
        const char* what;
        QByteArray bytes;
        QString error;
    };
    QByteArray emptyData = valid;
    emptyData[13 + 12 + 11] = 0; // first data sub-block length
    QByteArray badCodeSize = valid;
    badCodeSize[13 + 12 + 10] = 12;
    // A file cut short says so.
    const QString cut = WithEndsEarly(NotValid());
    // Five bytes do not even hold the signature, so that file counts as invalid rather than cut.
    // With 10 bytes the signature is complete but the 13-byte head is not, and with 15 only 3
    // bytes short of one and a half table entries are there to read.
    const std::vector<Case> infoErrors = {
        {"no signature", QByteArray("GIX89a") + valid.mid(6), NotValid()},
        {"short header", valid.left(5), NotValid()},
        {"short screen", valid.left(10), cut},
        {"short global table", valid.left(15), cut},
    };
    for (const Case& c : infoErrors)
        EXPECT_EQ(ReadGif(WriteFile(dir, QStringLiteral("bad.gif"), c.bytes)).infoError, c.error) << c.what;

    // getInfo accepts all of these; the damage is found only when the image is decoded. Cutting
    // four bytes removes the trailer, the closing zero length and two bytes of image data.
    const std::vector<Case> decodeErrors = {
        {"no trailer", valid.left(valid.size() - 1), cut},
        {"empty first sub-block", emptyData, NotValid()},
        {"code size beyond 8", badCodeSize, NotValid()},
        {"cut in the data", valid.left(valid.size() - 4), cut},
    };
    for (const Case& c : decodeErrors) {
        const TReadResult r = ReadGif(WriteFile(dir, QStringLiteral("bad.gif"), c.bytes));
        EXPECT_TRUE(r.infoError.isEmpty()) << c.what;
        EXPECT_EQ(r.error, c.error) << c.what;
    }
    // Without the trailer the image is still there.
    const TReadResult noTrailer = ReadGif(WriteFile(dir, QStringLiteral("bad.gif"), valid.left(valid.size() - 1)));
    EXPECT_EQ(noTrailer.frames->array[1]->getPixel(3, 2), 2);
}

TEST(GifReader, EveryTruncationAndRandomDamageEndsWithoutCrash)
{
    QTemporaryDir dir;
    std::vector<uint8_t> pixels(40 * 30);
    std::mt19937 random(11);
    for (uint8_t& p : pixels)
        p = uint8_t(random() % 4);
    // The stream covers many paths at once: a global and a local table, transparency, disposal, an
    // interlaced partial image and data spread over several sub-blocks.
    const QByteArray valid = GifBuilder()
                                 .screen(40, 30, Palette4)
                                 .control(0, true, 1, 3)
                                 .image(0, 0, 40, 30, pixels)
                                 .control(2, false, 0, 3)
                                 .image(5, 5, 10, 10, std::vector<uint8_t>(100, 3), {0x123456, 0x654321, 1, 2}, true)
                                 .trailer()
                                 .bytes;
    const QString path = dir.filePath(QStringLiteral("cut.gif"));
    for (qsizetype length = 0; length < valid.size(); ++length) {
        WriteFile(dir, QStringLiteral("cut.gif"), valid.left(length));
        const TReadResult r = ReadGif(path);
        // Even the longest cut lacks the trailer byte, so every shortened file must give an error
        // from one of the two stages.
        EXPECT_FALSE(r.infoError.isEmpty() && r.error.isEmpty()) << "length " << length;
    }
    for (int32_t round = 0; round < 300; ++round) {
        QByteArray damaged = valid;
        for (int32_t k = 0; k < 4; ++k)
            damaged[qsizetype(13 + random() % (damaged.size() - 13))] = char(random());
        WriteFile(dir, QStringLiteral("cut.gif"), damaged);
        ReadGif(path); // any text, but no crash or endless loop
    }
}

// Lets ImageMagick create or decode the files, so the reader is measured against an independent
// implementation. Skipping in SetUp also keeps the test body from running.
class GifReaderImageMagick : public ::testing::Test
{
protected:
    void SetUp() override
    {
        convert = Program("convert");
        if (convert.isEmpty())
            GTEST_SKIP() << "ImageMagick convert is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QString make(const QString& fileName, QStringList args)
    {
        const QString path = dir.filePath(fileName);
        // The output path goes last, where convert expects it; the callers pass only the options
        // and the image sources.
        args << path;
        EXPECT_TRUE(RunProgram(convert, args));
        return path;
    }
    QString convert;
    QTemporaryDir dir;
};

TEST_F(GifReaderImageMagick, SingleImage)
{
    // The fixed seed makes the random plasma picture repeatable.
    const QString path = make(QStringLiteral("single.gif"), {QStringLiteral("-seed"), QStringLiteral("7"),
                                                             QStringLiteral("-size"), QStringLiteral("37x23"),
                                                             QStringLiteral("plasma:"), QStringLiteral("-colors"),
                                                             QStringLiteral("60")});
    const TReadResult r = ReadGif(path);
    ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.count, 1);
    EXPECT_EQ(r.width, 37);
    EXPECT_EQ(r.height, 23);
    ExpectSameAsImageMagick(convert, path, r);
}

TEST_F(GifReaderImageMagick, AnimationWithLocalTablesAndDelays)
{
    const QString path = make(QStringLiteral("anim.gif"),
                              {QStringLiteral("-seed"), QStringLiteral("3"), QStringLiteral("-size"),
                               QStringLiteral("30x20"), QStringLiteral("plasma:"), QStringLiteral("plasma:"),
                               QStringLiteral("plasma:"), QStringLiteral("-set"), QStringLiteral("delay"),
                               QStringLiteral("25"), QStringLiteral("-loop"), QStringLiteral("0")});
    const TReadResult r = ReadGif(path);
    ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.count, 3);
    for (int32_t f = 1; f <= 3; ++f)
        EXPECT_EQ(r.delays[f], 250);
    ExpectSameAsImageMagick(convert, path, r);
}

TEST_F(GifReaderImageMagick, TransparentAnimation)
{
    // Each frame draws one rectangle on a fully transparent canvas, and the background disposal
    // removes the first before the second appears. If it stayed, the red area left of column 5
    // would show in frame 2 and the comparison would fail.
    const QString path = make(
        QStringLiteral("trans.gif"),
        {QStringLiteral("-size"), QStringLiteral("12x8"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
         QStringLiteral("red"), QStringLiteral("-draw"), QStringLiteral("rectangle 2,2 6,5"), QStringLiteral("("),
         QStringLiteral("-size"), QStringLiteral("12x8"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
         QStringLiteral("blue"), QStringLiteral("-draw"), QStringLiteral("rectangle 5,1 9,6"), QStringLiteral(")"),
         QStringLiteral("-set"), QStringLiteral("dispose"), QStringLiteral("background"), QStringLiteral("-set"),
         QStringLiteral("delay"), QStringLiteral("10")});
    const TReadResult r = ReadGif(path);
    ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.count, 2);
    // ExpectSameAsImageMagick compares transparent pixels with this index; at -1 no pixel could
    // match.
    ASSERT_GE(r.transparent, 0);
    // (0,0) lies outside the first rectangle, and (6,3) lies inside the second, which spans
    // columns 5 to 9 and rows 1 to 6.
    EXPECT_EQ((*r.frames)[1].getPixel(0, 0), r.transparent);
    EXPECT_NE((*r.frames)[2].getPixel(6, 3), r.transparent);
    ExpectSameAsImageMagick(convert, path, r);
}

TEST_F(GifReaderImageMagick, InterlacedImage)
{
    const QString path = make(QStringLiteral("inter.gif"),
                              {QStringLiteral("-seed"), QStringLiteral("5"), QStringLiteral("-size"),
                               QStringLiteral("23x19"), QStringLiteral("plasma:"), QStringLiteral("-interlace"),
                               QStringLiteral("GIF")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The search starts behind the 13-byte head and a colour table of 256 * 3 = 768 bytes, because
    // a colour byte could equal the separator 0x2C. The flags are the tenth byte of the
    // descriptor, and bit 6 marks interlacing.
    const qsizetype descriptor = bytes.indexOf('\x2C', 13 + 768);
    ASSERT_GT(descriptor, 0);
    EXPECT_NE(uint8_t(bytes[descriptor + 9]) & 0x40, 0); // really interlaced
    const TReadResult r = ReadGif(path);
    ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty());
    ExpectSameAsImageMagick(convert, path, r);
}

TEST_F(GifReaderImageMagick, RestoreToPrevious)
{
    for (const TRestoreCase& c : RestoreToPreviousCases()) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("restore.gif"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.gif);
        // Closing writes out buffered bytes; both ReadGif and convert open the file by name right
        // afterwards.
        file.close();
        const TReadResult r = ReadGif(path);
        ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
        // This also covers the case with no listed indexes, where ImageMagick supplies the
        // expected colours for each frame.
        ExpectSameAsImageMagick(convert, path, r);
    }
}

TEST_F(GifReaderImageMagick, OptimisedAnimationWithSubRectangles)
{
    // Each clone copies the image before it, so the third frame holds both rectangles. The
    // optimize step then reduces later frames to the areas that changed, and the reader has to
    // rebuild the full screens from them.
    const QString path = make(
        QStringLiteral("opt.gif"),
        {QStringLiteral("-seed"), QStringLiteral("9"), QStringLiteral("-size"), QStringLiteral("24x16"),
         QStringLiteral("plasma:"), QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-fill"),
         QStringLiteral("yellow"), QStringLiteral("-draw"), QStringLiteral("rectangle 3,3 8,7"), QStringLiteral(")"),
         QStringLiteral("("), QStringLiteral("+clone"), QStringLiteral("-fill"), QStringLiteral("navy"),
         QStringLiteral("-draw"), QStringLiteral("rectangle 12,5 20,12"), QStringLiteral(")"),
         QStringLiteral("-layers"), QStringLiteral("optimize")});
    const TReadResult r = ReadGif(path);
    ASSERT_TRUE(r.infoError.isEmpty() && r.error.isEmpty()) << r.error.toStdString();
    ASSERT_EQ(r.count, 3);
    ExpectSameAsImageMagick(convert, path, r);
}

} // namespace
