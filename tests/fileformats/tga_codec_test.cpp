/*
 * Checks the TGA reader and writer against hand-built byte sequences, against each other and
 * against ImageMagick and Pillow. The helpers in the unnamed namespace turn pixels into packets,
 * pictures into file bytes and file bytes back into pictures, all in memory, so most tests need no
 * disk. Header builds files the writer itself would not produce, such as mirrored, truncated or
 * oversized ones, while Fill paints pictures to be saved. The interop tests go through files in a
 * temporary folder and skip themselves when the outside program is absent. Those tests compare
 * plain RGBA bytes, which do not depend on how either side stores its pixels.
 */
#include "fileformats/tga_codec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#include "core/text_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes one row in a buffer of the worst-case size and then cuts it to the length reported
// through `stored`, so that comparing vectors also compares the packed length. The pixel count is
// the byte count divided by the pixel size, so `pixels` must hold whole pixels: 6 bytes at depth
// 16 are 3 pixels.
Bytes Encode(int32_t depth, const Bytes& pixels)
{
    TTargaRLEDecoder encoder(depth);
    const int32_t bpp = encoder.bytesPerPixel();
    const int32_t count = static_cast<int32_t>(pixels.size()) / bpp;
    Bytes out(static_cast<size_t>(TTargaRLEDecoder::maxEncodedSize(count, bpp)));
    int32_t stored = 0;
    encoder.Encode(pixels.data(), out.data(), count, stored);
    out.resize(static_cast<size_t>(stored));
    return out;
}

QByteArray Save(TTargaGraphic& graphic, bool compressed)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    graphic.SaveToStream(buffer, compressed);
    return bytes;
}

// Takes the bytes by value because QBuffer wants a pointer to a modifiable array; the copy lives
// until the load has ended. An exception from the loader passes through to the caller.
void Load(TTargaGraphic& graphic, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    graphic.LoadFromStream(buffer);
}

// Gives the text of the loader's EGraphicExError, or an empty string when the file loads. Other
// exception types are not caught and fail the calling test.
QString LoadError(const QByteArray& bytes)
{
    TTargaGraphic graphic;
    try {
        Load(graphic, bytes);
    } catch (const EGraphicExError& e) {
        return e.message();
    }
    return QString();
}

// Builds the 18-byte TGA header with 16-bit values low byte first: a map length of 300 (0x012C)
// becomes 0x2C, 0x01. The bytes not set here, among them the image id length at offset 0, stay
// zero, so a test with an image id must set byte 0 itself.
QByteArray Header(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint8_t entrySize, uint16_t width,
                  uint16_t height, uint8_t pixelSize, uint8_t descriptor)
{
    QByteArray h(18, '\0');
    h[1] = char(mapType);
    h[2] = char(imageType);
    h[5] = char(mapLength & 0xFF);
    h[6] = char(mapLength >> 8);
    h[7] = char(entrySize);
    h[12] = char(width & 0xFF);
    h[13] = char(width >> 8);
    h[14] = char(height & 0xFF);
    h[15] = char(height >> 8);
    h[16] = char(pixelSize);
    h[17] = char(descriptor);
    return h;
}

// A w x h picture in the given format with every byte of the pixels varied.
void Fill(TTargaGraphic& graphic, TPixelFormat format, int32_t w, int32_t h)
{
    graphic.setPixelFormat(format);
    graphic.setSize(w, h);
    if (format == pf8bit) {
        // Red rises, green falls and blue climbs in steps of 7 modulo 256, so entry 1 is 1, 254, 7
        // and exchanged channels show up in a comparison.
        std::vector<TRGBTableEntry> palette(256);
        for (int32_t i = 0; i < 256; ++i)
            palette[size_t(i)] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
        graphic.setPalette(palette);
    }
    const int32_t bytesPerPixel = TBitmap::bitsPerPixel(format) / 8;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = graphic.scanLine(y);
        // With 3 bytes per pixel, bytes 0 to 8 of row 0 are 0 and bytes 9 to 17 are 37, which
        // makes runs of three pixels. Row 1 starts 5, 18, 31, so its neighbouring pixels differ
        // and have to be packed as literals.
        for (int32_t i = 0; i < w * bytesPerPixel; ++i)
            // runs of equal pixels on even rows, varied ones on odd rows
            row[i] = y % 2 == 0 ? uint8_t((i / (3 * bytesPerPixel)) * 37 + y) : uint8_t(i * 13 + y * 5);
        // A 15-bit pixel leaves the top bit of its 16-bit word without colour. It is cleared here
        // because the round trip compares raw bytes and should not depend on what becomes of that
        // bit.
        if (format == pf15bit)
            for (int32_t x = 0; x < w; ++x)
                row[2 * x + 1] &= 0x7F;
    }
}

