/*
 * Checks conversions between indexed frames, exchange bitmaps, 32-bit base bitmaps and clipboard
 * images, and then drawing by inverted colours. Most tests build a small frame with a computable
 * pattern, convert it through TBitmapUtils and compare pixels, palette entries or raw bytes with
 * values worked out by hand. Pixels are usually compared by colour rather than by index, because a
 * conversion may number the colours differently. The target bitmap's pixel format is set before a
 * call, since it is an input that helps decide the resulting format. The inversion tests share a
 * target and a source picture that are rebuilt before each test.
 */
#include "model/imaging/bitmap_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/frame_test_support.h"
#include "model/image/indexed_bitmap.h"

namespace {

// Assembles four bytes stored lowest first, walking from the highest address down so that each
// shift makes room for the next byte: 28 00 00 00 (hex) gives 40. The caller must make sure that
// offset + 3 lies inside the data.
uint32_t ReadUint32(const QByteArray& data, qsizetype offset)
{
    uint32_t value = 0;
    // The cast to an unsigned byte matters where char is signed: a byte 0xFF would otherwise widen
    // to -1 and overwrite the bits already collected.
    for (int32_t i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data[offset + i]);
    return value;
}

// Two-byte counterpart of ReadUint32 with the same lowest-first order; 08 00 gives 8.
uint16_t ReadUint16(const QByteArray& data, qsizetype offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(data[offset]) | (static_cast<uint8_t>(data[offset + 1]) << 8));
}

// A frame whose pixel (x, y) is (x + 3 * y) mod (highest + 1), with a table of
// distinct colours.
std::unique_ptr<TFrame> PatternFrame(int32_t width, int32_t height, int32_t highest)
{
    auto frame = std::make_unique<TFrame>();
    frame->resize(width, height);
    frame->setPalette(DistinctTable(), fpsOverrideBackup);
    // Columns step by 1 and rows by 3, so swapped axes or a shifted row usually show up as wrong
    // pixels. The value highest is a ceiling that small frames may not reach: an 11 x 7 frame with
    // highest 200 stops at 10 + 18 = 28.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            frame->setPixel(x, y, static_cast<uint8_t>((x + 3 * y) % (highest + 1)));
    return frame;
}

// The exchange bitmap shows every pixel in the colour of its frame index.
void ExpectSameColors(const TBitmap& bmp, const TFrame& frame)
{
    // The sizes are compared first because the loops index both pictures by the frame's size. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    ASSERT_EQ(bmp.width(), frame.width());
    ASSERT_EQ(bmp.height(), frame.height());
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            const TRGBTableEntry expected = frame.getRgbTableEntry(frame.getPixel(x, y));
            const TPixel pixel = bmp.getPixel(x, y);
            ASSERT_EQ(pixel.red, expected.red) << x << "," << y;
            ASSERT_EQ(pixel.green, expected.green) << x << "," << y;
            ASSERT_EQ(pixel.blue, expected.blue) << x << "," << y;
        }
}

// --- Frames to exchange bitmaps -------------------------------------------------------

TEST(BitmapConversionTest, Frame2BmpChoosesTheFormat)
{
    // One row of the format table: the bitmap's format before the call, whether the smallest
    // format is wanted, the ceiling for the pattern's indexes, the transparent index (-1 for none)
    // and the format expected afterwards.
    struct Case
    {
        TPixelFormat given;
        bool minimize;
        int32_t highest;
        int32_t transparent;
        TPixelFormat expected;
    };
    // Without minimizing, device, custom and 32-bit bitmaps become 24-bit unless a transparent
    // index needs the alpha channel, and 8-bit stays as it is. With minimizing, the highest index
    // used decides: 1 still fits one bit, 15 fits four, and 16 is the first to need eight. The
    // last row reaches only index 28, which is still too large for four bits.
    const Case cases[] = {
        {pfDevice, false, 200, -1, pf24bit}, {pf32bit, false, 200, -1, pf24bit},
        {pfCustom, false, 200, -1, pf24bit}, {pf32bit, false, 200, 3, pf32bit},
        {pf8bit, false, 200, -1, pf8bit},    {pfDevice, true, 1, -1, pf1bit},
        {pfDevice, true, 15, -1, pf4bit},    {pfDevice, true, 16, -1, pf8bit},
        {pf24bit, true, 255, -1, pf8bit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "given " << c.given << " highest " << c.highest);
        auto frame = PatternFrame(11, 7, c.highest);
        TBitmap bmp;
        // Must come before the conversion, which reads this format as its starting point.
        ASSERT_TRUE(bmp.setPixelFormat(c.given));
        TBitmapUtils::frame2Bmp(*frame, nullptr, bmp, c.minimize, c.transparent);
        EXPECT_EQ(bmp.pixelFormat(), c.expected);
        ExpectSameColors(bmp, *frame);
    }
}

