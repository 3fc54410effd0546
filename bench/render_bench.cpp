// Composing a frame of eight visible 1920 x 1080 layers with alpha planes,
// half of them in "multiply", through the layer renderer: on one core and in
// two and four stripes. Beside it, a memcpy of the output bitmap in the same
// run as the floor of any pass over it, and pixman laying the same layers,
// converted to premultiplied pixels, over the same background (with the
// renderer's output checked against pixman's in the same run). The time of
// 1, 8, 32 and 128 layers shows whether it grows in step with the layers.

#include "model/image/base_bitmap.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_renderer.h"
#include "model/render/layer_row_source.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench_services.h"

namespace {

constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
constexpr int32_t LayerCount = 8;
constexpr int64_t PixelCount = int64_t{Width} * Height;
// An opaque background (0x00RRGGBB) for the comparison with pixman.
constexpr uint32_t BackgroundColor = 0x00406080u;

// The planes of one layer: random colours; alpha in runs of 32 pixels that
// are fully transparent, fully opaque or partly covering, a third each (as
// the compose benchmark).
struct TLayerContent
{
    TRGBTable8 table{};
    std::vector<uint8_t> colors;
    std::vector<uint8_t> alpha;
};

// Eight different layers; projects with more repeat them.
const std::vector<TLayerContent>& layerContents()
{
    static const std::vector<TLayerContent> made = [] {
        std::vector<TLayerContent> result(LayerCount);
        std::mt19937 random(1080);
        std::uniform_int_distribution<int32_t> anyByte(0, 255);
        std::uniform_int_distribution<int32_t> runKind(0, 2);
        for (TLayerContent& content : result) {
            for (TRGBTableEntry& entry : content.table)
                entry = TRGBTableEntry{uint8_t(anyByte(random)), uint8_t(anyByte(random)), uint8_t(anyByte(random)), 0};
            content.colors.resize(size_t(PixelCount));
            content.alpha.resize(size_t(PixelCount));
            for (uint8_t& color : content.colors)
                color = uint8_t(anyByte(random));
            for (int64_t p = 0; p < PixelCount; p += 32) {
                const int32_t kind = runKind(random);
                for (int64_t i = p; i < p + 32 && i < PixelCount; ++i)
                    content.alpha[size_t(i)] = kind == 0 ? 0 : kind == 1 ? 255 : uint8_t(1 + anyByte(random) % 254);
            }
        }
        return result;
    }();
    return made;
}

std::unique_ptr<TProject> makeProject(int32_t layerCount, bool withMultiply)
{
    EnsureBlendModesAndEffectStacks();
    auto made = std::make_unique<TProject>(true);
    TProjectLayerStack& stack = *made->layerStack();
    for (int32_t l = 1; l < layerCount; ++l)
        stack.appendLayer(TProjectLayer::ltMultiFrame);
    made->setSize(Width, Height, 1);
    made->enableAlpha(true, 8);
    for (int32_t l = 0; l < layerCount; ++l) {
        const TLayerContent& content = layerContents()[size_t(l % LayerCount)];
        TProjectLayer& layer = *stack.layer(l);
        layer.setVisible(true);
        if (withMultiply && l % 2 == 1)
            layer.setBlendModeId(QStringLiteral("multiply"));
        TFrame& colors = *layer.framePlanes()->getFrame(fctIndexedColor, 1);
        TFrame& alpha = *layer.framePlanes()->getFrame(fctAlpha, 1);
        colors.setPalette(content.table, fpsOverrideBackup);
        std::memcpy(colors.picture().getPointer(0), content.colors.data(), content.colors.size());
        std::memcpy(alpha.picture().getPointer(0), content.alpha.data(), content.alpha.size());
    }
    return made;
}

TProject& busyProject(bool withMultiply)
{
    static std::unique_ptr<TProject> mixed = makeProject(LayerCount, true);
    static std::unique_ptr<TProject> normal = makeProject(LayerCount, false);
    return withMultiply ? *mixed : *normal;
}

// All layers normal, made once per layer count.
TProject& normalProject(int32_t layerCount)
{
    if (layerCount == LayerCount)
        return busyProject(false);
    static std::map<int32_t, std::unique_ptr<TProject>> made;
    std::unique_ptr<TProject>& project = made[layerCount];
    if (!project)
        project = makeProject(layerCount, false);
    return *project;
}

// Renders the whole frame of the project on the given number of cores, once per iteration.
void RenderFrames(benchmark::State& state, TProject& project, int32_t cores,
                  TLayerBackgroundMode background = lbmTransparencyPattern)
{
    project.layerStack()->backGroundMode = background;
    project.layerStack()->backgroundColor = BackgroundColor;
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

// The frame on one core with each way of reading indexes the processor has
// (plain loops, gathers, byte permutes), as processors without the faster
// ones would compose it: the half-"multiply" frame, and the normal layers
// over the background colour as pixman lays them below.
void BM_RenderReadPaths(benchmark::State& state)
{
    const auto path = TLayerRowSource::TReadPath(state.range(0));
    if (!TLayerRowSource::canUseReadPath(path)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const bool withMultiply = state.range(1) != 0;
    const TLayerRowSource::TReadPath previous = TLayerRowSource::selectReadPath(path);
    RenderFrames(state, busyProject(withMultiply), 1, withMultiply ? lbmTransparencyPattern : lbmColor);
    TLayerRowSource::selectReadPath(previous);
}
BENCHMARK(BM_RenderReadPaths)
    ->ArgsProduct({{TLayerRowSource::rpPlain, TLayerRowSource::rpGathered, TLayerRowSource::rpPermuted}, {1, 0}})
    ->ArgNames({"path", "multiply"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The eight normal layers over an opaque background colour, on one core,
// beside pixman below.
void BM_RenderEightNormalLayersOverColor(benchmark::State& state)
{
    RenderFrames(state, busyProject(false), 1, lbmColor);
}
BENCHMARK(BM_RenderEightNormalLayersOverColor)->UseRealTime()->Unit(benchmark::kMillisecond);

// x * y / 255 rounded to nearest, for x, y in 0..255.
uint32_t MultiplyBy255ths(uint32_t x, uint32_t y)
{
    const uint32_t t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

// A layer as pixman takes it: premultiplied a8r8g8b8 pixels.
std::vector<uint32_t> premultipliedPixels(const TLayerContent& content)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(PixelCount));
    for (size_t p = 0; p < pixels.size(); ++p) {
        const TRGBTableEntry& entry = content.table[content.colors[p]];
        const uint32_t alpha = content.alpha[p];
        pixels[p] = alpha << 24 | MultiplyBy255ths(entry.red, alpha) << 16 | MultiplyBy255ths(entry.green, alpha) << 8 |
                    MultiplyBy255ths(entry.blue, alpha);
    }
    return pixels;
}

// The largest difference of any channel between the renderer's pixels
// (straight alpha, premultiplied here) and pixman's (premultiplied), and the
// share of channels that differ by more than 1.
void compareWithPixman(benchmark::State& state, const uint32_t* pixmanPixels)
{
    TBaseBitmap rendered;
    rendered.resize(Width, Height, true);
    TProject& project = busyProject(false);
    project.layerStack()->backGroundMode = lbmColor;
    project.layerStack()->backgroundColor = BackgroundColor;
    TLayerRenderer renderer(&project);
    renderer.frameIndex = 1;
    renderer.renderElements = TLayerRenderElements{lrePixels, lreEffects};
    renderer.setCoreCountOverride(1);
    renderer.render(rendered, project.getSizeAsRectangle(), 0, 0);
    const auto* ours = reinterpret_cast<const uint32_t*>(rendered.getMemory()->getPointer(0));
    uint32_t largest = 0;
    int64_t beyondOne = 0;
    for (int64_t p = 0; p < PixelCount; ++p) {
        const uint32_t alpha = ours[p] >> 24;
        for (int32_t shift : {0, 8, 16, 24}) {
            const uint32_t mine = shift == 24 ? alpha : MultiplyBy255ths((ours[p] >> shift) & 0xFF, alpha);
            const uint32_t theirs = (pixmanPixels[p] >> shift) & 0xFF;
            const uint32_t difference = uint32_t(std::abs(int32_t(mine) - int32_t(theirs)));
            largest = std::max(largest, difference);
            beyondOne += difference > 1 ? 1 : 0;
        }
    }
    state.counters["max_difference"] = double(largest);
    state.counters["share_beyond_1"] = double(beyondOne) / double(PixelCount * 4);
}

// pixman laying the same eight layers, premultiplied, over the same opaque
// background with OVER, background fill included.
void BM_RenderEightLayersPixmanOver(benchmark::State& state)
{
    static const std::vector<std::vector<uint32_t>> sources = [] {
        std::vector<std::vector<uint32_t>> result;
        for (const TLayerContent& content : layerContents())
            result.push_back(premultipliedPixels(content));
        return result;
    }();
    std::vector<uint32_t> target(static_cast<size_t>(PixelCount));
    std::vector<pixman_image_t*> layers;
    for (const std::vector<uint32_t>& source : sources)
        layers.push_back(pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height,
                                                  const_cast<uint32_t*>(source.data()), Width * 4));
    pixman_image_t* destination = pixman_image_create_bits(PIXMAN_a8r8g8b8, Width, Height, target.data(), Width * 4);
    for (auto _ : state) {
        pixman_fill(target.data(), Width, 32, 0, 0, Width, Height, 0xFF000000u | BackgroundColor);
        // The layer list is bottom first, as the renderer lays them.
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            pixman_image_composite32(PIXMAN_OP_OVER, *it, nullptr, destination, 0, 0, 0, 0, 0, 0, Width, Height);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    compareWithPixman(state, target.data());
    pixman_image_unref(destination);
    for (pixman_image_t* layer : layers)
        pixman_image_unref(layer);
}
BENCHMARK(BM_RenderEightLayersPixmanOver)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same normal layers, 1 to 128 of them, over the opaque background on
// one core: the time per frame should grow in step with the layers.
void BM_RenderLayerScaling(benchmark::State& state)
{
    const auto layerCount = int32_t(state.range(0));
    RenderFrames(state, normalProject(layerCount), 1, lbmColor);
    state.counters["seconds_per_layer"] = benchmark::Counter(double(state.iterations() * layerCount),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RenderLayerScaling)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->ArgName("layers")->UseRealTime()->Unit(
    benchmark::kMillisecond);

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
