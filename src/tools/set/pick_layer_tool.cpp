/*
 * Lets the user choose a layer by pointing at one of its pixels on the canvas. A press, or a drag
 * onto another pixel, only marks that pixel and reports its position; the layer is looked up in
 * finish, which endStroke calls on release, so the user can first drag to the right spot. The
 * stroke state is reset after a pick and when the tool is prepared or stopped. The dot overlay is
 * separate from that state and is hidden when the cursor leaves or the tool stops.
 */
#include "tools/set/pick_layer_tool.h"

#include "canvas/input_utils.h"
#include "canvas/pixel_line_marker_overlays.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/cursor_movement_processors.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_manager.h"
#include "tools/set/utility_tool_support.h"

using namespace UtilityTools;

TPickLayerTool::TPickLayerTool(TDrawingFramework& drawingFramework) : TCanvasTool(drawingFramework)
{
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

void TPickLayerTool::markPixel(const TFloatPoint& projectPos)
{
    // An empty position returns early, so the last dot stays where it was.
    if (projectPos.isEmpty())
        return;
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    if (auto* marker = FindOverlay<TSinglePixelCanvasOverlay>(getActiveProject(), SinglePixelPositionId))
        marker->showDot(Floored(projectPos));
    drawingFramework().processPendingViewUpdates();
}

void TPickLayerTool::hideMarker()
{
    if (auto* marker = FindOverlay<TSinglePixelCanvasOverlay>(getActiveProject(), SinglePixelPositionId))
        marker->hideDot();
}

void TPickLayerTool::beginStroke(const TFloatPoint& projectPos)
{
    markPixel(projectPos);
}

void TPickLayerTool::continueStroke(const TFloatPoint& projectPos)
{
    // Moves within one pixel would only repeat the same event and dot.
    if (!SamePixel(FPreviousPosition, projectPos))
        markPixel(projectPos);
}

void TPickLayerTool::finish()
{
    TProject* project = getActiveProject();
    if (FInitialDrawAction == cdaNone || project == nullptr || FCurrentPosition.isEmpty()) {
        reset();
        return;
    }
    FStrokeEndPosition = FCurrentPosition;
    const TPoint pixel = Floored(FCurrentPosition);
    TProjectLayerStack& stack = *project->layerStack();
    // The stack is asked only about pixels inside the project; the null start layer makes the
    // search begin at the top.
    TProjectLayer* layer = project->getSizeAsRectangle().isInArea(pixel)
                               ? stack.getFirstNonTransparentLayer(project->getActiveFrameIndex(), pixel.x, pixel.y,
                                                                   nullptr)
                               : nullptr;
    if (layer != nullptr) {
        const bool shift = IsShiftKeyDown();
        if (shift) {
            layer->setSelected(!layer->isSelected());
            // False leaves the selection toggled above alone. The layer becomes active even when
            // the toggle has just deselected it.
            stack.setActiveLayer(layer, false);
        } else {
            // A layer of a multi-layer selection keeps the selection.
            stack.setActiveLayer(layer, !layer->isSelected());
        }
        stack.openParentGroups(layer);
        // The stack takes over the layers' selection states before the event goes out, so that
        // listeners find the new selection.
        stack.readSelectionStatesFromLayers();
        SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueLayers}));
        if (!shift)
            if (TToolManager* manager = ToolManager())
                manager->gotoPreviousTool();
    }
    reset();
    drawingFramework().processPendingViewUpdates();
}

bool TPickLayerTool::prepare()
{
    const bool prepared = TCanvasTool::prepare();
    reset();
    return prepared;
}

void TPickLayerTool::stop(bool /*toolSwitch*/)
{
    reset();
    // The marker is looked up among the active project's overlays, so there is nothing to hide
    // without a project.
    if (getActiveProject() != nullptr) {
        hideMarker();
        drawingFramework().processPendingViewUpdates();
    }
}

void TPickLayerTool::cursorLeave()
{
    TCanvasTool::cursorLeave();
    hideMarker();
}

bool TPickLayerTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TPickLayerTool::getHint() const
{
    return GetText(QStringLiteral("STRING_CONST.tool.pickLayer.usage.hint"));
}

int32_t TPickLayerTool::getCursor() const
{
    const int32_t cursor = TCanvasTool::getCursor();
    // A cursor chosen by the base class wins over the tool's own.
    return cursor != crDefault ? cursor : PickLayerCursor;
}
