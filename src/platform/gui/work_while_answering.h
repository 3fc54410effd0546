#pragma once

#include <cstdint>
#include <functional>

// How often the waiting thread hears from work running elsewhere: well
// within a frame of the screen, so that the windows answer at once.
inline constexpr int32_t WorkToldEveryMs = 15;

// Runs `work` to its end on a thread of its own, for seconds when it is
// large, while the calling thread calls `tell` every WorkToldEveryMs, which
// tells the progress and keeps the windows drawing and answering as during
// a transfer. The work touches nothing the windows use. False when `tell`
// answered false meanwhile: it is for `tell` to ask the work to stop by the
// work's own means (the windows answer until the work has ended).
bool RunWhileTelling(const std::function<void()>& work, const std::function<bool()>& tell);
