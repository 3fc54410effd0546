// The tablet back-end sees every tablet event through an application-wide
// event filter; following proximity, position, canvas, pressure and buttons
// for 100,000 pen moves should cost little more than a filter that only
// reads the pressure of the same events.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>

#include <memory>

#include "platform/gui/drawing_tablet.h"

#include "bench_application.h"

namespace {

constexpr int Moves = 100000;

// Freed before the application ends, which must not outlive it.
QPointingDevice& Stylus()
{
    static QPointingDevice* device = [] {
        auto* made = new QPointingDevice(QStringLiteral("bench pen"), 7, QInputDevice::DeviceType::Stylus,
                                         QPointingDevice::PointerType::Pen, QInputDevice::Capability::Pressure, 1, 3);
        AtBenchmarksEnd([made] { delete made; });
        return made;
    }();
    return *device;
}

// The yardstick: an application filter that reads each tablet event's pressure.
class TPressureOnlyFilter : public QObject
{
public:
    double pressure = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::TabletMove)
            pressure = static_cast<QTabletEvent*>(event)->pressure();
        return QObject::eventFilter(watched, event);
    }
};

// Sends the pen moves over the widget, each one pixel on with a new pressure.
void SendMoves(QWidget& receiver)
{
    for (int i = 0; i < Moves; ++i) {
        const QPointF at(i % 400, (i / 400) % 300);
        QTabletEvent move(QEvent::TabletMove, &Stylus(), at, at, (i % 1000) / 1000.0, 0, 0, 0, 0, 0, Qt::NoModifier,
                          Qt::NoButton, Qt::LeftButton);
        move.accept();
        QCoreApplication::sendEvent(&receiver, &move);
    }
}

void BM_TabletMovesBackEnd(benchmark::State& state)
{
    BenchApplication();
    QWidget canvas;
    canvas.resize(400, 300);
    TQtDrawingTablet tablet;
    tablet.setCanvas(&canvas);
    double pressureSum = 0;
    int moves = 0;
    tablet.FOnPressureChange = [&](double pressure) { pressureSum += pressure; };
    tablet.FOnMove = [&](int32_t, int32_t, double, uint8_t) { ++moves; };
    for (auto _ : state)
        SendMoves(canvas);
    benchmark::DoNotOptimize(pressureSum);
    benchmark::DoNotOptimize(moves);
}
BENCHMARK(BM_TabletMovesBackEnd)->Unit(benchmark::kMillisecond);

void BM_TabletMovesPressureOnly(benchmark::State& state)
{
    BenchApplication();
    QWidget canvas;
    canvas.resize(400, 300);
    TPressureOnlyFilter filter;
    QCoreApplication::instance()->installEventFilter(&filter);
    for (auto _ : state)
        SendMoves(canvas);
    QCoreApplication::instance()->removeEventFilter(&filter);
    benchmark::DoNotOptimize(filter.pressure);
}
BENCHMARK(BM_TabletMovesPressureOnly)->Unit(benchmark::kMillisecond);

} // namespace
