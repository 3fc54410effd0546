// The start's notice of emergency backups: one program at a time tells of
// them, and a backup leaves the record only once it is open or declined, so
// a program ended on the way, or a load the user cancelled, tells of the rest
// at the next start. Only another program that holds the lock withholds
// them: a lock that cannot be had at all is said on standard error.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "core/file_utils.h"
#include "platform/file_lock.h"
#include "projectio/emergency_backups.h"
#include "support/fake_ui_services.h"
#include "support/read_only_folder.h"
#include "ui/mainwindow/emergency_backup_notice.h"

namespace {

class EmergencyBackupNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"emergency_backup_0.tsr", "emergency_backup_1.tsr"}) {
            QFile backup(folder.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
        }
        ASSERT_EQ(RecordEmergencyBackups(folder.path(), backups), QString());
    }

    QStringList recorded() const
    {
        QStringList names;
        for (const TEmergencyBackup& backup : ReadEmergencyBackupRecord(folder.path()).backups)
            names.append(backup.fileName);
        return names;
    }

    QTemporaryDir folder;
    const std::vector<TEmergencyBackup> backups{
        {folder.filePath(QStringLiteral("emergency_backup_0.tsr")), QStringLiteral("red-square.png")},
        {folder.filePath(QStringLiteral("emergency_backup_1.tsr")), QStringLiteral("Untitled 2")}};
    TFakeUiServices ui;
};

TEST_F(EmergencyBackupNoticeTest, YesOpensEachBackupAndForgetsItOnlyOnceOpen)
{
    ui.messageAnswer = mrYes;
    std::vector<TEmergencyBackup> opened;
    std::vector<QStringList> listedWhileOpening;
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup& backup) {
        listedWhileOpening.push_back(recorded());
        opened.push_back(backup);
        return true;
    });
    ASSERT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(opened, backups);
    const std::vector<QStringList> expected{
        {QStringLiteral("emergency_backup_0.tsr"), QStringLiteral("emergency_backup_1.tsr")},
        {QStringLiteral("emergency_backup_1.tsr")}};
    EXPECT_EQ(listedWhileOpening, expected);
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("emergency_backups.txt"))));
    // The backups themselves stay where they are.
    EXPECT_TRUE(QFile::exists(backups[0].fileName));
    EXPECT_TRUE(QFile::exists(backups[1].fileName));
}

TEST_F(EmergencyBackupNoticeTest, NoForgetsThemWithoutOpening)
{
    ui.messageAnswer = mrNo;
    int opened = 0;
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { return ++opened > 0; });
    EXPECT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(recorded().isEmpty());
}

// Another program that tells of them now (started at the same moment) has
// them: this one shows nothing and leaves the record alone.
TEST_F(EmergencyBackupNoticeTest, WhileAnotherProgramTellsOfThemNothingShows)
{
    TFileLock other(EmergencyBackupClaimName(folder.path()));
    ASSERT_TRUE(other.tryLock(0));
    ui.messageAnswer = mrYes;
    int opened = 0;
    testing::internal::CaptureStderr();
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { return ++opened > 0; });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(ui.shownMessages.empty());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(recorded().size(), 2);
    other.unlock();
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { return ++opened > 0; });
    EXPECT_EQ(opened, 2);
}

// On a file system without locks (a network file system mounted without
// them) the backups are told of and, once opened, not told of again.
TEST_F(EmergencyBackupNoticeTest, WithoutLocksTheBackupsOpenedAreNotToldOfAgain)
{
    SetInjectedLockErrorForTesting(ENOLCK);
    ui.messageAnswer = mrYes;
    int opened = 0;
    testing::internal::CaptureStderr();
    for (int start = 0; start < 2; ++start)
        AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { return ++opened > 0; });
    const std::string said = testing::internal::GetCapturedStderr();
    const QStringList left = recorded();
    SetInjectedLockErrorForTesting(0);
    EXPECT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
    EXPECT_NE(said.find(std::strerror(ENOLCK)), std::string::npos) << said;
}

