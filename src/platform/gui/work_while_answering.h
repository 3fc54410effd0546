#pragma once

#include <cstdint>
#include <functional>

#include "platform/gui/x11_selection_reader.h"

// Runs `work` to its end on a thread of its own, for seconds when it is
// large, while the calling thread tells `progress` the percentage now and
// then, which keeps the windows drawing and answering as during a transfer.
// The work touches nothing the windows use. False when `progress` answered
// false meanwhile (the work still ran to its end; the windows answered until
// then).
bool RunWhileTellingProgress(const std::function<void()>& work, const TTransferProgress& progress, int32_t percent);