// Compares the pixel bytes of each row and leaves out whatever padding a scan line may have: 37
// pixels of 24 bits are 111 bytes. Palettes are not compared. A failed ASSERT leaves only this
// helper, so the calling test runs on.
void ExpectSamePixels(const TBitmap& a, const TBitmap& b)
{
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    ASSERT_EQ(a.pixelFormat(), b.pixelFormat());
    const int32_t rowBytes = a.width() * TBitmap::bitsPerPixel(a.pixelFormat()) / 8;
    for (int32_t y = 0; y < a.height(); ++y)
        ASSERT_EQ(0, memcmp(a.scanLine(y), b.scanLine(y), size_t(rowBytes))) << "row " << y;
}

// RGBA bytes of the bitmap as any reader should see them.
QByteArray Rgba(const TBitmap& bitmap, bool withAlpha)
{
    QByteArray out;
    for (int32_t y = 0; y < bitmap.height(); ++y)
        for (int32_t x = 0; x < bitmap.width(); ++x) {
            // Going through getPixel resolves palette indexes and pixel layouts, so one comparison
            // serves every format. Without alpha the fourth byte is fixed at 255, the value
            // outside programs give for opaque pictures.
            const TPixel p = bitmap.getPixel(x, y);
            out.append(char(p.red)).append(char(p.green)).append(char(p.blue));
            out.append(char(withAlpha ? p.alpha : 255));
        }
    return out;
}

// Returns true only for a program that started, ended by itself within 60 seconds and gave exit
// code 0. On failure `output` keeps its old content; on success it is replaced, not appended to.
bool RunProgram(const QString& program, const QStringList& args, QByteArray* output = nullptr)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

// The file is closed when `file` goes out of scope, so a program started after the return finds
// the bytes on disk. Opening with WriteOnly empties an existing file, which lets the loops reuse
// one name.
bool WriteFile(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing file and an empty one both give an empty array, which is why callers check the size
// before they index into the header.
QByteArray ReadFile(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// --- Run-length packets --------------------------------------------------------------

TEST(TgaRleTest, PacksRowsIntoRunsAndLiterals)
{
    struct Case
    {
        const char* name;
        int32_t depth;
        Bytes pixels;
        Bytes expected;
    };
    // A packet's first byte holds the pixel count minus one in its low seven bits, and the top bit
    // marks a run. So 300 equal pixels split into 128 + 128 + 44, giving 0xFF, 0xFF and 0x80 | 43.
    Bytes longRun(300, 9);
    Bytes longRunPacked = {0xFF, 9, 0xFF, 9, 0x80 | 43, 9};
    Bytes wide24;
    for (int32_t i = 0; i < 200; ++i)
        wide24.insert(wide24.end(), {1, 2, 3});
    // The expected bytes also fix how the encoder divides a row. In "ABC" the last pixel gets a
    // literal packet of its own, 5 bytes in all, although one literal of three would take 4. In
    // the 24-bit case 200 = 128 + 72, and the second run starts with 0x80 | 71 = 0xC7.
    const Case cases[] = {
        {"ABC", 8, {1, 2, 3}, {0x01, 1, 2, 0x00, 3}},
        {"AAAB", 8, {5, 5, 5, 6}, {0x82, 5, 0x00, 6}},
        {"ABB", 8, {4, 7, 7}, {0x00, 4, 0x81, 7}},
        {"single", 8, {8}, {0x00, 8}},
        {"300 equal", 8, longRun, longRunPacked},
        {"24-bit width 200", 24, wide24, {0xFF, 1, 2, 3, 0xC7, 1, 2, 3}},
        {"16-bit words", 16, {1, 2, 1, 2, 3, 4}, {0x81, 1, 2, 0x00, 3, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.depth, c.pixels), c.expected) << c.name;
}

TEST(TgaRleTest, LiteralsNeverExceed128Pixels)
{
    // The values wrap from 255 to 0, so no two neighbours are equal and no run can form.
    Bytes pixels(300);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i);
    // Packet headers lie at offsets 0, 129, 258 and 302: two full literals take 1 + 128 bytes each
    // and the third takes 1 + 43. Four headers and 300 pixels make 304 bytes.
    const Bytes packed = Encode(8, pixels);
    ASSERT_EQ(packed[0], 0x7F);
    ASSERT_EQ(packed[129], 0x7F);
    // 44 pixels left without equal neighbours: 43 as a literal, the last alone
    EXPECT_EQ(packed[258], 42);
    EXPECT_EQ(packed[302], 0);
    EXPECT_EQ(packed.size(), 4 + 300u);
}

TEST(TgaRleTest, PacketsRunningOverTheRowEndContinueInTheNextRow)
{
    // A run of 5 and a literal of 4 split over rows of 3 pixels.
    const Bytes packed = {0x84, 7, 0x03, 1, 2, 3, 4};
    TTargaRLEDecoder decoder(8);
    // The decoder carries the unfinished part of a packet from one Decode call to the next, so
    // DecodeInit comes once before the first row and not between rows.
    decoder.DecodeInit();
    const uint8_t* source = packed.data();
    const uint8_t* end = packed.data() + packed.size();
    // 0xEE occurs nowhere in the expected rows, so a pixel the decoder leaves unwritten is
    // noticed.
    Bytes rows(9, 0xEE);
    // Decode moves `source` forward, and the remaining length is worked out anew for each row. Row
    // 0 takes three pixels of the run, row 1 its last two and the first literal, and row 2 the
    // other three literals.
    for (int32_t r = 0; r < 3; ++r)
        ASSERT_TRUE(decoder.Decode(source, rows.data() + 3 * r, int32_t(end - source), 3));
    EXPECT_EQ(rows, (Bytes{7, 7, 7, 7, 7, 1, 2, 3, 4}));
    EXPECT_EQ(source, end);
}

TEST(TgaRleTest, ShortPackedDataIsReported)
{
    // 0x03 announces four literal pixels but only two follow, so a row of four cannot be filled.
    const Bytes packed = {0x03, 1, 2};
    TTargaRLEDecoder decoder(8);
    const uint8_t* source = packed.data();
    Bytes row(4);
    EXPECT_FALSE(decoder.Decode(source, row.data(), int32_t(packed.size()), 4));
}

// --- Writing and reading back ----------------------------------------------------

TEST(TgaCodecTest, RoundTripsEveryWrittenFormat)
{
    for (TPixelFormat format : {pf8bit, pf15bit, pf24bit, pf32bit})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " compressed " << compressed);
            TTargaGraphic written;
            // A width of 37 is twelve runs of three and one pixel left over, so even rows also end
            // on a pixel without an equal neighbour.
            Fill(written, format, 37, 6);
            const QByteArray bytes = Save(written, compressed);
            const uint8_t imageType = uint8_t(bytes[2]);
            // Packed image types are the raw ones plus 8: 1 becomes 9 for palette pictures and 2
            // becomes 10 for true colour.
            EXPECT_EQ(imageType, format == pf8bit ? (compressed ? 9 : 1) : (compressed ? 10 : 2));
            // 0x20 means rows from the top down. The low four bits, which count alpha bits in a
            // TGA descriptor, are expected to be zero even for pf32bit; the picture must still
            // come back as pf32bit.
            EXPECT_EQ(uint8_t(bytes[17]), 0x20);
            TTargaGraphic read;
            Load(read, bytes);
            ExpectSamePixels(written, read);
            if (format == pf8bit) {
                ASSERT_EQ(read.palette().size(), 256u);
                for (size_t i = 0; i < 256; ++i)
                    ASSERT_EQ(read.palette()[i], written.palette()[i]) << i;
            }
        }
}

