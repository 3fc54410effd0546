/*
 * Checks the two IFF picture accessors, one writing chunky "PBM " files and the other planar
 * "ILBM" files, each able to read both. Input files are assembled from the inside out: PutU16 and
 * PutU32 write the numbers, Chunk wraps a payload and Form wraps the chunks. ChunkPayload goes the
 * other way and takes written files apart, so that lengths and contents can be compared byte by
 * byte. Colour ranges travel between a project's gradients and CRNG chunks, which needs a project
 * set on the accessor. ffmpeg serves as an outside reader.
 */
#include "fileformats/image_file_accessor_lbm.h"

#include <gtest/gtest.h>

#include "image_format_test_support.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"

using namespace formats_test;

namespace {

// Both accessors can be used through a TImageFileAccessorLbm pointer, which lets one loop run the
// same checks on each.
class LbmTest : public FormatTest
{
protected:
    TImageFileAccessorLbm lbm;
    TImageFileAccessorIff iff;
};

// Writes the high byte first, as IFF numbers are big-endian: 0x0102 becomes 01 02. Bits above the
// low 16 are dropped.
void PutU16(QByteArray& out, uint32_t v)
{
    out.append(char((v >> 8) & 0xFF));
    out.append(char(v & 0xFF));
}

// Writes the upper half before the lower, so the four bytes also come out high byte first.
void PutU32(QByteArray& out, uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xFFFF);
}

// The stored length is that of the payload alone, while an odd payload gets one more zero byte so
// that the next chunk starts at an even offset. A 5-byte payload is stored with length 5 and takes
// 8 + 5 + 1 = 14 bytes. The id must have exactly four characters, since nothing here pads or cuts
// it.
QByteArray Chunk(const char* id, const QByteArray& payload)
{
    QByteArray out(id);
    PutU32(out, uint32_t(payload.size()));
    out += payload;
    if (payload.size() % 2 != 0)
        out.append('\0');
    return out;
}

// Builds the 20-byte picture header. A masking value of 1 announces a mask plane after the colour
// planes, and a compression value of 1 announces ByteRun1 rows, with 0 for raw ones. The picture's
// position is left at 0, 0, the pixel aspect is 1:1 and the page is as large as the picture.
QByteArray Bmhd(int32_t width, int32_t height, int planes, int masking, int compression)
{
    QByteArray out;
    PutU16(out, uint32_t(width));
    PutU16(out, uint32_t(height));
    PutU32(out, 0);
    out.append(char(planes));
    out.append(char(masking));
    out.append(char(compression));
    out.append('\0');
    PutU16(out, 0);
    out.append(char(1));
    out.append(char(1));
    PutU16(out, uint32_t(width));
    PutU16(out, uint32_t(height));
    return out;
}

// The size counts the four type bytes and the chunks, but not "FORM" or the size field, which
// makes it the file size less 8. The type also needs four characters, hence the space in "PBM ".
QByteArray Form(const char* type, const QByteArray& chunks)
{
    QByteArray out("FORM");
    PutU32(out, uint32_t(4 + chunks.size()));
    return out + type + chunks;
}

