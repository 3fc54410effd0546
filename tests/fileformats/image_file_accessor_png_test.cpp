/*
 * Checks the indexed and the true colour PNG accessors, which do their work through a library
 * loaded from a folder given to the constructor. Most tests write a small frame, look at the raw
 * file bytes or ask pngcheck or Pillow, and read the file back through read(). Transparency takes
 * several forms here: a transparent palette index, an alpha side file next to the picture, and
 * alpha stored in the file itself. The last tests deal with files that cannot be opened, read or
 * written, where both the message and the state of the user's file count.
 */
#include "fileformats/image_file_accessor_png.h"

#include <gtest/gtest.h>

#include "format_test_support.h"
#include "core/file_utils.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "platform/pngio_binding.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"
#include "support/special_files.h"

#include <cerrno>
#include <functional>
#include <cstring>

using namespace formats_test;

namespace {

class PngTest : public FormatTest
{
protected:
    // Follows the order the accessor needs: reset, file name, getFileInfo, then loadImage into
    // frames already given the announced size. A null alpha asks for the colours alone. The first
    // error text is returned, and an empty string means that the picture was read.
    QString read(TImageFileAccessorPng& accessor, const QString& file, TFrame& frame, TFrame* alpha = nullptr)
    {
        accessor.reset();
        accessor.setFilename(file);
        QString error = accessor.getFileInfo();
        if (!error.isEmpty())
            return error;
        // Damaged headers may announce sizes up to the frame limit; the
        // damage loops need not allocate them.
        if (int64_t{accessor.getWidth()} * accessor.getHeight() > 4000000)
            return QStringLiteral("too large for the test");
        frame.resize(accessor.getWidth(), accessor.getHeight());
        if (alpha != nullptr)
            alpha->resize(accessor.getWidth(), accessor.getHeight());
        return accessor.loadImage(&frame, alpha);
    }

    // The folder is a build-time macro, so these two find the library at once. The indexed writer
    // is png; png24 writes true colour.
    TImageFileAccessorPng png{QStringLiteral(TESSARY_PNGIO_DIR)};
    TImageFileAccessorPng24 png24{QStringLiteral(TESSARY_PNGIO_DIR)};
};

TEST_F(PngTest, AMissingLibraryIsReportedAndBindingIsRetried)
{
    const QString folder = path(QStringLiteral("lib"));
    QDir().mkpath(folder);
    // The folder is still empty, so the library cannot be found when this accessor first needs it.
    TImageFileAccessorPng late(folder);
    auto frame = TestFrame(3, 3, 1, 4);
    late.setFilename(path(QStringLiteral("a.png")));
    EXPECT_EQ(late.writeImage(frame.get(), nullptr, QString()), GetText(QStringLiteral("STRING_CONST.002C")));
    // No picture has been written yet, but the missing library is what gets reported.
    EXPECT_EQ(late.getFileInfo(), GetText(QStringLiteral("STRING_CONST.002C")));

    // The same accessor must work once the library appears. A remembered failure would make the
    // next write fail as well.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARY_PNGIO_DIR "/") + TPngioLibrary::libraryFileName(),
                            folder + QStringLiteral("/") + TPngioLibrary::libraryFileName()));
    EXPECT_EQ(late.writeImage(frame.get(), nullptr, QString()), QString());
    TFrame back;
    ASSERT_EQ(read(late, path(QStringLiteral("a.png")), back), QString());
    EXPECT_TRUE(SameColors(*frame, back));
}