TEST(TgaCodecTest, HeaderAndSizeOfSmallImages)
{
    TTargaGraphic graphic;
    Fill(graphic, pf8bit, 1, 1);
    QByteArray bytes = Save(graphic, false);
    // The header is followed by 256 palette entries of 3 bytes and one index byte: 18 + 768 + 1 =
    // 787.
    EXPECT_EQ(bytes.size(), 18 + 768 + 1);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 1);

    Fill(graphic, pf8bit, 4, 2);
    EXPECT_EQ(Save(graphic, false).size(), 794);

    // Using the same object again shows that nothing of the 8-bit picture is left in the header.
    // Two rows of 9 bytes add 18, so rows are written without padding.
    Fill(graphic, pf24bit, 3, 2);
    bytes = Save(graphic, false);
    EXPECT_EQ(bytes.size(), 18 + 18);
    EXPECT_EQ(bytes[1], 0);
    EXPECT_EQ(uint8_t(bytes[5]), 0); // map length 256, entry size 24, as stored files carry it
    EXPECT_EQ(uint8_t(bytes[6]), 1);
    EXPECT_EQ(uint8_t(bytes[7]), 24);
    EXPECT_EQ(uint8_t(bytes[16]), 24);

    // A picture without a size writes nothing at all, not even a header.
    TTargaGraphic empty;
    empty.setPixelFormat(pf24bit);
    EXPECT_TRUE(Save(empty, true).isEmpty());
}

TEST(TgaCodecTest, SixteenBitBitmapsAreWrittenAsFiveFiveFive)
{
    TTargaGraphic graphic;
    graphic.setPixelFormat(pf16bit);
    graphic.setSize(2, 1);
    graphic.setPixel(0, 0, TPixel::fromDword(0xFFFF0000)); // red
    graphic.setPixel(1, 0, TPixel::fromDword(0xFF00FF00)); // green
    const QByteArray bytes = Save(graphic, false);
    ASSERT_EQ(bytes.size(), 18 + 4);
    // The words are stored low byte first. Full red is 31 << 10 = 0x7C00 and full green 31 << 5 =
    // 0x03E0, where a 5-6-5 layout would give 0xF800 and 0x07E0.
    EXPECT_EQ(uint8_t(bytes[18]) | (uint8_t(bytes[19]) << 8), 0x7C00);
    EXPECT_EQ(uint8_t(bytes[20]) | (uint8_t(bytes[21]) << 8), 0x03E0);
}

