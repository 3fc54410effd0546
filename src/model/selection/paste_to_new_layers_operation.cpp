/*
 * Turns clipboard pixels into new layers in three stages: read the pixels, add one layer for each
 * layer read, then place the pixels over them. The finished step owns a sub-step for each stage
 * that changed the project, and undo and redo replay these in opposite orders. A sub-step that is
 * not set is skipped, which lets a half-built step undo itself when placing is cancelled.
 */
#include "model/selection/paste_to_new_layers_operation.h"

#include "core/app_event_queue.h"
#include "core/progress.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"
#include "model/selection/floating_pixel_definition.h"

namespace {

// The share of the progress bar that reading the pixels fills; placing
// them over the new layers fills the rest.
constexpr int32_t ReadPercent = 75;

} // namespace

TPasteToNewLayersOperation::TPasteToNewLayersOperation(TOperationHistory* operationHistory, const QString& caption,
                                                       TProject& project)
    : TProcessedOperation(operationHistory, caption), FProject(project)
{
}

TPasteToNewLayersOperation::~TPasteToNewLayersOperation() = default;

std::unique_ptr<TPasteToNewLayersOperation> TPasteToNewLayersOperation::execute(TProject& project,
                                                                               TFrameClipboard& clipboard,
                                                                               const TRectangle& visibleProjectArea)
{
    // The pixels are read first, so that as many layers are made as they
    // have, and a cancelled reading leaves the project as it was.
    std::unique_ptr<TPasteToFloatingSelectionOperation> paste;
    {
        // The inner block ends this share before the one for placing begins, so the bar runs from
        // 0 to 75 while reading and from 75 to 100 while placing.
        const TProgressShare reading(0, ReadPercent);
        paste = TPasteToFloatingSelectionOperation::read(project, clipboard);
    }
    if (paste == nullptr)
        return nullptr;
    auto step = std::make_unique<TPasteToNewLayersOperation>(TOperationHistory::of(project), QString(), project);
    // Noted before any layer is added, since redo has to start from the same active layer.
    if (const TProjectLayer* active = project.layerStack()->activeLayer())
        step->FInitialActiveLayerId = active->id();
    step->FLayerStructureChangeOperation =
        std::make_unique<TLayerStructureChangeOperation>(step->getOperationHistory(), QString());
    // Has to store before the loop below changes the layer stack.
    step->FLayerStructureChangeOperation->store();
    const size_t layerCount = paste->dataToPaste()->pixelData()->layers().size();
    for (size_t i = 0; i < layerCount; ++i)
        if (auto added = TAddLayerOperation::execute(project, TProjectLayer::ltMultiFrame, false))
            step->FAddLayerOperations.push_back(std::move(added));
    const TProgressShare placing(ReadPercent, 100);
    // At this point the step does not own the paste yet, so the undo() below takes off the added
    // layers and restores the layer structure without touching the paste.
    if (!paste->place(visibleProjectArea, true)) {
        // Cancelled: the layers go again.
        step->undo();
        return nullptr;
    }
    step->FPasteToFloatingSelectionOperation = std::move(paste);
    return step;
}

bool TPasteToNewLayersOperation::redo()
{
    if (FLayerStructureChangeOperation)
        FLayerStructureChangeOperation->redo();
    // Comes before the layers are added again, so that they are added from the same starting point
    // as the first time. An id that is no longer found leaves the active layer alone.
    if (TProjectLayer* initial = FProject.layerStack()->getLayerById(FInitialActiveLayerId))
        FProject.layerStack()->setActiveLayer(initial, true);
    for (const auto& added : FAddLayerOperations)
        added->redo();
    if (FPasteToFloatingSelectionOperation)
        FPasteToFloatingSelectionOperation->redo();
    return true;
}

bool TPasteToNewLayersOperation::undo()
{
    if (FPasteToFloatingSelectionOperation)
        FPasteToFloatingSelectionOperation->undo();
    // Last added, first removed: each sub-step then finds the layer stack as it was right after
    // its own execution.
    for (auto it = FAddLayerOperations.rbegin(); it != FAddLayerOperations.rend(); ++it)
        (*it)->undo();
    if (FLayerStructureChangeOperation)
        FLayerStructureChangeOperation->undo();
    return true;
}

void TPasteToNewLayersOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    // Both directions need the same refresh, so the undo flag is ignored.
    queue.process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged},
                                                  &FProject));
    queue.process(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueActiveFramePixelDisplay, uePixelSelectionChanged, ueLayers}));
}
