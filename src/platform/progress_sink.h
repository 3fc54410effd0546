#pragma once

#include <cstdint>
#include <functional>

// Where progress reports go. The main window installs the sink; before that,
// reports are dropped. User-interface thread only.
using TProgressSink = std::function<int32_t(int32_t jobId, int32_t percent)>;

// An empty function removes the sink.
void SetProgressSink(TProgressSink sink);
bool HasProgressSink();
// The sink's answer, or 0 when there is no sink.
int32_t SendProgress(int32_t jobId, int32_t percent);
