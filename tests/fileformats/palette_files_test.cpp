/*
 * Runs five palette file formats (plain RGB, RGB 5-5-5, Microsoft RIFF, GIMP and JASC) through
 * real files in a temporary folder, mostly through the common TPaletteFileAccessor interface.
 * Files come either from an accessor's own save or from bytes built by hand, and the results are
 * checked as colours, raw bytes or error text. Tables are often filled with recognisable values
 * before a load, so that entries the reader cleared, kept or never touched can be told apart. A
 * refused load must return false, set lastError and leave the caller's colours as they were. Error
 * texts are looked up through GetText, so the fixture sets up the text resources before the first
 * test.
 */
#include "fileformats/palette_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "core/file_utils.h"
#include "core/text_table.h"

namespace {

// Gives the four fields different patterns, so swapped channels or shifted entries show up in a
// comparison. The casts wrap modulo 256: entry 7 is red 7, green 248 and blue 7 * 37 + 11 = 270,
// stored as 14. Entry 255 has red 255, so the table has no black tail for the text formats to
// drop.
TRGBTable8 DistinctPalette()
{
    TRGBTable8 table{};
    for (int i = 0; i < 256; ++i) {
        table[size_t(i)].red = uint8_t(i);
        table[size_t(i)].green = uint8_t(255 - i);
        table[size_t(i)].blue = uint8_t(i * 37 + 11);
        table[size_t(i)].padder = uint8_t(i ^ 0x5A);
    }
    return table;
}

// Padder stays zero from the value-initialisation. Tests use this both as source data and as a
// marker for entries that a load should overwrite.
TRGBTable8 FilledPalette(uint8_t red, uint8_t green, uint8_t blue)
{
    TRGBTable8 table{};
    for (auto& entry : table) {
        entry.red = red;
        entry.green = green;
        entry.blue = blue;
    }
    return table;
}

// Assigns only the three colour channels. Padder gets no value here, so palettes built from this
// must be compared by colour alone.
TRGBTableEntry Rgb(uint8_t red, uint8_t green, uint8_t blue)
{
    TRGBTableEntry entry;
    entry.red = red;
    entry.green = green;
    entry.blue = blue;
    return entry;
}

// Padder is left out because the plain RGB and text formats do not carry it. EXPECT rather than
// ASSERT lets the loop go on after a mismatch, and the trace names the entry, so one run shows the
// whole pattern of differences.
void ExpectSameRgb(const TRGBTable8& actual, const TRGBTable8& expected)
{
    for (size_t i = 0; i < 256; ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i);
        EXPECT_EQ(actual[i].red, expected[i].red);
        EXPECT_EQ(actual[i].green, expected[i].green);
        EXPECT_EQ(actual[i].blue, expected[i].blue);
    }
}

// googletest builds a new fixture object for each test, so files written by one test are never
// seen by another, and names such as "plain.pal" need to be unique only within a test.
class PaletteFilesTest : public testing::Test
{
protected:
    // Runs once, before the first test of the suite. The expected messages and the accessors' own
    // texts both depend on these resources.
    static void SetUpTestSuite() { InitializeTextResources(QDir::tempPath() + QStringLiteral("/x3-no-language/")); }

    // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to write
    // files without a usable folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only joins names and creates nothing, which is why "missing/out.pal" can stand for a file in
    // a folder that does not exist.
    QString path(const QString& name) const { return dir.filePath(name); }

