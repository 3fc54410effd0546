// The start's notice of emergency backups: one program at a time tells of
// them, and a backup leaves the record only once it is open or declined, so
// a program ended on the way tells of the rest at its next start.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "core/file_utils.h"
#include "platform/file_lock.h"
#include "projectio/emergency_backups.h"
#include "support/fake_ui_services.h"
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
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { ++opened; });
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
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { ++opened; });
    EXPECT_TRUE(ui.shownMessages.empty());
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(recorded().size(), 2);
    other.unlock();
    AskAboutEmergencyBackups(folder.path(), [&](const TEmergencyBackup&) { ++opened; });
    EXPECT_EQ(opened, 2);
}

} // namespace
