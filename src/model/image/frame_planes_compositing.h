#pragma once

// Transparency and compositing on the frames of a TFramePlanes.
//
// A layer shows transparency in one of two ways: without an alpha plane one
// colour index is transparent (passed in by the caller, -1 for none); with an
// alpha plane each pixel has an alpha index whose level (the red byte of the
// alpha frame's gray-ramp entry) is its opacity, 0 fully transparent.
//
// A pixel is opaque when its alpha index is not 0 (with an alpha plane), else
// when its colour index differs from the transparent index (every pixel for -1).
//
// The object works on planes it does not own; frame numbers start at 1 and
// the named frames are expected to exist.

#include <cstdint>
#include <memory>

#include "base/boolean_map.h"
#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/plane_types.h"

class TBaseBitmap;

class TFramePlanesCompositing
{
public:
    explicit TFramePlanesCompositing(TFramePlanes& planes) : FPlanes(planes) {}

    // --- Adding and removing the alpha plane -----------------------------------------

    // Alpha 0 where the colour is transparentColor, 255 elsewhere; that entry of
    // every colour table becomes white. False when the alpha frames cannot be had.
    bool addAlphaLayerSmart(uint8_t alphaBitDepth, uint8_t transparentColor);
    // Zero alpha becomes transparentColorToUse, then the alpha plane goes.
    void removeAlphaLayer(uint8_t transparentColorToUse);
    // The gray ramp of that depth in every alpha frame; indexes are kept.
    void setAlphaBitDepth(int32_t alphaBitDepth);

    // --- Converting between the two forms -----------------------------------------------

    // The colour index under the first pixel of zero alpha, frames in order;
    // -1 without an alpha plane or when no alpha is 0.
    int32_t findTransparentColorByZeroAlpha() const;
    static int32_t findTransparentColorByZeroAlpha(const TFrame& frameColor, const TFrame& frameAlpha);
    void setColorForZeroAlpha(int32_t frameIdx, uint8_t color);
    void setColorForZeroAlpha(uint8_t color);
    // Within the area, clipped to the planes.
    void setColorForZeroAlpha(int32_t frameIndex, const TRectangle& area, uint8_t color);
    // Gives every zero-alpha pixel a white colour entry and returns its index
    // (-1 without an alpha plane).
    int32_t insertWhiteForZeroAlpha();
    // Frees whiteColorIndex in one colour frame, makes it white and gives it
    // to the frame's zero-alpha pixels.
    void insertWhiteForZeroAlpha(int32_t frameIndex, uint8_t whiteColorIndex);

    // --- Masks and areas ------------------------------------------------------------------

    // Sets the mask (of the frame's size) to the frame's opaque pixels.
    void maskTransparentPixels(int32_t frameIndex, TBooleanMap& mask, int32_t transparentColor) const;
    // The opaque pixels of sourceArea, from targetMask's (0, 0) on.
    void fillMask(int32_t frameIndex, const TRectangle& sourceArea, int32_t transparentColor,
                  TBooleanMap& targetMask) const;
    // The smallest rectangle holding every opaque pixel of the listed frames
    // (all frames for an empty list); empty when there is none.
    TRectangle findMinOpaqueArea(int32_t transparentColorIndex, const TIntegerArray& framesIndices) const;
    // The lowest colour index no colour frame uses, or -1.
    int32_t findUnusedColorIndex() const;
    bool isFramesEqual(int32_t index1, int32_t index2) const;

    // --- Copies that respect transparency --------------------------------------------------

    // The pixels of sourceArea set in mask (whose (0, 0) is the area's top-left
    // pixel) go to destOrigin in the destination. A destination alpha plane
    // without a source one becomes opaque where pixels were written.
    void copyFrame(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                   const TRectangle& sourceArea, const TPoint& destOrigin, const TBooleanMap& mask) const;
    // The opaque pixels of sourceArea go to (destX, destY); what falls outside
    // either planes is dropped. modificationMap, when given, receives the
    // written pixels relative to the top-left of the clipped destination.
    void copyFrame(int32_t sourceFrameIndex, const TRectangle& sourceArea, int32_t sourceTransparentColor,
                   TFramePlanes& destFramePlanes, int32_t destFrameIndex, int32_t destX, int32_t destY,
                   TBooleanMap* modificationMap) const;
    // Lays the whole source frame onto the destination frame at the origin.
    // With alpha on both sides the source alpha decides (sourceMask is unused)
    // and the opacities are united; otherwise sourceMask selects the pixels.
    void combine(int32_t sourceIndex, const TBooleanMap& sourceMask, TFramePlanes& destFramePlanes,
                 int32_t destIndex, int32_t originX, int32_t originY) const;

    // --- 32-bit views -----------------------------------------------------------------------

    // A read-only 32-bit view of one frame, owned by the caller; none when the
    // frame is missing. The view is valid while the frames are not resized.
    std::unique_ptr<TBaseBitmap> createBitmapAdapter(int32_t frameIndex, int32_t transparentColor,
                                                     TPlaneTypeSet planesToUse, const TRGBTable8* targetRGBTable,
                                                     const TByteArray8* targetAlphaTable) const;

private:
    bool hasAlpha() const;
    TFrame* colorFrame(int32_t index) const;
    TFrame* alphaFrame(int32_t index) const;
    // The last frame number that loops over all frames visit.
    int32_t lastVisitedFrame() const;
    void combineAlphaOntoAlpha(int32_t sourceIndex, TFramePlanes& destFramePlanes, int32_t destIndex,
                               int32_t originX, int32_t originY) const;

    TFramePlanes& FPlanes;
};