// A load the user cancels (the progress display's Cancel) ends the opening:
// the backups not yet opened stay for the next start.
TEST_F(EmergencyBackupNoticeTest, ACancelledLoadLeavesTheRestForTheNextStart)
{
    ui.messageAnswer = mrYes;
    std::vector<TEmergencyBackup> asked;
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup& backup) {
        asked.push_back(backup);
        return asked.size() < 2; // the second load cancelled
    });
    EXPECT_EQ(asked, backups);
    EXPECT_EQ(recorded(), QStringList{QStringLiteral("emergency_backup_1.tsr")});

    std::vector<TEmergencyBackup> told;
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup& backup) {
        told.push_back(backup);
        return true;
    });
    ASSERT_EQ(ui.shownMessages.size(), 2u);
    EXPECT_EQ(told, std::vector<TEmergencyBackup>{backups[1]});
    EXPECT_TRUE(recorded().isEmpty());
}

// Whatever keeps the lock from being taken but another holder, the start
// tells of the backups and says on standard error why it had no lock; a
// link in the lock's place makes no file where it leads.
TEST_F(EmergencyBackupNoticeTest, ALockThatCannotBeTakenWithholdsNothing)
{
    const QString lock = EmergencyBackupClaimName(folder.path());
    const QString target = folder.filePath(QStringLiteral("home/made-through-the-link"));
    const struct
    {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a folder in its place", [&] { ASSERT_TRUE(QDir().mkdir(lock)); }, "Is a directory"},
        {"a link loop", [&] { ASSERT_TRUE(QFile::link(lock, lock)); }, "symbolic link"},
        {"a dangling link", [&] {
             ASSERT_TRUE(QDir().mkdir(folder.filePath(QStringLiteral("home"))));
             ASSERT_TRUE(QFile::link(target, lock));
         }, "symbolic link"},
        {"a link into a missing folder", [&] { ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("gone/lock")), lock)); },
         "symbolic link"},
        {"a read-only data folder", nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.shownMessages.clear();
        ui.messageAnswer = mrNo;
        std::unique_ptr<TReadOnlyFolder> readOnly;
        if (c.make) {
            c.make();
        } else {
            readOnly = std::make_unique<TReadOnlyFolder>(folder.path());
            ASSERT_TRUE(readOnly->holds());
        }
        testing::internal::CaptureStderr();
        AskAboutEmergencyBackups(folder.path(), [](const TEmergencyBackup&) { return true; });
        const std::string said = testing::internal::GetCapturedStderr();
        readOnly.reset();
        EXPECT_EQ(ui.shownMessages.size(), 1u);
        EXPECT_NE(said.find("The lock " + lock.toStdString() + " could not be taken: "), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("gone"))));
        QFile::remove(lock);
        QDir().rmdir(lock);
        // Told anew for the next case: No took them off the record.
        if (recorded().isEmpty()) {
            ASSERT_EQ(RecordEmergencyBackups(folder.path(), backups), QString());
        }
    }
}

// The record's own lock in the same straits (a folder in its place): the
// start tells of the backups and opens them, and standard error says once
// why it had no lock, however often the record is rewritten meanwhile.
TEST_F(EmergencyBackupNoticeTest, ARecordLockThatCannotBeTakenIsSaidOnce)
{
    const QString lock = EmergencyBackupRecordLockName(folder.path());
    ASSERT_TRUE(QFile::remove(lock));
    ASSERT_TRUE(QDir().mkdir(lock));
    ui.messageAnswer = mrYes;
    int opened = 0;
    testing::internal::CaptureStderr();
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { return ++opened > 0; });
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui.shownMessages.size(), 1u);
    EXPECT_EQ(opened, 2);
    EXPECT_TRUE(recorded().isEmpty());
    const std::string told = "The lock " + lock.toStdString() + " could not be taken: Is a directory";
    const size_t first = said.find(told);
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(told, first + 1), std::string::npos) << said;
}

} // namespace
