#pragma once

// TDrawingAreaFrame: one canvas view. It shows the current project zoomed and
// scrolled, turns mouse input on it into project coordinates for the input
// hub (ICanvasInput) and answers the view questions of canvas elements and
// tools (ICanvasViewInformation).
//
// Canvas coordinates are paint-box pixels (device-independent widget pixels;
// on a high-DPI screen the screen bitmap is scaled up without smoothing). The
// paint box reaches 50 pixels beyond every edge of the visible panel, so the
// visible canvas starts at (50, 50).
//
// Rendering is incremental: the project's layers are composed at scale 1
// into the view-port bitmap for the areas that changed, scaled from there into
// the screen bitmap, the canvas elements are drawn over them, the checkerboard
// goes under semi-transparent pixels and only the changed rectangle is
// repainted. A zoom that keeps the project view port re-renders no layer.
//
// Without a current project, or while the application shuts down, input is
// ignored and the geometry operations leave the view as it is.

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>

#include "base/float_point.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "base/rectangle_list.h"
#include "canvas/canvas_view_information.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;
class TAppEvent;
class TAppEventHandler;
class TBaseBitmap;
class TCanvasElementStack;
class TCanvasPaintBox;
class TFrameCoordinateDisplay;
class TInfoPanel;
class TProject;
class TScreenBitmap;

class TDrawingAreaFrame : public QWidget, public ICanvasViewInformation
{
    Q_OBJECT

public:
    // The three canvas identifiers.
    static const QString WorkWindowId;       // "workWindow"
    static const QString FullScreenWindowId; // "fullScreenWindow"
    static const QString PreviewWindowId;    // "previewWindow"

    TDrawingAreaFrame(QWidget* parent, const QString& canvasId);
    ~TDrawingAreaFrame() override;

    // Sets the configuration of the view that the window with this canvas
    // identifier shows, from the presets (call before initialize).
    void applyStandardConfiguration();
    // Builds the bottom panels after the configuration is set.
    void initialize();
    // Unregisters the coordinate strip; call before the view goes away.
    void tearDown();

    // --- ICanvasViewInformation ---------------------------------------------------------
    TRectangle getCanvasArea() const override;
    TRectangle getVisibleCanvasArea() const override;
    TRectangle getVisibleProjectArea() const override;
    TRectangle getViewPortCanvas() const override { return FViewPortCanvas; }
    TRectangle getViewPortProject() const override { return FViewPortProject; }
    float getScale() const override { return FScaleFactor; }
    TPoint getPixelSize() const override;
    QString getCanvasId() const override { return FCanvasId; }
    bool isCursorCaptured(bool requireMouseDown) const override;
    void captureCursor() override;
    void releaseCursorCapture() override;

    // --- Coordinates --------------------------------------------------------------------
    TFloatPoint canvasToProject(const TPoint& position) const;
    TRectangle canvasToProject(const TRectangle& area) const;
    // Rounded half away from zero.
    TPoint projectToCanvas(const TFloatPoint& position) const;
    TRectangle projectToCanvas(const TRectangle& projectArea) const;
    // The area moved by minus the view port's top-left.
    TRectangle projectToProjectViewPort(const TRectangle& projectArea) const;
    TFloatPoint getCanvasToProjectMultiplier() const;
    TFloatPoint getProjectToCanvasMultiplier() const;
    TPoint desktopScreenPosToCanvasPos(const TPoint& screenPos) const;
    TFloatPoint desktopScreenPosToProject(const TPoint& screenPos) const;
    TPoint getMouseCanvasPos() const;
    TFloatPoint getMouseProjectPos() const;
    // The mouse is over the panel that holds the paint box.
    bool isMouseOnCanvas() const;
    // The mouse is inside the paint box.
    bool isCursorOverCanvas() const;
    // Moves the mouse pointer onto the project position.
    void setMouseCursorTo(double x, double y);
    // (visible width div 2 + 50, visible height div 2 + 50).
    TPoint getCanvasCenter() const;

