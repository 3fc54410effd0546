#pragma once

// TFrameFlattener: merges the frames of several layers, given as frame
// providers (top layer first), into one image: the indexed frames of target
// planes, or one 32-bit bitmap. Layers that share one colour table are
// merged index by index; otherwise (or with an alpha plane in the target)
// every frame is merged in true colour and quantised with a table of its own.
// Afterwards every provider shows the frame it showed before.

#include <cstdint>

class TBaseBitmap;
class TFrameProviderList;
class TFramePlanes;

class TFrameFlattener
{
public:
    // Frames firstFrame .. firstFrame + frameCount - 1 into target frames 1 ..
    // frameCount; the target has that frame count and the providers' size.
    // False when the work bitmap cannot be had.
    static bool flatten(TFrameProviderList& frameLayers, TFramePlanes& target, int32_t firstFrame,
                        int32_t frameCount);
    // Frame frameIndex into a bitmap of the providers' size, over transparency.
    static void flatten(TFrameProviderList& frameLayers, TBaseBitmap& target, int32_t frameIndex);

private:
    static void mergeInto(TFrameProviderList& frameLayers, TBaseBitmap& target, int32_t frameIndex);
    static bool needsTrueColor(const TFrameProviderList& frameLayers, const TFramePlanes& target);
};
