/*
 * Repeats the step hook until the history ends, a step is refused, the user cancels or something
 * else changed the history. Position and count are noted after each step and compared once the
 * events have run.
 */
#include "ui/mainwindow/history_walk.h"

#include "model/history/operation_history.h"
#include "model/project/project.h"

int32_t WalkHistory(TProject& project, THistoryWalkDirection direction, const THistoryWalkHooks& hooks)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return 0;
    // Read up front, because the project may be gone after the events have run.
    const int32_t projectId = project.integerId();
    const bool backward = direction == THistoryWalkDirection::backward;
    int32_t steps = 0;
    for (;;) {
        const int32_t position = history->getPosition();
        // With 5 entries the forward walk ends at position 4, the backward walk at 0.
        if (backward ? position <= 0 : position >= history->getCount() - 1)
            break;
        hooks.step(project);
        const int32_t reached = history->getPosition();
        const int32_t count = history->getCount();
        // A refused step would be asked for again and again.
        if (reached == position)
            break;
        ++steps;
        hooks.processEvents();
        // What ran meanwhile may have freed the project: only its id is asked.
        if (!hooks.isStillCurrent(projectId))
            break;
        if (TOperationHistory::of(project) != history || history->getPosition() != reached
            || history->getCount() != count)
            break;
        if (hooks.cancelRequested())
            break;
    }
    return steps;
}
