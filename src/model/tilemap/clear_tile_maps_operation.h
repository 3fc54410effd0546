#pragma once

// TClearTileMapsOperation: clearing a range of maps of the chosen layers; the
// pixels follow the cleared maps. Made of one map-cell step per layer and map.

#include <QString>

#include <cstdint>
#include <memory>

#include "base/enumerations.h"
#include "model/history/combined_operation.h"

class TClearTileMapsOperation : public TProcessedOperation
{
public:
    TClearTileMapsOperation(TOperationHistory* operationHistory, const QString& caption,
                            TFrameLayerSelection layerSelection, int32_t firstMap, int32_t lastMap);

    // Performs the clearing and records it; false when the cells could not be stored.
    bool apply();

    bool undo() override { return FCombinedOperation->undo(); }
    bool redo() override { return FCombinedOperation->redo(); }

private:
    TFrameLayerSelection FLayerSelection;
    int32_t FFirstMap;
    int32_t FLastMap;
    std::unique_ptr<TCombinedOperation> FCombinedOperation;
};
