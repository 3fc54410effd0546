#include "ui/mainwindow/color_cycling_plan.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <numeric>

namespace {

// Halves go to the even neighbour.
int64_t RoundHalfEven(double value)
{
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double rounded = std::nearbyint(value);
    std::fesetround(previous);
    return static_cast<int64_t>(rounded);
}

// Frames from here on are refused.
constexpr int64_t ColorCyclingFrameLimit = 10000;

} // namespace

TColorCyclingPlan PlanColorCycling(const std::vector<TColorCyclingGradient>& gradients)
{
    TColorCyclingPlan plan;
    // Both grow by least common multiples; past the limit the count is only
    // reported as too large.
    constexpr int64_t Saturated = int64_t{1} << 40;
    int64_t periods = 1;
    int64_t speeds = 1;
    for (const TColorCyclingGradient& gradient : gradients) {
        // A period rounding to 0 would stop the multiples; it is one frame at least.
        const int64_t period = std::max<int64_t>(1, RoundHalfEven(gradient.slotCount * 100.0 / gradient.speed));
        periods = std::min(std::lcm(periods, period), Saturated);
        speeds = std::min(std::lcm(speeds, int64_t{gradient.speed}), Saturated);
    }
    plan.speedMultiple = speeds;
    plan.frameCount = RoundHalfEven(static_cast<double>(periods) * static_cast<double>(speeds) / 100.0);
    plan.tooLarge = plan.frameCount >= ColorCyclingFrameLimit;
    plan.delay = static_cast<int32_t>(1000 / speeds);
    return plan;
}
