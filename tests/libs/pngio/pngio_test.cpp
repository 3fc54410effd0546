/*
 * Checks the PNG library against ImageMagick, which serves as an independent reader and writer,
 * and against hand-made damaged or forged files. Pixels go out through the write functions and
 * come back both through the convert tool and through PNGGetInfo and PNGLoadImage. The library
 * functions return a text that is empty on success and otherwise names the failure. Files live in
 * a temporary folder of each test. The last test loads the library at run time through its binder
 * and calls it by the bound pointers.
 */
#include "libs/pngio/pngio.h"
#include "platform/pngio_binding.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/special_files.h"

namespace {

const QString kConvert = QStringLiteral("/usr/bin/convert");
const QString kIdentify = QStringLiteral("/usr/bin/identify");

// The pointer refers to the string's own buffer, so the string must outlive its use. A temporary
// passed inside a call is fine, as it lives until the end of the full expression.
const char16_t* Utf16(const QString& text) { return reinterpret_cast<const char16_t*>(text.utf16()); }

QByteArray RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // EXPECT is used because ASSERT needs a void function. On failure the caller still gets
    // whatever output there was, so callers check its size before reading it.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// The file's pixels as ImageMagick decodes them: 4 bytes per pixel.
QByteArray PixelsByImageMagick(const QString& file) { return RunTool(kConvert, {file, QStringLiteral("rgba:-")}); }

// Colour type, bit depth and palette size as ImageMagick reads them from the
// header.
QString HeaderByImageMagick(const QString& file)
{
    // An indexed file gives for example "3 4 16": palette type, 4 bits, 16 entries. Files without
    // a palette are compared by the first two numbers only.
    return QString::fromUtf8(RunTool(kIdentify, {QStringLiteral("-format"),
                                             QStringLiteral("%[png:IHDR.color-type-orig] "
                                                            "%[png:IHDR.bit-depth-orig] %[png:PLTE.number_colors]"),
                                             file}))
        .trimmed();
}

// Four bytes in the order of ImageMagick's raw rgba format, so an array of these can be written to
// a file as it is, and the address of r can be handed to Rgb.
struct TRgba
{
    uint8_t r, g, b, a;
};

// Packs red, green and blue as 0xRRGGBB and ignores a fourth byte: 255, 32, 64 gives 0xFF2040.
uint32_t Rgb(const uint8_t* p) { return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]; }

// Gives each test a fresh folder and skips the test where the ImageMagick tools are not installed.
// Tests that must run without them use plain TEST instead.
class PngioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFileInfo::exists(kConvert) || !QFileInfo::exists(kIdentify))
            GTEST_SKIP() << "ImageMagick is not installed";
        ASSERT_TRUE(dir.isValid());
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Removed with all its files when the fixture is destroyed.
    QTemporaryDir dir;
};

// A palette whose entries all differ, so every index is recognisable by colour.
std::vector<uint8_t> TestPalette()
{
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        // Red equals the index, which alone keeps the entries apart. Blue wraps around at 256:
        // entry 40 has 280 - 256 = 24.
        palette[i * 3] = uint8_t(i);
        palette[i * 3 + 1] = uint8_t(255 - i);
        palette[i * 3 + 2] = uint8_t(i * 7);
    }
    return palette;
}

// At 4 bits a row takes 28 bits, so its fourth byte is only half used.
constexpr int kWidth = 7; // odd, so packed rows end inside a byte
constexpr int kHeight = 5;
// The two bytes after the 7 pixels of a row must be neither stored in a file nor overwritten by a
// load.
constexpr int kRowLength = 9; // rows of the caller's buffer are longer than the image

// Fills the image with indexes below colorCount and leaves 0xEE in the padding. With 16 colours
// the first row is 0, 5, 10, 15, 4, 9, 14. The sum never exceeds 6*5 + 4*3 = 42, so with 256
// colours nothing wraps.
std::vector<uint8_t> Indexes(int colorCount)
{
    std::vector<uint8_t> pixels(kRowLength * kHeight, 0xEE);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pixels[y * kRowLength + x] = uint8_t((x * 5 + y * 3) % colorCount);
    return pixels;
}