TEST(BitmapConversionTest, Frame2BmpPacksIndexedRows)
{
    // Eleven pixels make an odd row length, so the last byte of a 4-bit row is only half used. Row
    // 1 starts with indexes 3 and 4, which pack into 0x34.
    auto frame = PatternFrame(11, 3, 15);
    TBitmap bmp;
    TBitmapUtils::frame2Bmp(*frame, nullptr, bmp, true, -1);
    ASSERT_EQ(bmp.pixelFormat(), pf4bit);
    // First pixel in the high nibble.
    EXPECT_EQ(bmp.scanLine(1)[0], (3 << 4) | 4);
    ASSERT_EQ(bmp.palette().size(), 256u);
    EXPECT_EQ(bmp.palette()[7].padder, 1);
    EXPECT_EQ(bmp.palette()[7], DistinctTable()[7]);

    // The same bitmap is used again while it is still 4-bit, so the call also has to replace an
    // earlier format and size.
    auto twoColors = PatternFrame(10, 1, 1);
    TBitmapUtils::frame2Bmp(*twoColors, nullptr, bmp, true, -1);
    ASSERT_EQ(bmp.pixelFormat(), pf1bit);
    // Row 0 alternates 0, 1, 0, 1 and so on, with the leftmost pixel in the highest bit.
    EXPECT_EQ(bmp.scanLine(0)[0], 0b01010101);
    // Ten pixels fill one byte and two bits of the next. The mask keeps just pixels 8 and 9,
    // because the other six bits are padding whose content is not fixed.
    EXPECT_EQ(bmp.scanLine(0)[1] & 0xC0, 0b01000000);
}

TEST(BitmapConversionTest, Frame2BmpWithAlphaGives32BitsWithTheFrameAlpha)
{
    auto frame = PatternFrame(4, 2, 9);
    TFrame alpha;
    alpha.resize(4, 2);
    alpha.setGrayPalette(8);
    alpha.setPixel(1, 0, 128);
    alpha.setPixel(2, 1, 255);
    TBitmap bmp;
    // An alpha frame outranks the request for the smallest format: indexes 0 to 6 would fit in
    // four bits, yet the result has 32.
    TBitmapUtils::frame2Bmp(*frame, &alpha, bmp, true, 2);
    ASSERT_EQ(bmp.pixelFormat(), pf32bit);
    EXPECT_EQ(bmp.getPixel(1, 0).alpha, 128);
    EXPECT_EQ(bmp.getPixel(2, 1).alpha, 255);
    EXPECT_EQ(bmp.getPixel(0, 0).alpha, 0);

    // Without alpha, 32 bits and a transparent index: alpha 0 for that index only.
    TBitmap keyed;
    keyed.setPixelFormat(pf32bit);
    // The 32-bit format survives here because index 3 is transparent; with -1 it would turn into
    // 24-bit.
    TBitmapUtils::frame2Bmp(*frame, nullptr, keyed, false, 3);
    EXPECT_EQ(keyed.getPixel(3, 0).alpha, 0);   // index 3
    EXPECT_EQ(keyed.getPixel(0, 1).alpha, 0);   // index 3
    EXPECT_EQ(keyed.getPixel(1, 0).alpha, 255); // index 1
}

TEST(BitmapConversionTest, Frame2BmpFillsFormatsWithoutOwnRowLayout)
{
    // A device bitmap with a transparent index and a 16-bit bitmap are not
    // left blank.
    auto frame = PatternFrame(5, 4, 40);
    // The bitmap keeps its initial device format. Index 0 is transparent, which is what stops the
    // switch to 24-bit seen for device bitmaps without a transparent index.
    TBitmap device;
    TBitmapUtils::frame2Bmp(*frame, nullptr, device, false, 0);
    EXPECT_EQ(device.pixelFormat(), pfDevice);
    ExpectSameColors(device, *frame);

    TBitmap sixteen;
    sixteen.setPixelFormat(pf16bit);
    TBitmapUtils::frame2Bmp(*frame, nullptr, sixteen, false, -1);
    EXPECT_EQ(sixteen.pixelFormat(), pf16bit);
    // Pixel (4, 3) has index 4 + 9 = 13. A 16-bit pixel keeps only five bits of red, so the low
    // three bits are masked off on both sides before comparing.
    EXPECT_EQ(sixteen.getPixel(4, 3).red & 0xF8, DistinctTable()[(4 + 9) % 41].red & 0xF8);
}

