/*
 * Resizes indexed frames, choosing the route by mode. applyScaling works out one placement for the
 * whole call, then pairs the colour and alpha of each frame and either stretches the indexes,
 * filters them through 32-bit pixels and back, or copies an unscaled rectangle. getAreas uses the
 * same placement code to tell callers what an anchored resize keeps. The simpleScale overloads
 * create their own destination, while scale2x fills frames supplied by the caller. No state is
 * kept between calls.
 */
#include "model/imaging/scaling.h"

#include <algorithm>

#include <QString>

#include "model/image/base_bitmap.h"
#include "model/imaging/bitmap_conversion.h"
#include "model/image/bitmap_scaling.h"
#include "model/imaging/color_quantization.h"
#include "model/imaging/frame_enlargement.h"

using namespace scaling;

namespace {

bool IsResampling(TResizeMode mode)
{
    // Depends on the order of TResizeMode: modes that scale come before rsmTopLeft, anchored ones
    // from there on. A new mode has to be inserted on the right side of that border.
    return mode < rsmTopLeft;
}

TResampleKernel KernelFor(TSampleMode sampleMode)
{
    switch (sampleMode) {
    case smBilinear:
        return rkLinear;
    case smBicubic:
        return rkCubic;
    case smLanczos:
        return rkLanczos;
    // Unknown values share the box kernel with smNone, so there is a kernel for any input.
    case smNone:
    default:
        return rkBox;
    }
}

// v - (v mod block); a block below 1 (no grid) leaves v as it is.
int32_t Align(int32_t value, int32_t block)
{
    // With block 8, 13 becomes 8 and 3 becomes 0.
    return block > 1 ? value - value % block : value;
}

} // namespace

// On each axis either the source is cropped or the destination has a margin, so at most one of the
// two offsets is nonzero. Centring 100 columns in 60 with block 8 keeps 60 columns; the excess of
// 40 is halved to 20 and aligned to 16, so copying starts at source column 16 and lands at 0.
// Centring 60 in 100 gives source 0 and destination 16 instead.
TScaling::TPlacement TScaling::placementFor(int32_t sourceWidth, int32_t sourceHeight, int32_t destWidth,
                                            int32_t destHeight, TResizeMode resizeMode, int32_t blockWidth,
                                            int32_t blockHeight)
{
    TPlacement p;
    p.width = std::min(sourceWidth, destWidth);
    p.height = std::min(sourceHeight, destHeight);
    const int32_t excessX = std::max(sourceWidth - destWidth, 0);
    const int32_t excessY = std::max(sourceHeight - destHeight, 0);
    const int32_t centredSourceX = Align(excessX / 2, blockWidth);
    const int32_t centredSourceY = Align(excessY / 2, blockHeight);
    const int32_t centredDestX = Align((destWidth - p.width) / 2, blockWidth);
    const int32_t centredDestY = Align((destHeight - p.height) / 2, blockHeight);

    // Horizontal anchor: 0 left, 1 centre, 2 right; vertical likewise.
    int32_t column = 0;
    int32_t row = 0;
    switch (resizeMode) {
    case rsmTopCenter: column = 1; break;
    case rsmTopRight: column = 2; break;
    case rsmLeftCenter: row = 1; break;
    case rsmCenter: column = 1; row = 1; break;
    case rsmRightCenter: column = 2; row = 1; break;
    case rsmBottomLeft: row = 2; break;
    case rsmBottomCenter: column = 1; row = 2; break;
    case rsmBottomRight: column = 2; row = 2; break;
    // rsmTopLeft and the scaling modes stay at column 0, row 0, which leaves the offsets at zero.
    default: break;
    }
    if (column == 1) {
        p.sourceX = centredSourceX;
        p.destX = centredDestX;
    } else if (column == 2) {
        // Right and bottom anchors ignore the alignment block so that the edges meet exactly: 100
        // columns into 60 start at source column 40.
        p.sourceX = excessX;
        p.destX = destWidth - p.width;
    }
    if (row == 1) {
        p.sourceY = centredSourceY;
        p.destY = centredDestY;
    } else if (row == 2) {
        p.sourceY = excessY;
        p.destY = destHeight - p.height;
    }
    return p;
}

TScaling::TFramePair TScaling::framesAt(const TFramePlanes& planes, int32_t frameIndex)
{
    return TFramePair{planes.getFrame(fctIndexedColor, frameIndex), planes.getFrame(fctAlpha, frameIndex)};
}

