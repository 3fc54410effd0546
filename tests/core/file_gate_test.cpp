/*
 * Exercises the two layers between the program and the user's files. A transaction holds back
 * writes and removals until commit, which carries out all of them or puts everything back and
 * returns an error naming the file. An armed gate refuses to replace or remove an existing file
 * unless the running command confirmed it, the file lies in one of the program's own folders, or
 * an own-files scope is open. Both work through free functions, so the tests open scopes around
 * the calls and pass nothing to them.
 */
#include "core/file_gate.h"

#include "core/file_utils.h"
#include "core/safe_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

namespace {

QByteArray Content(const QString& fileName)
{
    QFile file(fileName);
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Put(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class FileGateTest : public ::testing::Test
{
protected:
    // The gate's state belongs to the process and not to the fixture, so an armed gate would
    // refuse writes in later tests.
    void TearDown() override { DisarmFileGate(); }

    QString path(const char* name) const { return FFolder.filePath(QString::fromLatin1(name)); }
    // Everything in the folder but the temporary names: a failed commit leaves none.
    QStringList entries() const
    {
        // Hidden names are listed too, so leftovers that start with a dot would show up. Sorting
        // by name allows comparison with a fixed list.
        return QDir(FFolder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir FFolder;
};

TEST_F(FileGateTest, ATransactionPutsEveryFileInPlaceOrNone)
{
    Put(path("keep.gif"), "old");
    Put(path("keep.pal"), "old palette");
    Put(path("stale.alpha.gif"), "old alpha");
    QDir().mkdir(path("blocked.gif")); // a folder in the way: its rename fails

    {
        // Lives only in this block, so it has ended before the second transaction below begins.
        TFileTransaction transaction;
        EXPECT_TRUE(WriteFileReplacing(path("keep.gif"), "new").isEmpty());
        EXPECT_TRUE(WriteFileReplacing(path("fresh.gif"), "fresh").isEmpty());
        EXPECT_TRUE(RemoveFileThroughGate(path("stale.alpha.gif")).isEmpty());
        // Queuing the write succeeds although a folder has that name; the clash only comes out in
        // commit.
        EXPECT_TRUE(WriteFileReplacing(path("blocked.gif"), "x").isEmpty());
        // Nothing has changed before the commit.
        EXPECT_EQ(Content(path("keep.gif")), "old");
        EXPECT_FALSE(QFileInfo::exists(path("fresh.gif")));
        const QString error = transaction.commit();
        EXPECT_TRUE(error.contains(path("blocked.gif"))) << error.toStdString();
    }
    EXPECT_EQ(Content(path("keep.gif")), "old");
    // This file was never part of the transaction and shows that the undo leaves its neighbours
    // alone.
    EXPECT_EQ(Content(path("keep.pal")), "old palette");
    EXPECT_EQ(Content(path("stale.alpha.gif")), "old alpha");
    EXPECT_FALSE(QFileInfo::exists(path("fresh.gif")));
    EXPECT_EQ(entries(), (QStringList{"blocked.gif", "keep.gif", "keep.pal", "stale.alpha.gif"}));

    TFileTransaction transaction;
    EXPECT_TRUE(WriteFileReplacing(path("keep.gif"), "new").isEmpty());
    EXPECT_TRUE(WriteFileReplacing(path("fresh.gif"), "fresh").isEmpty());
    EXPECT_TRUE(RemoveFileThroughGate(path("stale.alpha.gif")).isEmpty());
    EXPECT_TRUE(transaction.commit().isEmpty());
    EXPECT_EQ(Content(path("keep.gif")), "new");
    EXPECT_EQ(Content(path("fresh.gif")), "fresh");
    EXPECT_FALSE(QFileInfo::exists(path("stale.alpha.gif")));
    // Written and removed files are reported separately, the written ones in the order they were
    // queued.
    EXPECT_EQ(transaction.filesWritten(), (QStringList{path("keep.gif"), path("fresh.gif")}));
    EXPECT_EQ(transaction.filesRemoved(), QStringList{path("stale.alpha.gif")});
    EXPECT_EQ(entries(), (QStringList{"blocked.gif", "fresh.gif", "keep.gif", "keep.pal"}));
}

TEST_F(FileGateTest, AFileThatCannotBeRemovedUndoesTheWholeCommit)
{
    Put(path("keep.png"), "old");
    Put(path("keep.pal"), "old palette");
    // Makes the commit step for this file fail with EPERM, whatever the file system would allow.
    // The error has to carry the system's text for that code.
    InjectCommitFailureForTesting(path("keep.pal"), EPERM);
    TFileTransaction transaction;
    EXPECT_TRUE(WriteFileReplacing(path("keep.png"), "new").isEmpty());
    EXPECT_TRUE(RemoveFileThroughGate(path("keep.pal")).isEmpty());
    const QString error = transaction.commit();
    EXPECT_TRUE(error.contains(path("keep.pal"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(EPERM)))) << error.toStdString();
    EXPECT_EQ(Content(path("keep.png")), "old");
    EXPECT_EQ(Content(path("keep.pal")), "old palette");
    EXPECT_EQ(entries(), (QStringList{"keep.pal", "keep.png"}));
}

TEST_F(FileGateTest, TheLastWordOnAFileInOneTransactionCounts)
{
    Put(path("a.gif"), "old a");
    Put(path("b.gif"), "old b");
    // For a.gif the write comes first and the removal last, so it ends up gone. For b.gif the
    // order is reversed, so it ends up with the new content.
    TFileTransaction transaction;
    EXPECT_TRUE(WriteFileReplacing(path("a.gif"), "new a").isEmpty());
    EXPECT_TRUE(RemoveFileThroughGate(path("a.gif")).isEmpty());
    EXPECT_TRUE(RemoveFileThroughGate(path("b.gif")).isEmpty());
    EXPECT_TRUE(WriteFileReplacing(path("b.gif"), "new b").isEmpty());
    EXPECT_TRUE(transaction.commit().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("a.gif")));
    EXPECT_EQ(Content(path("b.gif")), "new b");
    EXPECT_EQ(entries(), QStringList{"b.gif"});
}

TEST_F(FileGateTest, AnArmedGateReplacesAndRemovesOnlyWhatTheCommandConfirmed)
{
    QDir().mkdir(path("own"));
    Put(path("mine.gif"), "mine");
    Put(path("mine.pal"), "my palette");
    Put(path("asked.gif"), "asked");
    Put(path("own/settings.ini"), "old settings");
    // Files below the listed folder count as the program's own, so own/settings.ini can be
    // replaced further down without a confirmation.
    ArmFileGate({path("own")});

    TFileCommandScope command;
    ConfirmFilesForCommand({path("asked.gif")});
    const QString refusal = WriteFileReplacing(path("mine.gif"), "replaced");
    EXPECT_TRUE(refusal.contains(path("mine.gif"))) << refusal.toStdString();
    EXPECT_FALSE(RemoveFileThroughGate(path("mine.pal")).isEmpty());
    EXPECT_EQ(Content(path("mine.gif")), "mine");
    EXPECT_EQ(Content(path("mine.pal")), "my palette");
    // Inside a transaction the refusal comes at once, before anything is written.
    {
        TFileTransaction transaction;
        EXPECT_FALSE(WriteFileReplacing(path("mine.gif"), "replaced").isEmpty());
    }
    EXPECT_EQ(Content(path("mine.gif")), "mine");

    EXPECT_TRUE(WriteFileReplacing(path("asked.gif"), "new").isEmpty());
    // No file of this name exists yet, so nothing would be lost and no confirmation is needed.
    EXPECT_TRUE(WriteFileReplacing(path("new.gif"), "new file").isEmpty());
    EXPECT_TRUE(WriteFileReplacing(path("own/settings.ini"), "new settings").isEmpty());
    {
        // Inside this scope the gate lets the same command replace mine.pal, which it refused to
        // remove above, without a confirmation.
        const TOwnFilesScope backups;
        EXPECT_TRUE(CopyFileReplacing(path("mine.gif"), path("mine.pal")).isEmpty());
    }
    EXPECT_EQ(Content(path("asked.gif")), "new");
    EXPECT_EQ(Content(path("own/settings.ini")), "new settings");
    EXPECT_EQ(Content(path("mine.pal")), "mine");
}

TEST_F(FileGateTest, ConfirmationsEndWithTheOutermostCommand)
{
    Put(path("asked.gif"), "asked");
    // With an empty list no folder is exempt, so only confirmations count.
    ArmFileGate({});
    {
        TFileCommandScope command;
        {
            // The end of the nested scope must not drop what was confirmed in it, because the
            // outer command is still running.
            TFileCommandScope nested;
            ConfirmFilesForCommand({path("asked.gif")});
        }
        EXPECT_TRUE(IsConfirmedForCommand(path("asked.gif")));
    }
    EXPECT_FALSE(IsConfirmedForCommand(path("asked.gif")));
    // A new command starts without the confirmations of the one before, so the file accepted there
    // is refused here.
    TFileCommandScope next;
    EXPECT_FALSE(WriteFileReplacing(path("asked.gif"), "x").isEmpty());
    EXPECT_EQ(Content(path("asked.gif")), "asked");
}

} // namespace
