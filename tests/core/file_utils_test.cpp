/*
 * Covers the file helpers from pure path handling up to the questions asked before a save. The
 * path tests work on strings alone. The others use a fixture that redirects the documents folder
 * into a temporary one, so nothing lands in the user's real folders. They check that a save goes
 * through a temporary file beside the target and leaves either the old or the new content, that
 * folder copies take only newer matching files, and that the overwrite question travels through
 * the application event queue to a handler that answers it. Text results follow one convention:
 * empty means success, anything else is the reason.
 */
#include "core/file_utils.h"

#include "core/app_event_queue.h"
#include "core/file_gate.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "platform/known_folders.h"
#include "support/fake_ui_services.h"
#include "support/read_only_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

namespace {

// One input with its expected result, for the tests that run a path function over a table.
struct PathCase
{
    const char* input;
    const char* expected;
};

TEST(PathNames, ExtensionHandling)
{
    // A dot in a folder name is no extension, and neither is a dot at the end. A leading dot
    // depends on the path: ".hidden" alone has no extension, while "/x/.cfg" gives "cfg".
    const PathCase extensions[] = {
        {"image.png", "png"}, {"archive.tar.gz", "gz"}, {"/a.b/c", ""},  {".hidden", ""},
        {"noext", ""},        {"", ""},                 {"name.", ""},   {"/x/.cfg", "cfg"},
    };
    for (const PathCase& c : extensions)
        EXPECT_EQ(GetExtensionWithoutDot(c.input), c.expected) << c.input;

    // The only dot is in the folder part, so nothing may be cut off.
    const PathCase removed = {"/a.b/c", "/a.b/c"};
    EXPECT_EQ(RemoveFileExtension(removed.input), removed.expected);
    EXPECT_EQ(RemoveFileExtension("/x/a.pal"), "/x/a");
    EXPECT_EQ(RemoveFileExtension(""), "");
    EXPECT_EQ(ReplaceFileExtension("a.pal", "gpl"), "a.gpl");
    // A name without an extension gets the new one appended.
    EXPECT_EQ(ReplaceFileExtension("/x/readme", "txt"), "/x/readme.txt");
}

TEST(PathNames, CombineDepthAndRelativeTests)
{
    EXPECT_EQ(CombinePath("/a", "/b"), "/a/b");
    EXPECT_EQ(CombinePath("/a/", "b"), "/a/b");
    // An empty base gives an empty result and not the bare name, while an empty name gives the
    // base with a closing slash. One slash joins the parts whether both, one or neither brings its
    // own.
    EXPECT_EQ(CombinePath("", "b"), "");
    EXPECT_EQ(CombinePath("/a", ""), "/a/");

    // Counts the folders between the root and the file: "/a/b/f" has a and b, so 2. A file
    // directly in the root and a bare name both give 0.
    EXPECT_EQ(GetPathDepth("/f"), 0);
    EXPECT_EQ(GetPathDepth("/a/b/f"), 2);
    EXPECT_EQ(GetPathDepth("f"), 0);

    EXPECT_TRUE(IsRelativePath("img/b.png"));
    EXPECT_FALSE(IsRelativePath("/img/b.png"));
}

TEST(PathNames, RelativePathsFromABaseFile)
{
    struct Case
    {
        const char* base;
        const char* name;
        const char* expected;
    };
    // The base is a file, so the path starts from its folder. From "/p/a/b/x.tsr" to
    // "/p/c/d/y.png" the common part is "/p": two steps up leave b and a, then c/d/y.png follows.
    // A name that is already relative comes back unchanged.
    const Case cases[] = {
        {"/p/x.tsr", "/p/img/b.png", "img/b.png"},
        {"/p/sub/x.tsr", "/p/img/b.png", "../img/b.png"},
        {"/p/sub/x.tsr", "/p/b.png", "../b.png"},
        {"/p/x.tsr", "/p/b.png", "b.png"},
        {"/p/x.tsr", "/q/b.png", "/q/b.png"}, // only the root in common
        {"/p/x.tsr", "rel/b.png", "rel/b.png"},
        {"/p/a/b/x.tsr", "/p/c/d/y.png", "../../c/d/y.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetRelativePath(c.base, c.name), c.expected) << c.base << " " << c.name;
}

TEST(PathNames, ParentReferencesCollapse)
{
    // Each ".." removes the part before it, so in "/a/b/../../c" the first takes b and the second
    // takes a. A leading ".." has nothing before it and stays.
    const PathCase cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/b/../../c", "/c"},
        {"/a/b/c", "/a/b/c"},
        {"../x", "../x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(CollapseParentReferences(c.input), c.expected) << c.input;
}

// Qt decodes file names as UTF-8: a name with other bytes decodes to another
// file's name. Only such names are picked out, as the decoded arguments give them.
TEST(PathNames, CommandLineNamesThatDoNotSurviveDecodingArePickedOut)
{
    // 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte, which "(" is not. The bytes
    // C3 A9 form a valid character, so that name is not picked. "-x" with 0xFF is broken as well
    // but starts with a dash, so it is not taken for a file.
    const char* argv[] = {"tessary", "walk\xFF.tsr", "caf\xC3\xA9.tsr", "-l", "-x\xFF", "/abs/\xC3(.png", "plain.gif"};
    const int argc = static_cast<int>(std::size(argv));
    EXPECT_EQ(UndecodableCommandLineFiles(argc, argv, QStringLiteral("/work/here")),
              (QStringList{QStringLiteral("/work/here/walk\uFFFD.tsr"), QStringLiteral("/abs/\uFFFD(.png")}));
    // Each is one of the names the decoded command line gives.
    QStringList decoded;
    for (const char* argument : argv)
        decoded << QString::fromLocal8Bit(argument);
    // The picked names are compared with this list, so both functions have to resolve relative
    // names against the folder in the same way.
    const QStringList files = CommandLineFiles(decoded, QStringLiteral("/work/here"));
    for (const QString& name : UndecodableCommandLineFiles(argc, argv, QStringLiteral("/work/here")))
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
    // With a count of 1 only the program's own name is looked at, although the array holds more.
    EXPECT_TRUE(UndecodableCommandLineFiles(1, argv, QStringLiteral("/work/here")).isEmpty());
}

TEST(PathNames, InvalidFileNameCharactersBecomeUnderscores)
{
    EXPECT_EQ(MakeValidFileName("a:b?c"), "a_b_c");
    // Nine forbidden characters become nine underscores, one for each, and the rest of the name
    // stays.
    EXPECT_EQ(MakeValidFileName("\"*/:<>?\\|ok"), "_________ok");
}

// Gives each test a temporary folder with a documents folder inside and the text resources loaded,
// so that error texts can be compared.
class FileUtilsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Set before anything asks for the documents folder. The override is shared by the
        // process, so TearDown clears it again, together with the logging switch.
        SetDocumentsFolderOverride(folder.filePath("Documents"));
        QDir().mkpath(folder.filePath("Documents"));
        InitializeTextResources(folder.path());
    }
    void TearDown() override
    {
        TearDownTextResources();
        SetDocumentsFolderOverride(QString());
        SetDebugLogEnabled(false);
    }

    // Creates the file with any parent folders it needs and returns its full path.
    QString makeFile(const QString& relative, const QByteArray& content) const
    {
        const QString fileName = folder.filePath(relative);
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return fileName;
    }

    static QByteArray contentOf(const QString& fileName)
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    // Setting a time needs an open file. ReadWrite keeps the content, where WriteOnly alone would
    // empty it.
    static void setWriteTime(const QString& fileName, const QDateTime& time)
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QTemporaryDir folder;
};

TEST_F(FileUtilsTest, SafeWriterReplacesOnlyOnCommit)
{
    const QString target = makeFile("t.bin", "old");
    {
        // The block ends the writer's life before the folder is listed, so the listing shows that
        // a cancelled write leaves no temporary file.
        TSafeFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        writer.write(QByteArray("new content"));
        EXPECT_EQ(contentOf(target), "old"); // untouched until the commit
        writer.cancel();
    }
    EXPECT_EQ(contentOf(target), "old");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"t.bin"}));

    EXPECT_TRUE(WriteFileReplacing(target, "new").isEmpty());
    EXPECT_EQ(contentOf(target), "new");
    // A missing target folder is an error; the writer does not create it.
    EXPECT_FALSE(WriteFileReplacing(folder.filePath("none/x.bin"), "x").isEmpty());
}

