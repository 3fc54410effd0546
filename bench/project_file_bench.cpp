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

#include "core/text_table.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"

namespace
{

constexpr int32_t Layers = 16;
constexpr int32_t ManyLayers = 256;
constexpr int32_t Frames = 100;
constexpr int32_t Width = 320;
constexpr int32_t Height = 240;

bool Run(const QStringList& arguments)
{
    QProcess process;
    process.start(QStandardPaths::findExecutable(arguments.front()), arguments.mid(1));
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

// An ordered-dither ramp between two colours of the layer, the same in every
// frame of it.
void PaintRamp(TFrame& frame, int32_t layer)
{
    static constexpr uint8_t Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    const auto dark = static_cast<uint8_t>(16 + layer * 8);
    for (int32_t y = 0; y < Height; ++y)
        for (int32_t x = 0; x < Width; ++x) {
            const int32_t level = (x + y + layer * 20) * 16 / (Width + Height);
            frame.setPixel(x, y, static_cast<uint8_t>(dark + (level > Bayer[y & 3][x & 3] ? 1 : 0)));
        }
}

// 6 sprites of 24 x 24 crossing the ramp, each layer on its own path.
void PaintSprites(TFrame& frame, int32_t layer, int32_t frameIndex)
{
    for (int32_t sprite = 0; sprite < 6; ++sprite) {
        const int32_t left = (sprite * 53 + frameIndex * (2 + sprite) + layer * 11) % (Width - 24);
        const int32_t top = (sprite * 37 + frameIndex * (1 + sprite % 3) + layer * 7) % (Height - 24);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if ((x - 12) * (x - 12) + (y - 12) * (y - 12) < 140)
                    frame.setPixel(left + x, top + y, static_cast<uint8_t>(200 + sprite * 4 + (x + y) % 4));
    }
}

struct Fixture
{
    explicit Fixture(int32_t layers) : layers(layers)
    {
        manager = std::make_unique<TProjectManager>();
        project = manager->createNewProject(Width, Height, Frames, false, false);
        if (project == nullptr)
            std::abort();
        for (int32_t i = 1; i < layers; ++i)
            project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        TFrame ramp;
        if (!ramp.resize(Width, Height))
            std::abort();
        for (int32_t layer = 0; layer < layers; ++layer) {
            PaintRamp(ramp, layer);
            TFramePlanes& planes = *project->layerStack()->layer(layer)->framePlanes();
            for (int32_t f = 1; f <= Frames; ++f) {
                TFrame& frame = *planes.getFrame(fctIndexedColor, f);
                if (!frame.assign(ramp))
                    std::abort();
                PaintSprites(frame, layer, f);
            }
        }
        project->backupActiveFrameData();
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

void InitializeTexts()
{
    static const bool initialized = [] {
        InitializeTextResources(QStringLiteral("/nonexistent-language-folder/"));
        return true;
    }();
    (void)initialized;
}

Fixture& Data()
{
    InitializeTexts();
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
    InitializeTexts();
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
