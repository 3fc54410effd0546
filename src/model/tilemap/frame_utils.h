#pragma once

// TFrameUtils: frame-level edits that several commands share, each recording
// its own undo step: marking the pixels in which two frames differ, clearing
// frames of chosen layers, and swapping or replacing colour indexes in the
// frames or, in a tile-map project, in the tiles. In a tile-map project with
// synchronisation the maps are cleared and the tiles changed instead of the
// pixels, which follow.

#include <cstdint>

#include "base/enumerations.h"
#include "base/rectangle.h"

class TBooleanMap;
class TFrame;
class TItemSelection;
class TProject;

class TFrameUtils
{
public:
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
