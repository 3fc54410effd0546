#pragma once

#include <cstdint>

// The logical processors this process may run on: those of its processor
// affinity (as `taskset` or a container's processor set leaves it), at least
// 1. Work split over more threads than this only takes turns on the same
// processors.
int32_t UsableProcessorCount();
