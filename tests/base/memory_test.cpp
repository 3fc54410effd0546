/*
 * Checks a byte block that allocates 8 spare bytes beyond the requested size and counts them in
 * getSize, its bounds checks and its hash. Tests usually size a block first, then write through
 * its checked members or the static raw-pointer routines, and read the bytes back. Single values
 * and bit runs that do not fit are dropped whole, while byte runs are clipped at the end of the
 * block. Resizing clears just the spare bytes unless the zeroing variant is used, so a test that
 * needs a known background writes it itself. Guard bytes around raw buffers reveal writes outside
 * the intended range.
 */
#include "base/memory.h"

#include "base/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Lets an impossible allocation fail the ordinary way instead of aborting,
// so the failure paths of the memory block and the mask can be tested.
extern "C" const char* __asan_default_options()
{
    // The sanitizer runtime finds this function by its unmangled name, hence the C linkage, and
    // reads the returned string as its options at start-up.
    return "allocator_may_return_null=1";
}
#endif

namespace {

// Sizes the block to n requested bytes holding 0, 1, 2, ... (spare bytes untouched).
void FillCounting(TMemory& block, int64_t n)
{
    // The size becomes n + 8. With n = 8, bytes 0 to 7 count up and bytes 8 to 15 are zero, a
    // layout several tests rely on.
    EXPECT_TRUE(block.Resize(n));
    for (int64_t i = 0; i < n; ++i)
        block.setByte(static_cast<uint8_t>(i), i);
}

// Copies the whole block, spare bytes included, so a block asked for 8 bytes gives 16 entries.
// Being a copy, it can serve as a snapshot to compare with after later writes.
std::vector<uint8_t> Content(const TMemory& block)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(block.getSize()));
    block.getBytes(bytes.data(), 0, block.getSize());
    return bytes;
}

} // namespace

TEST(Memory, NewBlockIsEmpty)
{
    TMemory block;
    EXPECT_EQ(block.getSize(), 0);
    // A new block has no spare bytes either: there is no buffer at all, and a read gives 0 instead
    // of touching the null pointer.
    EXPECT_EQ(block.getPointer(0), nullptr);
    EXPECT_EQ(block.getHash(true), 0u);
    EXPECT_EQ(block.getByte(0), 0);
}

TEST(Memory, ResizeAddsZeroedSpareBytesAndKeepsContentOnlyForTheSameSize)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(10));
    EXPECT_EQ(block.getSize(), 18);
    for (int64_t i = 10; i < 18; ++i)
        EXPECT_EQ(block.getByte(i), 0) << "spare byte " << i;

    block.setByte(0xAB, 3);
    // Asking for the current size again keeps the content, so byte 3 still holds 0xAB.
    ASSERT_TRUE(block.Resize(10));
    EXPECT_EQ(block.getByte(3), 0xAB);
    EXPECT_EQ(block.getSize(), 18);

    ASSERT_TRUE(block.Resize(20));
    EXPECT_EQ(block.getSize(), 28);
}

// Every byte of a zeroed block reads 0: a new block in the place of freed,
// written ones, a block of the same size that held content, and the spare
// bytes; an impossible size still fails the ordinary way.
TEST(Memory, ResizeZeroedGivesNothingButZeroes)
{
    constexpr int64_t Sizes[] = {1, 4096, 76800, 1 << 20};
    for (const int64_t size : Sizes) {
        SCOPED_TRACE(size);
        // Each round fills a block of the same size with 0xA5 and frees it at the end of the
        // scope, making it likely that the next allocation gets used memory. Without this, fresh
        // pages from the system could be zero by chance.
        for (int32_t i = 0; i < 8; ++i) {
            TMemory dirty;
            ASSERT_TRUE(dirty.Resize(size));
            std::memset(dirty.getPointer(0), 0xA5, static_cast<size_t>(dirty.getSize()));
        }
        TMemory block;
        ASSERT_TRUE(block.ResizeZeroed(size));
        EXPECT_EQ(block.getSize(), size + 8);
        const std::vector<uint8_t> fresh = Content(block);
        EXPECT_EQ(std::count(fresh.begin(), fresh.end(), 0), size + 8);

        // Dirties the spare bytes too. A plain Resize to the same size would keep all of this, so
        // the zeroing variant may not take that shortcut.
        std::memset(block.getPointer(0), 0x5A, static_cast<size_t>(block.getSize()));
        ASSERT_TRUE(block.ResizeZeroed(size));
        const std::vector<uint8_t> again = Content(block);
        EXPECT_EQ(std::count(again.begin(), again.end(), 0), size + 8) << "the same size is zeroed too";
    }
    TMemory block;
    // Adding the 8 spare bytes to the largest int64_t would overflow, so the request has to be
    // refused.
    EXPECT_FALSE(block.ResizeZeroed(std::numeric_limits<int64_t>::max()));
    EXPECT_EQ(block.getSize(), 0);
}

