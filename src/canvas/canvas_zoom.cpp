/*
 * Converts between zoom bar positions and factors and picks the next position for stepwise
 * zooming.
 */
#include "canvas/canvas_zoom.h"

#include <array>
#include <cmath>

namespace {

constexpr int32_t M = ZoomPositionMiddle;
// 8x, 12x, 16x, 24x, 32x, 48x.
constexpr std::array<int32_t, 6> ZoomStops{M + 7, M + 11, M + 15, M + 23, M + 31, M + 47};

} // namespace

double ZoomFactorOfPosition(int32_t position)
{
    if (position > M)
        return position - M + 1;
    return 1.0 / (M - position + 1);
}

int32_t ZoomPositionOfFactor(double factor)
{
    if (factor == 0)
        factor = 1;
    if (factor >= 1)
        return static_cast<int32_t>(std::trunc(factor + M - 1));
    // Cutting off the fraction picks the next smaller factor on the bar: 0.4 gives 64 - 2.5 =
    // 61.5, so position 61, which is 1/3.
    return static_cast<int32_t>(std::trunc(M + 1 - 1 / factor));
}

int32_t NextZoomInPosition(int32_t position, int32_t delta)
{
    // From 5x a step of 1 still reaches 6x; from 6x on the stops take over and delta no longer
    // counts.
    if (position <= M + 4)
        return position + delta;
    for (int32_t stop : ZoomStops)
        if (stop > position)
            return stop;
    return ZoomPositionMaximum;
}

int32_t PreviousZoomOutPosition(int32_t position, int32_t delta)
{
    if (position < M + 7)
        return position - delta;
    // 8x goes straight to 6x, passing over 7x.
    if (position == M + 7)
        return M + 5;
    for (auto stop = ZoomStops.rbegin(); stop != ZoomStops.rend(); ++stop)
        if (*stop < position)
            return *stop;
    return M + 5;
}

QString ZoomFactorText(double factor)
{
    if (factor >= 1)
        return QString::number(static_cast<int64_t>(std::trunc(factor))) + QLatin1Char('x');
    const double percent = factor * 100;
    if (percent >= 10)
        return QString::number(static_cast<int64_t>(std::trunc(percent))) + QLatin1Char('%');
    return QString::number(percent, 'g', 2) + QLatin1Char('%');
}