    // --- Zoom ---------------------------------------------------------------------------
    // The zoom bar runs from 0 to ZoomBarMaximum; ZoomBarMiddle is 1:1.
    static constexpr int32_t ZoomBarMaximum = 127;
    static constexpr int32_t ZoomBarMiddle = ZoomBarMaximum / 2;
    int32_t getZoomValue() const;
    void setZoomValue(int32_t value);
    int32_t getNextZoomValue(int32_t delta) const;
    int32_t getNextZoomInValue(int32_t delta) const;
    int32_t getPreviousZoomOutValue(int32_t delta) const;
    void setZoomValueAndCenter(int32_t value, const TFloatPoint& center);
    void setZoomValueAligned(int32_t value, const TPoint& alignedCanvasPosition, bool zoomingIn);
    void setZoomValueAligned(int32_t value, const TPoint& alignedCanvasPosition, const TFloatPoint& alignedProjectPos,
                             bool zoomingIn);
    void setZoomFactor(double factor);
    void setZoomFactorAndCenter(double factor, const TFloatPoint& center);
    void zoomTo(TRectangle rectangle);
    void inflateToArea();
    // The frame size that shows the whole project.
    TPoint getMaxSizeNeeded() const;
    float zoomFactor() const { return FScaleFactor; }
    // The text of the zoom label ("1x", "50%", "1.6%").
    QString zoomLabelText() const;

    // --- Position -----------------------------------------------------------------------
    TFloatPoint getZoomCenter() const { return FViewCenterInProject; }
    // Nothing when the point lies in the same project pixel as the centre.
    void setZoomCenter(const TFloatPoint& centerPoint);
    void centerDrawingArea();
    void centerDrawingArea(const TFloatPoint& projectCenterPosition);
    // Brings the area into view unless it is wholly visible already.
    void focusArea(const TRectangle& rectangle);
    // After a resize or a layout change: keeps the centre.
    void rearrangeDrawingArea();
    void resetViewPorts();
    void applyProjectSettings() { resetViewPorts(); }

    // --- Rendering ----------------------------------------------------------------------
    // pixelAreasToRender may be null; frameIndex -1 is the frame the view shows.
    // Asked while view updates are paused, the render is put off, not lost:
    // the view is drawn whole once they run again (on the next turn of the
    // event loop, or by the next render asked for, whichever comes first).
    void renderCanvas(const TRectangleList* pixelAreasToRender, const TRectangleList& overlayAreasToRender,
                      int32_t frameIndex);
    // The whole view.
    void renderCanvas(int32_t frameIndex = -1);
    // After a zoom or scroll, reusing the pixels still valid.
    void renderCanvasOnViewPortChanges();
    bool updateBitmapAlignments(bool optimizeMovement);
    // Redraws the selection outline (every 100 ms while a selection shows).
    void selectionUpdateTimerTimer();
    // Whether the selection outline is redrawn on its timer (only while one shows).
    bool isSelectionOutlineMoving() const;

    // --- Input --------------------------------------------------------------------------
    // Refreshes the tool's operation and sends a move at the mouse position.
    void mouseRefresh();
    // The paint box's hint and cursor from the tool in use.
    void updateToolSettings();

    // --- Information panels -------------------------------------------------------------
    void updateBrushDetails();
    void updateProjectSizeInfo();
    void updateStereoDrawingInfo();
    void updateFontCharacterInfo(const TPoint& projectPos);
    void updateTileInfo(const TPoint& projectPos);

    // --- Properties ---------------------------------------------------------------------
    const TRectangle& viewPortProject() const { return FViewPortProject; }
    const TRectangle& visibleProjectArea() const { return FVisibleProjectArea; }
    const TRectangle& viewPortScreen() const { return FViewPortCanvas; }
    bool showTwinImageAs3d() const { return FShowTwinImageAs3d; }
    void setShowTwinImageAs3d(bool value);
    bool showIndicatorLayer() const { return FShowIndicatorLayer; }
    void setShowIndicatorLayer(bool value) { FShowIndicatorLayer = value; }
    bool showCoordinates() const { return FShowCoordinates; }
    void setShowCoordinates(bool value) { FShowCoordinates = value; }
    bool showExtraAttributes() const { return FShowExtraAttributes; }
    void setShowExtraAttributes(bool value) { FShowExtraAttributes = value; }
    // When set, every render first centres this view on that view's centre.
    TDrawingAreaFrame* frameToFollow() const { return FFrameToFollow; }
    void setFrameToFollow(TDrawingAreaFrame* frame) { FFrameToFollow = frame; }
    bool isAllowBelowOneChecked() const;
    void setAllowBelowOne(bool value);