TEST(Memory, EqualContentGivesEqualHashes)
{
    // Same visible bytes, whatever the allocator left behind.
    TMemory a;
    FillCounting(a, 100);
    TMemory b;
    ASSERT_TRUE(b.Resize(100));
    std::vector<uint8_t> bytes(100);
    std::iota(bytes.begin(), bytes.end(), 0);
    b.setBytes(bytes.data(), 0, 100);
    EXPECT_EQ(a.getHash(true), b.getHash(true));

    // Appends eight zeros to stand for the spare bytes: the hash runs over 108 bytes, not 100. If
    // spare bytes were left uncleared, blocks with equal content could hash differently.
    bytes.resize(108, 0);
    EXPECT_EQ(a.getHash(true), CalculateCrc32(bytes.data(), 108)) << "the spare bytes are hashed";
}

TEST(Memory, FailedResizeLeavesAnEmptyValidBlock)
{
    // Three ways to fail: the first overflows when 8 is added, the second does not but is far more
    // than can be allocated, and -20 is still negative as -12 once 8 is added.
    for (const int64_t impossible : {std::numeric_limits<int64_t>::max(), int64_t{1} << 60, int64_t{-20}}) {
        TMemory block;
        FillCounting(block, 16);
        EXPECT_FALSE(block.Resize(impossible)) << impossible;
        // The old 24 bytes are gone as well. A failed resize does not fall back to the earlier
        // content, so callers must check the result before relying on it.
        EXPECT_EQ(block.getSize(), 0);
        EXPECT_EQ(block.getPointer(0), nullptr);
        block.setByte(1, 0); // harmless on an empty block
        EXPECT_EQ(block.getByte(0), 0);
        EXPECT_TRUE(block.Resize(4)) << "usable again afterwards";
        EXPECT_EQ(block.getSize(), 12);
    }
}

TEST(Memory, TakesOverAGivenBuffer)
{
    // The buffer comes from malloc and is not freed here, because the block takes it over. The
    // pointer comparison below shows that the bytes are not copied.
    auto* buffer = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(buffer, "\x01\x02\x03\x04", 4);
    TMemory block(buffer, 4);
    EXPECT_EQ(block.getSize(), 4) << "no spare bytes";
    EXPECT_EQ(block.getPointer(2), buffer + 2);
    uint32_t value = 0;
    block.getDWord(&value, 0);
    // Byte 0 is the lowest byte of the value, so 01 02 03 04 reads as 0x04030201.
    EXPECT_EQ(value, 0x04030201u);
}

TEST(Memory, SingleValueAccessIsCheckedAgainstTheRecordedSize)
{
    TMemory block;
    FillCounting(block, 8); // size 16
    const int64_t size = block.getSize();
    EXPECT_EQ(block.getByte(size), 0);
    EXPECT_EQ(block.getByte(-1), 0);
    block.setByte(0xEE, size);
    block.setByte(0xEE, -1);
    EXPECT_EQ(block.getByte(size - 1), 0) << "last spare byte still zero";

    // With size 16 this fills bytes 12 to 15, the last place where four bytes fit. The lowest byte
    // 0xDD comes first.
    block.setDWord(0xAABBCCDD, size - 4);
    EXPECT_EQ(block.getByte(size - 4), 0xDD);
    EXPECT_EQ(block.getByte(size - 1), 0xAA);
    const std::vector<uint8_t> before = Content(block);
    // Starting at 13, the fourth byte would fall on 16. The write is dropped whole, not cut to the
    // three bytes that fit.
    block.setDWord(0x11111111, size - 3);
    block.setDWord(0x11111111, -1);
    EXPECT_EQ(Content(block), before);

    uint32_t value = 7;
    // A refused read leaves the caller's variable alone, so code using getDWord should set it
    // beforehand.
    block.getDWord(&value, size - 3);
    EXPECT_EQ(value, 7u) << "left unchanged outside";
    block.getDWord(&value, 4);
    EXPECT_EQ(value, 0x07060504u);
}