TEST_F(PngTest, IndexedRoundTripWithSideAlphaAndMinimisedDepth)
{
    struct Case
    {
        int32_t highest;
        int32_t depth;
    };
    // The highest index decides the depth. Index 3 would fit in 2 bits, but the writer goes no
    // lower than 4; 15 is the last index that fits 4 bits, and 200 needs 8.
    for (const Case c : {Case{3, 4}, Case{15, 4}, Case{200, 8}}) {
        SCOPED_TRACE(c.highest);
        auto color = TestFrame(11, 5, uint32_t(c.highest), c.highest);
        // Makes sure that the highest index occurs at least once, since the depth depends on it.
        color->setPixel(1, 1, uint8_t(c.highest));
        auto alpha = TestFrame(11, 5, 3, 256);
        // With a gray palette the index equals the gray level, so a pixel's index can later be
        // compared with a red value.
        alpha->setGrayPalette(8);
        const QString file = path(QStringLiteral("walk.png"));
        // The options are set after reset(), so that a write does not depend on what the previous
        // round left in the accessor.
        png.reset();
        png.setMinimizeColorDepth(true);
        png.setTransparentColor(1);
        png.setFilename(file);
        ASSERT_EQ(png.writeImage(color.get(), alpha.get(), QString()), QString());
        // Byte 24 is the bit depth: it follows the 8-byte signature, the chunk's length and name,
        // and the width and height, 4 bytes each.
        EXPECT_EQ(uint8_t(ReadAll(file)[24]), c.depth);
        // The alpha side file is always 8 bits and has no transparent index.
        const QByteArray side = ReadAll(path(QStringLiteral("walk.alpha.png")));
        EXPECT_EQ(uint8_t(side[24]), 8);
        EXPECT_FALSE(side.contains("tRNS"));
        EXPECT_TRUE(ReadAll(file).contains("tRNS"));

        TFrame colorBack, alphaBack;
        ASSERT_EQ(read(png, file, colorBack, &alphaBack), QString());
        EXPECT_TRUE(SameColors(*color, colorBack));
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 11; ++x)
                ASSERT_EQ(alphaBack.getRgbTableEntry(alphaBack.getPixel(x, y)).red, alpha->getPixel(x, y));
    }
}

// An alpha side file that cannot be read, or is of another size, is left
// aside: the picture reads as if there were none, and the notice names the
// side file and why. A fitting one is read as before.
TEST_F(PngTest, AnAlphaSideFileThatDoesNotFitIsLeftAsideAndTold)
{
    auto color = TestFrame(32, 24, 5, 6);
    const QString file = path(QStringLiteral("keep.png"));
    const QString side = path(QStringLiteral("keep.alpha.png"));
    png.reset();
    png.setFilename(file);
    // Written without an alpha frame, so the side file tested below is the one each case puts
    // there.
    ASSERT_EQ(png.writeImage(color.get(), nullptr, QString()), QString());
    // Writes the alpha as a picture of its own under another name and then moves it into place.
    // The old side file has to go first, because QFile::rename does not replace an existing file.
    const auto writeAlpha = [&](int32_t width, int32_t height) {
        auto alpha = TestFrame(width, height, 7, 256);
        alpha->setGrayPalette(8);
        png.reset();
        png.setFilename(path(QStringLiteral("side.png")));
        ASSERT_EQ(png.writeImage(alpha.get(), nullptr, QString()), QString());
        QFile::remove(side);
        ASSERT_TRUE(QFile::rename(path(QStringLiteral("side.png")), side));
    };
    // An empty notice marks the side file that fits, and the expectations below turn on that. Each
    // make() replaces what the case before it left, so the fitting file comes after the text that
    // was no picture.
    const struct
    {
        const char* name;
        std::function<void()> make;
        QString notice;
    } cases[] = {
        {"another size", [&] { writeAlpha(8, 8); },
         "The Alpha Transparency file " + side
             + " is 8 x 8 Pixels and keep.png beside it is 32 x 24: it is left aside, and the Image opens without it."},
        {"no picture", [&] { ASSERT_TRUE(WriteAll(side, "not a picture")); },
         "The Alpha Transparency file " + side
             + " beside keep.png cannot be read: it is left aside, and the Image opens without it.\r\n"
               "Not a PNG file [" + side + "]"},
        {"fitting", [&] { writeAlpha(32, 24); }, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        png.reset();
        png.setFilename(file);
        // A side file that is left aside is no error: getFileInfo succeeds, and the reason is
        // found in sideFileNotices().
        ASSERT_EQ(png.getFileInfo(), QString());
        EXPECT_EQ(png.getWidth(), 32);
        EXPECT_EQ(png.getHeight(), 24);
        EXPECT_EQ(png.isAlphaEnabled(), c.notice.isEmpty());
        EXPECT_EQ(png.alphaSideFileLeftAside(), !c.notice.isEmpty());
        // The notices are joined, so an unexpected second one would fail the comparison too.
        EXPECT_EQ(png.sideFileNotices().join(u'|').toStdString(), c.notice.toStdString());
        TFrame colorBack;
        TFrame alphaBack;
        colorBack.resize(32, 24);
        alphaBack.resize(32, 24);
        ASSERT_EQ(png.loadImage(&colorBack, &alphaBack), QString());
        EXPECT_TRUE(SameColors(*color, colorBack));
        // Without its side file the picture is opaque.
        if (!c.notice.isEmpty()) {
            // The far corner of the plane must hold full opacity, read through the palette and not
            // as an index.
            EXPECT_EQ(alphaBack.getRgbTableEntry(alphaBack.getPixel(31, 23)).red, 255);
        }
        // Left aside does not mean deleted: the user's side file stays on disk.
        EXPECT_TRUE(QFileInfo::exists(side));
    }
}

TEST_F(PngTest, TrueColorWritesTheTransparentColorAsZeroAlpha)
{
    auto color = TestFrame(6, 4, 7, 8);
    // Guarantees at least one pixel of the transparent index, at a known place.
    color->setPixel(0, 0, 5);
    const QString file = path(QStringLiteral("t.png"));
    png24.reset();
    png24.setTransparentColor(5);
    png24.setFilename(file);
    ASSERT_EQ(png24.writeImage(color.get(), nullptr, QString()), QString());

    // Read into planes without alpha plane: true colour is quantised back.
    TFrame back, alphaBack;
    ASSERT_EQ(read(png24, file, back, &alphaBack), QString());
    // More than 8 bits shows that the file holds true colour, although the source frame was
    // indexed.
    EXPECT_GT(png24.getColorBitDepth(), 8);
    EXPECT_TRUE(png24.isAlphaEnabled());
    EXPECT_EQ(alphaBack.getPixel(0, 0), 0);
    // Equal counts show that no other pixel lost its opacity; the corner check above could not
    // tell.
    int32_t transparent = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            transparent += color->getPixel(x, y) == 5 ? 1 : 0;
    int32_t zero = 0;
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x)
            zero += alphaBack.getPixel(x, y) == 0 ? 1 : 0;
    EXPECT_EQ(zero, transparent);
}

