#include "platform/thread_time.h"

#include <time.h>

int64_t ThreadWorkTimeNs()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0;
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}