TEST(BitmapConversionTest, Frame2Bmp32UsesTheAdapters)
{
    // Row 1 holds the indexes 3, 4 and 5, so the transparent index 4 and an ordinary one lie side
    // by side.
    auto frame = PatternFrame(3, 2, 5);
    TBaseBitmap bmp;
    TBitmapUtils::frame2Bmp32(*frame, nullptr, bmp, 4);
    ASSERT_EQ(bmp.getWidth(), 3);
    TPixel pixel;
    bmp.getPixel(1, 1, pixel); // index 4
    EXPECT_EQ(pixel.alpha, 0);
    bmp.getPixel(2, 1, pixel); // index 5
    // Spelling out the number instead of looking it up pins the channel order: alpha in the top
    // byte, then red, green and blue.
    EXPECT_EQ(pixel.data, 0xFF000000u | (5u << 16) | (250u << 8) | 2u);

    TFrame alpha;
    alpha.resize(3, 2);
    alpha.setGrayPalette(8);
    alpha.fill(77);
    // The alpha frame alone picks the adapter class; without one the simple adapter is used even
    // when no index is transparent. The adapter is owned by a temporary, so the cast pointer is
    // valid only within this statement.
    EXPECT_NE(dynamic_cast<TIndexedBitmapAlphaTransparency*>(
                  TBitmapUtils::createBaseBitmapAdapter(*frame, &alpha, -1).get()),
              nullptr);
    EXPECT_NE(dynamic_cast<TIndexedBitmapSimpleTransparency*>(
                  TBitmapUtils::createBaseBitmapAdapter(*frame, nullptr, -1).get()),
              nullptr);
}

// --- Clipboard images -------------------------------------------------------------------

TEST(BitmapConversionTest, FrameDibLayout)
{
    auto frame = PatternFrame(5, 3, 30);
    TFrame alpha;
    alpha.resize(5, 3);
    alpha.setGrayPalette(8);
    alpha.fill(99);
    const QByteArray dib = TBitmapUtils::createDib(*frame, &alpha, 3);
    // A 40-byte header, 256 table entries of 4 bytes, and three rows of 5 pixels padded to 8
    // bytes: 40 + 1024 + 24 = 1088.
    const qsizetype imageBytes = 40 + 1024 + 8 * 3;
    ASSERT_EQ(dib.size(), 2 * imageBytes);
    // With an alpha frame the data holds two complete images one after the other, colour at 0 and
    // alpha at 1088, and both must carry the same header and transparent mark.
    for (qsizetype base : {qsizetype{0}, imageBytes}) {
        SCOPED_TRACE(base);
        // These offsets follow the standard bitmap info header: header size, width, height,
        // planes, bits per pixel, image byte count, colours used and colours important. The
        // positive height means that rows are stored from the bottom up.
        EXPECT_EQ(ReadUint32(dib, base), 40u);
        EXPECT_EQ(ReadUint32(dib, base + 4), 5u);
        EXPECT_EQ(ReadUint32(dib, base + 8), 3u);
        EXPECT_EQ(ReadUint16(dib, base + 12), 1);
        EXPECT_EQ(ReadUint16(dib, base + 14), 8);
        EXPECT_EQ(ReadUint32(dib, base + 20), 24u);
        EXPECT_EQ(ReadUint32(dib, base + 32), 256u);
        EXPECT_EQ(ReadUint32(dib, base + 36), 256u);
        // Only the transparent entry is marked.
        EXPECT_EQ(dib[base + 40 + 3 * 4 + 3], 1);
        EXPECT_EQ(dib[base + 40 + 4 * 4 + 3], 0);
    }
    // Colour table entry 7 as blue, green, red.
    EXPECT_EQ(static_cast<uint8_t>(dib[40 + 7 * 4]), DistinctTable()[7].blue);
    // Entry 7 starts at 40 + 28 = 68, so blue is byte 68 and red is byte 70.
    EXPECT_EQ(static_cast<uint8_t>(dib[40 + 7 * 4 + 2]), DistinctTable()[7].red);
    // Bottom row first, rows of 8 bytes.
    EXPECT_EQ(static_cast<uint8_t>(dib[1064]), frame->getPixel(0, 2));
    // The second stored row is y = 1, so byte 1076 is pixel (4, 1) with index 4 + 3 = 7. Reading
    // with rows of 5 bytes instead of 8 would land elsewhere.
    EXPECT_EQ(static_cast<uint8_t>(dib[1064 + 8 + 4]), frame->getPixel(4, 1));
    // The last stored row of the second image, which holds the constant alpha value rather than
    // colour indexes.
    EXPECT_EQ(static_cast<uint8_t>(dib[imageBytes + 1064 + 16]), 99);

    EXPECT_EQ(TBitmapUtils::createDib(*frame, nullptr, -1).size(), imageBytes);
}

