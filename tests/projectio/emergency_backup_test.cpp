// Emergency backups never write over a file: a backup beside an earlier one
// takes the next free name, and it takes the name by creating it, so two
// programs writing at once never share one. What was written is recorded,
// with the project each backup holds, until the next start has told of it.
// The record is read and written without ever waiting, whatever is in its
// place. A backup that cannot be written (a blocked folder, a full disk) is
// named with the save's reason and never claimed.

#include "project_file_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/safe_file_writer.h"
#include "model/project/project_parts.h"
#include "platform/file_lock.h"
#include "support/file_size_limit.h"

namespace {

using namespace std::chrono_literals;

// Runs work on a thread of its own; when it is still waiting after a minute
// (a pipe that open() or write() waits on), unblock() lets it go on, and the
// test fails.
template <typename TResult>
TResult WithoutWaiting(const std::function<TResult()>& work, const std::function<void()>& unblock)
{
    std::future<TResult> done = std::async(std::launch::async, work);
    if (done.wait_for(60s) != std::future_status::ready) {
        ADD_FAILURE() << "waited on a file that is not a regular one";
        unblock();
    }
    return done.get();
}

// Opens the other end of the pipe at path for a moment, which ends a wait in open().
void OpenOtherEnd(const QString& path)
{
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK);
    if (handle >= 0) {
        std::this_thread::sleep_for(1s);
        ::close(handle);
    }
}

QStringList FileNames(const std::vector<TEmergencyBackup>& backups)
{
    QStringList names;
    for (const TEmergencyBackup& backup : backups)
        names.append(QFileInfo(backup.fileName).fileName());
    return names;
}

class EmergencyBackupTest : public ProjectFileTestBase
{
protected:
    // A new project with unsaved changes at the end of the list.
    TProject& unsavedProject(int32_t size = 8)
    {
        TProject& project = *manager->createNewProject(size, size, 1, false, false);
        project.setUnsavedChanges(true);
        return project;
    }

    // The lines of a box or report that name exactly this file.
    static bool namesLine(const QString& text, const QString& line)
    {
        return text.split(QRegularExpression(QStringLiteral("\r?\n"))).contains(line);
    }

    QString recordPath() const { return path(QStringLiteral("emergency_backups.txt")); }

    const QString userFile = path(QStringLiteral("notes.txt"));
    // A file with the lines of a record, which a link could have passed off as one.
    const QString userRecord = path(QStringLiteral("sub/emergency_backups.txt"));
};

