#pragma once

// The program-wide marching-ants pattern: an 8 x 8 tile of two colours in
// diagonal stripes whose phase moves on every 100 ms tick, so that outlines
// drawn in it seem to crawl one canvas pixel towards the lower right per tick.
// The ticks are counted on a clock, not by a timer: views that show an
// outline redraw it on their own timer and take the phase reached then.

#include <array>
#include <cstdint>

#include "base/pixel_types.h"

using TSelectionPattern = std::array<std::array<TPixel, 8>, 8>; // [y][x]

class TSelectionPatternGenerator
{
public:
    enum TRenderMode : int32_t
    {
        rmNormal,          // black and white
        rmEmphasizeBlue,   // a floating selection with pixels on this frame
        rmEmphasizeGreen,  // the stencil protects colours
        rmWarning          // a floating selection with no pixels on this frame
    };

    TSelectionPatternGenerator() = delete;

    // Start-up and shut-down: phase 0 and a tick every 100 ms from now on; then none.
    static void startAnimation();
    static void stopAnimation();
    static bool isAnimating();

    // One tick at once: 0, 7, 6, ..., 1, 0.
    static void advancePhase();
    static int32_t phase();
    static void setPhase(int32_t phase);

    // Entry [y][x] is colour B where (x + y + phase) mod 8 >= 4, else colour A.
    static TSelectionPattern getPattern(TRenderMode renderMode);

    static constexpr int32_t TickIntervalMs = 100;
};
