/*
 * Tests how the manager lists the pattern files of a folder and keeps their scales in a settings
 * file beside them. loadPatterns fills the list, using the image reader lookup to decide which
 * files count, and reads the scales. updateSettings hands over changed scales, which the next
 * loadPatterns writes out before it reads them back. Each test works in its own temporary folder,
 * while the reader lookup and the documents folder override are global and have to be put back
 * afterwards.
 */
#include "model/imaging/halftone_pattern_manager.h"

#include "core/file_utils.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Accepts every ".png" file, as the image formats would by content.
class PngOnlyReader : public IPatternImageReader
{
public:
    void reset() override {}
    void setFilename(const QString&) override {}
    QString getFileInfo() override { return QString(); }
    int32_t getWidth() const override { return 2; }
    int32_t getHeight() const override { return 2; }
    QString loadImage(TFrame&) override { return QString(); }
};

class HalftonePatternManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The lookup is static but captures this fixture, so it is valid only while the fixture
        // lives; TearDown removes it for that reason.
        TManagedHalftonePattern::setImageReaderLookup([this](const QString& fileName, QString&) {
            return fileName.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)
                ? static_cast<IPatternImageReader*>(&reader)
                : nullptr;
        });
    }
    void TearDown() override { TManagedHalftonePattern::setImageReaderLookup(nullptr); }

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    void write(const char* name, const QByteArray& bytes = "x") const
    {
        QFile file(path(name));
        // A fatal assertion in a helper leaves just the helper; the test that called it runs on
        // and reports its own failures.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray read(const char* name) const
    {
        // A file that cannot be opened reads as empty bytes, the same as an empty file.
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList titles() const
    {
        QStringList result;
        for (int32_t i = 0; i < manager.count(); ++i)
            result << manager.pattern(i)->title();
        return result;
    }

    QTemporaryDir dir;
    PngOnlyReader reader;
    THalftonePatternManager manager;
};

} // namespace

// Readable files only, ordinal order (upper case first), titles without extension.
TEST_F(HalftonePatternManagerTest, ListsReadableFilesInOrdinalOrder)
{
    write("b.png");
    write("A.png");
    write("readme.txt");
    manager.loadPatterns(dir.path());
    // Ordinal order compares character codes, so "A" (65) and later "C" (67) come before "b" (98).
    // The text file is dropped because the lookup returns null for it.
    EXPECT_EQ(titles(), (QStringList{"A", "b"}));
    EXPECT_EQ(manager.pattern(0)->fileName(), path("A.png"));
    EXPECT_EQ(manager.folder(), dir.path());
    EXPECT_FALSE(manager.pattern(0)->patternLoaded());

    // A folder that does not exist keeps the list; a reload counts.
    const int32_t counter = manager.folderUpdateCounter();
    manager.loadPatterns(dir.filePath("missing"));
    EXPECT_EQ(titles(), (QStringList{"A", "b"}));
    EXPECT_EQ(manager.folderUpdateCounter(), counter);
    write("C.png");
    // An empty folder name means the current folder again, which is how the other tests reload
    // too.
    manager.loadPatterns(QString());
    EXPECT_EQ(titles(), (QStringList{"A", "C", "b"}));
    EXPECT_EQ(manager.folderUpdateCounter(), counter + 1);
}

TEST_F(HalftonePatternManagerTest, FindsFileNamesIgnoringCase)
{
    write("Dots.PNG");
    manager.loadPatterns(dir.path());
    // The whole path is put in lower case, directory included, so the comparison must ignore case
    // beyond the file name.
    EXPECT_NE(manager.getPatternByFileName(path("dots.png").toLower()), nullptr);
    EXPECT_TRUE(manager.hasPattern(path("DOTS.png")));
    EXPECT_FALSE(manager.hasPattern(path("other.png")));
    EXPECT_FALSE(manager.hasPattern(QString()));
}

