#pragma once

// Folders a process works in while it runs (scratch and undo folders) and
// that a killed process leaves behind. The owner holds a lock on its folder
// for as long as it uses it; the system drops the lock when the process ends,
// so a later start can tell a folder nobody uses from a live one's.

#include <QString>

#include <cstdint>

// Opens the folder and takes its lock; the handle (to be closed when the
// folder is no longer used) or -1.
int LockFolderForUse(const QString& path);

// Removes the folder with its content when this user owns it, no process
// holds its lock, and its owner is gone: the process `ownerProcessId` no
// longer runs, or, for a folder whose name gives no owner (0), nobody has
// touched it for `unownedAgeSeconds`. True when it went.
bool RemoveFolderIfAbandoned(const QString& path, int64_t ownerProcessId, int64_t unownedAgeSeconds);