bool TScaling::applyScaling(TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes, int32_t frameIndex,
                            TResizeMode resizeMode, TSampleMode sampleMode, bool dither, int32_t fillColor,
                            int32_t transparentColor, int32_t alignmentBlockWidth, int32_t alignmentBlockHeight)
{
    const int32_t first = frameIndex == -1 ? 1 : frameIndex;
    // Frame numbers start at 1, and for -1 the destination's count sets the end.
    const int32_t last = frameIndex == -1 ? destFramePlanes.getFrameCount() : frameIndex;
    const TPlacement placement =
        placementFor(sourceFramePlanes.width(), sourceFramePlanes.height(), destFramePlanes.width(),
                     destFramePlanes.height(), resizeMode, alignmentBlockWidth, alignmentBlockHeight);

    for (int32_t f = first; f <= last; ++f) {
        // Single-image planes hand out their one frame under every number.
        const TFramePair source = framesAt(sourceFramePlanes, sourceFramePlanes.singleFrameInstance() ? 1 : f);
        const TFramePair dest = framesAt(destFramePlanes, f);
        if (IsResampling(resizeMode)) {
            // Without colour on both sides the frame is skipped, its alpha included. The anchored
            // route below tests each plane separately instead.
            if (source.color == nullptr || dest.color == nullptr)
                continue;
            // Stretching copies indexes, which mean the same colours only under the source's
            // table, so the table is taken over before any pixel is written.
            dest.color->setPalette(*source.color->getRgbTablePtr(), fpsOverrideBackup);
            if (resizeMode == rsmSimpleScale)
                stretchFrame(source, dest);
            else
                resampleFrame(source, dest, resizeMode, sampleMode, dither, transparentColor);
        } else {
            placeFrame(source, dest, placement, fillColor);
        }
    }
    return true;
}

void TScaling::stretchFrame(const TFramePair& source, const TFramePair& dest)
{
    source.color->stretchtoFrame(*dest.color);
    // Alpha is stretched only when both sides have it; otherwise the destination's alpha is left
    // untouched.
    if (source.alpha != nullptr && dest.alpha != nullptr) {
        dest.alpha->setPalette(*source.alpha->getRgbTablePtr(), fpsOverrideBackup);
        source.alpha->stretchtoFrame(*dest.alpha);
    }
}

void TScaling::resampleFrame(const TFramePair& source, const TFramePair& dest, TResizeMode resizeMode,
                             TSampleMode sampleMode, bool dither, int32_t transparentColor)
{
    const bool withAlpha = source.alpha != nullptr && dest.alpha != nullptr;
    TBaseBitmap sourceBitmap;
    // An alpha plane, when used, supplies the transparency, so -1 is passed and no index is
    // treated as transparent. Without one, transparentColor does that job.
    TBitmapUtils::frame2Bmp32(*source.color, withAlpha ? source.alpha : nullptr, sourceBitmap,
                              withAlpha ? -1 : transparentColor);
    // Keep the colours of transparent pixels in the filtering.
    TBitmapUtils::overrideTransparentPixelAlpha(sourceBitmap, 0, 1);

    TBaseBitmap stretched;
    // On failure the destination keeps its old pixels, although applyScaling has already given it
    // the source's palette.
    if (!stretched.resize(dest.color->width(), dest.color->height(), true))
        return;
    StretchWithKernel(stretched, stretched.getSizeAsRectangle(), sourceBitmap, sourceBitmap.getSizeAsRectangle(),
                      KernelFor(sampleMode));

    // Only rsmResample without dithering maps to the palette the frame already has; dithering
    // sends even that mode through the quantizer.
    const bool quantize = dither || resizeMode != rsmResample;
    QString errorText;
    if (quantize) {
        // True only for rsmResample with alpha, which gets here only when dithering is on. The two
        // optimizing modes pass false.
        const bool useFramePalette = withAlpha && resizeMode == rsmResample;
        QuantizeTrueColorBitmap(stretched, *dest.color, withAlpha ? dest.alpha : nullptr, 256, dither ? 1 : 0,
                                useFramePalette, errorText);
    } else {
        MapBitmap32ToFramePalette(stretched, *dest.color, withAlpha ? dest.alpha : nullptr, transparentColor);
    }
}

void TScaling::placeFrame(const TFramePair& source, const TFramePair& dest, const TPlacement& placement,
                          int32_t fillColor)
{
    const auto place = [&placement](const TFrame* from, TFrame* to, uint8_t fill) {
        if (from == nullptr || to == nullptr)
            return;
        to->setPalette(*from->getRgbTablePtr(), fpsOverrideBackup);
        // Filling the whole frame first leaves the fill value wherever the copied rectangle does
        // not reach.
        to->fill(fill);
        // The source corners are inclusive, hence the -1: 60 columns from 16 on are columns 16 to
        // 75. An empty rectangle cannot be expressed that way and is not copied.
        if (placement.width > 0 && placement.height > 0)
            from->copyTo(to, placement.sourceX, placement.sourceY, placement.sourceX + placement.width - 1,
                         placement.sourceY + placement.height - 1, placement.destX, placement.destY);
    };
    place(source.color, dest.color, static_cast<uint8_t>(fillColor));
    // Uncovered alpha becomes 0 whatever fillColor is.
    place(source.alpha, dest.alpha, 0);
}

