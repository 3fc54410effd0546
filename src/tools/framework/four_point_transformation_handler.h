#pragma once

// TFourPointTransformationHandler: the interactive front of a quad on the
// canvas. It puts up to nine handle elements, four edge lines and one
// invisible interaction element into a project's canvas element stack, turns
// drags on them into constrained quad changes (by its mode and the held
// modifier keys), handles the transformation shortcuts, picks cursors and
// hints, refuses runaway sizes and reports every change to its owner.
//
// updateTransformation is the one commit point: a change that passes the size
// check is shown, reported through onTransformationChanged and the bus
// (TTransformationChanged), and becomes the baseline of the next one. A drag
// or key action that changed the quad ends with onTransformationChangeFinalized
// carrying the state before it, where owners record their undo step.
//
// The elements are not owned by the stack (autoFree off): the handler frees
// them, and tearDown takes them out of the stack first.

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/enumerations.h"
#include "base/float_point.h"
#include "base/geometry_types.h"
#include "canvas/canvas_element.h"
#include "core/app_event_queue.h"
#include "model/image/four_point_transformation.h"
#include "model/selection/four_point_transformation_operation.h" // TTransformationOperationTriggered
#include "model/project/item_selection.h"
#include "tools/framework/named_shortcuts.h"

class ICanvasViewInformation;
class TCanvasElementStack;
class TDirectionLineCanvasOverlay;
class TDrawingFramework;
class TTransformationHandleCanvasOverlay;

class TFourPointTransformationHandler
{
public:
    enum TMode : uint8_t
    {
        fptmFree,
        fptmRotateOnly,
        fptmSkewOnly,
        fptmResizeOnly,
        fptmOrthogonalResizeAndCenteredRotateOnly
    };
    // Snapping of the corners to pixel centres after handle drags.
    enum TCornerSnapMode : uint8_t { csmNone, csmOnCornerMove, csmOnCornerMoveAndEdgeMove };

    // Masks over THandleType (bit 1 << handle).
    static constexpr uint16_t CornerHandlesMask = 170;
    static constexpr uint16_t EdgeHandlesMask = 340;
    static constexpr uint16_t ReferencePointHandleMask = 512;

    // Z-orders: edge lines, interaction element, handle h at base + h.
    static constexpr int32_t EdgeLineZOrder = 20000;
    static constexpr int32_t InteractionZOrder = 20001;
    static constexpr int32_t HandleZOrderBase = 20002;
    static constexpr int32_t ReferencePointZOrder = 20022;
    // Refused quads: wider or higher than this, or larger than MaxTargetPixels.
    static constexpr int32_t MaxTargetExtent = 32000;
    static constexpr int64_t MaxTargetPixels = 200000000;

    static const QString HandleIdPrefix; // "DISTORTION_HANDLE-"
    static const QString TopEdgeId;
    static const QString RightEdgeId;
    static const QString BottomEdgeId;
    static const QString LeftEdgeId;
    static const QString InteractionId;

    // Cursor numbers of getCursor.
    static constexpr int32_t crRotation = 15;
    static constexpr int32_t crFreeMove = 26;
    // Size cursors by the direction of the edge (truncated angle modulo 180):
    // 23..77, 78..113, 114..158, and the rest.
    static constexpr int32_t crSizeAlong45 = 52;
    static constexpr int32_t crSizeAlong90 = 50;
    static constexpr int32_t crSizeAlong135 = 51;
    static constexpr int32_t crSizeAlong0 = 49;
    static constexpr int32_t crMove = 53;
    static constexpr int32_t crSkew = 54;
    static constexpr int32_t crStampAllFrames = 55;
    static constexpr int32_t crStampCurrentFrame = 56;
    static constexpr int32_t crReferencePoint = 57;

    using TOnTransformationChanged =
        std::function<void(const TFourPointTransformation& previous, TFourPointTransformation& current)>;
    using TOnTransformationHandleHoverChange = std::function<void(THandleType handle)>;
    using TOnOperationOptionsChanged = std::function<void()>;
    using TOnCanvasCursorMove = std::function<void(const TFloatPoint& projectPos)>;
    // Stamps the object at the drag start; answers whether it did.
    using TOnStamp = std::function<bool(const TFloatPoint& projectPos)>;
    using TOnTransformationChangeFinalized = std::function<void(const TFourPointTransformation& previous)>;

