/*
 * Reads the system's processor-time clocks for thread and process as one nanosecond count, 0 when
 * a clock cannot be read.
 */
#include "platform/thread_time.h"

#include <time.h>

namespace {

int64_t WorkTimeNs(clockid_t clock)
{
    timespec now{};
    if (clock_gettime(clock, &now) != 0)
        return 0;
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

} // namespace

int64_t ThreadWorkTimeNs()
{
    return WorkTimeNs(CLOCK_THREAD_CPUTIME_ID);
}

int64_t ProcessWorkTimeNs()
{
    return WorkTimeNs(CLOCK_PROCESS_CPUTIME_ID);
}
