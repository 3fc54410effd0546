#pragma once

// One last act for a process that a fatal signal (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL) is about to end. The handler does no work in the broken
// process: it forks a copy, which runs the rescue on its own copy of the
// memory, waits for that copy at most the time limit, and then ends the
// process with the same signal, so its exit status and core dump are those
// of the signal. A rescue that faults or hangs only ends the copy.
//
// The copy holds one thread, the one that received the signal; a lock another
// thread held at that moment (a heap lock among them) stays held in the copy
// for good, and a rescue that needs it hangs until the time limit. The handler
// runs on a stack of its own on the thread that installed the guard (so a
// stack overflow there is covered too); other threads run it on their own
// stack.

#include <array>

using TFatalSignalRescue = void (*)();

// The signals the guard handles.
const std::array<int, 5>& FatalSignals();

// Replaces the handlers of the fatal signals; a second call replaces the
// rescue and the time limit. The rescue runs in the copy; its end (return,
// fault or time limit) lets the process go.
void InstallFatalSignalGuard(TFatalSignalRescue rescue, int timeLimitMs);
// Puts back the handlers that were there before the guard.
void RemoveFatalSignalGuard();