TEST(Memory, RunsAreClippedToTheBlockEnd)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(8)); // size 16
    // Resize clears only bytes 8 to 15, so the requested ones are zeroed here to make the later
    // comparison predictable.
    block.setBytes(std::vector<uint8_t>(16, 0).data(), 0, 16);
    const std::vector<uint8_t> source(10, 0x55);

    // Starts at 14, so 2 of the 10 bytes are written.
    block.setBytes(source.data(), block.getSize() - 2, 10);
    std::vector<uint8_t> expected(16, 0);
    expected[14] = expected[15] = 0x55;
    EXPECT_EQ(Content(block), expected);

    // Only the end is clipped. A start before the block or past its end drops the whole run,
    // although from -1 nine of the bytes would land inside.
    block.setBytes(source.data(), -1, 10);
    block.setBytes(source.data(), 17, 10);
    EXPECT_EQ(Content(block), expected);

    std::vector<uint8_t> out(10, 0x99);
    // Three bytes remain from 13: one zero and the two 0x55 written above. The other seven entries
    // keep 0x99.
    block.getBytes(out.data(), 13, 10);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x55);
    EXPECT_EQ(out[2], 0x55);
    EXPECT_EQ(out[3], 0x99) << "nothing past the clipped count";
}

TEST(Memory, MaskedAndExcludingWrites)
{
    const std::array<uint8_t, 4> source{1, 2, 3, 4};
    // In the masked writes any nonzero mask byte counts as set, which is why both 9 and 1 appear.
    const std::array<uint8_t, 4> mask{0, 9, 0, 1};
    struct Case
    {
        const char* name;
        std::function<void(TMemory&)> write;
        std::array<uint8_t, 4> expected;
    };
    // The cases differ in what happens to a byte not chosen: it keeps the background 0xF0, or
    // takes the replacement 7 where one is given. In the last case the mask chooses 2 and 4, but 4
    // is also the excluded value, so only 2 is written.
    const std::vector<Case> cases{
        {"exclude", [&](TMemory& m) { m.setBytesExclude(source.data(), 0, 4, 3); }, {1, 2, 0xF0, 4}},
        {"mask", [&](TMemory& m) { m.setBytesMask(0, source.data(), mask.data(), 4); }, {0xF0, 2, 0xF0, 4}},
        {"mask with replacement", [&](TMemory& m) { m.setBytesMask(0, source.data(), mask.data(), 4, 7); },
         {7, 2, 7, 4}},
        {"inverse mask", [&](TMemory& m) { m.setBytesInverseMask(0, source.data(), mask.data(), 4); },
         {1, 0xF0, 3, 0xF0}},
        {"mask exclude", [&](TMemory& m) { m.setBytesMaskExclude(0, source.data(), mask.data(), 4, 4); },
         {0xF0, 2, 0xF0, 0xF0}},
    };
    for (const Case& c : cases) {
        TMemory block;
        ASSERT_TRUE(block.Resize(4));
        // 0xF0 occurs in neither the source nor the mask, so it marks the positions a write left
        // alone.
        TMemory::fillByte(block.getPointer(0), 0xF0, 4);
        c.write(block);
        std::array<uint8_t, 4> actual{};
        block.getBytes(actual.data(), 0, 4);
        EXPECT_EQ(actual, c.expected) << c.name;
    }
}