// Another program reads our frame images: ImageMagick, with a file header put
// in front of the clipboard bytes.
TEST(BitmapConversionTest, FrameDibReadsBackInImageMagick)
{
    // The lookup goes through the executable search path; a machine without the program skips the
    // test instead of failing it.
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    auto frame = PatternFrame(7, 4, 250);
    const QByteArray dib = TBitmapUtils::createDib(*frame, nullptr, -1);
    QByteArray file("BM");
    // The file header takes 14 bytes: the two letters, the file size, four reserved bytes and the
    // offset of the pixels.
    const uint32_t fileSize = 14 + static_cast<uint32_t>(dib.size());
    const uint32_t pixelOffset = 14 + 40 + 1024;
    // Each value is written lowest byte first, whatever the byte order of the host: 1078 (0x436)
    // becomes 36 04 00 00.
    for (uint32_t value : {fileSize, 0u, pixelOffset})
        for (int32_t i = 0; i < 4; ++i)
            file.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    file.append(dib);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bmpFile(dir.filePath("frame.bmp"));
    ASSERT_TRUE(bmpFile.open(QIODevice::WriteOnly));
    bmpFile.write(file);
    // Closing flushes the buffered bytes, so the other process finds a complete file.
    bmpFile.close();
    QProcess process;
    // Asks for bare 8-bit red, green, blue triples without a header, which can be compared byte by
    // byte.
    process.start(convert, {dir.filePath("frame.bmp"), "-depth", "8", "RGB:" + dir.filePath("out.raw")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    QFile raw(dir.filePath("out.raw"));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray rgb = raw.readAll();
    // 28 pixels of three bytes, 84 in total. The check must precede the loop, which indexes the
    // data without looking at its size.
    ASSERT_EQ(rgb.size(), 7 * 4 * 3);
    for (int32_t i = 0; i < 28; ++i) {
        // The raw output starts with the top row, so i counts in reading order: i = 9 is pixel (2,
        // 1). A DIB stored upside down would fail here.
        const TRGBTableEntry expected = frame->getRgbTableEntry(frame->getPixel(i % 7, i / 7));
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3]), expected.red) << i;
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + 1]), expected.green) << i;
        ASSERT_EQ(static_cast<uint8_t>(rgb[i * 3 + 2]), expected.blue) << i;
    }
}

// A 32-bit image has no colour table, so its pixels follow the 40-byte header directly. Two rows
// of three 4-byte pixels and four further bytes give 40 + 24 + 4 = 68, while the image size in the
// header counts only the 24.
TEST(BitmapConversionTest, BitmapDibLayout)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(3, 2, true));
    bitmap.setPixel(0, 0, TPixel::fromDword(0x11223344));
    bitmap.setPixel(2, 1, TPixel::fromDword(0x55667788));
    const QByteArray dib = TBitmapUtils::createDib(bitmap);
    ASSERT_EQ(dib.size(), 40 + 3 * 4 * 2 + 4);
    EXPECT_EQ(ReadUint16(dib, 14), 32);
    EXPECT_EQ(ReadUint32(dib, 20), 24u);
    EXPECT_EQ(ReadUint32(dib, 32), 0u);
    // Offset 48 is the third pixel of the first stored row, thus (2, 1); offset 52 begins the
    // second stored row with (0, 0).
    EXPECT_EQ(ReadUint32(dib, 40 + 8), 0x55667788u); // bottom row first
    EXPECT_EQ(ReadUint32(dib, 40 + 12), 0x11223344u);
}

// --- Exchange bitmaps to frames ----------------------------------------------------------------

TEST(BitmapConversionTest, IndexedBitmapsComeBackAsTheSameIndexes)
{
    // The three ceilings make the minimizing conversion produce 1-bit, 4-bit and 8-bit bitmaps in
    // turn.
    for (int32_t highest : {1, 15, 200}) {
        SCOPED_TRACE(highest);
        auto frame = PatternFrame(9, 5, highest);
        TBitmap bmp;
        TBitmapUtils::frame2Bmp(*frame, nullptr, bmp, true, -1);
        TFrame back;
        // The frame is sized beforehand, because bmp2Frame fills the pixels that are there and
        // does not resize.
        back.resize(9, 5);
        TBitmapUtils::bmp2Frame(bmp, back, nullptr, 256, false, false);
        EXPECT_EQ(PixelsOf(back), PixelsOf(*frame));
        // Only entries that the pixel depth can address come back. After a 4-bit bitmap, entries 0
        // to 15 match the source and 16 to 255 are default entries, in the active table and the
        // backup table alike.
        const int32_t addressable = highest == 1 ? 2 : highest == 15 ? 16 : 256;
        for (int32_t i = 0; i < 256; ++i) {
            const TRGBTableEntry expected = i < addressable ? DistinctTable()[i] : TRGBTableEntry{};
            ASSERT_EQ(back.getRgbTableEntry(i), expected) << i;
            ASSERT_EQ(back.getBackupRgbTablePtr()->at(i), expected) << i;
        }
    }
}

