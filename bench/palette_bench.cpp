// Palette commands on 8 frames of 1920 x 1080 and the palette grid:
// - the pixel mover against a lookup loop, a copy and the undo record of the
//   same area per frame, the least any recorded rewrite does;
// - compacting unused colours against the remap command on the same frames;
// - a 512 x 512 grid with every marker against QPainter filling its 256 cells.

#include <benchmark/benchmark.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench_services.h"
#include "model/commands/color_remover.h"
#include "model/commands/pixel_mover.h"
#include "model/commands/project_color_operations.h"
#include "model/history/bitmap_operation.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/image/frame_planes.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "platform/private_work_folder.h"
#include "ui/controls/palette_edit_display.h"

namespace {

// Measures palette commands and the drawing of the palette grid, each beside another way of doing
// comparable work. TPaletteBenchProject fills eight frames with repeatable runs of pixels and
// keeps copies, from which restore() resets the project between iterations where a command would
// otherwise find its work already done. The two mover benchmarks go without restore, because
// shifting each index by one changes every pixel again each time. The grid benchmarks need no
// project and share only GridColors.
constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;
constexpr int32_t Frames = 8;

// One layer of 8 frames: runs of the even indexes (the odd ones unused), a
// palette of distinct colours.
struct TPaletteBenchProject
{
    TPaletteBenchProject()
    {
        EnsureEventBusAndTexts();
        // The cache folder and the history factory are set before the project is created, and the
        // destructor takes them down only after the project is gone.
        SetCacheFolderOverride(cache.path());
        TOperationHistory::installProjectHistoryFactory();
        project = std::make_unique<TProject>();
        project->setSize(Width, Height, Frames);
        TRGBTable8 table;
        // Green wraps at 256, so index 100 gets 300 - 256 = 44, but red equals the index and keeps
        // the 256 colours distinct.
        for (int i = 0; i < 256; ++i)
            table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3),
                                              static_cast<uint8_t>(255 - i), 0};
        // The fixed seed gives the same pixels on every run, which keeps results comparable. One
        // generator serves all frames in turn, so the frames differ from each other.
        std::mt19937 random(7);
        TProjectLayer& layer = *project->layerStack()->activeLayer();
        layer.setTransparentColor(0);
        for (int32_t f = 1; f <= Frames; ++f) {
            TFrame& frame = *layer.framePlanes()->getFrame(fctIndexedColor, f);
            frame.setPalette(table, fpsOverrideBackup);
            uint8_t* pixels = frame.picture().getPointer(0);
            // Treats the picture as one flat array, so runs of 1 to 40 pixels may continue into
            // the next row. The inner loop checks the end too, which cuts the last run short
            // instead of writing past the picture.
            for (int64_t i = 0; i < int64_t{Width} * Height;) {
                const int64_t run = 1 + static_cast<int64_t>(random() % 40);
                const auto color = static_cast<uint8_t>((random() % 128) * 2);
                for (int64_t k = 0; k < run && i < int64_t{Width} * Height; ++k, ++i)
                    pixels[i] = color;
            }
            // Copied once palette and pixels are complete, because restore() brings back exactly
            // this state.
            saved.push_back(std::make_unique<TFrame>(frame));
        }
        project->backupActiveFrameData();
    }
    ~TPaletteBenchProject()
    {
        // The project goes first, while its history factory and work folder still exist; only then
        // are the folder removed and the override cleared.
        project.reset();
        SetProjectHistoryFactory(nullptr);
        RemovePrivateWorkFolder();
        SetCacheFolderOverride(QString());
    }

    TFrame& frame(int32_t number) const
    {
        return *project->layerStack()->activeLayer()->framePlanes()->getFrame(fctIndexedColor, number);
    }
    // Frames, tables and transparent colour as made; the history emptied.
    void restore()
    {
        // Frame numbers start at 1 and the saved copies at 0, hence f - 1.
        for (int32_t f = 1; f <= Frames; ++f)
            frame(f).assign(*saved[static_cast<size_t>(f - 1)]);
        project->layerStack()->activeLayer()->setTransparentColor(0);
        TOperationHistory::of(*project)->clear();
    }

    // Declared first and so destroyed last, which keeps the folder on disk until the other members
    // are gone.
    QTemporaryDir cache;
    std::unique_ptr<TProject> project;
    std::vector<std::unique_ptr<TFrame>> saved;
};

// Every index moves one place up (255 to 0), so every pixel changes.
TIntArray8 RotationMap()
{
    TIntArray8 map;
    // Entry j holds the old index that ends up at j: map[6] is 5, so pixels of index 5 become 6,
    // and map[0] is 255. The yardstick's lookup makes the same shift from the other side, with
    // lookup[5] as 6.
    for (int j = 0; j < 256; ++j)
        map[static_cast<size_t>(j)] = (j + 255) % 256;
    return map;
}