// Every name the file system takes can be saved: the temporary file beside it
// is cut short where the name is too long for its ending, at a whole
// character, and still names its writer; a short name keeps its whole name.
TEST_F(FileUtilsTest, SafeWriterSavesTheLongestNamesTheFileSystemTakes)
{
    // The form of a temporary name: the target's name or its beginning, ".~", the process id, a
    // dash, eight hex digits and ".tmp".
    const QString ownedTemporary =
        QStringLiteral("^.+\\.~%1-[0-9a-f]{8}\\.tmp$").arg(QCoreApplication::applicationPid());
    // In bytes the names take 251 + 4 = 255, 125 * 2 + 4 = 254 and 62 * 4 + 5 = 253. Each fits the
    // limit of 255 but leaves no room for the temporary ending. The characters of one, two and
    // four bytes put the cut at different places.
    const QString names[] = {QString(251, u'a') + QStringLiteral(".tsr"),
                             QString(125, QChar(0x00E9)) + QStringLiteral(".tsr"),
                             QString::fromUtf8("\xF0\x9F\x98\x80").repeated(62) + QStringLiteral("a.tsr")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_LE(QFile::encodeName(name).size(), 255);
        const QString target = folder.filePath(name);
        const QString temporary = QFileInfo(TemporaryFileNameBeside(target)).fileName();
        EXPECT_LE(QFile::encodeName(temporary).size(), 255);
        // A cut inside a character would leave bytes that do not decode back to the same name.
        EXPECT_EQ(QString::fromLocal8Bit(QFile::encodeName(temporary)), temporary);
        EXPECT_TRUE(QRegularExpression(ownedTemporary).match(temporary).hasMatch()) << temporary.toStdString();
        EXPECT_TRUE(name.startsWith(temporary.left(temporary.indexOf(QStringLiteral(".~")))));

        EXPECT_EQ(WriteFileReplacing(target, "first"), "");
        // The first write creates the file and the second replaces it, so both ways are tried with
        // each name.
        EXPECT_EQ(WriteFileReplacing(target, "second"), "");
        EXPECT_EQ(contentOf(target), "second");
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{name});
        QFile::remove(target);
    }
    EXPECT_TRUE(TemporaryFileNameBeside(folder.filePath("t.bin")).startsWith(folder.filePath("t.bin.~")));
}

