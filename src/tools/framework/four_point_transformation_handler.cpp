/*
 * Lets the user move, turn, scale and distort a quad by dragging handles, edge lines and the
 * canvas itself, and reports every accepted step to listeners. Cursor events arrive at the canvas
 * elements, are turned into project coordinates, and are answered by drag rules that edit
 * FTransformation. updateTransformation then checks the result against FPreviousTransformation,
 * the last accepted quad, while FInitialTransformation keeps the quad as it was when a gesture
 * began. The elements belong to the handler but are listed in a canvas element stack from setup to
 * tearDown; a caller also has to enable and show them, as setup does neither.
 */
#include "tools/framework/four_point_transformation_handler.h"

#include <QStringList>

#include <cmath>

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_element_stack.h"
#include "canvas/canvas_view_information.h"
#include "canvas/direction_line_canvas_overlay.h"
#include "canvas/input_utils.h"
#include "canvas/transformation_handle_canvas_overlay.h"
#include "core/text_table.h"
#include "core/ui_services.h"

namespace {

// The modifier keys are single bits so that a combination can be a case label: Ctrl with Shift is
// 5, and all three together are 7.
constexpr uint8_t KeyShift = 1;
constexpr uint8_t KeyAlt = 2;
constexpr uint8_t KeyCtrl = 4;
// Lies outside the range of handle values, so it can't be mistaken for hetNone, which is 0.
constexpr uint8_t NoHandle = 255;

// Indexed by THandleType, so the order must match the enum. The names become part of the element
// ids and are compared again in handleTypeOfElementId.
const char16_t* const HandleNames[] = {u"hetNone",        u"hetTopLeft",      u"hetTopCenter",
                                       u"hetTopRight",    u"hetRightCenter",  u"hetBottomRight",
                                       u"hetBottomCenter", u"hetBottomLeft",  u"hetLeftCenter",
                                       u"hetReferencePoint"};

// Handle h owns bit h of a handle mask, so hetTopLeft, with value 1, gives 2 and
// hetReferencePoint, with value 9, gives 512.
uint16_t HandleBit(THandleType handle)
{
    return static_cast<uint16_t>(1u << handle);
}

// The calculator is built anew for each call because the view's scale and scroll state can differ
// from one event to the next.
TFloatPoint ProjectPosition(TPoint canvasPos, const ICanvasViewInformation& view)
{
    return TCanvasCoordinateCalculator::build(view).canvasToProject(canvasPos);
}

// The keyboard shortcuts the handler reacts to, in the order they are tried.
enum TShortCutAction : uint8_t { saMove, saFlipX, saFlipY, saRotate };

// Ties a named shortcut to one edit of the quad. For the flips x and y stay 0 and are not read.
struct TShortCutEntry
{
    const char* name;
    TShortCutAction action;
    double x; // move distance x, or rotation degrees
    double y;
};

// The first entry whose name matches decides, so the order matters when two names share a key.
// Project y grows downwards, hence -1 for up, and positive degrees turn counter-clockwise, as in
// rotate90Ccw.
const TShortCutEntry ShortCutTable[] = {
    {"shortCutMoveObjectRight", saMove, 1, 0},
    {"shortCutMoveObjectLeft", saMove, -1, 0},
    {"shortCutMoveObjectUp", saMove, 0, -1},
    {"shortCutMoveObjectDown", saMove, 0, 1},
    {"shortCutMoveObjectRight10px", saMove, 10, 0},
    {"shortCutMoveObjectLeft10px", saMove, -10, 0},
    {"shortCutMoveObjectUp10px", saMove, 0, -10},
    {"shortCutMoveObjectDown10px", saMove, 0, 10},
    {"miFlipFramesHorizontal", saFlipX, 0, 0},
    {"miFlipFramesVertical", saFlipY, 0, 0},
    {"shortCutRotateObjectClockwise", saRotate, -1, 0},
    {"shortCutRotateObjectClockwise5", saRotate, -5, 0},
    {"shortCutRotateObjectCounterClockwise", saRotate, 1, 0},
    {"shortCutRotateObjectCounterClockwise5", saRotate, 5, 0},
    {"miRotateFrames90Ccw", saRotate, 90, 0},
    {"miRotateFrames90Cw", saRotate, -90, 0},
    {"miRotateFrames180", saRotate, 180, 0},
};

} // namespace

// Catches every cursor action on the visible canvas that misses a handle.
class TFourPointTransformationHandler::TInteractionCanvasElement : public TCanvasElement
{
public:
    explicit TInteractionCanvasElement(TFourPointTransformationHandler& handler)
        : TCanvasElement(InteractionId, InteractionZOrder), FTransformationHandler(handler)
    {
    }

    // Rendering is where a changed zoom gets noticed. FDisplayScale has to follow it because
    // dragReferencePoint converts its docking distance from screen to project units with it;
    // without a view the scale counts as 1.
    void prepareRendering() override
    {
        const ICanvasViewInformation* view = canvasViewInformation();
        const float scale = view != nullptr ? view->getScale() : 1.0f;
        if (scale != FTransformationHandler.FDisplayScale) {
            FTransformationHandler.FDisplayScale = scale;
            FTransformationHandler.applyTransformationHandlesToOverlays();
        }
    }
    TRectangle getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const override
    {
        return canvasViewInformation.getVisibleCanvasArea();
    }
    // Without a view there is no visible part of the project to cover, so the area is empty.
    TRectangle getProjectArea(const ICanvasViewInformation* canvasViewInformation) const override
    {
        return canvasViewInformation != nullptr ? canvasViewInformation->getVisibleProjectArea() : EmptyRectangle;
    }
    using TCanvasElement::getCanvasArea;
    using TCanvasElement::getProjectArea;
    // Draws nothing: the element exists only to receive cursor events.
    void render(const TRectangleList& /*projectAreas*/, TBaseBitmap& /*canvasBitmap*/,
                const ICanvasViewInformation& /*canvasViewInformation*/) override
    {
    }

private:
    TFourPointTransformationHandler& FTransformationHandler;
};