    // Opening with WriteOnly alone truncates an existing file, so a name can be reused inside a
    // loop. A short write counts as failure, while an empty array succeeds and leaves an empty
    // file.
    static bool writeBytes(const QString& fileName, const QByteArray& bytes)
    {
        QFile file(fileName);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // A file that cannot be opened gives an empty array, the same as an empty file. Callers
    // therefore check the size or the full content of the result.
    static QByteArray readBytes(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Rebuilds the error text of a refused load: the text for the key, a CRLF, then the file name.
    // Save errors have a different layout and are put together in their own test.
    static QString message(const char* key, const QString& fileName)
    {
        return GetText(QString::fromLatin1(key)) + QStringLiteral("\r\n") + fileName;
    }

    // Removes the folder and its contents when the fixture is destroyed, so the tests need no
    // clean-up of their own.
    QTemporaryDir dir;
};

// ---- Identification ---------------------------------------------------------

TEST_F(PaletteFilesTest, IdsExtensionsAndDescriptions)
{
    // Four of the five formats share the "pal" extension, so the extension cannot identify a
    // format; the type id and description have to.
    struct Case {
        std::shared_ptr<TPaletteFileAccessor> accessor;
        const char* extension;
        const char* typeId;
        const char* description;
    };
    const Case cases[] = {
        {std::make_shared<TRGBPaletteFileAccessor>(), "pal", "rgbpal", "PAL - Plain RGB Palette"},
        {std::make_shared<TRGB555PaletteFileAccessor>(), "pal", "rgb555pal", "PAL - Plain RGB 555 Palette"},
        {std::make_shared<TMSPaletteFileAccessor>(), "pal", "mspal", "PAL - Microsoft Palette"},
        {std::make_shared<TGimpPaletteFileAccessor>(), "gpl", "gimppal", "GPL - GIMP Palette"},
        {std::make_shared<TJascPaletteFileAccessor>(), "pal", "jascpal", "PAL - JASC Palette"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeId);
        EXPECT_EQ(c.accessor->getFileExtension(), QString::fromLatin1(c.extension));
        EXPECT_EQ(c.accessor->getFileTypeId(), QString::fromLatin1(c.typeId));
        EXPECT_EQ(c.accessor->getFileBoxDescription(), QString::fromLatin1(c.description));
    }
}

// ---- Round trips ------------------------------------------------------------

TEST_F(PaletteFilesTest, EveryFormatRoundTripsAllColours)
{
    const TRGBTable8 source = DistinctPalette();
    // Five bits per channel cannot hold all 256 levels, so the 5-5-5 file cannot return the source
    // exactly. The expected table takes each colour through the word conversion once, and the file
    // must add no further loss.
    TRGBTable8 rgb555Expected = source;
    for (auto& entry : rgb555Expected)
        entry = TRGB555PaletteFileAccessor::wordToColor(TRGB555PaletteFileAccessor::colorToWord(entry));

    struct Case {
        std::shared_ptr<TPaletteFileAccessor> accessor;
        const TRGBTable8* expected;
    };
    const Case cases[] = {
        {std::make_shared<TRGBPaletteFileAccessor>(), &source},
        {std::make_shared<TRGB555PaletteFileAccessor>(), &rgb555Expected},
        {std::make_shared<TMSPaletteFileAccessor>(), &source},
        {std::make_shared<TGimpPaletteFileAccessor>(), &source},
        {std::make_shared<TJascPaletteFileAccessor>(), &source},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.accessor->getFileTypeId().toStdString());
        // The type id goes into the name because the shared "pal" extension would otherwise make
        // the formats write to the same file.
        const QString fileName = path(c.accessor->getFileTypeId() + QStringLiteral(".") + c.accessor->getFileExtension());
        ASSERT_TRUE(c.accessor->saveToFile(fileName, source)) << c.accessor->lastError().toStdString();
        EXPECT_TRUE(c.accessor->lastError().isEmpty());
        // No entry of the source equals 1, 2, 3, so an entry the reader failed to fill would show
        // up as a mismatch.
        TRGBTable8 loaded = FilledPalette(1, 2, 3);
        ASSERT_TRUE(c.accessor->loadFromFile(fileName, loaded)) << c.accessor->lastError().toStdString();
        ExpectSameRgb(loaded, *c.expected);
    }
}

// The text formats leave out a trailing run of black entries only; reading
// fills those back in, so every palette comes back whole.
TEST_F(PaletteFilesTest, TextFormatsKeepTrailingRunsThatAreNotBlack)
{
    // Entries 250 to 255 are white and equal to one another. A writer that dropped any repeated
    // tail would stop early, and the reader would then fill in black, so the count has to stay at
    // 256.
    TRGBTable8 source = FilledPalette(255, 255, 255);
    for (int i = 0; i < 250; ++i)
        source[size_t(i)] = Rgb(uint8_t(i), 1, 2);
    EXPECT_EQ(GetTextPaletteEntryCount(source), 256);

    TGimpPaletteFileAccessor gimp;
    TJascPaletteFileAccessor jasc;
    for (TPaletteFileAccessor* accessor : {static_cast<TPaletteFileAccessor*>(&gimp),
                                           static_cast<TPaletteFileAccessor*>(&jasc)}) {
        SCOPED_TRACE(accessor->getFileTypeId().toStdString());
        const QString fileName = path(QStringLiteral("run.") + accessor->getFileExtension());
        ASSERT_TRUE(accessor->saveToFile(fileName, source));
        TRGBTable8 loaded{};
        ASSERT_TRUE(accessor->loadFromFile(fileName, loaded));
        ExpectSameRgb(loaded, source);
    }
}

// ---- Plain RGB --------------------------------------------------------------

TEST_F(PaletteFilesTest, PlainWritesTriplesAndKeepsPaddingOnLoad)
{
    TRGBPaletteFileAccessor accessor;
    const TRGBTable8 source = DistinctPalette();
    ASSERT_TRUE(accessor.saveToFile(path("plain.pal"), source));
    const QByteArray bytes = readBytes(path("plain.pal"));
    // 256 entries of three bytes make 768, with no header. Entry 7 therefore starts at byte 21 and
    // holds 7, 248 and 14.
    ASSERT_EQ(bytes.size(), 768);
    EXPECT_EQ(uint8_t(bytes[3 * 7]), 7);
    EXPECT_EQ(uint8_t(bytes[3 * 7 + 1]), 248);
    EXPECT_EQ(uint8_t(bytes[3 * 7 + 2]), uint8_t(7 * 37 + 11));

    // The padder is preset to 0xAB because the file has no fourth byte. The load must replace the
    // colours and leave that value standing.
    TRGBTable8 loaded = FilledPalette(0, 0, 0);
    for (auto& entry : loaded)
        entry.padder = 0xAB;
    ASSERT_TRUE(accessor.loadFromFile(path("plain.pal"), loaded));
    ExpectSameRgb(loaded, source);
    EXPECT_EQ(loaded[100].padder, 0xAB);
}

TEST_F(PaletteFilesTest, BinaryReadersRefuseWrongSizesAndMissingFiles)
{
    // A size of -1 means that no file is created, which gives key 003B instead of the 003C used
    // for a wrong size. The sizes must match exactly: 512 is right for 5-5-5 but refused by plain
    // RGB, and 768 is the reverse.
    struct Case {
        std::shared_ptr<TPaletteFileAccessor> accessor;
        int size;
        const char* key;
    };
    const Case cases[] = {
        {std::make_shared<TRGBPaletteFileAccessor>(), 769, "STRING_CONST.003C"},
        {std::make_shared<TRGBPaletteFileAccessor>(), 0, "STRING_CONST.003C"},
        {std::make_shared<TRGBPaletteFileAccessor>(), 512, "STRING_CONST.003C"},
        {std::make_shared<TRGB555PaletteFileAccessor>(), 1024, "STRING_CONST.003C"},
        {std::make_shared<TRGB555PaletteFileAccessor>(), 768, "STRING_CONST.003C"},
        {std::make_shared<TRGB555PaletteFileAccessor>(), -1, "STRING_CONST.003B"},
        {std::make_shared<TRGBPaletteFileAccessor>(), -1, "STRING_CONST.003B"},
        {std::make_shared<TMSPaletteFileAccessor>(), -1, "STRING_CONST.003B"},
    };
    const TRGBTable8 before = DistinctPalette();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accessor->getFileTypeId().toStdString() << " size " << c.size);
        const QString fileName = path(QStringLiteral("bad%1.pal").arg(c.size));
        if (c.size >= 0) {
            ASSERT_TRUE(writeBytes(fileName, QByteArray(c.size, '\x11')));
        }
        TRGBTable8 palette = before;
        EXPECT_FALSE(c.accessor->loadFromFile(fileName, palette));
        EXPECT_EQ(c.accessor->lastError(), message(c.key, fileName));
        ExpectSameRgb(palette, before);
        QFile::remove(fileName);
    }
}

