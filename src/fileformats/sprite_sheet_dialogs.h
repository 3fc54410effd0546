#pragma once

// What the sprite-sheet formats ask the user: the number of frame rows when
// frames are saved as a sheet, and the frame size of a sheet image without a
// side file. The user interface installs the dialogs at start-up; tests
// install fakes. Without one, every question counts as cancelled.

#include <cstdint>

class ISpriteSheetDialogs
{
public:
    virtual ~ISpriteSheetDialogs() = default;

    // The rows confirmed for numFrames frames (they divide numFrames), or 0
    // when cancelled. numRows, when at least 1, is where the choice starts.
    virtual int32_t requestFrameRows(int32_t numFrames, int32_t numRows) = 0;
    // The frame size confirmed for a sheet image of the given size (it
    // divides the image exactly); false when cancelled.
    virtual bool requestFrameSize(int32_t sheetWidth, int32_t sheetHeight, int32_t& frameWidth,
                                  int32_t& frameHeight) = 0;
};

// Null removes them; the caller keeps ownership.
void SetSpriteSheetDialogs(ISpriteSheetDialogs* dialogs);
ISpriteSheetDialogs* SpriteSheetDialogs();