TEST(Memory, StridedRunsStopAtTheBlockEdge)
{
    TMemory block;
    FillCounting(block, 8); // size 16
    std::array<uint8_t, 6> out{};
    out.fill(0xEE);
    block.getBytesStep(out.data(), 1, 6, 5); // positions 1, 6, 11, then 16 is outside
    // Position 11 is a spare byte and reads 0. The run ends at 16, and the remaining entries keep
    // 0xEE instead of being zeroed.
    EXPECT_EQ(out, (std::array<uint8_t, 6>{1, 6, 0, 0xEE, 0xEE, 0xEE}));

    const std::array<uint8_t, 3> values{0xA1, 0xA2, 0xA3};
    block.setBytesStep(values.data(), 15, 3, -7); // 15, 8, 1
    EXPECT_EQ(block.getByte(15), 0xA1);
    EXPECT_EQ(block.getByte(8), 0xA2);
    EXPECT_EQ(block.getByte(1), 0xA3);
    block.setBytesStep(values.data(), 2, 3, -2); // 2, 0, then -2 stops
    // 0xA1 went to byte 2 and 0xA2 to byte 0; the third value would fall on -2.
    EXPECT_EQ(block.getByte(0), 0xA2);

    const std::vector<uint8_t> before = Content(block);
    block.setBytesStep(values.data(), 16, 3, 1);
    // The start itself must lie inside the block. From -1 with step 1 the second value would reach
    // byte 0, yet nothing is written.
    block.setBytesStep(values.data(), -1, 3, 1);
    EXPECT_EQ(Content(block), before);
}

TEST(Memory, BitsUnpackAsTheirOwnWeight)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(2));
    block.setByte(0xFF, 0);
    block.setByte(0xFF, 1);
    std::array<uint8_t, 4> bits{};
    // Bit 0 is the highest bit of a byte. Starting at bit 6, the run takes weights 2 and 1 from
    // byte 0, then 128 and 64 from byte 1. Set bits come back as their weight, not as 1, so
    // callers should test for nonzero.
    block.getBitsAsBytes(bits.data(), 0, 4, 6);
    EXPECT_EQ(bits, (std::array<uint8_t, 4>{2, 1, 128, 64}));

    block.setByte(0, 0);
    block.setByte(0, 1);
    // Packing treats any nonzero value as a set bit: 1 and 200 set bits 5 and 7 of byte 0, 4 + 1 =
    // 5, and 7 sets the top bit of byte 1.
    const std::array<uint8_t, 5> values{1, 0, 200, 7, 0};
    block.setBytesAsBits(values.data(), 0, 5, 5); // bits 5, 6, 7 of byte 0; bits 0, 1 of byte 1
    EXPECT_EQ(block.getByte(0), 0b00000101);
    EXPECT_EQ(block.getByte(1), 0b10000000);
}

TEST(Memory, LongBitRunsUnpackLikeTheBitByBitModel)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(8));
    const std::array<uint8_t, 8> pattern{0xA5, 0x3C, 0xFF, 0x00, 0x81, 0x7E, 0x5A, 0xC3};
    for (size_t i = 0; i < pattern.size(); ++i)
        block.setByte(pattern[i], static_cast<int64_t>(i));
    // Every start bit and length, across whole bytes and partial ends.
    for (int32_t startBit = 0; startBit < 8; ++startBit) {
        // The limit of 64 bits keeps every run inside the eight pattern bytes, away from the spare
        // ones.
        for (int64_t count = 1; startBit + count <= 64; ++count) {
            // 0xEE is not a single bit weight, so an entry that was never written cannot pass for
            // a result.
            std::vector<uint8_t> bits(static_cast<size_t>(count), 0xEE);
            block.getBitsAsBytes(bits.data(), 0, count, startBit);
            for (int64_t i = 0; i < count; ++i) {
                const int64_t bit = startBit + i;
                // Bit 10, for example, lies in byte 1 under the mask 0x80 >> 2 = 0x20; in 0x3C
                // that bit is set, so 0x20 is expected.
                const auto expected = static_cast<uint8_t>(pattern[static_cast<size_t>(bit / 8)] & (0x80 >> (bit % 8)));
                ASSERT_EQ(bits[static_cast<size_t>(i)], expected) << startBit << " " << count << " " << i;
            }
        }
    }
}

TEST(Memory, BitColumnsOfABitMatrix)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(6)); // three rows of two bytes
    for (int64_t i = 0; i < 6; ++i)
        block.setByte(0, i);
    const std::array<uint8_t, 3> column{1, 0, 1};
    // The step of 2 goes from row to row at the same byte column, and bit 3 has the weight 0x80 >>
    // 3 = 0x10.
    block.setBytesAsBitsStep(column.data(), 1, 3, 2, 3); // bit 3 of bytes 1, 3, 5
    EXPECT_EQ(block.getByte(1), 0x10);
    EXPECT_EQ(block.getByte(3), 0x00);
    EXPECT_EQ(block.getByte(5), 0x10);
    std::array<uint8_t, 3> back{};
    block.getBitsAsBytesStep(back.data(), 1, 3, 2, 3);
    EXPECT_EQ(back, (std::array<uint8_t, 3>{0x10, 0, 0x10}));
}

