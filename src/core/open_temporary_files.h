#pragma once

#include <QString>

// The temporary files of saves that are not in place yet: a writer's file
// while it writes (remembered before it is made, forgotten once it is in
// place or the transaction's), and the finished files an open file
// transaction keeps for its commit. When the program ends in the middle of a save (a signal, the
// display's end, a crash) the save is abandoned and these files go, so that
// no half-done save is left beside the user's files.
//
// The list lives for the whole process and takes no lock: it is read by the
// last resort, also in a copy of a process whose other threads stopped at any
// point, and at exit, after the static objects may be gone.

void RememberTemporaryFile(const QString& fileName);
void ForgetTemporaryFile(const QString& fileName);

// Removes every remembered file, and the temporary files beside each that a
// codec writing it made ("NAME.…tmp" for "NAME"); may run in a signal
// handler's copy of the process. Answers how many files went.
int RemoveOpenTemporaryFiles();
