// The File menu's animation import through the main window beside the bare
// format reader, in the same run: Load Animation of the 300-frame FLC of the
// format benchmarks against the FLC reader into planes sized in the loop, and
// Append Animation of a 100-frame FLC against the frame-insert command plus
// that read.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QTemporaryDir>

#include <memory>

#include "core/current_project.h"
#include "fileformats/animation_file_accessor_flc.h"
#include "model/history/operation_history.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "projectio/project_manager.h"
#include "tools/framework/processing_util.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

#include "main_window_fixture.h"

namespace
{

// Two FLC files, each generated on first use and kept in a temporary folder, feed two pairs of
// benchmarks; a pair sets a window command against a yardstick on the same file. The files are
// fetched before the timed loops start, so generating them is not measured. The benchmarks that
// change a project put things back with the timer paused, either by clearing the project manager
// or by undoing the step and dropping its redo entry, so an iteration starts from the state the
// first one had.
constexpr int32_t Size = 512;

// A sprite moving over a fixed background, as in the format benchmarks.
QString WriteFlc(const QTemporaryDir& dir, const QString& name, int32_t frames)
{
    TFramePlanes planes(false);
    planes.setDimensions({fctIndexedColor}, Size, Size, frames);
    TRGBTable8 table{};
    // Entry 200, for example, becomes red 200, green 100, blue 55.
    for (size_t i = 0; i < 256; ++i)
        table[i] = TRGBTableEntry{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
    planes.setPalette(fctIndexedColor, table);
    for (int32_t f = 1; f <= frames; ++f) {
        TFrame& frame = *planes.getFrame(fctIndexedColor, f);
        // The background is made of blocks of 16 x 16 pixels in colours 0 to 7: at x 40, y 20 the
        // colour is (2 + 1) % 8 = 3.
        for (int32_t y = 0; y < Size; ++y)
            for (int32_t x = 0; x < Size; ++x)
                frame.setPixel(x, y, uint8_t((x / 16 + y / 16) % 8));
        // The rectangle starts one pixel further right and down with each frame. At frame 300 it
        // spans 300 to 400 by 300 to 380, still inside the 512 pixels.
        frame.fillArea(uint8_t(100 + f % 50), f, f, f + 100, f + 80);
    }
    const QString fileName = dir.filePath(name);
    TAnimationFileAccessorFlc flc;
    flc.setFilename(fileName);
    flc.writeAnimation(planes, QString());
    return fileName;
}

const QString& LongFlc()
{
    // The folder is declared before the name because WriteFlc writes into it; as a static it keeps
    // the file on disk until the program ends.
    static QTemporaryDir dir;
    static const QString name = WriteFlc(dir, QStringLiteral("layer.flc"), 300);
    return name;
}

const QString& ShortFlc()
{
    static QTemporaryDir dir;
    static const QString name = WriteFlc(dir, QStringLiteral("append.flc"), 100);
    return name;
}

void BM_FlcLoad300FramesIntoSizedPlanes(benchmark::State& state)
{
    const QString& file = LongFlc();
    TAnimationFileAccessorFlc flc;
    for (auto _ : state) {
        flc.reset();
        flc.setFilename(file);
        // The file information has to be read first, since the planes take their size and frame
        // count from it.
        flc.getFileInfo();
        // Planes made inside the loop put their allocation and release into the measured time.
        TFramePlanes planes(false);
        planes.setDimensions({fctIndexedColor}, flc.getWidth(), flc.getHeight(), flc.numberOfFrames());
        if (!flc.loadAnimation(planes).isEmpty())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(planes.getFrame(fctIndexedColor, 300));
    }
}
BENCHMARK(BM_FlcLoad300FramesIntoSizedPlanes)->Unit(benchmark::kMillisecond);

void BM_LoadAnimationCommand300FramesFlc(benchmark::State& state)
{
    const QString& file = LongFlc();
    TMainWindowFixture fixture;
    for (auto _ : state) {
        if (!fixture.form->LoadAnimation(false, file))
            state.SkipWithError("Load Animation failed");
        state.PauseTiming();
        // The window lets go of the project before the manager clears its projects.
        fixture.form->switchProject(nullptr, true);
        ProjectManager()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAnimationCommand300FramesFlc)->Unit(benchmark::kMillisecond);

// The yardstick of appending: the frame-insert command with its undo step,
// then the read of the file into planes of its size.
void BM_InsertFramesCommandPlusFlcRead100Frames(benchmark::State& state)
{
    const QString& file = ShortFlc();
    TMainWindowFixture fixture;
    TProject* project = ProjectManager()->createNewProject(Size, Size, 1, false, false);
    fixture.form->switchProject(project, false);
    TAnimationFileAccessorFlc flc;
    for (auto _ : state) {
        TProcessingUtil::InsertFramesAfterActive(*project, 100, false);
        flc.reset();
        flc.setFilename(file);
        flc.getFileInfo();
        TFramePlanes planes(false);
        planes.setDimensions({fctIndexedColor}, flc.getWidth(), flc.getHeight(), flc.numberOfFrames());
        if (!flc.loadAnimation(planes).isEmpty())
            state.SkipWithError("load failed");
        state.PauseTiming();
        // Without the undo the project would grow from 101 to 201 frames and beyond; dropping the
        // redo step keeps the history from holding on to it.
        TOperationHistory::of(*project)->undo();
        TOperationHistory::of(*project)->removeRedoOperations();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertFramesCommandPlusFlcRead100Frames)->Unit(benchmark::kMillisecond);

void BM_AppendAnimationCommand100FramesFlc(benchmark::State& state)
{
    const QString& file = ShortFlc();
    TMainWindowFixture fixture;
    // The presenter answers the file dialog at once, so the command runs without waiting for a
    // user. The captured string is a static and outlives the presenter, which the fixture removes
    // when it ends.
    SetFileDialogPresenter([&file](QWidget*, const TFileDialogRequest&) -> std::optional<QString> { return file; });
    TProject* project = ProjectManager()->createNewProject(Size, Size, 1, false, false);
    fixture.form->switchProject(project, false);
    QAction* append = fixture.form->menuAction(QStringLiteral("miAppedAnimationFile"));
    for (auto _ : state) {
        append->trigger();
        // One frame of the new project plus the 100 appended ones.
        if (project->getFrameCount() != 101)
            state.SkipWithError("Append Animation failed");
        state.PauseTiming();
        TOperationHistory::of(*project)->undo();
        TOperationHistory::of(*project)->removeRedoOperations();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendAnimationCommand100FramesFlc)->Unit(benchmark::kMillisecond);

} // namespace
