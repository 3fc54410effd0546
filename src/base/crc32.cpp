#include "base/crc32.h"

#include <zlib.h>

// zlib keeps the running value complemented between calls; ours stays
// uncomplemented until FinishCrc32, hence the complements around each call.

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, int64_t length)
{
    if (buffer == nullptr || length < 1)
        return crc;
    return ~static_cast<uint32_t>(crc32_z(~crc & 0xFFFFFFFFu, static_cast<const Bytef*>(buffer),
                                          static_cast<z_size_t>(length)));
}

uint32_t CalculateCrc32(const void* buffer, int64_t length)
{
    if (length < 1)
        return 0;
    return FinishCrc32(UpdateCrc32(Crc32Start, buffer, length));
}

uint32_t CalculateStreamCrc32(const TCrc32DataProvider& provider)
{
    uint32_t crc = Crc32Start;
    bool more = true;
    while (more) {
        const void* block = nullptr;
        int64_t length = 0;
        more = provider(block, length);
        crc = UpdateCrc32(crc, block, length);
    }
    return FinishCrc32(crc);
}