// Writes each case once and reads it three ways: pixels and header by ImageMagick, then the info
// and the image by the library itself.
TEST_F(PngioTest, IndexedFilesWeWriteAreReadByImageMagickAndByUs)
{
    struct TCase
    {
        int bitDepth;
        int transparentIndex;
        int usedColors;
        const char* header;
    };
    // The file's palette has as many entries as the bit depth allows, even where the image uses
    // just 11 colours. A transparent index of -1 means none.
    const TCase cases[] = {
        {4, 3, 16, "3 4 16"},
        {4, -1, 11, "3 4 16"},
        {8, 200, 256, "3 8 256"},
        {8, -1, 256, "3 8 256"},
        {1, 1, 2, "3 1 2"},
    };
    const std::vector<uint8_t> palette = TestPalette();
    for (const TCase& c : cases) {
        // Makes one number of both values: 4 bits with index 3 shows as 4003, 4 bits without
        // transparency as 3999.
        SCOPED_TRACE(c.bitDepth * 1000 + c.transparentIndex);
        const QString file = path(QStringLiteral("indexed.png"));
        const std::vector<uint8_t> pixels = Indexes(c.usedColors);
        ASSERT_STREQ(PNGWriteImage(Utf16(file), palette.data(), pixels.data(), kRowLength, kWidth, kHeight,
                                   c.bitDepth, c.transparentIndex, nullptr),
                     "");
        EXPECT_EQ(HeaderByImageMagick(file), QString::fromLatin1(c.header));

        const QByteArray decoded = PixelsByImageMagick(file);
        // The loop below reads through a raw pointer, so a short output has to end the test here.
        ASSERT_EQ(decoded.size(), kWidth * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const int index = pixels[y * kRowLength + x];
                // ImageMagick's output has no padding, so its rows are 7 pixels apart while those
                // of the source are 9 apart.
                const auto* p = reinterpret_cast<const uint8_t*>(decoded.constData()) + (y * kWidth + x) * 4;
                const bool transparent = index == c.transparentIndex;
                EXPECT_EQ(p[3], transparent ? 0 : 255) << x << "," << y;
                // A fully transparent pixel shows no colour, so only its alpha is compared.
                if (!transparent) {
                    EXPECT_EQ(Rgb(p), Rgb(&palette[index * 3])) << x << "," << y;
                }
            }
        }

        int32_t width = 0, height = 0, depth = 0, count = 0, transparentColor = 0;
        uint8_t infoPalette[768];
        // Starts at a value that is neither 0 nor 1, so the check below fails if the call leaves
        // the flag unset.
        uint8_t alphaFlag = 9;
        ASSERT_STREQ(PNGGetInfo(Utf16(file), &width, &height, &depth, &count, infoPalette, &alphaFlag,
                                &transparentColor),
                     "");
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(depth, c.bitDepth);
        EXPECT_EQ(count, 1 << c.bitDepth);
        // The flag stays 0 even with a transparent index, which is reported through
        // transparentColor instead.
        EXPECT_EQ(alphaFlag, 0);
        EXPECT_EQ(transparentColor, c.transparentIndex);
        EXPECT_EQ(0, std::memcmp(infoPalette, palette.data(), size_t(count) * 3));

        // Filled with the same 0xEE as the padding in Indexes, so comparing whole vectors also
        // proves that the load wrote nothing past column 7.
        std::vector<uint8_t> read(kRowLength * kHeight, 0xEE), alpha(kRowLength * kHeight, 0xEE);
        uint8_t readPalette[768], table[256];
        ASSERT_STREQ(PNGLoadImage(Utf16(file), readPalette, table, read.data(), alpha.data(), kRowLength, kHeight,
                                  nullptr),
                     "");
        EXPECT_EQ(read, pixels); // the padding bytes are left alone
        // For indexed files the alpha plane receives the indexes again, not opacities; the table
        // turns an index into its alpha.
        EXPECT_EQ(alpha, pixels);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(table[i], i == c.transparentIndex ? 0 : 255) << i;
    }
}

