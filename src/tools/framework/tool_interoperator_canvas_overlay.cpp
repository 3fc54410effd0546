/*
 * Sends cursor moves, presses and releases on the canvas to the tool that is current at that
 * moment. The constructor installs three handlers, and each goes through a forward method that
 * looks the tool up afresh and converts the canvas point with the view that came with the event.
 * The element therefore stores neither a tool nor a position, and a tool switch between two events
 * needs no notice here.
 */
#include "tools/framework/tool_interoperator_canvas_overlay.h"

#include "canvas/canvas_coordinate_calculator.h"
#include "canvas/canvas_view_information.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/tool_manager.h"

namespace {

// The temporary tool while one is set, else the active tool; null when none.
TCanvasTool* CurrentTool()
{
    // There is a manager only between InitializeToolManager and FinalizeToolManager; events
    // outside that span find no tool and are dropped.
    TToolManager* manager = ToolManager();
    return manager != nullptr ? manager->getActiveTool(false) : nullptr;
}

TFloatPoint ProjectPosition(TPoint canvasPos, const ICanvasViewInformation& view)
{
    return TCanvasCoordinateCalculator::build(view).canvasToProject(canvasPos);
}

} // namespace

const QString TToolInteroperatorCanvasOverlay::ToolInteroperatorId =
    QStringLiteral("CANVAS_ELEMENT_TOOL_INTEROPERATOR");
const QString TToolInteroperatorCanvasOverlay::TemporaryToolInteroperatorId =
    QStringLiteral("CANVAS_ELEMENT_TEMPORARY_TOOL_INTEROPERATOR");

TToolInteroperatorCanvasOverlay::TToolInteroperatorCanvasOverlay(const QString& id, int32_t zOrderPosition)
    : TCanvasElement(id, zOrderPosition)
{
    setInteractive(true);
    setVisible(true);
    // The handlers capture this, so they must not be called once the element is gone.
    setCursorMoveEventHandler(
        [this](TCanvasElement&, TPoint canvasPos, ICanvasViewInformation& view) { forwardMove(canvasPos, view); });
    // Only a press passes its button on, because the button selects the draw action; the shift
    // state is not forwarded.
    setCursorDownEventHandler([this](TCanvasElement&, TPoint canvasPos, ICanvasViewInformation& view,
                                     TExtendedMouseButton button,
                                     TShiftState) { forwardDown(canvasPos, view, button); });
    setCursorUpEventHandler(
        [this](TCanvasElement&, TPoint canvasPos, ICanvasViewInformation& view, TExtendedMouseButton,
               TShiftState) { forwardUp(canvasPos, view); });
}

TRectangle TToolInteroperatorCanvasOverlay::getCanvasArea(const ICanvasViewInformation& canvasViewInformation) const
{
    return canvasViewInformation.getVisibleCanvasArea();
}

void TToolInteroperatorCanvasOverlay::render(const TRectangleList& /*projectAreas*/, TBaseBitmap& /*canvasBitmap*/,
                                             const ICanvasViewInformation& /*canvasViewInformation*/)
{
}

void TToolInteroperatorCanvasOverlay::forwardMove(TPoint canvasPos, ICanvasViewInformation& view)
{
    if (TCanvasTool* tool = CurrentTool())
        tool->cursorMove(ProjectPosition(canvasPos, view));
}

void TToolInteroperatorCanvasOverlay::forwardDown(TPoint canvasPos, ICanvasViewInformation& view,
                                                  TExtendedMouseButton button)
{
    TCanvasTool* tool = CurrentTool();
    if (tool == nullptr)
        return;
    // The button already drawing, or a non-drawing button while idle, changes nothing.
    const TCursorDrawAction drawAction = TCanvasTool::cursorButtonToDrawingAction(button);
    // A different button pressed during a draw does get through: the tool then receives
    // cursorStartDraw with the new action, without a cursorEndDraw before it.
    if (drawAction != tool->activeDrawAction())
        tool->cursorStartDraw(drawAction, ProjectPosition(canvasPos, view));
}

void TToolInteroperatorCanvasOverlay::forwardUp(TPoint canvasPos, ICanvasViewInformation& view)
{
    // The tool gets cursorEndDraw for the release of whichever button, even if the press before it
    // started nothing.
    if (TCanvasTool* tool = CurrentTool())
        tool->cursorEndDraw(ProjectPosition(canvasPos, view));
}