const QString TFourPointTransformationHandler::HandleIdPrefix = QStringLiteral("DISTORTION_HANDLE-");
const QString TFourPointTransformationHandler::TopEdgeId = QStringLiteral("CANVAS_OVERLAY_DISTORTION_TOP_EDGE");
const QString TFourPointTransformationHandler::RightEdgeId = QStringLiteral("CANVAS_OVERLAY_DISTORTION_RIGHT_EDGE");
const QString TFourPointTransformationHandler::BottomEdgeId =
    QStringLiteral("CANVAS_OVERLAY_DISTORTION_BOTTOM_EDGE");
const QString TFourPointTransformationHandler::LeftEdgeId = QStringLiteral("CANVAS_OVERLAY_DISTORTION_LEFT_EDGE");
const QString TFourPointTransformationHandler::InteractionId =
    QStringLiteral("CANVAS_OVERLAY_FOUR_POINT_TRANSFORMATION_HANDLER_INTERACTION");

// Bit h stands for handle h. 1022 sets bits 1 to 9, which is all eight size handles and the
// reference point; 510 sets bits 1 to 8 and so lacks the 512 of the reference point. An unknown
// mode gets no handles.
uint16_t TFourPointTransformationHandler::handleMaskOf(TMode mode)
{
    switch (mode) {
    case fptmFree: return 1022;
    case fptmRotateOnly: return ReferencePointHandleMask;
    case fptmSkewOnly: return EdgeHandlesMask;
    case fptmResizeOnly:
    case fptmOrthogonalResizeAndCenteredRotateOnly: return 510;
    }
    return 0;
}

// The inverse of handleTypeOfElementId: handle 1 becomes "DISTORTION_HANDLE-hetTopLeft". The
// handle must be a valid index into HandleNames.
QString TFourPointTransformationHandler::handleElementId(THandleType handle)
{
    return HandleIdPrefix + QString::fromUtf16(HandleNames[handle]);
}

// Recovers the handle from an element id, which is how the cursor methods learn what they were
// called for. The ids of the edge lines and of the interaction element lack the prefix and give
// NoHandle.
uint8_t TFourPointTransformationHandler::handleTypeOfElementId(const QString& id)
{
    if (!id.startsWith(HandleIdPrefix))
        return NoHandle;
    const QString name = id.mid(HandleIdPrefix.size());
    for (uint8_t handle = 0; handle <= hetReferencePoint; ++handle)
        if (name == QString::fromUtf16(HandleNames[handle]))
            return handle;
    return NoHandle;
}

// These are the modes in which a press outside the quad starts a rotation instead of a move.
bool TFourPointTransformationHandler::isRotatingMode(TMode mode)
{
    return mode == fptmFree || mode == fptmRotateOnly || mode == fptmOrthogonalResizeAndCenteredRotateOnly;
}

bool TFourPointTransformationHandler::isResizeMode(TMode mode)
{
    return mode == fptmResizeOnly || mode == fptmOrthogonalResizeAndCenteredRotateOnly;
}

// Reads the keys as they are now rather than at the press, so a drag changes its rule as soon as a
// modifier goes down or up.
uint8_t TFourPointTransformationHandler::readModifierKeys()
{
    uint8_t keys = 0;
    if (IsShiftKeyDown())
        keys |= KeyShift;
    if (IsAltKeyDown())
        keys |= KeyAlt;
    if (IsControlKeyDown())
        keys |= KeyCtrl;
    return keys;
}

bool TFourPointTransformationHandler::isPlaceSingleFrameKeyActive()
{
    return IsAltKeyDown();
}

bool TFourPointTransformationHandler::isPlaceAllFramesKeyActive()
{
    return IsControlKeyDown();
}

TFourPointTransformationHandler::TFourPointTransformationHandler(TDrawingFramework& /*drawingFramework*/, TMode mode)
    : FTransformation(std::make_unique<TFourPointTransformation>()),
      FPreviousTransformation(std::make_unique<TFourPointTransformation>()),
      FInitialTransformation(std::make_unique<TFourPointTransformation>()),
      FMode(mode)
{
    createElements();
}

// The stack holds plain pointers to elements that die with this object, so they have to be taken
// out of it first.
TFourPointTransformationHandler::~TFourPointTransformationHandler()
{
    tearDown();
}