TEST(BitmapConversionTest, Bmp2FrameFillsOnlyTheCommonArea)
{
    auto frame = PatternFrame(4, 4, 20);
    TBitmap bmp;
    TBitmapUtils::frame2Bmp(*frame, nullptr, bmp, true, -1);
    TFrame small;
    // Narrower but taller than the 4 x 4 bitmap, so the common area is 2 x 4. Pixel (1, 3)
    // receives 1 + 9 = 10, while rows 4 and 5 keep the fill value 99.
    small.resize(2, 6);
    small.fill(99);
    TBitmapUtils::bmp2Frame(bmp, small, nullptr, 256, false, false);
    EXPECT_EQ(small.width(), 2);
    EXPECT_EQ(small.getPixel(1, 3), frame->getPixel(1, 3));
    EXPECT_EQ(small.getPixel(1, 5), 99);
}

TEST(BitmapConversionTest, TrueColorBitmapsAreQuantised)
{
    // Ten distinct colours are far below the limit of 256, so quantising has no reason to merge
    // colours and an exact match can be demanded. The indexes may come out in another order, hence
    // the comparison through both tables.
    auto frame = PatternFrame(6, 4, 9);
    TBitmap bmp;
    bmp.setPixelFormat(pf24bit);
    TBitmapUtils::frame2Bmp(*frame, nullptr, bmp, false, -1);
    ASSERT_EQ(bmp.pixelFormat(), pf24bit);
    TFrame back;
    back.resize(6, 4);
    TBitmapUtils::bmp2Frame(bmp, back, nullptr, 256, true, false);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            ASSERT_EQ(back.getRgbTableEntry(back.getPixel(x, y)), frame->getRgbTableEntry(frame->getPixel(x, y)));
}

TEST(BitmapConversionTest, SixteenBitBitmapIsReadWithoutChangingIt)
{
    TBitmap bmp;
    bmp.setPixelFormat(pf16bit);
    ASSERT_TRUE(bmp.setSize(2, 1));
    bmp.setPixel(0, 0, TPixel::fromDword(0xFFF80000)); // red, exact in 5-6-5
    bmp.setPixel(1, 0, TPixel::fromDword(0xFF0000F8));
    TFrame frame;
    frame.resize(2, 1);
    TBitmapUtils::bmp2Frame(bmp, frame, nullptr, 256, false, false);
    EXPECT_EQ(bmp.pixelFormat(), pf16bit);
    // The expected colours are read from the bitmap itself, so the test does not depend on how
    // five or six stored bits are widened to eight.
    for (int32_t x = 0; x < 2; ++x) {
        const TPixel shown = bmp.getPixel(x, 0);
        EXPECT_EQ(frame.getRgbTableEntry(frame.getPixel(x, 0)), (TRGBTableEntry{shown.red, shown.green, shown.blue, 0}));
    }
    EXPECT_NE(frame.getPixel(0, 0), frame.getPixel(1, 0));
}

// Builds a one-row 32-bit bitmap from words laid out as alpha, red, green, blue. The words are
// copied straight into the row, so their alpha bytes arrive exactly as given, zeros included.
TBitmap AlphaBitmap(const std::vector<uint32_t>& pixels)
{
    TBitmap bmp;
    bmp.setPixelFormat(pf32bit);
    // EXPECT is needed here because ASSERT can only be used in functions that return nothing.
    EXPECT_TRUE(bmp.setSize(static_cast<int32_t>(pixels.size()), 1));
    std::memcpy(bmp.scanLine(0), pixels.data(), pixels.size() * 4);
    return bmp;
}

TEST(BitmapConversionTest, ThirtyTwoBitBitmapWithoutAlphaIsOpaque)
{
    // The top byte is zero in all three pixels. That is taken as a bitmap that carries no alpha,
    // not as a fully transparent picture, so the alpha frame becomes 255 throughout and gets a
    // gray table.
    const TBitmap bmp = AlphaBitmap({0x00FF0000, 0x0000FF00, 0x000000FF});
    TFrame color, alpha;
    color.resize(3, 1);
    alpha.resize(3, 1);
    TBitmapUtils::bmp2Frame(bmp, color, &alpha, 256, false, false);
    EXPECT_EQ(CountOf(alpha, 255), 3);
    EXPECT_EQ(alpha.getRgbTableEntry(17), (TRGBTableEntry{17, 17, 17, 0}));
    EXPECT_EQ(color.getRgbTableEntry(color.getPixel(1, 0)), (TRGBTableEntry{0, 255, 0, 0}));
}

