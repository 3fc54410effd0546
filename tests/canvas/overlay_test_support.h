#pragma once

// A canvas view made of plain values for the element and overlay tests, a
// fixture with the bus and texts a project needs, and pixel helpers.

#include <gtest/gtest.h>

#include "canvas/canvas_view_information.h"
#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "model/image/base_bitmap.h"

class TTestCanvasView : public ICanvasViewInformation
{
public:
    // A view showing projectArea at the scale, its top-left at the canvas origin.
    explicit TTestCanvasView(const TRectangle& projectArea, double scale = 1,
                             const QString& canvasId = QStringLiteral("workWindow"))
        : canvasId(canvasId),
          scale(scale),
          viewPortProject(projectArea),
          viewPortCanvas(TRectangle::fromValues(0, 0, static_cast<int32_t>(projectArea.width * scale),
                                                static_cast<int32_t>(projectArea.height * scale))),
          canvasArea(viewPortCanvas),
          visibleCanvasArea(viewPortCanvas),
          visibleProjectArea(projectArea)
    {
    }
    ~TTestCanvasView() override { TCanvasViewLifetime::notifyDestroyed(this); }

    TRectangle getCanvasArea() const override { return canvasArea; }
    TRectangle getVisibleCanvasArea() const override { return visibleCanvasArea; }
    TRectangle getVisibleProjectArea() const override { return visibleProjectArea; }
    TRectangle getViewPortCanvas() const override { return viewPortCanvas; }
    TRectangle getViewPortProject() const override { return viewPortProject; }
    float getScale() const override { return static_cast<float>(scale); }
    TPoint getPixelSize() const override { return pixelSize; }
    QString getCanvasId() const override { return canvasId; }
    bool isCursorCaptured(bool /*requireMouseDown*/) const override { return captured; }
    void captureCursor() override { captured = true; }
    void releaseCursorCapture() override { captured = false; }

    QString canvasId;
    double scale;
    TPoint pixelSize{1, 1};
    TRectangle viewPortProject;
    TRectangle viewPortCanvas;
    TRectangle canvasArea;
    TRectangle visibleCanvasArea;
    TRectangle visibleProjectArea;
    bool captured = false;
};

inline TPixel Rgb(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
{
    TPixel pixel;
    pixel.red = red;
    pixel.green = green;
    pixel.blue = blue;
    pixel.alpha = alpha;
    return pixel;
}

inline TPixel Grey(uint8_t level)
{
    return Rgb(level, level, level);
}

inline TPixel PixelAt(const TBaseBitmap& bitmap, int32_t x, int32_t y)
{
    TPixel pixel{};
    bitmap.getPixel(x, y, pixel);
    return pixel;
}

// A screen bitmap of the view's canvas area, filled with one colour.
inline void PrepareScreen(TBaseBitmap& screen, const TTestCanvasView& view, TPixel fill)
{
    ASSERT_TRUE(screen.resize(view.canvasArea.width, view.canvasArea.height, false));
    screen.fill(fill);
}

// The positions whose pixel differs from `background`, as a bounding rectangle.
inline TRectangle ChangedArea(const TBaseBitmap& bitmap, TPixel background)
{
    TRectangle area;
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        for (int32_t x = 0; x < bitmap.getWidth(); ++x)
            if (!(PixelAt(bitmap, x, y) == background))
                area.include(TPoint{x, y});
    return area;
}

inline int32_t CountPixels(const TBaseBitmap& bitmap, TPixel color)
{
    int32_t count = 0;
    for (int32_t y = 0; y < bitmap.getHeight(); ++y)
        for (int32_t x = 0; x < bitmap.getWidth(); ++x)
            count += PixelAt(bitmap, x, y) == color ? 1 : 0;
    return count;
}

// The bus and texts a project needs.
class OverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAppEventQueue();
        InitializeTextResources(QString());
    }
    void TearDown() override
    {
        TearDownTextResources();
        TearDownAppEventQueue();
    }
};
