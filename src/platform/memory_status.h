#pragma once

#include <QByteArray>

#include <cstdint>

// Physical memory and swap, in bytes.
struct TMemoryStatus
{
    bool valid = false; // false when the figures could not be read
    uint64_t totalPhysical = 0;
    uint64_t availablePhysical = 0;
    uint64_t freeSwap = 0;
};

// Reads the "MemTotal", "MemAvailable" and "SwapFree" lines (values in kB) of
// a /proc/meminfo text. Valid when MemTotal and MemAvailable were found.
TMemoryStatus ParseMemInfo(const QByteArray& text);
TMemoryStatus QueryMemoryStatus();
