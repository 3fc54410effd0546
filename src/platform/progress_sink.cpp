#include "platform/progress_sink.h"

#include <utility>

namespace {

TProgressSink& Sink()
{
    static TProgressSink sink;
    return sink;
}

} // namespace

void SetProgressSink(TProgressSink sink)
{
    Sink() = std::move(sink);
}

bool HasProgressSink()
{
    return static_cast<bool>(Sink());
}

int32_t SendProgress(int32_t jobId, int32_t percent)
{
    // Copied, so that a sink that replaces itself while running stays alive.
    const TProgressSink sink = Sink();
    return sink ? sink(jobId, percent) : 0;
}
