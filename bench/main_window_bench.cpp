// Opening the 16 layers x 100 frames project of the project-file benchmarks
// in the main window (`loadFile`, until the views have drawn it) beside
// `TProjectManager::load` of the same file, in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "projectio/project_manager.h"
#include "ui/mainwindow/main_form.h"

#include "main_window_fixture.h"
#include "project_bench_fixture.h"

namespace
{

// The main window and the saved project file.
struct TLoadFixture : TMainWindowFixture
{
    TLoadFixture()
    {
        TProject& project = CreateBenchProject(*ProjectManager(), Layers);
        const QString error = ProjectManager()->save(project, projectFile(), true);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "saving the benchmark project failed: %s\n", qPrintable(error));
            std::abort();
        }
        ProjectManager()->deleteProject(&project);
    }

    QString projectFile() const { return dir.filePath(QStringLiteral("bench.tsr")); }

    void closeAll()
    {
        form->switchProject(nullptr, true);
        ProjectManager()->clear();
        QApplication::processEvents();
    }
};

void BM_MainWindowLoadFile16x100(benchmark::State& state)
{
    TLoadFixture f;
    for (auto _ : state) {
        if (!f.form->loadFile(f.projectFile()) || CurrentProject == nullptr) {
            state.SkipWithError("loadFile failed");
            break;
        }
        // Drawn: the views paint the project before the loop goes idle.
        f.form->workView()->repaint();
        f.form->previewView()->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        f.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowLoadFile16x100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_MainWindowLoadFile16x100ManagerBaseline(benchmark::State& state)
{
    TLoadFixture f;
    for (auto _ : state) {
        TProject* loaded = ProjectManager()->load(f.projectFile(), true);
        if (loaded == nullptr) {
            state.SkipWithError("load failed");
            break;
        }
        state.PauseTiming();
        f.closeAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowLoadFile16x100ManagerBaseline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace
