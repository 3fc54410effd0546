// The Edit menu's pixel clipboard and whole-frame commands. While a
// four-point pixel transformation runs, copy and cut take its transformed
// pixels and the flips and rotations turn them instead of the frames.

#include <QAction>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/four_point_transformation_operation.h"
#include "model/selection/frame_clipboard.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_utils.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"

namespace {

constexpr int32_t NotificationMs = 5000;

void Notify(TNotificationKind kind, const QString& textKey)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TNotificationDisplayEvent notification(kind, GetText(textKey), NotificationMs);
        queue->process(&notification, false);
    }
}

// Hands a flip or rotation to a running transformation; false without one.
bool HandToTransformation(TTransformationOperationTriggered::TOperation operation)
{
    if (!TToolUtils::isFourPointPixelTransformationToolActive())
        return false;
    if (TAppEventQueue* queue = AppEventQueue()) {
        TTransformationOperationTriggered trigger(operation);
        queue->process(&trigger, false);
    }
    return true;
}

} // namespace

void TMainForm::connectEditCommands()
{
    const auto command = [this](const char* name, auto handler) {
        QAction* action = menuAction(QString::fromLatin1(name));
        action->setEnabled(true);
        action->setProperty(HasCommandProperty, true);
        QObject::connect(action, &QAction::triggered, this, handler);
    };
    command("miCopySelectionToClipboard", [this] { copyToClipboard(false); });
    command("miCopyMerged", [this] { copyToClipboard(true); });
    command("miCutSelectionToClipboard", [this] { cutToClipboard(false); });
    command("miCutMerged", [this] { cutToClipboard(true); });
    for (const char* submenu : {"miFlipFrames", "miRotateFrames"}) {
        menuAction(QString::fromLatin1(submenu))->setEnabled(true);
        menuAction(QString::fromLatin1(submenu))->setProperty(HasCommandProperty, true);
    }
    using TOperation = TTransformationOperationTriggered::TOperation;
    const auto flip = [this](TOperation operation, TFlipMode mode) {
        return [this, operation, mode] {
            if (CurrentProject != nullptr && !HandToTransformation(operation))
                runBusy([mode] { TProcessingUtil::flipFrames(*CurrentProject, mode); });
        };
    };
    const auto rotate = [this](TOperation operation, TRotationMode mode) {
        return [this, operation, mode] {
            if (CurrentProject != nullptr && !HandToTransformation(operation))
                runBusy([mode] { TProcessingUtil::rotateFrames(*CurrentProject, mode); });
        };
    };
    command("miFlipFramesHorizontal", flip(TTransformationOperationTriggered::opFlipX, fmHorizontal));
    command("miFlipFramesVertical", flip(TTransformationOperationTriggered::opFlipY, fmVertical));
    command("miRotateFrames90Ccw", rotate(TTransformationOperationTriggered::opRotate90Ccw, rm90));
    command("miRotateFrames90Cw", rotate(TTransformationOperationTriggered::opRotate90Cw, rm270));
    command("miRotateFrames180", rotate(TTransformationOperationTriggered::opRotate180, rm180));
}

void TMainForm::runBusy(const std::function<void()>& work)
{
    showBusyPanel(true);
    work();
    showBusyPanel(false);
}

void TMainForm::copyToClipboard(bool merged)
{
    TProject* project = CurrentProject;
    TFrameClipboard* clipboard = FrameClipboard();
    if (project == nullptr || clipboard == nullptr || TToolUtils::copyCanvasTransformationToolDataToClipboard(merged))
        return;
    clipboard->copySelectedPixels(*project, merged, false);
}

void TMainForm::cutToClipboard(bool merged)
{
    TProject* project = CurrentProject;
    TFrameClipboard* clipboard = FrameClipboard();
    if (project == nullptr || clipboard == nullptr || !TProcessingUtil::ensureSelectedLayersCanBeModifiedOrComplain(project)
        || !TProcessingUtil::ensureSelectionForPatternDrawingOrComplain(project))
        return;
    if (TToolUtils::cutCanvasTransformationToolDataToClipboard(merged))
        return;
    const bool floating = project->floatingSelection() != nullptr && project->floatingSelection()->isActive();
    if (!floating
        && project->layerStack()->getLayerCount(
               flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
               {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups})
               == 0) {
        Notify(nkError, QStringLiteral("STRING_CONST.layerModification.error.allLayersLocked"));
        return;
    }
    if (clipboard->copySelectedPixels(*project, merged, true))
        if (TAppEventQueue* queue = AppEventQueue())
            queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueActiveFramePixelDisplay}));
}