TEST(TgaCodecTest, BottomUpAndTopDownFilesLoadAlike)
{
    const QByteArray rows[2] = {QByteArray("\x01\x02\x03", 3), QByteArray("\x04\x05\x06", 3)};
    const QByteArray grayTopDown = Header(0, 3, 0, 0, 3, 2, 8, 0x20) + rows[0] + rows[1];
    // Without descriptor bit 0x20 the first stored row is the bottom one, so the same picture
    // needs its rows swapped in the file.
    const QByteArray grayBottomUp = Header(0, 3, 0, 0, 3, 2, 8, 0x00) + rows[1] + rows[0];
    TTargaGraphic a;
    TTargaGraphic b;
    Load(a, grayTopDown);
    Load(b, grayBottomUp);
    ExpectSamePixels(a, b);
    // Comparing the two pictures would also pass if both were upside down; this value fixes which
    // row is on top.
    EXPECT_EQ(a.scanLine(0)[0], 1);
    // Gray files carry no map, so the loader makes a ramp. Index 200 does not occur in the pixels,
    // which shows that the ramp is not limited to the values in use.
    EXPECT_EQ(a.palette()[200], (TRGBTableEntry{200, 200, 200, 0}));
}

// The four origins of a 3 x 2 picture whose displayed rows are A B C / D E F.
struct TOriginCase
{
    const char* what;
    // Bit 0x20 puts the first stored row at the top, and bit 0x10 puts the first pixel of each
    // stored row at the right. With 0x10 alone the file therefore starts at the bottom right: F E
    // D, then C B A.
    uint8_t descriptor;
    const char* stored; // pixels in file order
};
const TOriginCase OriginCases[] = {
    {"top left", 0x20, "ABCDEF"},
    {"top right", 0x30, "CBAFED"},
    {"bottom left", 0x00, "DEFABC"},
    {"bottom right", 0x10, "FEDCBA"},
};

// Pixel letter to blue, green, red bytes.
QByteArray OriginPixel(char letter)
{
    // The three channels lie in separate ranges, 10 to 15, 20 to 25 and 30 to 35, so a swapped
    // channel cannot pass for another letter. 'F' gives 15, 25, 35.
    const auto v = uint8_t(letter - 'A');
    return QByteArray(1, char(10 + v)).append(char(20 + v)).append(char(30 + v));
}

// Lays the six pixels out in the stored order of the case. The packed form puts a header byte of 0
// before each pixel, so it has 18 + 6 * 4 = 42 bytes against 36 raw, and the same letter order
// serves both.
QByteArray OriginFile(const TOriginCase& c, bool packed)
{
    QByteArray file = Header(0, packed ? 10 : 2, 0, 0, 3, 2, 24, c.descriptor);
    for (qsizetype i = 0; i < 6; ++i) {
        if (packed)
            file.append(char(0)); // raw packet of one pixel
        file += OriginPixel(c.stored[i]);
    }
    return file;
}

TEST(TgaCodecTest, EveryOriginLoadsTheSamePicture)
{
    for (const TOriginCase& c : OriginCases)
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (packed ? " packed" : " raw"));
            TTargaGraphic graphic;
            Load(graphic, OriginFile(c, packed));
            ASSERT_EQ(graphic.pixelFormat(), pf24bit);
            // Row 0 must read A B C and row 1, three letters on, D E F, whatever order the file
            // had.
            for (int32_t y = 0; y < 2; ++y)
                EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(graphic.scanLine(y)), 9),
                          OriginPixel(char('A' + 3 * y)) + OriginPixel(char('B' + 3 * y)) +
                              OriginPixel(char('C' + 3 * y)));
        }
}

TEST(TgaCodecTest, SixteenBitGrayImagesHoldGrayAndAlpha)
{
    // Gray 10 with alpha 200, gray 20 fully transparent; raw and packed.
    const QByteArray raw = Header(0, 3, 0, 0, 2, 1, 16, 0x28) + QByteArray("\x0A\xC8\x14\x00", 4);
    const QByteArray packed = Header(0, 11, 0, 0, 2, 1, 16, 0x28) + QByteArray("\x01\x0A\xC8\x14\x00", 5);
    // Descriptor 0x38 adds the right-hand origin, so the gray 20 pixel is stored first and still
    // ends up at x = 1. 0x80 is a run of one pixel and 0x00 a literal of one, so both packet kinds
    // are covered.
    const QByteArray run = Header(0, 11, 0, 0, 2, 1, 16, 0x38) + QByteArray("\x80\x14\x00\x00\x0A\xC8", 6);
    for (const QByteArray& file : {raw, packed, run}) {
        TTargaGraphic graphic;
        Load(graphic, file);
        ASSERT_EQ(graphic.pixelFormat(), pf32bit);
        // Gray goes into all three colour channels and the second stored byte becomes alpha: 0x0A,
        // 0xC8 gives 0xC80A0A0A.
        EXPECT_EQ(graphic.getPixel(0, 0).data, 0xC80A0A0Au);
        EXPECT_EQ(graphic.getPixel(1, 0).data, 0x00141414u);
    }
}