TEST(EmergencyBackupNames, AnExistingNameIsNeverTaken)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct
    {
        const char* name;
        QStringList existing;
        QString expected;
    } cases[] = {
        {"none existing", {}, QStringLiteral("emergency_backup_0.tsr")},
        {"another position's", {QStringLiteral("emergency_backup_1.tsr")}, QStringLiteral("emergency_backup_0.tsr")},
        {"0 existing", {QStringLiteral("emergency_backup_0.tsr")}, QStringLiteral("emergency_backup_0 (2).tsr")},
        {"0 and (2) existing",
         {QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("emergency_backup_0 (2).tsr")},
         QStringLiteral("emergency_backup_0 (3).tsr")},
        {"a folder of that name", {QStringLiteral("emergency_backup_0.tsr/")}, QStringLiteral("emergency_backup_0 (2).tsr")},
        {"a dangling link of that name", {QStringLiteral("emergency_backup_0.tsr>")},
         QStringLiteral("emergency_backup_0 (2).tsr")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir cleanFolder(folder.filePath(QStringLiteral("case-XXXXXX")));
        for (const QString& name : c.existing) {
            if (name.endsWith(u'/')) {
                ASSERT_TRUE(QDir(cleanFolder.path()).mkdir(name.chopped(1)));
            } else if (name.endsWith(u'>')) {
                ASSERT_TRUE(QFile::link(cleanFolder.filePath(QStringLiteral("gone")), cleanFolder.filePath(name.chopped(1))));
            } else {
                QFile file(cleanFolder.filePath(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
        QString error;
        const QString taken = TakeEmergencyBackupName(cleanFolder.path(), 0, error);
        EXPECT_EQ(taken, cleanFolder.filePath(c.expected)) << error.toStdString();
        EXPECT_TRUE(QFileInfo(taken).isFile() && !QFileInfo(taken).isSymLink());
    }
}

// Two programs in one home write their backups at the same moment: each
// name is taken once, however the takes interleave.
TEST(EmergencyBackupNames, TakesAtTheSameMomentNeverShareAName)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    constexpr int Takers = 8;
    std::vector<std::future<QString>> takes;
    std::promise<void> start;
    const std::shared_future<void> started = start.get_future().share();
    for (int i = 0; i < Takers; ++i)
        takes.push_back(std::async(std::launch::async, [&folder, started] {
            started.wait();
            QString error;
            return TakeEmergencyBackupName(folder.path(), 0, error);
        }));
    start.set_value();
    std::set<QString> names;
    for (auto& take : takes)
        names.insert(take.get());
    EXPECT_EQ(names.size(), size_t{Takers});
    EXPECT_FALSE(names.contains(QString()));
}

TEST(EmergencyBackupNames, AFolderThatCannotBeWrittenGivesNoNameButTheReason)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString error;
    EXPECT_EQ(TakeEmergencyBackupName(folder.filePath(QStringLiteral("missing")), 0, error), QString());
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(EmergencyBackupTest, ABackupLeavesAnEarlierOneWholeAndTheRecordNamesEachWithItsProject)
{
    const QString earlier = path(QStringLiteral("emergency_backup_0.tsr"));
    writeAll(earlier, "the first session's work");
    TProject& picture = unsavedProject();
    picture.getActiveFrameSettings()->imageFileName = path(QStringLiteral("red-square.png"));
    ASSERT_EQ(picture.tabName(), QStringLiteral("red-square.png"));
    manager->emergencyBackup();
    manager->emergencyBackup();
    EXPECT_EQ(readAll(earlier), QByteArray("the first session's work"));
    QString error;
    for (const QString& name : {QStringLiteral("emergency_backup_0 (2).tsr"), QStringLiteral("emergency_backup_0 (3).tsr")})
        EXPECT_FALSE(TProjectManager::scanType(path(name), error).isEmpty()) << name.toStdString();
    // The box of an internal error names the folder and the file it wrote, with its project.
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_TRUE(namesLine(popups[1], folder.path())) << popups[1].toStdString();
    EXPECT_TRUE(namesLine(popups[1], QStringLiteral("emergency_backup_0 (3).tsr (red-square.png)")))
        << popups[1].toStdString();

    // The record lists both, with the project, not the file it found there;
    // it stays until the backups told of are taken off it.
    const std::vector<TEmergencyBackup> expected{{QStringLiteral("emergency_backup_0 (2).tsr"), QStringLiteral("red-square.png")},
                                                 {QStringLiteral("emergency_backup_0 (3).tsr"), QStringLiteral("red-square.png")}};
    TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder.path());
    EXPECT_EQ(record.backups, expected);
    EXPECT_EQ(record.problem, QString());
    EXPECT_EQ(ReadEmergencyBackupRecord(folder.path()).backups, expected);

    const QString notice = EmergencyBackupNotice(folder.path(), record.backups);
    EXPECT_FALSE(notice.contains(QStringLiteral("internal"))) << notice.toStdString();
    EXPECT_TRUE(namesLine(notice, folder.path())) << notice.toStdString();
    EXPECT_TRUE(namesLine(notice, QStringLiteral("emergency_backup_0 (2).tsr (red-square.png)"))) << notice.toStdString();

    // Another program adds its backup after the box showed: it stays listed.
    ASSERT_EQ(manager->writeEmergencyBackups().written.size(), 1u);
    ForgetRecordedEmergencyBackups(folder.path(), FileNames(record.backups));
    EXPECT_EQ(FileNames(ReadEmergencyBackupRecord(folder.path()).backups),
              QStringList{QStringLiteral("emergency_backup_0 (4).tsr")});
    // A backup the user removed before the next start is not spoken of.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("emergency_backup_0 (4).tsr"))));
    EXPECT_TRUE(ReadEmergencyBackupRecord(folder.path()).backups.empty());
    ForgetRecordedEmergencyBackups(folder.path(), {QStringLiteral("emergency_backup_0 (4).tsr")});
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
}

// A record of an earlier version lists only the files; a hand-edited one may
// list anything. Only backup files in the folder itself are named; of two
// lines with one name the later one tells of the file there now.
TEST_F(EmergencyBackupTest, TheRecordNamesOnlyBackupFilesOfTheFolder)
{
    for (const char* name : {"emergency_backup_0.tsr", "emergency_backup_1 (2).tsr", ".settings", "notes.tsr"})
        writeAll(path(QString::fromLatin1(name)), "a file");
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("emergency_backup_2.tsr")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
    writeAll(path(QStringLiteral("sub/emergency_backup_3.tsr")), "a file");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("notes.tsr")), path(QStringLiteral("emergency_backup_4.tsr"))));
    writeAll(recordPath(), "emergency_backup_0.tsr\r\n..\n.\n.settings\nnotes.tsr\nemergency_backup_2.tsr\n"
                           "sub/emergency_backup_3.tsr\nemergency_backup_4.tsr\nemergency_backup_5.tsr\n"
                           "/etc/passwd\n\nemergency_backup_1 (2).tsr\tUntitled 2\nemergency_backup_0.tsr\tagain\n");
    const TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder.path());
    const std::vector<TEmergencyBackup> expected{{QStringLiteral("emergency_backup_1 (2).tsr"), QStringLiteral("Untitled 2")},
                                                 {QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("again")}};
    EXPECT_EQ(record.backups, expected);
    EXPECT_EQ(record.problem, QString());
    // The lines of nothing are dropped from the record.
    EXPECT_EQ(readAll(recordPath()), QByteArray("emergency_backup_1 (2).tsr\tUntitled 2\nemergency_backup_0.tsr\tagain\n"));
}

