#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Starts programs detached from this one, each with its own argument list and
// working folder; the caller's working folder never changes.

enum TProcessStartResult : int32_t
{
    psrStarted,
    psrOutOfMemory,
    psrFileNotFound,
    psrPathNotFound, // the working folder does not exist
    psrBadFormat,    // the file cannot be executed
    psrFailed,
};

struct TStartedProcess
{
    TProcessStartResult result = psrFailed;
    int64_t processId = 0; // valid when started
};

// A program without a folder part is looked up in the search path.
TStartedProcess StartDetachedProcess(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder);

// True while the process exists and has not ended.
bool IsProcessRunning(int64_t processId);
