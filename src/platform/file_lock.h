#pragma once

// An exclusive lock on a file, held until unlock or until the object goes.
// The system lets it go when the process ends in any way, so a program that
// crashed leaves no stale lock behind, and taking it writes nothing to disk.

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
    // holds the lock then, or when the file cannot be made.
    bool tryLock(int32_t timeoutMs);
    void unlock();
    bool isLocked() const { return FHandle >= 0; }

private:
    QString FFileName;
    int FHandle = -1;
};
