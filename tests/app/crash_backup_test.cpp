// A program that a fatal signal or the end of the session ends keeps its
// unsaved work: with the program's services, a copy of this test holding a
// project with an unsaved stroke receives each of the signals; it ends by
// that signal, and the emergency backup it leaves opens and holds the stroke.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstring>

#include "app/application_services.h"
#include "core/file_utils.h"
#include "core/settings_store.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "platform/fatal_signal_guard.h"
#include "platform/known_folders.h"
#include "platform/termination_signal_guard.h"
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
        // Forked children, which share the folders and the services.
        GTEST_FLAG_SET(death_test_style, "fast");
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

    // A project saved once, which needs no backup, and one with a stroke not
    // saved yet, which is the second in the list.
    TFrame* drawSavedAndUnsavedProjects()
    {
        TProjectManager& manager = *ProjectManager();
        TProject* saved = manager.createNewProject(8, 8, 1, false, false);
        EXPECT_EQ(manager.save(*saved, CombinePath(documents.path(), QStringLiteral("saved.tsr")), true), QString());
        TProject* drawn = manager.createNewProject(16, 8, 1, false, false);
        TFrame* frame = drawn->getFramePlane(1, fctIndexedColor);
        for (int32_t x = 2; x < 12; ++x)
            frame->setPixel(x, StrokeRow, StrokeColor);
        drawn->setUnsavedChanges(true);
        return frame;
    }

    // Where and as the exception path writes them: the user data folder, by list position.
    static QString backupOf(int listPosition)
    {
        return CombinePath(GetUserDataFolder(),
                           QStringLiteral("emergency_backup_%1.tsr").arg(listPosition));
    }

    void expectBackupHolds(const TFrame& frame)
    {
        EXPECT_FALSE(QFile::exists(backupOf(0)));
        ASSERT_TRUE(QFile::exists(backupOf(1)));
        TProjectManager& manager = *ProjectManager();
        TProject* opened = manager.load(backupOf(1), false);
        ASSERT_NE(opened, nullptr);
        const TFrame* read = opened->getFramePlane(1, fctIndexedColor);
        ASSERT_EQ(opened->getWidth(), 16);
        for (int32_t x = 0; x < 16; ++x)
            EXPECT_EQ(read->getPixel(x, StrokeRow), frame.getPixel(x, StrokeRow)) << x;
        EXPECT_EQ(read->getPixel(7, StrokeRow), StrokeColor);
        manager.deleteProject(opened);
    }

    QTemporaryDir configRoot;
    QTemporaryDir documents;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TFakeUiServices> ui;
};

TEST_F(CrashBackup, EachFatalSignalLeavesABackupThatHoldsTheUnsavedStroke)
{
    const TFrame* frame = drawSavedAndUnsavedProjects();
    for (const int signalNumber : FatalSignals()) {
        SCOPED_TRACE(strsignal(signalNumber));
        QFile::remove(backupOf(1));
        EXPECT_EXIT(raise(signalNumber), ::testing::KilledBySignal(signalNumber), "");
        expectBackupHolds(*frame);
    }
}

// What the signal finds the program doing: waiting in its event loop, in a
// modal dialog, or held by long work (then a copy saves after a deadline).
enum class TBusy { Idle, ModalDialog, LongWork };

// Where the copy notes the moment it raised the signal: the parent measures
// the end from there, not from its fork of this large program.
QString SignalStampFile;

void RaiseWithStamp(int signalNumber)
{
    if (!SignalStampFile.isEmpty()) {
        QFile stamp(SignalStampFile);
        if (stamp.open(QIODevice::WriteOnly))
            stamp.write(QByteArray::number(static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count())));
    }
    raise(signalNumber);
}

[[noreturn]] void EndedBy(int signalNumber, TBusy busy)
{
    if (busy == TBusy::LongWork) {
        RaiseWithStamp(signalNumber);
        for (;;)
            usleep(1000);
    }
    QTimer::singleShot(0, [signalNumber] { RaiseWithStamp(signalNumber); });
    if (busy == TBusy::ModalDialog) {
        QDialog dialog;
        dialog.exec();
    } else {
        QCoreApplication::exec();
    }
    _exit(3);
}

TEST_F(CrashBackup, EachSignalThatEndsTheSessionLeavesABackupThatHoldsTheUnsavedStroke)
{
    const TFrame* frame = drawSavedAndUnsavedProjects();
    const struct
    {
        const char* name;
        TBusy busy;
    } moments[] = {{"idle", TBusy::Idle}, {"modal dialog", TBusy::ModalDialog}, {"long work", TBusy::LongWork}};
    for (const int signalNumber : TerminationSignals()) {
        for (const auto& moment : moments) {
            SCOPED_TRACE(std::string(strsignal(signalNumber)) + ", " + moment.name);
            QFile::remove(backupOf(1));
            EXPECT_EXIT(EndedBy(signalNumber, moment.busy), ::testing::KilledBySignal(signalNumber), "");
            expectBackupHolds(*frame);
        }
    }
}

// With nothing unsaved the program ends at once and leaves nothing behind.
TEST_F(CrashBackup, WithNothingUnsavedASignalThatEndsTheSessionEndsAtOnce)
{
    TProjectManager& manager = *ProjectManager();
    TProject* saved = manager.createNewProject(8, 8, 1, false, false);
    ASSERT_EQ(manager.save(*saved, CombinePath(documents.path(), QStringLiteral("saved.tsr")), true), QString());
    SignalStampFile = CombinePath(documents.path(), QStringLiteral("signal-raised"));
    for (const TBusy busy : {TBusy::Idle, TBusy::ModalDialog}) {
        QFile::remove(SignalStampFile);
        EXPECT_EXIT(EndedBy(SIGTERM, busy), ::testing::KilledBySignal(SIGTERM), "");
        const auto ended = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
        QFile stamp(SignalStampFile);
        ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
        // Well inside the deadline after which a copy would save: the program
        // did not wait for it.
        EXPECT_LT(ended - stamp.readAll().toLongLong(), 1500);
        EXPECT_FALSE(QFile::exists(backupOf(0)));
    }
    SignalStampFile.clear();
}

} // namespace