TEST_F(FileUtilsTest, ReplacedFilesKeepTheirPermissionsAndLinks)
{
    // The owner, group and other bits (the "user" ones repeat the owner's).
    const auto modeOf = [](const QString& file) { return QFile::permissions(file) & 0x7077; };
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString target = makeFile("kept.bin", "old");
    // Owner-only access differs from what a new file usually gets, so a replacement that did not
    // carry the old permissions over would show.
    ASSERT_TRUE(QFile::setPermissions(target, ownerOnly));
    const QString link = folder.filePath("link.bin");
    ASSERT_TRUE(QFile::link(target, link));

    EXPECT_EQ(WriteFileReplacing(link, "through the link"), "");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), "through the link");
    EXPECT_EQ(modeOf(target), ownerOnly);

    // A writer's own temporary file replaces the target the same way.
    const QString temporary = TemporaryFileNameBeside(link);
    EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(target).absolutePath());
    // The bare name is enough because the line above showed that the temporary file belongs in the
    // target's folder, which is the fixture's folder.
    makeFile(QFileInfo(temporary).fileName(), "from a temporary file");
    EXPECT_EQ(ReplaceFileWithTemporary(temporary, link), "");
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(target), "from a temporary file");
    EXPECT_EQ(modeOf(target), ownerOnly);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"kept.bin", "link.bin"}));
}