// Builds the elements once; setup and tearDown only add them to a stack and remove them again.
// Handles that the mode doesn't offer stay null in FHandleOverlays, which is why every loop over
// that array tests the entry.
void TFourPointTransformationHandler::createElements()
{
    const uint16_t mask = handleMaskOf(FMode);
    for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h) {
        const auto handle = static_cast<THandleType>(h);
        if ((mask & HandleBit(handle)) == 0)
            continue;
        const bool reference = handle == hetReferencePoint;
        const auto shape =
            reference ? TTransformationHandleCanvasOverlay::htObjectCenter : TTransformationHandleCanvasOverlay::htSize;
        // Size handles get ascending z-orders from HandleZOrderBase by handle value, while the
        // reference point has a z-order of its own.
        auto overlay = std::make_unique<TTransformationHandleCanvasOverlay>(
            handleElementId(handle), reference ? ReferencePointZOrder : HandleZOrderBase + h, shape);
        connectCursorHandlers(*overlay);
        FHandleOverlays[h] = std::move(overlay);
    }
    FTopEdgeOverlay = std::make_unique<TDirectionLineCanvasOverlay>(TopEdgeId, EdgeLineZOrder);
    FRightEdgeOverlay = std::make_unique<TDirectionLineCanvasOverlay>(RightEdgeId, EdgeLineZOrder);
    FBottomEdgeOverlay = std::make_unique<TDirectionLineCanvasOverlay>(BottomEdgeId, EdgeLineZOrder);
    FLeftEdgeOverlay = std::make_unique<TDirectionLineCanvasOverlay>(LeftEdgeId, EdgeLineZOrder);
    FInteractionCanvasElement = std::make_unique<TInteractionCanvasElement>(*this);
    FInteractionCanvasElement->setInteractive(true);
    connectCursorHandlers(*FInteractionCanvasElement);

    // Everything starts hidden and disabled. Auto-free must be off because the unique_ptr members
    // own the elements; a stack that freed them too would delete them twice.
    auto prepare = [](TCanvasElement& element) {
        element.setVisible(false);
        element.setEnabled(false);
        element.setAutoFree(false);
        element.setCanvasViewBound(true);
    };
    for (auto& overlay : FHandleOverlays)
        if (overlay)
            prepare(*overlay);
    for (TDirectionLineCanvasOverlay* edge :
         {FTopEdgeOverlay.get(), FRightEdgeOverlay.get(), FBottomEdgeOverlay.get(), FLeftEdgeOverlay.get()}) {
        // The edge lines are mere decoration: they get no cursor handlers and must not take part
        // in cursor handling, so that a press on a line reaches the interaction element.
        edge->setInteractive(false);
        prepare(*edge);
    }
    prepare(*FInteractionCanvasElement);
}

// All handles and the interaction element share the same five methods, which tell them apart by
// the element passed in. The lambdas capture this, which holds because the handler owns the
// elements.
void TFourPointTransformationHandler::connectCursorHandlers(TCanvasElement& element)
{
    element.setCursorDownEventHandler([this](TCanvasElement& target, TPoint canvasPos, ICanvasViewInformation& view,
                                             TExtendedMouseButton button, TShiftState) {
        elementCursorDown(target, canvasPos, view, button);
    });
    element.setCursorMoveEventHandler([this](TCanvasElement& target, TPoint canvasPos, ICanvasViewInformation& view) {
        elementCursorMove(target, canvasPos, view);
    });
    element.setCursorUpEventHandler([this](TCanvasElement& target, TPoint canvasPos, ICanvasViewInformation& view,
                                           TExtendedMouseButton button, TShiftState) {
        elementCursorUp(target, canvasPos, view, button);
    });
    element.setCursorEnterEventHandler([this](TCanvasElement& target, TPoint canvasPos, ICanvasViewInformation& view) {
        elementCursorEnter(target, canvasPos, view);
    });
    element.setCursorLeaveEventHandler([this](TCanvasElement& target) { elementCursorLeave(target); });
}

// Null for a handle that the current mode doesn't offer as well as for a value beyond
// hetReferencePoint, such as NoHandle.
TTransformationHandleCanvasOverlay* TFourPointTransformationHandler::handleOverlay(THandleType handle) const
{
    return handle <= hetReferencePoint ? FHandleOverlays[handle].get() : nullptr;
}

TCanvasElement& TFourPointTransformationHandler::interactionElement() const
{
    return *FInteractionCanvasElement;
}

// --- Life cycle -------------------------------------------------------------------------------

void TFourPointTransformationHandler::setup(TCanvasElementStack& canvasElementStack, const TFloatPoint& position,
                                            const TPoint& sourceSize, const TPoint& targetSize)
{
    // A second setup without a tearDown in between must first take the elements out of the former
    // stack, otherwise they would be listed in both.
    tearDown();
    // Only the address is kept, so the stack has to stay alive until tearDown, which also runs in
    // the destructor.
    FCanvasElementStack = &canvasElementStack;
    // Puts the start position on a pixel centre: 12.7 is truncated to 12 and becomes 12.5.
    FTransformation->initialize(position.truncate().add(0.5, 0.5), sourceSize, targetSize);
    // With the baseline equal to the new quad, listeners aren't told of a change and the first
    // real edit is measured against this state.
    FPreviousTransformation->assign(*FTransformation);
    addElementsToStack();
    // The commit below sees no change, so the elements take their places here.
    applyTransformationHandlesToOverlays();
    updateTransformation();
}

// Starts over with a new quad while the elements stay in their stack with their visibility
// unchanged. As in setup, the baseline is set along with the quad, so this is not reported as a
// change.
void TFourPointTransformationHandler::resetTransformation(const TFloatPoint& position, const TPoint& sourceSize,
                                                          const TPoint& targetSize)
{
    FTransformation->initialize(position.truncate().add(0.5, 0.5), sourceSize, targetSize);
    FPreviousTransformation->assign(*FTransformation);
    applyTransformationHandlesToOverlays();
    updateTransformation();
}

// Needs FCanvasElementStack to be set. The sort comes last because it has to cover all the
// elements just added.
void TFourPointTransformationHandler::addElementsToStack()
{
    FCanvasElementStack->addElement(FInteractionCanvasElement.get(), false);
    for (auto& overlay : FHandleOverlays)
        if (overlay)
            FCanvasElementStack->addElement(overlay.get(), false);
    for (TDirectionLineCanvasOverlay* edge :
         {FTopEdgeOverlay.get(), FRightEdgeOverlay.get(), FBottomEdgeOverlay.get(), FLeftEdgeOverlay.get()})
        FCanvasElementStack->addElement(edge, false);
    FCanvasElementStack->sortElements();
}