TEST_F(PngTest, PngcheckAndPillowConfirmPaletteTransparencyAndDepth)
{
    const QString pngcheck = Tool(QStringLiteral("pngcheck"));
    REQUIRE_TOOL(pngcheck);
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    // Twelve colours need 4 bits, the depth pngcheck must name.
    auto color = TestFrame(9, 7, 2, 12);
    const QString file = path(QStringLiteral("p.png"));
    png.reset();
    png.setMinimizeColorDepth(true);
    png.setTransparentColor(3);
    png.setFilename(file);
    ASSERT_EQ(png.writeImage(color.get(), nullptr, QString()), QString());
    QByteArray out;
    ASSERT_TRUE(RunProgram(pngcheck, {QStringLiteral("-v"), file}, &out)) << out.constData();
    EXPECT_TRUE(out.contains("4-bit palette")) << out.constData();
    EXPECT_TRUE(out.contains("tRNS")) << out.constData();
    // Pillow gives the transparency as a number when a single entry is clear, and as bytes
    // otherwise; the script turns both into an index. Palette values 9, 10 and 11 are the colour
    // of entry 3, as 3 x 3 = 9.
    ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                    QStringLiteral("import sys;from PIL import Image;im=Image.open(sys.argv[1]);"
                                                   "p=im.getpalette();t=im.info['transparency'];"
                                                   "print(im.mode, t if isinstance(t,int) else t.index(0), p[9], p[10], p[11])"),
                                    file},
                           &out));
    const TRGBTableEntry e = color->getRgbTableEntry(3);
    EXPECT_EQ(out.trimmed(), QStringLiteral("P 3 %1 %2 %3").arg(e.red).arg(e.green).arg(e.blue).toUtf8());
}

