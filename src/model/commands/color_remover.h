#pragma once

// TColorRemover: removes unused or duplicate palette colours from a whole
// project, by blackening them in place or by compacting the palette, remaps
// the pixels of every frame (or of every tile of a synchronised tile library)
// and records everything as one undo step. Made for one call.
//
// Frames that share one colour table are treated together. A transparent
// colour of any layer of a group is never dropped, blackened or merged, and
// when compaction moves it, the layer's transparent index follows its entry
// in the same step. Frames with tables of their own keep the transparent
// entry at its index, since the one index of their layer serves all of them.

#include <cstdint>
#include <vector>

#include "base/enumerations.h"
#include "base/numeric.h"
#include "base/pixel_types.h"

class TFrame;
class TProject;

class TColorRemover
{
public:
    // The new palette and, for every old index, its new index (-1: dropped).
    struct TRemoval
    {
        TRGBTable8 palette{};
        TIntArray8 map{};
    };

    explicit TColorRemover(TProject& project);

    // False when undo data could not be written; the project is then as before.
    bool removeColors(TColorRemovalMethod removal, TColorRemovalDetection detection);

    // kept: indexes that stay as they are under any removal (transparent
    // colours). pinned: an index that compaction leaves in its place (-1: none).
    static TRemoval calculateRemovalPalette(const std::vector<const TFrame*>& frames, TColorRemovalMethod removal,
                                            TColorRemovalDetection detection, const TBoolArray8& kept,
                                            int32_t pinned);

private:
    bool removeFromLayers(TColorRemovalMethod removal, TColorRemovalDetection detection);
    bool removeFromTileLibrary(TColorRemovalMethod removal, TColorRemovalDetection detection);

    TProject& FProject;
};