// The failed save names the file and says why, in the palette's own words.
TEST_F(PaletteFilesTest, BinaryWritersReportFolderThatDoesNotExist)
{
    // The parent folder is never created, so opening the file fails with ENOENT. The expected text
    // takes its reason from strerror, so it follows the system's wording, and ends with the line
    // saying that the file on disk is unchanged.
    const QString fileName = path(QStringLiteral("missing/out.pal"));
    const TRGBTable8 palette = DistinctPalette();
    TRGBPaletteFileAccessor plain;
    TRGB555PaletteFileAccessor rgb555;
    TMSPaletteFileAccessor riff;
    for (TPaletteFileAccessor* accessor : {static_cast<TPaletteFileAccessor*>(&plain),
                                           static_cast<TPaletteFileAccessor*>(&rgb555),
                                           static_cast<TPaletteFileAccessor*>(&riff)}) {
        SCOPED_TRACE(accessor->getFileTypeId().toStdString());
        EXPECT_FALSE(accessor->saveToFile(fileName, palette));
        EXPECT_EQ(accessor->lastError(), FileErrorText(GetText("STRING_CONST.003D"), fileName,
                                                       QString::fromLocal8Bit(std::strerror(ENOENT)))
                                             + "\r\n" + GetText("STRING_CONST.general.error.fileOnDiskUnchanged"));
    }
}

// lastError is state that the accessor keeps between calls. One object is used for both steps
// here, because a later success, even a save after a failed load, must not leave the old message
// behind.
TEST_F(PaletteFilesTest, SuccessAfterFailureClearsTheError)
{
    TRGBPaletteFileAccessor accessor;
    TRGBTable8 palette{};
    EXPECT_FALSE(accessor.loadFromFile(path("nothing.pal"), palette));
    EXPECT_FALSE(accessor.lastError().isEmpty());
    ASSERT_TRUE(accessor.saveToFile(path("fine.pal"), palette));
    EXPECT_TRUE(accessor.lastError().isEmpty());
}