    // The handles of a mode: 1022 free, 512 rotate-only, 340 skew-only, 510 the resize modes.
    static uint16_t handleMaskOf(TMode mode);
    // "DISTORTION_HANDLE-hetTopLeft" and so on.
    static QString handleElementId(THandleType handle);
    // The handle named by an element id; 255 for an id that names none.
    static uint8_t handleTypeOfElementId(const QString& id);

    // Creates the quads and the elements of the mode, all hidden and disabled.
    TFourPointTransformationHandler(TDrawingFramework& drawingFramework, TMode mode);
    ~TFourPointTransformationHandler();
    TFourPointTransformationHandler(const TFourPointTransformationHandler&) = delete;
    TFourPointTransformationHandler& operator=(const TFourPointTransformationHandler&) = delete;

    // --- Life cycle ----------------------------------------------------------------------
    // Tears down, then starts a quad with its top-left at the truncated
    // position plus (0.5, 0.5) and puts the elements into the stack.
    void setup(TCanvasElementStack& canvasElementStack, const TFloatPoint& position, const TPoint& sourceSize,
               const TPoint& targetSize);
    // The same start without touching the elements.
    void resetTransformation(const TFloatPoint& position, const TPoint& sourceSize, const TPoint& targetSize);
    // Hides the elements, takes them out of the stack and resets the quads.
    void tearDown();

    // --- Commit --------------------------------------------------------------------------
    void updateTransformation();
    void refresh();
    void applyTransformationHandlesToOverlays();
    void fireChangeEvent();

    // --- Quad commands (each commits) ------------------------------------------------------
    TFloatPoint getTopLeft() const;
    void setTopLeft(const TFloatPoint& position);
    void setReferencePoint(TReferencePointDock dock);
    void setReferencePointUndocked(const TFloatPoint& position);
    void setRelativeReferencePoint(bool relative);
    void flipHorizontal();
    void flipVertical();
    void rotate90Ccw();
    void rotate90Cw();
    void rotate180();

    // --- Elements ------------------------------------------------------------------------
    void showCanvasElements();
    void hideCanvasElements();
    void enableElements();
    void disableCanvasElements();

    // --- Queries -------------------------------------------------------------------------
    // The first handle (ascending) under the cursor; hetNone when none.
    THandleType getActiveHandle() const;
    // The cursor is over one of the handles of the mask.
    bool isAnyHandleActive(uint16_t handles) const;
    // The cursor is over the interaction element.
    bool isNoHandleActive() const;
    // Alt is held.
    static bool isPlaceSingleFrameKeyActive();
    // Ctrl is held.
    static bool isPlaceAllFramesKeyActive();

    // --- Keys, cursor, hint ------------------------------------------------------------------
    bool isShortCutUsed(TShortCut shortCut) const;
    bool processKeyToggle(uint16_t key, TShiftState extraKeys, bool down);
    int32_t getCursor() const;
    QString getHint() const;

    // --- Properties ------------------------------------------------------------------------
    TFourPointTransformation& transformation() { return *FTransformation; }
    const TFourPointTransformation& transformation() const { return *FTransformation; }
    const TFourPointTransformation& previousTransformation() const { return *FPreviousTransformation; }
    TMode mode() const { return FMode; }
    bool isCursorInObjectArea() const { return FIsCursorInObjectArea; }
    const TFloatPoint& currentCursorPos() const { return FCurrentCursorPos; }
    bool enableEdgeLines() const { return FEnableEdgeLines; }
    void setEnableEdgeLines(bool value) { FEnableEdgeLines = value; }
    TCornerSnapMode cornerSnapMode() const { return FCornerSnapMode; }
    void setCornerSnapMode(TCornerSnapMode value) { FCornerSnapMode = value; }
    float displayScale() const { return FDisplayScale; }
    // The stack the elements are in; null while torn down.
    TCanvasElementStack* canvasElementStack() const { return FCanvasElementStack; }
    // The element of a handle; null when the mode has none.
    TTransformationHandleCanvasOverlay* handleOverlay(THandleType handle) const;
    TCanvasElement& interactionElement() const;

    void setOnTransformationChanged(TOnTransformationChanged handler) { FOnTransformationChanged = std::move(handler); }
    void setOnCursorEnterHandle(TOnTransformationHandleHoverChange handler)
    {
        FOnCursorEnterHandle = std::move(handler);
    }
    void setOnCursorLeaveHandle(TOnTransformationHandleHoverChange handler)
    {
        FOnCursorLeaveHandle = std::move(handler);
    }
    void setOnOperationOptionsChanged(TOnOperationOptionsChanged handler)
    {
        FOnOperationOptionsChanged = std::move(handler);
    }
    void setOnCanvasCursorMove(TOnCanvasCursorMove handler) { FOnCanvasCursorMove = std::move(handler); }
    void setOnStamp(TOnStamp handler) { FOnStamp = std::move(handler); }
    void setOnTransformationChangeFinalized(TOnTransformationChangeFinalized handler)
    {
        FOnTransformationChangeFinalized = std::move(handler);
    }

private:
    class TInteractionCanvasElement;

