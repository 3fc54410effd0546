/*
 * Checks the CRC-32 functions on whole buffers and on streams. Crc wraps the buffer call, and
 * BlockProvider feeds the streaming call one block at a time, so both routes can be compared on
 * the same text.
 */
#include "base/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

uint32_t Crc(const std::string& text)
{
    return CalculateCrc32(text.data(), static_cast<int64_t>(text.size()));
}

// Delivers the given blocks one per call; the last call answers false.
TCrc32DataProvider BlockProvider(const std::vector<std::string>& blocks)
{
    // The position is on the heap so that copies of the callable share it and the non-mutable
    // lambda can advance it. The list must hold at least one block, because the first call reads
    // before any check.
    auto index = std::make_shared<size_t>(0);
    return [blocks, index](const void*& block, int64_t& length) {
        const std::string& current = blocks[*index];
        block = current.data();
        length = static_cast<int64_t>(current.size());
        ++*index;
        return *index < blocks.size();
    };
}

} // namespace

TEST(Crc32, MatchesPublishedCheckValues)
{
    EXPECT_EQ(Crc("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
    EXPECT_EQ(Crc("a"), 0xE8B7BE43u);
}

TEST(Crc32, EmptyOrNegativeLengthIsZero)
{
    EXPECT_EQ(CalculateCrc32("abc", 0), 0u);
    EXPECT_EQ(CalculateCrc32("abc", -5), 0u);
}

TEST(Crc32, StreamOverBlocksEqualsWholeBuffer)
{
    EXPECT_EQ(CalculateStreamCrc32(BlockProvider({"ab", "c"})), Crc("abc"));
    // The block of the final call (the one answering false) still counts.
    EXPECT_EQ(CalculateStreamCrc32(BlockProvider({"1234", "5678", "9"})), 0xCBF43926u);
}

TEST(Crc32, StreamSkipsEmptyAndNegativeBlocks)
{
    int call = 0;
    const std::string data = "123456789";
    const uint32_t crc = CalculateStreamCrc32([&](const void*& block, int64_t& length) {
        ++call;
        block = data.data();
        // Only call 2 carries data; calls 1 and 3 report 0 and -3 bytes.
        length = call == 2 ? 9 : (call == 1 ? 0 : -3);
        return call < 3;
    });
    EXPECT_EQ(crc, 0xCBF43926u);
    EXPECT_EQ(CalculateStreamCrc32(BlockProvider({""})), 0u);
}