// Finds a chunk's payload in a file.
QByteArray ChunkPayload(const QByteArray& file, const char* id, int32_t occurrence = 0)
{
    // The first chunk follows "FORM", the size and the type, 4 bytes each.
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray name = file.mid(at, 4);
        // Read as unsigned bytes: a length byte of 0x80 or more could turn negative as a plain
        // char and spoil the sum.
        const auto* b = reinterpret_cast<const uint8_t*>(file.constData()) + at + 4;
        const qsizetype length = (qsizetype(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
        // The counter goes down only when the name matches, so occurrence 1 gives the second chunk
        // of that name.
        if (name == id && occurrence-- == 0)
            return file.mid(at + 8, length);
        // Rounds the length up to even to pass the pad byte: a length of 5 moves on by 8 + 6.
        at += 8 + ((length + 1) & ~1);
    }
    // A missing chunk and an empty one look the same to the caller.
    return QByteArray();
}

TEST_F(LbmTest, BothFormsRoundTripAndEitherAccessorReadsEither)
{
    // Width 5 needs a pad byte in chunky rows, 17 needs plane rows rounded up from 3 to 4 bytes,
    // and 1 is the narrowest picture.
    for (int32_t width : {5, 17, 1}) {
        SCOPED_TRACE(width);
        auto frame = TestFrame(width, 6, uint32_t(width), 256);
        const QString pbm = path(QStringLiteral("a.lbm"));
        const QString ilbm = path(QStringLiteral("a.iff"));
        ASSERT_EQ(WriteImage(lbm, pbm, *frame), QString());
        ASSERT_EQ(WriteImage(iff, ilbm, *frame), QString());
        // The form type stands at offset 8, after "FORM" and the size.
        EXPECT_EQ(ReadAll(pbm).mid(8, 4), "PBM ");
        EXPECT_EQ(ReadAll(ilbm).mid(8, 4), "ILBM");
        for (const QString& file : {pbm, ilbm})
            for (TImageFileAccessorLbm* accessor : {&lbm, static_cast<TImageFileAccessorLbm*>(&iff)}) {
                TFrame back;
                ASSERT_EQ(ReadImage(*accessor, file, back), QString());
                EXPECT_TRUE(SameColors(*frame, back));
            }
        // The BODY length is its payload's, a pad byte after an odd one ends
        // the file, and the FORM size is the file size - 8.
        for (const QString& file : {pbm, ilbm}) {
            const QByteArray bytes = ReadAll(file);
            const qsizetype body = ChunkPayload(bytes, "BODY").size();
            EXPECT_EQ(bytes.indexOf("BODY") + 8 + body + (body & 1), bytes.size());
            const auto* b = reinterpret_cast<const uint8_t*>(bytes.constData());
            EXPECT_EQ((qsizetype(b[4]) << 24 | b[5] << 16 | b[6] << 8 | b[7]), bytes.size() - 8);
        }
    }
}

TEST_F(LbmTest, RowsHaveTheirFormsLengths)
{
    // Raw rows make the lengths visible: 5 pixels give 6-byte chunky rows,
    // 17 pixels 4-byte plane rows.
    QByteArray table(768, '\0');
    const QByteArray pbmRows = QByteArray::fromHex("010203040500" "060708090a00");
    WriteAll(path(QStringLiteral("raw.lbm")),
             Form("PBM ", Chunk("BMHD", Bmhd(5, 2, 8, 0, 0)) + Chunk("CMAP", table) + Chunk("BODY", pbmRows)));
    TFrame back;
    ASSERT_EQ(ReadImage(iff, path(QStringLiteral("raw.lbm")), back), QString());
    EXPECT_EQ(back.getPixel(4, 0), 5);
    // With rows of 5 bytes this pixel would be the pad byte 0 of the first row, not 6.
    EXPECT_EQ(back.getPixel(0, 1), 6);

    // 5 planes with a mask plane: indexes up to 31, the mask changes nothing.
    QByteArray ilbmRow;
    // Pixel 0 has its bit set in all five planes: 1 + 2 + 4 + 8 + 16 = 31. Pixel 24 lies in the
    // row's padding, beyond the width of 17.
    for (int p = 0; p < 5; ++p)
        ilbmRow += QByteArray::fromHex("80000080"); // pixel 0 and pixel 24 (bit 7 of byte 3)
    // The mask plane is all ones. Taken as a sixth index bit, it would turn pixel 0 into 63 and
    // pixel 1 into 32.
    ilbmRow += QByteArray::fromHex("ffffffff");
    WriteAll(path(QStringLiteral("planes.iff")),
             Form("ILBM", Chunk("BMHD", Bmhd(17, 1, 5, 1, 0)) + Chunk("CMAP", table) + Chunk("BODY", ilbmRow)));
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("planes.iff")), back), QString());
    // The depth counts the five colour planes and leaves out the mask.
    EXPECT_EQ(lbm.getColorBitDepth(), 5);
    EXPECT_EQ(back.getPixel(0, 0), 31);
    EXPECT_EQ(back.getPixel(1, 0), 0);
}