TEST(TgaCodecTest, RunPacketsRestoreTheAlphaByte)
{
    // 0x82 repeats the next four bytes three times. Stored as blue, green, red, alpha, they read
    // 0x40302010 as one value, so a lost alpha would show in the top byte.
    const QByteArray file = Header(0, 10, 0, 0, 3, 1, 32, 0x28) + QByteArray("\x82\x10\x20\x30\x40", 5);
    TTargaGraphic graphic;
    Load(graphic, file);
    ASSERT_EQ(graphic.pixelFormat(), pf32bit);
    for (int32_t x = 0; x < 3; ++x)
        EXPECT_EQ(graphic.getPixel(x, 0).data, 0x40302010u);
}

TEST(TgaCodecTest, ColourMapsOfEveryEntrySize)
{
    // 16-bit entry 0x7C00 is pure red, scaled by 8.
    QByteArray file = Header(1, 1, 2, 16, 2, 1, 8, 0x20) + QByteArray("\x00\x7C\xFF\x7F", 4) + QByteArray("\x00\x01", 2);
    TTargaGraphic graphic;
    Load(graphic, file);
    ASSERT_EQ(graphic.palette().size(), 2u);
    // The bytes 00 7C form 0x7C00, whose red of 31 becomes 31 * 8 = 248. White likewise ends at
    // 248 and not at 255.
    EXPECT_EQ(graphic.palette()[0], (TRGBTableEntry{248, 0, 0, 0}));
    EXPECT_EQ(graphic.palette()[1], (TRGBTableEntry{248, 248, 248, 0}));

    // Entries are stored blue, green, red, so 1, 2, 3 turns into red 3, green 2, blue 1. The
    // fourth byte, here 4, is dropped and the last field stays 0.
    file = Header(1, 1, 1, 32, 1, 1, 8, 0x20) + QByteArray("\x01\x02\x03\x04", 4) + QByteArray("\x00", 1);
    Load(graphic, file);
    EXPECT_EQ(graphic.palette()[0], (TRGBTableEntry{3, 2, 1, 0}));

    // More than 256 entries: the first 256 are kept and the pixels still found.
    QByteArray map;
    for (int32_t i = 0; i < 300; ++i)
        map.append(char(i)).append(char(0)).append(char(0));
    // The map takes 900 bytes, of which the first 768 are kept. A reader that stopped there would
    // take the blue of entry 256, which is 0, for the pixel; the expected 5 shows that the other
    // 132 bytes are skipped.
    file = Header(1, 1, 300, 24, 1, 1, 8, 0x20) + map + QByteArray("\x05", 1);
    Load(graphic, file);
    EXPECT_EQ(graphic.palette().size(), 256u);
    EXPECT_EQ(graphic.palette()[255].blue, 255);
    EXPECT_EQ(graphic.scanLine(0)[0], 5);
}

TEST(TgaCodecTest, ColourMapsThatAreNotUsedAreSteppedOver)
{
    // A grey image and a true-colour image that both carry a map, and an
    // image id: the pixels are read from behind them.
    QByteArray id("ab");
    QByteArray header = Header(1, 3, 2, 24, 1, 1, 8, 0x20);
    header[0] = char(id.size());
    TTargaGraphic graphic;
    // The map is two entries of 3 bytes, all 0x11. A reader that did not skip it, or the two id
    // bytes, would not find 0x42, and the palette must be the gray ramp instead of the file's map.
    Load(graphic, header + id + QByteArray(6, '\x11') + QByteArray("\x42", 1));
    EXPECT_EQ(graphic.scanLine(0)[0], 0x42);
    EXPECT_EQ(graphic.palette()[0x42], (TRGBTableEntry{0x42, 0x42, 0x42, 0}));

    // A 15-bit map entry occupies two bytes, so two entries are 4 bytes to step over. The mask
    // leaves out the alpha byte, which a 24-bit file does not define.
    Load(graphic, Header(1, 2, 2, 15, 1, 1, 24, 0x20) + QByteArray(4, '\x11') + QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(graphic.getPixel(0, 0).data & 0xFFFFFF, 0x030201u);
}

TEST(TgaCodecTest, ImageTypesWithoutPixelsAndUnknownOnesAreRefusedBeforeSizing)
{
    const QString readError = GetText(QStringLiteral("STRING_CONST.0037"));
    for (const uint8_t type : std::initializer_list<uint8_t>{0, 4, 22, 255}) {
        SCOPED_TRACE(type);
        TTargaGraphic graphic;
        // At 20000 x 20000 with 4 bytes per pixel, the picture would need 1.6 billion bytes. The
        // try block is written out here because LoadError hides its graphic, and the width is
        // looked at afterwards to show that nothing was sized.
        QByteArray bytes = Header(0, type, 0, 0, 20000, 20000, 32, 0x20) + QByteArray(64, '\0');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            graphic.LoadFromStream(buffer);
            ADD_FAILURE() << "read";
        } catch (const EGraphicExError& e) {
            EXPECT_EQ(e.message(), readError);
        }
        EXPECT_EQ(graphic.width(), 0);
    }
    // The fewest bytes of a header: id, map and the pixels, packed at their densest.
    QByteArray header = Header(1, 1, 256, 24, 10, 3, 8, 0x20);
    header[0] = 5;
    // An id of 5 bytes, a map of 256 * 3 = 768 and 10 * 3 one-byte pixels follow the 18 header
    // bytes, 821 in all.
    EXPECT_EQ(TTargaGraphic::MinimumFileSize(reinterpret_cast<const uint8_t*>(header.constData())), 18 + 5 + 768 + 30);
    header = Header(0, 10, 0, 0, 200, 2, 32, 0x20);
    // 400 pixels at no more than 128 per packet need 4 packets. The smallest packet is a run, one
    // header byte and one 4-byte pixel, so the minimum is 18 + 20 = 38.
    EXPECT_EQ(TTargaGraphic::MinimumFileSize(reinterpret_cast<const uint8_t*>(header.constData())), 18 + 4 * 5);
}

