/*
 * Tests BMP reading and writing with hand-built files of known pixels, with the program's own
 * files, and with files exchanged with ImageMagick and Pillow. MakeBmp lays out a file byte by
 * byte, so a header field can disagree with the data behind it. The fixture's read() then takes
 * the file through an accessor in order: reset, file name, header, frame size, pixels. One
 * accessor writes palette files and keeps alpha in a side file, the other writes 24 bits, or 32
 * with alpha. Comparisons with outside programs use plain RGB bytes from the top row down. The
 * damage tests cut or alter files and look for an error or a completed read.
 */
#include "fileformats/image_file_accessor_bmp.h"

#include <gtest/gtest.h>

#include <bit>

#include "fileformats/bmp_codec.h"
#include "image_format_test_support.h"
#include "model/image/frame_planes.h"

using namespace formats_test;

namespace {

// Appends the low 16 bits with the low byte first, the byte order of BMP fields whatever the
// machine: 0x07E0 becomes E0 07. Higher bits are dropped.
void PutU16(QByteArray& out, uint32_t v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void PutU32(QByteArray& out, uint32_t v)
{
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A file of the given header size, bit count and compression; the colour
// table (gray ramp of `colors` entries), the optional masks and the pixel
// bytes follow; dataOffset 0 puts the pixels right after the table.
QByteArray MakeBmp(uint32_t headerSize, int32_t width, int32_t height, int32_t bits, uint32_t compression,
                   uint32_t colorsUsed, int32_t tableEntries, const QByteArray& afterHeader,
                   const QByteArray& pixels, uint32_t dataOffset = 0)
{
    // The size field holds headerSize as given, but 40 bytes of fields are written in any case.
    // With headerSize 20 the header thus announces less than is there, which one of the bad-header
    // cases uses. colorsUsed and tableEntries are separate for the same reason.
    QByteArray header;
    PutU32(header, headerSize);
    PutU32(header, uint32_t(width));
    PutU32(header, uint32_t(height));
    PutU16(header, 1);
    PutU16(header, uint32_t(bits));
    PutU32(header, compression);
    PutU32(header, uint32_t(pixels.size()));
    PutU32(header, 2835);
    PutU32(header, 2835);
    PutU32(header, colorsUsed);
    PutU32(header, 0);
    // With a 40-byte header these bytes come behind the header, where colour masks belong. With a
    // 108-byte header they are its bytes 40 onward, because the padding below counts them as part
    // of it.
    header += afterHeader;
    while (header.size() < qsizetype(headerSize))
        header.append('\0');
    QByteArray table;
    for (int32_t i = 0; i < tableEntries; ++i) {
        table.append(char(i));
        table.append(char(i));
        table.append(char(i));
        table.append('\0');
    }
    // The 14 bytes are the file header. A 40-byte header and 256 table entries of 4 bytes put the
    // pixels at 14 + 40 + 1024 = 1078.
    const uint32_t natural = uint32_t(14 + header.size() + table.size());
    const uint32_t offset = dataOffset != 0 ? dataOffset : natural;
    QByteArray file("BM");
    PutU32(file, uint32_t(offset + pixels.size()));
    PutU32(file, 0);
    PutU32(file, offset);
    file += header + table;
    // Fills only when dataOffset lies beyond the table. A smaller one would leave the pixels right
    // behind the table while the header points before them.
    while (file.size() < qsizetype(offset))
        file.append(char(0x5A)); // filler a reader must skip
    return file + pixels;
}

class BmpTest : public FormatTest
{
protected:
    // Reads the file through the indexed accessor into a colour frame.
    QString read(TImageFileAccessorBmp& accessor, const QString& file, TFrame& frame, TFrame* alpha = nullptr)
    {
        // Clears what an earlier file left in the accessor, as the tests use the same two objects
        // for many files. The name must be set after it and before getFileInfo, which opens that
        // file. The name stays set, so a test can write to the same file after reading it.
        accessor.reset();
        accessor.setFilename(file);
        QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // Damaged headers may announce sizes up to the frame limit; the
        // damage loops need not allocate them.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() > 4000000)
            return QStringLiteral("too large for the test");
        // The size is known only once getFileInfo has succeeded, and loadImage expects frames that
        // already have it.
        frame.resize(accessor.getWidth(), accessor.getHeight());
        if (alpha != nullptr)
            alpha->resize(accessor.getWidth(), accessor.getHeight());
        return accessor.loadImage(&frame, alpha);
    }

    TImageFileAccessorBmp bmp;
    TImageFileAccessorBmp24 bmp24;
};

// With minimising on, the writer picks the smallest of 1, 4 and 8 bits that holds the colours. 16
// colours just fit 4 bits and 17 need 8, so both sides of that step are covered. The colours must
// survive whichever depth is chosen.
TEST_F(BmpTest, IndexedWritesMinimiseTheDepthAndReadBackExactly)
{
    struct Case
    {
        int32_t colors;
        int expectedBits;
    };
    for (const Case c : {Case{2, 1}, Case{16, 4}, Case{17, 8}, Case{256, 8}}) {
        SCOPED_TRACE(c.colors);
        auto frame = TestFrame(13, 7, uint32_t(c.colors), c.colors);
        // Puts the highest index into the picture for certain. Without it, a frame that happens to
        // use fewer indexes could not show that the depth was enough.
        frame->setPixel(0, 0, uint8_t(c.colors - 1));
        const QString file = path(QStringLiteral("min.bmp"));
        bmp.reset();
        bmp.setMinimizeColorDepth(true);
        bmp.setFilename(file);
        ASSERT_EQ(bmp.writeImage(frame.get(), nullptr, QString()), QString());
        // Byte 28 is the low byte of the bit count: 14 bytes of file header plus offset 14 in the
        // info header. Other tests read the depth from the same place.
        EXPECT_EQ(uint8_t(ReadAll(file)[28]), c.expectedBits);
        TFrame back;
        ASSERT_EQ(read(bmp, file, back), QString());
        EXPECT_EQ(bmp.getColorBitDepth(), c.expectedBits);
        EXPECT_TRUE(SameColors(*frame, back));
    }
}

TEST_F(BmpTest, AlphaGoesToAnEightBitSideFileBesideTheFileNameOnly)
{
    QDir(dir.path()).mkpath(QStringLiteral("art.old"));
    // The folder name has a dot and the file name has none. A search for the last dot in the whole
    // path would split "art.old" and put the side file somewhere else. The suffix has to go behind
    // "walk".
    const QString file = path(QStringLiteral("art.old/walk"));
    auto color = TestFrame(5, 4, 1, 2);
    auto alpha = TestFrame(5, 4, 2, 2);
    alpha->setGrayPalette(8);
    bmp.reset();
    bmp.setMinimizeColorDepth(true);
    bmp.setFilename(file);
    ASSERT_EQ(bmp.writeImage(color.get(), alpha.get(), QString()), QString());
    const QString side = path(QStringLiteral("art.old/walk.alpha"));
    ASSERT_TRUE(QFileInfo::exists(side));
    EXPECT_EQ(uint8_t(ReadAll(file)[28]), 1);
    // The colour picture shrinks to 1 bit, but the alpha file stays at 8 bits although minimising
    // is on and the mask uses just two levels.
    EXPECT_EQ(uint8_t(ReadAll(side)[28]), 8);

    TFrame colorBack, alphaBack;
    ASSERT_EQ(read(bmp, file, colorBack, &alphaBack), QString());
    EXPECT_TRUE(SameColors(*color, colorBack));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x)
            EXPECT_EQ(alphaBack.getPixel(x, y), alpha->getPixel(x, y));

    // Writing the colour alone removes the stale side file.
    ASSERT_EQ(bmp.writeImage(color.get(), nullptr, QString()), QString());
    EXPECT_FALSE(QFileInfo::exists(side));
    EXPECT_FALSE(bmp.isAlphaEnabled());
}

// The alpha goes into the fourth byte of each pixel here, so no side file may appear. The reader
// then reports a colour depth of 24 with alpha enabled, not a depth of 32.
TEST_F(BmpTest, TrueColorWritesTwentyFourBitsOrThirtyTwoWithAlpha)
{
    auto color = TestFrame(9, 6, 3, 200);
    const QString file = path(QStringLiteral("t.bmp"));
    bmp24.reset();
    bmp24.setFilename(file);
    ASSERT_EQ(bmp24.writeImage(color.get(), nullptr, QString()), QString());
    EXPECT_EQ(uint8_t(ReadAll(file)[28]), 24);
    TFrame back;
    ASSERT_EQ(read(bmp24, file, back), QString());
    EXPECT_EQ(bmp24.getColorBitDepth(), 24);
    EXPECT_FALSE(bmp24.isAlphaEnabled());
    EXPECT_TRUE(SameColors(*color, back));

    auto alpha = TestFrame(9, 6, 4, 256);
    alpha->setGrayPalette(8);
    ASSERT_EQ(bmp24.writeImage(color.get(), alpha.get(), QString()), QString());
    EXPECT_EQ(uint8_t(ReadAll(file)[28]), 32);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("t.alpha.bmp"))));
    TFrame alphaBack;
    bmp24.reset();
    bmp24.setFilename(file);
    ASSERT_EQ(bmp24.getFileInfo(), QString());
    EXPECT_EQ(bmp24.getColorBitDepth(), 24);
    EXPECT_TRUE(bmp24.isAlphaEnabled());
    ASSERT_EQ(read(bmp24, file, back, &alphaBack), QString());
    // The loaded mask has its own palette, so its level is taken from the palette entry. The
    // source mask has a plain 8-bit gray palette, where the index is already the level.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 9; ++x)
            EXPECT_EQ(alphaBack.getRgbTableEntry(alphaBack.getPixel(x, y)).red, alpha->getPixel(x, y));
}

