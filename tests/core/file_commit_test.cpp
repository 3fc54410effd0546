#include "core/file_commit.h"

#include "core/file_gate.h"
#include "core/open_temporary_files.h"
#include "core/safe_file_writer.h"
#include "core/text_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cerrno>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray Content(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Put(const QString& fileName, const QByteArray& content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class FileCommitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (TextTable() == nullptr)
            InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
        ASSERT_TRUE(QDir().mkpath(FFolder.filePath(QStringLiteral("user"))));
        SetFileCommitRecordFolder(records());
    }
    void TearDown() override
    {
        SetFileCommitRecordFolder(QString());
        SetCommitStepHookForTesting(nullptr);
    }

    QString path(const char* name) const { return FFolder.filePath(QStringLiteral("user/") + QLatin1String(name)); }
    QString records() const { return FFolder.filePath(QStringLiteral("records")); }
    QStringList entries() const
    {
        return QDir(FFolder.filePath(QStringLiteral("user")))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QStringList recordsLeft() const { return QDir(records()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir FFolder;
};

// Old content is kept aside by a rename, so a file system without hard links
// commits and undoes alike; an undo that fails says where the old content is
// and never that every file is as it was.
TEST_F(FileCommitTest, AnUndoThatFailsTellsWhereTheOldContentLies)
{
    Put(path("walk-Layer 1.gif"), "old 1");
    Put(path("walk-Layer 2.gif"), "old 2");
    Put(path("walk-Layer 3.gif"), "old 3");
    InjectCommitFailureForTesting(path("walk-Layer 3.gif"), EISDIR);
    InjectUndoFailureForTesting(path("walk-Layer 1.gif"), EIO);
    TFileTransaction transaction;
    for (const char* name : {"walk-Layer 1.gif", "walk-Layer 2.gif", "walk-Layer 3.gif"})
        ASSERT_TRUE(WriteFileReplacing(path(name), "new").isEmpty());
    const QString error = transaction.commit();

    EXPECT_TRUE(error.contains(path("walk-Layer 3.gif"))) << error.toStdString();
    EXPECT_FALSE(error.contains(GetText(QStringLiteral("STRING_CONST.general.error.noFileOfTheSaveChanged"))));
    const QRegularExpressionMatch aside =
        QRegularExpression(QStringLiteral("old Content is in (.*\\.old)")).match(error);
    ASSERT_TRUE(aside.hasMatch()) << error.toStdString();
    EXPECT_EQ(Content(aside.captured(1)), "old 1");
    EXPECT_TRUE(error.contains(path("walk-Layer 1.gif"))) << error.toStdString();
    // The steps that could be undone were.
    EXPECT_EQ(Content(path("walk-Layer 2.gif")), "old 2");
    EXPECT_EQ(Content(path("walk-Layer 3.gif")), "old 3");
    EXPECT_EQ(entries().size(), 4) << entries().join(u' ').toStdString();
    EXPECT_TRUE(recordsLeft().isEmpty());
}

// A program killed half way through a commit: the next start puts every
// file back and says so; nothing of the commit stays.
TEST_F(FileCommitTest, ACommitCutShortIsPutBackByTheNextStart)
{
    Put(path("keep.gif"), "old picture");
    Put(path("keep.pal"), "old palette");
    Put(path("other.gif"), "old other");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed once two of the four steps are done.
        SetCommitStepHookForTesting([](int stepsDone) {
            if (stepsDone == 2)
                _exit(0);
        });
        TFileTransaction transaction;
        (void)WriteFileReplacing(path("keep.gif"), "new picture");
        (void)WriteFileReplacing(path("fresh.gif"), "new file");
        (void)WriteFileReplacing(path("other.gif"), "new other");
        (void)RemoveFileThroughGate(path("keep.pal"));
        (void)transaction.commit();
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Content(path("keep.gif")), "new picture");
    EXPECT_EQ(recordsLeft().size(), 1);

    const QString told = PutBackCutShortCommits(records());
    EXPECT_TRUE(told.contains(path("keep.gif"))) << told.toStdString();
    EXPECT_TRUE(told.contains(path("fresh.gif"))) << told.toStdString();
    EXPECT_EQ(Content(path("keep.gif")), "old picture");
    EXPECT_EQ(Content(path("keep.pal")), "old palette");
    EXPECT_EQ(Content(path("other.gif")), "old other");
    EXPECT_EQ(entries(), (QStringList{"keep.gif", "keep.pal", "other.gif"}));
    EXPECT_TRUE(recordsLeft().isEmpty());
    EXPECT_TRUE(PutBackCutShortCommits(records()).isEmpty());
}

// A transaction is its command's: another thread's writes and the program's
// own files go straight to disk, and the end of the program abandons what
// the transaction kept.
TEST_F(FileCommitTest, ATransactionHoldsOnlyTheFilesOfItsOwnThread)
{
    Put(path("picture.gif"), "old");
    TFileTransaction transaction;
    ASSERT_TRUE(WriteFileReplacing(path("picture.gif"), "new").isEmpty());
    std::thread other([this] { EXPECT_TRUE(WriteFileReplacing(path("other.gif"), "other").isEmpty()); });
    other.join();
    {
        const TOwnFilesScope backups;
        EXPECT_TRUE(WriteFileReplacing(path("backup.tsr"), "backup").isEmpty());
    }
    EXPECT_EQ(Content(path("other.gif")), "other");
    EXPECT_EQ(Content(path("backup.tsr")), "backup");
    EXPECT_EQ(entries().size(), 4) << entries().join(u' ').toStdString();

    // The program ends before the commit: the kept file goes.
    EXPECT_EQ(RemoveOpenTemporaryFiles(), 1);
    EXPECT_EQ(entries(), (QStringList{"backup.tsr", "other.gif", "picture.gif"}));
    EXPECT_FALSE(transaction.commit().isEmpty());
    EXPECT_EQ(Content(path("picture.gif")), "old");
}

// A writer whose codec writes a file of its own beside the temporary one
// ("NAME.4711-0.tmp") before renaming it there: the end of the program,
// coming while the codec writes, removes the codec's file with it, and
// nothing else of the folder.
TEST_F(FileCommitTest, TheEndRemovesWhatACodecWritesBesideATemporaryFile)
{
    const QString temporary = TemporaryFileNameBeside(path("big7.png"));
    RememberTemporaryFile(temporary);
    Put(temporary + QStringLiteral(".4711-0.tmp"), "half a picture");
    Put(path("big7.png"), "the user's");
    Put(path("big7.png.4711-0.tmp"), "another writer's");
    EXPECT_EQ(RemoveOpenTemporaryFiles(), 1);
    EXPECT_EQ(entries(), (QStringList{"big7.png", "big7.png.4711-0.tmp"}));
    ForgetTemporaryFile(temporary);
}

// Old content kept aside by a process that is gone is never taken for an
// abandoned temporary file.
TEST_F(FileCommitTest, AbandonedTemporaryFilesNeverIncludeOldContent)
{
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const QString owner = QString::number(gone);
    Put(path("a.gif"), "new");
    Put(path(qPrintable(QStringLiteral("a.gif.~%1-0a1b2c3d.old").arg(owner))), "old");
    Put(path(qPrintable(QStringLiteral("a.gif.~%1-0a1b2c3d.tmp").arg(owner))), "unplaced");
    Put(path(qPrintable(QStringLiteral("a.gif.~%1-0a1b2c3.tmp").arg(owner))), "not ours");
    EXPECT_EQ(RemoveAbandonedTemporaryFiles(FFolder.filePath(QStringLiteral("user"))), 1);
    EXPECT_EQ(entries().size(), 3) << entries().join(u' ').toStdString();
    EXPECT_FALSE(entries().contains(QStringLiteral("a.gif.~%1-0a1b2c3d.tmp").arg(owner)));
}

} // namespace