// A line stays in the record when its backup was deleted before the next
// start; the next backup that takes the free name is of another project.
TEST_F(EmergencyBackupTest, AGoneBackupsLineNeverNamesTheNextBackupOfThatName)
{
    const QString sheetLine = QStringLiteral("emergency_backup_0.tsr\tsheet.png\n");
    TProject& picture = unsavedProject();
    picture.getActiveFrameSettings()->imageFileName = path(QStringLiteral("red-square.png"));
    const std::vector<TEmergencyBackup> redSquare{{QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("red-square.png")}};
    for (const bool readBetween : {true, false}) {
        SCOPED_TRACE(readBetween ? "a start read the record in between" : "no start in between");
        writeAll(recordPath(), sheetLine.toUtf8());
        if (readBetween) {
            EXPECT_TRUE(ReadEmergencyBackupRecord(folder.path()).backups.empty());
            EXPECT_FALSE(QFileInfo::exists(recordPath()));
        }
        ASSERT_EQ(manager->writeEmergencyBackups().written.size(), 1u);
        EXPECT_EQ(ReadEmergencyBackupRecord(folder.path()).backups, redSquare);
        EXPECT_EQ(readAll(recordPath()), QByteArray("emergency_backup_0.tsr\tred-square.png\n"));
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("emergency_backup_0.tsr"))));
        ASSERT_TRUE(QFile::remove(recordPath()));
    }
}

// Another program rewrites the record and holds it past the wait (stopped
// halfway, or slow on a busy machine) while this one adds its backups: the
// lines added meanwhile stay, whatever record the rewrite puts in place, are
// named while it still holds the record, and are folded into the record by
// the next program that holds it.
TEST_F(EmergencyBackupTest, LinesAddedWhileTheRecordIsRewrittenStay)
{
    constexpr int Added = 3;
    for (int i = 0; i <= Added; ++i)
        writeAll(path(QStringLiteral("emergency_backup_%1.tsr").arg(i)), "a backup");
    const QByteArray standing = "emergency_backup_0.tsr\tUntitled 1\n";
    writeAll(recordPath(), standing + "emergency_backup_7.tsr\tgone\n");

    // The other program's rewrite: it holds the record and has read it.
    TFileLock rewriting(EmergencyBackupRecordLockName(folder.path()));
    ASSERT_TRUE(rewriting.tryLock(0));
    // Each round of backups in a program of its own, waiting at once.
    std::vector<std::future<QString>> rounds;
    for (int i = 1; i <= Added; ++i)
        rounds.push_back(std::async(std::launch::async, [this, i] {
            return RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_%1.tsr").arg(i)),
                                                           QStringLiteral("Untitled %1").arg(i + 1)}});
        }));
    for (auto& round : rounds)
        EXPECT_EQ(round.get(), QString());
    ASSERT_EQ(WriteFileReplacing(recordPath(), standing), QString());

    std::vector<TEmergencyBackup> expected;
    for (int i = 0; i <= Added; ++i)
        expected.push_back({QStringLiteral("emergency_backup_%1.tsr").arg(i), QStringLiteral("Untitled %1").arg(i + 1)});
    const auto listed = [this] {
        std::vector<TEmergencyBackup> backups = ReadEmergencyBackupRecord(folder.path()).backups;
        std::sort(backups.begin(), backups.end(),
                  [](const TEmergencyBackup& a, const TEmergencyBackup& b) { return a.fileName < b.fileName; });
        return backups;
    };
    EXPECT_EQ(listed(), expected);
    EXPECT_EQ(readAll(recordPath()), standing);
    rewriting.unlock();
    EXPECT_EQ(listed(), expected);
    // Nothing is left beside the record.
    QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    files.removeIf([](const QString& name) { return IsEmergencyBackupFileName(name); });
    EXPECT_EQ(files, (QStringList{QStringLiteral("emergency_backups.txt"), QStringLiteral("emergency_backups.txt.lock")}));
    EXPECT_EQ(readAll(recordPath()).count('\n'), Added + 1);
}