TEST_F(BmpTest, PixelsStartAtTheHeadersDataOffset)
{
    // A 124-byte header, 256 gray entries and 24 filler bytes before the
    // pixels: a reader that assumes 54 + 4 x colours reads the filler.
    QByteArray pixels;
    // Three 8-bit pixels are padded to four bytes. Both rows are equal, so the test depends on the
    // data offset alone and not on the row order.
    for (int32_t y = 0; y < 2; ++y)
        pixels += QByteArray::fromHex("01020300");
    // The table ends at 14 + 124 + 1024 = 1162, and the header sends the reader 24 bytes further,
    // to 1186. With 0 colours used, an 8-bit file has the full 256 entries.
    const QByteArray file = MakeBmp(124, 3, 2, 8, 0, 0, 256, {}, pixels, 14 + 124 + 1024 + 24);
    ASSERT_TRUE(WriteAll(path(QStringLiteral("v5.bmp")), file));
    TFrame frame;
    ASSERT_EQ(read(bmp, path(QStringLiteral("v5.bmp")), frame), QString());
    EXPECT_EQ(frame.getPixel(0, 0), 1);
    EXPECT_EQ(frame.getPixel(2, 1), 3);
}

TEST_F(BmpTest, HeaderVariantsAndDecodingCases)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        int32_t width, height;
        std::vector<uint8_t> pixels; // expected indexes, rows from the top
    };
    const std::vector<Case> cases = {
        // Top-down 8-bit file: the first stored row is the top row.
        {"top-down", MakeBmp(40, 2, -2, 8, 0, 0, 256, {}, QByteArray::fromHex("0102000003040000")), 2, 2, {1, 2, 3, 4}},
        // 12-byte core header with 3-byte table entries.
        {"core", [] {
             // Built by hand because this header stores width and height in 16 bits, which MakeBmp
             // cannot write. In the pixel byte 0x40 the top bits are 0 and 1, giving the indexes 0
             // and 1.
             QByteArray f("BM");
             PutU32(f, 14 + 12 + 6 + 4);
             PutU32(f, 0);
             PutU32(f, 14 + 12 + 6);
             PutU32(f, 12);
             PutU16(f, 2);
             PutU16(f, 1);
             PutU16(f, 1);
             PutU16(f, 1);
             f += QByteArray::fromHex("000000ffffff");
             f += QByteArray::fromHex("40000000");
             return f;
         }(), 2, 1, {0, 1}},
        // RLE4 with an odd literal run: the padding byte is skipped.
        {"rle4-odd-literal", MakeBmp(40, 5, 1, 4, 2, 16, 16, {}, QByteArray::fromHex("0005123450000001")), 5, 1,
         {1, 2, 3, 4, 5}},
        // RLE8: a run, end of line, a literal of three, padding, end of bitmap.
        {"rle8", MakeBmp(40, 3, 2, 8, 1, 0, 256, {}, QByteArray::fromHex("0307000000030809 0a000001")), 3, 2,
         {8, 9, 10, 7, 7, 7}},
        // A delta below the bottom row ends decoding without error.
        {"rle8-delta-out", MakeBmp(40, 2, 2, 8, 1, 0, 256, {}, QByteArray::fromHex("02050002 0005")), 2, 2,
         {0, 0, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("case.bmp"));
        ASSERT_TRUE(WriteAll(file, c.file));
        TFrame frame;
        ASSERT_EQ(read(bmp, file, frame), QString());
        ASSERT_EQ(frame.width(), c.width);
        ASSERT_EQ(frame.height(), c.height);
        for (int32_t i = 0; i < c.width * c.height; ++i)
            EXPECT_EQ(frame.getPixel(i % c.width, i / c.width), c.pixels[size_t(i)]) << i;
    }
}

