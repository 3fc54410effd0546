// Emergency backups never write over a file: a backup beside an earlier one
// takes the next free name. What was written is recorded until the next
// start has told of it, once. A backup that cannot be written (a blocked
// folder, a full disk) is named with the save's reason and never claimed.

#include "project_file_test_support.h"

#include <QDir>
#include <QRegularExpression>

#include "core/preferences.h"
#include "support/file_size_limit.h"

namespace {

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir cleanFolder(folder.filePath(QStringLiteral("case-XXXXXX")));
        for (const QString& name : c.existing) {
            if (name.endsWith(u'/')) {
                ASSERT_TRUE(QDir(cleanFolder.path()).mkdir(name.chopped(1)));
                continue;
            }
            QFile file(cleanFolder.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(FreeEmergencyBackupName(cleanFolder.path(), 0), cleanFolder.filePath(c.expected));
    }
}

TEST_F(EmergencyBackupTest, ABackupLeavesAnEarlierOneWholeAndTheNextStartTellsOfItOnce)
{
    const QString earlier = path(QStringLiteral("emergency_backup_0.tsr"));
    writeAll(earlier, "the first session's work");
    unsavedProject();
    manager->emergencyBackup();
    manager->emergencyBackup();
    EXPECT_EQ(readAll(earlier), QByteArray("the first session's work"));
    QString error;
    for (const QString& name : {QStringLiteral("emergency_backup_0 (2).tsr"), QStringLiteral("emergency_backup_0 (3).tsr")})
        EXPECT_FALSE(TProjectManager::scanType(path(name), error).isEmpty()) << name.toStdString();
    // The box of an internal error names the folder and the file it wrote.
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_TRUE(namesLine(popups[1], folder.path())) << popups[1].toStdString();
    EXPECT_TRUE(namesLine(popups[1], QStringLiteral("emergency_backup_0 (3).tsr"))) << popups[1].toStdString();

    // The next start tells of both, not of the file it found there, and only once.
    popups.clear();
    manager->tellOfRecordedEmergencyBackups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_TRUE(popups[0].startsWith(QStringLiteral("An internal Software Error occured!"))) << popups[0].toStdString();
    EXPECT_TRUE(namesLine(popups[0], folder.path())) << popups[0].toStdString();
    EXPECT_TRUE(namesLine(popups[0], QStringLiteral("emergency_backup_0 (2).tsr"))) << popups[0].toStdString();
    EXPECT_TRUE(namesLine(popups[0], QStringLiteral("emergency_backup_0 (3).tsr"))) << popups[0].toStdString();
    EXPECT_FALSE(namesLine(popups[0], QStringLiteral("emergency_backup_0.tsr"))) << popups[0].toStdString();
    manager->tellOfRecordedEmergencyBackups();
    EXPECT_EQ(popups.size(), 1u);

    // A backup the user removed before the next start is not spoken of.
    ASSERT_TRUE(manager->writeEmergencyBackups().written.size() == 1);
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("emergency_backup_0 (4).tsr"))));
    manager->tellOfRecordedEmergencyBackups();
    EXPECT_EQ(popups.size(), 1u);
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
    EXPECT_TRUE(result.written.isEmpty());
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
            = result.written == QStringList{path(QStringLiteral("emergency_backup_0.tsr"))} && result.failed.size() == 1
              && result.failed[0].project == large.untitledName() && !result.failed[0].error.isEmpty()
              && report.startsWith(QStringLiteral("Emergency backups of the unsaved projects are in ") + folder.path()
                                   + QStringLiteral(": emergency_backup_0.tsr\n"))
              && report.contains(QStringLiteral("\nNo emergency backup of ") + large.untitledName());
        return expected ? ReportedSuccess : ReportedError;
    });
    ASSERT_NE(status, CouldNotLimit);
    EXPECT_EQ(status, ReportedSuccess);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("emergency_backup_0.tsr"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("emergency_backup_1.tsr"))));
    EXPECT_EQ(TakeRecordedEmergencyBackups(folder.path()), QStringList{QStringLiteral("emergency_backup_0.tsr")});
}

} // namespace