TEST_F(LbmTest, ByteRunOneIsPackedAndUnpackedAsTheFormatSays)
{
    QByteArray out;
    const QByteArray run(130, char(7));
    TImageFileAccessorLbm::PackRow(reinterpret_cast<const uint8_t*>(run.constData()), 130, true, out);
    // A control byte c above 0x80 repeats the next byte 257 - c times: 0x82 gives 127 copies and
    // 0xFE gives 3, together 130.
    EXPECT_EQ(out, QByteArray::fromHex("8207fe07"));
    out.clear();
    const QByteArray literal = QByteArray::fromHex("0102030404");
    TImageFileAccessorLbm::PackRow(reinterpret_cast<const uint8_t*>(literal.constData()), 5, true, out);
    // A control byte below 0x80 copies the next c + 1 bytes, so 02 carries three literals. The
    // closing pair is coded as a run, FF for two copies.
    EXPECT_EQ(out, QByteArray::fromHex("02010203" "ff04"));

    // 0x80 is skipped; a run past the row end is dropped.
    const QByteArray packed = QByteArray::fromHex("80fd09" "0201020380");
    // 0xFD gives four nines and 02 announces three literals. Only two of them fit the row of 6, so
    // the 03 is dropped.
    formatbytes::TByteReader reader(packed);
    uint8_t row[6] = {};
    ASSERT_TRUE(TImageFileAccessorLbm::UnpackRow(reader, row, 6));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(row), 6), QByteArray::fromHex("090909090102"));
    // The control byte 05 promises six literals and none follow, so the row fails.
    const QByteArray cut = QByteArray::fromHex("05");
    formatbytes::TByteReader shortReader(cut);
    EXPECT_FALSE(TImageFileAccessorLbm::UnpackRow(shortReader, row, 6));
}

