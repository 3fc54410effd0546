/*
 * These tests drive the life of a process's private work folder: it is made on the first request
 * under the cache folder, handed out again on later requests, and removed with its contents. The
 * fixture points the cache at a temporary folder, so the calls leave the user's own cache alone.
 * The last test forks real processes to build folders with dead, live and lock-holding owners,
 * then checks which of them the clean-up takes.
 */
#include "platform/private_work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/abandoned_folder.h"

namespace {

// Uses lstat, so a link would be reported with its own mode and not that of its target. The
// failure value has bits outside the 07777 mask, so it can equal no real mode and a missing path
// fails the comparison.
uint32_t ModeOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFFFFFFu;
    return info.st_mode & 07777u;
}

class PrivateWorkFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        SetCacheFolderOverride(cache.path());
    }
    void TearDown() override
    {
        // The folder goes first, while the override still names the temporary cache it was made
        // in.
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    QTemporaryDir cache;
};

TEST_F(PrivateWorkFolderTest, IsMadeOncePrivatelyUnderTheCacheAndGoesWithItsFiles)
{
    const QString folder = PrivateWorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_EQ(QFileInfo(folder).absolutePath(), cache.path() + QStringLiteral("/tessary"));
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("run-")));
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(PrivateWorkFolder(), folder);

    const QString file = folder + QStringLiteral("/ts_undo_1.$$$");
    ASSERT_TRUE(CreateFileExclusively(file));
    EXPECT_EQ(ModeOf(file), 0600u);

    RemovePrivateWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(folder));
    // A request after the removal makes a fresh folder under another name, so a path kept from
    // before the removal must not be used again.
    const QString next = PrivateWorkFolder();
    EXPECT_FALSE(next.isEmpty());
    EXPECT_NE(next, folder);
}

TEST_F(PrivateWorkFolderTest, AnExistingNameOrALinkIsNeverWrittenThrough)
{
    const QString folder = PrivateWorkFolder();
    ASSERT_FALSE(folder.isEmpty());
    const QString existing = folder + QStringLiteral("/taken");
    ASSERT_TRUE(CreateFileExclusively(existing));
    QString error;
    EXPECT_FALSE(CreateFileExclusively(existing, &error));
    EXPECT_TRUE(error.startsWith(existing));

    // A link planted under the expected name, even a dangling one, is refused
    // and its target stays uncreated.
    const QString target = cache.path() + QStringLiteral("/victim");
    const QString link = folder + QStringLiteral("/planted");
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(CreateFileExclusively(link));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(PrivateWorkFolderTest, AnUnusableCacheFolderGivesNoFolderAndAReason)
{
    // A plain file stands where the cache folder should be, so no subfolder can be created below
    // it.
    const QString blocker = cache.path() + QStringLiteral("/file");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    SetCacheFolderOverride(blocker);
    QString error;
    EXPECT_TRUE(PrivateWorkFolder(&error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

// The undo folder of a killed instance is removed by a later start; a running
// instance's folder stays, whether its process id shows it or only its lock.
TEST_F(PrivateWorkFolderTest, AbandonedFoldersOfGoneInstancesGoAndLiveOnesStay)
{
    const QString own = PrivateWorkFolder();
    ASSERT_FALSE(own.isEmpty());
    // The child ends at once, which yields a process id that was real but now belongs to no
    // running process.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    // Until it is waited for, an ended child stays as a zombie and its process id still counts as
    // existing.
    waitpid(child, nullptr, 0);
    const QString parent = cache.path() + QStringLiteral("/tessary/");
    const QString gone = parent + QStringLiteral("run-") + QString::number(child) + QStringLiteral("-a1b2c3");
    const QString goneButLocked = parent + QStringLiteral("run-") + QString::number(child) + QStringLiteral("-d4e5f6");
    const QString running = parent + QStringLiteral("run-") + QString::number(getpid()) + QStringLiteral("-g7h8i9");
    // This name carries no process id, so nothing in it tells that its owner is gone, and the new
    // folder has to stay.
    const QString unownedFresh = parent + QStringLiteral("run-j0k1l2");
    // A gone process id is not enough for removal: without the "run-" prefix the folder is left
    // alone.
    const QString other = parent + QStringLiteral("keep-") + QString::number(child) + QStringLiteral("-m3n4o5");
    for (const QString& folder : {gone, goneButLocked, running, unownedFresh, other})
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/sub")));
    // A file inside a subfolder makes the clean-up remove a whole tree, not just an empty folder.
    ASSERT_TRUE(CreateFileExclusively(gone + QStringLiteral("/sub/ts_undo_1.$$$")));
    // Another instance whose process id this one cannot see holds its lock.
    const int lock = LockFolderForUse(goneButLocked);
    ASSERT_GE(lock, 0);
    // The forked child inherits the lock's descriptor. Once this process closes its own copy, the
    // child alone keeps the folder locked.
    const pid_t holder = fork();
    if (holder == 0) {
        pause();
        _exit(0);
    }
    ::close(lock);

    // Of the five folders made by hand only "gone" qualifies: its process has ended and nobody
    // holds its lock.
    EXPECT_EQ(RemoveAbandonedWorkFolders(), 1);

    EXPECT_FALSE(QFileInfo::exists(gone));
    for (const QString& folder : {own, goneButLocked, running, unownedFresh, other})
        EXPECT_TRUE(QFileInfo::exists(folder)) << folder.toStdString();
    kill(holder, SIGKILL);
    // Waiting makes sure the holder has really ended, and its descriptors are closed, before the
    // next clean-up looks at the lock.
    waitpid(holder, nullptr, 0);
    // Its lock went with the process.
    EXPECT_EQ(RemoveAbandonedWorkFolders(), 1);
    EXPECT_FALSE(QFileInfo::exists(goneButLocked));
    EXPECT_TRUE(QFileInfo::exists(own));
}