// Can be called repeatedly and before any setup: without a stack it only hides, disables and
// resets. Afterwards the elements still exist and setup can use them again.
void TFourPointTransformationHandler::tearDown()
{
    setElementsVisibility(false);
    // Needed in addition to the line before, which leaves the edge lines alone when
    // FEnableEdgeLines is off.
    setEdgeLinesVisibility(false);
    disableCanvasElements();
    if (FCanvasElementStack != nullptr) {
        FCanvasElementStack->removeElement(InteractionId);
        for (auto& overlay : FHandleOverlays)
            if (overlay)
                FCanvasElementStack->removeElement(overlay->id());
        for (const QString& id : {TopEdgeId, RightEdgeId, BottomEdgeId, LeftEdgeId})
            FCanvasElementStack->removeElement(id);
        FCanvasElementStack = nullptr;
    }
    FIsCursorInObjectArea = false;
    FCursorDownPos = TFloatPoint::asEmpty();
    FPressedElement = nullptr;
    FTransformation->reset();
    FPreviousTransformation->reset();
    FInitialTransformation->reset();
}

// --- Commit -----------------------------------------------------------------------------------

bool TFourPointTransformationHandler::isRefusedSize() const
{
    // Crossing parallel lines leaves NaN or infinite corners, whose size no
    // check could measure.
    for (THandleType corner : {hetTopLeft, hetTopRight, hetBottomRight, hetBottomLeft}) {
        const TFloatPoint position = FTransformation->getPosition(corner);
        if (!std::isfinite(position.Fx) || !std::isfinite(position.Fy))
            return true;
    }
    // Counts the pixels touched, both ends included: from 0.5 to 9.5 the floors are 0 and 9, which
    // gives 10. The sums and the product are in double, so a huge quad can't overflow an integer
    // before it is compared.
    const TFloatPoint topLeft = FTransformation->getTargetAreaTopLeft();
    const TFloatPoint bottomRight = FTransformation->getTargetAreaBottomRight();
    const double width = std::floor(bottomRight.Fx) - std::floor(topLeft.Fx) + 1;
    const double height = std::floor(bottomRight.Fy) - std::floor(topLeft.Fy) + 1;
    return width > MaxTargetExtent || height > MaxTargetExtent
           || width * height > static_cast<double>(MaxTargetPixels);
}

// The single commit point that the drag rules, commands and shortcuts go through. An unchanged
// quad returns at once, so listeners aren't called for nothing. A refused quad falls back to the
// last accepted one; listeners are still called then, with equal old and new quads.
void TFourPointTransformationHandler::updateTransformation()
{
    if (FPreviousTransformation->equals(*FTransformation))
        return;
    if (isRefusedSize())
        FTransformation->assign(*FPreviousTransformation);
    // The handles move before the listeners run, so a listener that looks at the elements finds
    // them in step with the quad.
    applyTransformationHandlesToOverlays();
    // A listener can edit the live quad during the call. This copy shows afterwards whether it
    // did.
    TFourPointTransformation reported;
    reported.assign(*FTransformation);
    fireChangeEvent();
    if (FTransformation->equals(reported)) {
        // Only an uncorrected quad becomes the new baseline. It is assigned after the event,
        // because listeners are given the old baseline as the previous state.
        FPreviousTransformation->assign(*FTransformation);
    } else {
        // A listener corrected the quad; the baseline stays where it was.
        FTransformation->updateExtraHandles();
        applyTransformationHandlesToOverlays();
    }
}

// Brings the elements in line with the quad without a size check and without telling listeners.
void TFourPointTransformationHandler::refresh()
{
    applyTransformationHandlesToOverlays();
}

// The extra handles are derived from the corners and must be brought up to date first, since the
// loop below reads their positions too.
void TFourPointTransformationHandler::applyTransformationHandlesToOverlays()
{
    FTransformation->updateExtraHandles();
    for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h)
        if (FHandleOverlays[h])
            FHandleOverlays[h]->setProjectPos(FTransformation->getPosition(static_cast<THandleType>(h)));
    const TFloatPoint topLeft = FTransformation->getPosition(hetTopLeft);
    const TFloatPoint topRight = FTransformation->getPosition(hetTopRight);
    const TFloatPoint bottomRight = FTransformation->getPosition(hetBottomRight);
    const TFloatPoint bottomLeft = FTransformation->getPosition(hetBottomLeft);
    FTopEdgeOverlay->showDirectionLine(topLeft, topRight);
    FRightEdgeOverlay->showDirectionLine(topRight, bottomRight);
    FBottomEdgeOverlay->showDirectionLine(bottomLeft, bottomRight);
    FLeftEdgeOverlay->showDirectionLine(topLeft, bottomLeft);
}

// The direct callback runs before the application event, so an event receiver sees a quad that the
// callback may already have corrected. Either target may be missing.
void TFourPointTransformationHandler::fireChangeEvent()
{
    if (FOnTransformationChanged)
        FOnTransformationChanged(*FPreviousTransformation, *FTransformation);
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TTransformationChanged>(*this));
}

// Ends a gesture by handing out the quad from before it, which lets a listener treat the whole
// drag as one change. FInitialTransformation must have been taken at the start of the gesture, as
// elementCursorDown and applyShortCut do. A gesture that ends where it began reports nothing.
void TFourPointTransformationHandler::finalizeChange()
{
    if (FOnTransformationChangeFinalized && !FInitialTransformation->equals(*FTransformation))
        FOnTransformationChangeFinalized(*FInitialTransformation);
}

// --- Quad commands ------------------------------------------------------------------------------

TFloatPoint TFourPointTransformationHandler::getTopLeft() const
{
    return FTransformation->getPosition(hetTopLeft);
}

