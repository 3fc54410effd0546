#pragma once

// The canvas elements of one project, sorted by z-order (lowest first): it
// decides which interactive element is under the cursor, gives the pressed
// element the cursor until the button is released, gathers the areas the
// elements want redrawn and draws the visible ones into a view.
//
// The stack frees the elements whose autoFree is set when it removes them;
// the others belong to whoever added them. A removed element is never reached
// through the capture or the element under the cursor again.

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/rectangle_list.h"
#include "canvas/canvas_update_area_recorder.h"
#include "model/project/item_selection.h"
#include "model/project/project_parts.h"

class ICanvasViewInformation;
class TBaseBitmap;
class TCanvasElement;

class TCanvasElementStack : public IProjectCanvasElements
{
public:
    TCanvasElementStack();
    ~TCanvasElementStack() override;

    TCanvasElementStack(const TCanvasElementStack&) = delete;
    TCanvasElementStack& operator=(const TCanvasElementStack&) = delete;

    // --- Membership ---------------------------------------------------------------------
    // Hands the element the stack's recorder and appends it; callers adding
    // several pass resort false and call sortElements once.
    void addElement(TCanvasElement* element, bool resort = true);
    // The same for an element the stack owns from now on (autoFree stays set).
    TCanvasElement* addElement(std::unique_ptr<TCanvasElement> element, bool resort = true);
    // By z-order, ascending; equal z-orders keep the order they were added in.
    void sortElements();
    // The first element with exactly this identifier, or null.
    TCanvasElement* findElement(const QString& id) const;
    template<class T>
    T* findElementAs(const QString& id) const
    {
        return dynamic_cast<T*>(findElement(id));
    }
    // Records a visible element's area, unbinds it and frees it when autoFree.
    void removeElement(const QString& id);
    // Removes every element without recording areas.
    void disposeElements();
    const std::vector<TCanvasElement*>& elements() const { return FElements; }

    // --- Views --------------------------------------------------------------------------
    // Binds every view-bound element to the view.
    void bindElements(ICanvasViewInformation& activeCanvasView);
    // Records the view-bound elements' areas under their view, then unbinds them.
    void unbindElements();

    // --- Cursor -------------------------------------------------------------------------
    void cursorMove(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation);
    void cursorEnter(ICanvasViewInformation& activeCanvasView);
    void cursorLeave();
    void cursorDown(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation,
                    TExtendedMouseButton button, TShiftState shift);
    void cursorUp(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation,
                  TExtendedMouseButton button, TShiftState shift);

    TCanvasElement* capturingElement() const { return FCapturingElement; }
    // Ends a capture without telling the element (a released temporary tool).
    void releaseCapture() { FCapturingElement = nullptr; }
    TCanvasElement* elementUnderCursor() const { return FInteractiveElementUnderCursor; }

    // --- Update pass --------------------------------------------------------------------
    void prepareRendering();
    // Appends the areas recorded for canvasId (empty: for every view).
    void collectAreasToRender(const QString& canvasId, TRectangleList& areaCollection) const;
    // Draws every visible element shown on the view, lowest z-order first.
    void render(const TRectangleList& areas, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation);
    // Then drops the recorded areas.
    void finalizeRendering();

    TCanvasUpdateAreaRecorder& updateAreaRecorder() { return FUpdateAreaRecorder; }

private:
    void updateElementUnderCursor(const TPoint& canvasPos, ICanvasViewInformation& canvasViewInformation);
    static bool isElementOnCanvas(const TCanvasElement& element, const QString& canvasId);
    bool contains(const TCanvasElement* element) const;
    // Takes the element out of the list and out of the stack's references.
    void detach(size_t index);

    std::vector<TCanvasElement*> FElements;
    TCanvasElement* FCapturingElement = nullptr;
    TCanvasElement* FInteractiveElementUnderCursor = nullptr;
    TCanvasUpdateAreaRecorder FUpdateAreaRecorder;
};