TEST_F(LbmTest, RangeGradientsBecomeCrngChunksAndComeBack)
{
    TProject project(true);
    ASSERT_TRUE(project.setSize(4, 4, 1));
    TGradientCollection* gradients = project.gradients(fctIndexedColor);
    ASSERT_NE(gradients, nullptr);
    // Emptied first, so that the two gradients added below have indexes 0 and 1.
    gradients->clear();
    TGradient* slow = gradients->addGradient();
    slow->setRange(10, 20);
    slow->speed = 1;
    slow->cycleEnabled = true;
    TGradient* fast = gradients->addGradient();
    // The range runs downwards, and its ends must keep that order in the file: 28 1e is 40, 30.
    fast->setRange(40, 30);
    fast->speed = 1000; // 273000 does not fit 16 bits: clamped
    ASSERT_TRUE(slow->isRangeGradient());

    auto frame = TestFrame(4, 4, 1, 256);
    lbm.setProject(&project);
    ASSERT_EQ(WriteImage(lbm, path(QStringLiteral("cycle.lbm")), *frame), QString());
    const QByteArray bytes = ReadAll(path(QStringLiteral("cycle.lbm")));
    // The payload is two unused bytes, the rate, the flags, then the first and last index. Speed 1
    // is stored as 273, which is 0x0111, and 0a 14 is the range 10 to 20.
    EXPECT_EQ(ChunkPayload(bytes, "CRNG", 0), QByteArray::fromHex("0000" "0111" "0001" "0a14"));
    EXPECT_EQ(ChunkPayload(bytes, "CRNG", 1), QByteArray::fromHex("0000" "ffff" "0000" "281e"));

    // Cleared, so the two gradients counted after the read can only come from the file.
    gradients->clear();
    TFrame back;
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("cycle.lbm")), back), QString());
    ASSERT_EQ(gradients->getCount(), 2);
    EXPECT_EQ(gradients->getGradient(0)->speed, 1);
    EXPECT_TRUE(gradients->getGradient(0)->cycleEnabled);
    EXPECT_EQ(gradients->getGradient(0)->getFirstSlot()->paletteIndex, 10);
    // The clamped rate does not return the speed of 1000: 65535 / 273 is 240 in whole numbers.
    EXPECT_EQ(gradients->getGradient(1)->speed, 0xFFFF / 273);
    EXPECT_FALSE(gradients->getGradient(1)->cycleEnabled);

    // Flags of either byte order read as on; only 64 ranges are taken.
    QByteArray chunks = Chunk("BMHD", Bmhd(2, 1, 8, 0, 0)) + Chunk("CMAP", QByteArray(768, '\0'));
    chunks += Chunk("CRNG", QByteArray::fromHex("0000011100010203"));
    chunks += Chunk("CRNG", QByteArray::fromHex("0000011101000203"));
    // With the two above this makes 72 ranges, so the last 8 are over the limit.
    for (int i = 0; i < 70; ++i)
        chunks += Chunk("CRNG", QByteArray::fromHex("0000011100000203"));
    chunks += Chunk("BODY", QByteArray::fromHex("0102"));
    WriteAll(path(QStringLiteral("many.lbm")), Form("PBM ", chunks));
    gradients->clear();
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("many.lbm")), back), QString());
    ASSERT_EQ(gradients->getCount(), 64);
    EXPECT_TRUE(gradients->getGradient(0)->cycleEnabled);
    EXPECT_TRUE(gradients->getGradient(1)->cycleEnabled);
    EXPECT_FALSE(gradients->getGradient(2)->cycleEnabled);

    // Without a project the ranges have nowhere to go, yet the picture must still load. It also
    // takes the address of a local project out of an accessor that outlives it.
    lbm.setProject(nullptr);
    gradients->clear();
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("many.lbm")), back), QString());
    EXPECT_EQ(gradients->getCount(), 0);
}

