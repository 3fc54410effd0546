#pragma once

// TProjectColorOperations: the colour commands on many frames of a project
// that record undo steps: remapping pixels onto their palette or a gradient,
// reducing the colour count, and writing the transparent colour under zero
// alpha. Each keeps every layer it changes (pixels, palettes, settings) in
// one undo step before it changes anything; when that data cannot be
// written the command changes nothing and answers false.

#include <cstdint>

#include "base/enumerations.h"

class TGradient;
class TProject;


class TProjectColorOperations
{
public:
    // With dither the pixels are resampled onto their own palette; else with a
    // gradient they are mapped onto it inside the selection mask; else they
    // are mapped onto the current palette. The layers' transparent colours stay.
    static bool remapColors(TProject& project, int32_t firstFrame, int32_t lastFrame,
                            TFrameLayerSelection layerSelection, const TGradient* gradient, bool dither);
    // At most colorCount colours (256 for 0 or less) per frame; frames that
    // already have the target palette are left alone.
    static bool reduceColors(TProject& project, TFrameLayerSelection layerSelection, int32_t firstFrame,
                             int32_t lastFrame, TColorPaletteSelectionMode mode, bool dither, int32_t colorCount);
    // Nothing without alpha; every colour pixel whose alpha is 0 takes the
    // layer's transparent colour (255 for none).
    static bool applyTransparentColorForZeroAlpha(TProject& project, bool storeUndo);
};
