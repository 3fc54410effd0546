#include "base/crc32.h"

#include <array>

namespace {

constexpr std::array<uint32_t, 256> BuildCrc32Table()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1u) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> Crc32Table = BuildCrc32Table();
static_assert(Crc32Table[1] == 0x77073096u);

} // namespace

uint32_t UpdateCrc32(uint32_t crc, const void* buffer, int64_t length)
{
    if (buffer == nullptr || length < 1)
        return crc;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (int64_t i = 0; i < length; ++i)
        crc = Crc32Table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc;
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
