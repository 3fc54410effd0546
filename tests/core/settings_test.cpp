/*
 * Tests the settings store, the key objects that read and write through it, and the property
 * facade on top, against real files in a temporary folder. Values written through TRegIniFile go
 * into a cached tree that open keys share, and from there to one INI file per tree. Most tests
 * write, drop the cache with restart() and read again, so that the answer has to come from the
 * disk. The failure tests check that stored bytes survive and that the user is told once. Root
 * folder, tree reader and cache are static, so the fixture resets the first two after each test.
 */
#include "core/ini_file.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"
#include "core/settings_store.h"
#include "core/text_table.h"
#include "support/fake_ui_services.h"
#include "support/file_size_limit.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString RootKey = QStringLiteral("\\Software\\Velnara\\Tessary 8");
const QString PreviousKey = QStringLiteral("\\Software\\Velnara\\Tessary 7");

class SettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        TSettingsStore::setRootFolder(root.path());
    }
    void TearDown() override
    {
        // The reader is static, so a failing one installed by a test would otherwise serve the
        // next test too. Doing it here also covers a test that an assertion ended early.
        TSettingsStore::setTreeReader(nullptr);
        TSettingsStore::setRootFolder(root.path() + QStringLiteral("/unused"));
    }

    // As if the program started again.
    static void restart() { TSettingsStore::discardCache(); }

    // Gives an empty string when the file cannot be opened, so a missing file and an empty one
    // look alike to the caller.
    QString storedText(const QString& keyPath) const
    {
        QFile file(TSettingsStore::treeFileName(keyPath));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir root;
};

TEST_F(SettingsStoreTest, ValuesPersistAsTextUnderTheConfigRoot)
{
    {
        // The inner scope ends the writer without a call to UpdateFile; the checks below expect
        // the text to be in the file by then.
        TRegIniFile reg(RootKey);
        reg.WriteInteger("Preferences", "DefaultZoom", -8);
        reg.WriteBool("Preferences", "AutoMove", true);
        reg.WriteString("Directories", "AppDir", "/opt/tessary/");
    }
    // The leading Software part is dropped, the remaining key parts become folders, and the tree's
    // file in the last one is settings.ini.
    EXPECT_EQ(TSettingsStore::treeFileName(RootKey), root.path() + "/Velnara/Tessary 8/settings.ini");
    const QString text = storedText(RootKey);
    // Pins the stored form: CRLF line ends, names in the order they were written with their case
    // kept, and true as 1.
    EXPECT_TRUE(text.contains("[Preferences]\r\nDefaultZoom=-8\r\nAutoMove=1\r\n")) << text.toStdString();

    restart();
    const TRegIniFile reg(RootKey);
    EXPECT_EQ(reg.ReadInteger("preferences", "defaultzoom", 0), -8);
    EXPECT_TRUE(reg.ReadBool("PREFERENCES", "AUTOMOVE", false));
    EXPECT_EQ(reg.ReadString("Directories", "AppDir", ""), "/opt/tessary/");
}

TEST_F(SettingsStoreTest, MissingOrUnparsableValuesReadAsDefault)
{
    TRegIniFile reg(RootKey);
    reg.WriteString("P", "junk", "abc");
    reg.WriteString("P", "seven", "7");
    reg.WriteString("P", "empty", "");
    EXPECT_EQ(reg.ReadInteger("P", "junk", 8), 8);
    EXPECT_EQ(reg.ReadInteger("P", "missing", 3), 3);
    EXPECT_EQ(reg.ReadInteger("Nowhere", "x", 4), 4);
    // A number other than 0 or 1 still reads as true, while the unparsable "abc" in the next check
    // falls back to the default.
    EXPECT_TRUE(reg.ReadBool("P", "seven", false));
    EXPECT_TRUE(reg.ReadBool("P", "junk", true));
    // A stored empty string is a value, so the default is not used.
    EXPECT_EQ(reg.ReadString("P", "empty", "default"), "");
    EXPECT_EQ(reg.ReadString("P", "missing", "default"), "default");
}

