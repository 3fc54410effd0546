#pragma once

#include <cstdint>
#include <vector>

// A gradient that cycles: its length in slots and its speed (above 0).
struct TColorCyclingGradient
{
    int32_t slotCount = 0;
    int32_t speed = 0;
};

// The animation that shows every cycling gradient back at its start: the
// frame count, the delay of each frame in milliseconds and the least common
// multiple of the speeds that paces the steps.
struct TColorCyclingPlan
{
    int64_t frameCount = 0;
    int32_t delay = 0;
    int64_t speedMultiple = 1;
    // 10000 frames or more are refused.
    bool tooLarge = false;
};

TColorCyclingPlan PlanColorCycling(const std::vector<TColorCyclingGradient>& gradients);
