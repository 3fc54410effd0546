// Saving and loading a project file of 16 layers x 100 frames of 320 x 240
// (sprites moving over a dithered field), beside `zip -1` packing the same
// raw pixel bytes and `unzip` unpacking that archive, in the same run. The
// counters give the sizes of the project file and of the archive. A save of
// 256 layers in the same run shows whether saving grows linearly with the
// layer count: its ms_per_layer should stay near the 16-layer save's.
//
// A load is measured against the save of the same project (16 and 64
// layers): it writes every frame once, as the save reads it once. The load
// of 256 layers shows whether loading grows linearly with the layer count.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/memory.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"

#include "bench_services.h"
#include "project_bench_fixture.h"

namespace
{

bool Run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(arguments.front()), arguments.mid(1));
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// Same layer count and the same pixels in every frame of every layer.
bool SameFrames(TProject& saved, TProject& loaded)
{
    TProjectLayerStack& a = *saved.layerStack();
    TProjectLayerStack& b = *loaded.layerStack();
    if (a.count() != b.count())
        return false;
    for (int32_t layer = 0; layer < a.count(); ++layer) {
        const TFramePlanes& x = *a.layer(layer)->framePlanes();
        const TFramePlanes& y = *b.layer(layer)->framePlanes();
        for (int32_t f = 1; f <= Frames; ++f)
            if (!x.getFrame(fctIndexedColor, f)->equals(*y.getFrame(fctIndexedColor, f)))
                return false;
    }
    return true;
}

struct Fixture
{
    explicit Fixture(int32_t layers) : layers(layers)
    {
        manager = std::make_unique<TProjectManager>();
        project = &CreateBenchProject(*manager, layers);
    }

    QString projectFile() const { return dir.filePath(QStringLiteral("bench.tsr")); }
    QString archive() const { return dir.filePath(QStringLiteral("raw.zip")); }

    // The `zip` command that packs the raw pixel bytes of every layer, one
    // file per layer (written on first use).
    const QStringList& rawZipArguments()
    {
        if (!FRawZipArguments.isEmpty())
            return FRawZipArguments;
        const QString rawFolder = dir.filePath(QStringLiteral("raw"));
        QDir().mkpath(rawFolder);
        FRawZipArguments = {QStringLiteral("zip"), QStringLiteral("-1"), QStringLiteral("-q"), QStringLiteral("-j"),
                            archive()};
        for (int32_t layer = 0; layer < layers; ++layer) {
            QByteArray raw;
            raw.reserve(qsizetype(Width) * Height * Frames);
            const TFramePlanes& planes = *project->layerStack()->layer(layer)->framePlanes();
            for (int32_t f = 1; f <= Frames; ++f) {
                const TFrame& frame = *planes.getFrame(fctIndexedColor, f);
                const qsizetype offset = raw.size();
                raw.resize(offset + qsizetype(Width) * Height);
                for (int32_t y = 0; y < Height; ++y)
                    frame.getPixels(0, y, reinterpret_cast<uint8_t*>(raw.data() + offset + qsizetype(y) * Width), Width);
            }
            const QString name = QDir(rawFolder).filePath(QStringLiteral("layer-%1.raw").arg(layer));
            QFile file(name);
            if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
                std::abort();
            FRawZipArguments << name;
        }
        return FRawZipArguments;
    }

    const int32_t layers;
    QTemporaryDir dir;
    std::unique_ptr<TProjectManager> manager;
    TProject* project = nullptr;

private:
    QStringList FRawZipArguments;
};

Fixture& Data()
{
    EnsureEventBusAndTexts();
    static Fixture fixture(Layers);
    return fixture;
}

constexpr int32_t MidLayers = 64;

Fixture& MidData()
{
    EnsureEventBusAndTexts();
    static Fixture fixture(MidLayers);
    return fixture;
}

void SaveProject(benchmark::State& state, Fixture& f)
{
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state) {
        const QString error = f.manager->save(*f.project, f.projectFile(), true);
        if (!error.isEmpty())
            state.SkipWithError(error.toStdString().c_str());
    }
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    state.counters["file_MB"] = double(QFileInfo(f.projectFile()).size()) / 1e6;
    state.counters["ms_per_layer"] = milliseconds / double(state.iterations()) / f.layers;
}

