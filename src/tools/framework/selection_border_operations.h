#pragma once

// TSelectionUtilsUI: selection commands that bring the tooling to rest,
// record their undo step and tell the panels. modifySelectionBorder is what
// the selection-border dialog runs on OK: grow, shrink, inner or outer band
// of the pixel selection, by a pen size and shape.

#include <cstdint>

#include "model/image/boolean_map_operations.h"
#include "tools/framework/selection_utils.h"

class TProject;
class TProjectLayer;

class TSelectionUtilsUI
{
public:
    TSelectionUtilsUI() = delete;

    // Cancels the tooling (keeping the combined step open), applies the
    // operation to the selection mask, records the whole mask as one undo
    // step, clears the stencil and announces the new selection. Nothing
    // happens without an active selection. False when the mask could not be
    // processed for lack of memory (the selection is then unchanged).
    static bool modifySelectionBorder(TProject& project, TBooleanMapOperations::TSelectionBorderModifcationMode mode,
                                      int32_t size, TBooleanMapOperations::TShapeType shapeType);

    // The layer list's Ctrl-click: records the mask as one undo step,
    // switches the selection on (an error box "STRING_CONST.000D" and no
    // change when it cannot), clears a protecting stencil, combines the
    // layer's opaque pixels by the mode, backs the selection up and
    // announces it.
    static void selectByTransparency(TProject& project, TProjectLayer& layer,
                                     SelectionUtils::TSelectionModificationMode mode);
};
