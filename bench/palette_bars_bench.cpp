// A step of the palette window's red bar on a project of eight 1920 x 1080
// layers, both views shown: the palette written into the project, the grid
// and the web text redrawn. Its yardstick is a full redraw of both views,
// which the window leaves to its update pause: twenty steps inside the pause
// make one view update (counted as the work view's paint events).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <cstdint>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "projectio/project_manager.h"
#include "app/floating_palette_setup.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/panels/floating_palette.h"

#include "main_window_fixture.h"

// Named as well: the benchmark files may share one unity translation unit.
namespace palette_bars_bench {
namespace {

constexpr int32_t Layers = 8;
constexpr int32_t Width = 1920;
constexpr int32_t Height = 1080;

// Counts the paint events of a widget and its children.
class TPaintCounter : public QObject
{
public:
    explicit TPaintCounter(QWidget* watched) : FWatched(watched) { qApp->installEventFilter(this); }
    ~TPaintCounter() override { qApp->removeEventFilter(this); }
    int32_t count = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()
            && (object == FWatched || FWatched->isAncestorOf(static_cast<QWidget*>(object))))
            ++count;
        return false;
    }

private:
    QWidget* FWatched;
};

struct TBarFixture : TMainWindowFixture
{
    TBarFixture()
    {
        form->resize(1920, 1080);
        TProject* project = ProjectManager()->createNewProject(Width, Height, 1, false, false);
        if (project == nullptr)
            std::abort();
        for (int32_t l = 1; l < Layers; ++l)
            project->layerStack()->appendLayer(TProjectLayer::ltMultiFrame);
        for (int32_t l = 0; l < Layers; ++l) {
            TFrame& frame = *project->layerStack()->layer(l)->framePlanes()->getFrame(fctIndexedColor, 1);
            for (int32_t y = 0; y < Height; ++y) {
                uint8_t* row = frame.picture().getPointer(y);
                for (int32_t x = 0; x < Width; ++x)
                    row[x] = static_cast<uint8_t>((x / 16 + y / 16 + l * 32) & 255);
            }
        }
        project->backupActiveFrameData();
        form->switchProject(project, true);
        window = InstallFloatingPalette(*form, dialogs);
        window->show();
        window->loadDataFromProject();
        window->areaSwitch()->setCurrentIndex(1);
        window->pages()->setCurrentIndex(TDlgFloatingPalette::pgRGB);
        window->activate();
        settle();
    }
    ~TBarFixture() { delete window; }

    static void settle()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 250)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    // One bar step: the value, the palette written, what changed in the
    // window painted (the views wait for the pause).
    void step()
    {
        QScrollBar* red = window->rgbBar(0);
        red->setValue(red->value() == 255 ? 0 : red->value() + 1);
        QApplication::processEvents();
    }

    TMainFormDialogSlots dialogs;
    TDlgFloatingPalette* window = nullptr;
};

void BM_PaletteBarStep8FullHd(benchmark::State& state)
{
    TBarFixture f;
    for (auto _ : state)
        f.step();
    // Twenty steps five milliseconds apart, inside the window's pause: the
    // views update once after the last.
    TBarFixture::settle();
    TPaintCounter paints(f.form->workView());
    for (int32_t i = 0; i < 20; ++i) {
        f.step();
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    TBarFixture::settle();
    state.counters["viewUpdatesFor20Steps"] = paints.count;
}
BENCHMARK(BM_PaletteBarStep8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PaletteBarYardstickFullRedraw8FullHd(benchmark::State& state)
{
    TBarFixture f;
    for (auto _ : state) {
        f.form->workView()->renderCanvas(-1);
        f.form->previewView()->renderCanvas(-1);
        f.form->workView()->repaint();
        f.form->previewView()->repaint();
    }
}
BENCHMARK(BM_PaletteBarYardstickFullRedraw8FullHd)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace palette_bars_bench
