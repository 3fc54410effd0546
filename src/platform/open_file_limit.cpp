/*
 * Reads both descriptor limits and writes them back with only the soft one changed, which needs no
 * privilege.
 */
#include "platform/open_file_limit.h"

#include <sys/resource.h>

bool RaiseOpenFileLimit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur == limit.rlim_max)
        return true;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}
