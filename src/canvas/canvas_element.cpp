/*
 * Holds the state and default behaviour that drawable canvas elements share; subclasses supply the
 * drawing and usually the areas. State changes set the full-update flag and pass an area to the
 * recorder that the stack attached, so nothing is recorded outside a stack. The bound view is a
 * borrowed pointer that decides under which identifier areas are recorded. A lifetime subscription
 * held from constructor to destructor clears that pointer when the view is destroyed.
 */
#include "canvas/canvas_element.h"

#include "canvas/canvas_update_area_recorder.h"
#include "canvas/canvas_view_information.h"

TCanvasElement::TCanvasElement(const QString& id, int32_t zOrderPosition)
    : FId(id),
      FZOrderPosition(zOrderPosition)
{
    // The callback captures this, so the ticket must be kept and the subscription ended before the
    // element is gone.
    FViewLifetimeTicket =
        TCanvasViewLifetime::subscribe([this](ICanvasViewInformation* view) { forgetDestroyedView(view); });
}

TCanvasElement::~TCanvasElement()
{
    TCanvasViewLifetime::unsubscribe(FViewLifetimeTicket);
}

void TCanvasElement::setVisible(bool value)
{
    if (value == FVisible)
        return;
    // The flag and the area come before the assignment because getProjectArea is virtual and a
    // subclass may answer differently once the state has changed.
    FPlanFullUpdate = true;
    // The former area, so a view repaints where a hidden element was.
    addPendingUpdateArea(getProjectArea());
    FVisible = value;
}

void TCanvasElement::setEnabled(bool value)
{
    if (value == FEnabled)
        return;
    // Same order as in setVisible: the area is taken while the old state still holds.
    FPlanFullUpdate = true;
    addPendingUpdateArea(getProjectArea());
    FEnabled = value;
}

bool TCanvasElement::isShownOnCanvas(const QString& /*canvasId*/) const
{
    return true;
}

void TCanvasElement::prepareRendering() {}

void TCanvasElement::finalizeRendering() {}

TRectangle TCanvasElement::getCanvasArea(const ICanvasViewInformation& /*canvasViewInformation*/) const
{
    return EmptyRectangle;
}

TRectangle TCanvasElement::getProjectArea(const ICanvasViewInformation* /*canvasViewInformation*/) const
{
    return EmptyRectangle;
}

void TCanvasElement::addPendingUpdateArea(const TRectangle& area)
{
    if (FUpdateAreaRecorder == nullptr)
        return;
    if (FCanvasViewInformation != nullptr)
        FUpdateAreaRecorder->add(FCanvasViewInformation->getCanvasId(), area);
    else
        FUpdateAreaRecorder->add(area);
}

TRectangle TCanvasElement::getCanvasArea() const
{
    return FCanvasViewInformation == nullptr ? EmptyRectangle : getCanvasArea(*FCanvasViewInformation);
}

TRectangle TCanvasElement::getProjectArea() const
{
    return getProjectArea(FCanvasViewInformation);
}

void TCanvasElement::setCanvasView(ICanvasViewInformation* canvasViewInformation)
{
    // Binding the same view again records nothing, so the stack may rebind its elements at every
    // cursor entry.
    if (canvasViewInformation == FCanvasViewInformation)
        return;
    FCanvasViewInformation = canvasViewInformation;
    // Unbinding sets the flag but records no area. A caller that wants the old place repainted
    // must record it before passing null, as the stack does.
    FPlanFullUpdate = true;
    if (canvasViewInformation != nullptr)
        addPendingUpdateArea(getProjectArea(canvasViewInformation));
}

bool TCanvasElement::displaysOnCanvas(const QString& canvasId) const
{
    // An unbound kind of element depends on isShownOnCanvas alone. A view-bound one must also have
    // a view with this identifier, so it shows nowhere while it has none.
    if (!FCanvasViewBound)
        return isShownOnCanvas(canvasId);
    return FCanvasViewInformation != nullptr && FCanvasViewInformation->getCanvasId() == canvasId &&
           isShownOnCanvas(canvasId);
}

void TCanvasElement::render(const TRectangle& projectArea, TBaseBitmap& canvasBitmap,
                            const ICanvasViewInformation& canvasViewInformation)
{
    // Wraps the single rectangle in a list so that subclasses need to implement only the list
    // form.
    TRectangleList areas;
    areas.add(projectArea);
    render(areas, canvasBitmap, canvasViewInformation);
}

bool TCanvasElement::cursorInRange(const TPoint& cursorPos, const ICanvasViewInformation& canvasViewInformation) const
{
    // Asks for the area on the view passed in, which need not be the bound one. The default canvas
    // area is empty, so a subclass must override it to be hit.
    return getCanvasArea(canvasViewInformation).isInArea(cursorPos);
}

void TCanvasElement::setCursorEnterEventHandler(TCanvasElementCursorEventHandler handler)
{
    FCursorEnterEventHandler = std::move(handler);
}

void TCanvasElement::setCursorLeaveEventHandler(TCanvasElementEventHandler handler)
{
    FCursorLeaveEventHandler = std::move(handler);
}

void TCanvasElement::setCursorMoveEventHandler(TCanvasElementCursorEventHandler handler)
{
    FCursorMoveEventHandler = std::move(handler);
}

void TCanvasElement::setCursorDownEventHandler(TCanvasElementCursorButtonEventHandler handler)
{
    FCursorDownEventHandler = std::move(handler);
}

void TCanvasElement::setCursorUpEventHandler(TCanvasElementCursorButtonEventHandler handler)
{
    FCursorUpEventHandler = std::move(handler);
}

// Compares first, since the notice may concern a view other than the bound one. The pointer is
// cleared without recording an area, because recording would ask the dying view for its
// identifier.
void TCanvasElement::forgetDestroyedView(ICanvasViewInformation* view)
{
    // The view is going away: nothing of it may be asked any more.
    if (view == FCanvasViewInformation)
        FCanvasViewInformation = nullptr;
}
