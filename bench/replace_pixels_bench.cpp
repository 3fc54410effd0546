// The replace pixels dialog's preview on a full-HD frame: each run puts the
// pixels back from the copy taken at the first run and replaces one index
// (tolerance 0, the dialog's default) throughout. Its yardstick is two
// memcpy of the frame's bytes, a copy back and one pass over every pixel.
// A tolerance that gathers several indexes goes through a lookup table and
// is timed beside it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "model/image/frame.h"
#include "ui/dialogs/replace_pixels_preview.h"

namespace {

constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
constexpr size_t FrameBytes = size_t{Width} * Height;

// Sixteen shades of red in entries 0 to 15, so a tolerance finds neighbours.
void FillFrame(TFrame& frame)
{
    frame.resize(Width, Height);
    TRGBTable8 palette{};
    for (int i = 0; i < 16; ++i)
        palette[static_cast<size_t>(i)] = TRGBTableEntry{static_cast<uint8_t>(100 + i), 0, 0, 0};
    frame.setPalette(palette, fpsOverrideBackup);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x)
            frame.setPixel(x, y, static_cast<uint8_t>((x / 3 + y * 5) % 16));
}

void RunPreview(benchmark::State& state, int32_t tolerance)
{
    TFrame frame;
    FillFrame(frame);
    TReplacePixelsPreview preview(frame);
    TReplacePixelsChoice choice;
    choice.targetIndex = 7;
    choice.sourceIndex = 200;
    choice.tolerance = tolerance;
    if (!preview.show(choice, nullptr, -1)) {
        state.SkipWithError("no copy of the frame");
        return;
    }
    for (auto _ : state) {
        preview.show(choice, nullptr, -1);
        benchmark::DoNotOptimize(frame.picture().getPointer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}

void BM_ReplacePreviewFullHd(benchmark::State& state)
{
    RunPreview(state, 0);
}
BENCHMARK(BM_ReplacePreviewFullHd)->UseRealTime();

void BM_ReplacePreviewTolerance3FullHd(benchmark::State& state)
{
    RunPreview(state, 3);
}
BENCHMARK(BM_ReplacePreviewTolerance3FullHd)->UseRealTime();

void BM_ReplacePreviewYardstickTwoMemcpyFullHd(benchmark::State& state)
{
    std::vector<uint8_t> backup(FrameBytes), frame(FrameBytes), other(FrameBytes);
    for (size_t i = 0; i < FrameBytes; ++i)
        backup[i] = static_cast<uint8_t>(i * 7);
    for (auto _ : state) {
        std::memcpy(frame.data(), backup.data(), FrameBytes);
        std::memcpy(other.data(), frame.data(), FrameBytes);
        benchmark::DoNotOptimize(frame.data());
        benchmark::DoNotOptimize(other.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FrameBytes));
}
BENCHMARK(BM_ReplacePreviewYardstickTwoMemcpyFullHd)->UseRealTime();

} // namespace
