// A project save cut short by a full disk or quota (a file-size limit in a
// child process) reports an error and changes nothing: the file it was to
// replace and its backup stay whole, no temporary file or private folder is
// left, and the project keeps its name and its unsaved mark.

#include "project_file_test_support.h"

#include <QDir>
#include <QFileInfo>

#include "core/preferences.h"
#include "support/file_size_limit.h"

using namespace file_size_limit;

namespace {

// Further exit codes of the child: what the project lost on the failed save.
constexpr int LostUnsavedMark = 2;
constexpr int LostName = 3;

class FailedSaveTest : public ProjectFileTestBase
{
protected:
    QString childTemp() const { return path(QStringLiteral("tmp")); }

    // Saves the project over `target` in a child whose files may hold at most
    // `limit` bytes; the child's private save folders go below the test folder.
    int saveInChild(TProject& project, const QString& target, rlim_t limit)
    {
        return RunWithFileSizeLimit(limit, [&] {
            qputenv("TMPDIR", QFile::encodeName(childTemp()));
            // Rendering stays on this thread: the parent's workers are not here.
            Preferences.enableMultiThreading = false;
            const QString name = project.fileName();
            if (manager->save(project, target, true).isEmpty())
                return ReportedSuccess;
            if (!project.unsavedChanges())
                return LostUnsavedMark;
            return project.fileName() == name ? ReportedError : LostName;
        });
    }

    // A project of a few painted layers and frames.
    TProject& paintedProject(int32_t size, bool thumbnail)
    {
        TProject& project = *manager->createNewProject(size, size, 3, true, false);
        project.layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        for (TProjectLayer* layer : project.layerStack()->layers())
            for (int32_t frame = 1; frame <= 3; ++frame)
                for (int32_t y = 0; y < size; ++y)
                    for (int32_t x = 0; x < size; ++x)
                        layer->framePlanes()->getFrame(fctIndexedColor, frame)->setPixel(
                            x, y, static_cast<uint8_t>((x * 7 + y * 13 + frame * 31) % 251));
        project.projectSettings()->setStoreThumbnail(thumbnail);
        return project;
    }

    static void changePixel(TProject& project)
    {
        TFrame* frame = project.layerStack()->layer(0)->framePlanes()->getFrame(fctIndexedColor, 1);
        frame->setPixel(0, 0, static_cast<uint8_t>(frame->getPixel(0, 0) + 1));
        project.setUnsavedChanges(true);
    }

    void SetUp() override
    {
        ProjectFileTestBase::SetUp();
        ASSERT_TRUE(QDir().mkpath(childTemp()));
    }
};

TEST_F(FailedSaveTest, SaveOverItselfKeepsTheFileItsBackupAndTheUnsavedMark)
{
    // Without a thumbnail the archive built in the private folder is as long
    // as the file and is the first write to fail; with one in front, the
    // file's own last bytes are.
    for (const int32_t size : {16, 96}) {
        SCOPED_TRACE(testing::Message() << size << " x " << size);
        TProject& project = paintedProject(size, size > 16);
        const QString target = path(QStringLiteral("p%1.tsr").arg(size));
        ASSERT_EQ(manager->save(project, target, true), QString());
        const QByteArray oldTarget = readAll(target);
        changePixel(project);

        // The length of the new file: one save left alone, then the old file back.
        ASSERT_EQ(saveInChild(project, target, RLIM_INFINITY), ReportedSuccess);
        const qint64 fullLength = readAll(target).size();
        ASSERT_NE(readAll(target), oldTarget);
        writeAll(target, oldTarget);
        const auto before = FolderSnapshot(folder.path());
        for (const rlim_t limit : LimitsBelow(fullLength)) {
            SCOPED_TRACE(testing::Message() << "limit " << limit << " of " << fullLength << " bytes");
            EXPECT_EQ(saveInChild(project, target, limit), ReportedError);
            EXPECT_EQ(FolderSnapshot(folder.path()), before);
            EXPECT_TRUE(QDir(childTemp()).isEmpty()) << "a private save folder is left";
        }

        // With a backup, every save first copies the file there; that copy
        // may be cut short too, and the backup stays whole: the older one, or
        // the file as it was before the save.
        project.projectSettings()->setAutoBackupFiles(1);
        project.projectSettings()->setAutoBackupTime(0);
        const QString backupName = QStringLiteral("p%1-backup#1.tsr").arg(size);
        const QByteArray olderBackup = "an older backup";
        // The settings are in the file: its length is measured again.
        ASSERT_EQ(saveInChild(project, target, RLIM_INFINITY), ReportedSuccess);
        const qint64 lengthWithBackup = readAll(target).size();
        writeAll(target, oldTarget);
        writeAll(path(backupName), olderBackup);
        const auto withBackup = FolderSnapshot(folder.path());
        for (const rlim_t limit : LimitsBelow(lengthWithBackup)) {
            SCOPED_TRACE(testing::Message() << "with a backup, limit " << limit << " of " << lengthWithBackup
                                            << " bytes");
            EXPECT_EQ(saveInChild(project, target, limit), ReportedError);
            auto after = FolderSnapshot(folder.path());
            EXPECT_TRUE(after[backupName] == olderBackup || after[backupName] == oldTarget)
                << after[backupName].size() << " bytes";
            after[backupName] = olderBackup;
            EXPECT_EQ(after, withBackup);
            writeAll(path(backupName), olderBackup);
        }
        EXPECT_TRUE(project.unsavedChanges());
        manager->deleteProject(&project);
    }
}

TEST_F(FailedSaveTest, SaveUnderANewNameKeepsTheFileThereAndTheOldName)
{
    TProject& project = paintedProject(16, true);
    const QString original = path(QStringLiteral("original.tsr"));
    const QString other = path(QStringLiteral("other.tsr"));
    ASSERT_EQ(manager->save(project, original, true), QString());
    writeAll(other, "some other file");
    changePixel(project);

    ASSERT_EQ(saveInChild(project, other, RLIM_INFINITY), ReportedSuccess);
    const qint64 fullLength = readAll(other).size();
    writeAll(other, "some other file");
    const auto before = FolderSnapshot(folder.path());

    for (const rlim_t limit : LimitsBelow(fullLength)) {
        SCOPED_TRACE(testing::Message() << "limit " << limit << " of " << fullLength << " bytes");
        EXPECT_EQ(saveInChild(project, other, limit), ReportedError);
        EXPECT_EQ(FolderSnapshot(folder.path()), before);
        EXPECT_TRUE(QDir(childTemp()).isEmpty()) << "a private save folder is left";
    }
    EXPECT_EQ(project.fileName(), original);
}

} // namespace