// ---- RGB 5-5-5 --------------------------------------------------------------

TEST_F(PaletteFilesTest, Rgb555WordConversion)
{
    // Red takes bits 0 to 4, green 5 to 9 and blue 10 to 14. The low three bits of a channel are
    // dropped: 8 becomes 1, so Rgb(8, 8, 8) gives 1 + 32 + 1024 = 0x0421, and 0xF8 already gives
    // the full 31.
    EXPECT_EQ(TRGB555PaletteFileAccessor::colorToWord(Rgb(255, 255, 255)), 0x7FFF);
    EXPECT_EQ(TRGB555PaletteFileAccessor::colorToWord(Rgb(8, 8, 8)), 0x0421);
    EXPECT_EQ(TRGB555PaletteFileAccessor::colorToWord(Rgb(0xF8, 0, 0)), 0x001F);
    EXPECT_EQ(TRGB555PaletteFileAccessor::colorToWord(Rgb(0, 0xF8, 0)), 0x03E0);
    EXPECT_EQ(TRGB555PaletteFileAccessor::colorToWord(Rgb(0, 0, 0xFF)), 0x7C00);

    // Reading scales a five-bit level by 255 / 31 and rounds down: 1 gives 8, 31 gives 255, and 16
    // gives 131 from 131.6. Repeating the high bits instead would give 132 for 16, so these rows
    // pin down the formula. 0xFFFF reads like 0x7FFF because the top bit carries no colour.
    const struct {
        uint16_t word;
        uint8_t red, green, blue;
    } reads[] = {
        {0x7FFF, 255, 255, 255}, {0xFFFF, 255, 255, 255}, {0x0421, 8, 8, 8},
        {0x0010, 131, 0, 0},     {0x0000, 0, 0, 0},       {0x001F | (16 << 5) | (1 << 10), 255, 131, 8},
    };
    for (const auto& r : reads) {
        SCOPED_TRACE(r.word);
        const TRGBTableEntry entry = TRGB555PaletteFileAccessor::wordToColor(r.word);
        EXPECT_EQ(entry.red, r.red);
        EXPECT_EQ(entry.green, r.green);
        EXPECT_EQ(entry.blue, r.blue);
    }
}

TEST_F(PaletteFilesTest, Rgb555FileIsLittleEndianWords)
{
    TRGB555PaletteFileAccessor accessor;
    TRGBTable8 palette{};
    palette[0] = Rgb(255, 255, 255);
    palette[1] = Rgb(8, 8, 8);
    ASSERT_TRUE(accessor.saveToFile(path("555.pal"), palette));
    const QByteArray bytes = readBytes(path("555.pal"));
    ASSERT_EQ(bytes.size(), 512);
    // The low byte comes first: 0x7FFF is stored as FF 7F and 0x0421 as 21 04. The explicit length
    // takes exactly the four bytes of the first two entries.
    EXPECT_EQ(bytes.left(4), QByteArray("\xFF\x7F\x21\x04", 4));

    // Bit 15 is ignored on reading.
    QByteArray raw(512, '\0');
    // The two bytes form 0x8421, which is 0x0421 with bit 15 set, so the entry must read as 8, 8,
    // 8.
    raw[0] = '\x21';
    raw[1] = '\x84';
    ASSERT_TRUE(writeBytes(path("in555.pal"), raw));
    ASSERT_TRUE(accessor.loadFromFile(path("in555.pal"), palette));
    EXPECT_EQ(palette[0].red, 8);
    EXPECT_EQ(palette[0].green, 8);
    EXPECT_EQ(palette[0].blue, 8);
}

// ---- RIFF -------------------------------------------------------------------

QByteArray RiffFile(uint16_t count, int entryBytes, const char* form = "PAL ")
{
    // Builds a 24-byte header and then entryBytes of data. The count field and the data length are
    // separate parameters, so a file can claim more or fewer entries than it holds. Both chunk
    // lengths stay zero, and the loads that succeed with such files show that the reader does not
    // rely on them.
    QByteArray bytes("RIFF", 4);
    bytes.append("\x00\x00\x00\x00", 4);
    bytes.append(form, 4);
    bytes.append("data", 4);
    bytes.append("\x00\x00\x00\x00", 4);
    bytes.append("\x00\x03", 2);
    bytes.append(char(count & 0xFF));
    bytes.append(char(count >> 8));
    // Four bytes make one entry, and its fields are n + 1, n + 51, n + 101 and n + 151 for entry
    // n, cut to eight bits. Entry 15 thus holds 16, 66, 116 and 166.
    for (int i = 0; i < entryBytes; ++i)
        bytes.append(char(i / 4 + 1 + (i % 4) * 50));
    return bytes;
}

