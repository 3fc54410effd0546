// The time-line strip over 9,999 frames, 1600 x 28 (53 boxes): one paint at
// the first, a middle and the last scroll position, against QPainter
// drawing the same boxes (fill, border, number) into a QImage.

#include <benchmark/benchmark.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdint>
#include <memory>

#include "bench_application.h"
#include "bench_services.h"
#include "model/project/project.h"
#include "model/project/time_line.h"
#include "ui/panels/frame_time_line.h"

namespace time_line_bench {
namespace {

constexpr int32_t FrameCount = 9999;
constexpr int StripWidth = 1600;
constexpr int StripHeight = 28;
constexpr int Boxes = 53;

TProject& ProjectOf9999Frames()
{
    static std::unique_ptr<TProject> project = [] {
        EnsureEventBusAndTexts();
        auto made = std::make_unique<TProject>(true);
        made->setSize(8, 8, FrameCount);
        return made;
    }();
    return *project;
}

void BM_TimeLinePaint(benchmark::State& state)
{
    BenchApplication();
    TProject& project = ProjectOf9999Frames();
    TFrameTimeLine strip;
    strip.resize(StripWidth, StripHeight);
    strip.updateFromProject(&project);
    const auto first = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        // The active frame stays where it is: the view keeps the scroll position.
        project.timeLine()->setDisplayStartPosition(first);
        strip.paintTimeLine();
        benchmark::DoNotOptimize(strip.image().constBits());
    }
}
BENCHMARK(BM_TimeLinePaint)->ArgName("first")->Arg(1)->Arg(4973)->Arg(FrameCount - Boxes + 1)->Unit(benchmark::kMicrosecond);

// The yardstick: the same boxes drawn plainly.
void BM_TimeLineYardstickQPainterBoxes(benchmark::State& state)
{
    BenchApplication();
    QImage image(StripWidth, StripHeight, QImage::Format_RGB32);
    const QFont font(QStringLiteral("Tahoma"), 8, QFont::Bold);
    for (auto _ : state) {
        QPainter painter(&image);
        image.fill(Qt::lightGray);
        painter.setFont(font);
        for (int box = 0; box < Boxes; ++box) {
            const QRect rect(4 + box * 30, 3, 32, 22);
            painter.fillRect(rect.adjusted(2, 2, -2, -2), Qt::lightGray);
            painter.fillRect(rect.left(), rect.top(), rect.width(), 2, Qt::darkGray);
            painter.fillRect(rect.left(), rect.bottom() - 1, rect.width(), 2, Qt::darkGray);
            painter.fillRect(rect.left(), rect.top(), 2, rect.height(), Qt::darkGray);
            painter.fillRect(rect.right() - 1, rect.top(), 2, rect.height(), Qt::darkGray);
            painter.setPen(Qt::black);
            painter.drawText(rect, Qt::AlignCenter, QString::number(9000 + box));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TimeLineYardstickQPainterBoxes)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace time_line_bench
