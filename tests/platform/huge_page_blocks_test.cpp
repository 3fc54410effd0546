#include "platform/huge_page_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int64_t FrameBytes = 320 * 240 + 8;
constexpr int64_t RegionBytes = 32 * 1024 * 1024;

// Every byte equals the first and the first is value.
bool AllBytesAre(const void* block, int64_t size, uint8_t value)
{
    const auto* bytes = static_cast<const uint8_t*>(block);
    return bytes[0] == value && std::memcmp(bytes, bytes + 1, static_cast<size_t>(size - 1)) == 0;
}

} // namespace

TEST(HugePageBlocks, ServesFrameSizesOnly)
{
    EXPECT_FALSE(HugePageBlocks::suits(4096));
    EXPECT_TRUE(HugePageBlocks::suits(FrameBytes));
    EXPECT_TRUE(HugePageBlocks::suits(4 * 1024 * 1024));
    EXPECT_FALSE(HugePageBlocks::suits(16 * 1024 * 1024));
    EXPECT_EQ(HugePageBlocks::allocate(4096, true), nullptr);
    HugePageBlocks::release(nullptr);
}

// Blocks of a size sit side by side without overlapping; a zeroed block is
// zero whether its memory is fresh or held another block before; a freed
// region goes back to the system, apart from one kept for the next frames.
TEST(HugePageBlocks, BlocksAreDistinctZeroedAndGivenBack)
{
    const int64_t before = HugePageBlocks::mappedBytes();
    for (const int64_t size : {int64_t{16 * 1024}, FrameBytes, int64_t{1024 * 1024 + 3}}) {
        SCOPED_TRACE(size);
        const int32_t count = static_cast<int32_t>(3 * RegionBytes / size); // three regions
        std::vector<uint8_t*> blocks;
        for (int32_t i = 0; i < count; ++i) {
            auto* block = static_cast<uint8_t*>(HugePageBlocks::allocate(size, true));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
            ASSERT_TRUE(AllBytesAre(block, size, 0)) << "fresh block " << i;
            std::memset(block, i & 0xFF, static_cast<size_t>(size));
            blocks.push_back(block);
        }
        EXPECT_GE(HugePageBlocks::mappedBytes(), before + 3 * RegionBytes);
        for (int32_t i = 0; i < count; ++i)
            ASSERT_TRUE(AllBytesAre(blocks[size_t(i)], size, uint8_t(i & 0xFF))) << "block " << i << " overwritten";

        // Half given back and taken again: the reused memory reads zero.
        for (int32_t i = 0; i < count; i += 2)
            HugePageBlocks::release(blocks[size_t(i)]);
        for (int32_t i = 0; i < count; i += 2) {
            blocks[size_t(i)] = static_cast<uint8_t*>(HugePageBlocks::allocate(size, true));
            ASSERT_NE(blocks[size_t(i)], nullptr);
            ASSERT_TRUE(AllBytesAre(blocks[size_t(i)], size, 0)) << "reused block " << i;
        }
        for (uint8_t* block : blocks)
            HugePageBlocks::release(block);
        EXPECT_LE(HugePageBlocks::mappedBytes(), before + RegionBytes);
    }
}

TEST(HugePageBlocks, ThreadsTakeAndGiveBackSideBySide)
{
    std::vector<std::thread> threads;
    std::vector<int32_t> failures(4, 0);
    for (int32_t t = 0; t < 4; ++t)
        threads.emplace_back([t, &failures] {
            std::vector<uint8_t*> held;
            for (int32_t round = 0; round < 200; ++round) {
                auto* block = static_cast<uint8_t*>(HugePageBlocks::allocate(FrameBytes, true));
                if (!block || !AllBytesAre(block, FrameBytes, 0)) {
                    ++failures[size_t(t)];
                    continue;
                }
                std::memset(block, t + 1, FrameBytes);
                held.push_back(block);
                if (round % 3 == 2) {
                    failures[size_t(t)] += AllBytesAre(held.front(), FrameBytes, uint8_t(t + 1)) ? 0 : 1;
                    HugePageBlocks::release(held.front());
                    held.erase(held.begin());
                }
            }
            for (uint8_t* block : held) {
                failures[size_t(t)] += AllBytesAre(block, FrameBytes, uint8_t(t + 1)) ? 0 : 1;
                HugePageBlocks::release(block);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int32_t>(4, 0));
}

#if defined(__SANITIZE_ADDRESS__)
// Running past a block, or touching one given back, is reported as it is for
// heap memory.
TEST(HugePageBlocksDeathTest, OverrunsAndUseAfterReleaseAreReported)
{
    auto* block = static_cast<volatile uint8_t*>(HugePageBlocks::allocate(FrameBytes, true));
    ASSERT_NE(block, nullptr);
    EXPECT_DEATH(block[FrameBytes] = 1, "use-after-poison");
    HugePageBlocks::release(const_cast<uint8_t*>(block));
    EXPECT_DEATH(block[0] = 1, "use-after-poison");
}
#endif