// This and the following commands commit but don't call finalizeChange, so listeners hear of the
// change but not of a finished gesture.
void TFourPointTransformationHandler::setTopLeft(const TFloatPoint& position)
{
    FTransformation->realign(position);
    updateTransformation();
}

void TFourPointTransformationHandler::setReferencePoint(TReferencePointDock dock)
{
    FTransformation->setReferencePoint(dock);
    updateTransformation();
}

// The position is set first and the dock cleared after it, so the point ends up free even if it
// lies on a docking place.
void TFourPointTransformationHandler::setReferencePointUndocked(const TFloatPoint& position)
{
    FTransformation->setReferencePoint(position, 0);
    FTransformation->setReferencePoint(rpdNone);
    updateTransformation();
}

// Doesn't commit, unlike its neighbours: it changes how the reference point is treated, and no
// change event follows from this call.
void TFourPointTransformationHandler::setRelativeReferencePoint(bool relative)
{
    FTransformation->setRelativeReferencePoint(relative);
}

void TFourPointTransformationHandler::flipHorizontal()
{
    FTransformation->flipHorizontal();
    updateTransformation();
}

void TFourPointTransformationHandler::flipVertical()
{
    FTransformation->flipVertical();
    updateTransformation();
}

void TFourPointTransformationHandler::rotate90Ccw()
{
    FTransformation->rotate(90);
    updateTransformation();
}

void TFourPointTransformationHandler::rotate90Cw()
{
    FTransformation->rotate(-90);
    updateTransformation();
}

void TFourPointTransformationHandler::rotate180()
{
    FTransformation->rotate(180);
    updateTransformation();
}

// --- Elements -----------------------------------------------------------------------------------

void TFourPointTransformationHandler::showCanvasElements()
{
    setElementsVisibility(true);
}

void TFourPointTransformationHandler::hideCanvasElements()
{
    setElementsVisibility(false);
}

// Edge lines follow only while FEnableEdgeLines is on. Visibility and the enabled state are
// separate switches; this one leaves the latter alone.
void TFourPointTransformationHandler::setElementsVisibility(bool visible)
{
    setHandlesVisibility(visible);
    if (FEnableEdgeLines)
        setEdgeLinesVisibility(visible);
    FInteractionCanvasElement->setVisible(visible);
}

void TFourPointTransformationHandler::setHandlesVisibility(bool visible)
{
    for (auto& overlay : FHandleOverlays)
        if (overlay)
            overlay->setVisible(visible);
}

void TFourPointTransformationHandler::setEdgeLinesVisibility(bool visible)
{
    for (TDirectionLineCanvasOverlay* edge :
         {FTopEdgeOverlay.get(), FRightEdgeOverlay.get(), FBottomEdgeOverlay.get(), FLeftEdgeOverlay.get()})
        edge->setVisible(visible);
}

// Enables the edge lines even when they are switched off by FEnableEdgeLines; they stay unseen
// because visibility is set elsewhere.
void TFourPointTransformationHandler::enableElements()
{
    for (auto& overlay : FHandleOverlays)
        if (overlay)
            overlay->setEnabled(true);
    for (TDirectionLineCanvasOverlay* edge :
         {FTopEdgeOverlay.get(), FRightEdgeOverlay.get(), FBottomEdgeOverlay.get(), FLeftEdgeOverlay.get()})
        edge->setEnabled(true);
    FInteractionCanvasElement->setEnabled(true);
}

void TFourPointTransformationHandler::disableCanvasElements()
{
    for (auto& overlay : FHandleOverlays)
        if (overlay)
            overlay->setEnabled(false);
    for (TDirectionLineCanvasOverlay* edge :
         {FTopEdgeOverlay.get(), FRightEdgeOverlay.get(), FBottomEdgeOverlay.get(), FLeftEdgeOverlay.get()})
        edge->setEnabled(false);
    FInteractionCanvasElement->setEnabled(false);
}

// --- Queries ------------------------------------------------------------------------------------

THandleType TFourPointTransformationHandler::getActiveHandle() const
{
    for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h)
        if (FHandleOverlays[h] && FHandleOverlays[h]->mouseOver())
            return static_cast<THandleType>(h);
    return hetNone;
}

// The mask uses the bits of HandleBit, so several handles can be asked about in one call.
bool TFourPointTransformationHandler::isAnyHandleActive(uint16_t handles) const
{
    for (uint8_t h = hetTopLeft; h <= hetReferencePoint; ++h)
        if ((handles & HandleBit(static_cast<THandleType>(h))) != 0 && FHandleOverlays[h]
            && FHandleOverlays[h]->mouseOver())
            return true;
    return false;
}

// True only while the cursor is on the interaction element. It is not the opposite of
// getActiveHandle() != hetNone: with the cursor off the canvas there is no active handle and this
// is false as well.
bool TFourPointTransformationHandler::isNoHandleActive() const
{
    return FInteractionCanvasElement->mouseOver();
}

// --- Cursor handling ----------------------------------------------------------------------------

void TFourPointTransformationHandler::refreshInObjectState(const TFloatPoint& projectPos)
{
    // An empty position means that the cursor has left. Over a handle the state is false even if
    // the handle lies inside the quad.
    const bool inObject = !projectPos.isEmpty() && FInteractionCanvasElement->mouseOver()
                          && FTransformation->isInArea(projectPos);
    // Runs on every move, so listeners are told only when the cursor crosses the border of the
    // object.
    if (inObject == FIsCursorInObjectArea)
        return;
    FIsCursorInObjectArea = inObject;
    if (FOnOperationOptionsChanged)
        FOnOperationOptionsChanged();
}