// A link whose target is missing is never followed: the save would make a
// file wherever it points, outside the folder the user picked. The link
// itself is replaced, by every way of writing.
TEST_F(FileUtilsTest, ALinkWhoseTargetIsMissingIsReplacedNotFollowed)
{
    QDir().mkpath(folder.filePath("outside"));
    const QString outside = folder.filePath("outside/side.pal");
    const QString side = folder.filePath("side.pal");
    // Writes the temporary file itself and then hands it over, as a writer with its own output
    // code does. The file is closed first, so that its 3 bytes are on disk before it takes the
    // target's place.
    const auto replaceByTemporary = [](const QString& target) {
        const QString temporary = TemporaryFileNameBeside(target);
        QFile file(temporary);
        if (!file.open(QIODevice::WriteOnly) || file.write("new") != 3)
            return QStringLiteral("not written");
        file.close();
        return ReplaceFileWithTemporary(temporary, target);
    };
    // Both ways return an empty text on success, so the loop can check them alike.
    const std::function<QString(const QString&)> writes[] = {
        [](const QString& target) { return WriteFileReplacing(target, "new"); },
        replaceByTemporary,
    };
    for (const auto& write : writes) {
        ASSERT_TRUE(QFile::link(outside, side));
        EXPECT_EQ(write(side), "");
        EXPECT_FALSE(QFileInfo(side).isSymLink());
        EXPECT_EQ(contentOf(side), "new");
        EXPECT_FALSE(QFileInfo::exists(outside));
        EXPECT_TRUE(QDir(folder.filePath("outside")).isEmpty());
        // Clears the name for the next round, because a link cannot be made where a file already
        // exists.
        ASSERT_TRUE(QFile::remove(side));
    }
}

TEST_F(FileUtilsTest, SafeWriterPatchesOnlyBytesAlreadyWritten)
{
    const QString target = makeFile("patched.bin", "old");
    TSafeFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    ASSERT_TRUE(writer.write(QByteArray("header:????|body")));
    EXPECT_EQ(writer.size(), 16);
    // The text before the question marks is 7 bytes long, so the patch covers bytes 7 to 10 of 16
    // and the size stays as it was.
    EXPECT_TRUE(writer.writeAt(7, "1234", 4));
    EXPECT_EQ(writer.size(), 16);
    EXPECT_EQ(writer.commit(), "");
    EXPECT_EQ(contentOf(target), "header:1234|body");

    // A patch past the end fails the writer: nothing is replaced.
    TSafeFileWriter beyond(target);
    ASSERT_TRUE(beyond.open());
    ASSERT_TRUE(beyond.write(QByteArray("new")));
    // Three bytes are written; two more from position 2 would end at 4, one past the end. The
    // failure sticks to the writer, so the commit fails as well, even though the first write
    // succeeded.
    EXPECT_FALSE(beyond.writeAt(2, "xy", 2));
    EXPECT_NE(beyond.commit(), "");
    EXPECT_EQ(contentOf(target), "header:1234|body");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"patched.bin"}));
}

TEST_F(FileUtilsTest, JoinedFilePutsSourcesInOrderAndMayIncludeTheTarget)
{
    const QString preview = makeFile("preview.bmp", "BM-preview|");
    const QString packed = makeFile("project.tsr", "PK-project");
    // The target is also a source, so its old bytes have to be read before it is replaced.
    EXPECT_EQ(WriteJoinedFile(packed, {preview, packed}), "");
    EXPECT_EQ(contentOf(packed), "BM-preview|PK-project");
}

TEST_F(FileUtilsTest, JoinedFileWithUnreadableSourceLeavesTargetWhole)
{
    const QString target = makeFile("project.tsr", "original");
    const QString missing = folder.filePath("missing.bmp");
    const QString error = WriteJoinedFile(target, {missing, target});
    EXPECT_FALSE(error.isEmpty());
    // The error has to be about the source that cannot be read and not the general text for a
    // failed write.
    EXPECT_FALSE(error.contains("Could not write File."));
    EXPECT_EQ(contentOf(target), "original");
    // No temporary file is left behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList({"project.tsr"}));
}

TEST_F(FileUtilsTest, JoinedFileNeedsAnExistingTarget)
{
    const QString source = makeFile("a.bin", "a");
    const QString target = folder.filePath("new.tsr");
    // Joining only replaces a file that is there. For a missing target it returns the write error
    // with the path on a second line and creates nothing.
    EXPECT_EQ(WriteJoinedFile(target, {source}), "Could not write File.\r\n" + target);
    EXPECT_FALSE(QFile::exists(target));
}

