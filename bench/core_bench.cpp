// Core mask and memory-block operations beside memset/memcpy of the same bytes.
#include "base/boolean_map.h"
#include "base/memory.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// Times whole-mask and rectangle fills, clears and bounding-area searches of one large bit mask,
// and bulk fills and copies of a memory block, next to the C library call on as many bytes. The
// mask benchmarks share one static mask whose content carries over from one to the next, so those
// that search it clear it and set their own content before the loop. The block benchmarks allocate
// their own buffers and write to them before timing starts. Every benchmark ends by reporting its
// bytes per pass, so the rates can be compared directly.
constexpr int32_t MaskSide = 8192;
// One bit per mask position: 8192 * 8192 / 8 = 8,388,608 bytes, or 1024 bytes for each row. The
// product is formed in 64 bits from the first factor on.
constexpr int64_t MaskBytes = int64_t{MaskSide} * MaskSide / 8; // 8 MiB
constexpr int64_t BlockBytes = 64 << 20;                       // 64 MiB

TBooleanMap& SharedMask()
{
    static TBooleanMap mask;
    // The initializer of this static runs once, on the first call, and is what gives the mask its
    // size. Later calls return the mask with whatever content the previous benchmark left in it.
    static const bool sized = mask.resize(MaskSide, MaskSide, false);
    (void)sized;
    return mask;
}

