/*
 * Runs two selection commands from start to finish: changing the border of the pixel selection and
 * selecting by a layer's transparency. Both surround the actual mask change with undo recording, a
 * refreshed selection backup, clearing of the stencil and a UI event. They differ in when the undo
 * data is saved: the border command saves after the change, the transparency command before it.
 */
#include "tools/framework/selection_border_operations.h"

#include <memory>

#include "core/app_event_queue.h"
#include "core/text_table.h"
#include "core/ui_services.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/selection/operation_util.h"
#include "tools/framework/processing_util.h"

bool TSelectionUtilsUI::modifySelectionBorder(TProject& project,
                                              TBooleanMapOperations::TSelectionBorderModifcationMode mode,
                                              int32_t size, TBooleanMapOperations::TShapeType shapeType)
{
    if (!project.isPixelSelectionEnabled())
        return true;
    // Brings the backup level with the mask before anything changes; the undo data is saved only
    // after processing, when the mask itself no longer holds the old state.
    project.backupPixelSelection();
    TProcessingUtil::cancelAnyTooling(&project, true, false, false);
    TBooleanMap* mask = project.pixelSelection()->map();
    if (mask == nullptr)
        return true;

    const auto operation = TBooleanMapOperations::createOperation(mode, size, shapeType);
    const bool processed = TBooleanMapOperations::process(*mask, operation.get());
    if (processed)
        TOperationUtil::savePixelSelectionData(project, true, false);
    // Runs after a failed operation too, because the cancel above leaves the combined step open
    // and later edits would otherwise join it.
    if (TOperationHistory* history = TOperationHistory::of(project))
        history->closeCombinedOperation();
    if (!processed)
        return false;

    // The backup now has to follow the new mask, so it comes after the undo data was saved;
    // earlier it would overwrite the old state.
    project.backupPixelSelection();
    project.stencil()->clear();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(
            TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay}));
    return true;
}

void TSelectionUtilsUI::selectByTransparency(TProject& project, TProjectLayer& layer,
                                             SelectionUtils::TSelectionModificationMode mode)
{
    // Saved while the mask is still untouched, before the selection is switched on or combined
    // with the layer.
    TOperationUtil::savePixelSelectionData(project, false, false);
    if (!project.isPixelSelectionEnabled() && !project.enablePixelSelection(true)) {
        if (IUiServices* services = InstalledUiServices())
            services->showMessageDialog(GetText(QStringLiteral("STRING_CONST.000D")), mtError, {mbOK});
        return;
    }
    if (project.stencil() != nullptr && project.stencil()->isEnabled(true))
        project.stencil()->clear();
    // The selection is already enabled here, so the enabling check inside this call passes
    // straight through.
    TSelectionUtils::selectByTransparency(project, layer, mode);
    project.backupPixelSelection();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(
            TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay}));
}