// An encoder may code a row together with its padding, so a run is allowed up to the stored row
// length, and only the picture's own pixels are kept. One pixel more is an error. Both packings
// and a literal run are tried around that limit.
TEST_F(BmpTest, RunLengthRowsMayFillTheirPaddingButNoMore)
{
    struct Case
    {
        const char* name;
        int32_t width, bits;
        QByteArray codes;
        std::vector<uint8_t> pixels; // empty: the run-length error
    };
    const std::vector<Case> cases = {
        // A 5-pixel row is 8 bytes with its padding; a run may cover them all.
        {"rle8 run over the padding", 5, 8, QByteArray::fromHex("0807 0000 0001"), {7, 7, 7, 7, 7}},
        {"rle8 one pixel, run of four", 1, 8, QByteArray::fromHex("0403 0000 0001"), {3}},
        {"rle4 run over the padding", 5, 4, QByteArray::fromHex("0812 0000 0001"), {1, 2, 1, 2, 1}},
        {"rle8 run past the padding", 5, 8, QByteArray::fromHex("0907 0000 0001"), {}},
        {"rle4 run past the padding", 5, 4, QByteArray::fromHex("0912 0000 0001"), {}},
        {"rle8 literal past the padding", 1, 8, QByteArray::fromHex("0005 0102030405 00 0000 0001"), {}},
    };
    const QString rleError = GetText(QStringLiteral("STRING_CONST.028C"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t compression = c.bits == 8 ? 1 : 2;
        const QString file = path(QStringLiteral("pad.bmp"));
        ASSERT_TRUE(WriteAll(file, MakeBmp(40, c.width, 1, c.bits, compression, 0, 1 << c.bits, {}, c.codes)));
        TFrame frame;
        const QString error = read(bmp, file, frame);
        if (c.pixels.empty()) {
            // Compares the beginning only, because the accessor may add the file name behind the
            // text.
            EXPECT_TRUE(error.startsWith(rleError)) << error.toStdString();
            continue;
        }
        ASSERT_EQ(error, QString());
        for (int32_t x = 0; x < c.width; ++x)
            EXPECT_EQ(frame.getPixel(x, 0), c.pixels[size_t(x)]) << x;
    }
}

TEST_F(BmpTest, PixelsAtOrPastTheEndOfTheFileAreAReadError)
{
    // A 2 x 1 picture whose pixels are announced at 5000, cut to 1082 bytes
    // (the headers, the table and four bytes); and the same at the file's
    // very end, packed or not.
    const QByteArray pixels = QByteArray::fromHex("01020000");
    // MakeBmp fills up to the offset before the pixels, so cutting at 1082 removes the pixels and
    // leaves four filler bytes behind the table. In the next file the offset equals the file size,
    // the first position with nothing to read.
    const QByteArray distant = MakeBmp(40, 2, 1, 8, 0, 0, 256, {}, pixels, 5000).left(1082);
    const QByteArray atEnd = MakeBmp(40, 2, 1, 8, 0, 0, 256, {}, pixels, 1082).left(1082);
    const QByteArray packedFar = MakeBmp(40, 2, 1, 8, 1, 0, 256, {}, QByteArray::fromHex("0201 0001"), 5000).left(1082);
    const QString readError = GetText(QStringLiteral("STRING_CONST.0037"));
    for (const auto& [name, bytes] :
         {std::pair{"distant", distant}, std::pair{"at the end", atEnd}, std::pair{"packed", packedFar}}) {
        SCOPED_TRACE(name);
        const QString file = path(QStringLiteral("offset.bmp"));
        ASSERT_TRUE(WriteAll(file, bytes));
        bmp.setFilename(file);
        // The accessor has to refuse the file while reading its header, before a caller makes room
        // for a picture.
        EXPECT_EQ(bmp.getFileInfo(), readError + QStringLiteral(" [") + file + QStringLiteral("]"));
        // The decoders refuse it too, whoever asks them.
        TBmpInfo info;
        // A name in front of :: is looked up among namespaces and types only, so this reaches the
        // namespace bmp although the fixture has a member of that name. ReadInfo accepts the file
        // because its headers are sound, and the decoder then has to notice the offset itself. Its
        // text comes without the file name.
        ASSERT_EQ(bmp::ReadInfo(bytes, info), QString());
        TFrame frame;
        frame.resize(2, 1);
        EXPECT_EQ(bmp::DecodeIndexed(bytes, info, frame), readError);
    }
}

// The fourth byte of a 32-bit pixel is alpha only in some layouts. Taking a spare byte of 0x5A for
// alpha would make these pictures partly transparent, and taking an all-zero alpha channel
// literally would make them vanish. In all four layouts the loaded mask must be 255 throughout.
TEST_F(BmpTest, ThirtyTwoBitsWithMasksButNoAlphaMaskAreOpaque)
{
    // Three colours in each 32-bit layout; the byte no mask covers holds 0x5A
    // where the layout leaves one, which is no alpha.
    const uint32_t colors[] = {0xFF2010, 0x00C080, 0x1234F0, 0x000000, 0xFFFFFF, 0x808080};
    auto pack = [&](uint32_t red, uint32_t green, uint32_t blue, uint32_t spare) {
        QByteArray out;
        for (const uint32_t c : colors) {
            // The number of zero bits below the mask is the shift that moves an 8-bit level into
            // place. The mask must not be 0, since the shift would then be 32. With the shuffled
            // masks, 0xFF2010 is packed as 0xFF000000 | 0x20 | 0x1000 and, with the spare byte,
            // gives 0xFF5A1020.
            const auto channel = [](uint32_t value, uint32_t mask) { return value << std::countr_zero(mask); };
            PutU32(out, channel(c >> 16, red) | channel((c >> 8) & 0xFF, green) | channel(c & 0xFF, blue) | spare);
        }
        return out;
    };
    auto masks = [](uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, bool withAlpha) {
        QByteArray out;
        PutU32(out, red);
        PutU32(out, green);
        PutU32(out, blue);
        // The alpha mask is written only for the 108-byte header, which has a field for it. Behind
        // a 40-byte header there are just three masks, and a fourth would push the pixels away by
        // four bytes.
        if (withAlpha)
            PutU32(out, alpha);
        return out;
    };
    struct Case
    {
        const char* name;
        QByteArray file;
        bool alphaReported;
    };
    const std::vector<Case> cases = {
        // No bit fields: the fourth byte is alpha, 0 throughout, so opaque.
        {"rgb32", MakeBmp(40, 3, 2, 32, 0, 0, 0, {}, pack(0xFF0000, 0xFF00, 0xFF, 0)), true},
        {"bit fields, usual masks", MakeBmp(40, 3, 2, 32, 3, 0, 0, masks(0xFF0000, 0xFF00, 0xFF, 0, false),
                                           pack(0xFF0000, 0xFF00, 0xFF, 0x5A000000)), false},
        {"bit fields, shuffled masks", MakeBmp(40, 3, 2, 32, 3, 0, 0, masks(0xFF000000, 0xFF, 0xFF00, 0, false),
                                              pack(0xFF000000, 0xFF, 0xFF00, 0x5A0000)), false},
        {"v4 header, alpha mask 0", MakeBmp(108, 3, 2, 32, 3, 0, 0, masks(0xFF0000, 0xFF00, 0xFF, 0, true),
                                           pack(0xFF0000, 0xFF00, 0xFF, 0x5A000000)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("masks.bmp"));
        ASSERT_TRUE(WriteAll(file, c.file));
        TFrame frame, alpha;
        ASSERT_EQ(read(bmp24, file, frame, &alpha), QString());
        EXPECT_EQ(bmp24.isAlphaEnabled(), c.alphaReported);
        for (int32_t i = 0; i < 6; ++i) {
            const int32_t x = i % 3, y = 1 - i / 3; // bottom-up rows
            EXPECT_EQ(RgbAt(frame, x, y), colors[i]) << i;
            EXPECT_EQ(alpha.getRgbTableEntry(alpha.getPixel(x, y)).red, 255) << i;
        }
    }
}

// The header claims 300 colours where 8 bits allow 256 and the file stores 256. The reader must
// cap the number, or it would read pixel bytes as colours. Gray 255 in the last entry shows that
// the table was read to its end.
TEST_F(BmpTest, ColorsUsedAboveTheDepthGivesTheFullTable)
{
    const QString file = path(QStringLiteral("c.bmp"));
    ASSERT_TRUE(WriteAll(file, MakeBmp(40, 1, 1, 8, 0, 300, 256, {}, QByteArray::fromHex("ff000000"))));
    bmp.reset();
    bmp.setFilename(file);
    ASSERT_EQ(bmp.getFileInfo(), QString());
    EXPECT_EQ(bmp.getColorPalette()->at(255).red, 255);
    EXPECT_TRUE(bmp.isPaletteFilled());
}

TEST_F(BmpTest, BitFieldMasksAreDecoded)
{
    // 16 bits 5-6-5: pure red, pure green, pure blue, white.
    QByteArray masks;
    PutU32(masks, 0xF800);
    PutU32(masks, 0x07E0);
    PutU32(masks, 0x001F);
    // Stored low byte first, so 00f8 is 0xF800, all red bits. The channels have 5, 6 and 5 bits,
    // and their full values 31, 63 and 31 must all be widened to 255.
    const QByteArray pixels = QByteArray::fromHex("00f8e0071f00ffff");
    // Only the 40-byte info header of this file is used below; mid(14, 40) steps over the file
    // header in front of it.
    QByteArray file = MakeBmp(40, 4, 1, 16, 3, 0, 0, {}, {});
    file.chop(0);
    // Masks follow the 40-byte header, pixels follow the masks.
    QByteArray f("BM");
    // The file size is 14 + 40 + 12 + 8 = 74 bytes, and the pixels begin at 66, behind the three
    // masks.
    PutU32(f, 14 + 40 + 12 + 8);
    PutU32(f, 0);
    PutU32(f, 14 + 40 + 12);
    f += file.mid(14, 40) + masks + pixels;
    const QString name = path(QStringLiteral("565.bmp"));
    ASSERT_TRUE(WriteAll(name, f));
    TFrame frame;
    ASSERT_EQ(read(bmp, name, frame), QString());
    EXPECT_EQ(RgbAt(frame, 0, 0), 0xFF0000u);
    EXPECT_EQ(RgbAt(frame, 1, 0), 0x00FF00u);
    EXPECT_EQ(RgbAt(frame, 2, 0), 0x0000FFu);
    EXPECT_EQ(RgbAt(frame, 3, 0), 0xFFFFFFu);
}

// Each header has one value the reader cannot work with, and getFileInfo must refuse it before a
// frame is allocated. A file that does not exist gives a different text, so a user can tell the
// two apart.
TEST_F(BmpTest, BadHeadersGiveErrorTexts)
{
    const QString file = path(QStringLiteral("bad.bmp"));
    const QString notValid = GetText(QStringLiteral("STRING_CONST.0021"));
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"zero width", MakeBmp(40, 0, 1, 8, 0, 0, 256, {}, QByteArray(4, 0))},
        {"huge height", MakeBmp(40, 1, 40000, 8, 0, 0, 256, {}, QByteArray(4, 0))},
        {"bit count 7", MakeBmp(40, 1, 1, 7, 0, 0, 0, {}, QByteArray(4, 0))},
        {"header 20", MakeBmp(20, 1, 1, 8, 0, 0, 0, {}, QByteArray(4, 0))},
        {"jpeg inside", MakeBmp(40, 1, 1, 24, 4, 0, 0, {}, QByteArray(4, 0))},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(WriteAll(file, bytes));
        bmp.setFilename(file);
        EXPECT_TRUE(bmp.getFileInfo().startsWith(notValid));
    }
    bmp.setFilename(path(QStringLiteral("missing.bmp")));
    EXPECT_TRUE(bmp.getFileInfo().startsWith(GetText(QStringLiteral("STRING_CONST.001A"))));
}

