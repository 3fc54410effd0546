#pragma once

// TBitmapDisplayFrame: an embedded view of one plain 32-bit bitmap, zoomed
// and scrolled, with overlay renderers drawn over it. It knows nothing of
// projects or tools: it reports mouse input in bitmap coordinates to its
// owner through callbacks and answers the view questions
// (ICanvasViewInformation) so that overlay renderers can map bitmap pixels
// to the screen.
//
// Mapping (x; y likewise with the pixel height): screen x = (bitmap x - view
// port left) x scale x pixel width + screen view port left. A bitmap smaller
// than the view is centred, with both scroll bars hidden. Without a bitmap,
// or with an empty one, the view stays as it is.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "canvas/canvas_view_information.h"
#include "model/project/item_selection.h"

class QScrollBar;
class TBaseBitmap;
class TBitmapDisplayPaintBox;
class TOverlayRenderer;
class TScreenBitmap;

class TBitmapDisplayFrame : public QWidget, public ICanvasViewInformation
{
public:
    static constexpr float MaximumScaleFactor = 50.0f;

    using TMouseButtonEvent = std::function<void(TExtendedMouseButton button, TShiftState shift, TFloatPoint position)>;
    using TMouseMoveEvent = std::function<void(TShiftState shift, TFloatPoint position)>;
    using TPositionEvent = std::function<void(TFloatPoint position)>;
    using TSenderEvent = std::function<void(TBitmapDisplayFrame* sender)>;

    explicit TBitmapDisplayFrame(QWidget* parent = nullptr);
    ~TBitmapDisplayFrame() override;

    // The bitmap shown; not owned. Call arrangeDrawingArea after changing it.
    TBaseBitmap* bitmapToDisplay() const { return FBitmapToDisplay; }
    void setBitmapToDisplay(TBaseBitmap* bitmap) { FBitmapToDisplay = bitmap; }
    // The bitmap may hold only a band of a taller picture: its row 0 is the
    // picture's row bandTop, and the picture is pictureHeight rows high (0:
    // the bitmap is the whole picture). Scrolling and mapping use the picture;
    // rows outside the band are not drawn, so the owner keeps the band under
    // the view port (the view-port callback tells it when that moved).
    void setBitmapBand(int32_t bandTop, int32_t pictureHeight);
    int32_t bandTop() const { return FBandTop; }
    int32_t pictureHeight() const;
    TRectangle pictureArea() const;
    // Drawn in list order; owned.
    void addOverlayRenderer(std::unique_ptr<TOverlayRenderer> renderer);
    void clearOverlayRenderers();

    // Lays out the scroll bars and both view ports and renders what changed;
    // setScrollBarPos moves the bars to the view port.
    void arrangeDrawingArea(bool setScrollBarPos);
    void render();
    void render(TRectangle areaOfBitmapToRender);
    void resizeScreenBitmap();

    float scaleFactor() const { return FScaleFactor; }
    // At most 50; a zoom of 0 or below is ignored.
    void setScaleFactor(float zoom);
    // The scale that fits the area (clipped to the bitmap; the whole bitmap
    // when empty) into the paint box, then applied.
    void scaleTo(TRectangle area);
    const TPoint& pixelSize() const { return FPixelSize; }
    void setPixelSize(const TPoint& pixelSize);
    // The view port's top-left becomes the bitmap point.
    void setOrigin(const TPoint& bitmapOrigin);
    // Vertical only: scrolls the least that shows the area's top or bottom row.
    void ensureVisible(const TRectangle& area);
    void executeWheelUp();
    void executeWheelDown();
    int32_t getMinDisplayableBitmapWidth() const;

    TFloatPoint getScreenToBitmapMultiplier() const;
    // A paint-box position in bitmap coordinates; outside the bitmap too.
    TFloatPoint screenToBitmap(const TPoint& paintBoxPos) const;
    TRectangle bitmapToScreen(const TRectangle& rectangle) const;
    TPoint bitmapToScreen(const TFloatPoint& point) const;
    // The mouse cursor's bitmap position, wherever it is.
    TFloatPoint getMousePos() const;