TEST_F(SettingsStoreTest, NamesMatchOnlyAsciiCaseInsensitively)
{
    TRegIniFile reg(RootKey);
    reg.WriteString("S", QStringLiteral("\u00E4x"), "lower");
    // Only the ASCII letters differ in case here (s for S, X for x), so the value is found. The
    // next lookup also changes the umlaut's case and must miss.
    EXPECT_EQ(reg.ReadString("s", QStringLiteral("\u00E4X"), "none"), "lower");
    EXPECT_EQ(reg.ReadString("s", QStringLiteral("\u00C4X"), "none"), "none");
}

TEST_F(SettingsStoreTest, AwkwardNamesAndValuesSurviveARestart)
{
    // Written unescaped, each of these could come back changed: a line break ends the entry, outer
    // blanks get trimmed, a backslash followed by x41 could be decoded as the letter A, and a
    // leading semicolon or bracket has a meaning of its own in an INI file.
    const QStringList values = {"two\r\nlines", "  outer blanks  ", "back\\slash\\x41", "tab\there", ";x", "[y]"};
    {
        TRegIniFile reg(RootKey);
        for (int i = 0; i < values.size(); ++i)
            reg.WriteString("S", QStringLiteral("v%1").arg(i), values[i]);
        reg.WriteString("S", "a=b", "name with equals");
        reg.WriteString("S", ";comment", "name like a comment");
        reg.WriteString("S", "[bracket", "name like a section");
    }
    restart();
    TRegIniFile reg(RootKey);
    for (int i = 0; i < values.size(); ++i)
        EXPECT_EQ(reg.ReadString("S", QStringLiteral("v%1").arg(i), "?"), values[i]);
    EXPECT_EQ(reg.ReadString("S", "a=b", "?"), "name with equals");
    EXPECT_EQ(reg.ReadString("S", ";comment", "?"), "name like a comment");
    EXPECT_EQ(reg.ReadString("S", "[bracket", "?"), "name like a section");
    // Listing the section has to return decoded names, just as a lookup accepts them.
    QStringList names;
    reg.ReadSection("S", names);
    EXPECT_TRUE(names.contains("a=b"));
}

TEST_F(SettingsStoreTest, SubKeysAreNestedSectionsAndEraseTakesChildren)
{
    {
        // A key opened below the root works on the same tree, so its sections are reachable from
        // the root key as Dialogs\TDlgResize.
        TRegIniFile dialogs(RootKey + "\\Dialogs");
        dialogs.WriteInteger("TDlgResize", "width", 5);
        dialogs.WriteInteger("TDlgResize\\Deeper", "x", 1);
        // An empty section name addresses the opened key itself; from the root key this value is
        // found in section Dialogs.
        dialogs.WriteInteger("", "dlg.main.left", 10);
    }
    TRegIniFile reg(RootKey);
    reg.WriteInteger("Dialogsuffix", "x", 1); // a sibling that only shares the prefix
    EXPECT_EQ(reg.ReadInteger("Dialogs\\TDlgResize", "width", 0), 5);
    EXPECT_EQ(reg.ReadInteger("Dialogs", "dlg.main.left", 0), 10);
    QStringList children;
    // Lists direct children only: TDlgResize and Deeper lie further down and do not appear.
    reg.ReadSections(children);
    EXPECT_EQ(children, QStringList({"Dialogs", "Dialogsuffix"}));

    // Erasing ignores case as lookups do, and takes the nested TDlgResize and Deeper sections
    // along.
    reg.EraseSection("dialogs");
    EXPECT_FALSE(TSettingsStore::keyExists(RootKey + "\\Dialogs"));
    EXPECT_EQ(reg.ReadInteger("Dialogs\\TDlgResize\\Deeper", "x", 0), 0);
    EXPECT_EQ(reg.ReadInteger("Dialogsuffix", "x", 0), 1);
}

TEST_F(SettingsStoreTest, OpenKeysOfOneTreeShareTheirContent)
{
    TRegIniFile first(RootKey);
    TRegIniFile second(RootKey);
    first.WriteString("S", "a", "1");
    second.WriteString("S", "b", "2");
    // Flushing through one object writes the other one's value as well, since both work on the
    // same tree. With a separate copy for each, b would be lost at the restart.
    first.UpdateFile();
    restart();
    const TRegIniFile reader(RootKey);
    EXPECT_EQ(reader.ReadString("S", "a", ""), "1");
    EXPECT_EQ(reader.ReadString("S", "b", ""), "2");
}