TEST(TgaCodecTest, BadFilesGiveAnErrorText)
{
    const QString readError = GetText(QStringLiteral("STRING_CONST.0037"));
    const QByteArray good24 = Header(0, 2, 0, 0, 2, 2, 24, 0x20) + QByteArray(12, '\x07');
    // One run of four pixels fills both rows of two, so a valid packet crosses a row end here too.
    const QByteArray goodRle = Header(0, 10, 0, 0, 2, 2, 24, 0x20) + QByteArray("\x83\x01\x02\x03", 4);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    // Most cases cut a file or announce more pixels than it holds. In "run announced past the end"
    // 0x82 yields three of the four pixels needed. The raw 65535 x 65535 picture would take
    // 17179344900 bytes, more than 32 bits can express. Lengths are passed explicitly because the
    // literals contain zero bytes.
    const Case cases[] = {
        {"pixel size 4", Header(0, 2, 0, 0, 2, 2, 4, 0x20) + QByteArray(8, '\0'),
         QStringLiteral("Sample count per pixel does not correspond to the given color scheme.")},
        {"empty", QByteArray(), readError},
        {"short header", good24.left(10), readError},
        {"short rows", good24.left(good24.size() - 1), readError},
        {"short colour map", Header(1, 1, 256, 24, 1, 1, 8, 0x20) + QByteArray(100, '\0'), readError},
        {"short packets", goodRle.left(goodRle.size() - 1), readError},
        {"run announced past the end", Header(0, 10, 0, 0, 2, 2, 24, 0x20) + QByteArray("\x82\x01\x02\x03", 4),
         readError},
        {"huge picture, few bytes", Header(0, 2, 0, 0, 65535, 65535, 32, 0x20) + QByteArray(16, '\0'), readError},
        {"huge packed picture", Header(0, 10, 0, 0, 65535, 65535, 32, 0x20) + QByteArray("\xFF\0\0\0\0", 5),
         readError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadError(c.bytes), c.error) << c.name;
    // The uncut files must load, otherwise the shortened ones above could fail for some other
    // reason than the cut.
    EXPECT_TRUE(LoadError(good24).isEmpty());
    EXPECT_TRUE(LoadError(goodRle).isEmpty());
}

TEST(TgaCodecTest, ReportsProgress)
{
    TTargaGraphic graphic;
    Fill(graphic, pf24bit, 4, 4);
    std::vector<int32_t> running;
    QStringList messages;
    // Set after Fill, so that only events from saving are collected. The lambda refers to the
    // local lists, which outlive the Save call.
    graphic.OnProgress = [&](TProgressStage stage, int32_t percent, const TRectangle&, const QString& msg) {
        if (stage == psRunning)
            running.push_back(percent);
        if (!msg.isEmpty())
            messages << msg;
    };
    Save(graphic, true);
    // Four rows advance in steps of 100 / 4, starting at 0; the running stage is not expected to
    // report 100.
    EXPECT_EQ(running, (std::vector<int32_t>{0, 25, 50, 75}));
    EXPECT_EQ(messages, (QStringList{QStringLiteral("Preparing..."), QStringLiteral("Transfering...")}));
}

// --- Other programs ------------------------------------------------------------------

class TgaInteropTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // findExecutable gives an empty string when there is no such program, and the tests take
        // that as the sign to skip. An invalid folder is a failure instead, and a fatal one in
        // SetUp keeps the test body from running.
        convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
        ASSERT_TRUE(dir.isValid());
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QString convert;
    QTemporaryDir dir;
};

