// Deleting 50 of 100 frames of 10 layers of 512 x 512 and undoing it, against
// a raw write and read of the same pixel bytes.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "model/history/frame_delete_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"

namespace {

// Times deleting the even-numbered frames of a project and undoing it, beside a plain file taking
// the same pixel bytes. Both benchmarks use one setup with a fixed seed, so for the same argument
// they work on equal pixels. Each iteration ends with the undo, so that the next one can delete
// the same frame numbers again. The setup redirects the cache folder before it makes the project,
// and takes this back only after the project is gone.
constexpr int32_t Side = 512;
constexpr int32_t Layers = 10;
constexpr int32_t Frames = 100;

struct TFrameDeleteSetup
{
    // Sprite-like content: runs of 16 to 400 pixels of one colour; or short
    // runs of 1 to 24 (dithered, noisy art), the hard case for packing.
    explicit TFrameDeleteSetup(bool shortRuns)
    {
        SetCacheFolderOverride(cache.path());
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        project->setSize(Side, Side, Frames);
        TProjectLayerStack& stack = *project->layerStack();
        // Tops up to ten layers, counting those a new project already has.
        while (stack.count() < Layers)
            stack.appendLayer(TProjectLayer::ltMultiFrame);
        std::mt19937 random(3);
        // Run length is shortest plus a remainder below spread: 16 + 0..384 or 1 + 0..23.
        const int64_t shortest = shortRuns ? 1 : 16;
        const int64_t spread = shortRuns ? 24 : 385;
        for (TProjectLayer* layer : stack.layers())
            for (int32_t f = 1; f <= Frames; ++f) {
                // The pointer to the first row is used for all 262,144 pixels, so the rows must
                // lie together without padding. Runs may cross row ends.
                uint8_t* pixels = layer->framePlanes()->getFrame(fctIndexedColor, f)->picture().getPointer(0);
                for (int64_t i = 0; i < int64_t{Side} * Side;) {
                    const int64_t run = shortest + static_cast<int64_t>(random() % spread);
                    const auto color = static_cast<uint8_t>(random());
                    // The inner loop also advances i, and its second condition cuts the last run
                    // at the plane's end.
                    for (int64_t k = 0; k < run && i < int64_t{Side} * Side; ++k, ++i)
                        pixels[i] = color;
                }
            }
        for (int32_t f = 2; f <= Frames; f += 2)
            framesToDelete.push_back(f);
    }
    ~TFrameDeleteSetup()
    {
        // The project goes first, while its factory and work folder still exist.
        project.reset();
        SetProjectHistoryFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    // Declared first and so destroyed last, after the project.
    QTemporaryDir cache;
    std::unique_ptr<TProject> project;
    TIntegerArray framesToDelete;
};

int64_t DeletedBytes()
{
    // 10 x 50 x 512 x 512 = 131,072,000 bytes, counted once although they are both stored and
    // brought back.
    return int64_t{Layers} * (Frames / 2) * Side * Side;
}

void BM_DeleteHalfTheFramesAndUndo(benchmark::State& state)
{
    TFrameDeleteSetup setup(state.range(0) != 0);
    TOperationHistory* history = TOperationHistory::of(*setup.project);
    for (auto _ : state) {
        TFrameDeleteOperation step(history);
        if (!step.execute(setup.framesToDelete).isEmpty())
            state.SkipWithError("deletion refused");
        benchmark::DoNotOptimize(step.undo());
    }
    state.SetBytesProcessed(state.iterations() * DeletedBytes());
}
// Real time also counts waiting for the disk, which CPU time leaves out.
BENCHMARK(BM_DeleteHalfTheFramesAndUndo)->Arg(0)->Arg(1)->ArgName("shortRuns")->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames' bytes written to a file and read back, unpacked.
void BM_RawWriteAndReadOfTheDeletedFrames(benchmark::State& state)
{
    TFrameDeleteSetup setup(state.range(0) != 0);
    const QString name = setup.cache.path() + QStringLiteral("/raw.bin");
    std::unique_ptr<uint8_t[]> back(new uint8_t[static_cast<size_t>(Side) * Side]);
    for (auto _ : state) {
        QFile file(name);
        file.open(QIODevice::ReadWrite | QIODevice::Truncate);
        for (const TProjectLayer* layer : setup.project->layerStack()->layers())
            for (int32_t f : setup.framesToDelete)
                file.write(reinterpret_cast<const char*>(
                               layer->framePlanes()->getFrame(fctIndexedColor, f)->picture().getPointer(0)),
                           int64_t{Side} * Side);
        // Hands the buffered bytes to the system without forcing them to disk, so the reads may
        // come from its cache.
        file.flush();
        file.seek(0);
        for (int32_t i = 0; i < Layers * Frames / 2; ++i)
            benchmark::DoNotOptimize(file.read(reinterpret_cast<char*>(back.get()), int64_t{Side} * Side));
        file.close();
        QFile::remove(name);
    }
    state.SetBytesProcessed(state.iterations() * DeletedBytes());
}
BENCHMARK(BM_RawWriteAndReadOfTheDeletedFrames)->Arg(0)->Arg(1)->ArgName("shortRuns")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