TEST_F(LbmTest, DamagedHeadersGiveTheirTexts)
{
    const QByteArray bmhd = Chunk("BMHD", Bmhd(2, 1, 8, 0, 0));
    // A short CMAP leaves the missing entries black.
    WriteAll(path(QStringLiteral("short.lbm")),
             Form("PBM ", bmhd + Chunk("CMAP", QByteArray::fromHex("ff0000 00ff00")) + Chunk("BODY", QByteArray::fromHex("0102"))));
    TFrame back;
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("short.lbm")), back), QString());
    EXPECT_EQ(back.getRgbTableEntry(1), (TRGBTableEntry{0, 255, 0, 0}));
    EXPECT_EQ(back.getRgbTableEntry(2), (TRGBTableEntry{0, 0, 0, 0}));

    // Longer chunks are read to what the header and table hold; the rest is stepped over.
    QByteArray longMap = QByteArray(768, '\0') + QByteArray(33, char(0x77));
    // Byte 3 is the red value of entry 1, after the three bytes of entry 0.
    longMap[3] = char(0x10);
    // Both chunks are also odd in length, 29 and 801 bytes, so their pad bytes have to be passed
    // to reach BODY.
    WriteAll(path(QStringLiteral("long.lbm")),
             Form("PBM ", Chunk("BMHD", Bmhd(2, 1, 8, 0, 0) + QByteArray(9, char(0x55))) + Chunk("CMAP", longMap)
                              + Chunk("BODY", QByteArray::fromHex("0100"))));
    ASSERT_EQ(ReadImage(lbm, path(QStringLiteral("long.lbm")), back), QString());
    EXPECT_EQ(back.width(), 2);
    EXPECT_EQ(back.getPixel(0, 0), 1);
    EXPECT_EQ(back.getRgbTableEntry(1), (TRGBTableEntry{0x10, 0, 0, 0}));
    EXPECT_EQ(back.getRgbTableEntry(255), (TRGBTableEntry{0, 0, 0, 0}));

    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* text;
    };
    const QByteArray cmap = Chunk("CMAP", QByteArray(768, '\0'));
    // In "not FORM" only the first four bytes differ, because mid(4) keeps the size and the type.
    // "nine planes" has no BODY either, so its text shows that the depth is refused before the
    // missing BODY is noticed. In "short BODY" the control byte 00 yields one literal, and the
    // data ends inside the first of three 2-pixel rows.
    const Case cases[] = {
        {"not FORM", QByteArray("LIST") + Form("PBM ", bmhd).mid(4), "STRING_CONST.0027"},
        {"other type", Form("ACBM", bmhd + cmap), "STRING_CONST.0027"},
        {"no CMAP", Form("PBM ", bmhd), "STRING_CONST.0027"},
        {"no BODY", Form("PBM ", bmhd + cmap), "STRING_CONST.0027"},
        {"nine planes", Form("ILBM", Chunk("BMHD", Bmhd(2, 1, 9, 0, 0)) + cmap), "STRING_CONST.001C"},
        {"short BODY", Form("PBM ", Chunk("BMHD", Bmhd(2, 3, 8, 0, 1)) + cmap + Chunk("BODY", QByteArray::fromHex("0001"))),
         "STRING_CONST.0028"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(path(QStringLiteral("bad.lbm")), c.bytes);
        EXPECT_EQ(ReadImage(lbm, path(QStringLiteral("bad.lbm")), back), GetText(QString::fromLatin1(c.text)));
    }
}

TEST_F(LbmTest, FfmpegReadsOurFiles)
{
    const QString ffmpeg = Tool(QStringLiteral("ffmpeg"));
    REQUIRE_TOOL(ffmpeg);
    // Width 7 brings in row padding for both forms: 8 bytes for a chunky row, and 2 instead of 1
    // for a plane row.
    for (int32_t width : {16, 7}) {
        auto frame = TestFrame(width, 5, 12, 256);
        for (TImageFileAccessorLbm* accessor : {&lbm, static_cast<TImageFileAccessorLbm*>(&iff)}) {
            SCOPED_TRACE((accessor->getFileTypeId() + QString::number(width)).toStdString());
            const QString file = path(QStringLiteral("ff.") + accessor->getFileExtension());
            ASSERT_EQ(WriteImage(*accessor, file, *frame), QString());
            QProcess process;
            // The input format is named outright, so ffmpeg does not have to work it out, and the
            // pixels come back on standard output as three bytes each.
            process.start(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                                   QStringLiteral("iff"), QStringLiteral("-i"), file, QStringLiteral("-f"),
                                   QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("rgb24"),
                                   QStringLiteral("-")});
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_TRUE(FrameMatchesRgb(*frame, process.readAllStandardOutput()));
        }
    }
}

TEST_F(LbmTest, DamagedFilesEndInAnErrorOrARead)
{
    auto frame = TestFrame(13, 7, 4, 40);
    for (TImageFileAccessorLbm* accessor : {&lbm, static_cast<TImageFileAccessorLbm*>(&iff)}) {
        const QString good = path(QStringLiteral("good.iff"));
        ASSERT_EQ(WriteImage(*accessor, good, *frame), QString());
        const QString damaged = path(QStringLiteral("damaged.iff"));
        ForEveryDamage(ReadAll(good), 21, 300, [&](const QByteArray& bytes) {
            WriteAll(damaged, bytes);
            TFrame back;
            // The text is dropped because an error and a read are both accepted; a crash or an
            // endless loop is what fails this test.
            ReadImage(*accessor, damaged, back);
        });
    }
}

} // namespace
