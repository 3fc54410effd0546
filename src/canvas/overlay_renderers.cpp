/*
 * Draws overlays into the screen bitmap. A group forwards the call, the grid goes to a
 * TGridRenderer built for the call, and a box maps its bitmap rectangle to the screen with the
 * view ports, scale and pixel size of the view. The box then blends its content and four border
 * strips, each cut to the view port, with the border after the content so that it lies on top.
 */
#include "canvas/overlay_renderers.h"

#include <algorithm>

#include "base/rounding.h"
#include "canvas/canvas_view_information.h"
#include "canvas/grid_renderer.h"
#include "model/image/base_bitmap.h"

namespace {

int32_t RoundToInt(double value)
{
    return static_cast<int32_t>(RoundHalfToEven(value));
}

void BlendClipped(TBaseBitmap& bitmap, TRectangle area, const TRectangle& clip, TPixel color)
{
    // The area is a by-value copy, so clipping it leaves the caller's box whole for the next
    // strip.
    area.clip(clip);
    if (!area.isEmpty())
        bitmap.combine(area, color, 255);
}

} // namespace

void TMultiOverlayRenderer::render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen,
                                   const TRectangle& areaInBitmap, const ICanvasViewInformation& information)
{
    // Later renderers draw over what earlier ones left, so the order of the add calls decides what
    // is on top.
    for (const auto& renderer : FRenderers)
        renderer->render(destBitmap, areaInScreen, areaInBitmap, information);
}

void TOverlayGridRenderer::render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen,
                                  const TRectangle& areaInBitmap, const ICanvasViewInformation& information)
{
    TGridRenderer(FGridSettings).render(destBitmap, areaInScreen, areaInBitmap, information, true);
}

TRectangle TPixelAlignedBoxRenderer::screenRectangle(const TRectangle& pixelArea,
                                                     const ICanvasViewInformation& information)
{
    const TRectangle viewPortBitmap = information.getViewPortProject();
    const TRectangle viewPortScreen = information.getViewPortCanvas();
    const double scale = information.getScale();
    const TPoint pixelSize = information.getPixelSize();
    // Offsets are scaled and rounded before the screen origin is added. At scale 2.5 with pixel
    // size 1, a box 3 pixels into the port at screen left 10 starts at 18 (7.5 rounds to 8), and a
    // width of 1 pixel becomes 2 (2.5 rounds to 2).
    return TRectangle::fromValues(
        RoundToInt(pixelSize.x * double(pixelArea.left - viewPortBitmap.left) * scale) + viewPortScreen.left,
        RoundToInt(double(pixelArea.top - viewPortBitmap.top) * pixelSize.y * scale) + viewPortScreen.top,
        RoundToInt(pixelSize.x * double(pixelArea.width) * scale),
        RoundToInt(pixelSize.y * double(pixelArea.height) * scale));
}

void TPixelAlignedBoxRenderer::render(TBaseBitmap& destBitmap, const TRectangle& /*areaInScreen*/,
                                      const TRectangle& /*areaInBitmap*/, const ICanvasViewInformation& information)
{
    const TRectangle box = screenRectangle(FPixelArea, information);
    const TRectangle clip = information.getViewPortCanvas();
    if (FContentColor.alpha != 0)
        BlendClipped(destBitmap, box, clip, FContentColor);
    if (FBorderColor.alpha == 0)
        return;
    const int32_t b = FBorderSize;
    const int32_t side = std::min(b, box.width);
    BlendClipped(destBitmap, TRectangle::fromValues(box.left, box.top, side, box.height), clip, FBorderColor);
    BlendClipped(destBitmap, TRectangle::fromValues(box.left + box.width - b, box.top, side, box.height), clip,
                 FBorderColor);
    // The horizontal strips start b pixels in from the sides, because the vertical ones already
    // hold the corners; blending a corner twice would make a translucent border stronger there. A
    // box 10 wide with b = 2 gets strips 6 wide.
    BlendClipped(destBitmap, TRectangle::fromValues(box.left + b, box.top, box.width - 2 * b, b), clip, FBorderColor);
    BlendClipped(destBitmap, TRectangle::fromValues(box.left + b, box.top + box.height - b, box.width - 2 * b, b),
                 clip, FBorderColor);
}