void BM_PixelMover8FullHd(benchmark::State& state)
{
    TPaletteBenchProject setup;
    TOperationHistory* history = TOperationHistory::of(*setup.project);
    const QString id = setup.project->layerStack()->activeLayer()->id();
    for (auto _ : state) {
        // A new step for each iteration, destroyed at its end, so undo records do not pile up from
        // one iteration to the next. It is declared before the mover that holds its address and
        // therefore outlives it.
        TCombinedOperation step(history, QString());
        TPixelMover mover(*setup.project->layerStack(), &step);
        mover.setRepositionMap(RotationMap());
        benchmark::DoNotOptimize(mover.applyMovement(id, 1));
    }
    // One byte per pixel: 8 x 1920 x 1080 makes 16,588,800 bytes for each iteration.
    state.SetBytesProcessed(state.iterations() * int64_t{Frames} * Width * Height);
}
BENCHMARK(BM_PixelMover8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixelMoverYardstick8FullHd(benchmark::State& state)
{
    TPaletteBenchProject setup;
    TOperationHistory* history = TOperationHistory::of(*setup.project);
    const QString id = setup.project->layerStack()->activeLayer()->id();
    TByteArray8 lookup;
    for (int i = 0; i < 256; ++i)
        lookup[static_cast<size_t>(i)] = static_cast<uint8_t>((i + 1) % 256);
    // The new pixels are gathered here first, so the frame still holds the old ones when the undo
    // record is stored. The buffer is allocated once, outside the timing.
    std::vector<uint8_t> work(static_cast<size_t>(Width) * Height);
    const TRectangle area = TRectangle::fromValues(Width, Height);
    for (auto _ : state) {
        TCombinedOperation step(history, QString());
        for (int32_t f = 1; f <= Frames; ++f) {
            uint8_t* pixels = setup.frame(f).picture().getPointer(0);
            for (size_t i = 0; i < work.size(); ++i)
                work[i] = lookup[pixels[i]];
            // The record has to be stored before the memcpy below; afterwards it would capture the
            // new pixels and undo could not bring back the old ones.
            auto record = std::make_unique<TBitmapOperation>(history, QString(), f, id);
            benchmark::DoNotOptimize(record->store(area, {fctIndexedColor}, false));
            step.addOperation(std::move(record));
            std::memcpy(pixels, work.data(), work.size());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t{Frames} * Width * Height);
}
BENCHMARK(BM_PixelMoverYardstick8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColorRemoverCompact8FullHd(benchmark::State& state)
{
    TPaletteBenchProject setup;
    for (auto _ : state) {
        benchmark::DoNotOptimize(TColorRemover(*setup.project).removeColors(crmCompact, crdUnused));
        // Compacting changes the frames, so without restore() the next iteration would find no
        // unused colours to remove. The reset is kept out of the measured time.
        state.PauseTiming();
        setup.restore();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ColorRemoverCompact8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frames take the compacted palette with their own as backup, and the
// remap command moves their pixels onto it: the same result by nearest colours.
void BM_RemapColorsCommand8FullHd(benchmark::State& state)
{
    TPaletteBenchProject setup;
    std::vector<const TFrame*> frames;
    for (int32_t f = 1; f <= Frames; ++f)
        frames.push_back(&setup.frame(f));
    TBoolArray8 kept{};
    kept[0] = true;
    // Calculated from the frames as made, before prepare() gives them the compacted palette.
    const TRGBTable8 compacted =
        TColorRemover::calculateRemovalPalette(frames, crmCompact, crdUnused, kept, -1).palette;
    const auto prepare = [&] {
        // Restoring comes first, so that the palette kept as backup is the original one and not
        // the compacted one from the previous round.
        setup.restore();
        for (int32_t f = 1; f <= Frames; ++f)
            setup.frame(f).setPalette(compacted, fpsBackupCurrent);
    };
    // Needed before the first iteration as well, since the loop prepares the frames only after
    // each remap.
    prepare();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            TProjectColorOperations::remapColors(*setup.project, 1, Frames, flsAll, nullptr, false));
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RemapColorsCommand8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

TRGBTable8 GridColors()
{
    TRGBTable8 table;
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i * 5),
                                          static_cast<uint8_t>(i * 11), 0};
    return table;
}

void BM_PaletteGridRender512(benchmark::State& state)
{
    TPaletteEditDisplay grid;
    TStencil stencil;
    grid.setPaletteColors(GridColors());
    grid.resize(512, 512);
    TBoolArray8 flags{};
    TBoolArray8 marks{};
    // Spreads three markers over the cells in turn: index 0 is selected, 1 marked, 2 in the
    // stencil, 3 selected again. The last round uses 252, 253 and 254, so 255 stays plain. The
    // transparent index 17 set below also lies in the stencil.
    for (int i = 0; i < 254; i += 3) {
        flags[static_cast<size_t>(i)] = true;
        marks[static_cast<size_t>(i + 1)] = true;
        stencil.setStencil(static_cast<uint8_t>(i + 2));
    }
    grid.setBooleanSelection(flags);
    grid.setMarks(marks);
    grid.setStencil(&stencil);
    grid.setTransparentColor(17);
    grid.setRenderOptions({roMarks, roSelection, roStencil, roTransparentColor, roSingleColor});
    for (auto _ : state) {
        grid.render();
        benchmark::DoNotOptimize(grid.bitmap().constBits());
    }
}
BENCHMARK(BM_PaletteGridRender512)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Fills the cells only and draws no markers, so it does less than the grid it is compared with.
void BM_PaletteGridYardstickQPainter512(benchmark::State& state)
{
    QImage image(512, 512, QImage::Format_RGB32);
    const TRGBTable8 table = GridColors();
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < 256; ++i) {
            const TRGBTableEntry& entry = table[static_cast<size_t>(i)];
            // Sixteen cells of 32 pixels to a row: index 37 falls in column 5 of row 2, at (160,
            // 64).
            painter.fillRect((i % 16) * 32, (i / 16) * 32, 32, 32, QColor(entry.red, entry.green, entry.blue));
        }
        // Ends painting before the image's pixels are accessed below.
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaletteGridYardstickQPainter512)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
