#pragma once

// How the frame-range panel chooses its range from the time line, apart from
// its controls. Frame numbers run from 1.

#include <cstdint>

class TProject;

// What the panel reads of a project's time line, taken at once.
struct TFrameRangeTimeLine
{
    int32_t frameCount = 1;
    int32_t activeFrame = 1;
    // The time line's selected range: the selected run when more than one
    // frame forms one run, else the playback range.
    int32_t selectedRangeStart = 1;
    int32_t selectedRangeEnd = 1;
    int32_t selectedFrameCount = 0;
    // The selected frames form one contiguous run.
    bool selectionIsOneRun = false;

    static TFrameRangeTimeLine of(const TProject& project);
};

struct TFrameSpan
{
    int32_t first = 1;
    int32_t last = 1;
    bool operator==(const TFrameSpan&) const = default;
};

// The "Selection" button: the time line's selected range.
TFrameSpan SelectionFrameSpan(const TFrameRangeTimeLine& timeLine);
// The "All" and "Current" buttons.
TFrameSpan AllFramesSpan(const TFrameRangeTimeLine& timeLine);
TFrameSpan CurrentFrameSpan(const TFrameRangeTimeLine& timeLine);

// The range an automatic choice puts into the panel, or false when the preset
// range (presetFirst, presetLast; values below 1 are unset) stays.
bool ChooseAutomaticFrameSpan(const TFrameRangeTimeLine& timeLine, int32_t presetFirst, int32_t presetLast,
                              bool preferCurrentFrame, TFrameSpan& chosen);

// The range the panel answers with: values below 1 read 1, a reversed range
// is turned round.
TFrameSpan FinalFrameSpan(int32_t first, int32_t last);
