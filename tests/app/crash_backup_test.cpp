// A program that a fatal signal ends keeps its unsaved work: with the
// program's services, a copy of this test holding a project with an unsaved
// stroke receives each of the signals; it ends by that signal, and the
// emergency backup it leaves opens and holds the stroke.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <cstring>

#include "app/application_services.h"
#include "core/file_utils.h"
#include "core/settings_store.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "platform/fatal_signal_guard.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "support/fake_ui_services.h"

namespace {

constexpr uint8_t StrokeColor = 9;
constexpr int32_t StrokeRow = 3;

class CrashBackup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(configRoot.isValid() && documents.isValid());
        TSettingsStore::setRootFolder(configRoot.path());
        SetDocumentsFolderOverride(documents.path());
        services = std::make_unique<TApplicationServices>(QStringList{QStringLiteral("tessary")});
        ASSERT_TRUE(services->initialized());
        ui = std::make_unique<TFakeUiServices>();
    }
    void TearDown() override
    {
        ui.reset();
        services.reset();
        TSettingsStore::setRootFolder(QString());
        SetDocumentsFolderOverride(QString());
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TFakeUiServices> ui;
};

TEST_F(CrashBackup, EachFatalSignalLeavesABackupThatHoldsTheUnsavedStroke)
{
    TProjectManager& manager = *ProjectManager();
    // A saved project first, which needs no backup.
    TProject* saved = manager.createNewProject(8, 8, 1, false, false);
    ASSERT_EQ(manager.save(*saved, CombinePath(documents.path(), QStringLiteral("saved.tsr")), true), QString());
    TProject* drawn = manager.createNewProject(16, 8, 1, false, false);
    TFrame* frame = drawn->getFramePlane(1, fctIndexedColor);
    for (int32_t x = 2; x < 12; ++x)
        frame->setPixel(x, StrokeRow, StrokeColor);
    drawn->setUnsavedChanges(true);

    // Where and as the exception path writes them: the user data folder, by list position.
    const QString backup = CombinePath(GetUserDataFolder(), QStringLiteral("emergency_backup_1.tsr"));
    for (const int signalNumber : FatalSignals()) {
        SCOPED_TRACE(strsignal(signalNumber));
        QFile::remove(backup);
        EXPECT_EXIT(raise(signalNumber), ::testing::KilledBySignal(signalNumber), "");
        EXPECT_FALSE(QFile::exists(CombinePath(GetUserDataFolder(), QStringLiteral("emergency_backup_0.tsr"))));
        ASSERT_TRUE(QFile::exists(backup));
        TProject* opened = manager.load(backup, false);
        ASSERT_NE(opened, nullptr);
        const TFrame* read = opened->getFramePlane(1, fctIndexedColor);
        ASSERT_EQ(opened->getWidth(), 16);
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(read->getPixel(x, StrokeRow), frame->getPixel(x, StrokeRow)) << x;
        EXPECT_EQ(read->getPixel(7, StrokeRow), StrokeColor);
        manager.deleteProject(opened);
    }
}

} // namespace