TEST_F(FileUtilsTest, FolderCopyTakesOnlyNewerMatchingFiles)
{
    // Two fixed times a day apart leave no doubt about which file is newer, however coarse the
    // file system's clock is.
    const QDateTime older = QDateTime::currentDateTime().addDays(-2);
    const QDateTime newer = QDateTime::currentDateTime().addDays(-1);
    const QString sourceNew = makeFile("src/a.pal", "new a");
    // Source and target of b.pal get the same time further down. Equal is not newer, so the target
    // keeps its own content.
    const QString sourceSame = makeFile("src/b.pal", "source b");
    makeFile("src/skip.txt", "not matched");
    makeFile("src/win256.pal", "excluded");
    // The pattern applies to folders too: sub.pal and empty.pal match "*.pal" and are copied,
    // while the folder named other is left out.
    const QString nested = makeFile("src/sub.pal/c.pal", "nested");
    QDir().mkpath(folder.filePath("src/empty.pal"));
    QDir().mkpath(folder.filePath("src/other"));
    QFile::link(folder.filePath("src"), folder.filePath("src/loop.pal")); // must not recurse forever
    const QString targetOld = makeFile("dst/a.pal", "old a");
    const QString targetSame = makeFile("dst/b.pal", "target b");
    // Times are set only after the files are written, because writing would set them to the
    // present.
    setWriteTime(sourceNew, newer);
    setWriteTime(targetOld, older);
    setWriteTime(sourceSame, newer);
    setWriteTime(targetSame, newer);
    setWriteTime(nested, newer);

    // The exclusions are one text separated by commas, with blanks allowed after them. win256.pal
    // matches the pattern but is on the list, so it stays behind.
    CopyFolderContents(folder.filePath("src"), "*.pal", folder.filePath("dst"), "win256.pal, winweb.pal, x.pal");

    EXPECT_EQ(contentOf(folder.filePath("dst/a.pal")), "new a");
    // The copy takes over the source's time. A second run would therefore find equal times and
    // copy nothing.
    EXPECT_EQ(GetFileWriteTime(folder.filePath("dst/a.pal")), GetFileWriteTime(sourceNew));
    EXPECT_EQ(contentOf(folder.filePath("dst/b.pal")), "target b");
    EXPECT_FALSE(QFile::exists(folder.filePath("dst/skip.txt")));
    EXPECT_FALSE(QFile::exists(folder.filePath("dst/win256.pal")));
    EXPECT_EQ(contentOf(folder.filePath("dst/sub.pal/c.pal")), "nested");
    EXPECT_TRUE(QFileInfo(folder.filePath("dst/empty.pal")).isDir());
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("dst/other")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath("dst/loop.pal")));

    // "*.*" takes every name, also those without a dot.
    makeFile("src2/README", "r");
    QDir().mkpath(folder.filePath("dst2"));
    CopyFolderContents(folder.filePath("src2"), "*.*", folder.filePath("dst2"), "");
    EXPECT_EQ(contentOf(folder.filePath("dst2/README")), "r");
}

TEST_F(FileUtilsTest, WriteTimeIsZeroForMissingFiles)
{
    EXPECT_EQ(GetFileWriteTime(folder.filePath("missing")), 0);
    const QString file = makeFile("x", "x");
    setWriteTime(file, QDateTime::fromMSecsSinceEpoch(0));
    // The result counts steps of 100 nanoseconds from the start of 1601, so the start of 1970 is
    // this large number. A missing file's 0 therefore cannot be confused with a file dated 1970.
    EXPECT_EQ(GetFileWriteTime(file), 116444736000000000LL);
}