// Rewrites and additions that interleave in two programs, however their turns
// fall: no added line is lost.
TEST_F(EmergencyBackupTest, RewritesAndAdditionsThatInterleaveKeepEveryLine)
{
    constexpr int Added = 100;
    for (int i = 0; i < Added; ++i)
        writeAll(path(QStringLiteral("emergency_backup_%1.tsr").arg(i)), "a backup");
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t adder = ::fork();
    ASSERT_GE(adder, 0);
    if (adder == 0) {
        ::close(done[0]);
        bool recorded = true;
        for (int i = 0; i < Added; ++i)
            recorded = RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_%1.tsr").arg(i)),
                                                               QStringLiteral("Untitled %1").arg(i)}})
                           .isEmpty()
                       && recorded;
        ::_exit(recorded ? 0 : 1);
    }
    ::close(done[1]);
    // A line of a deleted backup, dropped by each read: each read rewrites the record.
    const std::vector<TEmergencyBackup> gone{{path(QStringLiteral("emergency_backup_99999.tsr")), QStringLiteral("gone")}};
    for (;;) {
        pollfd adding{done[0], POLLIN, 0};
        if (::poll(&adding, 1, 0) != 0)
            break;
        ASSERT_EQ(RecordEmergencyBackups(folder.path(), gone), QString());
        (void)ReadEmergencyBackupRecord(folder.path());
    }
    ::close(done[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(adder, &status, 0), adder);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::set<QString> names;
    for (const TEmergencyBackup& backup : ReadEmergencyBackupRecord(folder.path()).backups)
        names.insert(backup.fileName);
    EXPECT_EQ(names.size(), size_t{Added});
}

// A program that holds the record and stops (or the crashed program whose
// copy writes its backups) holds the others a moment at most: the backups
// are still added, and a start reads them without a rewrite that could drop
// what the holder adds.
TEST_F(EmergencyBackupTest, ARecordHeldByAStoppedProgramHoldsTheOthersAMomentAtMost)
{
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    const QByteArray earlier = "emergency_backup_0.tsr\tUntitled 1\nemergency_backup_7.tsr\tgone\n";
    writeAll(recordPath(), earlier);
    TFileLock holder(EmergencyBackupRecordLockName(folder.path()));
    ASSERT_TRUE(holder.tryLock(0));
    QElapsedTimer waited;
    waited.start();
    const TEmergencyBackupRecord record = WithoutWaiting<TEmergencyBackupRecord>(
        [this] { return ReadEmergencyBackupRecord(folder.path()); }, [&holder] { holder.unlock(); });
    EXPECT_LT(waited.elapsed(), 10000);
    EXPECT_EQ(record.backups, (std::vector<TEmergencyBackup>{{QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("Untitled 1")}}));
    EXPECT_EQ(readAll(recordPath()), earlier);
    writeAll(path(QStringLiteral("emergency_backup_1.tsr")), "a backup");
    const QString added = WithoutWaiting<QString>(
        [this] {
            return RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_1.tsr")), QStringLiteral("p")}});
        },
        [&holder] { holder.unlock(); });
    EXPECT_EQ(added, QString());
    EXPECT_LT(waited.elapsed(), 20000);
    EXPECT_EQ(readAll(recordPath()), earlier);
    // Once it lets go, the next program folds the line in.
    holder.unlock();
    EXPECT_EQ(FileNames(ReadEmergencyBackupRecord(folder.path()).backups),
              (QStringList{QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("emergency_backup_1.tsr")}));
    EXPECT_EQ(readAll(recordPath()), "emergency_backup_0.tsr\tUntitled 1\nemergency_backup_1.tsr\tp\n");
}