// Records the press state that the whole drag is measured from. For a press on the interaction
// element it also chooses between rotating and moving: an empty FOverallDragStartPosition
// afterwards means rotation, which dragObject relies on.
void TFourPointTransformationHandler::elementCursorDown(TCanvasElement& element, TPoint canvasPos,
                                                        ICanvasViewInformation& view, TExtendedMouseButton button)
{
    const TFloatPoint position = ProjectPosition(canvasPos, view);
    FOverallDragStartPosition = TFloatPoint::asEmpty();
    FDragStartedInObjectArea = false;
    FCursorDownPos = position;
    FCurrentCursorPos = position;
    FPressedElement = &element;
    FInitialTransformation->assign(*FTransformation);
    if (&element != FInteractionCanvasElement.get())
        return;
    const bool inside = FTransformation->isInArea(position);
    // A right-button press outside the quad is left out here, so it moves the object even in a
    // rotating mode.
    if (!inside && button != embRight && isRotatingMode(FMode))
        return; // a rotation
    FDragStartedInObjectArea = inside;
    FOverallMovementInitialTopLeft = FTransformation->getPosition(hetTopLeft);
    FStampedOnMoveStart = false;
    FOverallDragStartPosition = position;
}

void TFourPointTransformationHandler::elementCursorMove(TCanvasElement& element, TPoint canvasPos,
                                                        ICanvasViewInformation& view)
{
    const TFloatPoint position = ProjectPosition(canvasPos, view);
    FCurrentCursorPos = position;
    const uint8_t keys = readModifierKeys();
    // No button is down, so this is mere hovering. During a drag the inside state is left as it
    // was at the press.
    if (FCursorDownPos.isEmpty()) {
        refreshInObjectState(position);
    } else if (&element == FInteractionCanvasElement.get()) {
        dragObject(keys);
    } else {
        const auto handle = static_cast<THandleType>(handleTypeOfElementId(element.id()));
        // Every step starts from the press state with the absolute cursor position.
        FTransformation->assign(*FInitialTransformation);
        if (TFourPointTransformation::isCornerHandle(handle))
            dragCorner(handle, keys);
        else if (TFourPointTransformation::isEdgeHandle(handle))
            dragEdge(handle, keys);
        else if (handle == hetReferencePoint)
            dragReferencePoint();
        // Also runs when the drag rule refused the key combination. The quad is then back at the
        // press state, so pressing a refused modifier in mid-drag undoes the drag so far.
        updateTransformation();
    }
    if (FOnCanvasCursorMove)
        FOnCanvasCursorMove(position);
}

void TFourPointTransformationHandler::elementCursorUp(TCanvasElement& element, TPoint canvasPos,
                                                      ICanvasViewInformation& view, TExtendedMouseButton button)
{
    const TFloatPoint position = ProjectPosition(canvasPos, view);
    // Alt with the left button places the reference point at the cursor, unless the same gesture
    // has already stamped; otherwise each Alt stamp would also displace the point.
    if (button == embLeft && IsAltKeyDown() && !FStampedOnMoveStart && &element == FInteractionCanvasElement.get()) {
        FTransformation->setReferencePoint(position, -1);
        updateTransformation();
    } else if (button == embRight) {
        FTransformation->setReferencePoint(rpdCenter);
        updateTransformation();
    }
    // Comes after the reference point changes above, so that they belong to the same finished
    // gesture.
    finalizeChange();
    applyTransformationHandlesToOverlays();
    FStampedOnMoveStart = false;
    // An empty press position is what tells elementCursorMove that no drag is running.
    FCursorDownPos = TFloatPoint::asEmpty();
    FPressedElement = nullptr;
}

void TFourPointTransformationHandler::elementCursorEnter(TCanvasElement& element, TPoint canvasPos,
                                                         ICanvasViewInformation& view)
{
    refreshInObjectState(ProjectPosition(canvasPos, view));
    const uint8_t handle = handleTypeOfElementId(element.id());
    if (handle != NoHandle)
        FHandleOverlays[handle]->setActiveShape();
    // Called for the interaction element too, with the value of NoHandle rather than hetNone, so a
    // listener must not use it as an index unchecked.
    if (FOnCursorEnterHandle)
        FOnCursorEnterHandle(static_cast<THandleType>(handle));
}

void TFourPointTransformationHandler::elementCursorLeave(TCanvasElement& element)
{
    // The empty position makes the cursor count as outside the object whatever element it left.
    // Entering the next element works the state out anew.
    refreshInObjectState(TFloatPoint::asEmpty());
    const uint8_t handle = handleTypeOfElementId(element.id());
    if (handle != NoHandle)
        FHandleOverlays[handle]->setInactiveShape();
    if (FOnCursorLeaveHandle)
        FOnCursorLeaveHandle(static_cast<THandleType>(handle));
}

// --- Drag rules ---------------------------------------------------------------------------------

void TFourPointTransformationHandler::dragCorner(THandleType handle, uint8_t keys)
{
    const TFloatPoint& target = FCurrentCursorPos;
    if (FMode != fptmFree && !isResizeMode(FMode))
        return;
    if ((keys & KeyCtrl) != 0 && FMode != fptmFree)
        return; // free corner moves would break the resize modes' shape
    switch (keys) {
    case 0: FTransformation->moveCornerPointScaling(handle, target); break;
    case KeyShift: FTransformation->moveCornerPointProportionalScaling(handle, target); break;
    case KeyAlt: FTransformation->moveCornerPointCenterScaled(handle, target, false); break;
    case KeyAlt | KeyShift: FTransformation->moveCornerPointCenterScaled(handle, target, true); break;
    case KeyCtrl: FTransformation->moveCornerPointFreely(handle, target); break;
    case KeyCtrl | KeyShift: FTransformation->moveCornerPointOnNearesNeibourEdge(handle, target); break;
    case KeyCtrl | KeyAlt: FTransformation->moveCornerPointDiagonalInverted(handle, target); break;
    default: FTransformation->moveCornerPointEdgeSymmetric(handle, target); break;
    }
    if (FCornerSnapMode != csmNone)
        FTransformation->snapCornersToMiddles();
}

