// Deflate64 decoder on raw streams: ends with a result or an error text, never
// writes past its limit.

#include <vector>

#include "fuzz_support.h"
#include "projectio/deflate64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzStartUp();
    // The first byte picks the output limit, so that limits are hit too.
    if (size < 1)
        return 0;
    const uint64_t limit = uint64_t{data[0]} << 12;
    uint64_t total = 0;
    const QString error = InflateDeflate64(data + 1, size - 1, limit, [&](const uint8_t*, size_t length) {
        total += length;
        return true;
    });
    FUZZ_CHECK(total <= limit);
    (void)error;
    return 0;
}
