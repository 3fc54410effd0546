#pragma once

// Changing the bits per colour channel of a project: its palettes are reduced
// to the new depths. While the user tries depths out, preview() shows the
// active frame of each layer reduced and restore() puts everything back;
// commit() makes the change for good as one undo step.

#include <memory>
#include <vector>

#include "base/pixel_types.h"

class TPaletteOperation;
class TProject;

class TChannelBitDepthChange
{
public:
    // Keeps the palettes and depths the project has now.
    explicit TChannelBitDepthChange(TProject& project);
    ~TChannelBitDepthChange();
    TChannelBitDepthChange(const TChannelBitDepthChange&) = delete;
    TChannelBitDepthChange& operator=(const TChannelBitDepthChange&) = delete;

    const TChannelBitDepthSettings& original() const { return FOriginal; }

    void preview(const TChannelBitDepthSettings& bits);
    void restore();
    void commit(const TChannelBitDepthSettings& bits);

    // Each depth within 1 .. 8.
    static TChannelBitDepthSettings clamped(const TChannelBitDepthSettings& bits);

private:
    TProject& FProject;
    // Steps that are never added to the history: undone, they put the
    // palettes back.
    std::vector<std::unique_ptr<TPaletteOperation>> FPaletteBackup;
    TChannelBitDepthSettings FOriginal;
};
