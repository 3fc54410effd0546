/*
 * Checks how the accessor manager recognises files and hands out the accessors for them. Small
 * byte patterns are written to disk under chosen names, since the answer depends on content, on
 * the extension, or on both, and the detected type id is compared. Further tests cover the sorted
 * accessor lists with the file-box filters built from them, and loading a picture whose name says
 * nothing about its format. Pictures made by the CUT and CEL writers go back through that same
 * detection. The last test follows the global manager, which is separate from the one each test
 * gets from the fixture.
 */
#include "fileformats/file_accessor_manager.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSize>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "fileformats/animation_file_accessor.h"
#include "fileformats/image_file_accessor.h"
#include "fileformats/palette_file_accessor.h"
#include "fileformats/tile_map_file_accessor.h"
#include "format_test_support.h"

using namespace formats_test;

namespace {

// Gives each test a manager of its own, made after the base fixture is set up and destroyed before
// that is torn down. The accessors it returns are plain pointers that it keeps owning, so tests
// must not delete them or use them after the manager is gone.
class ManagerTest : public FormatTest
{
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        manager = std::make_unique<TFileAccessorManager>(
            TFileAccessorManagerOptions{QString(), QStringLiteral(TESSARY_PNGIO_DIR)});
    }
    void TearDown() override
    {
        manager.reset();
        FormatTest::TearDown();
    }
    // Writes the bytes under the given name and returns the detected type id. Content of no known
    // type is not an error: the id is then empty and the error text stays empty too, which is
    // checked for each file.
    QString detect(const QString& name, const QByteArray& bytes)
    {
        WriteAll(path(name), bytes);
        QString error;
        // The signature tests proper: the sprite-sheet probe would claim every BMP and PNG.
        const QString type = manager->detectFileTypeId(path(name), true, false, error);
        EXPECT_EQ(error, QString()) << name.toStdString();
        return type;
    }

    std::unique_ptr<TFileAccessorManager> manager;
};

// Fills with zeros so that fields behind a short signature exist and read as 0. Bytes beyond the
// size would be cut off.
QByteArray Padded(QByteArray bytes, int size = 64)
{
    bytes.resize(size, '\0');
    return bytes;
}

// Places a signature at an offset in zeros. As many bytes are replaced as are put in, so the
// length stays at size.
QByteArray At(int offset, const QByteArray& text, int size = 64)
{
    QByteArray bytes(size, '\0');
    bytes.replace(offset, text.size(), text);
    return bytes;
}