TEST_F(SettingsStoreTest, TreeDeleteAndCopyServeTheMigration)
{
    {
        TRegIniFile previous(PreviousKey);
        previous.WriteString("Preferences", "JPEGQuality", "70");
        previous.WriteString("Dialogs\\TDlgX", "w", "3");
        TRegIniFile current(RootKey);
        // Present only in the target, so it can vanish only through deleteKey; copying alone might
        // leave it in place.
        current.WriteString("Stale", "x", "1");
    }
    TSettingsStore::deleteKey(RootKey);
    EXPECT_FALSE(QFileInfo::exists(TSettingsStore::treeFileName(RootKey)));
    TSettingsStore::copyKey(PreviousKey, RootKey);
    restart();
    const TRegIniFile reg(RootKey);
    EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 0), 70);
    EXPECT_EQ(reg.ReadInteger("Dialogs\\TDlgX", "w", 0), 3);
    EXPECT_EQ(reg.ReadString("Stale", "x", "gone"), "gone");

    // A missing source copies nothing and creates nothing.
    TSettingsStore::copyKey("\\Software\\Velnara\\Nothing", "\\Software\\Velnara\\Target");
    EXPECT_FALSE(QFileInfo::exists(TSettingsStore::treeFileName("\\Software\\Velnara\\Target")));
}

// Returns the raw bytes, and an empty array when the file cannot be opened. Callers that compare
// two results therefore need to know that one of them is not empty.
QByteArray FileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(SettingsStoreTest, UnreadableFileIsKeptAndTheDefaultsServeInMemory)
{
    {
        TRegIniFile reg(RootKey);
        reg.WriteString("Preferences", "JPEGQuality", "70");
        reg.WriteString("Dialogs\\TDlgX", "w", "3");
    }
    const QString fileName = TSettingsStore::treeFileName(RootKey);
    const QByteArray original = FileBytes(fileName);
    // Without this, two failed reads would compare as equal further down and the test would prove
    // nothing.
    ASSERT_FALSE(original.isEmpty());
    restart();

    TFakeUiServices ui;
    // The file exists, but reading it fails (as without permission, also for root).
    TSettingsStore::setTreeReader([fileName](const QString& name, QString& error) {
        // A failure is signalled by the error text alone; a tree object is returned in either
        // case.
        if (name == fileName)
            error = QStringLiteral("Permission denied");
        return std::make_unique<TMemIniFile>(name);
    });
    {
        TRegIniFile reg(RootKey);
        EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 85), 85);
        // Changes to a tree whose file could not be read live in memory: the new value reads back,
        // but the flush reports failure.
        reg.WriteInteger("Preferences", "JPEGQuality", 60);
        EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 85), 60);
        EXPECT_FALSE(reg.UpdateFile());
        reg.EraseSection("Dialogs");
    }
    // Operations on the whole tree must leave the unread file alone too, not just single writes
    // and flushes.
    TSettingsStore::copyKey(PreviousKey, RootKey);
    TSettingsStore::deleteKey(RootKey);
    // The 60 written above is gone from memory after deleteKey, so the default serves again
    // although the file still says 70.
    EXPECT_EQ(TRegIniFile(RootKey).ReadInteger("Preferences", "JPEGQuality", 85), 85);
    EXPECT_EQ(FileBytes(fileName), original);
    // One message for the whole run, however many reads, writes and flushes touched the tree.
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].type, mtError);
    EXPECT_TRUE(ui.shownMessages[0].text.contains("Permission denied")) << ui.shownMessages[0].text.toStdString();

    // Next start, readable again: every setting is still there.
    TSettingsStore::setTreeReader(nullptr);
    restart();
    const TRegIniFile reg(RootKey);
    EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 0), 70);
    EXPECT_EQ(reg.ReadInteger("Dialogs\\TDlgX", "w", 0), 3);
    EXPECT_EQ(ui.shownMessages.size(), 1u);
}