// On a file system without locks (a network file system mounted without
// them) nobody can hold the record: it is rewritten as it is appended to,
// so a backup told of is not told of again.
TEST_F(EmergencyBackupTest, WithoutLocksTheRecordIsStillRewritten)
{
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    writeAll(path(QStringLiteral("emergency_backup_1.tsr")), "a backup");
    writeAll(recordPath(), "emergency_backup_0.tsr\tUntitled 1\nemergency_backup_7.tsr\tgone\n");
    SetInjectedLockErrorForTesting(ENOLCK);
    const std::vector<TEmergencyBackup> listed = ReadEmergencyBackupRecord(folder.path()).backups;
    const QByteArray rewritten = readAll(recordPath());
    const QString added = RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_1.tsr")), QStringLiteral("p")}});
    const std::vector<TEmergencyBackup> listedAfterAdding = ReadEmergencyBackupRecord(folder.path()).backups;
    const QByteArray folded = readAll(recordPath());
    ForgetRecordedEmergencyBackups(folder.path(), {QStringLiteral("emergency_backup_0.tsr")});
    const QByteArray forgotten = readAll(recordPath());
    SetInjectedLockErrorForTesting(0);
    EXPECT_EQ(FileNames(listed), QStringList{QStringLiteral("emergency_backup_0.tsr")});
    EXPECT_EQ(rewritten, "emergency_backup_0.tsr\tUntitled 1\n");
    EXPECT_EQ(added, QString());
    EXPECT_EQ(FileNames(listedAfterAdding),
              (QStringList{QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("emergency_backup_1.tsr")}));
    EXPECT_EQ(folded, "emergency_backup_0.tsr\tUntitled 1\nemergency_backup_1.tsr\tp\n");
    EXPECT_EQ(forgotten, "emergency_backup_1.tsr\tp\n");
}

// Where nobody can hold the record (something else in its lock's place, a
// file system without locks), a start is stopped in its rewrite, between its
// reading of the record and the new record taking its place, while two
// programs end and add their backups: their lines stay, also when another
// start folds them into the record meanwhile, and the start says why it had
// no lock. The lock's place stays as it was.
TEST_F(EmergencyBackupTest, WhereNoLockCanBeHadARewriteKeepsTheLinesAddedMeanwhile)
{
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        int lockError;
    } places[] = {
        {"a folder", [](const QString& lock) { ASSERT_TRUE(QDir().mkdir(lock)); }, 0},
        {"a link to nowhere",
         [](const QString& lock) { ASSERT_TRUE(QFile::link(lock + QStringLiteral(".gone"), lock)); }, 0},
        {"a named pipe", [](const QString& lock) { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); },
         0},
        {"a file system without locks", [](const QString&) {}, ENOLCK},
    };
    for (const auto& place : places) {
        for (const bool anotherStart : {false, true}) {
            SCOPED_TRACE(std::string(place.name) + (anotherStart ? ", another start meanwhile" : ""));
            QTemporaryDir home(path(QStringLiteral("home-XXXXXX")));
            const QString at = home.path();
            const auto backup = [&at](int i) { return CombinePath(at, QStringLiteral("emergency_backup_%1.tsr").arg(i)); };
            for (int i = 0; i <= 2; ++i)
                writeAll(backup(i), "a backup");
            // The gone backup's line makes the start rewrite the record.
            writeAll(CombinePath(at, QStringLiteral("emergency_backups.txt")),
                     "emergency_backup_0.tsr\tUntitled 1\nemergency_backup_7.tsr\tgone\n");
            const QString lock = EmergencyBackupRecordLockName(at);
            place.make(lock);
            const QFileInfo lockPlace(lock);
            SetInjectedLockErrorForTesting(place.lockError);
            const auto programEnds = [&](int i) {
                EXPECT_EQ(RecordEmergencyBackups(at, {{backup(i), QStringLiteral("Untitled %1").arg(i + 1)}}), QString());
            };
            bool stopped = false;
            SetEmergencyBackupRecordRewriteHookForTesting([&] {
                stopped = true;
                programEnds(1);
                if (anotherStart)
                    (void)ReadEmergencyBackupRecord(at);
                programEnds(2);
            });
            const TEmergencyBackupRecord told = ReadEmergencyBackupRecord(at);
            SetEmergencyBackupRecordRewriteHookForTesting({});
            const TEmergencyBackupRecord next = ReadEmergencyBackupRecord(at);
            SetInjectedLockErrorForTesting(0);
            EXPECT_TRUE(stopped);
            EXPECT_TRUE(told.lockProblem.startsWith(QStringLiteral("The lock ") + lock + QStringLiteral(" could not be taken: ")))
                << told.lockProblem.toStdString();
            EXPECT_EQ(told.problem, QString());
            QStringList listed = FileNames(next.backups);
            listed.sort();
            EXPECT_EQ(listed.join(u' ').toStdString(), "emergency_backup_0.tsr emergency_backup_1.tsr emergency_backup_2.tsr");
            EXPECT_EQ(readAll(CombinePath(at, QStringLiteral("emergency_backups.txt"))).count('\n'), 3);
            // Nothing is left beside the record.
            const QStringList beside = QDir(at).entryList({QStringLiteral("emergency_backups.*")},
                                                          QDir::AllEntries | QDir::System | QDir::Hidden);
            EXPECT_EQ(beside.size(), 2) << beside.join(u' ').toStdString();
            EXPECT_EQ(QFileInfo(lock).isSymLink(), lockPlace.isSymLink());
            EXPECT_EQ(QFileInfo(lock).isDir(), lockPlace.isDir());
            EXPECT_FALSE(QFileInfo::exists(lock + QStringLiteral(".gone")));
        }
    }
}

