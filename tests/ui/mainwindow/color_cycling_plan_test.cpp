#include "ui/mainwindow/color_cycling_plan.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorCyclingPlanTest, FramesAreTheLeastCommonCycleAndBadPeriodsAndHugeCountsAreSafe)
{
    struct TCase
    {
        std::vector<TColorCyclingGradient> gradients;
        int64_t frames;
        int32_t delay;
        bool tooLarge;
    };
    const TCase cases[] = {
        {{{16, 10}, {16, 20}}, 32, 50, false},
        // 1 slot at speed 300 rounds to a period of 0: one frame at least.
        {{{1, 300}}, 3, 3, false},
        // The limit is 10000 frames: one less still makes a project.
        {{{99, 100}, {101, 100}}, 9999, 10, false},
        {{{16, 100}, {125, 20}}, 10000, 0, true},
        {{{97, 89}, {89, 97}, {83, 79}}, 0, 0, true},
        // Speeds whose multiple leaves 32 bits.
        {{{2, 1000003}, {2, 1000033}, {2, 1000037}}, 0, 0, true},
    };
    for (const TCase& c : cases) {
        const TColorCyclingPlan plan = PlanColorCycling(c.gradients);
        EXPECT_EQ(plan.tooLarge, c.tooLarge) << plan.frameCount;
        if (c.frames != 0) {
            EXPECT_EQ(plan.frameCount, c.frames);
        }
        if (!c.tooLarge) {
            EXPECT_EQ(plan.delay, c.delay);
        }
    }
}

} // namespace