    // --- ICanvasViewInformation ---------------------------------------------------------
    TRectangle getCanvasArea() const override;
    TRectangle getVisibleCanvasArea() const override;
    TRectangle getVisibleProjectArea() const override { return FViewPortBitmap; }
    TRectangle getViewPortCanvas() const override { return FViewPortScreen; }
    TRectangle getViewPortProject() const override { return FViewPortBitmap; }
    float getScale() const override { return FScaleFactor; }
    TPoint getPixelSize() const override { return FPixelSize; }
    // The name of the window that holds the frame unless set.
    QString getCanvasId() const override;
    void setCanvasId(const QString& canvasId) { FCanvasId = canvasId; }
    bool isCursorCaptured(bool /*requireMouseDown*/) const override { return false; }
    void captureCursor() override {}
    void releaseCursorCapture() override {}

    // --- Callbacks ----------------------------------------------------------------------
    void setOnBitmapDisplayMouseDown(TMouseButtonEvent callback) { FBitmapDisplayMouseDown = std::move(callback); }
    void setOnBitmapDisplayMouseUp(TMouseButtonEvent callback) { FBitmapDisplayMouseUp = std::move(callback); }
    void setOnBitmapDisplayMouseMove(TMouseMoveEvent callback) { FBitmapDisplayMouseMove = std::move(callback); }
    void setOnBitmapDisplayDoubleClick(TPositionEvent callback) { FBitmapDisplayDoubleClick = std::move(callback); }
    void setOnBitmapDisplayMouseLeave(TSenderEvent callback) { FBitmapDisplayMouseLeave = std::move(callback); }
    void setOnBitmapDisplayResize(TSenderEvent callback) { FBitmapDisplayResize = std::move(callback); }
    // Before the first drawing after the bitmap view port moved.
    void setOnViewPortChange(TSenderEvent callback) { FViewPortChange = std::move(callback); }

    // --- Parts --------------------------------------------------------------------------
    QWidget* paintBox() const;
    QScrollBar* horizontalScrollBar() const { return FScrollBarHorizontal; }
    QScrollBar* verticalScrollBar() const { return FScrollBarVertical; }
    const TScreenBitmap& screenBitmap() const { return *FScreenBitmap; }
    const TFloatPoint& currentCursorBitmapPos() const { return FCurrentCursorBitmapPos; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TBitmapDisplayPaintBox;

    int32_t horizontalScrollBarHeight() const;
    void layoutPanel();
    void scrollBarHorizontalChange();
    void scrollBarVerticalChange();
    void scrollVerticallyTo(int32_t top);
    void fillOutsideViewPort();
    TRectangle bandArea() const;

    // Paint-box input.
    void storeCursorPositions(const TPoint& paintBoxPos);
    void paintBoxMouseDown(TExtendedMouseButton button, TShiftState shift, const TPoint& position);
    void paintBoxMouseUp(TExtendedMouseButton button, TShiftState shift, const TPoint& position);
    void paintBoxMouseMove(TShiftState shift, const TPoint& position);
    void paintBoxDoubleClick(const TPoint& position);
    void paintBoxMouseLeave();

    QWidget* FPanelPaintbox = nullptr;
    TBitmapDisplayPaintBox* FPaintbox = nullptr;
    QScrollBar* FScrollBarHorizontal = nullptr;
    QScrollBar* FScrollBarVertical = nullptr;

    std::unique_ptr<TScreenBitmap> FScreenBitmap;
    std::unique_ptr<TBaseBitmap> FShrinkBitmap;
    TBaseBitmap* FBitmapToDisplay = nullptr;
    TRectangle FViewPortBitmap;
    TRectangle FViewPortScreen;
    int32_t FUsableScreenWidth = 0;
    int32_t FUsableScreenHeight = 0;
    int32_t FDisplayableBitmapWidth = 0;
    int32_t FDisplayableBitmapHeight = 0;
    TFloatPoint FCurrentCursorBitmapPos;
    TPoint FCurrentCursorPaintboxPos;
    float FScaleFactor = 1.0f;
    TPoint FPixelSize{1, 1};
    TMouseButtonEvent FBitmapDisplayMouseDown;
    TMouseButtonEvent FBitmapDisplayMouseUp;
    TMouseMoveEvent FBitmapDisplayMouseMove;
    TPositionEvent FBitmapDisplayDoubleClick;
    TSenderEvent FBitmapDisplayMouseLeave;
    TSenderEvent FBitmapDisplayResize;
    TSenderEvent FViewPortChange;
    TRectangle FAnnouncedViewPort;
    int32_t FBandTop = 0;
    int32_t FPictureHeight = 0;
    std::vector<std::unique_ptr<TOverlayRenderer>> FOverlayRenderers;
    int32_t FVerticalScrollbarWidth = 0;
    mutable QString FCanvasId;
};
