// A write that fails part-way (a file-size limit stands in for a full disk or
// quota) reports an error and leaves the file it was to replace byte for byte
// as it was, with no temporary file beside it. A file that cannot be made at
// all is reported in each format's own words, with its name and the reason.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "fileformats/animation_file_accessor_ani.h"
#include "fileformats/animation_file_accessor_avi.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "fileformats/animation_file_accessor_spr.h"
#include "fileformats/animation_file_accessor_sprite_sheet.h"
#include "fileformats/construct_json_map_file_accessor.h"
#include "fileformats/gba_tile_map_file_accessor.h"
#include "fileformats/gif_file_accessors.h"
#include "fileformats/image_file_accessor_bmp.h"
#include "fileformats/image_file_accessor_cut.h"
#include "fileformats/image_file_accessor_ico.h"
#include "fileformats/image_file_accessor_jpg.h"
#include "fileformats/image_file_accessor_lbm.h"
#include "fileformats/image_file_accessor_pcx.h"
#include "fileformats/image_file_accessor_png.h"
#include "fileformats/image_file_accessor_tga.h"
#include "fileformats/palette_files.h"
#include "fileformats/simple_map_file_accessor.h"
#include "fileformats/text_map_file_accessor.h"
#include "fileformats/tmx_file_accessor.h"
#include "format_test_support.h"
#include "model/image/frame_planes.h"
#include "model/tilemap/tile_library.h"
#include "model/tilemap/tile_map.h"
#include "support/fake_sprite_sheet_dialogs.h"
#include "support/file_size_limit.h"
#include "support/read_only_folder.h"

using namespace formats_test;
using namespace file_size_limit;

namespace {

// Writes the older (false) or the newer (true) content to the file; empty or
// the error text.
using TWrite = std::function<QString(const QString& fileName, bool newer)>;

struct TWriterCase
{
    const char* fileName;
    TWrite write;
};

template <typename TAccessor>
TWrite PaletteWriter(const TRGBTable8& older, const TRGBTable8& newer)
{
    return [&older, &newer](const QString& file, bool isNewer) {
        TAccessor accessor;
        if (accessor.saveToFile(file, isNewer ? newer : older))
            return QString();
        return accessor.lastError().isEmpty() ? QStringLiteral("not written") : accessor.lastError();
    };
}

class FailedWriteTest : public FormatTest
{
protected:
    // The newer content, written over the older one with files limited to
    // less than its length, fails each time and changes nothing in the folder.
    void expectCutShortWritesFail(const TWriterCase& c)
    {
        SCOPED_TRACE(c.fileName);
        const QString target = path(QString::fromLatin1(c.fileName));
        // The same name in another folder, as some formats hold their file's name.
        QTemporaryDir probeFolder;
        const QString probe = QDir(probeFolder.path()).filePath(QString::fromLatin1(c.fileName));
        ASSERT_EQ(c.write(probe, true), QString());
        const qint64 fullLength = ReadAll(probe).size();
        ASSERT_EQ(c.write(target, false), QString());
        const auto before = FolderSnapshot(dir.path());
        ASSERT_NE(before.at(QString::fromLatin1(c.fileName)).size(), 0);

        for (const rlim_t limit : LimitsBelow(fullLength)) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " of " << fullLength << " bytes");
            const int outcome = RunWithFileSizeLimit(
                limit, [&] { return c.write(target, true).isEmpty() ? ReportedSuccess : ReportedError; });
            EXPECT_EQ(outcome, ReportedError);
            EXPECT_EQ(FolderSnapshot(dir.path()), before);
        }
    }

    // The image and animation writers, writing the older frame (false) or the
    // newer one (true). The newer frame's files stay under 16 KiB, the amount
    // a buffered writer held back until its final flush.
    std::vector<TWriterCase> imageAndAnimationWriters()
    {
        return {
            {"k.bmp",
             [this](const QString& file, bool isNewer) {
                 TImageFileAccessorBmp bmp;
                 bmp.setFilename(file);
                 return bmp.writeImage(frame(isNewer), nullptr, QString());
             }},
            {"k24.bmp",
             [this](const QString& file, bool isNewer) {
                 TImageFileAccessorBmp24 bmp;
                 bmp.setFilename(file);
                 return bmp.writeImage(frame(isNewer), nullptr, QString());
             }},
            {"k.png",
             [this](const QString& file, bool isNewer) {
                 TImageFileAccessorPng png(QStringLiteral(TESSARY_PNGIO_DIR));
                 png.setFilename(file);
                 return png.writeImage(frame(isNewer), nullptr, QString());
             }},
            {"k.gif",
             [this](const QString& file, bool isNewer) {
                 TImageFileAccessorGif gif;
                 gif.setFilename(file);
                 return gif.writeImage(frame(isNewer), nullptr, QString());
             }},
            {"k.flc",
             [this](const QString& file, bool isNewer) {
                 TAnimationFileAccessorFlc flc;
                 flc.setFilename(file);
                 return flc.writeAnimation(planes(isNewer), QString());
             }},
            {"k.avi",
             [this](const QString& file, bool isNewer) {
                 TAnimationFileAccessorAvi avi;
                 avi.setFilename(file);
                 return avi.writeAnimation(planes(isNewer), QString());
             }},
        };
    }

