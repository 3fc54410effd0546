#pragma once

// The external tools of the Plugins menu while they run: starting one from
// the program folder, the message a failed start gives, and the polling that
// notices their end. A tool started while another still runs is tracked as
// well; the session lasts until every tracked tool has ended, or until a
// tool's macro conversation closed.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/process_launcher.h"

struct TPluginEntry;

class TExternalTools
{
public:
    using TStarter = std::function<TStartedProcess(const QString& program, const QString& workingFolder)>;
    using TRunningQuery = std::function<bool(int64_t processId)>;

    // The platform's process launcher unless others are given (tests).
    TExternalTools();
    TExternalTools(TStarter starter, TRunningQuery isRunning);

    // Starts the tool's program without arguments in the folder; the key of
    // the message to show when it could not be started, else empty.
    QString start(const TPluginEntry& entry, const QString& workingFolder);
    // Something still runs: the main window may not close.
    bool isRunning() const { return !FProcesses.empty(); }
    // Forgets the tools that ended; true when the session ended just now.
    bool poll();
    // The conversation of a tool closed: the session ends whatever runs.
    // True when a session was running.
    bool endSession();

    // The message key for a start result; empty for a started process.
    static QString startErrorKey(TProcessStartResult result);

private:
    TStarter FStarter;
    TRunningQuery FIsRunning;
    std::vector<int64_t> FProcesses;
};