TEST_F(PaletteFilesTest, RiffWritesFixedHeaderAndEntriesWithPadding)
{
    TMSPaletteFileAccessor accessor;
    const TRGBTable8 source = DistinctPalette();
    ASSERT_TRUE(accessor.saveToFile(path("ms.pal"), source));
    const QByteArray bytes = readBytes(path("ms.pal"));
    ASSERT_EQ(bytes.size(), 1048);
    // The lengths are little-endian: 0x0410 is 1040, the 1048-byte file less its first eight
    // bytes, and 0x0404 is 1028, the 1024 entry bytes plus the two words for version and count.
    // The last word, 0x0100, is the count of 256.
    EXPECT_EQ(bytes.left(24), QByteArray("RIFF\x10\x04\x00\x00PAL data\x04\x04\x00\x00\x00\x03\x00\x01", 24));
    // Entry 9 is 9, 246, 88 and 9 ^ 0x5A = 0x53. Unlike the plain format, this one stores the
    // padder, and the load below must bring it back.
    EXPECT_EQ(bytes.mid(24 + 4 * 9, 4), QByteArray("\x09\xF6\x58\x53", 4));

    TRGBTable8 loaded{};
    ASSERT_TRUE(accessor.loadFromFile(path("ms.pal"), loaded));
    EXPECT_EQ(loaded[9].padder, 0x53);
}

TEST_F(PaletteFilesTest, RiffReadsStatedCountAndLeavesTheRestBlack)
{
    TMSPaletteFileAccessor accessor;
    ASSERT_TRUE(writeBytes(path("16.pal"), RiffFile(16, 64)));
    TRGBTable8 palette = FilledPalette(9, 9, 9);
    ASSERT_TRUE(accessor.loadFromFile(path("16.pal"), palette));
    EXPECT_EQ(palette[15].red, 16);
    EXPECT_EQ(palette[15].green, 66);
    EXPECT_EQ(palette[15].blue, 116);
    EXPECT_EQ(palette[15].padder, 166);
    // The table was filled with 9 before the load, so zeros here show that the reader cleared the
    // entries beyond the stated 16. The sum is taken as int and cannot wrap, so it is zero only if
    // all four fields are.
    for (size_t i = 16; i < 256; ++i) {
        EXPECT_EQ(palette[i].red + palette[i].green + palette[i].blue + palette[i].padder, 0) << i;
    }
}

TEST_F(PaletteFilesTest, RiffCountAboveTableSizeReadsOnly256Entries)
{
    TMSPaletteFileAccessor accessor;
    // The header claims 65535 entries and the file holds 300, both more than the table can take,
    // so the reader must limit the count to 256. Entry 254 is checked because its red is 255; in
    // entry 255 the pattern wraps to 0.
    ASSERT_TRUE(writeBytes(path("big.pal"), RiffFile(0xFFFF, 4 * 300)));
    TRGBTable8 palette{};
    ASSERT_TRUE(accessor.loadFromFile(path("big.pal"), palette));
    EXPECT_EQ(palette[254].red, 255);
}

TEST_F(PaletteFilesTest, RiffMalformedFilesLeaveThePaletteAlone)
{
    struct Case {
        QByteArray bytes;
        const char* key;
    };
    // A wrong or cut-off signature gives 003C, while running out of data after it gives 003B.
    // Twenty bytes end before the version and count fields, and 1000 data bytes hold only 250 of
    // the 256 entries stated.
    const Case cases[] = {
        {RiffFile(256, 1024, "AVI "), "STRING_CONST.003C"},
        {QByteArray("RIFF", 4), "STRING_CONST.003C"},
        {QByteArray(), "STRING_CONST.003C"},
        {RiffFile(256, 1024).left(20), "STRING_CONST.003B"},
        {RiffFile(256, 1000), "STRING_CONST.003B"},
    };
    TMSPaletteFileAccessor accessor;
    const TRGBTable8 before = DistinctPalette();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString fileName = path(QStringLiteral("riff%1.pal").arg(n++));
        ASSERT_TRUE(writeBytes(fileName, c.bytes));
        TRGBTable8 palette = before;
        EXPECT_FALSE(accessor.loadFromFile(fileName, palette));
        EXPECT_EQ(accessor.lastError(), message(c.key, fileName));
        ExpectSameRgb(palette, before);
    }
}

// ---- GIMP -------------------------------------------------------------------

// Laid out the way GIMP saves a palette.
const char GimpStyleFile[] = "GIMP Palette\n"
                             "Name: Sunset Colours\n"
                             "Columns: 16\n"
                             "#\n"
                             "# exported for testing\n"
                             "255   0   0\tRed\n"
                             "  0 128  64\tDark sea green\n"
                             " 12  34  56\tUntitled\n";

