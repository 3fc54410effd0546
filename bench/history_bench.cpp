// Undo steps on a 4096 x 4096 frame against a raw write and read of the same
// bytes, and a 64 x 64 stroke on that frame.

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <random>

#include "model/history/bitmap_operation.h"
#include "model/history/operation_history.h"
#include "model/project/pixel_selection.h"
#include "model/paint/stencil.h"
#include "platform/private_work_folder.h"

namespace {

constexpr int32_t Side = 4096;

// One layer "L" with one colour frame and its backup.
class TBenchDocument : public IUndoDocument
{
public:
    TBenchDocument()
    {
        frame.resize(Side, Side);
        backup.resize(Side, Side);
    }
    TFrame* layerFrame(const QString&, int32_t number, TFrameContainerType plane) override
    {
        return number == 1 && plane == fctIndexedColor ? &frame : nullptr;
    }
    TFrame* backupFrame(TFrameContainerType plane) override { return plane == fctIndexedColor ? &backup : nullptr; }
    TRectangle editableArea() override { return TRectangle::fromValues(Side, Side); }
    TRectangle projectArea() override { return TRectangle::fromValues(Side, Side); }
    void afterPixelRestore(const QString&, int32_t, TPlaneTypeSet, const TRectangle&) override {}
    void ensureSpareFrame() override {}
    TPlaneTypeSet enabledPlanes() override { return {fctIndexedColor}; }
    bool layerPalettesShared() override { return false; }
    void setLayerPalettesShared(bool) override {}
    bool framePalettesShared(const QString&) override { return false; }
    void setFramePalettesShared(const QString&, bool) override {}
    void setColorPalette(const QString&, int32_t, const TRGBTable8&, TFramePaletteStorageMode) override {}
    TPixelSelection& pixelSelection() override { return selection; }
    TStencil& stencil() override { return stencilTable; }
    void enablePixelSelection(bool) override {}
    bool restorePixelSelection() override { return false; }
    void afterSelectionRestore(const TRectangle&) override {}

    TFrame frame;
    TFrame backup;
    TPixelSelection selection;
    TStencil stencilTable;
};

void Fill(TFrame& frame, bool noisy)
{
    std::mt19937 random(5);
    uint8_t* pixels = frame.picture().getPointer(0);
    for (int64_t i = 0; i < int64_t{Side} * Side; ++i)
        pixels[i] = noisy ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i / (Side * 64));
}

struct TBenchSetup
{
    TBenchSetup()
    {
        SetCacheFolderOverride(cache.path());
        history.setDocument(&document);
    }
    ~TBenchSetup()
    {
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }
    QTemporaryDir cache;
    TBenchDocument document;
    TOperationHistory history{nullptr};
};

// Store the whole frame, then undo (which also writes the redo data).
void BM_FrameStepStoreAndUndo(benchmark::State& state)
{
    TBenchSetup setup;
    Fill(setup.document.frame, state.range(0) != 0);
    for (auto _ : state) {
        TBitmapOperation step(&setup.history, QString(), 1, QStringLiteral("L"));
        step.store(TRectangle::fromValues(Side, Side), {fctIndexedColor}, false);
        benchmark::DoNotOptimize(step.undo());
    }
    state.SetBytesProcessed(state.iterations() * int64_t{Side} * Side);
}
BENCHMARK(BM_FrameStepStoreAndUndo)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

// The same bytes written twice and read once, raw, as the step does packed.
void BM_RawWriteAndRead(benchmark::State& state)
{
    TBenchSetup setup;
    Fill(setup.document.frame, state.range(0) != 0);
    const QString name = setup.cache.path() + QStringLiteral("/raw.bin");
    const char* bytes = reinterpret_cast<const char*>(setup.document.frame.picture().getPointer(0));
    const qint64 size = int64_t{Side} * Side;
    std::unique_ptr<char[]> back(new char[static_cast<size_t>(size)]);
    for (auto _ : state) {
        QFile file(name);
        file.open(QIODevice::ReadWrite | QIODevice::Truncate);
        file.write(bytes, size);
        file.write(bytes, size);
        file.seek(0);
        benchmark::DoNotOptimize(file.read(back.get(), size));
        file.close();
        QFile::remove(name);
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_RawWriteAndRead)->Arg(0)->Arg(1)->ArgName("noisy")->Unit(benchmark::kMillisecond);

// A 64 x 64 stroke recorded from the backup planes, then undone. The stroke
// passes its bounds, as the tools do (wholeFrame:0); wholeFrame:1 asks for
// the whole frame instead, so that the search for the change scans it all.
void BM_StrokeStepStoreAndUndo(benchmark::State& state)
{
    TBenchSetup setup;
    Fill(setup.document.frame, true);
    setup.document.backup.assign(setup.document.frame);
    const TRectangle stroke = TRectangle::fromValues(2000, 2000, 64, 64);
    const TRectangle recorded = state.range(0) != 0 ? TRectangle::fromValues(Side, Side) : stroke;
    setup.document.frame.fill(stroke, 3);
    for (auto _ : state) {
        TBitmapOperation step(&setup.history, QString(), 1, QStringLiteral("L"));
        step.store(recorded, {fctIndexedColor}, true);
        benchmark::DoNotOptimize(step.undo());
        setup.document.frame.fill(stroke, 3);
    }
}
BENCHMARK(BM_StrokeStepStoreAndUndo)->Arg(0)->Arg(1)->ArgName("wholeFrame")->Unit(benchmark::kMillisecond);

} // namespace
