/*
 * Exercises the file type registration of TRegistryTools by letting it write real files and
 * reading them back. Before each test the fixture points XDG_DATA_HOME and XDG_CONFIG_HOME into a
 * temporary folder and sets a fixed program path; afterwards it puts the variables back and clears
 * the path, since this state outlives a single test. Tests prepare existing files where needed,
 * call the registration and compare the resulting text or a snapshot of the folder. They check
 * both what gets written and what has to stay as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "core/registry_tools.h"

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look alike here;
// tests that must tell them apart use QFile::exists.
QByteArray ReadFile(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& fileName, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile file(fileName);
    // A failed ASSERT leaves only this helper, not the calling test, and it compiles only in a
    // function returning void.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// The user's desktop folders in a temporary folder, the program at a fixed path.
class RegistryToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedData = qgetenv("XDG_DATA_HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/share")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
        TRegistryTools::setProgramFile(QStringLiteral("/opt/tessary/tessary"));
    }
    void TearDown() override
    {
        TRegistryTools::setProgramFile(QString());
        // qgetenv gives an empty array for an unset variable, so such a variable comes back empty,
        // which the XDG rules treat like unset.
        qputenv("XDG_DATA_HOME", savedData);
        qputenv("XDG_CONFIG_HOME", savedConfig);
    }

    // Every file below the home with its content.
    QMap<QString, QByteArray> snapshot() const
    {
        // Each value is the content followed by the modification time in milliseconds, so a file
        // rewritten with the same bytes shows up by its newer time. The map is sorted by path, so
        // the order in which folders are listed does not affect a comparison.
        QMap<QString, QByteArray> files;
        QDir root(home.path());
        for (const QFileInfo& entry : root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                addFolder(entry.filePath(), files);
            else
                files.insert(entry.filePath(), ReadFile(entry.filePath()) + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()));
        }
        return files;
    }
    static void addFolder(const QString& folder, QMap<QString, QByteArray>& files)
    {
        for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                addFolder(entry.filePath(), files);
            else
                files.insert(entry.filePath(), ReadFile(entry.filePath()) + QByteArray::number(entry.lastModified().toMSecsSinceEpoch()));
        }
    }

    QTemporaryDir home;
    QByteArray savedData;
    QByteArray savedConfig;
};

TEST_F(RegistryToolsTest, FirstStartRegistersTheProjectTypeAndASecondChangesNothing)
{
    WriteFile(TRegistryTools::mimeAppsFileName(), "[Default Applications]\nimage/png=viewer.desktop;\n\n[Added Associations]\ntext/plain=editor.desktop;\n");
    // An entry numbered 7 stands beside the current tessary.8.desktop, and registration has to
    // remove it.
    const QString previousEntry = QFileInfo(TRegistryTools::desktopEntryFileName()).absolutePath() + QStringLiteral("/tessary.7.desktop");
    WriteFile(previousEntry, "[Desktop Entry]\n");

    TRegistryTools::applyDefaultFileTypeRegistration();

    EXPECT_TRUE(TRegistryTools::isFileTypeRegistered(QStringLiteral("tsr")));
    EXPECT_TRUE(TRegistryTools::isFileTypeRegistered(QStringLiteral("TSR")));
    EXPECT_FALSE(QFile::exists(previousEntry));
    const QByteArray entry = ReadFile(TRegistryTools::desktopEntryFileName());
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/tessary/tessary\" %f\n")) << entry.constData();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-tessary-project;\n"));
    const QByteArray list = ReadFile(TRegistryTools::mimeAppsFileName());
    // The new line goes straight under the section heading, while the other programs' lines, the
    // blank line and the second section stay byte for byte.
    EXPECT_EQ(list, "[Default Applications]\napplication/x-tessary-project=tessary.8.desktop;\nimage/png=viewer.desktop;\n\n"
                    "[Added Associations]\ntext/plain=editor.desktop;\n");
    EXPECT_TRUE(ReadFile(TRegistryTools::mimePackageFileName()).contains("<glob pattern=\"*.tsr\""));
    EXPECT_TRUE(ReadFile(TRegistryTools::thumbnailerFileName())
                    .contains("Exec=\"/opt/tessary/tessary\" --thumbnail %i %o %s\n"));

    const auto before = snapshot();
    TRegistryTools::applyDefaultFileTypeRegistration();
    EXPECT_EQ(snapshot(), before);
}

// A program moved to another folder rewrites the entry; a thumbnailer that
// exists is left as the user has it.
TEST_F(RegistryToolsTest, AMovedProgramRewritesTheEntryButKeepsTheThumbnailer)
{
    TRegistryTools::applyDefaultFileTypeRegistration();
    // Written after the first run, so that the second one meets a moved program and an edited
    // thumbnailer together.
    WriteFile(TRegistryTools::thumbnailerFileName(), "[Thumbnailer Entry]\nExec=mine %i %o\n");
    TRegistryTools::setProgramFile(QStringLiteral("/home/user/new place/tessary"));
    TRegistryTools::applyDefaultFileTypeRegistration();
    EXPECT_TRUE(ReadFile(TRegistryTools::desktopEntryFileName()).contains("\nExec=\"/home/user/new place/tessary\" %f\n"));
    EXPECT_EQ(ReadFile(TRegistryTools::thumbnailerFileName()), "[Thumbnailer Entry]\nExec=mine %i %o\n");
}

// The program path is one quoted argument of the Exec line, whatever it holds.
TEST_F(RegistryToolsTest, QuotesTheProgramPathForTheExecLine)
{
    struct Case {
        const char* program;
        const char* exec;
    };
    // Two escapes apply in turn. Quoting for Exec puts a backslash before a double quote, dollar
    // sign, backtick or backslash, then the string rule of desktop entries doubles each backslash.
    // So a quote in the path ends up behind two backslashes, and one backslash becomes four. A
    // percent sign is doubled because a single one starts a field code such as %f. The C++
    // literals double every backslash once more.
    const Case cases[] = {
        {"/a b/tessary", "Exec=\"/a b/tessary\" %f"},
        {"/a\"b/tessary", "Exec=\"/a\\\\\"b/tessary\" %f"},
        {"/$HOME/`x`", "Exec=\"/\\\\$HOME/\\\\`x\\\\`\" %f"},
        {"/100%/tessary", "Exec=\"/100%%/tessary\" %f"},
        {"/a\\b", "Exec=\"/a\\\\\\\\b\" %f"},
    };
    for (const Case& c : cases) {
        TRegistryTools::setProgramFile(QString::fromUtf8(c.program));
        ASSERT_TRUE(TRegistryTools::registerFileType(QStringLiteral("tsr"), true)) << c.program;
        EXPECT_TRUE(ReadFile(TRegistryTools::desktopEntryFileName()).contains(QByteArray("\n") + c.exec + "\n"))
            << c.program << "\n" << ReadFile(TRegistryTools::desktopEntryFileName()).constData();
    }
    // A line break cannot be written into the entry: nothing is associated.
    TRegistryTools::setProgramFile(QStringLiteral("/a\nb"));
    // The loop has already associated tsr, so only an extension it did not touch can show that
    // nothing was associated.
    EXPECT_FALSE(TRegistryTools::registerFileType(QStringLiteral("png"), true));
    EXPECT_FALSE(TRegistryTools::isFileTypeRegistered(QStringLiteral("png")));
}

// Unticking only drops our own association; another program's stays.
TEST_F(RegistryToolsTest, UnregisteringLeavesOtherProgramsAlone)
{
    WriteFile(TRegistryTools::mimeAppsFileName(), "[Default Applications]\nimage/png=viewer.desktop;\n");
    // Success here means that the extension is not ours afterwards, so it is also returned when
    // there was nothing to remove.
    EXPECT_TRUE(TRegistryTools::registerFileType(QStringLiteral("png"), false));
    EXPECT_EQ(ReadFile(TRegistryTools::mimeAppsFileName()), "[Default Applications]\nimage/png=viewer.desktop;\n");

    ASSERT_TRUE(TRegistryTools::registerFileType(QStringLiteral("gif"), true));
    EXPECT_TRUE(TRegistryTools::isFileTypeRegistered(QStringLiteral("gif")));
    EXPECT_TRUE(TRegistryTools::registerFileType(QStringLiteral("gif"), false));
    EXPECT_FALSE(TRegistryTools::isFileTypeRegistered(QStringLiteral("gif")));
    // Adding gif and dropping it again gives back the exact starting text, with no empty key or
    // spare line left behind.
    EXPECT_EQ(ReadFile(TRegistryTools::mimeAppsFileName()), "[Default Applications]\nimage/png=viewer.desktop;\n");

    // An extension without a type cannot be ours: unticking it succeeds, ticking it fails.
    EXPECT_TRUE(TRegistryTools::registerFileType(QStringLiteral("no-such-extension"), false));
    EXPECT_FALSE(TRegistryTools::registerFileType(QStringLiteral("no-such-extension"), true));
}

// A desktop entry that cannot be written is reported, and no extension is
// pointed at an entry that is not there.
TEST_F(RegistryToolsTest, AFailedEntryWriteIsReportedAndAssociatesNothing)
{
    const QString applications = QFileInfo(TRegistryTools::desktopEntryFileName()).absolutePath();
    // With a plain file where the folder should be, no entry can be created below it.
    WriteFile(applications, "a file in the folder's place");
    EXPECT_FALSE(TRegistryTools::registerFileType(QStringLiteral("tsr"), true));
    EXPECT_FALSE(TRegistryTools::isFileTypeRegistered(QStringLiteral("tsr")));
    // The missing list shows that a failed entry stops the work before any association is written.
    EXPECT_FALSE(QFile::exists(TRegistryTools::mimeAppsFileName()));
    EXPECT_FALSE(TRegistryTools::registerFileType(QStringLiteral("no-such-extension"), true));
}

} // namespace