// A program killed while it wrote its lines beside the record leaves the
// empty file that held their name and its scratch file: the next fold
// removes them, but never a file beside the record that holds lines, nor
// the files of a writer still at work.
TEST_F(EmergencyBackupTest, AFoldRemovesWhatAKilledWriterLeftBesideTheRecord)
{
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    writeAll(path(QStringLiteral("emergency_backup_1.tsr")), "a backup");
    // The process id of the killed writer runs no more.
    const pid_t killed = ::fork();
    ASSERT_GE(killed, 0);
    if (killed == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
    const QString killedName = path(QStringLiteral("emergency_backups.added-killed.txt"));
    const QString killedScratch = killedName + QStringLiteral(".~%1-0123abcd.tmp").arg(killed);
    writeAll(killedName, "");
    writeAll(killedScratch, "emergency_backup_0.tsr\tUnti");
    // A writer at work holds its empty file locked while its scratch file fills.
    const QString busyName = path(QStringLiteral("emergency_backups.added-busy.txt"));
    const QString busyScratch = busyName + QStringLiteral(".~%1-4567cdef.tmp").arg(::getpid());
    writeAll(busyName, "");
    writeAll(busyScratch, "emergency_backup_1.tsr\tUnti");
    TFileLock busy(busyName);
    ASSERT_TRUE(busy.tryLock(0));
    // Lines a program kept beside the record.
    writeAll(path(QStringLiteral("emergency_backups.added-kept.txt")), "emergency_backup_1.tsr\tUntitled 2\n");

    EXPECT_EQ(FileNames(ReadEmergencyBackupRecord(folder.path()).backups), QStringList{QStringLiteral("emergency_backup_1.tsr")});
    EXPECT_EQ(readAll(recordPath()), "emergency_backup_1.tsr\tUntitled 2\n");
    EXPECT_FALSE(QFileInfo::exists(killedName));
    EXPECT_FALSE(QFileInfo::exists(killedScratch));
    EXPECT_TRUE(QFileInfo::exists(busyName));
    EXPECT_TRUE(QFileInfo::exists(busyScratch));
    // Killed too, the writer leaves its empty file to the next fold.
    busy.unlock();
    (void)ReadEmergencyBackupRecord(folder.path());
    EXPECT_FALSE(QFileInfo::exists(busyName));
    EXPECT_EQ(readAll(recordPath()), "emergency_backup_1.tsr\tUntitled 2\n");
}

// A record that cannot take the new lines (a full disk, a quota) says so:
// the lines are not held back until the file closes, where a failure is lost.
TEST_F(EmergencyBackupTest, ARecordThatCouldNotBeWrittenIsReportedSo)
{
    using namespace file_size_limit;
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    const QByteArray earlier = "emergency_backup_0.tsr\tUntitled 1\n";
    writeAll(recordPath(), earlier);
    const int status = RunWithFileSizeLimit(static_cast<rlim_t>(earlier.size() + 4), [&] {
        const QString error = RecordEmergencyBackups(
            folder.path(), {{path(QStringLiteral("emergency_backup_1.tsr")), QStringLiteral("red-square.png")}});
        return error.contains(recordPath()) && error.contains(QStringLiteral("could not be written")) ? ReportedSuccess
                                                                                                    : ReportedError;
    });
    ASSERT_NE(status, CouldNotLimit);
    EXPECT_EQ(status, ReportedSuccess);
}

// Whatever took the record's place, the start reads it at once and the end
// writes it at once, and says why it could not.
TEST_F(EmergencyBackupTest, ARecordThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    const QByteArray notes = "the user's own notes\n";
    const QByteArray record = "emergency_backup_0.tsr\tUntitled 1\n";
    writeAll(userFile, notes);
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("sub")));
    writeAll(userRecord, record);
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        {"a named pipe", [](const QString& record) { ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0600), 0); }},
        {"a folder", [](const QString& record) { ASSERT_TRUE(QDir().mkdir(record)); }},
        {"a link loop", [](const QString& record) { ASSERT_TRUE(QFile::link(record, record)); }},
        // Followed, the end would add a line to the user's file and the next
        // start's answer would replace its text.
        {"a link to a user's file", [this](const QString& record) { ASSERT_TRUE(QFile::link(userFile, record)); }},
        {"a link to a user's record", [this](const QString& record) { ASSERT_TRUE(QFile::link(userRecord, record)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(recordPath());
        const TEmergencyBackupRecord record = WithoutWaiting<TEmergencyBackupRecord>(
            [this] { return ReadEmergencyBackupRecord(folder.path()); }, [this] { OpenOtherEnd(recordPath()); });
        EXPECT_TRUE(record.backups.empty());
        EXPECT_TRUE(record.problem.contains(recordPath())) << record.problem.toStdString();
        const QString written = WithoutWaiting<QString>(
            [this] {
                return RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_0.tsr")), QStringLiteral("p")}});
            },
            [this] { OpenOtherEnd(recordPath()); });
        EXPECT_TRUE(written.contains(recordPath())) << written.toStdString();
        ForgetRecordedEmergencyBackups(folder.path(), {QStringLiteral("emergency_backup_0.tsr")});
        EXPECT_TRUE(QFileInfo(recordPath()).isSymLink() || QFileInfo(recordPath()).exists());
        QDir().rmdir(recordPath());
        QFile::remove(recordPath());
    }
    EXPECT_EQ(readAll(userFile), notes);
    EXPECT_EQ(readAll(userRecord), record);

    // Standard error says so beside the backups written.
    unsavedProject();
    ASSERT_TRUE(QDir().mkdir(recordPath()));
    const TEmergencyBackupResult result = manager->writeEmergencyBackups();
    EXPECT_EQ(result.written.size(), 1u);
    EXPECT_TRUE(EmergencyBackupReport(result).contains(recordPath())) << EmergencyBackupReport(result).toStdString();
}

// A record far larger than any run writes is not read, and put aside, so
// that the backups of later runs are told again.
TEST_F(EmergencyBackupTest, AnOversizedRecordIsNotReadAndPutAside)
{
    writeAll(path(QStringLiteral("emergency_backup_0.tsr")), "a backup");
    QByteArray lines;
    while (lines.size() <= EmergencyBackupRecordSizeLimit)
        lines += "emergency_backup_0.tsr\tUntitled 1\n";
    writeAll(recordPath(), lines);
    const TEmergencyBackupRecord record = ReadEmergencyBackupRecord(folder.path());
    EXPECT_TRUE(record.backups.empty());
    EXPECT_FALSE(record.problem.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(recordPath()));
    EXPECT_EQ(QFileInfo(recordPath() + QStringLiteral(".damaged")).size(), lines.size());
    EXPECT_EQ(RecordEmergencyBackups(folder.path(), {{path(QStringLiteral("emergency_backup_0.tsr")), QString()}}), QString());
    EXPECT_EQ(ReadEmergencyBackupRecord(folder.path()).backups.size(), 1u);
}

TEST_F(EmergencyBackupTest, AFolderThatCannotBeWrittenGetsNoBackupAndTheProjectIsNamedWithTheReason)
{
    // A regular file where the folder should be stops root as well.
    writeAll(path(QStringLiteral("blocked")), "a file, not a folder");
    const QString blocked = path(QStringLiteral("blocked/backups"));
    manager->setEmergencyBackupFolder(blocked);
    manager->createNewProject(8, 8, 1, false, false);
    TProject& unsaved = unsavedProject();

    const TEmergencyBackupResult result = manager->writeEmergencyBackups();
    EXPECT_EQ(result.folder, blocked);
    EXPECT_TRUE(result.written.empty());
    ASSERT_EQ(result.failed.size(), 1u);
    EXPECT_EQ(result.failed[0].project, unsaved.untitledName());
    EXPECT_FALSE(result.failed[0].error.isEmpty());

    const QString report = EmergencyBackupReport(result);
    EXPECT_FALSE(report.contains(QStringLiteral("are in"))) << report.toStdString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("No emergency backup of ") + unsaved.untitledName()))
        << report.toStdString();
    EXPECT_TRUE(report.contains(result.failed[0].error.simplified())) << report.toStdString();

    // The box after an internal error claims nothing either.
    manager->emergencyBackup();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_FALSE(popups[0].contains(QStringLiteral("Emergency backups have been created"))) << popups[0].toStdString();
    EXPECT_TRUE(popups[0].contains(unsaved.untitledName() + QStringLiteral(": ") + result.failed[0].error));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("blocked/backups/emergency_backups.txt"))));
}

