#pragma once

#include <cstdint>

// Frame-sized memory blocks from regions aligned to 2 MB that the system may
// back with huge pages. The first touch of fresh memory then faults once per
// 2 MB instead of once per 4 KB page, which is most of the time a large
// project takes to load on machines where a fault is dear. Blocks of one size
// share a region; a block given back is handed out again before fresh memory.
// Thread-safe.
namespace HugePageBlocks
{
// Whether a block of that many bytes is served here (16 KB to 4 MB: frames
// and their planes); others belong to the heap.
bool suits(int64_t size);
// A block of `size` bytes (zeroed when asked, at least 16-byte aligned), or
// null when no region can be had: the caller then takes heap memory.
void* allocate(int64_t size, bool zeroed);
// Gives back a block of allocate.
void release(void* block);
// Bytes of the regions mapped now (each is given back to the system once
// none of its blocks is in use, except the last region to empty).
int64_t mappedBytes();
} // namespace HugePageBlocks
