// The benchmark program's entry. Every benchmark runs beside its yardstick in
// this one process on one core: started under `taskset -c N` it keeps that
// core; started on more, it pins itself to the core it started on before any
// thread exists. Qt's painting threads then share the core with the code
// measured beside them: unpinned, QPainter hands large fills to its thread
// pool, and on a loaded machine it waits for those threads, which makes it
// look slower than it is.

#include "bench_application.h"

#include <benchmark/benchmark.h>

#include <sched.h>

#include <string>

namespace {

// The core the run stays on, and how it came to be the only one.
std::string PinToOneCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return "unknown (affinity not readable)";
    if (CPU_COUNT(&allowed) == 1) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed))
                return std::to_string(cpu) + " (as started)";
    }
    const int cpu = sched_getcpu();
    if (cpu < 0)
        return "none (current core unknown)";
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof(one), &one) != 0)
        return "none (pinning refused)";
    return std::to_string(cpu) + " (pinned by the program; choose one with taskset -c)";
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::AddCustomContext("cpu", PinToOneCore());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    EndBenchApplication();
    return 0;
}
