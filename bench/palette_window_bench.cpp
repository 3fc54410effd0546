// Sort by Popularity in the palette window, its counts stale, over 16 layers
// x 100 frames of 256 x 256: the window counts every frame, sorts, records the
// palette and moves the pixels with it. The yardstick is the least that work
// takes: the statistics over the same frames and the pixel mover recording the
// same movement.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_application.h"
#include "bench_services.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/message_dialog_types.h"
#include "core/ui_events.h"
#include "core/shared_drawing_state.h"
#include "model/commands/pixel_mover.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/imaging/bitmap_statistics.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "platform/private_work_folder.h"
#include "ui/common/tooling_form.h"
#include "ui/panels/floating_palette.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace palette_window_bench {
namespace {

constexpr int32_t Layers = 16;
constexpr int32_t Frames = 100;
constexpr int32_t Side = 256;

// Runs of random indexes, the lower ones more frequent, so the popularity
// order differs from the index order and every pixel moves.
struct TPopularityProject
{
    TPopularityProject()
    {
        BenchApplication();
        EnsureEventBusAndTexts();
        answerQuestionsWithYes();
        SetCacheFolderOverride(cache.path());
        TOperationHistory::installProjectHistoryFactory();
        SharedGlobalUIValues = &shared;
        project = std::make_unique<TProject>();
        project->setSize(Side, Side, Frames);
        for (int32_t l = 1; l < Layers; ++l)
            project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        project->layerStack()->setLayerColorPalettesEqual(true);
        TRGBTable8 table;
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                                              static_cast<uint8_t>(255 - i), 0};
        std::mt19937 random(11);
        for (TProjectLayer* layer : project->layerStack()->layers())
            for (int32_t f = 1; f <= Frames; ++f) {
                TFrame& frame = *layer->framePlanes()->getFrame(fctIndexedColor, f);
                frame.setPalette(table, fpsOverrideBackup);
                uint8_t* pixels = frame.picture().getPointer(0);
                for (int32_t i = 0; i < Side * Side;) {
                    const int32_t run = 1 + static_cast<int32_t>(random() % 24);
                    const auto index = static_cast<uint8_t>(255 - (random() % 256) * (random() % 256) / 255);
                    for (int32_t k = 0; k < run && i < Side * Side; ++k, ++i)
                        pixels[i] = index;
                }
                saved.push_back(std::make_unique<TFrame>(frame));
            }
        project->backupActiveFrameData();
        CurrentProject = project.get();
    }
    ~TPopularityProject()
    {
        AppEventQueue()->removeHandler(answerer);
        CurrentProject = nullptr;
        project.reset();
        SharedGlobalUIValues = nullptr;
        SetProjectHistoryFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }
    // The window asks before it moves the pixels of every layer; a user says yes.
    void answerQuestionsWithYes()
    {
        auto handler = std::make_unique<TEmbeddedAppEventHandler>();
        handler->onEmbeddedAppEventCanProcess = [](const TAppEvent& event) {
            return dynamic_cast<const TMessagePopupEvent*>(&event) != nullptr;
        };
        handler->onEmbeddedAppEventProcess = [this](TAppEvent& event) {
            ++questions;
            static_cast<TMessagePopupEvent&>(event).setMsgDlgResult(mrYes);
        };
        answerer = handler.get();
        AppEventQueue()->addHandler(std::move(handler));
    }
    // Pixels as made, the history emptied.
    void restore()
    {
        size_t next = 0;
        for (TProjectLayer* layer : project->layerStack()->layers())
            for (int32_t f = 1; f <= Frames; ++f)
                layer->framePlanes()->getFrame(fctIndexedColor, f)->assign(*saved[next++]);
        TOperationHistory::of(*project)->clear();
        project->backupActiveFrameData();
    }

    QTemporaryDir cache;
    TSharedGlobalUIValues shared;
    std::unique_ptr<TProject> project;
    std::vector<std::unique_ptr<TFrame>> saved;
    TEmbeddedAppEventHandler* answerer = nullptr;
    int32_t questions = 0;
};

void BM_PaletteWindowSortByPopularity16x100(benchmark::State& state)
{
    TPopularityProject setup;
    TDlgFloatingPalette window(nullptr);
    window.show();
    window.loadDataFromProject();
    // The edit page, whose commands the sorting is.
    window.areaSwitch()->setCurrentIndex(1);
    window.pages()->setCurrentIndex(2);
    QAction* selectAll = window.findAction(QStringLiteral("ActionSelectAll"));
    QAction* sort = window.findAction(QStringLiteral("ActionSortByPopularity"));
    // Another tool window taken and the palette window taken again, as after
    // drawing: the window's counts are stale and its edit cycle open.
    TToolingForm other(nullptr);
    for (auto _ : state) {
        state.PauseTiming();
        setup.restore();
        window.loadDataFromProject();
        other.activate();
        window.activate();
        selectAll->trigger();
        state.ResumeTiming();
        sort->trigger();
    }
    state.counters["questions"] = setup.questions;
    state.counters["steps"] = TOperationHistory::of(*setup.project)->getCount();
    int32_t changed = 0;
    size_t next = 0;
    for (TProjectLayer* layer : setup.project->layerStack()->layers())
        for (int32_t f = 1; f <= Frames; ++f) {
            const TFrame& now = *layer->framePlanes()->getFrame(fctIndexedColor, f);
            const TFrame& was = *setup.saved[next++];
            if (std::memcmp(now.picture().getPointer(0), was.picture().getPointer(0), Side * Side) != 0)
                ++changed;
        }
    state.counters["changedFrames"] = changed;
    const TFrame& active = *setup.project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, 1);
    state.counters["entry0red"] = (*active.getRgbTablePtr())[0].red;
    state.counters["entry255red"] = (*active.getRgbTablePtr())[255].red;
}
BENCHMARK(BM_PaletteWindowSortByPopularity16x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_PaletteWindowSortByPopularityYardstick16x100(benchmark::State& state)
{
    TPopularityProject setup;
    TOperationHistory* history = TOperationHistory::of(*setup.project);
    const QString id = setup.project->layerStack()->activeLayer()->id();
    for (auto _ : state) {
        state.PauseTiming();
        setup.restore();
        state.ResumeTiming();
        TBitmapStatistics statistics;
        for (TProjectLayer* layer : setup.project->layerStack()->layers())
            for (int32_t f = 1; f <= Frames; ++f)
                statistics.update(layer->framePlanes()->getFrame(fctIndexedColor, f));
        statistics.sort();
        const TIntArray8 map = statistics.sortedIndices();
        TCombinedOperation step(history, QString());
        TPixelMover mover(*setup.project->layerStack(), &step);
        mover.setRepositionMap(map);
        benchmark::DoNotOptimize(mover.applyMovement(id, 1));
    }
}
BENCHMARK(BM_PaletteWindowSortByPopularityYardstick16x100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace palette_window_bench
