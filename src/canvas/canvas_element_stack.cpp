/*
 * Keeps canvas elements in z-order, routes cursor input to them and runs their update passes.
 * Input is hit-tested from the top down, while drawing goes from the bottom up over the same list.
 * A press makes the hit element the capturing one, and it keeps receiving moves until release or
 * until the cursor leaves. Elements share the stack's area recorder; a pass runs prepareRendering,
 * collectAreasToRender, render and finalizeRendering, which empties the recorder. Handlers may
 * remove elements, so the two remembered pointers are cleared on removal and read again after
 * handler calls.
 */
#include "canvas/canvas_element_stack.h"

#include <algorithm>

#include "canvas/canvas_element.h"
#include "canvas/canvas_view_information.h"

namespace {

// Handlers are called through a copy: one may remove (and free) its own element.
void NotifyLeave(TCanvasElement& element)
{
    // The auto variable is the copy; an unset handler converts to false and is skipped.
    if (auto handler = element.cursorLeaveEventHandler())
        handler(element);
}

} // namespace

TCanvasElementStack::TCanvasElementStack() = default;

TCanvasElementStack::~TCanvasElementStack()
{
    disposeElements();
}

void TCanvasElementStack::addElement(TCanvasElement* element, bool resort)
{
    if (element == nullptr)
        return;
    // The element now points into this stack, so it must pass through detach before the stack goes
    // away.
    element->setUpdateAreaRecorder(&FUpdateAreaRecorder);
    FElements.push_back(element);
    // Without the sort the element stays at the end, on top of the others, until sortElements
    // runs. Callers adding several can sort once after the last.
    if (resort)
        sortElements();
}

TCanvasElement* TCanvasElementStack::addElement(std::unique_ptr<TCanvasElement> element, bool resort)
{
    TCanvasElement* added = element.release();
    // The stack takes ownership here, so an element that had the flag switched off must have it on
    // again or it would leak.
    if (added != nullptr)
        added->setAutoFree(true);
    addElement(added, resort);
    return added;
}

void TCanvasElementStack::sortElements()
{
    // Stable, so elements of one z-order keep the order they were added in.
    std::stable_sort(FElements.begin(), FElements.end(), [](const TCanvasElement* a, const TCanvasElement* b) {
        return a->zOrderPosition() < b->zOrderPosition();
    });
}

TCanvasElement* TCanvasElementStack::findElement(const QString& id) const
{
    // With duplicate identifiers the lowest element in the list wins; removeElement picks the same
    // one.
    for (TCanvasElement* element : FElements)
        if (element->id() == id)
            return element;
    return nullptr;
}

void TCanvasElementStack::removeElement(const QString& id)
{
    const auto found = std::find_if(FElements.begin(), FElements.end(),
                                    [&id](const TCanvasElement* element) { return element->id() == id; });
    if (found == FElements.end())
        return;
    TCanvasElement* element = *found;
    // Recorded before unbinding and detaching: afterwards the view's identifier and then the
    // recorder would be gone, and the old place would not be repainted.
    if (element->visible())
        element->addPendingUpdateArea(element->getProjectArea());
    element->setCanvasView(nullptr);
    detach(static_cast<size_t>(found - FElements.begin()));
}

void TCanvasElementStack::disposeElements()
{
    // Unlike removeElement, this records no areas.
    while (!FElements.empty())
        detach(0);
}

void TCanvasElementStack::detach(size_t index)
{
    TCanvasElement* element = FElements[index];
    // The stack must never reach a removed element again.
    if (FCapturingElement == element)
        FCapturingElement = nullptr;
    if (FInteractiveElementUnderCursor == element)
        FInteractiveElementUnderCursor = nullptr;
    element->setUpdateAreaRecorder(nullptr);
    // Erased before deletion, so the list holds no dangling pointer while the destructor runs. An
    // element without autoFree stays alive and remains its owner's to free.
    FElements.erase(FElements.begin() + static_cast<std::ptrdiff_t>(index));
    if (element->autoFree())
        delete element;
}

void TCanvasElementStack::bindElements(ICanvasViewInformation& activeCanvasView)
{
    for (TCanvasElement* element : FElements)
        if (element->canvasViewBound())
            element->setCanvasView(&activeCanvasView);
}

void TCanvasElementStack::unbindElements()
{
    for (TCanvasElement* element : FElements)
    {
        if (!element->canvasViewBound())
            continue;
        // Must come before the unbinding, so the area is filed under the view being left and not
        // under the empty identifier.
        element->addPendingUpdateArea(element->getProjectArea());
        element->setCanvasView(nullptr);
    }
}

bool TCanvasElementStack::isElementOnCanvas(const TCanvasElement& element, const QString& canvasId)
{
    // An element that is not view-bound counts as present on each view.
    return !element.canvasViewBound() || element.displaysOnCanvas(canvasId);
}