TEST_F(TgaInteropTest, ImageMagickReadsOurFiles)
{
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    for (TPixelFormat format : {pf8bit, pf24bit, pf32bit})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " compressed " << compressed);
            TTargaGraphic graphic;
            Fill(graphic, format, 33, 7);
            const QString name = path(QStringLiteral("ours.tga"));
            ASSERT_TRUE(WriteFile(name, Save(graphic, compressed)));
            QByteArray rgba;
            // "rgba:-" makes convert write bare pixels to standard output, four bytes each without
            // a header, so 33 x 7 pixels give 924 bytes.
            ASSERT_TRUE(RunProgram(convert, {name, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")},
                            &rgba));
            EXPECT_EQ(rgba, Rgba(graphic, format == pf32bit));
        }
}

TEST_F(TgaInteropTest, PillowReadsOurFiles)
{
    // Looks only in /usr/bin, so an interpreter found elsewhere through PATH is not used. The
    // import that follows ends with a non-zero exit code when Pillow is missing.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty() || !RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}))
        GTEST_SKIP() << "Pillow is not installed";
    for (TPixelFormat format : {pf8bit, pf24bit, pf32bit})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " compressed " << compressed);
            TTargaGraphic graphic;
            Fill(graphic, format, 33, 7);
            const QString name = path(QStringLiteral("ours.tga"));
            ASSERT_TRUE(WriteFile(name, Save(graphic, compressed)));
            QByteArray rgba;
            ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                     QStringLiteral("import sys; from PIL import Image; "
                                                    "sys.stdout.buffer.write(Image.open(sys.argv[1])"
                                                    ".convert('RGBA').tobytes())"),
                                     name},
                            &rgba));
            EXPECT_EQ(rgba, Rgba(graphic, format == pf32bit));
        }
}

TEST_F(TgaInteropTest, WeReadImageMagickFiles)
{
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    const int32_t w = 23;
    const int32_t h = 5;
    QByteArray source;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Twelve equal pixels per row give the packer a run, and the remaining eleven differ.
            // Green depends on the row alone, so flipped rows are noticed in both halves.
            const bool flat = x < 12; // runs on the left, varied pixels on the right
            source.append(char(flat ? 200 : x * 11)).append(char(y * 50)).append(char(flat ? 7 : x * 3 + y));
            source.append(char(flat ? 255 : 40 + x));
        }
    const QString raw = path(QStringLiteral("source.rgba"));
    ASSERT_TRUE(WriteFile(raw, source));
    // The raw file has no header, so its size and depth must be given, and before the input name,
    // because ImageMagick applies these settings to the images it reads after them.
    const QStringList input = {QStringLiteral("-size"), QStringLiteral("%1x%2").arg(w).arg(h), QStringLiteral("-depth"),
                               QStringLiteral("8"), QStringLiteral("rgba:") + raw};
    struct Case
    {
        const char* name;
        QStringList options;
        uint8_t imageType;
        bool alpha;
    };
    // The palette cases lose no colour: each of the 5 rows has one flat colour and 11 varied ones,
    // 60 in all, well below 256.
    const Case cases[] = {
        {"32-bit packed top-down", {"-orient", "TopLeft", "-compress", "RLE"}, 10, true},
        {"32-bit packed bottom-up", {"-orient", "BottomLeft", "-compress", "RLE"}, 10, true},
        {"32-bit raw bottom-up", {"-orient", "BottomLeft", "-compress", "None"}, 2, true},
        {"24-bit packed", {"-alpha", "off", "-compress", "RLE"}, 10, false},
        {"24-bit raw top-down", {"-alpha", "off", "-orient", "TopLeft", "-compress", "None"}, 2, false},
        {"palette packed", {"-alpha", "off", "-type", "Palette", "-compress", "RLE"}, 9, false},
        {"palette raw", {"-alpha", "off", "-type", "Palette", "-compress", "None"}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = path(QStringLiteral("magick.tga"));
        // Without this, a convert run that wrote no file would leave the previous case's picture
        // to be read.
        QFile::remove(name);
        ASSERT_TRUE(RunProgram(convert, input + c.options + QStringList{name}));
        const QByteArray bytes = ReadFile(name);
        ASSERT_GT(bytes.size(), 18);
        // Makes sure that ImageMagick chose the storage the case is named after; otherwise the
        // comparison could pass on another format.
        ASSERT_EQ(uint8_t(bytes[2]), c.imageType);
        TTargaGraphic graphic;
        Load(graphic, bytes);
        // ImageMagick stores rows in the order it holds them and only sets the
        // descriptor's origin; read by that origin (as Pillow does), a
        // bottom-up file shows them flipped.
        QByteArray expected;
        const bool topDown = (uint8_t(bytes[17]) & 0x20) != 0;
        // For a bottom-up file, displayed row 0 is source row 4 and row 4 is source row 0. Each
        // row is 23 * 4 = 92 bytes.
        for (int32_t y = 0; y < h; ++y)
            expected += source.mid(qsizetype(topDown ? y : h - 1 - y) * w * 4, w * 4);
        if (!c.alpha)
            for (qsizetype i = 3; i < expected.size(); i += 4)
                expected[i] = char(255);
        EXPECT_EQ(Rgba(graphic, c.alpha), expected);
    }
}

