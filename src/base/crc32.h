#pragma once

#include <cstdint>
#include <functional>

// Standard CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, start value
// all ones, result complemented), used for memory-block and tile hashes and
// ZIP entries; zlib computes it.

// 0 for a length below 1.
uint32_t CalculateCrc32(const void* buffer, int64_t length);

// Hands out the next block of bytes to checksum; returns true while more
// blocks follow. The block of the call that returns false still counts. The
// block memory stays the provider's.
using TCrc32DataProvider = std::function<bool(const void*& block, int64_t& length)>;

uint32_t CalculateStreamCrc32(const TCrc32DataProvider& provider);

// Incremental form behind both: start with Crc32Start, feed blocks, finish.
constexpr uint32_t Crc32Start = 0xFFFFFFFFu;
uint32_t UpdateCrc32(uint32_t crc, const void* buffer, int64_t length);
constexpr uint32_t FinishCrc32(uint32_t crc) { return ~crc; }
