#pragma once

// TAddLayerOperation: adds a layer or a group above the active layer and makes
// it active. A group takes in the selected layers when several are selected
// or grouping is forced. Every redo re-creates the layer under the id of the
// first run; undo restores the structure from before, which removes it.

#include <QString>
#include <QStringList>

#include <memory>

#include "model/history/layer_structure_change_operation.h"
#include "model/history/processed_operation.h"
#include "model/project/project_layer.h"

class TProject;

class TAddLayerOperation : public TProcessedOperation
{
public:
    TAddLayerOperation(TOperationHistory* operationHistory, const QString& caption,
                       TProjectLayer::TLayerType layerType, bool forceGrouping);

    // Creates the step for the project's history and performs it. The layer
    // stack refuses a 257th layer: the step then holds no layer (addedLayerId empty).
    static std::unique_ptr<TAddLayerOperation> execute(TProject& project, TProjectLayer::TLayerType layerType,
                                                       bool forceGrouping);

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    const QString& addedLayerId() const { return FLayerId; }

private:
    TProjectLayer* adoptId(TProjectLayer* added);
    TProjectLayer* addPlainLayer();
    TProjectLayer* addGroupLayer();

    TProjectLayer::TLayerType FLayerType;
    QString FLayerId;
    QStringList FSelectedLayerIds;
    bool FForceGrouping;
    bool FFirstRun = true;
    std::unique_ptr<TLayerStructureChangeOperation> FLayerStructureChangeOperation;
};