TEST_F(BmpTest, EveryTruncationAndByteFlipEndsInATextOrARead)
{
    auto frame = TestFrame(6, 5, 9, 16);
    const QString file = path(QStringLiteral("good.bmp"));
    bmp.reset();
    bmp.setFilename(file);
    ASSERT_EQ(bmp.writeImage(frame.get(), nullptr, QString()), QString());
    const QByteArray rle = MakeBmp(40, 3, 2, 8, 1, 0, 256, {}, QByteArray::fromHex("0307000000030809 0a000001"));
    // The list is built before the loop starts, so the bytes of the good file are already copied
    // when the damaged versions overwrite it on disk.
    for (const QByteArray& good : {ReadAll(file), rle}) {
        ForEveryDamage(good, 11, 150, [&](const QByteArray& bytes) {
            WriteAll(file, bytes);
            TFrame back;
            // Passing an alpha frame takes the damaged files through the alpha handling as well.
            // The result is dropped because a changed pixel byte is still a valid picture; what
            // counts is that the read comes to an end.
            TFrame alpha;
            (void)read(bmp24, file, back, &alpha);
        });
    }
}

// --- Outside programs ------------------------------------------------------------------------

// RGB bytes of an image as ImageMagick reads it (binary PPM).
QByteArray MagickRgb(const QString& file, int32_t& width, int32_t& height)
{
    QByteArray ppm;
    if (!RunProgram(Tool(QStringLiteral("convert")), {file, QStringLiteral("-depth"), QStringLiteral("8"),
                                                      QStringLiteral("ppm:-")},
                    &ppm))
        return {};
    // "P6\n<w> <h>\n255\n" then the pixels.
    const QList<QByteArray> parts = ppm.left(40).split('\n');
    if (parts.size() < 3)
        return {};
    const QList<QByteArray> size = parts[1].split(' ');
    width = size[0].toInt();
    height = size[1].toInt();
    // The 3 stands for the line breaks removed by the split. For a picture of 17 x 9 the pixels
    // start at 2 + 4 + 3 + 3 = 12.
    const qsizetype start = parts[0].size() + parts[1].size() + parts[2].size() + 3;
    return ppm.mid(start);
}

