// What killed saves and loads leave behind: scratch folders in the temporary
// folder and temporary files beside a project. Only those of processes that
// are gone go; a running process's stay, whether its id shows it running or
// only its lock does (an instance whose ids this process cannot see).

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/safe_file_writer.h"
#include "core/scratch_folder.h"
#include "platform/process_launcher.h"

namespace {

// The id of a process that has ended.
int64_t GoneProcessId()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// Sets the modification time of a file or folder `ageSeconds` back.
void SetAge(const QString& path, qint64 ageSeconds)
{
    const timespec then{static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - ageSeconds), 0};
    const timespec times[2]{then, then};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

void Touch(const QString& path, qint64 ageSeconds = 0)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("debris");
    file.close();
    if (ageSeconds > 0)
        SetAge(path, ageSeconds);
}

// Holds an exclusive lock on a file or folder, as a running owner does.
class THeldLock
{
public:
    explicit THeldLock(const QString& path)
        : FHandle(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_GE(FHandle, 0);
        EXPECT_EQ(::flock(FHandle, LOCK_EX | LOCK_NB), 0);
    }
    ~THeldLock() { ::close(FHandle); }
    THeldLock(const THeldLock&) = delete;
    THeldLock& operator=(const THeldLock&) = delete;

private:
    int FHandle;
};

class AbandonedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FTemp.isValid()); }

    QString path(const QString& name) const { return FTemp.filePath(name); }
    QStringList remaining() const
    {
        QStringList names = QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        names.sort();
        return names;
    }

    QTemporaryDir FTemp;
};

} // namespace

TEST_F(AbandonedFilesTest, ScratchFoldersOfGoneProcessesGoAndThoseInUseStay)
{
    const QString gone = QString::number(GoneProcessId());
    const QString self = QString::number(QCoreApplication::applicationPid());
    const qint64 hour = 60 * 60;
    struct TCase
    {
        QString name;
        qint64 ageSeconds;
        bool locked;
        bool stays;
    };
    const std::vector<TCase> cases{
        {"tessary-save-" + gone + "-aB3xYz", 0, false, false},
        {"tessary-load-" + gone + "-Qw12er", 0, false, false},
        {"tessary-brushes-" + gone + "-zzzzzz", 0, false, false},
        // Running by its id, or by its lock while its id is out of sight.
        {"tessary-save-" + self + "-kK12aa", 0, false, true},
        {"tessary-load-" + gone + "-lock3d", 0, true, true},
        // Named without their owner: by their age.
        {"tessary-save-old123", 2 * hour, false, false},
        {"tessary-load-new123", 0, false, true},
        {"tessary-save-oldlck", 2 * hour, true, true},
        // Not scratch folders of this program.
        {"tessary-e2e-" + gone + "-abcdef", 2 * hour, false, true},
        {"other-save-" + gone + "-abcdef", 2 * hour, false, true},
    };
    std::vector<std::unique_ptr<THeldLock>> locks;
    for (const TCase& c : cases) {
        ASSERT_TRUE(QDir().mkpath(path(c.name + "/sub")));
        Touch(path(c.name + "/sub/entry.tsd"));
        if (c.ageSeconds > 0)
            SetAge(path(c.name), c.ageSeconds);
        if (c.locked)
            locks.push_back(std::make_unique<THeldLock>(path(c.name)));
    }
    // A link named like a gone process's folder is not followed into its target.
    ASSERT_TRUE(QDir().mkpath(path("target")));
    Touch(path("target/keep"));
    ASSERT_TRUE(QFile::link(path("target"), path("tessary-save-" + gone + "-linkkk")));

    RemoveAbandonedScratchFolders(FTemp.path());
    for (const TCase& c : cases)
        EXPECT_EQ(QFileInfo::exists(path(c.name)), c.stays) << c.name.toStdString();
    EXPECT_TRUE(QFile::exists(path("target/keep")));
}

TEST_F(AbandonedFilesTest, AScratchFolderCarriesItsOwnerAndItsLock)
{
    qputenv("TMPDIR", QFile::encodeName(FTemp.path()));
    {
        TScratchFolder folder(QStringLiteral("tessary-save"));
        ASSERT_TRUE(folder.isValid());
        const QString name = QFileInfo(folder.path()).fileName();
        EXPECT_TRUE(name.startsWith("tessary-save-" + QString::number(QCoreApplication::applicationPid()) + "-")) << name.toStdString();
        // Its lock is taken: nobody else may take the folder for abandoned.
        const int handle = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(handle, 0);
        EXPECT_NE(::flock(handle, LOCK_EX | LOCK_NB), 0);
        ::close(handle);
        EXPECT_EQ(RemoveAbandonedScratchFolders(), 0);
        EXPECT_TRUE(QFileInfo::exists(folder.path()));
    }
    qunsetenv("TMPDIR");
    EXPECT_EQ(remaining(), QStringList());
}

TEST_F(AbandonedFilesTest, TemporaryFilesBesideProjectsOfGoneWritersGo)
{
    const QString gone = QString::number(GoneProcessId());
    const QString self = QString::number(QCoreApplication::applicationPid());
    const qint64 hour = 60 * 60;
    Touch(path("art.tsr"));
    Touch(path("art.tsr.~" + gone + "-0123abcd.tmp"));
    Touch(path("art-backup#1.tsr.~" + gone + "-89abcdef.tmp"));
    Touch(path("art.tsr.~" + self + "-00000001.tmp"));
    Touch(path("art.tsr.~" + gone + "-0000000f.tmp"));
    const THeldLock writing(path("art.tsr.~" + gone + "-0000000f.tmp"));
    Touch(path("art.tsr.~deadbeef.tmp"), 2 * hour);
    Touch(path("art.tsr.~cafebabe.tmp"));
    Touch(path("notes.~" + gone + "-0123abcd.txt"));
    Touch(path("art.tsr.~" + gone + "-0123abcd.tmp.keep"));

    EXPECT_EQ(RemoveAbandonedTemporaryFiles(FTemp.path()), 3);
    QStringList staying{"art.tsr", "art.tsr.~" + gone + "-0000000f.tmp", "art.tsr.~" + gone + "-0123abcd.tmp.keep",
                        "art.tsr.~" + self + "-00000001.tmp", "art.tsr.~cafebabe.tmp",
                        "notes.~" + gone + "-0123abcd.txt"};
    staying.sort();
    EXPECT_EQ(remaining(), staying);

    // A writer's own file carries its process id and stays while it writes.
    TSafeFileWriter writer(path("art.tsr"));
    ASSERT_TRUE(writer.open());
    const QStringList during = remaining();
    EXPECT_EQ(during.size(), 7);
    // The planted one of this process and the writer's.
    EXPECT_EQ(during.filter(QRegularExpression("^art\\.tsr\\.~" + self + "-[0-9a-f]{8}\\.tmp$")).size(), 2);
    RemoveAbandonedTemporaryFiles(FTemp.path());
    EXPECT_EQ(remaining(), during);
    writer.cancel();
}
