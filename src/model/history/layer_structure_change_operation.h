#pragma once

// TLayerStructureChangeOperation: the order, the parents and the per-layer
// flags (opened, visible, locked, selected) of every layer of a project, and
// the active layer. store captures them before a change; the first undo and
// every later one capture the state to redo. Applying a structure takes the
// layers that still exist in the stored order; layers missing from it are
// removed from the stack.

#include <QString>

#include <vector>

#include "model/history/processed_operation.h"

class TProjectLayerStack;

struct TLayerStructureElement
{
    QString layerId;
    QString parentId;
    bool opened = false;
    bool visible = false;
    bool locked = false;
    bool selected = false;

    friend bool operator==(const TLayerStructureElement&, const TLayerStructureElement&) = default;
};

using TLayerStructure = std::vector<TLayerStructureElement>;

class TLayerStructureChangeOperation : public TProcessedOperation
{
public:
    TLayerStructureChangeOperation(TOperationHistory* operationHistory, const QString& caption);

    // The structure and the active layer before the change; later calls do nothing.
    void store();
    // True when store ran and the stack's structure is unchanged since; false
    // when store never ran.
    bool isEmpty() const;

    bool undo() override;
    bool redo() override;
    void applyEvents(TAppEventQueue& queue, bool undo) override;

    static TLayerStructure captureStructure(const TProjectLayerStack& layerStack);
    static void applyStructure(TProjectLayerStack& layerStack, const TLayerStructure& structure);

private:
    TProjectLayerStack* layerStack() const;

    bool FStored = false;
    QString FUndoActiveLayerId;
    TLayerStructure FUndoData;
    TLayerStructure FRedoData;
    QString FRedoActiveLayerId;
};
