/*
 * Records undo steps by one pattern: look up the project's history, build a step, let the step
 * store its state, then append it, which hands over ownership. The recording functions without a
 * history record nothing. Steps that belong together are bracketed by a combined operation, which
 * is closed only by the function that opened it. Undo and redo go the other way: they run the
 * history with a connector that refreshes the UI from the steps processed.
 */
#include "model/selection/operation_util.h"

#include <QString>
#include <QStringList>

#include <memory>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "core/ui_services.h"
#include "model/history/bitmap_operation.h"
#include "model/history/frame_operation.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/history/palette_operation.h"
#include "model/history/pixel_selection_operation.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/processed_operation_ui_connector.h"

void TOperationUtil::saveResize(TProject& project, bool cancelAnyTooling)
{
    TOperationHistory* history = TOperationHistory::of(project);
    // This return comes before the fixation, so without a history a floating selection stays
    // afloat even when cancelAnyTooling is set.
    if (history == nullptr)
        return;
    // Ending a tool operation fixes the floating selection, inside a combined step.
    if (cancelAnyTooling)
        TFloatingSelectionUtils::fixate(project, true, false);
    auto step = std::make_unique<TMultiLayerOperation>(history, QString(), -1, -1, mlotResize);
    step->store();
    history->append(std::move(step));
}

void TOperationUtil::saveBitmapData(TProject& project, int32_t frameNumber, const TRectangle& area,
                                    TPlaneTypeSet planesToStore, bool useBackupData)
{
    TOperationHistory* history = TOperationHistory::of(project);
    const TProjectLayer* layer = project.layerStack()->activeLayer();
    if (history == nullptr || layer == nullptr)
        return;
    TRectangle clipped = area;
    // The caller's area may reach past the canvas; a copy is cut to the project's rectangle, and
    // the step stores that part alone.
    clipped.clip(project.getSizeAsRectangle(false));
    auto step = std::make_unique<TBitmapOperation>(history, QString(), frameNumber, layer->id());
    step->store(clipped, planesToStore, useBackupData);
    // The comparison is possible only after store(). A step without changes is destroyed here, so
    // it leaves no empty entry in the history.
    if (step->containsChanges())
        history->append(std::move(step));
}

void TOperationUtil::saveSimpleOperation(TProject& project, TSimpleOperationType operation, int32_t firstFrame,
                                         int32_t lastFrame, const QStringList* layerIds)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    // Builds, stores and appends one step for one layer id; both the single-layer and the list
    // path below go through it.
    auto record = [&](const QString& layerId) {
        auto step = std::make_unique<TSimpleOperation>(history, QString(), layerId, firstFrame, lastFrame, operation);
        step->store();
        history->append(std::move(step));
    };
    if (layerIds == nullptr) {
        const TProjectLayer* active = project.layerStack()->activeLayer();
        // Without an active layer the step is still recorded, with an empty layer id.
        record(active != nullptr ? active->id() : QString());
        return;
    }
    // The result tells whether this call opened the combined step. If it did not, the steps join
    // the one already open, and closing that is left to its opener. With three ids and a fresh
    // combined step, three steps end up inside one.
    const bool opened = history->openCombinedOperation();
    for (const QString& id : *layerIds)
        record(id);
    if (opened)
        history->closeCombinedOperation();
}

void TOperationUtil::savePaletteOperation(TProject& project, const QString& layerId, int32_t frameNumber,
                                          bool useBackupData)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    auto step = std::make_unique<TPaletteOperation>(history, QString(), frameNumber, layerId);
    step->store(useBackupData);
    history->append(std::move(step));
}

bool TOperationUtil::saveFrameData(TProject& project, const QString& layerId, int32_t frameNumber,
                                   bool useBackupData)
{
    TOperationHistory* history = TOperationHistory::of(project);
    // True here means that nothing stands in the way of the caller's change: without a history
    // there is no state to save, which is not a failure.
    if (history == nullptr)
        return true;
    QString id = layerId;
    if (id.isEmpty()) {
        const TProjectLayer* active = project.layerStack()->activeLayer();
        id = active != nullptr ? active->id() : QString();
    }
    auto step = std::make_unique<TFrameOperation>(history, QString(), frameNumber, id);
    // Must be set before store(), which does the saving and takes no such argument itself.
    step->setUseBackupData(useBackupData);
    if (!step->store())
        return false;
    history->append(std::move(step));
    return true;
}

void TOperationUtil::savePixelSelectionData(TProject& project, bool useBackupData, bool keepFloating)
{
    savePixelSelectionData(project, project.getSizeAsRectangle(false), useBackupData, keepFloating);
}

void TOperationUtil::savePixelSelectionData(TProject& project, const TRectangle& area, bool useBackupData,
                                            bool keepFloating)
{
    TOperationHistory* history = TOperationHistory::of(project);
    if (history == nullptr)
        return;
    // Opened before the removal, so that the removal and the selection change share one combined
    // step.
    const bool opened = history->openCombinedOperation();
    const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(project);
    // The removal is appended ahead of the selection step because it runs first and affects the
    // selection that the next step stores. When execute() returns null, no removal is recorded and
    // no event is posted, but the selection step still follows.
    if (!keepFloating && floating != nullptr && floating->isActive())
        if (auto removal = TFloatingSelectionRemoveOperation::execute(project, true, true)) {
            history->append(std::move(removal));
            if (TAppEventQueue* queue = AppEventQueue())
                queue->process(std::make_unique<TUiUpdateEvent>(
                    TUiUpdateElementsSet{uePixelSelectionChanged, ueEnablePixelSelectionDisplay}));
        }
    auto step = std::make_unique<TPixelSelectionOperation>(history, QString());
    step->storeModification(area, useBackupData);
    history->append(std::move(step));
    if (opened)
        history->closeCombinedOperation();
}

void TOperationUtil::executeStandardUndo(TProject* project)
{
    if (project == nullptr)
        return;
    // The connector lives on the stack for this one call; the history gets a pointer to it as
    // post-processor. The cursor is refreshed afterwards even when the project has no history.
    TProcessedOperationUiConnector connector(project);
    if (TOperationHistory* history = TOperationHistory::of(*project))
        history->undo(&connector);
    RefreshMouseCursor();
}

void TOperationUtil::executeStandardRedo(TProject* project)
{
    if (project == nullptr)
        return;
    TProcessedOperationUiConnector connector(project);
    if (TOperationHistory* history = TOperationHistory::of(*project))
        history->redo(&connector);
    RefreshMouseCursor();
}