// A disk that fills up after the first backup: the small project's backup is
// written and listed, the large one's is named as missing with the reason.
TEST_F(EmergencyBackupTest, AFullDiskListsTheBackupsWrittenAndTheProjectsThatHaveNone)
{
    using namespace file_size_limit;
    unsavedProject(4).setFileName(path(QStringLiteral("small.tsr")));
    TProject& large = unsavedProject(512);
    TFrame* frame = large.getFramePlane(1, fctIndexedColor);
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x)
            frame->setPixel(x, y, static_cast<uint8_t>((x * 7 + y * 13 + x * y) % 251));
    ASSERT_EQ(manager->save(*manager->getProject(0), path(QStringLiteral("small-size.tsr")), false), QString());
    ASSERT_EQ(manager->save(large, path(QStringLiteral("large-size.tsr")), false), QString());
    const qint64 smallSize = QFileInfo(path(QStringLiteral("small-size.tsr"))).size();
    const qint64 largeSize = QFileInfo(path(QStringLiteral("large-size.tsr"))).size();
    ASSERT_LT(smallSize * 4, largeSize);
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("tmp")));

    const int status = RunWithFileSizeLimit(static_cast<rlim_t>(largeSize / 2), [&] {
        qputenv("TMPDIR", QFile::encodeName(path(QStringLiteral("tmp"))));
        Preferences.enableMultiThreading = false;
        const TEmergencyBackupResult result = manager->writeEmergencyBackups();
        const QString report = EmergencyBackupReport(result);
        const bool expected
            = FileNames(result.written) == QStringList{QStringLiteral("emergency_backup_0.tsr")} && result.failed.size() == 1
              && result.failed[0].project == large.untitledName() && !result.failed[0].error.isEmpty()
              && report.startsWith(QStringLiteral("Emergency backups of the unsaved projects are in ") + folder.path()
                                   + QStringLiteral(": emergency_backup_0.tsr (small.tsr)\n"))
              && report.contains(QStringLiteral("\nNo emergency backup of ") + large.untitledName());
        return expected ? ReportedSuccess : ReportedError;
    });
    ASSERT_NE(status, CouldNotLimit);
    EXPECT_EQ(status, ReportedSuccess);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("emergency_backup_0.tsr"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("emergency_backup_1.tsr"))));
    EXPECT_EQ(FileNames(ReadEmergencyBackupRecord(folder.path()).backups), QStringList{QStringLiteral("emergency_backup_0.tsr")});
}

} // namespace