TEST_F(SettingsStoreTest, FileThatCannotBeOpenedIsReportedAndNotReplaced)
{
    // A folder where the file belongs: opening fails whoever runs the test.
    const QString fileName = TSettingsStore::treeFileName(RootKey);
    ASSERT_TRUE(QDir().mkpath(fileName));
    TFakeUiServices ui;
    {
        TRegIniFile reg(RootKey);
        reg.WriteString("S", "k", "v");
        // The flush must fail rather than remove what is in the way; the folder is still there
        // afterwards.
        EXPECT_FALSE(reg.UpdateFile());
    }
    EXPECT_TRUE(QFileInfo(fileName).isDir());
    EXPECT_EQ(ui.shownMessages.size(), 1u);
}

// A settings file larger than any the program writes (84 MB of 400,000
// keys) is not read at all: the start goes on at once on the defaults with a
// message, and the file is never written over.
TEST_F(SettingsStoreTest, AnOversizedFileIsLeftAloneAndTheDefaultsServe)
{
    const QString fileName = TSettingsStore::treeFileName(RootKey);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).absolutePath()));
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The real setting stands at the very front, so even a reader that stopped after the first
        // few lines would return 70 instead of the default 85.
        file.write("[Preferences]\r\nJPEGQuality=70\r\n[Padding]\r\n");
        // Each line is "key", a number of 1 to 6 digits, an equals sign, 200 letters and CRLF.
        // Over 400,000 lines that gives 82,400,000 bytes plus 2,288,890 digits, and 42 bytes of
        // header make it 84,688,932.
        const QByteArray value = '=' + QByteArray(200, 'x') + "\r\n";
        for (int block = 0; block < 40; ++block) {
            QByteArray lines;
            // The block number keeps the keys unique across blocks: block 3, i 5 gives key30005.
            for (int i = 0; i < 10000; ++i)
                lines += "key" + QByteArray::number(block * 10000 + i) + value;
            file.write(lines);
        }
    }
    const qint64 size = QFileInfo(fileName).size();
    ASSERT_GT(size, 84 * 1000 * 1000);
    const QDateTime modified = QFileInfo(fileName).lastModified();
    // No language file can be found in a folder that does not exist, so none can change the
    // wording that is checked below.
    InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
    QElapsedTimer timer;
    timer.start();
    // The start reads its first settings before there is a window system to
    // tell anything: the message waits for it.
    EXPECT_EQ(TRegIniFile(RootKey).ReadInteger("Preferences", "JPEGQuality", 85), 85);
    TFakeUiServices ui;
    {
        TRegIniFile reg(RootKey);
        EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 85), 85);
        reg.WriteInteger("Preferences", "JPEGQuality", 60);
        EXPECT_FALSE(reg.UpdateFile());
    }
    // The time covers the early read, the second read, a write and the refused flush, so none of
    // these may load the file.
    EXPECT_LT(timer.elapsed(), 1000) << "the file was read";
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(ui.shownMessages[0].type, mtError);
    EXPECT_TRUE(ui.shownMessages[0].text.contains(fileName) && ui.shownMessages[0].text.contains("larger than 16 MB"))
        << ui.shownMessages[0].text.toStdString();
    EXPECT_EQ(QFileInfo(fileName).size(), size);
    // Unchanged size and modification time stand in for comparing 84 MB of content.
    EXPECT_EQ(QFileInfo(fileName).lastModified(), modified);
    TearDownTextResources();
}

