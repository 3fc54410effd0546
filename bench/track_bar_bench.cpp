// The spin boxes' pop-up slider is made when shown and freed when hidden;
// showing and hiding it should cost about what a plain child widget holding
// a slider costs, made, shown, hidden and freed the same way.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <memory>

#include "ui/controls/spin_edit_track_bar.h"

#include "bench_application.h"

namespace {

constexpr int Rounds = 1000;

// A shown window with a spin box on it.
struct TBenchWindow
{
    TBenchWindow()
    {
        BenchApplication();
        window = std::make_unique<QWidget>();
        window->resize(400, 300);
        box = new QSpinBox(window.get());
        box->setRange(0, 100);
        box->setGeometry(20, 20, 60, 22);
        window->show();
    }
    std::unique_ptr<QWidget> window;
    QSpinBox* box = nullptr;
};

void FreeHiddenWidgets()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_TrackBarPopupShowHide(benchmark::State& state)
{
    TBenchWindow bench;
    InitializeTrackBarDecorators();
    TSpinEditTrackBarDecorator* decorator = AttachTrackBarDecorator(bench.box);
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            decorator->showTrackBar();
            decorator->hideTrackBar();
            FreeHiddenWidgets();
        }
    }
    FinalizeTrackBarDecorators();
}
BENCHMARK(BM_TrackBarPopupShowHide)->Unit(benchmark::kMillisecond);

// The yardstick: the same work with a plain child widget and slider.
void BM_PlainChildSliderShowHide(benchmark::State& state)
{
    TBenchWindow bench;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            auto* popup = new QWidget(bench.window.get());
            popup->setGeometry(20, 42, 154, 24);
            auto* slider = new QSlider(Qt::Horizontal, popup);
            slider->setGeometry(2, 2, 150, 20);
            slider->setRange(bench.box->minimum(), bench.box->maximum());
            slider->setValue(bench.box->value());
            popup->show();
            popup->raise();
            popup->hide();
            popup->deleteLater();
            FreeHiddenWidgets();
        }
    }
}
BENCHMARK(BM_PlainChildSliderShowHide)->Unit(benchmark::kMillisecond);

} // namespace
