#pragma once

// TPaletteEditCycle: the palette editors of the palette window change a
// working copy of the active frame's colours and show every change in the
// frame at once; the cycle remembers the frame's tables from its start, so
// that finishing it records one undo step holding the colours from before
// all of those changes (and, when entries moved, the pixels that follow them).
// It has no widgets: the window feeds it the working copy.

#include <QString>

#include <cstdint>

#include "base/numeric.h"
#include "base/pixel_types.h"

class TProject;

class TPaletteEditCycle
{
public:
    enum TResult : uint8_t { Unchanged, Discarded, Committed };

    // Takes the active frame's current and backup tables as the cycle's
    // undo copies; false (no cycle) without a layer with frames.
    bool start(TProject& project);
    bool isOpen() const { return FProject != nullptr; }
    int32_t frameIndex() const { return FFrameIndex; }
    // Forgets the project without touching it (the project is going away).
    void close() { FProject = nullptr; }
    TProject* project() const { return FProject; }
    const TRGBTable8& undoPalette() const { return FUndoPalette; }
    const TRGBTable8& undoBackupPalette() const { return FUndoBackupPalette; }

    // The working copy becomes the frame's current table (the backup stays),
    // forwarded to connected tile-map projects.
    void writeLive(const TRGBTable8& palette) const;
    // Whether the working copy or the frame's tables differ from the undo copies.
    bool changed(const TRGBTable8& palette) const;

    // Ends the cycle: nothing when nothing changed; in a tile-map project
    // whose connected projects are not all open the changes are discarded
    // and the user told; else committed (see commit). The cycle stays open
    // on the frame's new colours.
    TResult finish(const TRGBTable8& palette, const TIntArray8* pixelMap, bool moveKeepsBackup);

    // Records the working copy as one undo step: the frame returns to the
    // undo copies, the pixels follow the map (when given) inside a combined
    // step together with the palette record, then the working copy is
    // written, the old colours becoming the frame's backup colours unless
    // moveKeepsBackup (pixels that moved with their entries keep no old
    // colours to remap from). Always recorded, also without a change.
    TResult commit(const TRGBTable8& palette, const TIntArray8* pixelMap, bool moveKeepsBackup);

    // The frame's tables return to the undo copies.
    void discard() const;

private:
    // A tile-map project whose connected projects are not all open.
    bool connectedProjectsMissing() const;
    void discardWithMessage() const;
    void forwardPalette() const;

    TProject* FProject = nullptr;
    QString FLayerId;
    int32_t FFrameIndex = 0;
    TRGBTable8 FUndoPalette{};
    TRGBTable8 FUndoBackupPalette{};
};