TEST_F(FileUtilsTest, FoldersFollowTheDocumentsFolder)
{
    const QString documents = folder.filePath("Documents");
    EXPECT_EQ(GetDocumentsFolder(), documents);
    EXPECT_EQ(GetUserDataFolder(), documents + "/Tessary - V8");
    EXPECT_EQ(GetSettingsFolder(), documents + "/Tessary - V8/.settings");
    EXPECT_EQ(GetNewsFilePath(), documents + "/Tessary - V8/.settings/news.rtf");
    // The palettes, patterns, fonts and samples folders end with a slash, so a file name can be
    // appended directly. The user data and settings folders above do not.
    EXPECT_EQ(GetPalettesFolder(), documents + "/Tessary - V8/palettes/");
    EXPECT_EQ(GetPatternsFolder(), documents + "/Tessary - V8/patterns/");
    EXPECT_EQ(GetFontsFolder(), documents + "/Tessary - V8/fonts/");
    EXPECT_EQ(GetSamplesFolder(), documents + "/Tessary - V8/samples/");
    EXPECT_EQ(GetPreReleaseDataFolder(), documents + "/Tessary - V8 - beta");
    // Only the Documents folder was made by the fixture's own mkpath; these two are expected to
    // exist once the functions above have been asked for them.
    EXPECT_TRUE(QFileInfo(documents + "/Tessary - V8/.settings").isDir());
    EXPECT_TRUE(QFileInfo(documents + "/Tessary - V8/samples").isDir());
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
}

TEST_F(FileUtilsTest, LogWritesTimeStampedAsciiLinesOnlyWhenAsked)
{
    const QString log = GetDebugLogFileName();
    EXPECT_EQ(log, folder.filePath("Documents/tessary.log"));
    // Neither forced nor enabled, so not even an empty log file may appear.
    WriteLog("ignored", false);
    EXPECT_FALSE(QFile::exists(log));
    // The second argument forces the line out while logging is still off. The umlaut is outside
    // ASCII and has to arrive as a question mark.
    WriteLog(QStringLiteral("forced \u00E4"), true);
    SetDebugLogEnabled(true);
    WriteLog("second", false);
    const QList<QByteArray> lines = contentOf(log).split('\n');
    // Two lines, each closed by a line break, split into three pieces, the last one empty.
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d,\\d{3} "));
    EXPECT_TRUE(stamp.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" forced ?"));
    EXPECT_TRUE(lines[1].endsWith(" second"));
}

