#pragma once

// Keeps the work of a process that is asked to end: SIGTERM (log-out,
// shut-down, kill), SIGHUP (its terminal closed), SIGINT (Ctrl+C) and SIGQUIT.
// Unlike a crash the process is sound, so the handler only notes the signal;
// the interface thread's event loop (a modal dialog's too) then runs the save
// and ends the process by that signal. When the interface thread is held by
// long work and does not come to it within the deadline, the save runs in a
// copy of the process instead, as after a crash (see fatal_signal_guard.h).
// A save that runs past its time limit ends the process all the same. Further
// signals while one is handled are ignored; SIGKILL still ends at once.
//
// A signal the process ignored when the guard came (a program started by
// nohup ignores SIGHUP) stays ignored.

#include <array>
#include <functional>

// The signals the guard handles.
const std::array<int, 4>& TerminationSignals();

struct TTerminationSave
{
    // Runs on the interface thread from its event loop.
    std::function<void()> onInterfaceThread;
    // Runs in the copy of the process when the interface thread is held.
    void (*inCopy)() = nullptr;
    // How long the interface thread has to begin the save.
    int deadlineMs = 2000;
    // How long the save may take, either way.
    int timeLimitMs = 30000;
};

// Must be called on the interface thread, with its event loop's application
// object there. A second call replaces the save.
void InstallTerminationSignalGuard(TTerminationSave save);
// Puts back the handlers that were there before the guard.
void RemoveTerminationSignalGuard();

// Long work on the interface thread calls this where it stands between two
// steps (its progress reports): a signal that came meanwhile has its save run
// here, before the deadline, with nothing half done by the thread, and the
// process ends. Anywhere else, or with no signal pending, it returns at once.
void SaveNowIfTerminationPending();