TEST_F(ManagerTest, SignaturesAreTestedInOrder)
{
    // Byte 28 of a BMP file is the low byte of its bits per pixel; it alone separates bmp24 from
    // bmp here.
    QByteArray bmp24 = Padded("BM");
    bmp24[28] = 24;
    QByteArray bmp8 = Padded("BM");
    bmp8[28] = 8;
    QByteArray ico(64, '\0');
    ico[2] = 1;
    // In a TGA header byte 2 is the image type (2 true colour, 1 colour-mapped) and byte 16 the
    // bits per pixel.
    QByteArray tga(64, '\0');
    tga[2] = 2;
    tga[16] = 24;
    QByteArray tgaIndexed(64, '\0');
    tgaIndexed[2] = 1;
    tgaIndexed[16] = 8;
    // The FLC and FLI magic numbers 0xAF12 and 0xAF11 stand at offset 4, low byte first.
    QByteArray flc = At(4, QByteArray::fromHex("12af"));
    QByteArray fli = At(4, QByteArray::fromHex("11af"));
    // Near misses of the cases below. The bytes of x.dib are found as bmp under the name i.bmp, so
    // the extension counts there, and a CEL of 100 bytes is refused where 0 and 128, both
    // multiples of 64, are taken.
    const std::vector<std::pair<QString, QByteArray>> noType = {
        {QStringLiteral("x.jpeg"), Padded(QByteArray::fromHex("ffd8ffe0"))},
        {QStringLiteral("x.dib"), bmp8},
        {QStringLiteral("c100.cel"), QByteArray(100, 'x')},
        {QStringLiteral("plain.txt"), Padded("hello")},
    };
    // Pairs worth noting: cursor.avi is an ani, as the RIFF form type wins over the extension,
    // while t2.ico holds the same bytes as t.tga and is decided by its name. The RIFF strings need
    // their explicit length of 12 because of the zeros inside. The two PNG headers differ only in
    // byte 25, the colour type: 3 is indexed and gives png, 6 is RGB with alpha and gives png24.
    const std::vector<std::tuple<QString, QByteArray, QString>> cases = {
        {QStringLiteral("f.bmf"), Padded(QByteArray::fromHex("e1e6d51a")), QStringLiteral("bmf")},
        {QStringLiteral("cursor.avi"), Padded(QByteArray("RIFF\0\0\0\0ACON", 12)), QStringLiteral("ani")},
        {QStringLiteral("a.gif"), Padded("GIF89a"), QStringLiteral("gif")},
        {QStringLiteral("a.pcx"), Padded(QByteArray::fromHex("0a05")), QStringLiteral("pcx")},
        {QStringLiteral("j.jpeg"), At(6, "JFIF"), QStringLiteral("jpg")},
        {QStringLiteral("j.jpg"), Padded(QByteArray::fromHex("ffd8ffe1")), QStringLiteral("jpg")},
        {QStringLiteral("t.bmp"), bmp24, QStringLiteral("bmp24")},
        {QStringLiteral("i.bmp"), bmp8, QStringLiteral("bmp")},
        {QStringLiteral("i.iff"), At(8, "ILBM"), QStringLiteral("iff")},
        {QStringLiteral("i.lbm"), At(8, "PBM "), QStringLiteral("lbm")},
        {QStringLiteral("a.anim"), At(8, "ANIM"), QStringLiteral("iffani")},
        {QStringLiteral("s.spr"), Padded("SPR"), QStringLiteral("spr")},
        {QStringLiteral("a.flc"), flc, QStringLiteral("flc")},
        {QStringLiteral("a.fli"), fli, QStringLiteral("fli")},
        {QStringLiteral("v.avi"), Padded(QByteArray("RIFF\0\0\0\0AVI ", 12)), QStringLiteral("avi")},
        {QStringLiteral("p.pal"), Padded(QByteArray("RIFF\0\0\0\0PAL ", 12)), QStringLiteral("avi")},
        {QStringLiteral("p.png"), Padded(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108030000")), QStringLiteral("png")},
        {QStringLiteral("t.png"), Padded(QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000010000000108060000")), QStringLiteral("png24")},
        {QStringLiteral("t.tga"), tga, QStringLiteral("tga24")},
        {QStringLiteral("i.tga"), tgaIndexed, QStringLiteral("tga")},
        {QStringLiteral("t.ico"), ico, QStringLiteral("ico")},
        {QStringLiteral("t2.ico"), tga, QStringLiteral("ico")},
        {QStringLiteral("h.cut"), Padded("zz"), QStringLiteral("cut")},
        {QStringLiteral("empty.cel"), QByteArray(), QStringLiteral("gbcel")},
        {QStringLiteral("tiles.cel"), QByteArray(128, 'x'), QStringLiteral("gbcel")},
    };
    for (const auto& [name, bytes, type] : cases)
        EXPECT_EQ(detect(name, bytes), type) << name.toStdString();
    for (const auto& [name, bytes] : noType)
        EXPECT_EQ(detect(name, bytes), QString()) << name.toStdString();
    // Unlike unknown content, a file that cannot be opened does set the error: the general text,
    // the path in brackets, then the system's reason on a line of its own.
    QString error;
    EXPECT_EQ(manager->detectFileTypeId(path(QStringLiteral("missing.gif")), false, false, error), QString());
    EXPECT_EQ(error.toStdString(), (GetText(QStringLiteral("STRING_CONST.001A")) + QStringLiteral(" [")
                                    + path(QStringLiteral("missing.gif")) + QStringLiteral("]\r\n")
                                    + QString::fromLocal8Bit(std::strerror(ENOENT)))
                                       .toStdString());
}

TEST_F(ManagerTest, PaletteDetection)
{
    // Signatures decide the first three. The rest are filled with 1 so that no signature matches,
    // leaving extension and length: 768 bytes (256 x 3) are rgbpal as .pal or .rgb but nothing as
    // .txt, while a .pal of 1024 or 0 bytes is rgb555pal and one of 700 has no type.
    const std::vector<std::tuple<QString, QByteArray, QString>> cases = {
        {QStringLiteral("ms.pal"), Padded(QByteArray("RIFF\0\0\0\0PAL ", 12)), QStringLiteral("mspal")},
        {QStringLiteral("g.gpl"), "GIMP Palette\n", QStringLiteral("gimppal")},
        {QStringLiteral("j.pal"), "JASC-PAL\r\n0100\r\n", QStringLiteral("jascpal")},
        {QStringLiteral("p.pal"), QByteArray(768, '\1'), QStringLiteral("rgbpal")},
        {QStringLiteral("p.rgb"), QByteArray(768, '\1'), QStringLiteral("rgbpal")},
        {QStringLiteral("w.pal"), QByteArray(1024, '\1'), QStringLiteral("rgb555pal")},
        {QStringLiteral("empty.pal"), QByteArray(), QStringLiteral("rgb555pal")},
        {QStringLiteral("p.txt"), QByteArray(768, '\1'), QString()},
        {QStringLiteral("odd.pal"), QByteArray(700, '\1'), QString()},
    };
    for (const auto& [name, bytes, type] : cases) {
        WriteAll(path(name), bytes);
        QString error;
        EXPECT_EQ(manager->detectPaletteFileTypeId(path(name), error), type) << name.toStdString();
        EXPECT_EQ(error, QString());
    }
    QString error;
    // Relies on g.gpl having been written by the loop above.
    EXPECT_NE(manager->getMatchingPaletteFileAccessor(path(QStringLiteral("g.gpl")), error), nullptr);
}

TEST_F(ManagerTest, ListsAreSortedAndFiltersBuilt)
{
    // Lists are sorted by their file-box descriptions; the write filter lists the
    // writable accessors in that order, each as "description|*.extension|".
    QStringList images;
    QStringList descriptions;
    QString writeFilter;
    for (TImageFileAccessor* accessor : manager->imageFileAccessors()) {
        images << accessor->getFileTypeId();
        descriptions << accessor->getFileBoxDescription();
    }
    // Rebuilds the expected filter from the accessors themselves, so a new writable format needs
    // no change here.
    for (TImageFileAccessor* accessor : manager->imageWriteFileAccessors())
        writeFilter += accessor->getFileBoxDescription() + QStringLiteral("|*.")
                       + accessor->getFileExtension() + QStringLiteral("|");
    QStringList sorted = descriptions;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(descriptions, sorted);
    for (const char* type : {"bmp24", "bmp", "gif", "png24", "png", "pcx", "jpg", "tga", "tga24", "ico", "lbm", "iff"})
        EXPECT_TRUE(images.contains(QString::fromLatin1(type))) << type;
    // Follows from the sort: the descriptions are equal up to "24/32 bit" and "indexed", and a
    // digit sorts before a letter.
    EXPECT_EQ(images.indexOf(QStringLiteral("bmp24")) + 1, images.indexOf(QStringLiteral("bmp")));
    EXPECT_EQ(manager->imageWriteFileFilter().toStdString(), writeFilter.toStdString());
    EXPECT_TRUE(manager->imageWriteFileFilter().contains(
        QStringLiteral("BMP - Windows Bitmap 24/32 bit|*.bmp|BMP - Windows Bitmap indexed|*.bmp|")));
    EXPECT_TRUE(manager->imageReadFileFilter().startsWith(QStringLiteral("All Files|*.*|All supported Files|*.")));

    QStringList animations;
    for (TAnimationFileAccessor* accessor : manager->animationFileAccessors())
        animations << accessor->getFileTypeId();
    for (const char* type : {"flc", "fli", "gif", "avi"})
        EXPECT_TRUE(animations.contains(QString::fromLatin1(type))) << type;
    EXPECT_TRUE(manager->animationWriteFileFilter().contains(QStringLiteral("FLC - Autodesk FLC|*.flc|GIF - Compuserve|*.gif|")));
    // FLI can be appended to although it cannot be written anew; the lookup for fli further down
    // returns null for that reason.
    EXPECT_TRUE(manager->animationAppendFileFilter().contains(QStringLiteral("FLI - Autodesk FLI|*.fli|")));
    EXPECT_TRUE(manager->tileMapFileFilter().contains(QStringLiteral("STM - Simple Tile Map|*.stm|")));
    EXPECT_TRUE(manager->paletteFileFilter().startsWith(QStringLiteral("GPL - GIMP Palette|*.gpl|")));

    const auto& writers = manager->imageWriteFileAccessors();
    const auto bmp24 = std::find_if(writers.begin(), writers.end(),
                                    [](TImageFileAccessor* a) { return a->getFileTypeId() == QStringLiteral("bmp24"); });
    // The filter index counts from 0 within the list passed in, not within the list of all
    // accessors, and is -1 for an unknown id.
    EXPECT_EQ(TFileAccessorManager::getImageFilterIndex(writers, QStringLiteral("bmp24")), bmp24 - writers.begin());
    EXPECT_EQ(TFileAccessorManager::getImageFilterIndex(manager->imageWriteFileAccessors(), QStringLiteral("nosuch")), -1);
    EXPECT_EQ(manager->getImageFileAccessor(QStringLiteral("png24"), true, true)->getFileTypeId(),
              QStringLiteral("png24"));
    // The extension png leads to the png24 accessor, not to the one whose type id is png.
    EXPECT_EQ(manager->getImageFileAccessorByExtension(QStringLiteral("png"), true, true)->getFileTypeId(),
              QStringLiteral("png24"));
    // The flags false, true are those the other tests use to get an accessor for writing.
    EXPECT_EQ(manager->getAnimationFileAccessor(QStringLiteral("fli"), false, true), nullptr);
    EXPECT_EQ(manager->getTileMapFileAccessor(QStringLiteral("stm"))->getFileExtension(), QStringLiteral("stm"));
    // A lookup by position throws when out of range, whereas the one by type id above returns
    // null.
    EXPECT_THROW(manager->getImageFileAccessor(99), std::out_of_range);

    // Usage lists are cached: the same list object comes back.
    const TFileAccessorManager::TImageList& icons = manager->getMatchingImageAccessors({ifuIcon}, true, true);
    EXPECT_EQ(&icons, &manager->getMatchingImageAccessors({ifuIcon}, true, true));
    EXPECT_FALSE(icons.empty());
    EXPECT_EQ(manager->getMatchingImageAccessorsFilter({ifuIcon}, true, true),
              TFileAccessorManager::getImageFilter(icons, false));
    // With true the two general entries come after the formats; the manager's read filter above
    // has them in front.
    const int32_t gif = static_cast<int32_t>(images.indexOf(QStringLiteral("gif")));
    EXPECT_EQ(TFileAccessorManager::getImageFilter({manager->imageFileAccessors()[gif]}, true),
              QStringLiteral("GIF - Compuserve|*.gif|All Files|*.*|All supported Files|*.gif"));
}

TEST_F(ManagerTest, LoadImageFileFindsTheFormatByContent)
{
    auto frame = TestFrame(6, 3, 2, 10);
    TImageFileAccessor* gif = manager->getImageFileAccessor(QStringLiteral("gif"), false, true);
    // The extension .dat fits no format, so only the content can lead to the GIF reader.
    gif->setFilename(path(QStringLiteral("picture.dat")));
    ASSERT_EQ(gif->writeImage(frame.get(), nullptr, QString()), QString());
    std::unique_ptr<TFrame> color;
    std::unique_ptr<TFrame> alpha;
    ASSERT_EQ(manager->loadImageFile(path(QStringLiteral("picture.dat")), color, alpha), QString());
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(alpha, nullptr);
    EXPECT_TRUE(SameColors(*frame, *color));

    WriteAll(path(QStringLiteral("junk.dat")), "nothing");
    // Unknown content and a missing file give the same text here, although detection itself
    // reports a missing file with its path and reason.
    EXPECT_EQ(manager->loadImageFile(path(QStringLiteral("junk.dat")), color, alpha),
              GetText(QStringLiteral("STRING_CONST.102b")));
    EXPECT_EQ(manager->loadImageFile(path(QStringLiteral("absent.dat")), color, alpha),
              GetText(QStringLiteral("STRING_CONST.102b")));
}

// What the CUT and CEL writers make is read back as what it is: the size at
// the start of a CUT picture can look like an icon's header (one pixel high)
// or a PCX one (1290 wide), and a row of the widest frame in single pixels
// between pairs is the longest row record. A CEL file holds whole tiles only, so a picture
// without one, or of more than its reader takes, is refused before a write.
TEST_F(ManagerTest, WhatTheCutAndCelWritersMakeIsReadBack)
{
    // CEL colours are 15-bit: its pixels are compared by index.
    const auto sameIndexes = [](const TFrame& a, const TFrame& b) {
        // Stops at the first difference and names its position.
        for (int32_t y = 0; y < a.height(); ++y)
            for (int32_t x = 0; x < a.width(); ++x)
                if (a.getPixel(x, y) != b.getPixel(x, y))
                    return testing::AssertionFailure() << "pixel " << x << "," << y;
        return testing::AssertionSuccess();
    };
    // Saves through the accessor of the given type but loads through the manager, so a file taken
    // for another format fails as well as one with wrong pixels. The accessor is shared by all
    // calls, hence the reset before each use.
    const auto readBack = [&](const QString& typeId, const QString& file, TFrame& frame) {
        TImageFileAccessor* writer = manager->getImageFileAccessor(typeId, false, true);
        writer->reset();
        writer->setFilename(file);
        const QString written = writer->writeImage(&frame, nullptr, QString());
        if (!written.isEmpty())
            return testing::AssertionFailure() << written.toStdString();
        std::unique_ptr<TFrame> color;
        std::unique_ptr<TFrame> alpha;
        const QString read = manager->loadImageFile(file, color, alpha);
        if (!read.isEmpty())
            return testing::AssertionFailure() << read.toStdString();
        return typeId == QStringLiteral("gbcel") ? sameIndexes(frame, *color) : SameColors(frame, *color);
    };
    // Width and height are the first two 16-bit numbers, low byte first. 1290 is 0x050A and gives
    // the bytes 0A 05, the very start that marks a PCX file in the signature test. Heights 1, 2
    // and 258 put 1 or 2 into byte 2, where ICO and TGA headers have their type.
    const QSize cutSizes[] = {{1, 1}, {1, 2}, {5, 258}, {1290, 1}, {TFrame::MaxRunLength, 2}};
    for (const QSize size : cutSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        // Only row 0 is overwritten below, with 1, 2, 2, 1, 2, 2 and so on: x % 3 gives 0, 1, 2,
        // and the minimum turns the 2 into another 1. The other rows keep the test picture.
        auto frame = TestFrame(size.width(), size.height(), 3, 256);
        // Single pixels between pairs: the longest row record.
        for (int32_t x = 0; x < size.width(); ++x)
            frame->setPixel(x, 0, uint8_t(1 + std::min(x % 3, 1)));
        EXPECT_TRUE(readBack(QStringLiteral("cut"), path(QStringLiteral("brush.cut")), *frame));
    }
    // One 8 x 8 tile is the smallest picture a CEL file can hold.
    auto tile = TestFrame(8, 8, 4, 256);
    EXPECT_TRUE(readBack(QStringLiteral("gbcel"), path(QStringLiteral("tile.cel")), *tile));

    TImageFileAccessor* cel = manager->getImageFileAccessor(QStringLiteral("gbcel"), false, true);
    // 7 x 300 and 300 x 7 have plenty of pixels but no whole 8 x 8 tile, as one side is too short.
    // 16 x 16008 is whole tiles only, yet 2 x 2001 = 4002 of them, more than the reader takes.
    const QSize refusedSizes[] = {{1, 1}, {7, 300}, {300, 7}, {16, 8 * 2001}};
    for (const QSize size : refusedSizes) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        auto frame = TestFrame(size.width(), size.height(), 5, 256);
        // The refusal can be asked for before a file name is set. The write must then give the
        // same text and leave no file behind.
        const QString refusal = cel->framesRefusal(frame.get(), nullptr);
        EXPECT_TRUE(refusal.startsWith(QStringLiteral("A CEL File holds "))) << refusal.toStdString();
        const QString file = path(QStringLiteral("refused.cel"));
        cel->reset();
        cel->setFilename(file);
        EXPECT_EQ(cel->writeImage(frame.get(), nullptr, QString()), refusal);
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(ManagerTest, TheGlobalRegistryLivesBetweenCreateAndFree)
{
    // Null although the fixture has already made its manager: only the create function fills the
    // global one. The test also needs every earlier user in the process to have freed it.
    EXPECT_EQ(FileAccessorManager(), nullptr);
    CreateFileAccessorManager({});
    // Has to stop the test on failure, as the next line uses the pointer.
    ASSERT_NE(FileAccessorManager(), nullptr);
    EXPECT_GT(FileAccessorManager()->getPaletteFileAccessorCount(), 0);
    FreeFileAccessorManager();
    EXPECT_EQ(FileAccessorManager(), nullptr);
}

} // namespace