TEST_F(FileUtilsTest, OverwriteIsConfirmedThroughTheBus)
{
    InitializeAppEventQueue();
    QString asked;
    // The handler reads this through a reference, so changing it between calls changes the next
    // reply.
    int32_t answer = mrNo;
    int32_t popups = 0;
    auto handler = std::make_unique<TEmbeddedAppEventHandler>();
    // Only message popups are accepted, which is what makes the static cast in the process
    // callback valid.
    handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
        return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
    };
    // Stands in for the user: records the question, counts it and writes the answer into the
    // event, where the asking code finds it. It refers to local variables, so the queue is torn
    // down at the end of the test, while they still exist.
    handler->onEmbeddedAppEventProcess = [&](TAppEvent& event) {
        auto& popup = static_cast<TMessagePopupEvent&>(event);
        asked = popup.text();
        ++popups;
        EXPECT_TRUE(popup.msgDlgButtons() == TMsgDlgButtons({mbYes, mbNo}));
        popup.setMsgDlgResult(answer);
    };
    AppEventQueue()->addHandler(std::move(handler));

    // A file that does not exist needs no question, so the answer is yes and nothing was asked.
    EXPECT_TRUE(ConfirmOverwrite(folder.filePath("absent.png")));
    EXPECT_TRUE(asked.isEmpty());

    const QString existing = makeFile("there.png", "x");
    EXPECT_FALSE(ConfirmOverwrite(existing));
    EXPECT_EQ(asked, existing + " exists!\nOverwrite?");
    // A refusal leaves no confirmation behind; only the yes below does.
    EXPECT_FALSE(IsConfirmedForCommand(existing));
    answer = mrYes;
    EXPECT_TRUE(ConfirmOverwrite(existing));
    // What the user agreed to is what the file gate lets the command replace.
    EXPECT_TRUE(IsConfirmedForCommand(existing));
    DisarmFileGate();

    // A picture and its side files: one question names those that are there,
    // a link whose target is missing too (the save replaces the link); a side
    // file the user did not name is told by its sentence, once, under the
    // files named.
    const QString palette = makeFile("there.pal", "JASC-PAL");
    const QString dangling = folder.filePath("dangling.pal");
    ASSERT_TRUE(QFile::link(folder.filePath("elsewhere/missing.pal"), dangling));
    const QString second = makeFile("there-2.png", "x");
    const QString paletteSentence = "The Palette of there.png is written beside it as " + palette + ", which exists.";
    const TFilesToWrite::TSideFile paletteBeside{palette, paletteSentence};
    // This side file does not exist, so its sentence must not turn up in any question.
    const TFilesToWrite::TSideFile absentBeside{folder.filePath("there.alpha.png"), "never told"};
    const QString danglingSentence = "The Palette of there.png is written beside it as " + dangling + ", which exists.";
    const QString paletteRemovedSentence = "The Palette file " + palette + " beside there.png is removed.";
    // The third value marks a side file that the save removes instead of writing; it decides
    // between the two closing questions.
    const TFilesToWrite::TSideFile paletteRemoved{palette, paletteRemovedSentence, true};
    const QString secondRemovedSentence = "The File " + second + " is removed.";
    const TFilesToWrite::TSideFile secondRemoved{second, secondRemovedSentence, true};
    const TFilesToWrite::TSideFile absentRemoved{folder.filePath("there.alpha.png"), "never told", true};
    struct Case
    {
        TFilesToWrite files;
        QString question;
    };
    // An empty question means that none may be asked. One existing named file gives "exists!",
    // while two or more are listed under "These Files exist:". In the third case four names shrink
    // to two, because there.alpha.png is absent and there.png is named twice.
    const Case cases[] = {
        {{{folder.filePath("absent.png"), folder.filePath("absent.pal")}, {}}, QString()},
        {{{folder.filePath("absent.png"), palette}, {}}, palette + " exists!\nOverwrite?"},
        {{{existing, folder.filePath("there.alpha.png"), palette, existing}, {}},
         "These Files exist:\n" + existing + "\n" + palette + "\nOverwrite?"},
        {{{folder.filePath("absent.png"), dangling}, {}}, dangling + " exists!\nOverwrite?"},
        {{{folder.filePath("absent.png")}, {{dangling, danglingSentence}}}, danglingSentence + "\nOverwrite?"},
        {{{folder.filePath("absent.png")}, {absentBeside}}, QString()},
        {{{folder.filePath("absent.png")}, {paletteBeside, absentBeside}}, paletteSentence + "\nOverwrite?"},
        {{{existing}, {paletteBeside, paletteBeside}}, existing + " exists!\n" + paletteSentence + "\nOverwrite?"},
        {{{existing, second}, {paletteBeside}},
         "These Files exist:\n" + existing + "\n" + second + "\n" + paletteSentence + "\nOverwrite?"},
        // Named by the user as well: named, not told again.
        {{{palette}, {paletteBeside}}, palette + " exists!\nOverwrite?"},
        // A save that only removes files asks to remove them; one that also
        // replaces a file asks to overwrite.
        {{{folder.filePath("absent.png")}, {paletteRemoved}}, paletteRemovedSentence + "\nRemove it?"},
        {{{folder.filePath("absent.png")}, {paletteRemoved, secondRemoved, absentRemoved}},
         paletteRemovedSentence + "\n" + secondRemovedSentence + "\nRemove them?"},
        {{{existing}, {paletteRemoved}}, existing + " exists!\n" + paletteRemovedSentence + "\nOverwrite?"},
        {{{folder.filePath("absent.png")}, {paletteRemoved, {dangling, danglingSentence}}},
         paletteRemovedSentence + "\n" + danglingSentence + "\nOverwrite?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.files.named.join(u' ') + " / " + QString::number(c.files.beside.size())).toStdString());
        // Each case runs with both answers, so the result is shown to follow the user and not a
        // fixed value.
        for (const int32_t given : {mrNo, mrYes}) {
            answer = given;
            asked.clear();
            const int32_t before = popups;
            const bool agreed = ConfirmOverwrite(c.files);
            // The difference in the counter shows that one popup covers all the files, however
            // many there are.
            EXPECT_EQ(popups - before, c.question.isEmpty() ? 0 : 1);
            EXPECT_EQ(asked, c.question);
            // Without a question the save goes ahead even while the handler would answer no.
            EXPECT_EQ(agreed, c.question.isEmpty() || given == mrYes);
        }
    }
    TearDownAppEventQueue();
}

