#pragma once

// What the guards of the fatal and of the terminating signals share: one
// rescue per process, run in a copy of the process, and an end by the signal
// that asked for it. Everything here may be called from a signal handler.

#include <sys/types.h>

using TSignalRescue = void (*)();

// Claims the process's one rescue for the calling thread. 0 when the caller
// has it now; otherwise the thread that took it first (maybe the caller).
pid_t ClaimRescue();

// Runs the rescue in a copy of the process and waits for that copy, at most
// the time limit. The copy holds only the calling thread; the signals that
// end a desktop session do not end it early (its own time limit does). A
// sound process (`processSound`, never from a signal handler) is copied by
// fork(), which waits for the locks of the memory allocator to be free, so
// that the copy's rescue can allocate whatever the other threads were doing;
// a crashed one without, as its own thread may hold them.
void RescueInCopy(TSignalRescue rescue, int timeLimitMs, bool processSound = false);

// What the process does right before a signal ends it, after the rescue:
// threads that went on meanwhile may have left files half done. Must be
// safe in a signal handler. Null for nothing.
void SetLastActBeforeSignalEnd(TSignalRescue act);

// Ends the process by the signal's default action: status and core dump as
// if no handler had been there. The last act (above) runs first.
[[noreturn]] void EndWithSignal(int signalNumber);