TEST_F(TgaInteropTest, WeReadPillowFiles)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty() || !RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import PIL")}))
        GTEST_SKIP() << "Pillow is not installed";
    // Pillow builds the picture from the same formula, in each mode, packed
    // and raw, bottom-up (its default) and top-down.
    const QString script = QStringLiteral(
        "import sys\n"
        "from PIL import Image\n"
        "mode, rle, origin, name = sys.argv[1], sys.argv[2] == '1', sys.argv[3], sys.argv[4]\n"
        "im = Image.new('RGBA', (41, 6))\n"
        "for y in range(6):\n"
        "    for x in range(41):\n"
        "        v = 9 if x < 20 else x\n"
        "        im.putpixel((x, y), (v * 5 % 256, y * 40, v * 3 % 256, 255 if x < 20 else 100 + x))\n"
        "if mode == 'P':\n"
        "    im = im.convert('RGB').quantize(256)\n"
        "else:\n"
        "    im = im.convert(mode)\n"
        "im.save(name, compression='tga_rle' if rle else None, orientation=1 if origin == 'top' else -1)\n"
        "sys.stdout.buffer.write(im.convert('RGBA').tobytes())\n");
    for (const char* mode : {"RGBA", "RGB", "P", "L", "LA"})
        for (bool rle : {false, true})
            for (const char* origin : {"top", "bottom"}) {
                SCOPED_TRACE(testing::Message() << mode << " rle " << rle << " " << origin);
                const QString name = path(QStringLiteral("pillow.tga"));
                QByteArray expected;
                // The script saves the picture and prints its pixels after the mode conversion, so
                // losses from quantizing or from turning to gray are already part of `expected`.
                ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"), script, QString::fromLatin1(mode),
                                                rle ? QStringLiteral("1") : QStringLiteral("0"),
                                                QString::fromLatin1(origin), name},
                                       &expected));
                const QByteArray bytes = ReadFile(name);
                ASSERT_GT(bytes.size(), 18);
                // These two checks confirm that Pillow followed the requested origin and packing,
                // so that the loop really covers both values of each.
                EXPECT_EQ((uint8_t(bytes[17]) & 0x20) != 0, QByteArray(origin) == "top");
                EXPECT_EQ(uint8_t(bytes[2]) >= 9, rle);
                TTargaGraphic graphic;
                Load(graphic, bytes);
                // Only "RGBA" and "LA" end in 'A' and have their alpha compared; for the other
                // modes Pillow's conversion fills in 255.
                EXPECT_EQ(Rgba(graphic, QByteArray(mode).endsWith('A')), expected);
            }
}


TEST_F(TgaInteropTest, OutsideReadersAgreeOnEveryOrigin)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    const bool pillow = !python.isEmpty() && RunProgram(python, {QStringLiteral("-c"), QStringLiteral("import PIL")});
    // One of the two programs is enough to run the test, and each is consulted only if present.
    if (convert.isEmpty() && !pillow)
        GTEST_SKIP() << "neither ImageMagick nor Pillow is installed";
    for (const TOriginCase& c : OriginCases)
        for (bool packed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (packed ? " packed" : " raw"));
            const QString name = path(QStringLiteral("origin.tga"));
            ASSERT_TRUE(WriteFile(name, OriginFile(c, packed)));
            TTargaGraphic graphic;
            Load(graphic, OriginFile(c, packed));
            // Checks the origin table itself: the loader could agree with OriginCases while both
            // read the descriptor bits wrongly, but the outside programs do not know the table.
            const QByteArray ours = Rgba(graphic, false);
            QByteArray theirs;
            // ImageMagick keeps the rows as stored and the origin as orientation.
            if (!convert.isEmpty()) {
                ASSERT_TRUE(RunProgram(convert, {name, QStringLiteral("-auto-orient"), QStringLiteral("-depth"),
                                                 QStringLiteral("8"), QStringLiteral("rgba:-")},
                                       &theirs));
                EXPECT_EQ(theirs, ours) << "ImageMagick";
            }
            if (pillow) {
                ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                                QStringLiteral("import sys; from PIL import Image; "
                                                               "sys.stdout.buffer.write(Image.open(sys.argv[1])"
                                                               ".convert('RGBA').tobytes())"),
                                                name},
                                       &theirs));
                EXPECT_EQ(theirs, ours) << "Pillow";
            }
        }
}
