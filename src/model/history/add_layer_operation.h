#pragma once

// TAddLayerOperation: adds a layer or a group above the active layer and makes
// it active. A group takes in the selected layers when several are selected
// or grouping is forced. A plain layer may instead go to the bottom of the
// list, the active layer staying as it was, and may be given a name. Every
// redo re-creates the layer under the id (and name) of the first run; undo
// restores the structure from before, which removes it.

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
    enum TPlacement { lpAboveActive, lpAtBottom };

    TAddLayerOperation(TOperationHistory* operationHistory, const QString& caption,
                       TProjectLayer::TLayerType layerType, bool forceGrouping);

    // Creates the step for the project's history and performs it. The layer
    // stack refuses a 257th layer: the step then holds no layer (addedLayerId empty).
    static std::unique_ptr<TAddLayerOperation> execute(TProject& project, TProjectLayer::TLayerType layerType,
                                                       bool forceGrouping);
    // A plain layer at the bottom; an empty name keeps the one it is given.
    static std::unique_ptr<TAddLayerOperation> executeAtBottom(TProject& project, TProjectLayer::TLayerType layerType,
                                                               const QString& layerName);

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
    TPlacement FPlacement = lpAboveActive;
    QString FLayerName;
    bool FFirstRun = true;
    std::unique_ptr<TLayerStructureChangeOperation> FLayerStructureChangeOperation;
};
