#include "ui/mainwindow/guarded_application.h"

#include "base/cpu_dispatch.h"

#include "core/file_gate.h"
#include "core/file_utils.h"
#include "projectio/project_manager.h"

bool RunGuarded(const std::function<bool()>& handling)
{
    try {
        return handling();
    } catch (const std::exception& error) {
        WriteLog(QStringLiteral("Exception in an event handler: ") + QString::fromLocal8Bit(error.what()), true);
    } catch (...) {
        WriteLog(QStringLiteral("Exception in an event handler"), true);
    }
    // The backups must not throw into the event loop either.
    try {
        if (TProjectManager* manager = ProjectManager())
            manager->emergencyBackup();
    } catch (...) {
    }
    return false;
}

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    // Every handler starts with the vector registers clean, whatever Qt ran before.
    ClearUpperVectorHalves();
    // What the user confirms while handling an event lasts until the outermost one is handled.
    const TFileCommandScope command;
    return RunGuarded([&] { return QApplication::notify(receiver, event); });
}
