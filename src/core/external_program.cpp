/*
 * Starts a program detached in its own folder and, on request, polls until it ends while messages
 * are processed. Only the start is judged: the exit code of the program does not reach the caller.
 */
#include "core/external_program.h"

#include "core/message_timer.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "platform/process_launcher.h"

#include <QFileInfo>

namespace {

const QString ScriptInterpreter = QStringLiteral("/bin/sh");

bool IsScript(const QString& programFile)
{
    const QString lower = programFile.toLower();
    return lower.endsWith(QStringLiteral(".cmd")) || lower.endsWith(QStringLiteral(".bat"));
}

QString StartErrorText(TProcessStartResult result)
{
    switch (result) {
    case psrStarted: return QString();
    case psrOutOfMemory: return GetText(QStringLiteral("STRING_CONST.0016"));
    case psrFileNotFound: return GetText(QStringLiteral("STRING_CONST.01A1"));
    case psrPathNotFound: return GetText(QStringLiteral("STRING_CONST.01A2"));
    case psrBadFormat: return GetText(QStringLiteral("STRING_CONST.01A0"));
    // Leaves the switch for the general text below, which also serves a value outside the listed
    // ones.
    case psrFailed: break;
    }
    return GetText(QStringLiteral("STRING_CONST.01A6"));
}

} // namespace

QString ExecuteExternalProgram(const QString& programFile, const QStringList& arguments, bool wait)
{
    const QFileInfo info(programFile);
    // A bare name without a file of that name here is looked up in the search path.
    const QString program = info.exists() ? info.absoluteFilePath() : programFile;
    // For a bare name this is the current folder, because the name is resolved against it.
    const QString workingFolder = info.absolutePath();

    TStartedProcess started;
    if (IsScript(programFile)) {
        // The interpreter itself would start even without the script, so a missing script has to
        // be caught here.
        if (!info.isFile())
            return StartErrorText(psrFileNotFound);
        started = StartDetachedProcess(ScriptInterpreter, QStringList{program} + arguments, workingFolder);
    } else {
        started = StartDetachedProcess(program, arguments, workingFolder);
    }
    if (started.result != psrStarted)
        return StartErrorText(started.result);

    // Each turn aims 1000 ms past the timer's present reading; Escape and the process are looked
    // at between these waits.
    while (wait && !IsEscapeKeyDown() && IsProcessRunning(started.processId)) {
        TMessageProcessingTimer timer;
        timer.start();
        timer.waitUntil(static_cast<uint32_t>(timer.getMs() + 1000), false, 100);
    }
    return QString();
}