    // Modifier bits as read from the keyboard: Shift 1, Alt 2, Ctrl 4.
    static uint8_t readModifierKeys();
    static bool isRotatingMode(TMode mode);
    static bool isResizeMode(TMode mode);

    void createElements();
    void connectCursorHandlers(TCanvasElement& element);
    void addElementsToStack();
    void setElementsVisibility(bool visible);
    void setHandlesVisibility(bool visible);
    void setEdgeLinesVisibility(bool visible);
    // The quad is too large to accept (or has lost its corners).
    bool isRefusedSize() const;
    void refreshInObjectState(const TFloatPoint& projectPos);
    void finalizeChange();

    // Cursor handlers of the elements.
    void elementCursorDown(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& view,
                           TExtendedMouseButton button);
    void elementCursorMove(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& view);
    void elementCursorUp(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& view,
                         TExtendedMouseButton button);
    void elementCursorEnter(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& view);
    void elementCursorLeave(TCanvasElement& element);

    // The drag rules.
    void dragCorner(THandleType handle, uint8_t keys);
    void dragEdge(THandleType handle, uint8_t keys);
    void dragReferencePoint();
    void dragObject(uint8_t keys);
    void rotateByDrag(uint8_t keys);
    // Applies one keyboard shortcut; false when it is not one of the table's or the mode has no rule.
    bool applyShortCut(TShortCut shortCut);
    int32_t cursorOfEdgeAngle(double angle) const;

    std::unique_ptr<TFourPointTransformation> FTransformation;
    std::unique_ptr<TFourPointTransformation> FPreviousTransformation;
    std::unique_ptr<TFourPointTransformation> FInitialTransformation;
    TCanvasElementStack* FCanvasElementStack = nullptr;
    // Indexed by handle type; null where the mode has no handle.
    std::array<std::unique_ptr<TTransformationHandleCanvasOverlay>, 10> FHandleOverlays;
    std::unique_ptr<TDirectionLineCanvasOverlay> FTopEdgeOverlay;
    std::unique_ptr<TDirectionLineCanvasOverlay> FRightEdgeOverlay;
    std::unique_ptr<TDirectionLineCanvasOverlay> FBottomEdgeOverlay;
    std::unique_ptr<TDirectionLineCanvasOverlay> FLeftEdgeOverlay;
    std::unique_ptr<TCanvasElement> FInteractionCanvasElement;
    float FDisplayScale = 1.0f;
    TFloatPoint FCursorDownPos = TFloatPoint::asEmpty();
    TFloatPoint FCurrentCursorPos = TFloatPoint::asEmpty();
    TOnTransformationChanged FOnTransformationChanged;
    TOnTransformationHandleHoverChange FOnCursorEnterHandle;
    TOnTransformationHandleHoverChange FOnCursorLeaveHandle;
    TOnOperationOptionsChanged FOnOperationOptionsChanged;
    TOnCanvasCursorMove FOnCanvasCursorMove;
    TOnStamp FOnStamp;
    TOnTransformationChangeFinalized FOnTransformationChangeFinalized;
    bool FIsCursorInObjectArea = false;
    TMode FMode;
    bool FEnableEdgeLines = true;
    TFloatPoint FOverallMovementInitialTopLeft = TFloatPoint::asEmpty();
    bool FStampedOnMoveStart = false;
    TFloatPoint FOverallDragStartPosition = TFloatPoint::asEmpty();
    bool FDragStartedInObjectArea = false;
    TCornerSnapMode FCornerSnapMode = csmNone;
    // The element pressed on; null while no button is down.
    TCanvasElement* FPressedElement = nullptr;
};

// Posted by every accepted change of a handler's quad, for panels showing the geometry.
class TTransformationChanged : public TAppEvent
{
public:
    explicit TTransformationChanged(TFourPointTransformationHandler& handler) : FFourPointTransformationHandler(handler)
    {
    }
    TFourPointTransformationHandler& fourPointTransformationHandler() const { return FFourPointTransformationHandler; }

private:
    TFourPointTransformationHandler& FFourPointTransformationHandler;
};