TEST(BitmapConversionTest, ThirtyTwoBitBitmapKeepsAlphaAndFreesIndexZero)
{
    // A single non-zero alpha is enough for the channel to count, so here the zeros really mean
    // transparent. Those two red pixels go to index 0 whatever their colour, and the visible green
    // pixel must get another index.
    const TBitmap bmp = AlphaBitmap({0x00FF0000, 0x8000FF00, 0xFF0000FF, 0x00FF0000});
    TFrame color, alpha;
    color.resize(4, 1);
    alpha.resize(4, 1);
    TBitmapUtils::bmp2Frame(bmp, color, &alpha, 256, false, false);
    EXPECT_EQ(PixelsOf(alpha), (std::vector<uint8_t>{0, 0x80, 0xFF, 0}));
    EXPECT_EQ(color.getPixel(0, 0), 0);
    EXPECT_EQ(color.getPixel(3, 0), 0);
    EXPECT_NE(color.getPixel(1, 0), 0);
    EXPECT_EQ(color.getRgbTableEntry(color.getPixel(1, 0)), (TRGBTableEntry{0, 255, 0, 0}));
    EXPECT_EQ(color.getRgbTableEntry(color.getPixel(2, 0)), (TRGBTableEntry{0, 0, 255, 0}));
}

TEST(BitmapConversionTest, Bmp2FramePlanesUsesFrameOne)
{
    TFramePlanes planes(false);
    // Two frames of 2 x 1, so that a write to the wrong frame can be noticed: after the call frame
    // 2 still has alpha 0.
    ASSERT_TRUE(planes.setDimensions(TPlaneTypeSet{fctIndexedColor, fctAlpha}, 2, 1, 2));
    TBitmapUtils::bmp2Frame(AlphaBitmap({0x80FF0000, 0xFF00FF00}), planes, 256, false, false);
    EXPECT_EQ(planes.getFrame(fctAlpha, 1)->getPixel(0, 0), 0x80);
    EXPECT_EQ(planes.getFrame(fctAlpha, 2)->getPixel(0, 0), 0);

    TBitmap bmp;
    // The way back reads frame 1 too, giving alpha 0x80 instead of the 0 in frame 2. The alpha
    // plane leads to 32 bits although the bitmap did not ask for them.
    TBitmapUtils::frame2Bmp(planes, bmp, false, -1);
    EXPECT_EQ(bmp.pixelFormat(), pf32bit);
    EXPECT_EQ(bmp.getPixel(0, 0).alpha, 0x80);
}

// --- Between 32-bit bitmaps ------------------------------------------------------------------

TEST(BitmapConversionTest, TransparentColourOf24BitBitmapBecomesTransparentBlack)
{
    TBitmap bmp;
    bmp.setPixelFormat(pf24bit);
    ASSERT_TRUE(bmp.setSize(3, 1));
    bmp.setPixel(0, 0, TPixel::fromDword(0xFFFF00FF));
    bmp.setPixel(1, 0, TPixel::fromDword(0xFF102030));
    // One step away from the key colour in blue. It must stay opaque, which shows that the match
    // is exact.
    bmp.setPixel(2, 0, TPixel::fromDword(0xFFFF00FE));
    bmp.setTransparent(true);
    bmp.setTransparentColor(RgbToColor(255, 0, 255));
    std::unique_ptr<TBaseBitmap> result = TBitmapUtils::convertBitmap(bmp);
    std::vector<uint32_t> pixels;
    for (int32_t x = 0; x < 3; ++x) {
        TPixel pixel;
        result->getPixel(x, 0, pixel);
        pixels.push_back(pixel.data);
    }
    // The matching pixel loses its colour along with its alpha and becomes 0; the others get alpha
    // 255.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0u, 0xFF102030u, 0xFFFF00FEu}));

    // The key colour is still set, but with the flag off it has no effect.
    bmp.setTransparent(false);
    TPixel first;
    TBitmapUtils::convertBitmap(bmp)->getPixel(0, 0, first);
    EXPECT_EQ(first.data, 0xFFFF00FFu);
}

