// The layers window's list over 256 layers of 640 x 400: a rebuild after one
// layer moved (rows reused) against the first fill that creates every row,
// and one opacity step over all 256 selected layers (rows refreshed and what
// changed on screen repainted) against the render pass of the stack it
// schedules.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QObject>

#include <cstdint>
#include <memory>

#include "bench_application.h"
#include "bench_services.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/layer_renderer.h"
#include "ui/panels/frame_layer_list.h"
#include "ui/panels/layer_opacity_edit.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace layer_list_bench {
namespace {

constexpr int32_t Width = 640;
constexpr int32_t Height = 400;
constexpr int32_t LayerCount = 256;

TProject& StackOf256()
{
    static std::unique_ptr<TProject> project = [] {
        EnsureEventBusAndTexts();
        EnsureBlendModesAndEffectStacks();
        auto made = std::make_unique<TProject>(true);
        made->setSize(Width, Height, 1);
        TProjectLayerStack& stack = *made->layerStack();
        while (stack.count() < LayerCount)
            stack.insertLayer(stack.layer(0), TProjectLayer::ltMultiFrame, false);
        for (int32_t l = 0; l < LayerCount; ++l) {
            TProjectLayer& layer = *stack.layer(l);
            layer.setVisible(true);
            layer.setTransparentColor(0);
            TFrame& colors = *layer.framePlanes()->getFrame(fctIndexedColor, 1);
            for (int32_t y = 0; y < Height; y += 4)
                for (int32_t x = (l * 7) % 4; x < Width; x += 4)
                    colors.setPixel(x, y, uint8_t(1 + (l + x + y) % 255));
        }
        stack.setActiveLayer(stack.layer(0), true);
        return made;
    }();
    return *project;
}

// Counts the paint events of the object it watches.
class TPaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Delivers what the widgets posted (layout requests, the window's update
// request) as the event loop would: the window repaints what was marked
// dirty into its backing store, as the screen would get it.
void RepaintWhatChanged()
{
    QCoreApplication::sendPostedEvents();
}

std::unique_ptr<TFrameLayerList> ShownList()
{
    BenchApplication();
    auto list = std::make_unique<TFrameLayerList>();
    list->resize(300, 600);
    list->show();
    return list;
}

void BM_LayerListFirstFill(benchmark::State& state)
{
    TProject& project = StackOf256();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<TFrameLayerList> list = ShownList();
        state.ResumeTiming();
        list->initialize(&project);
        list->redrawList();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LayerListFirstFill)->Unit(benchmark::kMillisecond);

void BM_LayerListRebuildAfterMove(benchmark::State& state)
{
    TProject& project = StackOf256();
    std::unique_ptr<TFrameLayerList> list = ShownList();
    list->initialize(&project);
    list->redrawList();
    TProjectLayerStack& stack = *project.layerStack();
    for (auto _ : state) {
        stack.moveTo(stack.layer(LayerCount - 1), 0);
        list->redrawList();
    }
}
BENCHMARK(BM_LayerListRebuildAfterMove)->Unit(benchmark::kMillisecond);

void BM_LayerOpacityStepOverAllLayers(benchmark::State& state)
{
    TProject& project = StackOf256();
    TProjectLayerStack& stack = *project.layerStack();
    std::unique_ptr<TFrameLayerList> list = ShownList();
    list->initialize(&project);
    list->redrawList();
    stack.selectAll();
    TLayerOpacityEdit edit;
    edit.save(project);
    // The window is on screen and up to date before the first step.
    QCoreApplication::processEvents();
    RepaintWhatChanged();
    TPaintCounter counter;
    QLabel* firstInfo = list->entries().front()->labelAdditionalInfo;
    firstInfo->installEventFilter(&counter);
    int32_t value = 50;
    for (auto _ : state) {
        value = value == 50 ? 51 : 50;
        // What the layers window does on a step of the opacity field.
        edit.apply(project, value);
        list->updateEntryAdditionalInfos();
        RepaintWhatChanged();
    }
    firstInfo->removeEventFilter(&counter);
    // A step that repaints nothing on screen measures nothing.
    if (counter.paints == 0)
        state.SkipWithError("the changed info line was not repainted");
    edit.discard();
    for (int32_t l = 0; l < LayerCount; ++l)
        stack.layer(l)->opacity = 100;
    stack.selectNone();
}
BENCHMARK(BM_LayerOpacityStepOverAllLayers)->Unit(benchmark::kMillisecond);

// The yardstick: the render pass the step schedules, one core.
void BM_LayerOpacityStepYardstickRenderPass(benchmark::State& state)
{
    TProject& project = StackOf256();
    TBaseBitmap target;
    target.resize(Width, Height, true);
    TLayerRenderer renderer(&project);
    renderer.frameIndex = 1;
    renderer.setCoreCountOverride(1);
    for (auto _ : state) {
        renderer.render(target, project.getSizeAsRectangle(), 0, 0);
        benchmark::DoNotOptimize(target.getMemory()->getPointer(0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LayerOpacityStepYardstickRenderPass)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace layer_list_bench
