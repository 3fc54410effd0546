#pragma once

// TScaling resizes indexed images: the frames of a layer, brush or image are
// either resampled into planes of the new size (nearest neighbour, or through
// 32-bit pixels with a kernel and back to indexes) or placed unscaled at an
// anchor in a canvas of the new size. It also enlarges frames with Scale2x and
// scales 32-bit bitmaps without filtering.

#include <cstdint>
#include <memory>

#include "base/rectangle.h"
#include "base/types.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"

class TBaseBitmap;

// The scaling module's own modes (the 32-bit bitmap has another TResizeMode).
namespace scaling {

enum TResizeMode : int32_t {
    rsmSimpleScale,
    rsmResample,
    rsmResampleOptimizeSinglePalette,
    rsmResampleOptimize,
    rsmTopLeft,
    rsmTopCenter,
    rsmTopRight,
    rsmLeftCenter,
    rsmCenter,
    rsmRightCenter,
    rsmBottomLeft,
    rsmBottomCenter,
    rsmBottomRight
};

enum TSampleMode : int32_t { smNone, smBilinear, smBicubic, smLanczos };

} // namespace scaling

class TScaling
{
public:
    TScaling() = delete;

    // Writes the scaled or placed source frames into the destination planes,
    // which already have the new size, the same planes and the frame count.
    // frameIndex is one frame number or -1 for all. fillColor is the index of
    // uncovered area, transparentColor the layer's transparent index or -1.
    // Alignment blocks below 1 count as 1. Always true.
    static bool applyScaling(TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes, int32_t frameIndex,
                             scaling::TResizeMode resizeMode, scaling::TSampleMode sampleMode, bool dither,
                             int32_t fillColor, int32_t transparentColor, int32_t alignmentBlockWidth,
                             int32_t alignmentBlockHeight);

    // New owning planes of newSize scaled by nearest neighbour; a non-owning
    // view of the source when the size is unchanged, out of range (negative or
    // 32000 and more) or the planes cannot be had.
    static std::unique_ptr<TFramePlanes> simpleScale(TFramePlanes& sourceFramePlanes, int32_t frameIndex,
                                                     const TPoint& newSize);

    // A new cleared bitmap of newSize holding the source scaled by nearest
    // neighbour; none when it cannot be sized.
    static std::unique_ptr<TBaseBitmap> simpleScale(const TBaseBitmap& source, const TPoint& newSize);

    // For an anchored placement: the kept part of the source (left, top, right,
    // bottom; right and bottom exclusive) and where its top-left corner lands.
    // Only sourceOverall's size is used.
    static void getAreas(const TRectangle& sourceOverall, const TPoint& targetSize, scaling::TResizeMode resizeMode,
                         TRect& sourceArea, TPoint& targetPosition, int32_t alignmentBlockWidth,
                         int32_t alignmentBlockHeight);

    // Scale2x into a frame twice as wide and high; dest's tables are kept.
    static void scale2x(const TFrame& sourceFrame, TFrame& destFrame);
    // Every frame of every plane, only when both have alpha or neither has.
    static void scale2x(const TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes);

private:
    // Source column and row of the kept part and its destination column and row.
    struct TPlacement
    {
        int32_t sourceX = 0;
        int32_t sourceY = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t destX = 0;
        int32_t destY = 0;
    };
    static TPlacement placementFor(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth, int32_t destHeight,
                                   scaling::TResizeMode resizeMode, int32_t blockWidth, int32_t blockHeight);

    // The frames of one frame number: colour and alpha (either may be none).
    struct TFramePair
    {
        TFrame* color = nullptr;
        TFrame* alpha = nullptr;
    };
    static TFramePair framesAt(const TFramePlanes& planes, int32_t frameIndex);

    static void stretchFrame(const TFramePair& source, const TFramePair& dest);
    static void resampleFrame(const TFramePair& source, const TFramePair& dest, scaling::TResizeMode resizeMode,
                              scaling::TSampleMode sampleMode, bool dither, int32_t transparentColor);
    static void placeFrame(const TFramePair& source, const TFramePair& dest, const TPlacement& placement,
                           int32_t fillColor);
};