TEST(BitmapConversionTest, ConvertBitmapCopiesThirtyTwoBitsAndClearsOtherFormats)
{
    const TBitmap bmp = AlphaBitmap({0x12345678, 0x9ABCDEF0});
    std::unique_ptr<TBaseBitmap> copied = TBitmapUtils::convertBitmap(bmp);
    TPixel pixel;
    copied->getPixel(1, 0, pixel);
    EXPECT_EQ(pixel.data, 0x9ABCDEF0u);

    TBitmap indexed;
    indexed.setPixelFormat(pf8bit);
    ASSERT_TRUE(indexed.setSize(2, 2));
    // A non-zero index makes the difference visible between copying the byte and clearing the
    // result.
    indexed.scanLine(0)[0] = 5;
    std::unique_ptr<TBaseBitmap> cleared = TBitmapUtils::convertBitmap(indexed);
    EXPECT_EQ(cleared->getWidth(), 2);
    cleared->getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, 0u);
}

TEST(BitmapConversionTest, BaseBitmapsRoundTripThroughExchangeBitmaps)
{
    TBaseBitmap source;
    ASSERT_TRUE(source.resize(5, 3, true));
    // Alpha grows by 40 per column and the low bytes encode the position, so each pixel is unique:
    // (4, 2) is 0xA0000204. Column 0 has alpha 0 and must still keep its colour on the way
    // through.
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            source.setPixel(x, y, TPixel::fromDword(0x01000000u * static_cast<uint32_t>(x * 40)
                                                    | static_cast<uint32_t>(y * 256 + x)));
    std::unique_ptr<TBitmap> exchange = TBitmapUtils::convertBitmap(source);
    ASSERT_EQ(exchange->pixelFormat(), pf32bit);
    std::unique_ptr<TBaseBitmap> back = TBitmapUtils::convertBitmap(*exchange);

    TBaseBitmap copy;
    ASSERT_TRUE(TBitmapUtils::convert(source, copy));
    TBitmap viaConvert;
    // Starts in a format that cannot hold the source, so convert has to switch it to 32 bits.
    viaConvert.setPixelFormat(pf8bit);
    ASSERT_TRUE(TBitmapUtils::convert(source, viaConvert));
    EXPECT_EQ(viaConvert.pixelFormat(), pf32bit);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            TPixel expected, a, b;
            source.getPixel(x, y, expected);
            back->getPixel(x, y, a);
            copy.getPixel(x, y, b);
            ASSERT_EQ(a.data, expected.data);
            ASSERT_EQ(b.data, expected.data);
            ASSERT_EQ(viaConvert.getPixel(x, y).data, expected.data);
        }
}

TEST(BitmapConversionTest, OverrideTransparentPixelAlphaTouchesOnlyLowAlpha)
{
    TBaseBitmap bitmap;
    ASSERT_TRUE(bitmap.resize(3, 1, true));
    bitmap.setPixel(0, 0, TPixel::fromDword(0x00ABCDEF));
    bitmap.setPixel(1, 0, TPixel::fromDword(0x01ABCDEF));
    bitmap.setPixel(2, 0, TPixel::fromDword(0xFFABCDEF));
    TBitmapUtils::overrideTransparentPixelAlpha(bitmap, 0, 1);
    TPixel pixel;
    bitmap.getPixel(0, 0, pixel);
    EXPECT_EQ(pixel.data, 0x01ABCDEFu);
    // The first call has turned pixel 0's alpha into 1 as well, so from here on only pixels 1 and
    // 2 are checked. The colour bits stay as they were in both calls.
    TBitmapUtils::overrideTransparentPixelAlpha(bitmap, 1, 7);
    bitmap.getPixel(1, 0, pixel);
    EXPECT_EQ(pixel.data, 0x07ABCDEFu);
    bitmap.getPixel(2, 0, pixel);
    EXPECT_EQ(pixel.data, 0xFFABCDEFu);
}

TEST(BitmapConversionTest, EmptyPicturesConvertToEmptyPictures)
{
    TFrame frame;
    ASSERT_TRUE(frame.resize(0, 3));
    TBitmap bmp;
    TBitmapUtils::frame2Bmp(frame, nullptr, bmp, true, -1);
    EXPECT_EQ(bmp.width(), 0);
    // Without pixels, the header and the full colour table are still written: 1064 bytes.
    EXPECT_EQ(TBitmapUtils::createDib(frame, nullptr, -1).size(), 40 + 1024);

    TBitmap empty32;
    empty32.setPixelFormat(pf32bit);
    ASSERT_TRUE(empty32.setSize(0, 2));
    // The result is dereferenced at once, so an empty bitmap must give an empty object and not a
    // null pointer.
    EXPECT_EQ(TBitmapUtils::convertBitmap(empty32)->getWidth(), 0);
    TBaseBitmap emptyBase;
    EXPECT_EQ(TBitmapUtils::convertBitmap(emptyBase)->width(), 0);
}

