/*
 * Stores the present delays in an undo step before overwriting them, so that undoing finds the old
 * values.
 */
#include "model/commands/frame_delay_change.h"

#include <memory>

#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/project/project.h"

void SetFrameDelays(TProject& project, const TIntegerArray& frames, uint16_t delay)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    auto step = std::make_unique<TDelayChangeOperation>(history, QStringLiteral("Frame Delay"));
    step->store();
    history->append(std::move(step));
    // The frame number itself is the index: frame 3 is delays[3], and entry 0 is never written.
    for (const int32_t frame : frames)
        if (frame >= 1 && frame <= project.getFrameCount())
            project.delays[static_cast<size_t>(frame)] = delay;
    project.setUnsavedChanges(true);
}
