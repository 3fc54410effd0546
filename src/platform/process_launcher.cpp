/*
 * Starts a program as a detached process and later tells from its id whether it still runs. A
 * start resolves the name and checks program and working folder first, so that foreseeable
 * failures get their own result before QProcess is asked. The two halves share no state: the
 * process id in the returned record is all the running test needs.
 */
#include "platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <sys/types.h>

namespace {

QString ResolveProgram(const QString& program)
{
    if (program.contains(u'/'))
        return program;
    return QStandardPaths::findExecutable(program);
}

// The state letter of /proc/<pid>/stat; 0 when it cannot be read.
char ProcessState(int64_t processId)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // "pid (name) S ..."; the name may itself hold ") ".
    const qsizetype close = text.lastIndexOf(") ");
    // For "7 (a) b) S 1" the last ") " is at 7, so the state is read at 9.
    if (close < 0 || close + 2 >= text.size())
        return 0;
    return text.at(close + 2);
}

} // namespace

TStartedProcess StartDetachedProcess(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder)
{
    TStartedProcess started;
    const QString resolved = ResolveProgram(program);
    const QFileInfo info(resolved);
    // A search without a match gives an empty path and ends here too.
    if (resolved.isEmpty() || !info.exists()) {
        started.result = psrFileNotFound;
        return started;
    }
    if (!workingFolder.isEmpty() && !QFileInfo(workingFolder).isDir()) {
        started.result = psrPathNotFound;
        return started;
    }
    // Folders usually carry the execute bit, so that test alone would let one through.
    if (info.isDir() || !info.isExecutable()) {
        started.result = psrBadFormat;
        return started;
    }

    QProcess process;
    process.setProgram(resolved);
    process.setArguments(arguments);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
    qint64 processId = 0;
    if (!process.startDetached(&processId)) {
        started.result = errno == ENOMEM ? psrOutOfMemory : psrFailed;
        return started;
    }
    started.result = psrStarted;
    started.processId = processId;
    return started;
}

bool IsProcessRunning(int64_t processId)
{
    // kill() takes 0 and negative numbers as process groups.
    if (processId <= 0)
        return false;
    // Signal 0 delivers nothing and only tests existence; EPERM means the process exists under
    // another user.
    if (::kill(static_cast<pid_t>(processId), 0) != 0 && errno != EPERM)
        return false;
    // A detached process that ended may linger unreaped as a zombie.
    const char state = ProcessState(processId);
    return state != 0 && state != 'Z' && state != 'X';
}
