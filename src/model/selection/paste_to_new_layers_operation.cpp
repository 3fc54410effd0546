#include "model/selection/paste_to_new_layers_operation.h"

#include "core/app_event_queue.h"
#include "core/progress.h"
#include "core/ui_events.h"
#include "model/history/operation_history.h"
#include "model/project/project.h"

namespace {

constexpr int32_t DetailsPercent = 20;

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
    auto step = std::make_unique<TPasteToNewLayersOperation>(TOperationHistory::of(project), QString(), project);
    step->FFrameClipboard = &clipboard;
    {
        // Telling another program's picture decodes it: the first part of the bar.
        const TProgressShare details(0, DetailsPercent);
        clipboard.getDetails(step->FInitialClipboarDetails);
    }
    step->FVisibleProjectArea = visibleProjectArea;
    if (const TProjectLayer* active = project.layerStack()->activeLayer())
        step->FInitialActiveLayerId = active->id();
    step->redo();
    return step;
}

bool TPasteToNewLayersOperation::redo()
{
    if (!FLayerStructureChangeOperation) {
        FLayerStructureChangeOperation =
            std::make_unique<TLayerStructureChangeOperation>(getOperationHistory(), QString());
        FLayerStructureChangeOperation->store();
        for (int32_t i = 0; i < FInitialClipboarDetails.numberOfLayers; ++i)
            if (auto added = TAddLayerOperation::execute(FProject, TProjectLayer::ltMultiFrame, false))
                FAddLayerOperations.push_back(std::move(added));
        const TProgressShare pasting(DetailsPercent, 100);
        FPasteToFloatingSelectionOperation =
            TPasteToFloatingSelectionOperation::execute(FProject, *FFrameClipboard, FVisibleProjectArea, true);
        return true;
    }
    FLayerStructureChangeOperation->redo();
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
    for (auto it = FAddLayerOperations.rbegin(); it != FAddLayerOperations.rend(); ++it)
        (*it)->undo();
    if (FLayerStructureChangeOperation)
        FLayerStructureChangeOperation->undo();
    return true;
}

void TPasteToNewLayersOperation::applyEvents(TAppEventQueue& queue, bool /*undo*/)
{
    queue.process(std::make_unique<TProjectEvent>(TProjectEventElementsSet{peFloatingSelectionStateChanged},
                                                  &FProject));
    queue.process(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueActiveFramePixelDisplay, uePixelSelectionChanged, ueLayers}));
}
