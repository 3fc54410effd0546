// A bucket fill of a uniform 4096 x 4096 frame as the fill tools do it (area
// detection into the modification map, then the PMPaint fill of the map's
// rows), beside a plain scan-line flood fill recolouring the same bytes.
// Both alternate between two colours so that every run does the whole work.
// Compare the two times from one run.

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

// Named as well: the benchmark files may share one unity translation unit.
namespace flood_fill_bench {
namespace {

constexpr int32_t Size = 4096;

// Recolours the 4-connected run-area of the start pixel's colour; the seeds
// of the rows above and below are kept on a stack.
void PlainScanlineFill(std::vector<uint8_t>& pixels, int32_t width, int32_t height, int32_t startX, int32_t startY,
                       uint8_t newColor)
{
    const uint8_t oldColor = pixels[size_t(startY) * width + startX];
    if (oldColor == newColor)
        return;
    std::vector<std::pair<int32_t, int32_t>> seeds{{startX, startY}};
    while (!seeds.empty()) {
        const auto [seedX, y] = seeds.back();
        seeds.pop_back();
        uint8_t* row = pixels.data() + size_t(y) * width;
        if (row[seedX] != oldColor)
            continue;
        int32_t left = seedX;
        int32_t right = seedX;
        while (left > 0 && row[left - 1] == oldColor)
            --left;
        while (right + 1 < width && row[right + 1] == oldColor)
            ++right;
        std::fill(row + left, row + right + 1, newColor);
        for (const int32_t nextY : {y - 1, y + 1}) {
            if (nextY < 0 || nextY >= height)
                continue;
            const uint8_t* next = pixels.data() + size_t(nextY) * width;
            for (int32_t x = left; x <= right; ++x)
                if (next[x] == oldColor && (x == left || next[x - 1] != oldColor))
                    seeds.push_back({x, nextY});
        }
    }
}

struct TBucketBench
{
    TBucketBench()
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
        SharedGlobalUIValues = &uiValues;
        InstallPaintModeSettings();
        project.setSize(Size, Size, 1);
        project.setActiveFrameIndex(1);
        project.backupActiveFrameData();
    }
    ~TBucketBench()
    {
        TearDownPaintModeSettings();
        SharedGlobalUIValues = nullptr;
    }

    TSharedGlobalUIValues uiValues;
    TProject project;
};

void BM_BucketFillUniform4096(benchmark::State& state)
{
    TBucketBench bench;
    TProject& project = bench.project;
    TFrame& frame = *project.getSelectedFramePlane(fctIndexedColor);
    TBooleanMap& map = *project.modificationMap();
    uint8_t color = 1;
    for (auto _ : state) {
        const TRectangle area = TFloodFillHandler::detectAreaToFill(map, nullptr, {}, {Size / 2, Size / 2},
                                                                    *project.layerStack(), 1, 0, true, false);
        TFloodFillHandler handler;
        handler.setProject(&project);
        handler.setPaintMode(PMPaint);
        handler.setFillMode(ftPaintMode);
        handler.setForegroundColor(color);
        handler.setOpacity255(255);
        handler.setPaintModeSettings(PaintModeSettings());
        handler.prepareFillArea(map, area);
        handler.applyFilling(frame, nullptr, pemColorOnly, true);
        color = color == 1 ? 2 : 1;
        benchmark::DoNotOptimize(frame.getPixel(Size - 1, Size - 1));
    }
    if (frame.getPixel(0, 0) == 0)
        state.SkipWithError("nothing was filled");
    state.SetBytesProcessed(state.iterations() * int64_t{Size} * Size);
}
BENCHMARK(BM_BucketFillUniform4096)->Unit(benchmark::kMillisecond);

void BM_PlainScanlineFillUniform4096(benchmark::State& state)
{
    std::vector<uint8_t> pixels(size_t(Size) * Size, 0);
    uint8_t color = 1;
    for (auto _ : state) {
        PlainScanlineFill(pixels, Size, Size, Size / 2, Size / 2, color);
        color = color == 1 ? 2 : 1;
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{Size} * Size);
}
BENCHMARK(BM_PlainScanlineFillUniform4096)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace flood_fill_bench