// Works like dragCorner on the press state. Skew-only mode looks at Alt alone, while the other
// modes choose by the full combination. A refused combination returns before the snapping, so the
// quad stays exactly as it was at the press.
void TFourPointTransformationHandler::dragEdge(THandleType handle, uint8_t keys)
{
    const TFloatPoint& target = FCurrentCursorPos;
    if (FMode == fptmRotateOnly)
        return;
    if (FMode == fptmSkewOnly) {
        FTransformation->moveEdgeCenterOnEdge(handle, target, (keys & KeyAlt) != 0);
    } else {
        switch (keys) {
        case 0:
        case KeyShift: FTransformation->moveEdgeOnDiagonal(handle, target); break;
        case KeyAlt:
        case KeyAlt | KeyShift: FTransformation->moveEdgesCenterPointScaled(handle, target); break;
        case KeyCtrl | KeyShift: FTransformation->moveEdgeCenterOnEdge(handle, target, false); break;
        // Left for this case are Ctrl, Ctrl with Alt, and all three keys, which only the free mode
        // accepts.
        default:
            if (FMode != fptmFree)
                return;
            if (keys == KeyCtrl)
                FTransformation->moveEdgeCenterFreely(handle, target, false);
            else if (keys == (KeyCtrl | KeyAlt))
                FTransformation->moveEdgeCenterFreely(handle, target, true);
            else
                FTransformation->moveEdgeCenterOnEdge(handle, target, true);
            break;
        }
    }
    if (FCornerSnapMode != csmOnCornerMoveAndEdgeMove)
        return;
    if (isResizeMode(FMode))
        FTransformation->snapCornersToMiddles(*FPreviousTransformation);
    else
        FTransformation->snapCornersToMiddles();
}

void TFourPointTransformationHandler::dragReferencePoint()
{
    if (FMode != fptmFree && FMode != fptmRotateOnly)
        return;
    // Docks within 8 screen pixels.
    FTransformation->setReferencePoint(FCurrentCursorPos, 8.0 / FDisplayScale);
}

// Handles drags on the interaction element, rotation as well as movement. Both work from the press
// state, so a step that is skipped or repeated doesn't distort the result.
void TFourPointTransformationHandler::dragObject(uint8_t keys)
{
    if (FOverallDragStartPosition.isEmpty()) {
        // Alt outside the object is the gesture for placing the reference point on release, so it
        // must not turn the quad meanwhile.
        if ((keys & KeyAlt) != 0)
            return;
        FTransformation->assign(*FInitialTransformation);
        rotateByDrag(keys);
        updateTransformation();
        return;
    }
    // Waits until the cursor has left the pixel of the press, so a plain click doesn't stamp. The
    // callback runs before the quad moves in this step and is asked again on later steps until it
    // returns true, after which it is left alone for this drag.
    if (FOnStamp && !FStampedOnMoveStart
        && FCurrentCursorPos.intPoint(false) != FOverallDragStartPosition.intPoint(false))
        FStampedOnMoveStart = FOnStamp(FOverallDragStartPosition);
    const TFloatPoint displacement = FCurrentCursorPos.subtract(FOverallDragStartPosition);
    TFloatPoint offset;
    if ((keys & KeyShift) != 0) {
        // Locked to the 0, 45, 90 and 135 degree lines through the initial centre.
        const TFloatPoint center = FInitialTransformation->getEdgeCenterDiagonalsCrossPoint();
        offset = FInitialTransformation->getNearestPointOnLinesFromCenter(center.add(displacement)).subtract(center);
    } else {
        // Moves by whole pixels, so the quad keeps its fraction: a drag of 2.7 shifts a corner at
        // 10.5 to 12.5.
        offset = displacement.truncate();
    }
    // Adds the total offset to the top-left from the press, not to the current one, so truncated
    // fractions don't pile up.
    FTransformation->realign(FOverallMovementInitialTopLeft.add(offset));
    updateTransformation();
}

// Turns the quad around its reference point by the angle the cursor has swept since the press.
// dragObject has restored the press state before, so the angle is the total and not the step since
// the last event.
void TFourPointTransformationHandler::rotateByDrag(uint8_t keys)
{
    if (!isRotatingMode(FMode))
        return;
    const TFloatPoint reference = FTransformation->getPosition(hetReferencePoint);
    const double a0 = TFloatPointMath::getAngle(reference, FCursorDownPos);
    const double a1 = TFloatPointMath::getAngle(reference, FCurrentCursorPos);
    const double r = FTransformation->getRotationAngleToRightEdgeCenter();
    const auto dragged = static_cast<int32_t>(std::trunc(a1)) - static_cast<int32_t>(std::trunc(a0));
    double degrees;
    if ((keys & KeyShift) != 0)
        degrees = 15.0 * (dragged / 15) - r;
    else if ((keys & KeyCtrl) != 0)
        degrees = dragged - r;
    else
        degrees = a1 - a0;
    FTransformation->rotate(degrees);
}

// --- Keys ---------------------------------------------------------------------------------------

bool TFourPointTransformationHandler::isShortCutUsed(TShortCut shortCut) const
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return false;
    for (const TShortCutEntry& entry : ShortCutTable)
        if (shortcuts->matches(QString::fromLatin1(entry.name), shortCut))
            return true;
    return false;
}

