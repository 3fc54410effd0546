/*
 * Computes frame spans from a copy of the time line's state, without touching any control.
 * TFrameRangeTimeLine::of() takes the copy, the span functions pick from it, and FinalFrameSpan()
 * puts the entered numbers in order.
 */
#include "ui/dialogs/frame_range_rules.h"

#include <utility>

#include "model/project/project.h"
#include "model/project/time_line.h"

TFrameRangeTimeLine TFrameRangeTimeLine::of(const TProject& project)
{
    TFrameRangeTimeLine state;
    state.frameCount = project.getFrameCount();
    state.activeFrame = project.getActiveFrameIndex();
    // Without a time line the defaults stay: range 1 to 1, nothing selected.
    if (const TTimeLine* timeLine = project.timeLine()) {
        state.selectedRangeStart = timeLine->getSelectedRangeStart();
        state.selectedRangeEnd = timeLine->getSelectedRangeEnd();
        state.selectedFrameCount = timeLine->selection().getNumSelected();
        state.selectionIsOneRun = timeLine->selection().isRange();
    }
    return state;
}

TFrameSpan SelectionFrameSpan(const TFrameRangeTimeLine& timeLine)
{
    return {timeLine.selectedRangeStart, timeLine.selectedRangeEnd};
}

TFrameSpan AllFramesSpan(const TFrameRangeTimeLine& timeLine)
{
    return {1, timeLine.frameCount};
}

TFrameSpan CurrentFrameSpan(const TFrameRangeTimeLine& timeLine)
{
    return {timeLine.activeFrame, timeLine.activeFrame};
}

bool ChooseAutomaticFrameSpan(const TFrameRangeTimeLine& timeLine, int32_t presetFirst, int32_t presetLast,
                              bool preferCurrentFrame, TFrameSpan& chosen)
{
    // With the whole animation as the time line's range, no run of frames
    // chosen there says more than the frame being worked on.
    const bool wholeRange = timeLine.selectedRangeStart == 1 && timeLine.selectedRangeEnd == timeLine.frameCount;
    const bool noRun = timeLine.selectedFrameCount == 1 || !timeLine.selectionIsOneRun;
    // With 10 frames, range 1 to 10, one frame selected and frame 4 active, this gives 4 to 4.
    if (preferCurrentFrame && wholeRange && noRun) {
        chosen = CurrentFrameSpan(timeLine);
        return true;
    }
    // An unset preset counts as everything, as does 1 to 10 of 10 frames. A single-frame preset
    // such as 3 to 3 also gives way to the selection; 3 to 6 stays, and chosen is left untouched.
    const bool presetIsEverything = presetFirst <= 1 && (presetLast < 1 || presetLast == timeLine.frameCount);
    if (presetIsEverything || presetFirst == presetLast) {
        chosen = SelectionFrameSpan(timeLine);
        return true;
    }
    return false;
}

// 7 and 3 give 3 to 7; 5 and 0 give 1 to 5.
TFrameSpan FinalFrameSpan(int32_t first, int32_t last)
{
    TFrameSpan span{first > 0 ? first : 1, last > 0 ? last : 1};
    if (span.last < span.first)
        std::swap(span.first, span.last);
    return span;
}
