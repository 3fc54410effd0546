/*
 * Settles the active tool and the floating selection before a command works on a project, and
 * checks whether such a command may run. Both settling functions deal with the tool manager first
 * and fix the floating selection afterwards. The guards ignore their argument, read CurrentProject
 * and report a refusal through the application's event queue.
 */
#include "tools/framework/processing_util.h"

#include <QString>

#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_utils.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/processing_util_messages.h"
#include "tools/framework/tool_manager.h"

namespace {

constexpr int32_t LayerNotificationCloseTime = 5000;

bool IsFloatingSelectionActive(const TProject& project)
{
    // A definition can exist without being active, so its presence alone is not enough.
    const TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(project);
    return definition != nullptr && definition->isActive();
}

bool IsPatternDrawingOn()
{
    return CurrentProject != nullptr && CurrentProject->isPatternDrawingEnabled();
}

} // namespace

void ShowProcessingErrorBox(const QString& textKey)
{
    TAppEventQueue* queue = AppEventQueue();
    if (queue == nullptr)
        return;
    // The event lives on this function's stack and is passed by address, so it must not be used
    // after the return; the notification below is handed over instead.
    TMessagePopupEvent event(GetText(textKey), mtError, TMsgDlgButtons{mbOK});
    queue->process(&event, false);
}

void ShowProcessingErrorNotification(const QString& textKey, int32_t closeTime)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TNotificationDisplayEvent>(nkError, GetText(textKey), closeTime));
}

bool TProcessingUtil::isTransformationTool(TToolIdentifier id)
{
    // Tools listed here are also replaced by the continuous paint tool in cancelAnyTooling();
    // others stay selected there unless a reset is asked for.
    switch (id) {
    case tlRotateBrush:
    case tlSkewBrush:
    case tlFourPointBrushTransformation:
    case tlFourPointPixelTransformation:
    case tlRotatePixels:
    case tlScalePixels:
    case tlSkewPixels:
        return true;
    default:
        return false;
    }
}

void TProcessingUtil::cancelAnyTooling(TProject* project, bool startCombinedOperation, bool resetToDefaultTool,
                                       bool keepFloatingSelection)
{
    if (TToolManager* manager = ToolManager()) {
        manager->stopActiveTool();
        // Looked up only after the stop, because releasing a temporary tool can change which tool
        // is active.
        const TCanvasTool* active = manager->getActiveTool(true);
        if (resetToDefaultTool || (active != nullptr && isTransformationTool(active->getId())))
            manager->setActiveTool(tlPaintContinuous);
    }
    if (project != nullptr && !keepFloatingSelection)
        TFloatingSelectionUtils::fixate(*project, startCombinedOperation, false);
}

void TProcessingUtil::finishAnyTooling(TProject* project, bool startCombinedOperation)
{
    if (TToolManager* manager = ToolManager())
        manager->finishActiveTool();
    if (project == nullptr)
        return;
    const TFloatingPixelDefinition* definition = TFloatingPixelDefinition::of(*project);
    // True for an unpasted floating selection; false for a pasted one and when there is no
    // definition.
    const bool keepAsSelection = definition != nullptr && !definition->createdByPaste();
    TFloatingSelectionUtils::fixate(*project, startCombinedOperation, keepAsSelection);
}

bool TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(TProject* /*project*/)
{
    // The order matters: IsPatternDrawingOn() is false without a current project, so the
    // dereferences after it are never reached with null.
    if (!IsPatternDrawingOn() || CurrentProject->isPixelSelectionEnabled() ||
        IsFloatingSelectionActive(*CurrentProject))
        return true;
    ShowProcessingErrorBox(QStringLiteral("STRING_CONST.patternDrawing.error.needSelectionForFunction"));
    return false;
}

bool TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(TProject* /*project*/)
{
    const TProject* project = CurrentProject;
    if (project == nullptr)
        return false;
    if (IsFloatingSelectionActive(*project))
        return true;
    // A layer has to meet all the conditions at once. With two selected colour layers, one locked
    // and the other hidden, the count is 0 and the command is refused; one unlocked visible layer
    // among them is enough to pass.
    const int32_t modifiable = project->layerStack()->getLayerCount(
        flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foNotLocked, TProjectLayerStack::foVisible,
         TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    if (modifiable > 0)
        return true;
    ShowProcessingErrorNotification(QStringLiteral("STRING_CONST.layerModification.error.allLayersLockedOrInvisible"),
                                    LayerNotificationCloseTime);
    return false;
}

bool TProcessingUtil::denyFunctionAndComplainIfPatternDrawingEnabled(TProject* /*project*/)
{
    // Without a current project pattern drawing counts as off and the answer is true, whereas
    // ensureSelectedLayersCanBeModifiedOrComplain() answers false then.
    if (!IsPatternDrawingOn())
        return true;
    ShowProcessingErrorBox(QStringLiteral("STRING_CONST.patternDrawing.error.functionCurrentlyNotSupported"));
    return false;
}