void BM_ProjectSave16x100(benchmark::State& state)
{
    SaveProject(state, Data());
}
BENCHMARK(BM_ProjectSave16x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Its 2 GB of frames are freed when it ends.
void BM_ProjectSave256x100(benchmark::State& state)
{
    EnsureEventBusAndTexts();
    Fixture fixture(ManyLayers);
    SaveProject(state, fixture);
}
BENCHMARK(BM_ProjectSave256x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ProjectSave16x100ZipBaseline(benchmark::State& state)
{
    Fixture& f = Data();
    for (auto _ : state) {
        QFile::remove(f.archive());
        if (!Run(f.rawZipArguments()))
            state.SkipWithError("zip failed");
    }
    state.counters["file_MB"] = double(QFileInfo(f.archive()).size()) / 1e6;
    state.counters["raw_MB"] = double(Layers) * Frames * Width * Height / 1e6;
}
BENCHMARK(BM_ProjectSave16x100ZipBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Loads the fixture's file, checking once that the loaded frames are the
// saved ones.
void LoadProject(benchmark::State& state, Fixture& f)
{
    if (!QFile::exists(f.projectFile()))
        f.manager->save(*f.project, f.projectFile(), true);
    bool checked = false;
    for (auto _ : state) {
        TProject* loaded = f.manager->load(f.projectFile(), false);
        if (loaded == nullptr || loaded->layerStack()->count() != f.layers || loaded->getFrameCount() != Frames) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        const bool same = checked || SameFrames(*f.project, *loaded);
        checked = true;
        f.manager->deleteProject(loaded);
        state.ResumeTiming();
        if (!same) {
            state.SkipWithError("the loaded frames differ from the saved ones");
            break;
        }
    }
}

void BM_ProjectLoad16x100(benchmark::State& state)
{
    LoadProject(state, Data());
}
BENCHMARK(BM_ProjectLoad16x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProjectSave64x100(benchmark::State& state)
{
    SaveProject(state, MidData());
}
BENCHMARK(BM_ProjectSave64x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_ProjectLoad64x100(benchmark::State& state)
{
    LoadProject(state, MidData());
}
BENCHMARK(BM_ProjectLoad64x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// 2 GB of frames saved (untimed) and loaded once, the first time or after an
// untimed load; both are freed when it ends.
void LoadManyLayers(benchmark::State& state, bool again)
{
    EnsureEventBusAndTexts();
    Fixture fixture(ManyLayers);
    if (!fixture.manager->save(*fixture.project, fixture.projectFile(), true).isEmpty()) {
        state.SkipWithError("save failed");
        return;
    }
    if (TProject* first = again ? fixture.manager->load(fixture.projectFile(), false) : nullptr)
        fixture.manager->deleteProject(first);
    LoadProject(state, fixture);
}

void BM_ProjectLoad256x100(benchmark::State& state)
{
    LoadManyLayers(state, false);
}
BENCHMARK(BM_ProjectLoad256x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same load a second time: the frames of the first went back to the
// system, which hands the same memory out again, so that its first touch
// costs no more per megabyte than in the smaller loads beside it.
void BM_ProjectLoad256x100Again(benchmark::State& state)
{
    LoadManyLayers(state, true);
}
BENCHMARK(BM_ProjectLoad256x100Again)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The least such a load can do, beside it: take the same 2 GB for frames
// (with the saved project alive, as the load has it) and write each frame
// once. Where a first touch of fresh memory is dear, this floor, not the
// reading, sets the 256-layer load's time.
void BM_ProjectLoad256x100MemoryBaseline(benchmark::State& state)
{
    EnsureEventBusAndTexts();
    Fixture fixture(ManyLayers);
    const int64_t frameBytes = int64_t{Width} * Height;
    for (auto _ : state) {
        std::vector<std::unique_ptr<TMemory>> frames;
        frames.reserve(size_t{ManyLayers} * Frames);
        for (int32_t i = 0; i < ManyLayers * Frames; ++i) {
            auto& frame = frames.emplace_back(std::make_unique<TMemory>());
            if (!frame->ResizeZeroed(frameBytes)) {
                state.SkipWithError("out of memory");
                return;
            }
            std::memset(frame->getPointer(), i & 0xFF, size_t(frameBytes));
        }
        benchmark::DoNotOptimize(frames.back()->getPointer());
        state.PauseTiming();
        frames.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectLoad256x100MemoryBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ProjectLoad16x100UnzipBaseline(benchmark::State& state)
{
    Fixture& f = Data();
    if (!QFile::exists(f.archive()))
        Run(f.rawZipArguments());
    const QString out = f.dir.filePath(QStringLiteral("unzipped"));
    for (auto _ : state) {
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
        if (!Run({QStringLiteral("unzip"), QStringLiteral("-q"), QStringLiteral("-o"), f.archive(),
                  QStringLiteral("-d"), out}))
            state.SkipWithError("unzip failed");
    }
}
BENCHMARK(BM_ProjectLoad16x100UnzipBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