    TScreenBitmap& screenBitmap() const { return *FScreenBitmap; }
    // Null until the first layout.
    TBaseBitmap* projectViewPortBitmap() const { return FProjectViewPortBitmap.get(); }
    QWidget* paintBox() const;
    QScrollBar* horizontalScrollBar() const { return FScrollBarHorizontal; }
    QScrollBar* verticalScrollBar() const { return FScrollBarVertical; }
    QScrollBar* zoomScrollBar() const { return FScrollBarZoom; }
    TFrameCoordinateDisplay* coordinateDisplay() const { return FCoordinateDisplayFrame; }
    // Project pixels composed by the layer renderer since the view was made.
    int64_t layerPixelsRendered() const { return FLayerPixelsRendered; }
    // The text an information panel shows; empty while it is hidden.
    QString brushDetailsText() const;
    QString projectSizeText() const;
    QString stereoDrawingText() const;
    QString fontCharacterText() const;
    QString tileInfoText() const;
    // The narrowest width that still shows the zoom controls whole.
    int32_t zoomControlsWidth() const;

    // Configuration (set by the owning window before initialize).
    bool panAroundCanvas = false;
    bool showZoomGrid = false;
    bool showSelection = false;
    bool autoActivate = true;
    bool allowBelowOne = false;
    bool showLightTable = false;
    bool centerOnFit = false;
    bool showAnimationPlayback = false;

private:
    friend class TCanvasPaintBox;

    TProject* project() const;
    TCanvasElementStack* elementStack() const;
    void buildComponents();
    void layoutPaintBoxPanel();
    int32_t verticalScrollBarWidth() const;
    int32_t horizontalScrollBarHeight() const;
    int32_t visibleWidth() const;
    int32_t visibleHeight() const;

    // Geometry.
    void applyZoomFactor(double factor);
    void updateLayoutMetrics();
    void updateViewPorts();
    void alignProjectPositionToCanvasPosition(const TFloatPoint& projectPos, TPoint canvasPos, bool zoomingIn);
    void updateScrollBarPositions();
    void updateScrollBars();
    void scrollBarHorizontalChange();
    void scrollBarVerticalChange();
    void scrollBarZoomChange();
    void checkBoxAllowBelowOneClick();
    void btnNoZoomClick();
    void saveVisibleAreaBeforeScaleOrMove();

    // Rendering.
    void putOffRender();
    TRectangle renderProjectAreaToViewPort(TRectangle area, int32_t frameIndex);
    void renderViewPortToScreen(TRectangle area);
    void applyBackground(TRectangle canvasArea);
    void copyToScreen(TRectangle canvasArea);
    // Fills what lies outside the project view port with the window colour.
    void clearOutsideViewPort(const TRectangle& canvasArea);
    void renderIndicatorLayer(const TRectangle& sourceArea, const TRectangle& projectArea);
    TRectangle growAreaForReducedZoom(const TRectangle& area) const;
    TRectangle growAreaForPixelPerfect(const TRectangle& area) const;
    TRectangle growAreaForEffects(const TRectangle& area) const;
    TRectangle clipToProjectViewPort(const TRectangle& area) const;
    void followFrame();
    bool isTwinImageShown() const;
    bool is3dDisplayShown() const;
    TRectangle wholePaintBoxInProject() const;
    int32_t shownFrameIndex() const;

