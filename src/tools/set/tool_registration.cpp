#include "tools/set/tool_registration.h"

#include "tools/framework/tool_creation_table.h"
#include "tools/set/freehand_paint_tools.h"

void RegisterCanvasTools(TToolCreationTable& table)
{
    table.add(tlPaintContinuous, [](TDrawingFramework& framework) {
        return std::make_unique<TPaintContinuousTool>(framework, false);
    });
    // The same tool drawing into the pixel selection.
    table.add(tlTemporarySelectionDrawing, [](TDrawingFramework& framework) {
        return std::make_unique<TPaintContinuousTool>(framework, true);
    });
    table.add(tlPaintDotted, [](TDrawingFramework& framework) { return std::make_unique<TPaintDottedTool>(framework); });
}
