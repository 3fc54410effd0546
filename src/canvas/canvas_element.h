#pragma once

// Something a canvas view draws over the project's pixels (markers, guides,
// grids, the selection outline, handles) or an invisible catcher of cursor
// input for the tools. Elements live in a project's TCanvasElementStack, which
// hit-tests them, passes the cursor on to their handlers and collects the
// areas they want redrawn.
//
// Every state change records the element's former area, so a view repaints
// where it was. A view-bound element belongs to one view at a time (the one
// the cursor entered last); a destroyed view unbinds itself from every element.

#include <QString>

#include <cstdint>
#include <functional>

#include "base/enumerations.h"
#include "base/geometry_types.h"
#include "base/rectangle.h"
#include "base/rectangle_list.h"
#include "model/project/item_selection.h"

class ICanvasViewInformation;
class TBaseBitmap;
class TCanvasElement;
class TCanvasUpdateAreaRecorder;

using TCanvasElementEventHandler = std::function<void(TCanvasElement& element)>;
using TCanvasElementCursorEventHandler =
    std::function<void(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& canvasViewInformation)>;
using TCanvasElementCursorButtonEventHandler =
    std::function<void(TCanvasElement& element, TPoint canvasPos, ICanvasViewInformation& canvasViewInformation,
                       TExtendedMouseButton button, TShiftState shift)>;

class TCanvasElement
{
public:
    // Enabled, not interactive, freed by its stack, not view-bound, hidden.
    TCanvasElement(const QString& id, int32_t zOrderPosition);
    virtual ~TCanvasElement();

    TCanvasElement(const TCanvasElement&) = delete;
    TCanvasElement& operator=(const TCanvasElement&) = delete;

    // --- Virtual operations -------------------------------------------------------------
    // Both record the element's area (taken before the change) when the value changes.
    virtual void setVisible(bool value);
    virtual void setEnabled(bool value);
    // Whether the element shows on the view with this identifier; true here.
    virtual bool isShownOnCanvas(const QString& canvasId) const;
    // Called before and after every update pass; prepareRendering records the
    // areas that changed since the last pass.
    virtual void prepareRendering();
    virtual void finalizeRendering();
    // The element's area on that view in canvas pixels; empty here.
    virtual TRectangle getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const;
    // Its area in project pixels on that view, or with no view (null) as far
    // as the element knows it without one; empty here.
    virtual TRectangle getProjectArea(const ICanvasViewInformation* canvasViewInformation) const;
    // Draws into the view's screen bitmap, limited to the project areas.
    virtual void render(const TRectangleList& projectAreas, TBaseBitmap& canvasBitmap,
                        const ICanvasViewInformation& canvasViewInformation) = 0;

    // --- Plain operations ---------------------------------------------------------------
    // Under the bound view's identifier, else under the empty one; nothing
    // outside a stack.
    void addPendingUpdateArea(const TRectangle& area);
    // The virtual forms on the bound view. Without one the canvas area is
    // empty (canvas pixels belong to a view) and the element is asked for its
    // project area with no view, so an element shared by every view still
    // reports where it is.
    TRectangle getCanvasArea() const;
    TRectangle getProjectArea() const;
    // Binds to a view or to none (null); a new view gets the element's area recorded.
    void setCanvasView(ICanvasViewInformation* canvasViewInformation);
    bool displaysOnCanvas(const QString& canvasId) const;
    void render(const TRectangle& projectArea, TBaseBitmap& canvasBitmap,
                const ICanvasViewInformation& canvasViewInformation);
    // left <= x < left + width, top <= y < top + height of getCanvasArea(view).
    bool cursorInRange(const TPoint& cursorPos, const ICanvasViewInformation& canvasViewInformation) const;

    // --- Properties ---------------------------------------------------------------------
    const QString& id() const { return FId; }
    bool visible() const { return FVisible; }
    bool enabled() const { return FEnabled; }
    bool planFullUpdate() const { return FPlanFullUpdate; }
    bool interactive() const { return FInteractive; }
    void setInteractive(bool value) { FInteractive = value; }
    bool autoFree() const { return FAutoFree; }
    void setAutoFree(bool value) { FAutoFree = value; }
    bool canvasViewBound() const { return FCanvasViewBound; }
    void setCanvasViewBound(bool value) { FCanvasViewBound = value; }
    ICanvasViewInformation* canvasViewInformation() const { return FCanvasViewInformation; }
    bool mouseOver() const { return FMouseOver; }
    void setMouseOver(bool value) { FMouseOver = value; }
    int32_t zOrderPosition() const { return FZOrderPosition; }
    TCanvasUpdateAreaRecorder* updateAreaRecorder() const { return FUpdateAreaRecorder; }
    void setUpdateAreaRecorder(TCanvasUpdateAreaRecorder* recorder) { FUpdateAreaRecorder = recorder; }

    const TCanvasElementCursorEventHandler& cursorEnterEventHandler() const { return FCursorEnterEventHandler; }
    void setCursorEnterEventHandler(TCanvasElementCursorEventHandler handler);
    const TCanvasElementEventHandler& cursorLeaveEventHandler() const { return FCursorLeaveEventHandler; }
    void setCursorLeaveEventHandler(TCanvasElementEventHandler handler);
    const TCanvasElementCursorEventHandler& cursorMoveEventHandler() const { return FCursorMoveEventHandler; }
    void setCursorMoveEventHandler(TCanvasElementCursorEventHandler handler);
    const TCanvasElementCursorButtonEventHandler& cursorDownEventHandler() const { return FCursorDownEventHandler; }
    void setCursorDownEventHandler(TCanvasElementCursorButtonEventHandler handler);
    const TCanvasElementCursorButtonEventHandler& cursorUpEventHandler() const { return FCursorUpEventHandler; }
    void setCursorUpEventHandler(TCanvasElementCursorButtonEventHandler handler);

protected:
    void setPlanFullUpdate(bool value) { FPlanFullUpdate = value; }

private:
    void forgetDestroyedView(ICanvasViewInformation* view);

    TCanvasUpdateAreaRecorder* FUpdateAreaRecorder = nullptr;
    bool FVisible = false;
    bool FEnabled = true;
    QString FId;
    bool FPlanFullUpdate = false;
    bool FInteractive = false;
    bool FAutoFree = true;
    bool FCanvasViewBound = false;
    bool FMouseOver = false;
    ICanvasViewInformation* FCanvasViewInformation = nullptr;
    TCanvasElementCursorEventHandler FCursorEnterEventHandler;
    TCanvasElementEventHandler FCursorLeaveEventHandler;
    TCanvasElementCursorEventHandler FCursorMoveEventHandler;
    TCanvasElementCursorButtonEventHandler FCursorDownEventHandler;
    TCanvasElementCursorButtonEventHandler FCursorUpEventHandler;
    int32_t FZOrderPosition = 0;
    int32_t FViewLifetimeTicket = 0;
};