TEST(Memory, BitRunsLeavingTheBlockDoNothing)
{
    TMemory block;
    // Even a request for 0 bytes gives a usable block, made up of the 8 zeroed spare bytes.
    ASSERT_TRUE(block.Resize(0)); // 8 bytes
    std::vector<uint8_t> ones(100, 1);
    // Eight of the nine bits would fit into byte 7, but a bit run that leaves the block is dropped
    // whole, unlike a byte run, which is clipped.
    block.setBytesAsBits(ones.data(), 7, 9, 0); // would need byte 8
    block.setBytesAsBitsStep(ones.data(), 0, 3, 4, 0); // would need byte 8
    block.setBytesAsBits(ones.data(), 0, 0, 0); // an empty run touches nothing
    for (int64_t i = 0; i < 8; ++i)
        EXPECT_EQ(block.getByte(i), 0);
}

TEST(Memory, FillDwordWritesWholeValuesInsideTheBlock)
{
    TMemory block;
    ASSERT_TRUE(block.Resize(8)); // size 16
    TMemory::fillByte(block.getPointer(0), 0, 16);
    // Ten bytes remain from position 6. Two values take eight of them, and bytes 14 and 15 stay as
    // they are rather than receive half a value.
    block.fillDword(int64_t{6}, 0x01020304, 10); // only 2 whole values fit: bytes 6..13
    EXPECT_EQ(block.getByte(5), 0);
    EXPECT_EQ(block.getByte(6), 0x04);
    EXPECT_EQ(block.getByte(13), 0x01);
    EXPECT_EQ(block.getByte(14), 0);

    TMemory::fillByte(block.getPointer(0), 0, 16);
    // The 5 bytes before the block are rounded up to 2 whole values. The third is written from
    // byte 0, not from byte 3 where steps of four from -5 would lead, so bytes 0 to 3 are set.
    block.fillDword(-5, 0xFFFFFFFF, 3); // values at -5 and -1 dropped, one left at 0
    EXPECT_EQ(block.getByte(3), 0xFF);
    EXPECT_EQ(block.getByte(4), 0);

    TMemory::fillByte(block.getPointer(0), 0, 16);
    // The count of 100 is cut to the 4 values that fit. The fill after it starts exactly at the
    // end and changes nothing.
    block.fillDword(0, 0xFFFFFFFF, 100);
    block.fillDword(16, 0x12345678, 1);
    EXPECT_EQ(block.getByte(15), 0xFF);
}

TEST(Memory, RawRoutines)
{
    std::array<uint8_t, 5> data{1, 2, 3, 4, 5};
    TMemory::flip(data.data(), 5);
    EXPECT_EQ(data, (std::array<uint8_t, 5>{5, 4, 3, 2, 1}));
    TMemory::flip(data.data(), 1);
    EXPECT_EQ(data[0], 5);

    std::array<uint8_t, 4> values{7, 1, 7, 2};
    // Matches of 7 become 10 and every other byte becomes 20.
    TMemory::replace(values.data(), 4, 7, 10, 20);
    EXPECT_EQ(values, (std::array<uint8_t, 4>{10, 20, 10, 20}));

    const std::array<uint8_t, 4> source{3, 0, 3, 9};
    std::array<uint8_t, 4> target{1, 1, 1, 1};
    // The source is only compared: where it holds 3 the target gets 8, and elsewhere the target
    // keeps its 1.
    TMemory::replace(source.data(), target.data(), 4, 3, 8);
    EXPECT_EQ(target, (std::array<uint8_t, 4>{8, 1, 8, 1}));
    // The counterpart fills the positions where the source is not 3, so the two calls together set
    // every target byte.
    TMemory::inverseReplace(source.data(), target.data(), 4, 3, 6);
    EXPECT_EQ(target, (std::array<uint8_t, 4>{8, 6, 8, 6}));

    const std::array<uint8_t, 4> mask{0, 5, 0, 5};
    // The value 5 marks mask positions that are not copied, so here a zero in the mask lets the
    // source through.
    TMemory::copyMasked(source.data(), target.data(), mask.data(), 5, 4);
    EXPECT_EQ(target, (std::array<uint8_t, 4>{3, 6, 3, 6}));

    TMemory::binXor(target.data(), source.data(), 4);
    // Worked out per byte: 3 ^ 3 = 0, 6 ^ 0 = 6, 3 ^ 3 = 0 and 6 ^ 9 = 15.
    EXPECT_EQ(target, (std::array<uint8_t, 4>{0, 6, 0, 15}));
    EXPECT_TRUE(TMemory::compareMemory(source.data(), source.data(), 4));
    EXPECT_FALSE(TMemory::compareMemory(source.data(), target.data(), 4));
    EXPECT_EQ(TMemory::addToPointer(target.data(), 3), target.data() + 3);
}

TEST(Memory, FillByteWritesExactlyCountBytes)
{
    for (const int64_t count : {int64_t{1}, int64_t{255}, int64_t{256}, int64_t{257}, int64_t{1003}}) {
        // Four extra bytes leave two untouched on each side of the filled range, since the fill
        // starts at offset 2.
        std::vector<uint8_t> buffer(static_cast<size_t>(count) + 4, 0);
        TMemory::fillByte(buffer.data(), 2, 0x5A, count);
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), count);
        EXPECT_EQ(buffer[1], 0);
        EXPECT_EQ(buffer[static_cast<size_t>(count) + 2], 0);
    }
    std::vector<uint32_t> words(5, 0);
    // The offset 4 is in bytes and skips one word, while the count 3 is in whole values.
    TMemory::fillDword(words.data(), 4, 0xCAFEBABE, 3);
    EXPECT_EQ(words, (std::vector<uint32_t>{0, 0xCAFEBABE, 0xCAFEBABE, 0xCAFEBABE, 0}));
}

TEST(Memory, LongDwordFillsOnUnalignedBuffers)
{
    // One value has four different bytes, which shows a wrong byte order or phase; the other
    // repeats one byte, so it could equally be filled bytewise.
    for (const uint32_t value : {0x01020304u, 0x7F7F7F7Fu}) {
        for (const int64_t count : {int64_t{63}, int64_t{64}, int64_t{150}}) {
            // The two extra bytes are guards, one before and one after the fill.
            std::vector<uint8_t> buffer(static_cast<size_t>(count) * 4 + 2, 0xEE);
            TMemory::fillDword(buffer.data() + 1, value, count); // odd address
            EXPECT_EQ(buffer.front(), 0xEE);
            EXPECT_EQ(buffer.back(), 0xEE);
            for (int64_t i = 0; i < count; ++i) {
                uint32_t stored = 0;
                // memcpy is used because reading a uint32_t through a misaligned pointer is
                // undefined behaviour.
                std::memcpy(&stored, buffer.data() + 1 + 4 * i, 4);
                ASSERT_EQ(stored, value) << "value " << i << " of " << count;
            }
        }
    }
}

TEST(Memory, CopyBlockAlignedCopiesARectangle)
{
    std::vector<uint8_t> source(4 * 20);
    std::iota(source.begin(), source.end(), 0);
    std::vector<uint8_t> target(3 * 30, 0);
    // The arguments after the pointers are the source stride 20, the target stride 30, the width
    // 13 and the row count 3. Copied bytes fill columns 2 to 14 of each target row, so columns 1
    // and 15 must stay 0.
    TMemory::copyBlockAligned(source.data() + 1, target.data() + 2, 20, 30, 13, 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(target[row * 30 + 1], 0);
        for (int column = 0; column < 13; ++column)
            EXPECT_EQ(target[row * 30 + 2 + column], source[row * 20 + 1 + column]);
        EXPECT_EQ(target[row * 30 + 15], 0);
    }
}

TEST(Memory, HashIsCachedUntilReset)
{
    TMemory block;
    FillCounting(block, 32);
    const uint32_t first = block.getHash(false);
    block.setByte(0xFF, 0);
    // Writing a byte does not drop the cached hash. After changing content, a caller has to pass
    // true to get a current value, which then becomes the cached one.
    EXPECT_EQ(block.getHash(false), first);
    const uint32_t changed = block.getHash(true);
    EXPECT_NE(changed, first);
    EXPECT_EQ(block.getHash(false), changed);
}

TEST(Memory, AvailableMemoryIsReported)
{
    // The amount depends on the machine, so only a nonzero answer can be expected.
    EXPECT_GT(GetAvailableMemory(), uint64_t{0});
}