    // Input (positions in paint-box pixels).
    bool ignoresInput() const;
    void paintBoxMouseDown(QMouseEvent& event, const TPoint& position);
    void paintBoxMouseMove(const TPoint& position, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
    void paintBoxMouseUp(QMouseEvent& event, const TPoint& position);
    void paintBoxDoubleClick(QMouseEvent& event, const TPoint& position);
    void paintBoxMouseEnter();
    void paintBoxMouseLeave();
    void paintBoxPaint(QPaintEvent& event);
    void storeCursorPositions(const TPoint& position);
    void autoScrollOnCursorMove(const TPoint& position);
    // Activates the view's window when the pointer moved over the view.
    void activateWindowOnHover(const TPoint& position);
    void actionEscapeExecute();

    // Bus events.
    bool canProcessEvent(const TAppEvent& event) const;
    void processEvent(TAppEvent& event);
    void btnResizeProjectClick();
    void arrangeBottomRows();

    // Components.
    QWidget* FPanelPaintbox = nullptr;
    TCanvasPaintBox* FPaintbox = nullptr;
    QScrollBar* FScrollBarHorizontal = nullptr;
    QScrollBar* FScrollBarVertical = nullptr;
    QWidget* FPanelBottom = nullptr;
    QWidget* FPanelBottomUpperHalf = nullptr;
    QWidget* FPanelBottomLowerHalf = nullptr;
    QWidget* FPanelZooming = nullptr;
    QCheckBox* FCheckBoxAllowBelowOne = nullptr;
    QScrollBar* FScrollBarZoom = nullptr;
    QLabel* FLabelZoomMultiplier = nullptr;
    QPushButton* FBtnNoZoom = nullptr;
    TInfoPanel* FPanelBrushDetails = nullptr;
    TInfoPanel* FPanelFontCharacter = nullptr;
    TInfoPanel* FPanelStereoDrawing = nullptr;
    TInfoPanel* FPanelTileInfo = nullptr;
    TInfoPanel* FPanelProjectSize = nullptr;
    QPushButton* FBtnResizeProject = nullptr;
    bool FProjectSizeInUpperRow = false;
    QTimer* FSelectionUpdateTimer = nullptr;

    // Fields.
    QString FCanvasId;
    std::unique_ptr<TScreenBitmap> FScreenBitmap;
    std::unique_ptr<TBaseBitmap> FProjectViewPortBitmap;
    int32_t FMergeBitmapViewPortProjectXOffset = 0;
    TRectangle FViewPortProject;
    TRectangle FVisibleProjectArea;
    TRectangle FViewPortCanvas;
    TFloatPoint FViewCenterInProject = TFloatPoint::asEmpty();
    bool FViewPortDataRendered = false;
    // A render was asked for while view updates were paused; and the call
    // that draws it is already queued.
    bool FRenderPutOff = false;
    bool FPutOffRenderPosted = false;
    int32_t FUsableCanvasWidth = 0;
    int32_t FUsableCanvasHeight = 0;
    int32_t FMaxProjectWidthOnCanvas = 0;
    int32_t FMaxProjectHeightOnCanvas = 0;
    int32_t FMaxVisibleProjectWidthOnCanvas = 0;
    int32_t FMaxVisibleProjectHeightOnCanvas = 0;
    int32_t FHorizontalProjectMargin = 0;
    int32_t FVerticalProjectMargin = 0;
    TRectangle FVisibleProjectAreaBeforeScaleOrMove;
    TRectangle FVisibleProjectAreaBeforeScaleOrMoveOnBitmap;
    TFloatPoint FCurrentCursorProjectPos = TFloatPoint::asEmpty();
    TPoint FCurrentCursorCanvasPos;
    // Where the pointer was last seen over the paint box (screen pixels);
    // none until it moves there after entering.
    std::optional<QPoint> FHoverPointer;
    float FScaleFactor = 1.0f;
    TDrawingAreaFrame* FFrameToFollow = nullptr;
    bool FShowTwinImageAs3d = false;
    bool FShowIndicatorLayer = false;
    bool FShowCoordinates = false;
    bool FShowExtraAttributes = false;
    TFrameCoordinateDisplay* FCoordinateDisplayFrame = nullptr;
    TAppEventHandler* FAppEventHandler = nullptr;
    int32_t FViewLifetimeTicket = 0;
    int64_t FLayerPixelsRendered = 0;
    int32_t FToolCursor = 0;
};