// Given a single frame number, only that frame is scaled, though the new planes have the source's
// full frame count.
std::unique_ptr<TFramePlanes> TScaling::simpleScale(TFramePlanes& sourceFramePlanes, int32_t frameIndex,
                                                    const TPoint& newSize)
{
    const bool sameSize = newSize.x == sourceFramePlanes.width() && newSize.y == sourceFramePlanes.height();
    const bool inRange = newSize.x >= 0 && newSize.y >= 0 && newSize.x < TFrame::MaxRunLength
                         && newSize.y < TFrame::MaxRunLength;
    if (!sameSize && inRange) {
        // Taking over the single-instance setting keeps one shared image as one shared image.
        auto scaled = std::make_unique<TFramePlanes>(sourceFramePlanes.singleFrameInstance());
        if (scaled->setDimensions(sourceFramePlanes.getFramePlanes(), newSize.x, newSize.y,
                                  sourceFramePlanes.getFrameCount())) {
            // Fill, transparent index and alignment have no effect on rsmSimpleScale; these are
            // neutral values.
            applyScaling(sourceFramePlanes, *scaled, frameIndex, rsmSimpleScale, smNone, false, 0, -1, 1, 1);
            return scaled;
        }
    }
    // This view refers to the caller's planes, so the source must outlive the result, and changes
    // made through it can reach the source.
    return std::make_unique<TFramePlanes>(&sourceFramePlanes);
}

std::unique_ptr<TBaseBitmap> TScaling::simpleScale(const TBaseBitmap& source, const TPoint& newSize)
{
    auto scaled = std::make_unique<TBaseBitmap>();
    if (!scaled->resize(newSize.x, newSize.y, true))
        return nullptr;
    // An empty source yields the cleared bitmap and must not get as far as the divisions below.
    if (source.getWidth() <= 0 || source.getHeight() <= 0)
        return scaled;
    // Destination size over source size: 50 columns to 200 give 4.0.
    const double scaleX = static_cast<double>(newSize.x) / source.getWidth();
    const double scaleY = static_cast<double>(newSize.y) / source.getHeight();
    scaled->setPixels(scaled->getSizeAsRectangle(), TPoint{0, 0}, source, TPoint{0, 0}, scaleX, scaleY,
                      base_bitmap::rmNearestNeighbour);
    return scaled;
}

void TScaling::getAreas(const TRectangle& sourceOverall, const TPoint& targetSize, TResizeMode resizeMode,
                        TRect& sourceArea, TPoint& targetPosition, int32_t alignmentBlockWidth,
                        int32_t alignmentBlockHeight)
{
    // The same placement as applyScaling uses, so that the kept area matches
    // the pixels actually copied.
    const TPlacement p = placementFor(sourceOverall.width, sourceOverall.height, targetSize.x, targetSize.y,
                                      resizeMode, alignmentBlockWidth, alignmentBlockHeight);
    // Right and bottom are one past the end here, unlike the inclusive corners in placeFrame: 60
    // columns from 16 on give 16 and 76.
    sourceArea = TRect{p.sourceX, p.sourceY, p.sourceX + p.width, p.sourceY + p.height};
    targetPosition = TPoint{p.destX, p.destY};
}

void TScaling::scale2x(const TFrame& sourceFrame, TFrame& destFrame)
{
    Scale2xFrame(sourceFrame, destFrame);
}

void TScaling::scale2x(const TFramePlanes& sourceFramePlanes, TFramePlanes& destFramePlanes)
{
    if (sourceFramePlanes.contains(fctAlpha) != destFramePlanes.contains(fctAlpha))
        return;
    // The source's count drives the loop and is not compared with the destination's, so callers
    // supply planes with matching frames.
    for (int32_t f = 1; f <= sourceFramePlanes.getFrameCount(); ++f)
        for (TFrameContainerType type : AllFrameContainerTypes) {
            const TFrame* source = sourceFramePlanes.getFrame(type, f);
            TFrame* dest = destFramePlanes.getFrame(type, f);
            // A plane that either side lacks is passed over without stopping the rest.
            if (source != nullptr && dest != nullptr)
                Scale2xFrame(*source, *dest);
        }
}