private:
    TFrame* frame(bool isNewer) const { return isNewer ? FNewer.get() : FOlder.get(); }
    TFramePlanes& planes(bool isNewer) { return isNewer ? FNewerPlanes : FOlderPlanes; }

    std::unique_ptr<TFrame> FOlder = TestFrame(6, 5, 1, 4);
    std::unique_ptr<TFrame> FNewer = TestFrame(72, 64, 2, 256);
    TFramePlanes FOlderPlanes{FOlder.get(), nullptr};
    TFramePlanes FNewerPlanes{FNewer.get(), nullptr};
};

TEST_F(FailedWriteTest, ImageAndAnimationWritersKeepTheOldFile)
{
    for (const TWriterCase& c : imageAndAnimationWriters())
        expectCutShortWritesFail(c);
}

// A file the user may not write (mode 0444; for root the immutable flag too)
// is refused by every writer before a byte is written, with the system's
// reason, also by those whose library writes under a temporary name that a
// rename would put in its place all the same.
TEST_F(FailedWriteTest, AFileTheUserMayNotWriteIsRefusedWithTheReason)
{
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    for (const TWriterCase& c : imageAndAnimationWriters()) {
        SCOPED_TRACE(c.fileName);
        const QString target = path(QString::fromLatin1(c.fileName));
        ASSERT_EQ(c.write(target, false), QString());
        const QByteArray before = ReadAll(target);
        QString error;
        {
            const TReadOnlyFile readOnly(target);
            error = c.write(target, true);
        }
        EXPECT_TRUE(error.contains(u'[' + target + QStringLiteral("]\r\n") + denied)) << error.toStdString();
        EXPECT_EQ(ReadAll(target), before);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QString::fromLatin1(c.fileName)});
        QFile::remove(target);
    }
}

// A name as long as the file system takes (255 bytes, also of characters of
// several bytes) is written and written over: the writer's temporary file
// beside it must fit the file system too.
TEST_F(FailedWriteTest, TheLongestNamesTheFileSystemTakesAreWrittenAndWrittenOver)
{
    const QString stems[] = {QString(251, u'k'), QString(125, QChar(0x00E9)) + u'k',
                             QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + u'k'};
    for (const TWriterCase& c : imageAndAnimationWriters()) {
        const QString ending = QFileInfo(QString::fromLatin1(c.fileName)).suffix();
        for (const QString& stem : stems) {
            QString name = stem + u'.' + ending;
            while (QFile::encodeName(name).size() > 255)
                name.remove(0, 1);
            SCOPED_TRACE(name.toStdString());
            const QString target = path(name);
            ASSERT_EQ(c.write(target, false), QString());
            const qint64 olderLength = QFileInfo(target).size();
            ASSERT_EQ(c.write(target, true), QString());
            EXPECT_NE(QFileInfo(target).size(), olderLength);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{name});
            QFile::remove(target);
        }
    }
}

TEST_F(FailedWriteTest, PaletteAndMapWritersKeepTheOldFile)
{
    const TRGBTable8 older = TestPalette(1);
    const TRGBTable8 newer = TestPalette(2);
    TTileMap olderMap;
    TTileMap newerMap;
    newerMap.resize(60, 50);
    for (int32_t i = 0; i < 50; ++i)
        newerMap.setTile(i, i, uint16_t(i + 1));
    TSimpleMapFileAccessor stm;

    const std::vector<TWriterCase> cases = {
        {"k.pal", PaletteWriter<TRGBPaletteFileAccessor>(older, newer)},
        {"k555.pal", PaletteWriter<TRGB555PaletteFileAccessor>(older, newer)},
        {"kms.pal", PaletteWriter<TMSPaletteFileAccessor>(older, newer)},
        {"k.gpl", PaletteWriter<TGimpPaletteFileAccessor>(older, newer)},
        {"kjasc.pal", PaletteWriter<TJascPaletteFileAccessor>(older, newer)},
        {"k.stm",
         [&](const QString& file, bool isNewer) {
             return stm.saveToFile(file, isNewer ? newerMap : olderMap) ? QString() : stm.lastError();
         }},
    };
    for (const TWriterCase& c : cases)
        expectCutShortWritesFail(c);
}

