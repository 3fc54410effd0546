#pragma once

// Guides drawn over the zoomed bitmap of a bitmap display view, after its
// pixels are in the screen bitmap: a drawing grid, pixel-aligned boxes (the
// tile set marks tiles with them) and groups of renderers. They learn the
// bitmap-to-screen mapping from the view.

#include <memory>
#include <vector>

#include "base/pixel_types.h"
#include "base/rectangle.h"

class ICanvasViewInformation;
class TBaseBitmap;
class TGridSettings;

class TOverlayRenderer
{
public:
    virtual ~TOverlayRenderer() = default;

    // areaInScreen is the rectangle of destBitmap being redrawn, showing
    // areaInBitmap of the displayed bitmap.
    virtual void render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen, const TRectangle& areaInBitmap,
                        const ICanvasViewInformation& information) = 0;
};

// Passes every call to its renderers in list order.
class TMultiOverlayRenderer final : public TOverlayRenderer
{
public:
    void add(std::unique_ptr<TOverlayRenderer> renderer) { FRenderers.push_back(std::move(renderer)); }
    int32_t count() const { return static_cast<int32_t>(FRenderers.size()); }
    void clear() { FRenderers.clear(); }

    void render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen, const TRectangle& areaInBitmap,
                const ICanvasViewInformation& information) override;

private:
    std::vector<std::unique_ptr<TOverlayRenderer>> FRenderers;
};

// The grid layers of the settings (not owned), with their zoom display limits.
class TOverlayGridRenderer final : public TOverlayRenderer
{
public:
    explicit TOverlayGridRenderer(const TGridSettings& gridSettings) : FGridSettings(gridSettings) {}

    void render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen, const TRectangle& areaInBitmap,
                const ICanvasViewInformation& information) override;

private:
    const TGridSettings& FGridSettings;
};

// A box over a bitmap rectangle: its content and a border of borderSize
// screen pixels inside its edge, each blended in its colour; a colour with
// alpha 0 is left out. The whole box is drawn on every call, clipped to the
// view port on the screen.
class TPixelAlignedBoxRenderer final : public TOverlayRenderer
{
public:
    TPixelAlignedBoxRenderer(const TRectangle& pixelArea, TPixel borderColor, int32_t borderSize, TPixel contentColor)
        : FPixelArea(pixelArea), FBorderColor(borderColor), FBorderSize(borderSize), FContentColor(contentColor)
    {
    }

    void render(TBaseBitmap& destBitmap, const TRectangle& areaInScreen, const TRectangle& areaInBitmap,
                const ICanvasViewInformation& information) override;

    // The box on the screen: each edge rounded half to even.
    static TRectangle screenRectangle(const TRectangle& pixelArea, const ICanvasViewInformation& information);

private:
    TRectangle FPixelArea;
    TPixel FBorderColor;
    int32_t FBorderSize;
    TPixel FContentColor;
};
