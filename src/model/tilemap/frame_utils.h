#pragma once

// TFrameUtils: frame-level edits that several commands share, each recording
// its own undo step: placing pixels of source frames into a run of frames of
// a layer, marking the pixels in which two frames differ, clearing frames of
// chosen layers, and swapping or replacing colour indexes in the frames or,
// in a tile-map project, in the tiles. In a tile-map project with
// synchronisation the maps are cleared and the tiles changed instead of the
// pixels, which follow.

#include <cstdint>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/numeric.h"
#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TFramePlanes;
class TItemSelection;
class TProject;
class TProjectLayer;

class TFrameUtils
{
public:
    // Places the pixels of sourceArea of the source frames firstSourceFrameIndex
    // + i, all but those of sourceTransparentColor (-1: none), at targetPos into
    // the target layer's frames targetStartFrameIndex + sourceFrameIndices[i] - 1
    // (the loop ends at the first one beyond the layer), each post-processed
    // (pattern, stereo, tiles) and recorded as one step. Answers the union of
    // the changed areas. When the undo data of a frame cannot be written, the
    // frames placed so far are put back, nothing is recorded and the answer is
    // empty.
    static TRectangle placePixels(TProjectLayer& targetLayer, int32_t targetStartFrameIndex, const TPoint& targetPos,
                                  const TFramePlanes& sourceFrames, const TIntegerArray& sourceFrameIndices,
                                  int32_t firstSourceFrameIndex, int32_t numFramesToPlace, TRectangle sourceArea,
                                  int32_t sourceTransparentColor, TProject& hostProject);
    static void recordDifferences(const TFrame& frame1, const TFrame& frame2, TBooleanMap& map, TRectangle area);
    static void clearFrames(TProject& project, int32_t firstFrame, int32_t lastFrame,
                            TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo);
    // Frame indexes are 1-based; with nothing selected the active frame.
    static void clearFrames(TProject& project, const TItemSelection& frameSelection,
                            TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo);
    // True when any pixel (or tile) changed.
    static bool swapReplaceColors(TProject& project, uint8_t targetColor, uint8_t sourceColor, int32_t tolerance,
                                  bool swap, bool limitToSelectedLayerFrames, bool limitToPixelSelection);
};
