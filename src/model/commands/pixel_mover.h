#pragma once

// TPixelMover: makes the pixels follow palette entries that moved to other
// positions. A reposition map (entry j = the old index whose pixels now
// belong to index j, -1 for none) becomes a 256-byte lookup table through
// which the frames concerned, or every tile of a tile library, are rewritten.
// The undo records of what changed go into a combined step the caller owns;
// the caller moves the palette entries themselves.
//
// A layer whose frames are all rewritten keeps its transparent colour on its
// entry: its transparent index follows the entry in the same step.

#include <QString>

#include <cstdint>
#include <vector>

#include "base/numeric.h"

class TCombinedOperation;
class TFrame;
class TProject;
class TProjectLayer;
class TProjectLayerStack;

class TPixelMover
{
public:
    // undoOperation may be none: then nothing is recorded.
    TPixelMover(TProjectLayerStack& layerStack, TCombinedOperation* undoOperation);

    // When two entries name the same old index, the higher new index wins;
    // old indexes that no entry names keep their index.
    void setRepositionMap(const TIntArray8& map);
    const TByteArray8& lookupTable() const { return FLookup; }

    // Every layer when all layers share one palette, else the layer with the
    // id; a layer whose frames share one table is rewritten whole, else only
    // frame frameNumber. False when undo data could not be written: that
    // frame and the ones after it are left as they were.
    bool applyMovement(const QString& layerId, int32_t frameNumber);
    // Every tile of the project's library, recorded as one tile-engine
    // record; the maps of the project and its connected projects are rendered.
    void applyMovementToTileLibrary(TProject& project);

    // Rewrites one frame, recording its old pixels of the changed area when
    // label is given (layer id and frame number). False, frame unchanged,
    // when the record cannot be written.
    bool applyToFrame(TFrame& frame, const QString* layerId, int32_t frameNumber);

private:
    bool applyToLayer(TProjectLayer& layer, int32_t frameNumber);
    void followTransparentColor(TProjectLayer& layer);

    TProjectLayerStack& FLayerStack;
    TCombinedOperation* FUndoOperation;
    TByteArray8 FLookup{};
    // The rewritten pixels of one frame, kept between frames.
    std::vector<uint8_t> FWorkingCopy;
};