// Gives the picture as three bytes per pixel from the top row down, without row padding. PPM files
// and Pillow's RGB output have the same layout, so the byte arrays can be compared directly, and a
// PPM file is just a short header in front of this.
QByteArray FrameRgb(const TFrame& frame)
{
    QByteArray rgb;
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x) {
            // The colour is packed as 0xRRGGBB, and each cast to char keeps the lowest byte of the
            // shifted value.
            const uint32_t c = RgbAt(frame, x, y);
            rgb.append(char(c >> 16));
            rgb.append(char(c >> 8));
            rgb.append(char(c));
        }
    return rgb;
}

// Stricter than the damage test above: a shortened file may read without an error only if the
// whole picture is still there, so missing pixels cannot pass unnoticed. The list covers each
// depth the accessors write, both run-length packings, a gap before the pixels and files from
// ImageMagick.
TEST_F(BmpTest, EveryTruncationGivesAnErrorOrTheWholePicture)
{
    std::vector<std::pair<QString, QByteArray>> files;
    auto ours = [&](TImageFileAccessorBmp& accessor, int32_t colors, bool withAlpha) {
        auto frame = TestFrame(6, 3, uint32_t(colors), colors);
        auto alpha = TestFrame(6, 3, 5, 256);
        alpha->setGrayPalette(8);
        const QString file = path(QStringLiteral("ours.bmp"));
        accessor.reset();
        accessor.setMinimizeColorDepth(true);
        accessor.setFilename(file);
        // EXPECT is needed because ASSERT returns without a value and cannot stand in a lambda
        // that returns bytes. The bytes are returned, not the name, since each call overwrites the
        // same file.
        EXPECT_EQ(accessor.writeImage(frame.get(), withAlpha ? alpha.get() : nullptr, QString()), QString());
        return ReadAll(file);
    };
    files.emplace_back(QStringLiteral("1 bit"), ours(bmp, 2, false));
    files.emplace_back(QStringLiteral("4 bits"), ours(bmp, 16, false));
    files.emplace_back(QStringLiteral("8 bits"), ours(bmp, 256, false));
    files.emplace_back(QStringLiteral("24 bits"), ours(bmp24, 40, false));
    files.emplace_back(QStringLiteral("32 bits"), ours(bmp24, 40, true));
    const auto hex = [](const char* text) { return QByteArray::fromHex(text); };
    files.emplace_back(QStringLiteral("rle8"), MakeBmp(40, 3, 2, 8, 1, 0, 256, {}, hex("0307000000030809 0a000001")));
    // The first row is the odd literal with its padding byte, closed by 00 00. The second is a run
    // of five from the byte 12, so a cut can fall into either kind of code.
    files.emplace_back(QStringLiteral("rle4"), MakeBmp(40, 5, 2, 4, 2, 16, 16, {}, hex("0005123450000000 0512 0000 0001")));
    files.emplace_back(QStringLiteral("offset past the table"),
                       MakeBmp(124, 3, 2, 8, 0, 0, 256, {}, hex("0102030004050600"), 14 + 124 + 1024 + 24));

    const QString convert = Tool(QStringLiteral("convert"));
    REQUIRE_TOOL(convert);
    auto picture = TestFrame(7, 3, 4, 5);
    const QString source = path(QStringLiteral("source.ppm"));
    ASSERT_TRUE(WriteAll(source, "P6\n7 3\n255\n" + FrameRgb(*picture)));
    const std::pair<const char*, const char*> forms[] = {
        {"+dither -colors 5 -compress RLE", "BMP3:"}, // 8 bits, run-length packed
        {"+dither -colors 5", "BMP:"},                // 4 bits
        {"-type TrueColor", "BMP:"},
        {"-type TrueColorAlpha", "BMP:"},
    };
    for (const auto& [options, format] : forms) {
        const QString file = path(QStringLiteral("magick.bmp"));
        // The options are split at the spaces, so none of them may contain one. The format prefix
        // is joined to the file name, as ImageMagick expects it.
        ASSERT_TRUE(RunProgram(convert, QStringList{source} + QString::fromLatin1(options).split(u' ')
                                            + QStringList{QString::fromLatin1(format) + file}));
        files.emplace_back(QStringLiteral("ImageMagick ") + QString::fromLatin1(options), ReadAll(file));
    }

    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name.toStdString());
        const QString file = path(QStringLiteral("cut.bmp"));
        ASSERT_TRUE(WriteAll(file, bytes));
        EXPECT_TRUE(EveryTruncationFailsOrReadsWhole(bmp24, file));
    }
}

