#pragma once

// The sprite-sheet questions of the file formats answered by the two modal
// dialogs, centred on the main window.

#include "fileformats/sprite_sheet_dialogs.h"

class TSpriteSheetDialogService : public ISpriteSheetDialogs
{
public:
    int32_t requestFrameRows(int32_t numFrames, int32_t numRows) override;
    bool requestFrameSize(int32_t sheetWidth, int32_t sheetHeight, int32_t& frameWidth,
                          int32_t& frameHeight) override;
};