TEST_F(PaletteFilesTest, GimpReadsFilesAsGimpWritesThem)
{
    TGimpPaletteFileAccessor accessor;
    for (const char* lineBreak : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        QByteArray text(GimpStyleFile);
        text.replace("\n", lineBreak);
        ASSERT_TRUE(writeBytes(path("gimp.gpl"), text));
        // The file has three entry lines, so the other 253 entries must change from 7 to black.
        // The name, columns and comment lines must not use up an entry.
        TRGBTable8 palette = FilledPalette(7, 7, 7);
        ASSERT_TRUE(accessor.loadFromFile(path("gimp.gpl"), palette)) << accessor.lastError().toStdString();
        TRGBTable8 expected{};
        expected[0] = Rgb(255, 0, 0);
        expected[1] = Rgb(0, 128, 64);
        expected[2] = Rgb(12, 34, 56);
        ExpectSameRgb(palette, expected);
    }
}

TEST_F(PaletteFilesTest, GimpEntryLineParsing)
{
    // A line is skipped if it has fewer than three fields or its first field is not a plain
    // number; a bad or empty later field counts as 0. Runs of spaces act as one separator, but two
    // tabs enclose an empty field, so "1\t\t2" gives 1, 0, 2. Values are cut to eight bits: 300 -
    // 256 = 44.
    const struct {
        const char* line;
        int red, green, blue; // -1: the line fills no entry
    } cases[] = {
        {"  10   20 30  light blue", 10, 20, 30},
        {"300 0 0", 44, 0, 0},
        {"#10 20 30", -1, 0, 0},
        {"# 10 20 30", -1, 0, 0},
        {"10 20", -1, 0, 0},
        {"-1 20 30", -1, 0, 0},
        {"x 20 30", -1, 0, 0},
        {"1 x 30", 1, 0, 30},
        {"\t5\t6\t7\t", 5, 6, 7},
        {"1\t\t2", 1, 0, 2},
        {"", -1, 0, 0},
    };
    TGimpPaletteFileAccessor accessor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The "9 9 9" line shows where the tested line went. It lands in entry 0 if that line was
        // skipped and in entry 1 if it filled an entry.
        ASSERT_TRUE(writeBytes(path("line.gpl"), QByteArray("GIMP Palette\n") + c.line + "\n9 9 9\n"));
        TRGBTable8 palette{};
        ASSERT_TRUE(accessor.loadFromFile(path("line.gpl"), palette));
        if (c.red < 0) {
            EXPECT_EQ(palette[0].red, 9);
        } else {
            EXPECT_EQ(palette[0].red, c.red);
            EXPECT_EQ(palette[0].green, c.green);
            EXPECT_EQ(palette[0].blue, c.blue);
            EXPECT_EQ(palette[1].red, 9);
        }
    }
}

TEST_F(PaletteFilesTest, GimpStopsAfter256Entries)
{
    // There are 44 more entry lines than the table has room for. The load must still succeed, with
    // entry 255 taken from the 256th line.
    QByteArray text("GIMP Palette\n");
    for (int i = 0; i < 300; ++i)
        text += QByteArray::number(i % 256) + " 1 2\n";
    ASSERT_TRUE(writeBytes(path("long.gpl"), text));
    TGimpPaletteFileAccessor accessor;
    TRGBTable8 palette{};
    ASSERT_TRUE(accessor.loadFromFile(path("long.gpl"), palette));
    EXPECT_EQ(palette[255].red, 255);
}

TEST_F(PaletteFilesTest, TextReadersRefuseFilesWithoutPaletteData)
{
    struct Case {
        std::shared_ptr<TPaletteFileAccessor> accessor;
        QByteArray text;
    };
    // The signature must match in case as well. A bare GIMP header is refused, though a header
    // with a Name line and no entries must load as black in TextWritersDropTheTrailingBlackRun.
    // Likewise a JASC count of 1 without entries is refused, while a count of 0 is accepted. The
    // binary row needs its explicit length because it starts with a NUL byte.
    const Case cases[] = {
        {std::make_shared<TGimpPaletteFileAccessor>(), "GIMP Palette\n"},
        {std::make_shared<TGimpPaletteFileAccessor>(), ""},
        {std::make_shared<TGimpPaletteFileAccessor>(), "GIMP palette\n1 2 3\n"},
        {std::make_shared<TGimpPaletteFileAccessor>(), "JASC-PAL\n0100\n1\n1 2 3\n"},
        {std::make_shared<TGimpPaletteFileAccessor>(), QByteArray("\x00\xFF\xFE\x01garbage", 11)},
        {std::make_shared<TJascPaletteFileAccessor>(), "JASC-PAL\r\n0100\r\n1\r\n"},
        {std::make_shared<TJascPaletteFileAccessor>(), "JASC-PAL\n0100\n"},
        {std::make_shared<TJascPaletteFileAccessor>(), "GIMP Palette\n0100\n1\n1 2 3\n"},
        {std::make_shared<TJascPaletteFileAccessor>(), ""},
    };
    const TRGBTable8 before = DistinctPalette();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        const QString fileName = path(QStringLiteral("nodata%1.txt").arg(n++));
        ASSERT_TRUE(writeBytes(fileName, c.text));
        TRGBTable8 palette = before;
        EXPECT_FALSE(c.accessor->loadFromFile(fileName, palette));
        EXPECT_EQ(c.accessor->lastError(), message("STRING_CONST.noPaletteData", fileName));
        ExpectSameRgb(palette, before);
    }
}

