// Saving and loading a project file of 16 layers x 100 frames of 320 x 240
// (sprites moving over a dithered field), beside `zip -1` packing the same
// raw pixel bytes and `unzip` unpacking that archive, in the same run. The
// counters give the sizes of the project file and of the archive. A save of
// 256 layers in the same run shows whether saving grows linearly with the
// layer count: its ms_per_layer should stay near the 16-layer save's.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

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

void BM_ProjectLoad16x100(benchmark::State& state)
{
    Fixture& f = Data();
    if (!QFile::exists(f.projectFile()))
        f.manager->save(*f.project, f.projectFile(), true);
    for (auto _ : state) {
        TProject* loaded = f.manager->load(f.projectFile(), false);
        if (loaded == nullptr || loaded->layerStack()->count() != Layers || loaded->getFrameCount() != Frames) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        f.manager->deleteProject(loaded);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectLoad16x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
