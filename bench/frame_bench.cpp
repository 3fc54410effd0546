// Frame copies and masked row runs on a full-HD frame, beside plain memcpy of
// the same bytes.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"

namespace
{
// Each benchmark prepares its buffers first, then handles one full-HD frame per iteration and
// reports a byte rate through SetBytes, so the frame methods can be set against the two memcpy
// versions. FramePair supplies the frames and FillCheckerMask the boolean mask. ClobberMemory
// after each pass makes the compiler treat the written bytes as used, otherwise it could drop the
// copies. The masked runs are credited with the whole frame although only half of the pixels are
// selected.
constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
// 1920 * 1080 = 2,073,600 bytes at one byte per pixel.
constexpr int64_t FrameBytes = int64_t{Width} * Height;

// The cast keeps the low eight bits: pixel (100, 100) gives 700 + 1300 = 2000 and is stored as
// 208.
void FillPattern(TFrame& frame)
{
    for (int32_t y = 0; y < frame.height(); ++y)
        for (int32_t x = 0; x < frame.width(); ++x)
            frame.setPixel(x, y, static_cast<uint8_t>(x * 7 + y * 13));
}

// Every other 16-pixel block set: realistic selections have long runs.
void FillCheckerMask(TBooleanMap& mask)
{
    // The map starts all false. Runs then begin at 0, 32 and so on up to 1888, which makes 60 runs
    // and 960 set pixels in a row.
    mask.resize(Width, Height, false);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; x += 32)
            mask.fill(x, y, 16, true);
}

// A patterned full-HD source frame and a target frame of the same size.
struct FramePair
{
    FramePair()
    {
        source.resize(Width, Height);
        FillPattern(source);
        // The target only gets its size; its content does not matter, as the benchmarks overwrite
        // it.
        target.resize(Width, Height);
    }
    TFrame source;
    TFrame target;
};

// Called after the loop, when the number of iterations is final.
void SetBytes(benchmark::State& state, int64_t bytesPerIteration)
{
    state.SetBytesProcessed(state.iterations() * bytesPerIteration);
}

void BM_MemcpyWholeFrame(benchmark::State& state)
{
    // Filling both vectors touches their memory before the loop, so first-access page faults are
    // not timed.
    std::vector<uint8_t> source(FrameBytes, 3);
    std::vector<uint8_t> target(FrameBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), FrameBytes);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_MemcpyWholeFrame);

void BM_MemcpyRowByRow(benchmark::State& state)
{
    std::vector<uint8_t> source(FrameBytes, 3);
    std::vector<uint8_t> target(FrameBytes);
    for (auto _ : state) {
        // The same bytes in 1080 calls of 1920 each; the difference from the single memcpy is the
        // cost of going row by row.
        for (int32_t y = 0; y < Height; ++y)
            std::memcpy(target.data() + int64_t{y} * Width, source.data() + int64_t{y} * Width, Width);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_MemcpyRowByRow);

void BM_FrameCopyToWhole(benchmark::State& state)
{
    FramePair frames;
    TFrame& source = frames.source;
    TFrame& target = frames.target;
    for (auto _ : state) {
        source.copyTo(&target);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameCopyToWhole);

void BM_FrameCopyToOffsetClipped(benchmark::State& state)
{
    FramePair frames;
    TFrame& source = frames.source;
    TFrame& target = frames.target;
    for (auto _ : state) {
        // The block is one pixel smaller each way and lands at (1, 1), so it ends exactly at the
        // target's edge: 1 + 1919 = 1920. The rate below counts 1919 * 1079 = 2,070,601 bytes.
        source.copyTo(&target, 0, 0, Width - 1, Height - 1, 1, 1);
        benchmark::ClobberMemory();
    }
    SetBytes(state, int64_t{Width - 1} * (Height - 1));
}
BENCHMARK(BM_FrameCopyToOffsetClipped);

void BM_FrameGetSetPixelsRows(benchmark::State& state)
{
    FramePair frames;
    TFrame& source = frames.source;
    TFrame& target = frames.target;
    std::vector<uint8_t> row(Width);
    for (auto _ : state) {
        // Pixels travel through the row buffer, so they are copied twice but counted once in the
        // rate.
        for (int32_t y = 0; y < Height; ++y) {
            source.getPixels(0, y, row.data(), Width);
            target.setPixels(0, y, row.data(), Width);
        }
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameGetSetPixelsRows);

void BM_FrameSetPixelsBooleanMask(benchmark::State& state)
{
    FramePair frames;
    TFrame& target = frames.target;
    TBooleanMap mask;
    FillCheckerMask(mask);
    std::vector<uint8_t> row(Width, 9);
    for (auto _ : state) {
        for (int32_t y = 0; y < Height; ++y)
            target.setPixels(0, y, row.data(), Width, &mask);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameSetPixelsBooleanMask);

void BM_FrameSetPixelsByteMask(benchmark::State& state)
{
    FramePair frames;
    TFrame& target = frames.target;
    std::vector<uint8_t> row(Width, 9);
    std::vector<uint8_t> maskBytes(Width);
    // Repeats the pattern of FillCheckerMask as bytes, 1 for x from 0 to 15 and 0 from 16 to 31,
    // so that both kinds of mask can be compared.
    for (int32_t x = 0; x < Width; ++x)
        maskBytes[x] = (x / 16) % 2 == 0 ? 1 : 0;
    for (auto _ : state) {
        for (int32_t y = 0; y < Height; ++y)
            target.setPixels(0, y, row.data(), Width, maskBytes.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameSetPixelsByteMask);

void BM_FrameCopySourceAreaToMasked(benchmark::State& state)
{
    FramePair frames;
    TFrame& source = frames.source;
    TFrame& target = frames.target;
    TBooleanMap mask;
    FillCheckerMask(mask);
    // Taken once before the loop, so only the masked copy is timed.
    const TRectangle area = source.getRectangle();
    for (auto _ : state) {
        source.copySourceAreaTo(target, area, 0, 0, mask);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameCopySourceAreaToMasked);

void BM_FrameFillAreaMasked(benchmark::State& state)
{
    FramePair frames;
    TFrame& target = frames.target;
    TBooleanMap mask;
    FillCheckerMask(mask);
    for (auto _ : state) {
        // No source is read here: one constant index is written, which shows the cost of walking
        // the mask with little copying.
        target.fillArea(5, target.getRectangle(), &mask);
        benchmark::ClobberMemory();
    }
    SetBytes(state, FrameBytes);
}
BENCHMARK(BM_FrameFillAreaMasked);
} // namespace