// A name the save could not write is refused with its reason before any
// other question; the limit is the file system's, counted in encoded bytes.
TEST_F(FileUtilsTest, SaveNamesAreRefusedWithTheirReason)
{
    // Creates the folder "taken" as a side effect, which one of the cases below needs.
    makeFile("taken/inside.png", "x");
    const QString blank = "Its Name is blank.";
    const QString tooLong = "Its Name is too long.";
    // The name is given twice, as the user chose it and with its ending added, because some
    // refusals depend on the one and some on the other.
    struct TNameCase
    {
        QString chosen;
        QString written; // the chosen name with its type's ending
        QString refusal;
    };
    const QString longest = QString(251, u'a') + ".png";
    const QString twoByteLongest = QString(125, QChar(0x00E9)) + ".png"; // 254 bytes
    // With the 4 bytes of ".png", 251 letters reach exactly 255 and pass, while 252 reach 256 and
    // are refused. "taken" is refused as a folder although "taken.png" would be free. ".png"
    // counts as blank because nothing stands before the ending.
    const TNameCase cases[] = {
        {"keep", "keep.png", ""},
        {" ", " .png", blank},
        {".png", ".png", blank},
        {"taken", "taken.png", "It is a Folder, not a File."},
        {"missing/keep", "missing/keep.png", "Its Folder does not exist."},
        {QString(251, u'a'), longest, ""},
        {twoByteLongest, twoByteLongest, ""},
        {QString(252, u'a'), QString(252, u'a') + ".png", tooLong},
        {QString(255, u'a'), QString(255, u'a') + ".png", tooLong},
        {QString(255, u'a') + ".png", QString(255, u'a') + ".png", tooLong},
        {QString(126, QChar(0x00E9)), QString(126, QChar(0x00E9)) + ".png", tooLong}, // 256 bytes
        // Too long only once its ending is on.
        {QString(254, u'a'), QString(254, u'a') + ".png", tooLong},
    };
    for (const TNameCase& name : cases) {
        SCOPED_TRACE(name.written.toStdString());
        // Both names are passed as full paths. The 255-byte name passes although its path is
        // longer, so the limit applies to the last part alone.
        EXPECT_EQ(SaveFileNameRefusal(folder.filePath(name.chosen), folder.filePath(name.written)), name.refusal);
    }

    // A folder that takes no new file, which every save makes beside the old
    // one: refused with the system's reason, for a new name and an old one.
    makeFile("locked/old.png", "x");
    const TReadOnlyFolder locked(folder.filePath("locked"));
    // If the folder still took new files, the refusals below would have no cause, so the test
    // stops here in that case.
    ASSERT_TRUE(locked.holds());
    for (const char* name : {"locked/old", "locked/new"}) {
        SCOPED_TRACE(name);
        const QString refusal = SaveFileNameRefusal(folder.filePath(name), folder.filePath(name) + ".png");
        // Refused by its mode, or for root by the immutable flag.
        QStringList reasons;
        for (const int code : {EACCES, EPERM})
            reasons << "No File can be written into its Folder: " + QString::fromLocal8Bit(std::strerror(code)) + ".";
        EXPECT_TRUE(reasons.contains(refusal)) << refusal.toStdString();
    }
}

TEST_F(FileUtilsTest, FolderSelectionGoesThroughTheUiServices)
{
    QString chosen = "/start";
    // No UI services exist yet, so the selection fails without a dialog and leaves the variable
    // alone.
    EXPECT_FALSE(SelectFolder(nullptr, "Pick", chosen));
    // Creating the fake is enough to make it the one that SelectFolder talks to; it is not passed
    // in.
    TFakeUiServices ui;
    EXPECT_FALSE(SelectFolder(nullptr, "Pick", chosen)); // cancelled
    EXPECT_EQ(chosen, "/start");
    ui.chosenFolder = "/start/picked";
    EXPECT_TRUE(SelectFolder(nullptr, "Pick", chosen));
    EXPECT_EQ(chosen, "/start/picked");
    // Two titles for three calls: the first call came before the fake existed, while the cancelled
    // one did reach it.
    EXPECT_EQ(ui.folderTitles, (std::vector<QString>{"Pick", "Pick"}));
}

} // namespace
