/*
 * Mirrors a frame or a boolean map in place with up to two flips, horizontal before vertical. A
 * null frame is skipped, and an orientation with neither mirror set changes nothing.
 */
#include "model/tilemap/tile_orientation.h"

#include "base/boolean_map.h"
#include "model/image/frame.h"

void TTileOrientationUtils::applyOrientation(TFrame* frame, const TTileOrientation& orientation)
{
    if (frame == nullptr)
        return;
    if (orientation.mirrorX)
        frame->flip(fmHorizontal);
    if (orientation.mirrorY)
        frame->flip(fmVertical);
}

void TTileOrientationUtils::applyOrientation(TBooleanMap& booleanMap, const TTileOrientation& orientation)
{
    if (orientation.mirrorX)
        booleanMap.flip(fmHorizontal);
    if (orientation.mirrorY)
        booleanMap.flip(fmVertical);
}