TEST_F(BmpTest, ImageMagickRunLengthFilesOfEveryPaddingReadAsTheirCodesSay)
{
    // ImageMagick codes a palette row in runs that cover its padding too.
    // Pillow decodes the codes as written; ImageMagick 6 itself reads the top
    // row of its files 1 or 2 pixels wide wrongly, so it is the reference
    // from 3 pixels on.
    const QString convert = Tool(QStringLiteral("convert"));
    REQUIRE_TOOL(convert);
    REQUIRE_TOOL(PythonWithPillow());
    // Rows are padded to multiples of four bytes, so 17 widths go through each padding length at
    // least four times.
    for (int32_t width = 1; width <= 17; ++width) {
        SCOPED_TRACE(width);
        auto frame = TestFrame(width, 3, uint32_t(width), 4);
        const QString source = path(QStringLiteral("source.ppm"));
        ASSERT_TRUE(WriteAll(source, QStringLiteral("P6\n%1 3\n255\n").arg(width).toLatin1() + FrameRgb(*frame)));
        const QString file = path(QStringLiteral("rle.bmp"));
        ASSERT_TRUE(RunProgram(convert, QStringList{source} + QStringLiteral("+dither -colors 4 -compress RLE").split(u' ')
                                            + QStringList{QStringLiteral("BMP3:") + file}));
        const QByteArray bytes = ReadAll(file);
        // Makes sure ImageMagick really wrote a packed 8-bit file. Otherwise the test could pass
        // without reaching the run-length decoder. Byte 30 is the low byte of the compression
        // field.
        ASSERT_EQ(uint8_t(bytes[28]), 8);
        ASSERT_EQ(uint8_t(bytes[30]), bmp::BI_RLE8);
        TFrame back;
        ASSERT_EQ(read(bmp, file, back), QString());
        EXPECT_EQ(FrameRgb(back), PillowRgb(file));
        if (width >= 3) {
            // The namespace must be spelled out: the MagickRgb of this file, which takes three
            // arguments, hides the one in formats_test.
            EXPECT_EQ(FrameRgb(back), formats_test::MagickRgb(file));
        }
    }
}