// Bytes that are no settings text are kept under another name, reported, and
// the settings start on their defaults and are written anew; an earlier kept
// copy is not replaced.
TEST_F(SettingsStoreTest, ADamagedFileIsKeptAsideAndTheSettingsStartAnew)
{
    const QString fileName = TSettingsStore::treeFileName(RootKey);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fileName).absolutePath()));
    QByteArray noise;
    // A fixed seed gives the same noise in every run, so a failure can be repeated.
    uint32_t state = 7;
    for (int i = 0; i < 100000; ++i) {
        // Unsigned arithmetic wraps modulo 2^32. From 7 the first state is 3429651764, whose top
        // byte is 204.
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        noise.append(static_cast<char>(state >> 24));
    }
    // One kind of damage: a label for the failure trace, the file's bytes, and the suffix under
    // which they must be kept.
    struct TDamage
    {
        const char* kind;
        QByteArray bytes;
        const char* keptAs;
    };
    // The order matters: the rows share one folder, so each suffix depends on the copies left by
    // the rows before. The second row passes its length because a QByteArray built from a plain
    // char pointer would stop at the NUL. In the third, C3 opens a two-byte UTF-8 sequence that 28
    // cannot continue.
    const TDamage damages[] = {
        {"random bytes", noise, ".damaged"},
        // Text with one NUL byte, and text that is no UTF-8: the names beside are taken now.
        {"a NUL byte", QByteArray("[Preferences]\r\nJPEGQuality=70\r\n\0\r\n", 33), ".damaged-2"},
        {"no UTF-8", QByteArray("[Preferences]\r\nName=\xC3\x28\r\n"), ".damaged-3"},
    };
    for (const TDamage& damage : damages) {
        SCOPED_TRACE(damage.kind);
        // Drops the tree cached by the previous row; otherwise the new bytes would not be read at
        // all.
        restart();
        {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(damage.bytes);
        }
        // A fresh recorder for each row lets the message count start from zero.
        TFakeUiServices ui;
        {
            TRegIniFile reg(RootKey);
            EXPECT_EQ(reg.ReadInteger("Preferences", "JPEGQuality", 85), 85);
            reg.WriteInteger("Preferences", "JPEGQuality", 60);
            // Unlike with an unreadable or oversized file, the flush succeeds here, because the
            // damaged bytes are already kept under another name.
            EXPECT_TRUE(reg.UpdateFile());
        }
        const QString keptAs = fileName + QString::fromLatin1(damage.keptAs);
        EXPECT_EQ(FileBytes(keptAs), damage.bytes);
        ASSERT_EQ(ui.shownMessages.size(), 1u);
        EXPECT_TRUE(ui.shownMessages[0].text.contains(keptAs)) << ui.shownMessages[0].text.toStdString();
        // Written anew: the next start reads what this one wrote, without a message.
        restart();
        EXPECT_EQ(TRegIniFile(RootKey).ReadInteger("Preferences", "JPEGQuality", 85), 60);
        EXPECT_EQ(ui.shownMessages.size(), 1u);
    }
    // A tab is text.
    restart();
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[Preferences]\r\nName=a\tb\r\n");
    }
    TFakeUiServices ui;
    EXPECT_EQ(TRegIniFile(RootKey).ReadString("Preferences", "Name", ""), "a\tb");
    // Guards the check for damage against being too strict: a control character such as a tab must
    // not get a file set aside.
    EXPECT_TRUE(ui.shownMessages.empty());
}

TEST_F(SettingsStoreTest, KeyNamesCannotLeaveTheRoot)
{
    const QString file = TSettingsStore::treeFileName("\\Software\\..\\a/b");
    // Not enough alone, as root/../x begins with the root too. The checks below resolve the dots
    // first and then compare again.
    EXPECT_TRUE(file.startsWith(root.path() + "/")) << file.toStdString();
    EXPECT_FALSE(QDir::cleanPath(file).contains("/../"));
    EXPECT_TRUE(QDir::cleanPath(file).startsWith(root.path() + "/"));
}

TEST_F(SettingsStoreTest, FailedWriteLeavesTheStoredFileWhole)
{
    {
        TRegIniFile reg(RootKey);
        reg.WriteString("S", "k", "old");
    }
    const QString folder = QFileInfo(TSettingsStore::treeFileName(RootKey)).absolutePath();
    // Takes away write permission on the folder, not on the file, so that no new file can be
    // created beside the stored one.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TRegIniFile reg(RootKey);
    reg.WriteString("S", "k", "new");
    const bool written = reg.UpdateFile();
    // Restored before any check can leave the test, since the temporary folder could not be
    // deleted without write permission.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // A user such as root ignores the permission bits; the write then succeeds and there is no
    // failure to examine.
    if (written)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    restart();
    EXPECT_EQ(TRegIniFile(RootKey).ReadString("S", "k", ""), "old");
}

