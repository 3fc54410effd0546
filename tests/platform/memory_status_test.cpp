/*
 * These tests feed ParseMemInfo fixed text in the layout of Linux's /proc/meminfo and then ask
 * QueryMemoryStatus about the real machine. Callers have to look at the valid flag before they use
 * the numbers.
 */
#include "platform/memory_status.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryStatus, ParsesTheMemInfoFields)
{
    const QByteArray text = "MemTotal:       16314772 kB\n"
                            "MemFree:         1234567 kB\n"
                            "MemAvailable:    8000000 kB\n"
                            "SwapTotal:       2097148 kB\n"
                            "SwapFree:        1048576 kB\n";
    const TMemoryStatus status = ParseMemInfo(text);
    EXPECT_TRUE(status.valid);
    // The text counts in kB units of 1024 bytes while the status holds bytes, so 16314772 becomes
    // 16706326528, which needs more than 32 bits.
    EXPECT_EQ(status.totalPhysical, 16314772ull * 1024);
    EXPECT_EQ(status.availablePhysical, 8000000ull * 1024);
    EXPECT_EQ(status.freeSwap, 1048576ull * 1024);
}

TEST(MemoryStatus, IncompleteOrBrokenTextIsInvalid)
{
    EXPECT_FALSE(ParseMemInfo("MemTotal: 100 kB\n").valid);
    EXPECT_FALSE(ParseMemInfo("MemTotal: lots kB\nMemAvailable: 5 kB\n").valid);
    // Twenty nines exceed 18446744073709551615, the largest unsigned 64-bit value.
    EXPECT_FALSE(ParseMemInfo("MemTotal: 99999999999999999999 kB\nMemAvailable: 5 kB\n").valid);
    EXPECT_FALSE(ParseMemInfo("").valid);
}

TEST(MemoryStatus, QueriesThisMachine)
{
    const TMemoryStatus status = QueryMemoryStatus();
    ASSERT_TRUE(status.valid);
    EXPECT_GT(status.totalPhysical, 0u);
    EXPECT_LE(status.availablePhysical, status.totalPhysical);
}

} // namespace