TEST_F(BmpTest, ImageMagickAndPillowReadOurFiles)
{
    const QString convert = Tool(QStringLiteral("convert"));
    REQUIRE_TOOL(convert);
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    // A width of 17 leaves padding in both kinds of file: 17 bytes grow to 20 at 8 bits, and 51
    // grow to 52 at 24 bits. A wrong row length would shift each following row in the outside
    // readers.
    auto frame = TestFrame(17, 9, 5, 256);
    // The cast gives both list elements one pointer type, without which the type of the list could
    // not be deduced.
    for (TImageFileAccessorBmp* accessor : {&bmp, static_cast<TImageFileAccessorBmp*>(&bmp24)}) {
        SCOPED_TRACE(accessor->getFileTypeId().toStdString());
        const QString file = path(QStringLiteral("ours.bmp"));
        accessor->reset();
        accessor->setFilename(file);
        ASSERT_EQ(accessor->writeImage(frame.get(), nullptr, QString()), QString());
        int32_t width = 0, height = 0;
        EXPECT_EQ(MagickRgb(file, width, height), FrameRgb(*frame));
        EXPECT_EQ(width, 17);
        QByteArray out;
        ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                        QStringLiteral("import sys;from PIL import Image;"
                                                       "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())"),
                                        file},
                               &out));
        EXPECT_EQ(out, FrameRgb(*frame));
    }
}