// A PCX image cut short by a full disk is told as an image not saved, with
// its name, as the format says it.
TEST_F(FailedWriteTest, APcxWriteCutShortIsAnImageNotSaved)
{
    auto frame = TestFrame(72, 64, 2, 256);
    const QString target = path(QStringLiteral("cut.pcx"));
    const QString expected = QStringLiteral("Error while saving Image File! [%1]").arg(target);
    const int outcome = RunWithFileSizeLimit(1000, [&] {
        TImageFileAccessorPcx pcx;
        pcx.setFilename(target);
        const QString error = pcx.writeImage(frame.get(), nullptr, QString());
        return error.startsWith(expected) ? ReportedError : error.isEmpty() ? ReportedSuccess : 2;
    });
    EXPECT_EQ(outcome, ReportedError);
    EXPECT_TRUE(FolderSnapshot(dir.path()).empty());
}

// Writes into a folder that does not exist: the message starts with the
// format's text for a file it cannot open or create, names the file as the
// format does, gives the system's reason, and nothing is left behind.
TEST_F(FailedWriteTest, AFileThatCannotBeMadeIsToldInTheFormatsWordsWithItsNameAndReason)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    auto frame = TestFrame(32, 32, 1, 4);
    TFramePlanes planes(false);
    ASSERT_TRUE(planes.setDimensions({fctIndexedColor}, 32, 32, 2));
    for (int32_t f = 1; f <= 2; ++f)
        planes.getFrame(fctIndexedColor, f)->assign(*TestFrame(32, 32, 1, 4));
    TTileMap map;
    map.resize(2, 2);
    auto library = std::make_shared<TTileLibrary>();
    library->initialize(8, 8, false);
    TFakeSpriteSheetDialogs dialogs;
    dialogs.rowsAnswer = 1;

    // The text before the reason, for the file name the write was given.
    using THead = std::function<QString(const QString& file)>;
    const THead opening = [](const QString& file) { return QStringLiteral("Error opening File! [") + file + u']'; };
    const THead writing = [](const QString& file) { return QStringLiteral("Error writing File! [") + file + u']'; };
    const THead creatingPng = [](const QString& file) {
        return QStringLiteral("Unable to create PNG file [") + file + u']';
    };
    const THead openingOnItsLine = [](const QString& file) {
        return QStringLiteral("Error opening File!\r\n") + file;
    };
    struct TCase
    {
        const char* fileName;
        THead head;
        std::function<QString(const QString& file)> write;
    };
    auto image = [&](auto accessor) {
        return [&, accessor](const QString& file) mutable {
            accessor->setFilename(file);
            return accessor->writeImage(frame.get(), nullptr, QString());
        };
    };
    auto animation = [&](auto accessor) {
        return [&, accessor](const QString& file) mutable {
            accessor->setFilename(file);
            return accessor->writeAnimation(planes, QString());
        };
    };
    auto tileMap = [&](auto accessor) {
        return [&, accessor](const QString& file) mutable {
            accessor->setTileLibrary(library);
            return accessor->saveToFile(file, map) ? QString() : accessor->lastError();
        };
    };
    const std::vector<TCase> cases = {
        {"k.bmp", opening, image(std::make_shared<TImageFileAccessorBmp>())},
        {"k24.bmp", opening, image(std::make_shared<TImageFileAccessorBmp24>())},
        {"k.pcx", opening, image(std::make_shared<TImageFileAccessorPcx>())},
        {"k.lbm", opening, image(std::make_shared<TImageFileAccessorLbm>())},
        {"k.iff", opening, image(std::make_shared<TImageFileAccessorIff>())},
        {"k.gif", opening, image(std::make_shared<TImageFileAccessorGif>())},
        {"k.png", creatingPng, image(std::make_shared<TImageFileAccessorPng>(QStringLiteral(TESSARY_PNGIO_DIR)))},
        {"k24.png", creatingPng, image(std::make_shared<TImageFileAccessorPng24>(QStringLiteral(TESSARY_PNGIO_DIR)))},
        {"k.ico", writing, image(std::make_shared<TImageFileAccessorIco>())},
        {"k.cut", writing, image(std::make_shared<TImageFileAccessorCut>())},
        {"k.cel", writing, image(std::make_shared<TImageFileAccessorCel>())},
        {"k.tga", writing, image(std::make_shared<TImageFileAccessorTga>())},
        {"k24.tga", writing, image(std::make_shared<TImageFileAccessorTga24>())},
        {"k.jpg", writing, image(std::make_shared<TImageFileAccessorJpg>())},
        {"k.ani", opening, animation(std::make_shared<TAnimationFileAccessorAni>())},
        {"k.flc", opening, animation(std::make_shared<TAnimationFileAccessorFlc>())},
        {"ka.gif", opening, animation(std::make_shared<TAnimationFileAccessorGif>())},
        {"ks.bmp", opening, animation(std::make_shared<TAnimationFileAccessorBmp>())},
        {"k.spr",
         [&](const QString& file) { return QStringLiteral("Error while saving sprite File!\r\n") + writing(file); },
         animation(std::make_shared<TAnimationFileAccessorSpr>())},
        {"k.stm", openingOnItsLine, tileMap(std::make_shared<TSimpleMapFileAccessor>())},
        {"k.map", openingOnItsLine, tileMap(std::make_shared<TGBATileMapFileAccessor>())},
        {"k.txt", writing, tileMap(std::make_shared<TTextMapFileAccessor>())},
        {"k.tmx", writing, tileMap(std::make_shared<TTmxFileAccessor>())},
        {"k.json", writing, tileMap(std::make_shared<TConstruct3JsonMapFileAccessor>())},
    };
    const QString missingFolder = path(QStringLiteral("no/such/folder"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.fileName);
        const QString file = QDir(missingFolder).filePath(QString::fromLatin1(c.fileName));
        const QString error = c.write(file);
        EXPECT_TRUE(error.startsWith(c.head(file) + QStringLiteral("\r\n") + reason)) << error.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// A palette side file that cannot be written fails the save with its name and
// the reason: the save is not whole. A side file's name that is a link whose
// target is missing is replaced itself, never followed out of the folder.
TEST_F(FailedWriteTest, APaletteSideFileIsWrittenWholeOrFailsTheSave)
{
    auto frame = TestFrame(16, 8, 1, 16);
    QDir().mkpath(path(QStringLiteral("outside")));
    const QString outside = path(QStringLiteral("outside/k.pal"));
    using TAccessorFactory = std::function<std::unique_ptr<TImageFileAccessor>()>;
    const std::pair<const char*, TAccessorFactory> writers[] = {
        {"k.png", [] { return std::make_unique<TImageFileAccessorPng24>(QStringLiteral(TESSARY_PNGIO_DIR)); }},
        {"k.bmp", [] { return std::make_unique<TImageFileAccessorBmp24>(); }},
        {"k.tga", [] { return std::make_unique<TImageFileAccessorTga24>(); }},
        {"k.cut", [] { return std::make_unique<TImageFileAccessorCut>(); }},
        {"k.cel", [] { return std::make_unique<TImageFileAccessorCel>(); }},
    };
    const QString palette = path(QStringLiteral("k.pal"));
    for (const auto& [name, make] : writers) {
        SCOPED_TRACE(name);
        const std::unique_ptr<TImageFileAccessor> accessor = make();
        accessor->setSaveTrueColorWithPalette(true);
        accessor->setFilename(path(QString::fromLatin1(name)));

        ASSERT_TRUE(QDir().mkdir(palette));
        const QString error = accessor->writeImage(frame.get(), nullptr, QString());
        EXPECT_TRUE(error.contains(u'[' + palette + QStringLiteral("]\r\n")
                                   + QString::fromLocal8Bit(std::strerror(EISDIR))))
            << error.toStdString();
        ASSERT_TRUE(QDir().rmdir(palette));

        ASSERT_TRUE(QFile::link(outside, palette));
        EXPECT_EQ(accessor->writeImage(frame.get(), nullptr, QString()), QString());
        EXPECT_FALSE(QFileInfo(palette).isSymLink());
        EXPECT_GT(ReadAll(palette).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(outside));
        ASSERT_TRUE(QFile::remove(palette));
    }
}

} // namespace