// Edits the quad but leaves the commit to processKeyToggle. The first matching entry decides
// alone: if the mode forbids it, the search ends with false and later entries aren't tried.
bool TFourPointTransformationHandler::applyShortCut(TShortCut shortCut)
{
    const INamedShortcuts* shortcuts = NamedShortcuts();
    if (shortcuts == nullptr)
        return false;
    for (const TShortCutEntry& entry : ShortCutTable) {
        if (!shortcuts->matches(QString::fromLatin1(entry.name), shortCut))
            continue;
        if ((entry.action == saFlipX || entry.action == saFlipY) && FMode != fptmFree)
            return false;
        if (entry.action == saRotate && !isRotatingMode(FMode))
            return false;
        // A key press is a gesture of its own, so the state before it is kept for finalizeChange.
        FInitialTransformation->assign(*FTransformation);
        switch (entry.action) {
        case saMove: FTransformation->moveCorners(TFloatPoint::from(entry.x, entry.y)); break;
        case saFlipX: FTransformation->flipHorizontal(); break;
        case saFlipY: FTransformation->flipVertical(); break;
        case saRotate: FTransformation->rotate(entry.x); break;
        }
        return true;
    }
    return false;
}

// Performs a shortcut as a complete gesture: edit, commit, then the finished change. True means
// that the key was consumed, which a key release never is.
bool TFourPointTransformationHandler::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    // Comes before the test for down because releasing a modifier changes the available operations
    // just as pressing it does.
    if (FOnOperationOptionsChanged)
        FOnOperationOptionsChanged();
    if (!down)
        return false;
    if (!applyShortCut(ShortCut(key, extraKeys)))
        return false;
    // Must precede finalizeChange, as the commit may refuse the new size. The quad then equals the
    // initial one again and no finished change is reported.
    updateTransformation();
    finalizeChange();
    applyTransformationHandlesToOverlays();
    return true;
}

// --- Cursor and hint ----------------------------------------------------------------------------

int32_t TFourPointTransformationHandler::cursorOfEdgeAngle(double angle) const
{
    // Opposite directions share a cursor, so the angle is folded at 180: 225 becomes 45.
    const int32_t degrees = static_cast<int32_t>(std::trunc(angle)) % 180;
    if (degrees >= 23 && degrees <= 77)
        return crSizeAlong45;
    if (degrees >= 78 && degrees <= 113)
        return crSizeAlong90;
    if (degrees >= 114 && degrees <= 158)
        return crSizeAlong135;
    return crSizeAlong0;
}

// Follows the order of precedence of the gestures: the interaction element first, then the
// reference point, edges and corners. Returns 0 when the cursor is on none of the elements.
int32_t TFourPointTransformationHandler::getCursor() const
{
    const uint8_t keys = readModifierKeys();
    const bool ctrl = (keys & KeyCtrl) != 0;
    if (isNoHandleActive()) {
        if (!FIsCursorInObjectArea && isRotatingMode(FMode))
            return crRotation;
        // The stamp cursors appear only if a stamp callback is set. Alt is tested before Ctrl, so
        // it wins when both are held.
        if (FIsCursorInObjectArea && (keys & KeyAlt) != 0 && FOnStamp)
            return crStampCurrentFrame;
        if (FIsCursorInObjectArea && ctrl && FOnStamp)
            return crStampAllFrames;
        return crMove;
    }
    const THandleType handle = getActiveHandle();
    if (handle == hetReferencePoint)
        return crReferencePoint;
    if (TFourPointTransformation::isEdgeHandle(handle)) {
        const bool skewKeys = ctrl && (keys & KeyShift) != 0 && (FMode == fptmFree || FMode == fptmSkewOnly);
        if (skewKeys || FMode == fptmSkewOnly)
            return crSkew;
        if (ctrl && FMode == fptmFree)
            return crFreeMove;
        const TLine2 edge = FTransformation->getEdge(handle);
        return cursorOfEdgeAngle(TFloatPointMath::getAngle(edge.getStart(), edge.getEnd()));
    }
    if (TFourPointTransformation::isCornerHandle(handle)) {
        if (ctrl && FMode == fptmFree)
            return crFreeMove;
        const TLine2 cw = FTransformation->getCwEdge(handle);
        const TLine2 ccw = FTransformation->getCcwEdge(handle);
        const double mean = (TFloatPointMath::getAngle(cw.getStart(), cw.getEnd())
                             + TFloatPointMath::getAngle(ccw.getStart(), ccw.getEnd()))
                            / 2;
        return cursorOfEdgeAngle(mean);
    }
    return 0;
}

// Builds the text key from the handle under the cursor and the mode. The result is empty inside
// the object, and outside it in modes that don't rotate.
QString TFourPointTransformationHandler::getHint() const
{
    const QString prefix = QStringLiteral("STRING_CONST.tool.fourPointTransformations.");
    const THandleType handle = getActiveHandle();
    if (TFourPointTransformation::isCornerHandle(handle))
        return GetText(prefix
                       + (isResizeMode(FMode) ? QStringLiteral("cornerHandle.resizeOnly.usage.hint")
                                              : QStringLiteral("cornerHandle.usage.hint")));
    if (TFourPointTransformation::isEdgeHandle(handle)) {
        if (FMode == fptmSkewOnly)
            return GetText(prefix + QStringLiteral("edgeHandle.skewOnly.usage.hint"));
        return GetText(prefix
                       + (isResizeMode(FMode) ? QStringLiteral("edgeHandle.resizeOnly.usage.hint")
                                              : QStringLiteral("edgeHandle.usage.hint")));
    }
    if (handle == hetReferencePoint)
        return GetText(prefix + QStringLiteral("objectCenterHandle.usage.hint"));
    if (isNoHandleActive() && !FIsCursorInObjectArea && isRotatingMode(FMode))
        return GetText(prefix + QStringLiteral("rotation.usage.hint"));
    return QString();
}
