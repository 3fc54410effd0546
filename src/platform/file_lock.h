#pragma once

// An exclusive lock on a file, held until unlock or until the object goes.
// The system lets it go when the process ends in any way, so a program that
// crashed leaves no stale lock behind, and taking it writes nothing to disk.
// The lock file is the program's own: it is never made or opened through a
// symbolic link, which could lead anywhere.

#include <QString>

#include <cstdint>

class TFileLock
{
public:
    explicit TFileLock(QString fileName);
    ~TFileLock();

    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    // Waits up to timeoutMs for another holder to let go; false when it still
    // holds the lock then, or when the lock cannot be taken at all (see
    // errorString).
    bool tryLock(int32_t timeoutMs);
    void unlock();
    bool isLocked() const { return FHandle >= 0; }
    // Whether the last tryLock went without the lock only because another
    // holder kept it for the whole wait. False when the lock cannot be taken
    // at all, as on a file system without locks: nobody holds it then.
    bool heldElsewhere() const { return FHeldElsewhere; }
    // Why the last tryLock could not take the lock other than by another
    // holder keeping it: the system's reason (a folder that cannot be
    // written), or a link, a folder or another kind of file in its place.
    // Empty when another holder kept it, or after a lock was taken.
    QString errorString() const { return FError; }

private:
    QString FFileName;
    int FHandle = -1;
    QString FError;
    bool FHeldElsewhere = false;
};

// Tests: every try to lock fails with this error number (ENOLCK, as on a
// network file system without locks; EWOULDBLOCK, as while another holder
// keeps it) until it is set back to 0.
void SetInjectedLockErrorForTesting(int errorNumber);