TEST_F(BmpTest, WeReadImageMagickFilesExactly)
{
    const QString convert = Tool(QStringLiteral("convert"));
    REQUIRE_TOOL(convert);
    // A source picture of 40 colours, written by ImageMagick in several forms.
    auto frame = TestFrame(23, 11, 8, 40);
    QByteArray ppm = "P6\n23 11\n255\n" + FrameRgb(*frame);
    const QString source = path(QStringLiteral("source.ppm"));
    ASSERT_TRUE(WriteAll(source, ppm));
    // The last item in each list is the output format, which is joined to the path further down;
    // the items before it are passed on as they are.
    const std::vector<std::pair<QString, QStringList>> forms = {
        {QStringLiteral("rle.bmp"), {QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("-compress"),
                                     QStringLiteral("RLE"), QStringLiteral("BMP:")}},
        {QStringLiteral("pal3.bmp"), {QStringLiteral("-type"), QStringLiteral("Palette"), QStringLiteral("BMP3:")}},
        {QStringLiteral("true.bmp"), {QStringLiteral("-type"), QStringLiteral("TrueColor"), QStringLiteral("BMP:")}},
        {QStringLiteral("alpha.bmp"), {QStringLiteral("-type"), QStringLiteral("TrueColorAlpha"), QStringLiteral("BMP:")}},
    };
    for (const auto& [name, options] : forms) {
        SCOPED_TRACE(name.toStdString());
        QStringList args{source};
        args += options.mid(0, options.size() - 1);
        args += options.last() + path(name);
        ASSERT_TRUE(RunProgram(convert, args));
        TFrame back;
        // The indexed accessor reads the true-colour files as well. That can be exact because 40
        // colours fit into a palette of 256, though the indexes may differ from the source, so
        // colours are compared.
        ASSERT_EQ(read(bmp, path(name), back), QString());
        EXPECT_TRUE(SameColors(*frame, back));
    }
    // ImageMagick's RLE file has a 124-byte header and a pixel offset past the table.
    const QByteArray rle = ReadAll(path(QStringLiteral("rle.bmp")));
    EXPECT_EQ(uint8_t(rle[14]), 124);

    // Pillow's palette (an adaptive one keeps the 40 colours) and true-colour files.
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    for (const char* mode : {"P", "RGB"}) {
        SCOPED_TRACE(mode);
        const QString file = path(QStringLiteral("pillow.bmp"));
        // The script is split by line breaks, as Python does not allow an if statement after a
        // semicolon.
        ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                        QStringLiteral("import sys; from PIL import Image\n"
                                                       "im = Image.open(sys.argv[1]).convert('RGB')\n"
                                                       "if sys.argv[2] == 'P': im = im.convert('P', palette=1)\n"
                                                       "im.save(sys.argv[3])"),
                                        source, QString::fromLatin1(mode), file}));
        TFrame back;
        ASSERT_EQ(read(bmp, file, back), QString());
        EXPECT_TRUE(SameColors(*frame, back));
    }
}

} // namespace