// --- Inverted drawing ----------------------------------------------------------------------------

class DrawInvertedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.resize(4, 4, true));
        // All target pixels have alpha 0x40 and a colour of n * 0x102030 with n = x + 4 * y. The
        // largest, n = 15, is 0xF1E2D0 and still fits in 24 bits, so the alpha is not disturbed
        // and the 16 pixels are all different.
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x)
                target.setPixel(x, y, TPixel::fromDword(0x40000000u | static_cast<uint32_t>(0x102030 * (x + 4 * y))));
        ASSERT_TRUE(source.resize(2, 2, true));
        source.setPixel(0, 0, TPixel::fromDword(0x80FFFFFF));
        source.setPixel(1, 0, TPixel::fromDword(0x00FFFFFF)); // no alpha: no effect
        // Its alpha is below the target's 0x40, so the target's alpha has to win there.
        source.setPixel(0, 1, TPixel::fromDword(0x20F0F0F0));
        source.setPixel(1, 1, TPixel::fromDword(0xFF000001));
    }

    uint32_t at(int32_t x, int32_t y) const
    {
        TPixel pixel;
        target.getPixel(x, y, pixel);
        return pixel.data;
    }

    TBaseBitmap target;
    TBaseBitmap source;
};

TEST_F(DrawInvertedTest, XorsColoursAndKeepsTheLargerAlpha)
{
    const uint32_t before = at(2, 1);
    const uint32_t untouched = at(3, 1);
    TBitmapUtils::drawInverted(source, target, TPoint{2, 1}, target.getSizeAsRectangle());
    // Pixel (2, 1) starts as 0x4060C120. Inverting the colour gives 0x9F3EDF and the larger alpha
    // is 0x80, so the result is 0x809F3EDF.
    EXPECT_EQ(at(2, 1), 0x80000000u | ((before ^ 0xFFFFFF) & 0xFFFFFF));
    EXPECT_EQ(at(3, 1), untouched);
    EXPECT_EQ(at(2, 2) >> 24, 0x40u);

    TBitmapUtils::drawInverted(source, target, TPoint{2, 1}, target.getSizeAsRectangle());
    // Drawing twice brings the colour back, since xor undoes itself, but the alpha stays at the
    // larger value.
    EXPECT_EQ(at(2, 1), 0x80000000u | (before & 0xFFFFFF));
}

TEST_F(DrawInvertedTest, ClipsToTheClipAreaAndTheTarget)
{
    // A copy of all 16 pixels in row order, so that each pixel outside the clip area can be
    // compared later.
    std::vector<uint32_t> before;
    for (int32_t i = 0; i < 16; ++i)
        before.push_back(at(i % 4, i / 4));
    // Only the source's bottom-right pixel lands inside, at (0, 0).
    TBitmapUtils::drawInverted(source, target, TPoint{-1, -1}, TRectangle::fromValues(0, 0, 1, 1));
    // Target pixel 0 is 0x40000000; xor with 0x000001 and the larger alpha 0xFF give 0xFF000001.
    EXPECT_EQ(at(0, 0), ((0x000001u ^ before[0]) & 0x00FFFFFFu) | 0xFF000000u);
    for (int32_t i = 1; i < 16; ++i)
        ASSERT_EQ(at(i % 4, i / 4), before[static_cast<size_t>(i)]) << i;

    // Entirely outside: nothing happens.
    TBitmapUtils::drawInverted(source, target, TPoint{10, 0}, target.getSizeAsRectangle());
    // The position lies inside the target, but an empty clip area leaves nothing to draw.
    TBitmapUtils::drawInverted(source, target, TPoint{1, 1}, TRectangle::fromValues(0, 0, 0, 0));
    EXPECT_EQ(at(1, 1), before[5]);
}

TEST_F(DrawInvertedTest, MonochromeGivesBlackOrWhite)
{
    TBaseBitmap light;
    ASSERT_TRUE(light.resize(2, 1, true));
    light.fill(TPixel::fromDword(0x10FFFFFF));
    target.setPixel(0, 0, TPixel::fromDword(0xFF000000)); // xor gives white
    // 0xF0F0F0 xor 0xFFFFFF is 0x0F0F0F, dark enough to become black. The alpha is again the
    // larger one, 0x10 against 0.
    target.setPixel(1, 0, TPixel::fromDword(0x00F0F0F0)); // xor gives a dark gray
    TBitmapUtils::drawInvertedMonochrome(light, target, TPoint{0, 0}, target.getSizeAsRectangle());
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(1, 0), 0x10000000u);
}

} // namespace
