/*
 * These tests start real programs detached from the test and compare the result code for each kind
 * of failure, then follow started processes by their id until they end. Nothing waits on a process
 * directly; its end is seen only by asking IsProcessRunning repeatedly.
 */
#include "platform/process_launcher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Polls every 10 ms and returns as soon as the process is gone, so a generous limit costs time
// only when the test fails.
bool EndsWithin(int64_t processId, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (!IsProcessRunning(processId))
            return true;
        QThread::msleep(10);
    }
    return false;
}

TEST(ProcessLauncher, RefusesWhatCannotStart)
{
    QTemporaryDir folder;
    EXPECT_EQ(StartDetachedProcess(folder.filePath("missing"), {}, folder.path()).result, psrFileNotFound);
    EXPECT_EQ(StartDetachedProcess("no-such-program-anywhere", {}, folder.path()).result, psrFileNotFound);
    EXPECT_EQ(StartDetachedProcess("/bin/sh", {}, folder.filePath("no/folder")).result, psrPathNotFound);
    // The file exists but is empty and not executable, which gives a different result from a
    // missing one.
    QFile plain(folder.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_EQ(StartDetachedProcess(plain.fileName(), {}, folder.path()).result, psrBadFormat);
    EXPECT_EQ(StartDetachedProcess(folder.path(), {}, folder.path()).result, psrBadFormat);
}

TEST(ProcessLauncher, StartsInItsOwnFolderAndReportsWhileRunning)
{
    QTemporaryDir folder;
    const QString before = QDir::currentPath();
    // The relative file name and the output of pwd both depend on the working folder, while the
    // sleep keeps the process alive for the check below.
    const TStartedProcess started = StartDetachedProcess("sh", {"-c", "pwd > where.txt; sleep 1"}, folder.path());
    ASSERT_EQ(started.result, psrStarted);
    EXPECT_GT(started.processId, 0);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_TRUE(IsProcessRunning(started.processId));
    EXPECT_TRUE(EndsWithin(started.processId, 10000));
    QFile where(folder.filePath("where.txt"));
    ASSERT_TRUE(where.open(QIODevice::ReadOnly));
    // The temporary path may lead through a link, so it is resolved before it is compared with the
    // shell's answer.
    EXPECT_EQ(QString::fromUtf8(where.readAll().trimmed()), QDir(folder.path()).canonicalPath());
}

TEST(ProcessLauncher, UnknownProcessIsNotRunning)
{
    // For kill(2), zero and negative numbers address process groups, so they must not pass as a
    // running process.
    EXPECT_FALSE(IsProcessRunning(0));
    EXPECT_FALSE(IsProcessRunning(-5));
    const TStartedProcess started = StartDetachedProcess("/bin/sh", {"-c", "exit 0"}, QString());
    ASSERT_EQ(started.result, psrStarted);
    EXPECT_TRUE(EndsWithin(started.processId, 10000));
}

} // namespace
