#pragma once

#include <cstdint>
#include <functional>

class TProject;

// Undo All and Redo All: one step at a time, with the message loop running
// between steps so that the views follow and Escape can stop the walk.
// While the loop runs the user may close the project or add a step; the walk
// then stops without touching the project again.
struct THistoryWalkHooks
{
    // The Undo or Redo command on the project.
    std::function<void(TProject&)> step;
    std::function<void()> processEvents;
    std::function<bool()> cancelRequested;
    // The project with this id is still open and the one being edited.
    std::function<bool(int32_t projectId)> isStillCurrent;
};

enum class THistoryWalkDirection { backward, forward };

// The number of steps taken.
int32_t WalkHistory(TProject& project, THistoryWalkDirection direction, const THistoryWalkHooks& hooks);