TEST_F(SettingsStoreTest, WriteCutShortByAFullDiskIsReportedAndKeepsTheStoredFile)
{
    using namespace file_size_limit;
    {
        TRegIniFile reg(RootKey);
        reg.WriteString("S", "k", "old");
    }
    const QString folder = QFileInfo(TSettingsStore::treeFileName(RootKey)).absolutePath();
    // Names and contents of the whole folder, so a partial file left behind shows up as well as a
    // changed settings file.
    const auto before = FolderSnapshot(folder);
    TRegIniFile reg(RootKey);
    // Makes the new content much longer than the stored one, which leaves room for cutting the
    // write at different lengths.
    for (int32_t i = 0; i < 100; ++i)
        reg.WriteString("Dialogs\\TDlgSave", QStringLiteral("key%1").arg(i), QString(30, u'v'));
    // Flushing in a child process keeps the size limit away from the test itself. The parent's
    // tree also stays unsaved, so each limit is tried on the same pending content.
    const auto flushInChild = [&](rlim_t limit) {
        return RunWithFileSizeLimit(
            limit, [] { return TSettingsStore::flush(RootKey) ? ReportedSuccess : ReportedError; });
    };
    // The new file's length, from a flush in a child left alone.
    ASSERT_EQ(flushInChild(RLIM_INFINITY), ReportedSuccess);
    const qint64 fullLength = QFileInfo(TSettingsStore::treeFileName(RootKey)).size();
    // The unlimited flush has replaced the stored file, so the old bytes are put back before the
    // limited ones are compared with the snapshot.
    for (const auto& [name, bytes] : before) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }

    for (const rlim_t limit : LimitsBelow(fullLength)) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " of " << fullLength << " bytes");
        EXPECT_EQ(flushInChild(limit), ReportedError);
        // Checked after each limit, which also gives the next one the same starting point.
        EXPECT_EQ(FolderSnapshot(folder), before);
    }
}

// Runs the same writes and checks through TPropertyContainerFacade over two different containers,
// a settings key and a plain INI file, so that both must store and report values alike.
class SettingsFacadeTest : public SettingsStoreTest
{
protected:
    static void writeThrough(TPropertyContainerFacade& facade)
    {
        facade.WriteBool("Grid", "enabled", true);
        facade.WriteInteger("Grid", "width", -16);
        facade.WriteString("Grid", "name", "main");
    }
    static void expectReadBack(const TPropertyContainerFacade& facade)
    {
        EXPECT_TRUE(facade.ReadBool("Grid", "enabled", false));
        EXPECT_EQ(facade.ReadInteger("Grid", "width", 0), -16);
        EXPECT_EQ(facade.ReadString("Grid", "name", ""), "main");
        EXPECT_TRUE(facade.valueExists("Grid", "width"));
        // Existence is false for a missing name in a known section and, below, for a missing
        // section.
        EXPECT_FALSE(facade.valueExists("Grid", "height"));
        EXPECT_FALSE(facade.valueExists("NoSuchSection", "width"));
    }
};

TEST_F(SettingsFacadeTest, RoundTripsThroughTheSettingsStore)
{
    {
        TRegIniFile reg(RootKey);
        // The facade is given a pointer to the container, so the container is declared first and
        // destroyed last.
        TPropertyContainerFacade facade(&reg);
        writeThrough(facade);
        // An empty result means that the write succeeded; otherwise there is something to report.
        EXPECT_TRUE(facade.updateFile().isEmpty());
    }
    restart();
    TRegIniFile reg(RootKey);
    const TPropertyContainerFacade facade(&reg);
    expectReadBack(facade);
    // The store's own reader sees the same encoding.
    EXPECT_EQ(reg.ReadString("Grid", "enabled", ""), "1");
    EXPECT_EQ(reg.ReadInteger("Grid", "missing", 7), 7);
}

TEST_F(SettingsFacadeTest, RoundTripsThroughAnIniFile)
{
    const QString fileName = root.filePath("project.ini");
    {
        TMemIniFile ini(fileName, QStringConverter::Utf8);
        TPropertyContainerFacade facade(&ini);
        writeThrough(facade);
        EXPECT_TRUE(facade.updateFile().isEmpty());
    }
    // A new object on the same file name has to load what the first one wrote. No restart is
    // needed, as the store's cache is not involved.
    TMemIniFile ini(fileName, QStringConverter::Utf8);
    EXPECT_EQ(ini.ReadString("Grid", "enabled", ""), "1");
    expectReadBack(TPropertyContainerFacade(&ini));
}

} // namespace
