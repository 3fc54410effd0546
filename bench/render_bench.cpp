// Composing a frame of eight visible 1920 x 1080 layers with alpha planes,
// half of them in "multiply", through the layer renderer: on one core and in
// two and four stripes. Beside it, a memcpy of the output bitmap in the same
// run as the floor of any pass over it.

#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_renderer.h"
#include "model/render/layer_row_source.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_services.h"

namespace {

constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
constexpr int32_t LayerCount = 8;

// Random colours; alpha in runs of 32 pixels that are fully transparent,
// fully opaque or partly covering, a third each (as the compose benchmark).
std::unique_ptr<TProject> makeProject(bool withMultiply)
{
    EnsureBlendModesAndEffectStacks();
    {
        auto made = std::make_unique<TProject>(true);
        TProjectLayerStack& stack = *made->layerStack();
        for (int32_t l = 1; l < LayerCount; ++l)
            stack.appendLayer(TProjectLayer::ltMultiFrame);
        made->setSize(Width, Height, 1);
        made->enableAlpha(true, 8);
        std::mt19937 random(1080);
        std::uniform_int_distribution<int32_t> anyByte(0, 255);
        std::uniform_int_distribution<int32_t> runKind(0, 2);
        for (int32_t l = 0; l < LayerCount; ++l) {
            TProjectLayer& layer = *stack.layer(l);
            layer.setVisible(true);
            if (withMultiply && l % 2 == 1)
                layer.setBlendModeId(QStringLiteral("multiply"));
            TFrame& colors = *layer.framePlanes()->getFrame(fctIndexedColor, 1);
            TFrame& alpha = *layer.framePlanes()->getFrame(fctAlpha, 1);
            TRGBTable8 table{};
            for (TRGBTableEntry& entry : table)
                entry = TRGBTableEntry{uint8_t(anyByte(random)), uint8_t(anyByte(random)), uint8_t(anyByte(random)), 0};
            colors.setPalette(table, fpsOverrideBackup);
            uint8_t* colorBytes = colors.picture().getPointer(0);
            uint8_t* alphaBytes = alpha.picture().getPointer(0);
            const int64_t pixels = int64_t{Width} * Height;
            for (int64_t p = 0; p < pixels; ++p)
                colorBytes[p] = uint8_t(anyByte(random));
            for (int64_t p = 0; p < pixels; p += 32) {
                const int32_t kind = runKind(random);
                for (int64_t i = p; i < p + 32 && i < pixels; ++i)
                    alphaBytes[i] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + anyByte(random) % 254);
            }
        }
        return made;
    }
}

TProject& busyProject(bool withMultiply)
{
    static std::unique_ptr<TProject> mixed = makeProject(true);
    static std::unique_ptr<TProject> normal = makeProject(false);
    return withMultiply ? *mixed : *normal;
}

// Renders the whole frame of the project on the given number of cores, once per iteration.
void RenderFrames(benchmark::State& state, TProject& project, int32_t cores)
{
    TBaseBitmap target;
    target.resize(Width, Height, true);
    TLayerRenderer renderer(&project);
    renderer.frameIndex = 1;
    renderer.renderElements = TLayerRenderElements{lrePixels, lreEffects};
    renderer.setCoreCountOverride(cores);
    for (auto _ : state) {
        renderer.render(target, project.getSizeAsRectangle(), 0, 0);
        benchmark::DoNotOptimize(target.getMemory()->getPointer(0));
        benchmark::ClobberMemory();
    }
}

void BM_RenderEightLayers(benchmark::State& state)
{
    RenderFrames(state, busyProject(state.range(1) != 0), int32_t(state.range(0)));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
// Half of the layers in "multiply" (the case asked for), and all in normal mode
// (the same layers as the compose benchmark).
BENCHMARK(BM_RenderEightLayers)
    ->ArgsProduct({{1, 2, 4}, {1, 0}})
    ->ArgNames({"stripes", "multiply"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The half-"multiply" frame on one core with each way of reading indexes the
// processor has: plain loops, gathers, byte permutes.
void BM_RenderReadPaths(benchmark::State& state)
{
    const auto path = TLayerRowSource::TReadPath(state.range(0));
    if (!TLayerRowSource::canUseReadPath(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const TLayerRowSource::TReadPath previous = TLayerRowSource::selectReadPath(path);
    RenderFrames(state, busyProject(true), 1);
    TLayerRowSource::selectReadPath(previous);
}
BENCHMARK(BM_RenderReadPaths)
    ->Arg(TLayerRowSource::rpPlain)
    ->Arg(TLayerRowSource::rpGathered)
    ->Arg(TLayerRowSource::rpPermuted)
    ->ArgName("path")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// memcpy of the 32-bit output bitmap in the same run.
void BM_RenderOutputCopy(benchmark::State& state)
{
    std::vector<uint32_t> source(size_t(Width) * Height, 0xFF102030u);
    std::vector<uint32_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), target.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RenderOutputCopy)->Unit(benchmark::kMillisecond);

} // namespace
