#pragma once

// A write cut short as on a full disk or an exhausted quota: the work runs in
// a child process whose files may not grow beyond a limit, and a snapshot of
// a folder tells whether anything in it changed.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <map>
#include <vector>

namespace file_size_limit {

// Exit codes the work returns to the parent.
constexpr int ReportedError = 0;
constexpr int ReportedSuccess = 1;
constexpr int CouldNotLimit = 125;

// Runs `work` in a child whose files are limited to `limit` bytes and answers
// its exit code, or -1 when the child did not end normally. SIGXFSZ is
// ignored, so a write past the limit fails with an error (EFBIG) instead of
// ending the process; the limit binds root as well. The child leaves through
// _exit, so nothing of the parent's state is torn down twice.
inline int RunWithFileSizeLimit(rlim_t limit, const std::function<int()>& work)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit files{};
        if (getrlimit(RLIMIT_FSIZE, &files) != 0 || files.rlim_max < limit)
            _exit(CouldNotLimit);
        files.rlim_cur = limit;
        if (setrlimit(RLIMIT_FSIZE, &files) != 0)
            _exit(CouldNotLimit);
        _exit(work());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every file of the folder (not below it) with its bytes.
inline std::map<QString, QByteArray> FolderSnapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        files[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }
    return files;
}

// A few limits below a new file's full length: near its start, in its middle
// and one byte short. Lengths under 16 KiB matter too: buffered writers held
// that much back until their last flush.
inline std::vector<rlim_t> LimitsBelow(qint64 fullLength)
{
    std::vector<rlim_t> limits{1, static_cast<rlim_t>(fullLength / 2), static_cast<rlim_t>(fullLength - 1)};
    return limits;
}

} // namespace file_size_limit