TEST_F(PaletteFilesTest, TextFormatsReportFilesThatCannotBeOpened)
{
    TGimpPaletteFileAccessor gimp;
    TJascPaletteFileAccessor jasc;
    const TRGBTable8 before = DistinctPalette();
    for (TPaletteFileAccessor* accessor : {static_cast<TPaletteFileAccessor*>(&gimp),
                                           static_cast<TPaletteFileAccessor*>(&jasc)}) {
        SCOPED_TRACE(accessor->getFileTypeId().toStdString());
        TRGBTable8 palette = before;
        EXPECT_FALSE(accessor->loadFromFile(path("absent.pal"), palette));
        EXPECT_FALSE(accessor->lastError().isEmpty());
        // The check asks only that the message names the file, not for its exact wording as the
        // binary formats' tests do.
        EXPECT_TRUE(accessor->lastError().contains(path("absent.pal")));
        ExpectSameRgb(palette, before);

        EXPECT_FALSE(accessor->saveToFile(path("no/such/folder.pal"), before));
        EXPECT_FALSE(accessor->lastError().isEmpty());
    }
}

TEST_F(PaletteFilesTest, GimpWritesHeaderNameAndHexColumns)
{
    TRGBTable8 palette{};
    palette[0] = Rgb(255, 128, 0);
    palette[1] = Rgb(0, 10, 200);
    TGimpPaletteFileAccessor accessor;
    ASSERT_TRUE(accessor.saveToFile(path("warm.tones.gpl"), palette));
    // The name is the file name without its last extension only, so "warm.tones.gpl" gives
    // "warm.tones". The fourth column repeats the colour in upper-case hex, and the 254 black
    // entries after the second are not written.
    EXPECT_EQ(readBytes(path("warm.tones.gpl")), QByteArray("GIMP Palette\r\n"
                                                           "Name: warm.tones\r\n"
                                                           "255\t128\t0\t#FF8000\r\n"
                                                           "0\t10\t200\t#000AC8\r\n"));
}

TEST_F(PaletteFilesTest, TextWritersDropTheTrailingBlackRun)
{
    const auto lineCount = [](const QByteArray& text) { return text.count("\r\n"); };
    struct Case {
        const char* name;
        TRGBTable8 palette;
        int entries;
    };
    // Red starts at 1, so none of the sixteen entries is black and the dropped run begins exactly
    // at entry 16.
    TRGBTable8 sixteen{};
    for (int i = 0; i < 16; ++i)
        sixteen[size_t(i)] = Rgb(uint8_t(i + 1), 0, 0);
    // Entry 249 is the last one with colour and is followed by six black ones, so 250 entries are
    // kept.
    TRGBTable8 red249{};
    for (int i = 0; i < 250; ++i)
        red249[size_t(i)] = Rgb(uint8_t(i), 5, 5);
    red249[249] = Rgb(255, 0, 0);
    // A single black entry at the end is still written: entry 254 is the last with colour, yet the
    // expected count is 256 and not 255.
    TRGBTable8 last = FilledPalette(3, 3, 3);
    last[255] = Rgb(0, 0, 0);
    TRGBTable8 black{};
    for (auto& entry : black)
        entry.padder = 77; // padding is not compared
    black[255].padder = 1;
    const Case cases[] = {
        {"sixteen", sixteen, 16},
        {"red249", red249, 250},
        {"only 255 differs", last, 256},
        {"all black", black, 0},
    };
    TGimpPaletteFileAccessor gimp;
    TJascPaletteFileAccessor jasc;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetTextPaletteEntryCount(c.palette), c.entries);
        ASSERT_TRUE(gimp.saveToFile(path("count.gpl"), c.palette));
        // The GIMP file has two lines before its entries, the signature and the name. The JASC
        // file below has three: signature, version and count.
        EXPECT_EQ(lineCount(readBytes(path("count.gpl"))), 2 + c.entries);
        ASSERT_TRUE(jasc.saveToFile(path("count.pal"), c.palette));
        const QByteArray jascText = readBytes(path("count.pal"));
        EXPECT_EQ(lineCount(jascText), 3 + c.entries);
        EXPECT_TRUE(jascText.startsWith("JASC-PAL\r\n0100\r\n" + QByteArray::number(c.entries) + "\r\n"));
        // Reading fills the dropped entries back with black, also when no
        // entry line was written at all.
        TRGBTable8 loaded = FilledPalette(50, 50, 50);
        ASSERT_TRUE(jasc.loadFromFile(path("count.pal"), loaded)) << jasc.lastError().toStdString();
        ExpectSameRgb(loaded, c.palette);
        loaded = FilledPalette(50, 50, 50);
        ASSERT_TRUE(gimp.loadFromFile(path("count.gpl"), loaded)) << gimp.lastError().toStdString();
        ExpectSameRgb(loaded, c.palette);
    }
}