void TCanvasElementStack::updateElementUnderCursor(const TPoint& canvasPos,
                                                   ICanvasViewInformation& canvasViewInformation)
{
    const QString canvasId = canvasViewInformation.getCanvasId();
    // While the view holds the capture every qualifying element counts as hit.
    const bool captured = canvasViewInformation.isCursorCaptured(true);
    TCanvasElement* hit = nullptr;
    // Backwards, so the topmost element wins. With z-orders 1, 5 and 5, the 5 added last is tested
    // first.
    for (auto it = FElements.rbegin(); it != FElements.rend(); ++it)
    {
        TCanvasElement* element = *it;
        if (!element->enabled() || !element->visible() || !element->interactive())
            continue;
        if (!isElementOnCanvas(*element, canvasId))
            continue;
        if (captured || element->cursorInRange(canvasPos, canvasViewInformation))
        {
            hit = element;
            break;
        }
    }

    TCanvasElement* previous = FInteractiveElementUnderCursor;
    // Leave is reported before the new element's enter, and not at all if the same element is hit
    // again.
    if (previous != nullptr && previous != hit)
    {
        previous->setMouseOver(false);
        NotifyLeave(*previous);
        // The leave handler may have removed the element just hit.
        if (!contains(hit))
            hit = nullptr;
    }
    // Stored before the enter handler runs, so if that handler removes the element, detach can
    // clear the pointer.
    FInteractiveElementUnderCursor = hit;
    if (hit != nullptr)
    {
        hit->setMouseOver(true);
        // Runs on each update that finds an element, also when it was already under the cursor.
        if (auto handler = hit->cursorEnterEventHandler())
            handler(*hit, canvasPos, canvasViewInformation);
    }
}

bool TCanvasElementStack::contains(const TCanvasElement* element) const
{
    // Compares addresses only, so it may be given a pointer to an element already freed; null is
    // not found.
    return std::find(FElements.begin(), FElements.end(), element) != FElements.end();
}

void TCanvasElementStack::cursorMove(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation)
{
    // During a capture the hit stays frozen, so a drag keeps reaching the pressed element even
    // outside its area.
    if (FCapturingElement == nullptr)
        updateElementUnderCursor(canvasPos, canvasViewInformation);
    // Read after the update, since an enter or leave handler may have removed the element.
    TCanvasElement* element = FInteractiveElementUnderCursor;
    if (element == nullptr)
        return;
    if (auto handler = element->cursorMoveEventHandler())
        handler(*element, canvasPos, canvasViewInformation);
}

void TCanvasElementStack::cursorEnter(ICanvasViewInformation& activeCanvasView)
{
    bindElements(activeCanvasView);
}

void TCanvasElementStack::cursorLeave()
{
    TCanvasElement* captured = FCapturingElement;
    if (captured != nullptr)
    {
        // Cleared before the leave handler is called, so the handler already sees the capture
        // ended.
        FCapturingElement = nullptr;
        captured->setMouseOver(false);
        NotifyLeave(*captured);
    }
    // Read only after the handler above: if that removed the element, detach has cleared this
    // pointer and no freed element is touched.
    TCanvasElement* underCursor = FInteractiveElementUnderCursor;
    if (underCursor != nullptr)
    {
        FInteractiveElementUnderCursor = nullptr;
        underCursor->setMouseOver(false);
        // After a press both pointers normally name one element, which must get a single leave
        // notice.
        if (underCursor != captured)
            NotifyLeave(*underCursor);
    }
}

void TCanvasElementStack::cursorDown(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation,
                                     TExtendedMouseButton button, TShiftState shift)
{
    if (button == embNone)
        return;
    // Hit-tests afresh, so a press works even if no move came before it at this position.
    updateElementUnderCursor(canvasPos, canvasViewInformation);
    // Set before the down handler, so an element that removes itself there is also dropped as the
    // capturing one.
    FCapturingElement = FInteractiveElementUnderCursor;
    TCanvasElement* element = FCapturingElement;
    if (element == nullptr)
        return;
    if (auto handler = element->cursorDownEventHandler())
        handler(*element, canvasPos, canvasViewInformation, button, shift);
}

void TCanvasElementStack::cursorUp(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation,
                                   TExtendedMouseButton button, TShiftState shift)
{
    TCanvasElement* element = FCapturingElement;
    if (element != nullptr)
    {
        if (auto handler = element->cursorUpEventHandler())
            handler(*element, canvasPos, canvasViewInformation, button, shift);
        // The capture lasts through the up handler and ends before the new hit test, which sends a
        // leave notice if the button was released outside the element.
        FCapturingElement = nullptr;
    }
    updateElementUnderCursor(canvasPos, canvasViewInformation);
}

void TCanvasElementStack::prepareRendering()
{
    // By index: an element may add areas, never elements, while it prepares.
    for (size_t i = 0; i < FElements.size(); ++i)
        FElements[i]->prepareRendering();
}

void TCanvasElementStack::collectAreasToRender(const QString& canvasId, TRectangleList& areaCollection) const
{
    // The areas are copied, not taken, so several views can collect from the same pass. Null means
    // nothing is recorded for this view.
    if (const TRectangleList* areas = FUpdateAreaRecorder.get(canvasId))
        areaCollection.append(*areas);
}

void TCanvasElementStack::render(const TRectangleList& areas, TBaseBitmap& canvasBitmap,
                                 const ICanvasViewInformation& canvasViewInformation)
{
    const QString canvasId = canvasViewInformation.getCanvasId();
    for (size_t i = 0; i < FElements.size(); ++i)
    {
        TCanvasElement* element = FElements[i];
        // List order runs from low to high z-order, so later elements paint over earlier ones.
        if (element->visible() && element->displaysOnCanvas(canvasId))
            element->render(areas, canvasBitmap, canvasViewInformation);
    }
}

void TCanvasElementStack::finalizeRendering()
{
    for (size_t i = 0; i < FElements.size(); ++i)
        FElements[i]->finalizeRendering();
    // Cleared last, so areas that elements add while finalizing are dropped too and the next pass
    // starts empty.
    FUpdateAreaRecorder.clear();
}
