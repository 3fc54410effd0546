// Opening the 16 layers x 100 frames project of the project-file benchmarks
// in the main window (`loadFile`, until the views have drawn it) beside
// `TProjectManager::load` of the same file, in the same run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "app/application_services.h"
#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/settings_store.h"
#include "platform/known_folders.h"
#include "projectio/project_manager.h"
#include "ui/common/dialog_presenters.h"
#include "ui/mainwindow/main_form.h"

#include "project_bench_fixture.h"

namespace
{

// The program's services on temporary settings and documents folders, the
// window, and the saved project file.
struct MainWindowFixture
{
    MainWindowFixture()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "main_window_bench";
        static char* argv[] = {name, nullptr};
        // The canvas benchmarks may have made the application already.
        if (QCoreApplication::instance() == nullptr)
            application = std::make_unique<QApplication>(argc, argv);
        TSettingsStore::setRootFolder(dir.filePath(QStringLiteral("config")));
        SetDocumentsFolderOverride(dir.filePath(QStringLiteral("documents")));
        services = std::make_unique<TApplicationServices>(QStringList{QStringLiteral("tessary")});
        SetMessagePresenter([](const QString&, TMsgDlgType, TMsgDlgButtons) { return int32_t{mrNo}; });
        TProject& project = CreateBenchProject(*ProjectManager(), Layers);
        const QString error = ProjectManager()->save(project, projectFile(), true);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "saving the benchmark project failed: %s\n", qPrintable(error));
            std::abort();
        }
        ProjectManager()->deleteProject(&project);
        form = std::make_unique<TMainForm>();
        form->resize(1280, 900);
        form->show();
        form->appOnIdle();
        QApplication::processEvents();
    }

    QString projectFile() const { return dir.filePath(QStringLiteral("bench.tsr")); }

    void closeAll()
    {
        form->switchProject(nullptr, true);
        ProjectManager()->clear();
        QApplication::processEvents();
    }

    // Members end in reverse: the window, the services, the application, the folder.
    QTemporaryDir dir;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<TApplicationServices> services;
    std::unique_ptr<TMainForm> form;
};

// Made on first use; the window, then the services end with the program.
MainWindowFixture& Window()
{
    static MainWindowFixture fixture;
    return fixture;
}

void BM_MainWindowLoadFile16x100(benchmark::State& state)
{
    MainWindowFixture& f = Window();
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
    MainWindowFixture& f = Window();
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