void CountBytes(benchmark::State& state, int64_t bytes)
{
    // Call this after the timing loop, when iterations() holds the complete count.
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Memset_MaskBytes(benchmark::State& state)
{
    std::vector<uint8_t> buffer(MaskBytes);
    for (auto _ : state) {
        std::memset(buffer.data(), 0xFF, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        // Makes the compiler assume that memory is read here, so it cannot drop the stores of a
        // pass that the next pass overwrites.
        benchmark::ClobberMemory();
    }
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_Memset_MaskBytes);

void BM_BooleanMap_Fill(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    for (auto _ : state) {
        mask.fill();
        benchmark::ClobberMemory();
    }
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_Fill);

void BM_BooleanMap_FillRectangle(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    // Starts and ends inside bytes, so every row has partial bytes at both ends.
    const TRectangle area = TRectangle::fromValues(3, 0, MaskSide - 6, MaskSide);
    for (auto _ : state) {
        mask.fill(area, true);
        benchmark::ClobberMemory();
    }
    // The few columns left out at the sides are still counted, so the rate compares directly with
    // the whole-mask fill.
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_FillRectangle);

void BM_BooleanMap_Clear(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    for (auto _ : state) {
        mask.setValue(0, 0); // marks the mask as needing a full clear
        mask.clear();
        benchmark::ClobberMemory();
    }
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_Clear);

// Worst case: one value in the middle, so every byte is scanned.
void BM_BooleanMap_MinAreaSparse(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    // Removes what earlier benchmarks left in the shared mask; the only value set is then the one
    // at (4096, 4096).
    mask.clear();
    mask.setValue(MaskSide / 2, MaskSide / 2);
    for (auto _ : state) {
        mask.setValue(MaskSide / 2, MaskSide / 2); // invalidates the cached area
        benchmark::DoNotOptimize(mask.getMinArea());
    }
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_MinAreaSparse);

// A filled disc-like blob: each row is searched from both ends.
void BM_BooleanMap_MinAreaBlob(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    mask.clear();
    mask.fill(TRectangle::fromValues(1000, 1000, 6000, 6000), true);
    for (auto _ : state) {
        // This position is already set, so the blob keeps its shape while the cached area is
        // dropped.
        mask.setValue(1000, 1000);
        benchmark::DoNotOptimize(mask.getMinArea());
    }
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_MinAreaBlob);

void BM_BooleanMap_MinAreaOfSubArea(benchmark::State& state)
{
    TBooleanMap& mask = SharedMask();
    mask.clear();
    mask.setValue(MaskSide / 2, MaskSide / 2);
    // The set value at (4096, 4096) lies inside this area, and the left edge at 5 falls inside a
    // byte, not on a multiple of 8.
    const TRectangle area = TRectangle::fromValues(5, 5, MaskSide - 10, MaskSide - 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(mask.getMinArea(area));
    CountBytes(state, MaskBytes);
}
BENCHMARK(BM_BooleanMap_MinAreaOfSubArea);

void BM_Memset_BlockBytes(benchmark::State& state)
{
    // The constructor zeroes every byte, so the pages are already mapped when timing starts.
    std::vector<uint8_t> buffer(BlockBytes);
    for (auto _ : state) {
        std::memset(buffer.data(), 0x5A, buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
BENCHMARK(BM_Memset_BlockBytes);

void BM_Memory_FillByte(benchmark::State& state)
{
    TMemory block;
    block.Resize(BlockBytes);
    TMemory::fillByte(block.getPointer(0), 0, block.getSize()); // fault the pages in first
    for (auto _ : state) {
        TMemory::fillByte(block.getPointer(0), 0x5A, BlockBytes);
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
BENCHMARK(BM_Memory_FillByte);

void BM_Memory_FillDword(benchmark::State& state)
{
    // Arguments arrive as 64-bit integers; the cast keeps the low 32 bits, which hold the whole
    // colour.
    const auto value = static_cast<uint32_t>(state.range(0));
    TMemory block;
    block.Resize(BlockBytes);
    TMemory::fillByte(block.getPointer(0), 0, block.getSize()); // fault the pages in first
    for (auto _ : state) {
        // The count is in 4-byte units: 67,108,864 / 4 = 16,777,216. A zero typed as int64_t
        // cannot be taken for a null pointer, as a bare 0 could.
        block.fillDword(int64_t{0}, value, BlockBytes / 4);
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
// A mixed colour, and one whose four bytes are equal.
BENCHMARK(BM_Memory_FillDword)->Arg(0xFF336699)->Arg(0xFFFFFFFF);

void BM_Memcpy_BlockBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(BlockBytes, 1);
    std::vector<uint8_t> target(BlockBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
BENCHMARK(BM_Memcpy_BlockBytes);

void BM_Memory_SetBytes(benchmark::State& state)
{
    std::vector<uint8_t> source(BlockBytes, 1);
    TMemory block;
    block.Resize(BlockBytes);
    TMemory::fillByte(block.getPointer(0), 0, block.getSize()); // fault the pages in first
    for (auto _ : state) {
        block.setBytes(source.data(), 0, BlockBytes);
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
BENCHMARK(BM_Memory_SetBytes);

void BM_Memory_GetBytes(benchmark::State& state)
{
    std::vector<uint8_t> target(BlockBytes);
    TMemory block;
    block.Resize(BlockBytes);
    // Writing the source first gives it pages of its own; reading memory that was never written
    // can be served differently by the system and distort the rate.
    TMemory::fillByte(block.getPointer(0), 3, block.getSize());
    for (auto _ : state) {
        block.getBytes(target.data(), 0, BlockBytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    CountBytes(state, BlockBytes);
}
BENCHMARK(BM_Memory_GetBytes);

// Rows of a 4096 x 4096 32-bit picture copied into a wider one.
void BM_Memory_CopyBlockAligned(benchmark::State& state)
{
    constexpr int64_t rowBytes = 4096 * 4;
    constexpr int64_t rows = 4096;
    std::vector<uint8_t> source(rowBytes * rows, 1);
    // Target rows are 16,640 bytes apart and source rows 16,384, so the gap of 256 bytes rules out
    // one single copy of the whole picture.
    std::vector<uint8_t> target((rowBytes + 256) * rows);
    for (auto _ : state) {
        TMemory::copyBlockAligned(source.data(), target.data(), rowBytes, rowBytes + 256, rowBytes, rows);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    // Counts the copied bytes without the gaps: 16,384 * 4096 is 64 MiB, the same amount as in the
    // block benchmarks.
    CountBytes(state, rowBytes * rows);
}
BENCHMARK(BM_Memory_CopyBlockAligned);

} // namespace
