#pragma once

#include <cstdint>

// The time the calling thread has worked (run on a processor) since it
// began, in nanoseconds: unlike the clock, it does not run on while other
// programs have the processors.
int64_t ThreadWorkTimeNs();
// The time all threads of the program have worked since it began, in
// nanoseconds.
int64_t ProcessWorkTimeNs();