// Keys replace "=", values are clamped per item; the file has no byte-order mark.
TEST_F(HalftonePatternManagerTest, ScalesRoundTripThroughTheFolderSettings)
{
    // The settings file separates key and value with "=", so one inside a file name would split
    // the line in the wrong place.
    EXPECT_EQ(THalftonePatternManager::settingsKey(path("x=y.png")), QStringLiteral("pattern.x_y.png.scales"));
    write("x=y.png");
    write("plain.png");
    // Written by another editor, with a byte-order mark.
    write(".ts_patterns", "\xEF\xBB\xBF[patterns]\r\npattern.x_y.png.scales=10,300,abc\r\n");
    manager.loadPatterns(dir.path());
    const TManagedHalftonePattern* xy = manager.getPatternByFileName(path("x=y.png"));
    ASSERT_NE(xy, nullptr);
    // Item by item: 10 stays, 300 comes out as 32 and "abc" as 0, while the five items not given
    // show their defaults, 112 to 240.
    EXPECT_EQ(xy->getScales(), QStringLiteral("10,32,0,112,144,176,208,240"));
    EXPECT_EQ(manager.getPatternByFileName(path("plain.png"))->getScales(),
              QStringLiteral("16,48,80,112,144,176,208,240"));

    // Changed scales are saved before the next reload reads them back.
    TManagedHalftonePattern changed;
    // The edit is made on a copy, so the listed pattern gets the new scales only by way of
    // updateSettings and the reload.
    changed.assign(manager.getPatternByFileName(path("plain.png")));
    changed.setScales(QStringLiteral("1,2,3,4,5,6,7,8"));
    manager.updateSettings(changed);
    manager.loadPatterns(QString());
    EXPECT_EQ(manager.getPatternByFileName(path("plain.png"))->getScales(), QStringLiteral("1,2,3,4,5,6,7,8"));
    // The rewritten file has its keys in order, CRLF line ends and the corrected values for x_y,
    // and the byte-order mark is gone.
    EXPECT_EQ(read(".ts_patterns"), QByteArray("[patterns]\r\n"
                                               "pattern.plain.png.scales=1,2,3,4,5,6,7,8\r\n"
                                               "pattern.x_y.png.scales=10,32,0,112,144,176,208,240\r\n"));

    // A reload with nothing changed leaves the file as it was, not rewritten.
    const QDateTime planted = QDateTime::fromSecsSinceEpoch(978307200); // 2001-01-01
    {
        // An old modification time makes a later rewrite visible. The file must be open to set it,
        // and the block closes it again before the manager reloads.
        QFile stored(path(".ts_patterns"));
        ASSERT_TRUE(stored.open(QIODevice::ReadWrite));
        ASSERT_TRUE(stored.setFileTime(planted, QFileDevice::FileModificationTime));
    }
    manager.loadPatterns(QString());
    EXPECT_EQ(QFileInfo(path(".ts_patterns")).lastModified(), planted);
    changed.setScales(QStringLiteral("8,7,6,5,4,3,2,1"));
    manager.updateSettings(changed);
    manager.loadPatterns(QString());
    // The counterpart to the check above: a real change does rewrite the file, which replaces the
    // planted time.
    EXPECT_NE(QFileInfo(path(".ts_patterns")).lastModified(), planted);
}

TEST_F(HalftonePatternManagerTest, PaintModePatternTakesOverTheListedOne)
{
    write("Edge.png");
    manager.loadPatterns(dir.path());
    // Values that differ from the defaults show that the scales were really copied from the listed
    // pattern.
    manager.pattern(0)->setScales(QStringLiteral("9,9,9,9,9,9,9,9"));
    TManagedHalftonePattern paintMode;
    manager.takeOverPaintModePattern(path("Edge.png")); // no target yet: nothing happens
    manager.setPaintModePattern(&paintMode);
    manager.takeOverPaintModePattern(path("edge.PNG"));
    // The name comes from the listed pattern, not from the argument, which was spelt "edge.PNG".
    EXPECT_EQ(paintMode.fileName(), path("Edge.png"));
    EXPECT_EQ(paintMode.getScales(), QStringLiteral("9,9,9,9,9,9,9,9"));
    // An unknown name leaves it as it is.
    manager.takeOverPaintModePattern(path("gone.png"));
    EXPECT_EQ(paintMode.fileName(), path("Edge.png"));
}

TEST_F(HalftonePatternManagerTest, DefaultFileLiesInThePatternsFolder)
{
    SetDocumentsFolderOverride(dir.path());
    // These are non-fatal checks, so the line that clears the override runs even if they fail and
    // later tests see the normal folder.
    EXPECT_EQ(manager.defaultPatternFile(),
              CombinePath(GetPatternsFolder(), QStringLiteral("Ordered Dither (Bayer 8x8).png")));
    EXPECT_TRUE(manager.defaultPatternFile().endsWith(QStringLiteral("/Ordered Dither (Bayer 8x8).png")));
    SetDocumentsFolderOverride(QString());
}
