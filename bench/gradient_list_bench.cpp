// The gradient list of the manager and the picker with 64 gradients of 16
// slots: the first fill (64 entries made and drawn) is the yardstick of the
// rebuild after one gradient was removed, which reuses the entries.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <memory>

#include "base/pixel_types.h"
#include "bench_application.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "ui/dialogs/frame_gradient_list.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace gradient_list_bench {
namespace {

constexpr int32_t GradientCount = 64;

std::unique_ptr<TGradientCollection> SixtyFourGradients()
{
    auto gradients = std::make_unique<TGradientCollection>(fctIndexedColor);
    TRGBTable8 table{};
    for (int32_t i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = TRGBTableEntry{uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    while (gradients->getCount() < GradientCount) {
        TGradient* gradient = gradients->addGradient();
        const auto first = static_cast<uint8_t>((gradients->getCount() * 3) % 240);
        gradient->setRange(first, static_cast<uint8_t>(first + 15));
        gradient->title = QStringLiteral("Gradient %1").arg(gradients->getCount());
    }
    gradients->updateGradients(table);
    gradients->setGradientIndex(0);
    return gradients;
}

TFrameGradientList* PreparedList()
{
    BenchApplication();
    TFrameGradientList* list = TFrameGradientList::getInstance();
    list->resize(380, 400);
    return list;
}

void BM_GradientListFirstFill(benchmark::State& state)
{
    TFrameGradientList* list = PreparedList();
    const auto gradients = SixtyFourGradients();
    for (auto _ : state) {
        state.PauseTiming();
        list->initialize(nullptr); // no entries left to reuse
        state.ResumeTiming();
        list->initialize(gradients.get());
        list->redrawList();
    }
    list->initialize(nullptr);
}
BENCHMARK(BM_GradientListFirstFill)->Unit(benchmark::kMillisecond);

void BM_GradientListRedrawAfterRemoval(benchmark::State& state)
{
    TFrameGradientList* list = PreparedList();
    const auto gradients = SixtyFourGradients();
    list->initialize(gradients.get());
    list->redrawList();
    for (auto _ : state) {
        state.PauseTiming();
        gradients->removeGradient(gradients->getGradient(GradientCount / 2));
        state.ResumeTiming();
        list->redrawList();
        state.PauseTiming();
        TGradient* back = gradients->addGradient();
        back->setRange(10, 25);
        list->redrawList();
        state.ResumeTiming();
    }
    list->initialize(nullptr);
}
BENCHMARK(BM_GradientListRedrawAfterRemoval)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace gradient_list_bench
