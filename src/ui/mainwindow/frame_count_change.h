#pragma once

#include <cstdint>

class TProject;

enum TFrameCountChange : uint8_t {
    fccChanged,     // the project has the new count, as one undo step, and is marked changed
    fccNotRecorded, // no undo step could be stored: the project is as it was
    fccFailed       // the frames could not be made: the project is as it was
};

// The project's frame count becomes newCount: frames beyond it go, new ones
// start empty. Tooling in progress ends first. The same count changes
// nothing.
TFrameCountChange ChangeFrameCount(TProject& project, int32_t newCount);
