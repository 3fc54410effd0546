#pragma once

// TPasteToNewLayersOperation: pastes the internal clipboard as new layers,
// one multi-frame layer per clipboard layer next to the active one, with the
// pasted pixels floating over them. Undo removes the floating selection and
// the layers and makes the former active layer active again; redo brings
// back the same layers (same ids, same order) and the floating selection.

#include <QString>

#include <memory>
#include <vector>

#include "base/rectangle.h"
#include "model/history/add_layer_operation.h"
#include "model/history/layer_structure_change_operation.h"
#include "model/history/processed_operation.h"
#include "model/selection/floating_selection_operations.h"
#include "model/selection/frame_clipboard.h"

class TPasteToNewLayersOperation : public TProcessedOperation
{
public:
    TPasteToNewLayersOperation(TOperationHistory* operationHistory, const QString& caption, TProject& project);
    ~TPasteToNewLayersOperation() override;

    // Applied; the caller appends it. Null, with the project as it was, when
    // the clipboard yields no pixels or the user cancelled.
    static std::unique_ptr<TPasteToNewLayersOperation> execute(TProject& project, TFrameClipboard& clipboard,
                                                               const TRectangle& visibleProjectArea);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    const std::vector<std::unique_ptr<TAddLayerOperation>>& addLayerOperations() const { return FAddLayerOperations; }

private:
    TProject& FProject;
    QString FInitialActiveLayerId;
    std::unique_ptr<TLayerStructureChangeOperation> FLayerStructureChangeOperation;
    std::unique_ptr<TPasteToFloatingSelectionOperation> FPasteToFloatingSelectionOperation;
    std::vector<std::unique_ptr<TAddLayerOperation>> FAddLayerOperations;
};