TEST_F(PngioTest, IndexedWriteRefusesWhatItCannotStoreAndKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("keep.png"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    const std::vector<uint8_t> palette = TestPalette();
    const std::vector<uint8_t> pixels = Indexes(17); // index 16 does not fit 4 bits
    struct TCase
    {
        int rowLength, width, height, bitDepth, transparentIndex;
        const uint8_t* pixels;
    };
    // Each row breaks one rule: an index of 16 at 4 bits, an unsupported depth of 3, a transparent
    // index above 255, a row length below the width, a zero width, a negative height and null
    // pixels.
    const TCase cases[] = {
        {kRowLength, kWidth, kHeight, 4, -1, pixels.data()},
        {kRowLength, kWidth, kHeight, 3, -1, pixels.data()},
        {kRowLength, kWidth, kHeight, 8, 256, pixels.data()},
        {kWidth - 1, kWidth, kHeight, 8, -1, pixels.data()},
        {kRowLength, 0, kHeight, 8, -1, pixels.data()},
        {kRowLength, kWidth, -1, 8, -1, pixels.data()},
        {kRowLength, kWidth, kHeight, 8, -1, nullptr},
    };
    for (const TCase& c : cases) {
        EXPECT_STRNE(PNGWriteImage(Utf16(file), palette.data(), c.pixels, c.rowLength, c.width, c.height,
                                   c.bitDepth, c.transparentIndex, nullptr),
                     "");
    }
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content"));
    // The listing also shows that no partly written file was left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.png")});

    // Here the arguments are valid, but the folder does not exist.
    EXPECT_STRNE(PNGWriteImage(Utf16(path(QStringLiteral("no/such/folder.png"))), palette.data(), pixels.data(),
                               kRowLength, kWidth, kHeight, 8, -1, nullptr),
                 "");
}

// A write the system cuts short (here the file size limit; a full disk gives
// its own reason the same way) says why, and keeps the old file and nothing
// else beside it.
TEST_F(PngioTest, AWriteCutShortTellsTheSystemsReasonAndKeepsTheOldFile)
{
    const QString file = path(QStringLiteral("keep.png"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content");
    }
    // The pixels have to compress badly: a flat image of this size would fit below the 4096 byte
    // limit and the write would succeed.
    std::vector<uint8_t> noise(size_t{256} * 256);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    const std::vector<uint8_t> palette = TestPalette();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default this signal ends the process. Ignored, it lets the write call fail with EFBIG,
    // which the library can report.
    const auto signalBefore = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, since a process without privileges could not raise the hard
    // limit again.
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so the result is kept as a string and checked only
    // after the limit and the signal handler are back; a test report written meanwhile would be
    // cut short too.
    const std::string result = PNGWriteImage(Utf16(file), palette.data(), noise.data(), 256, 256, 256, 8, -1, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, signalBefore);
    EXPECT_EQ(result, std::string("Error writing PNG file: ") + std::strerror(EFBIG));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old content"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("keep.png")});
}

// Covers both ways to a true-colour file: palette indexes with optional alpha through
// PNGWriteImage24, and ready 32-bit pixels through PNGWriteImageTrueColor.
TEST_F(PngioTest, TrueColorFilesWeWriteAreReadByImageMagick)
{
    const std::vector<uint8_t> palette = TestPalette();
    const std::vector<uint8_t> indexes = Indexes(9);
    // The alpha plane is packed at 7 bytes a row, although the indexes beside it have rows of 9;
    // the row length passed to the call applies to the indexes.
    std::vector<uint8_t> alpha(kWidth * kHeight);
    // Modulo 256 this gives 0, 37, 74 and so on, so the first pixel is fully transparent and the
    // others differ in opacity.
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = uint8_t(i * 37);

    // bytes blue, green, red, alpha
    std::vector<uint8_t> bgra(kWidth * 4 * kHeight);
    for (size_t i = 0; i < bgra.size(); ++i)
        bgra[i] = uint8_t(i * 11 + 3);

    struct TCase
    {
        const char* name;
        const uint8_t* alpha;
        int32_t transparentColor;
        bool fromBgra;
        const char* header;
    };
    // The colour is passed as 0xRRGGBB, not as an index: entry 4 is 4, 251, 28, hence 0x04FB1C.
    const int32_t transparentColor = int32_t(Rgb(&palette[4 * 3]));
    // The first case passes both an alpha plane and a transparent colour, and the plane wins. A
    // transparent colour alone keeps the file at type 2, without an alpha channel.
    const TCase cases[] = {
        {"indexes with alpha", alpha.data(), transparentColor, false, "6 8"},
        {"indexes, transparent colour", nullptr, transparentColor, false, "2 8"},
        {"indexes, opaque", nullptr, -1, false, "2 8"},
        {"32-bit pixels", nullptr, -1, true, "6 8"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("true.png"));
        const char* result = c.fromBgra
            ? PNGWriteImageTrueColor(Utf16(file), bgra.data(), 32, kWidth * 4, kWidth, kHeight, -1, nullptr)
            : PNGWriteImage24(Utf16(file), palette.data(), indexes.data(), c.alpha, kRowLength, kWidth, kHeight,
                              c.transparentColor, nullptr);
        ASSERT_STREQ(result, "");
        EXPECT_TRUE(HeaderByImageMagick(file).startsWith(QString::fromLatin1(c.header)));

        const QByteArray decoded = PixelsByImageMagick(file);
        ASSERT_EQ(decoded.size(), kWidth * kHeight * 4);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const auto* p = reinterpret_cast<const uint8_t*>(decoded.constData()) + i * 4;
            TRgba expected;
            if (c.fromBgra) {
                const uint8_t* s = &bgra[i * 4];
                // The source holds blue first and the decoded file red first, so bytes 0 and 2
                // change places.
                expected = {s[2], s[1], s[0], s[3]};
            } else {
                // Turns the packed position into one in the padded buffer: i = 10 is row 1, column
                // 3, at index 1*9 + 3 = 12.
                const uint8_t* entry = &palette[indexes[(i / kWidth) * kRowLength + i % kWidth] * 3];
                uint8_t a = 255;
                if (c.alpha)
                    a = c.alpha[i];
                else if (c.transparentColor >= 0 && int32_t(Rgb(entry)) == c.transparentColor)
                    a = 0;
                expected = {entry[0], entry[1], entry[2], a};
            }
            EXPECT_EQ(p[3], expected.a) << i;
            if (expected.a != 0) {
                EXPECT_EQ(Rgb(p), Rgb(&expected.r)) << i;
            }
        }
    }
    // Four bytes for each of 7 pixels need 28 bytes a row, so 27 is refused.
    EXPECT_STRNE(PNGWriteImageTrueColor(Utf16(path(QStringLiteral("bad.png"))), bgra.data(), 32, kWidth * 4 - 1,
                                        kWidth, kHeight, -1, nullptr),
                 "");
    // 0x1000000 is one above the largest 24-bit colour.
    EXPECT_STRNE(PNGWriteImage24(Utf16(path(QStringLiteral("bad.png"))), palette.data(), indexes.data(), nullptr,
                                 kRowLength, kWidth, kHeight, 0x1000000, nullptr),
                 "");
}

// Goes the other way: ImageMagick writes each PNG kind from known pixels, and the library must
// report its depth and give the same pixels back.
TEST_F(PngioTest, FilesWrittenByImageMagickReadAsIndexedOrTrueColor)
{
    // A case describes one kind of file. The options come before the output name, whose prefix
    // picks ImageMagick's format and whose %1 becomes the path.
    struct TCase
    {
        const char* name;
        QStringList options; // before the output name
        QString output;
        std::vector<TRgba> colors;
        const char* header; // colour type and bit depth ImageMagick wrote
        int32_t bitDepth;   // what we report
    };
    // Five colours do not fit 2 bits, and only the first is transparent, so a single transparent
    // index can describe them.
    const std::vector<TRgba> withTransparency = {
        {0, 0, 0, 0}, {255, 32, 64, 255}, {10, 200, 30, 255}, {90, 90, 250, 255}, {1, 2, 3, 255}};
    const auto define = [](const char* text) { return QStringList{QStringLiteral("-define"), QString::fromLatin1(text)}; };
    // Gray without alpha is reported like an indexed image of the same depth, gray with alpha as
    // 32 bits, and 16-bit samples come back as 8. The 4-bit gray levels are multiples of 17, so
    // they survive exactly: 34 is stored as 2 and read as 2*17.
    const TCase cases[] = {
        {"indexed 1 bit", define("png:bit-depth=1") + define("png:color-type=3"), "PNG8:%1",
         {{0, 0, 0, 0}, {255, 32, 64, 255}}, "3 1", 1},
        {"indexed 4 bit", define("png:bit-depth=4") + define("png:color-type=3"), "PNG8:%1", withTransparency, "3 4", 4},
        {"indexed 8 bit", define("png:bit-depth=8") + define("png:color-type=3"), "PNG8:%1", withTransparency, "3 8", 8},
        {"gray 8 bit", define("png:bit-depth=8") + define("png:color-type=0"), "%1",
         {{0, 0, 0, 255}, {17, 17, 17, 255}, {100, 100, 100, 255}, {255, 255, 255, 255}}, "0 8", 8},
        {"gray 4 bit", define("png:bit-depth=4") + define("png:color-type=0"), "%1",
         {{0, 0, 0, 255}, {17, 17, 17, 255}, {34, 34, 34, 255}, {255, 255, 255, 255}}, "0 4", 4},
        {"gray with alpha", define("png:bit-depth=8") + define("png:color-type=4"), "%1",
         {{0, 0, 0, 0}, {17, 17, 17, 128}, {200, 200, 200, 255}}, "4 8", 32},
        {"rgb 8 bit", {}, "PNG24:%1", {{255, 32, 64, 255}, {10, 200, 30, 255}, {1, 2, 3, 255}}, "2 8", 24},
        {"rgba 8 bit", {}, "PNG32:%1", {{255, 32, 64, 0}, {10, 200, 30, 128}, {1, 2, 3, 255}}, "6 8", 32},
        {"rgb 16 bit", {}, "PNG48:%1", {{255, 32, 64, 255}, {10, 200, 30, 255}, {1, 2, 3, 255}}, "2 16", 24},
        {"rgba 16 bit", {}, "PNG64:%1", {{255, 32, 64, 0}, {10, 200, 30, 128}, {1, 2, 3, 255}}, "6 16", 32},
        {"indexed 4 bit interlaced", QStringList{QStringLiteral("-interlace"), QStringLiteral("PNG")}
             + define("png:bit-depth=4") + define("png:color-type=3"), "PNG8:%1", withTransparency, "3 4", 4},
        {"rgba interlaced", {QStringLiteral("-interlace"), QStringLiteral("PNG")}, "PNG32:%1",
         {{255, 32, 64, 0}, {10, 200, 30, 128}, {1, 2, 3, 255}}, "6 8", 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TRgba> source(kWidth * kHeight);
        // With five colours the first pixels take entries 0, 3, 1, 4, 2. With three, i * 3 drops
        // out and the row alone picks the colour, so the image becomes stripes. Either way each
        // colour occurs.
        for (int i = 0; i < kWidth * kHeight; ++i)
            source[i] = c.colors[size_t(i * 3 + i / kWidth) % c.colors.size()];
        const QString raw = path(QStringLiteral("source.rgba"));
        const QString file = path(QStringLiteral("magick.png"));
        {
            // The block closes the file, and so flushes it, before the tool below reads it.
            QFile out(raw);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char*>(source.data()), qint64(source.size() * 4));
        }
        // Raw pixels carry no header, so size and depth have to be given ahead of the input name.
        RunTool(kConvert, QStringList{QStringLiteral("-size"), QStringLiteral("%1x%2").arg(kWidth).arg(kHeight),
                                  QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:") + raw}
                          + c.options + QStringList{c.output.arg(file)});
        // Makes sure the tool really wrote the kind of file the case names; otherwise the checks
        // below would pass or fail for another format.
        ASSERT_TRUE(HeaderByImageMagick(file).startsWith(QString::fromLatin1(c.header)))
            << HeaderByImageMagick(file).toStdString();

        int32_t width = 0, height = 0, depth = 0, count = 0, transparentColor = 0;
        uint8_t palette[768], alphaFlag = 9;
        ASSERT_STREQ(PNGGetInfo(Utf16(file), &width, &height, &depth, &count, palette, &alphaFlag, &transparentColor),
                     "");
        EXPECT_EQ(width, kWidth);
        EXPECT_EQ(height, kHeight);
        EXPECT_EQ(depth, c.bitDepth);

        // Up to 8 bits the pixels are indexes with a palette; above that they are colour bytes and
        // the palette stays empty.
        if (depth <= 8) {
            EXPECT_EQ(alphaFlag, 0);
            // Not an equality, because ImageMagick may store fewer palette entries than the depth
            // allows.
            EXPECT_LE(count, 1 << depth);
            std::vector<uint8_t> pixels(kWidth * kHeight), alpha(kWidth * kHeight);
            uint8_t table[256];
            ASSERT_STREQ(PNGLoadImage(Utf16(file), palette, table, pixels.data(), alpha.data(), kWidth, kHeight,
                                      nullptr),
                         "");
            EXPECT_EQ(alpha, pixels);
            for (int i = 0; i < kWidth * kHeight; ++i) {
                const int index = pixels[i];
                // An index at or past count would look up entries the load need not have filled,
                // so the test stops here.
                ASSERT_LT(index, count) << i;
                EXPECT_EQ(table[index], source[i].a) << i;
                if (source[i].a == 0) {
                    // Transparent pixels share one index, the one PNGGetInfo reported; their
                    // colour is not compared.
                    EXPECT_EQ(index, transparentColor) << i;
                } else {
                    EXPECT_EQ(Rgb(&palette[index * 3]), Rgb(&source[i].r)) << i;
                }
            }
        } else {
            // Only the 32-bit form carries alpha.
            EXPECT_EQ(alphaFlag, depth == 32 ? 1 : 0);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(transparentColor, -1);
            const int bytes = depth / 8;
            // Room for one pixel more per row than is passed as the row length. The rows still lie
            // packed, so the spare bytes are all at the end.
            std::vector<uint8_t> pixels(size_t((kWidth + 1) * bytes * kHeight));
            ASSERT_STREQ(PNGLoadImage(Utf16(file), nullptr, nullptr, pixels.data(), nullptr, kWidth * bytes,
                                      kHeight, nullptr),
                         "");
            for (int i = 0; i < kWidth * kHeight; ++i) {
                const uint8_t* p = &pixels[size_t(i * bytes)];
                // A 24-bit pixel has no fourth byte and counts as opaque.
                const uint8_t a = bytes == 4 ? p[3] : 255;
                EXPECT_EQ(a, source[i].a) << i;
                if (a != 0) {
                    // Loaded pixels have red first, unlike the blue-first pixels
                    // PNGWriteImageTrueColor takes.
                    EXPECT_EQ(Rgb(p), Rgb(&source[i].r)) << i;
                }
            }
        }
    }
}

TEST_F(PngioTest, DamagedFilesAndSmallBuffersGiveErrorsOrClippedPixels)
{
    // Noise keeps the image data from compressing into a few bytes.
    const QString file = path(QStringLiteral("noise.png"));
    RunTool(kConvert, {QStringLiteral("-size"), QStringLiteral("64x64"), QStringLiteral("xc:"), QStringLiteral("+noise"),
                   QStringLiteral("Random"), QStringLiteral("PNG24:") + file});
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray whole = in.readAll();
    in.close();

    // Writes the bytes under the given name and returns the full path. The file object is
    // destroyed on return, so the data is on disk before the caller opens it.
    const auto writeFile = [&](const QString& name, const QByteArray& bytes) {
        QFile out(path(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path(name);
    };
    std::vector<uint8_t> pixels(64 * 3 * 64);
    int32_t width, height, depth, count, transparentColor;
    uint8_t palette[768], alphaFlag;

    // Half the file still holds the whole header, so asking for the info works; only loading runs
    // out of image data.
    const QString truncated = writeFile(QStringLiteral("truncated.png"), whole.left(whole.size() / 2));
    EXPECT_STREQ(PNGGetInfo(Utf16(truncated), &width, &height, &depth, &count, palette, &alphaFlag, &transparentColor),
                 "");
    EXPECT_STRNE(PNGLoadImage(Utf16(truncated), palette, nullptr, pixels.data(), nullptr, 64 * 3, 64, nullptr), "");

    // 8 bytes of signature, 8 of chunk length and type, and 4 of width: the file ends before the
    // height.
    const QString header = writeFile(QStringLiteral("header.png"), whole.left(20));
    const QString notPng = writeFile(QStringLiteral("text.png"), QByteArray("hello, this is text"));
    QByteArray badCrc = whole;
    // The CRC starts after 8 signature bytes, 4 of length, 4 of type and 13 of data, at offset 29.
    // Flipping one bit there leaves the header values themselves intact.
    badCrc[29] = char(badCrc[29] ^ 0x40); // the IHDR chunk's CRC
    const QString corrupt = writeFile(QStringLiteral("crc.png"), badCrc);
    for (const QString& bad : {header, notPng, corrupt, path(QStringLiteral("missing.png"))}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_STRNE(PNGGetInfo(Utf16(bad), &width, &height, &depth, &count, palette, &alphaFlag, &transparentColor),
                     "");
        EXPECT_STRNE(PNGLoadImage(Utf16(bad), palette, nullptr, pixels.data(), nullptr, 64 * 3, 64, nullptr), "");
    }

    // A buffer smaller than the image takes its top left corner; the rest of
    // each row stays as it was.
    std::vector<uint8_t> whole24(64 * 3 * 64), corner(8 * 3, 0xEE);
    ASSERT_STREQ(PNGLoadImage(Utf16(file), nullptr, nullptr, whole24.data(), nullptr, 64 * 3, 64, nullptr), "");
    // A row of 14 bytes holds four whole pixels and 2 bytes over. Only the 12 bytes of whole
    // pixels may be written, so byte 12 keeps its 0xEE.
    ASSERT_STREQ(PNGLoadImage(Utf16(file), nullptr, nullptr, corner.data(), nullptr, 4 * 3 + 2, 1, nullptr), "");
    EXPECT_EQ(0, std::memcmp(corner.data(), whole24.data(), 4 * 3));
    EXPECT_EQ(corner[12], 0xEE);
    // A row length of 0 has no room for a pixel and is an error, not an empty result.
    EXPECT_STRNE(PNGLoadImage(Utf16(file), nullptr, nullptr, corner.data(), nullptr, 0, 1, nullptr), "");
}

// A chunk as it lies in a file: length, type, data, CRC-32 of type and data.
QByteArray PngChunk(const char* type, const QByteArray& data)
{
    QByteArray chunk;
    // PNG stores numbers with the highest byte first.
    const auto putU32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk.append(char(v >> shift));
    };
    // The length counts the data alone, while the CRC below covers the type as well.
    putU32(uint32_t(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    chunk += body;
    // The register starts with all bits set and is inverted at the end, as PNG requires. An empty
    // IEND chunk gives AE 42 60 82.
    uint32_t crc = 0xFFFFFFFFu;
    for (char c : body) {
        crc ^= uint8_t(c);
        // Handles one bit per round, lowest first. The subtraction makes a mask of all ones when
        // the low bit is set and zero otherwise, so the polynomial is applied only when needed.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    putU32(~crc);
    return chunk;
}

// Builds the signature and a valid IHDR chunk, 33 bytes in all, for sizes no real image needs to
// back. The three zero bytes stand for compression, filter and no interlacing.
QByteArray PngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType)
{
    QByteArray ihdr;
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.append(char(v >> shift));
    ihdr.append(char(depth)).append(char(colorType)).append(3, '\0');
    // The length is passed explicitly to PngChunk's kind of data too, where zero bytes would end a
    // plain C string.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr);
}

// What is not a regular file is refused at once, never waited on, and every
// file that cannot be opened is refused with the reason.
TEST_F(PngioTest, WhatCannotBeOpenedIsRefusedAtOnceWithTheReason)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.png"))));
    // Opening a pipe that has no writer normally blocks, so a library that simply opened it would
    // hang the test here.
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.png"))));
    const QString locked = path(QStringLiteral("locked.png"));
    {
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n");
    }
    // Leaves the owner the right to write but not to read, which makes opening fail with EACCES.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    const bool readable = QFile(locked).open(QIODevice::ReadOnly); // a root user reads it anyway
    // An empty reason marks a case to leave out, used when the user can read the locked file after
    // all. The strerror texts are copied into strings, as a later call may reuse its buffer.
    const std::pair<QString, std::string> cases[] = {
        {path(QStringLiteral("pipe.png")), "not a regular file"},
        {special_files::CharacterDevice(), "not a regular file"},
        {path(QStringLiteral("folder.png")), "not a regular file"},
        {path(QStringLiteral("missing.png")), std::strerror(ENOENT)},
        {locked, readable ? std::string() : std::strerror(EACCES)},
    };
    int32_t width, height, depth, count, transparentColor;
    uint8_t palette[768], alphaFlag;
    std::vector<uint8_t> pixels(16);
    for (const auto& [file, reason] : cases) {
        if (reason.empty())
            continue;
        SCOPED_TRACE(file.toStdString());
        const std::string expected = "Unable to open PNG file: " + reason;
        // Both entry points must refuse the path with the same text, so the check cannot sit in
        // just one of them.
        EXPECT_EQ(std::string(PNGGetInfo(Utf16(file), &width, &height, &depth, &count, palette, &alphaFlag,
                                         &transparentColor)),
                  expected);
        EXPECT_EQ(std::string(PNGLoadImage(Utf16(file), palette, nullptr, pixels.data(), nullptr, 4, 4, nullptr)),
                  expected);
    }
}

// Plain TEST, not the fixture: the files are built in memory, so this runs without ImageMagick.
TEST(PngioLimits, ForgedSizesAndChunkLengthsFailAtOnceWithAText)
{
    QTemporaryDir dir;
    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* error; // null: any text
    };
    // Apart from the cut-off chunks the CRCs are right, so the refusal has to come from the sizes.
    // Deflate expands at most about 1032 times, so 8 bytes yield some 8 KB, far from the 400
    // million announced. Literals with zero bytes need their length given.
    const Case cases[] = {
        // 41 bytes announcing 452 MB of pixels: wider than any frame.
        {"too wide", PngHeader(1000000, 113, 8, 6) + QByteArray("\0\0\0\x10IDAT", 8), nullptr},
        {"too high", PngHeader(1, 40000, 8, 0) + PngChunk("IDAT", QByteArray(8, '\0')), nullptr},
        // 400 MB of gray levels that no 8 bytes of deflate data can hold.
        {"data too short", PngHeader(20000, 20000, 8, 0) + PngChunk("IDAT", QByteArray(8, '\0')),
         "PNG file too short for its image size"},
        // A text chunk claiming 256 MB.
        {"huge chunk", PngHeader(2, 1, 8, 0) + QByteArray("\x10\0\0\0tEXt", 8) + QByteArray(16, 'x'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = dir.filePath(QStringLiteral("forged.png"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        int32_t width = 0, height = 0, depth = 0, count = 0, transparentColor = 0;
        uint8_t palette[768], alphaFlag = 0;
        const std::string info =
            PNGGetInfo(Utf16(file), &width, &height, &depth, &count, palette, &alphaFlag, &transparentColor);
        EXPECT_NE(info, "");
        if (c.error) {
            EXPECT_EQ(info, c.error);
        }
        // A 4 by 4 buffer is enough, since the load has to fail before delivering an image of the
        // announced size.
        uint8_t pixels[16] = {};
        EXPECT_NE(std::string(PNGLoadImage(Utf16(file), palette, nullptr, pixels, nullptr, 4, 4, nullptr)), "");
    }
}

TEST_F(PngioTest, ProgressRisesToOneHundred)
{
    // Static, so the lambda can reach it without a capture; only a lambda without captures
    // converts to a plain function pointer. It keeps its contents when the test is repeated in one
    // process, hence the clear.
    static std::vector<int32_t> values;
    values.clear();
    const auto progress = [](int32_t percent) { values.push_back(percent); };
    const std::vector<uint8_t> palette = TestPalette();
    // 300 rows are more than 100 percent steps, so repeated values are expected and the order
    // check allows them.
    std::vector<uint8_t> pixels(300 * 300, 1);
    const QString file = path(QStringLiteral("progress.png"));
    ASSERT_STREQ(PNGWriteImage(Utf16(file), palette.data(), pixels.data(), 300, 300, 300, 8, -1, progress), "");
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_EQ(values.back(), 100);
    values.clear();
    ASSERT_STREQ(PNGLoadImage(Utf16(file), nullptr, nullptr, pixels.data(), nullptr, 300, 300, progress), "");
    ASSERT_FALSE(values.empty());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    EXPECT_LE(values.back(), 100);
    // Writing has to end at exactly 100, while loading may stop at 99.
    EXPECT_GE(values.back(), 99);
}

// Takes one binder object through a missing file, a wrong library and the right one, so each bind
// after a failure has to look at the folder again.
TEST_F(PngioTest, BinderReportsMissingLibraryAndMissingEntryPointsAndRetries)
{
    const QString folder = path(QStringLiteral("program"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(TPngioLibrary::libraryFileName());

    TPngioLibrary reader(pesIndexed, folder);
    EXPECT_EQ(reader.bind(), pbrLibraryNotFound);
    EXPECT_EQ(reader.PNGGetInfo, nullptr);

    // A shared library without our entry points.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARY_PNGIO_DIR "/libtessary_math.so"), target));
    EXPECT_EQ(reader.bind(), pbrEntryPointMissing);
    EXPECT_FALSE(reader.isBound());
    // A failed bind must leave the pointers null, so that no caller reaches into a library that
    // was given up.
    EXPECT_EQ(reader.PNGGetInfo, nullptr);

    // QFile::copy does not overwrite, so the wrong library has to go first.
    ASSERT_TRUE(QFile::remove(target));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARY_PNGIO_DIR "/") + TPngioLibrary::libraryFileName(), target));
    ASSERT_EQ(reader.bind(), pbrBound);
    // Binding again when already bound succeeds as well.
    EXPECT_EQ(reader.bind(), pbrBound);
    TPngioLibrary writer(pesTrueColor, folder);
    ASSERT_EQ(writer.bind(), pbrBound);
    // Each object fills only the pointers of the set it was made for; the writer has no use for
    // the info function.
    EXPECT_EQ(writer.PNGGetInfo, nullptr);

    // Through the bound entry points: a true-colour file read back.
    const uint8_t bgra[] = {1, 2, 3, 255, 4, 5, 6, 0};
    const QString file = path(QStringLiteral("bound.png"));
    // Two pixels of 4 bytes make one row of 8 bytes.
    ASSERT_STREQ(writer.PNGWriteImageTrueColor(Utf16(file), bgra, 32, 8, 2, 1, -1, nullptr), "");
    int32_t width, height, depth, count, transparentColor;
    uint8_t palette[768], alphaFlag;
    ASSERT_STREQ(reader.PNGGetInfo(Utf16(file), &width, &height, &depth, &count, palette, &alphaFlag,
                                   &transparentColor),
                 "");
    EXPECT_EQ(depth, 32);
    uint8_t rgba[8] = {};
    ASSERT_STREQ(reader.PNGLoadImage(Utf16(file), palette, nullptr, rgba, nullptr, 8, 1, nullptr), "");
    // Blue and red change places between writing and loading: 1, 2, 3 comes back as 3, 2, 1. The
    // second pixel keeps its colour although its alpha is 0.
    EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 0}));
}

} // namespace
