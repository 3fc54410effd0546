/*
 * Keeps the ids of the started tools in one list, and that list is the whole state of a session.
 * start() adds an id after a successful launch, poll() drops the ids that no longer run, and
 * endSession() empties the list without touching the processes themselves.
 */
#include "ui/mainwindow/external_tools.h"

#include <QStringList>

#include <algorithm>
#include <utility>

#include "core/plugin_settings.h"

TExternalTools::TExternalTools()
    : TExternalTools(
          [](const QString& program, const QString& folder) { return StartDetachedProcess(program, {}, folder); },
          IsProcessRunning)
{
}

TExternalTools::TExternalTools(TStarter starter, TRunningQuery isRunning)
    : FStarter(std::move(starter)), FIsRunning(std::move(isRunning))
{
}

QString TExternalTools::startErrorKey(TProcessStartResult result)
{
    switch (result) {
    case psrStarted: return QString();
    case psrOutOfMemory: return QStringLiteral("STRING_CONST.0016");
    case psrFileNotFound: return QStringLiteral("STRING_CONST.01A1");
    case psrPathNotFound: return QStringLiteral("STRING_CONST.01A2");
    case psrBadFormat: return QStringLiteral("STRING_CONST.01A0");
    // Leaves the switch for the general key below, which also serves a value outside the enum.
    case psrFailed: break;
    }
    return QStringLiteral("STRING_CONST.01A6");
}

QString TExternalTools::start(const TPluginEntry& entry, const QString& workingFolder)
{
    const TStartedProcess started = FStarter(entry.pexe, workingFolder);
    if (started.result == psrStarted)
        FProcesses.push_back(started.processId);
    return startErrorKey(started.result);
}

bool TExternalTools::poll()
{
    // With nothing tracked the answer is false, so the end of a session is reported by one poll
    // and not repeated by the next.
    if (FProcesses.empty())
        return false;
    std::erase_if(FProcesses, [this](int64_t process) { return !FIsRunning(process); });
    return FProcesses.empty();
}

bool TExternalTools::endSession()
{
    const bool running = !FProcesses.empty();
    FProcesses.clear();
    return running;
}
