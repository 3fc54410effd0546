/*
 * Changes the frame count in the order its undo step needs: when frames go, the step is stored
 * while they still exist; when frames come, it is stored after they were made and cleared.
 */
#include "ui/mainwindow/frame_count_change.h"

#include <memory>

#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/processing_util.h"
#include "ui/mainwindow/combined_step_guard.h"

TFrameCountChange ChangeFrameCount(TProject& project, int32_t newCount)
{
    const int32_t oldCount = project.getFrameCount();
    TOperationHistory* history = TOperationHistory::of(project);
    // Answered before the other checks, so an unchanged count succeeds even without a history and
    // leaves running tooling alone.
    if (newCount == oldCount)
        return fccChanged;
    if (history == nullptr || newCount < 1)
        return fccFailed;
    TProcessingUtil::cancelAnyTooling(&project, true, false, false);
    const TCombinedStepGuard closeStep(project);
    if (newCount < oldCount) {
        // The step takes the first frame and the number of frames, counted from 1: going from 10
        // to 7 deletes 3 frames from frame 8.
        auto step =
            std::make_unique<TMultiLayerOperation>(history, QString(), newCount + 1, oldCount - newCount, mlotDeleteFrame);
        if (!step->store())
            return fccNotRecorded;
        history->append(std::move(step));
        project.setFrameCount(newCount);
    } else {
        if (!project.setFrameCount(newCount))
            return fccFailed;
        // The new frames start empty; the step keeps them as they are then.
        for (int32_t frame = oldCount + 1; frame <= newCount; ++frame)
            project.layerStack()->clearFrame(frame, false);
        // Going from 7 to 10 inserts 3 frames from frame 8.
        auto step =
            std::make_unique<TMultiLayerOperation>(history, QString(), oldCount + 1, newCount - oldCount, mlotInsertFrame);
        if (!step->store()) {
            // No step could undo the frames: they go again.
            project.setFrameCount(oldCount);
            return fccNotRecorded;
        }
        history->append(std::move(step));
    }
    project.setUnsavedChanges(true);
    project.backupActiveFrameData();
    return fccChanged;
}
