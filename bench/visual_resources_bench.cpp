// Start-up cost of the icon strips and the 59 cursors, at the scales a
// screen may ask for (percent): 100 copies the icons, the others resample
// every icon once.

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "ui/common/visual_resources.h"

#include "bench_application.h"

namespace {

void BM_VisualResourcesCreate(benchmark::State& state)
{
    BenchApplication();
    const double scaling = static_cast<double>(state.range(0)) / 100;
    const QString folder = QCoreApplication::applicationDirPath();
    for (auto _ : state) {
        const TDlgVisualResources resources(folder, scaling, false);
        benchmark::DoNotOptimize(resources.iconHandler32x32().imageList().count());
    }
}
BENCHMARK(BM_VisualResourcesCreate)->Arg(100)->Arg(125)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