// Another program reads the GIMP files we write.
TEST_F(PaletteFilesTest, PillowReadsOurGimpPalette)
{
    // Only /usr/bin is searched, not the PATH. An empty result skips the test, as Python is
    // optional on the machine running it.
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    if (python.isEmpty())
        GTEST_SKIP() << "python3 is not installed";
    QProcess probe;
    // Tries the import in a process of its own, so that a missing module skips the test instead of
    // failing it later. The wait is limited to 30 seconds and also returns false if the process
    // could not start.
    probe.start(python, {"-c", "import PIL.GimpPaletteFile"});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0)
        GTEST_SKIP() << "Pillow is not installed";

    TRGBTable8 palette{};
    // Blue runs from 1 to 16, so no entry is black and all sixteen reach the file.
    for (int i = 0; i < 16; ++i)
        palette[size_t(i)] = Rgb(uint8_t(200 - i), uint8_t(i * 16), uint8_t(i + 1));
    TGimpPaletteFileAccessor accessor;
    ASSERT_TRUE(accessor.saveToFile(path("pillow.gpl"), palette));

    QProcess process;
    process.start(python, {"-c",
                           "import sys\n"
                           "from PIL.GimpPaletteFile import GimpPaletteFile\n"
                           "with open(sys.argv[1], 'rb') as f:\n"
                           "    data, mode = GimpPaletteFile(f).getpalette()\n"
                           "print(' '.join(str(b) for b in data))\n",
                           path("pillow.gpl")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QStringList values = QString::fromLatin1(process.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
    QString pillowColours;
    // Regroups the flat list of numbers into "r,g,b;" items, the same form as built below. The
    // bound i + 2 ignores an incomplete triple at the end, and trimming removes the line break
    // that print leaves on the last number.
    for (qsizetype i = 0; i + 2 < values.size(); i += 3)
        pillowColours += values[i] + u',' + values[i + 1].trimmed() + u',' + values[i + 2].trimmed() + u';';
    QString ours;
    for (int i = 0; i < 16; ++i)
        ours += QStringLiteral("%1,%2,%3;").arg(palette[size_t(i)].red).arg(palette[size_t(i)].green).arg(palette[size_t(i)].blue);
    // Pillow versions differ in where the entries start; their order is the same.
    EXPECT_TRUE(pillowColours.contains(ours)) << pillowColours.toStdString();
}

// ---- JASC -------------------------------------------------------------------

TEST_F(PaletteFilesTest, JascReadsEveryLineBreakStyle)
{
    TJascPaletteFileAccessor accessor;
    for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(lineBreak));
        // The stated count of 99 is far above the number of entry lines, and the load must still
        // succeed, so the count is no promise about the content. The remaining entries turn from 5
        // to black.
        QByteArray text("JASC-PAL\n0100\n99\n1 2 3\n40 50 60\n 7 8 9\n#1 1 1\n");
        text.replace("\n", lineBreak);
        ASSERT_TRUE(writeBytes(path("jasc.pal"), text));
        TRGBTable8 palette = FilledPalette(5, 5, 5);
        ASSERT_TRUE(accessor.loadFromFile(path("jasc.pal"), palette));
        TRGBTable8 expected{};
        expected[0] = Rgb(1, 2, 3);
        expected[1] = Rgb(40, 50, 60);
        // A line with a leading space starts with an empty item and is
        // skipped; "#1" is not an integer.
        ExpectSameRgb(palette, expected);
    }
}

TEST_F(PaletteFilesTest, JascWritesHeaderCountAndEntries)
{
    TRGBTable8 palette{};
    palette[0] = Rgb(255, 128, 0);
    palette[1] = Rgb(1, 2, 3);
    TJascPaletteFileAccessor accessor;
    ASSERT_TRUE(accessor.saveToFile(path("out.pal"), palette));
    // The third line is the number of entries written, 2 here, not the table size of 256. Entry
    // lines have the same tab-separated form with a hex column as in the GIMP file.
    EXPECT_EQ(readBytes(path("out.pal")), QByteArray("JASC-PAL\r\n0100\r\n2\r\n"
                                                     "255\t128\t0\t#FF8000\r\n"
                                                     "1\t2\t3\t#010203\r\n"));
}

} // namespace