TEST_F(PngTest, PartlyTransparentPaletteEntriesComeInAsAnAlphaPlane)
{
    const QString python = PythonWithPillow();
    REQUIRE_TOOL(python);
    struct Case
    {
        const char* name;
        QByteArray opacities; // of the four palette entries
        bool alphaPlane;
    };
    // One fully clear entry among opaque ones can be kept as a transparent index. Partial opacity,
    // or a second clear entry, cannot be expressed that way and calls for an alpha plane.
    const Case cases[] = {
        {"levels 0, 85, 170, 255", QByteArray::fromHex("0055aaff"), true},
        {"two transparent entries", QByteArray::fromHex("0000ffff"), true},
        {"one transparent entry", QByteArray::fromHex("ff00ffff"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A 2-bit palette file made by Pillow, and the pixels Pillow reads from it.
        const QString file = path(QStringLiteral("levels.png"));
        QByteArray rgba;
        // The script saves the palette file and then writes its own RGBA decoding to standard
        // output, which serves as the reference.
        ASSERT_TRUE(RunProgram(python, {QStringLiteral("-c"),
                                        QStringLiteral("import sys; from PIL import Image\n"
                                                       "im = Image.new('P', (8, 4))\n"
                                                       "im.putpalette([200,10,10, 10,200,10, 10,10,200, 250,250,0])\n"
                                                       "im.putdata([(x * 3 + y) % 4 for y in range(4) for x in range(8)])\n"
                                                       "im.save(sys.argv[1], transparency=bytes.fromhex(sys.argv[2]), bits=2)\n"
                                                       "sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())"),
                                        file, QString::fromLatin1(c.opacities.toHex())},
                               &rgba));
        ASSERT_EQ(rgba.size(), 8 * 4 * 4);
        png.reset();
        png.setFilename(file);
        ASSERT_EQ(png.getFileInfo(), QString());
        EXPECT_EQ(png.isAlphaEnabled(), c.alphaPlane);
        // The first clear entry is reported even when there is an alpha plane: 0, 0 and 1 for the
        // three cases.
        EXPECT_EQ(png.transparentColor(), c.opacities.indexOf('\0'));
        TFrame color, alpha;
        ASSERT_EQ(read(png, file, color, &alpha), QString());
        // The reference holds four bytes per pixel, row after row, so pixel i lies at column i % 8
        // of row i / 8.
        for (int32_t i = 0; i < 8 * 4; ++i) {
            const int32_t x = i % 8, y = i / 8;
            const auto* pixel = reinterpret_cast<const uint8_t*>(rgba.constData()) + i * 4;
            EXPECT_EQ(RgbAt(color, x, y), uint32_t(pixel[0] << 16 | pixel[1] << 8 | pixel[2])) << i;
            if (c.alphaPlane) {
                EXPECT_EQ(alpha.getRgbTableEntry(alpha.getPixel(x, y)).red, pixel[3]) << i;
            } else {
                // Without a plane, the transparent index must occur exactly where Pillow sees zero
                // opacity.
                EXPECT_EQ(color.getPixel(x, y) == png.transparentColor(), pixel[3] == 0) << i;
            }
        }
    }
}

TEST_F(PngTest, EveryTruncationAndByteFlipEndsInATextOrARead)
{
    auto color = TestFrame(7, 5, 4, 30);
    const QString file = path(QStringLiteral("good.png"));
    png.reset();
    png.setFilename(file);
    ASSERT_EQ(png.writeImage(color.get(), nullptr, QString()), QString());
    // The good bytes are read before the first call, so the damaged copies can overwrite the same
    // file.
    ForEveryDamage(ReadAll(file), 21, 300, [&](const QByteArray& bytes) {
        WriteAll(file, bytes);
        TFrame back, alpha;
        (void)read(png, file, back, &alpha);
    });
}

// A file the codec cannot read is named with the reason: what cannot be
// opened (a pipe, a folder, a missing file) in the program's own words and
// at once, a damaged or cut file in the codec's.
TEST_F(PngTest, AFileThatCannotBeReadIsNamedWithTheReason)
{
    auto color = TestFrame(40, 30, 4, 30);
    const QString good = path(QStringLiteral("good.png"));
    png.reset();
    png.setFilename(good);
    ASSERT_EQ(png.writeImage(color.get(), nullptr, QString()), QString());
    const QByteArray whole = ReadAll(good);
    const QString cut = path(QStringLiteral("cut.png"));
    // The closing IEND chunk takes 12 of these 20 bytes, so the cut reaches 8 bytes into the chunk
    // before it.
    WriteAll(cut, whole.left(whole.size() - 20));
    const QString header = path(QStringLiteral("header.png"));
    // Twelve bytes hold the 8-byte signature and the length of the first chunk, so the file passes
    // as a PNG but has no header.
    WriteAll(header, whole.left(12));
    // Opening a pipe for reading normally waits for a writer. None comes here, so an accessor that
    // simply opened it would hang the test.
    ASSERT_TRUE(special_files::MakeNamedPipe(path(QStringLiteral("pipe.png"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("folder.png"))));
    const QString cannotOpen = QStringLiteral("Unable to open PNG file");
    const struct
    {
        QString file;
        QString text;
        QString reason;
    } cases[] = {
        {path(QStringLiteral("pipe.png")), cannotOpen, QStringLiteral("It is a named Pipe, not a File.")},
        {path(QStringLiteral("folder.png")), cannotOpen, QStringLiteral("It is a Folder, not a File.")},
        {path(QStringLiteral("missing.png")), cannotOpen, QString::fromLocal8Bit(std::strerror(ENOENT))},
        {header, QStringLiteral("Unexpected end of PNG file"), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        png.reset();
        png.setFilename(c.file);
        // These files fail in getFileInfo already, before a frame is needed.
        EXPECT_EQ(png.getFileInfo(), FileErrorText(c.text, c.file, c.reason));
    }
    // Cut in its pixel data, the file is refused as it is read.
    TFrame back;
    const QString error = read(png, cut, back);
    // Only the file name at the end is compared, as the words before it are the codec's own.
    EXPECT_TRUE(error.endsWith(QStringLiteral(" [") + cut + u']')) << error.toStdString();
}

// The PNG writers refuse a file the user may not write before a byte is
// written, as the BMP writer does, each in its own words with the system's
// reason; a write the system cuts short says why. The user's file is kept.
TEST_F(PngTest, ARefusedOrCutShortSaveKeepsTheFileAndSaysWhy)
{
    auto frame = TestFrame(72, 64, 2, 256);
    const QString unchanged = GetText(QStringLiteral("STRING_CONST.general.error.fileOnDiskUnchanged"));
    TImageFileAccessorBmp bmp;
    // The three writers share one routine, and only the first words of the message differ.
    const struct
    {
        const char* name;
        TImageFileAccessor* writer;
        QString head;
    } writers[] = {
        {"ro.png", &png, QStringLiteral("Unable to create PNG file")},
        {"ro24.png", &png24, QStringLiteral("Unable to create PNG file")},
        {"ro.bmp", &bmp, GetText(QStringLiteral("STRING_CONST.001A"))},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        const QString file = path(QString::fromLatin1(w.name));
        // The content is no picture, so any write to the file would change it visibly.
        WriteAll(file, "the user's own");
        {
            // The guard is confined to this block, so the file is read-only just for the refused
            // write.
            const TReadOnlyFile readOnly(file);
            w.writer->reset();
            w.writer->setFilename(file);
            EXPECT_EQ(w.writer->writeImage(frame.get(), nullptr, QString()),
                      FileErrorText(w.head, file, QString::fromLocal8Bit(std::strerror(EACCES))) + QStringLiteral("\r\n")
                          + unchanged);
        }
        EXPECT_EQ(ReadAll(file), QByteArray("the user's own"));
    }
    // The three files are the user's own. A temporary file left by a refused write would raise the
    // count.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // A file size limit cuts the codec's write short as a full disk does.
    for (TImageFileAccessorPng* writer : {&png, static_cast<TImageFileAccessorPng*>(&png24)}) {
        const QString file = path(QStringLiteral("ro.png"));
        const QString expected = FileErrorText(QStringLiteral("Error writing PNG file"), file,
                                               QString::fromLocal8Bit(std::strerror(EFBIG)))
                                 + QStringLiteral("\r\n") + unchanged;
        // The limit of 100 bytes lets the write start but not finish. The callback compares the
        // text itself and hands back a number: ReportedError for the expected message, 2 for
        // anything else.
        const int outcome = file_size_limit::RunWithFileSizeLimit(100, [&] {
            writer->reset();
            writer->setFilename(file);
            return writer->writeImage(frame.get(), nullptr, QString()) == expected ? file_size_limit::ReportedError
                                                                                   : 2;
        });
        EXPECT_EQ(outcome, file_size_limit::ReportedError);
        // Both writers aim at a file that already holds the user's text, and a write that breaks
        // off must not have touched it.
        EXPECT_EQ(ReadAll(file), QByteArray("the user's own"));
    }
    // The count is still three, so the part written before the limit was not left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

} // namespace
