#pragma once

#include <cstdint>

// The bytes of the pixel stores (TMemory blocks) the calling thread has made
// or zeroed since it began: work handed to another thread leaves them to
// that thread, whatever the machine's load.
int64_t MemoryBytesMadeOnThisThread();
