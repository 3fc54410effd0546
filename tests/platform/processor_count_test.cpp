/*
 * The test narrows its own processor affinity and checks that UsableProcessorCount follows it,
 * rather than giving the number of processors in the machine.
 */
#include "platform/processor_count.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <vector>

namespace {

// Restores the test process's processor affinity when it ends.
class TAffinityGuard
{
public:
    TAffinityGuard()
    {
        CPU_ZERO(&FSaved);
        sched_getaffinity(0, sizeof(FSaved), &FSaved);
    }
    ~TAffinityGuard() { sched_setaffinity(0, sizeof(FSaved), &FSaved); }
    const cpu_set_t& saved() const { return FSaved; }

private:
    cpu_set_t FSaved;
};

TEST(ProcessorCount, CountsOnlyTheProcessorsOfTheAffinity)
{
    // The guard restores the affinity even when an ASSERT leaves the test early, so later tests
    // run on the full set.
    TAffinityGuard guard;
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &guard.saved()))
            allowed.push_back(cpu);
    ASSERT_FALSE(allowed.empty());
    EXPECT_EQ(UsableProcessorCount(), static_cast<int32_t>(allowed.size()));

    // Tries one processor and then two; on a machine that allows only one, the loop stops after
    // the first round.
    for (size_t count = 1; count <= std::min<size_t>(allowed.size(), 2); ++count) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (size_t i = 0; i < count; ++i)
            CPU_SET(allowed[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof(some), &some), 0);
        EXPECT_EQ(UsableProcessorCount(), static_cast<int32_t>(count));
    }
}

} // namespace
