#pragma once

#include <cstdint>
#include <functional>

// Next Project and Previous Project on the project tab bar, which may hold
// the home-screen tab (a tab without a project): the step wraps around the
// bar and steps once more over a tab without a project. -1 when the bar has
// fewer than three tabs.
int32_t ProjectTabAfterStep(int32_t tabCount, int32_t selected, bool forward,
                            const std::function<bool(int32_t index)>& holdsProject);
