#include "tools/set/tool_registration.h"

#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/set/crop_tool.h"
#include "tools/set/definition_tools.h"
#include "tools/set/filled_polygon_tools.h"
#include "tools/set/flood_fill_tool.h"
#include "tools/set/freehand_paint_tools.h"
#include "tools/set/pick_layer_tool.h"
#include "tools/set/pipette_tool.h"
#include "tools/set/tile_selection_tool.h"
#include "tools/set/view_tools.h"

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
    table.add(tlPreparedShapeFill,
              [](TDrawingFramework& framework) { return std::make_unique<TPreparedShapeFillTool>(framework); });
    table.add(tlfloodfill, [](TDrawingFramework& framework) { return std::make_unique<TFloodFillTool>(framework); });
    table.add(tlFilledPolygon,
              [](TDrawingFramework& framework) { return std::make_unique<TFilledPolygonTool>(framework); });
    table.add(tlMagnify, [](TDrawingFramework& framework) { return std::make_unique<TMagnifyTool>(framework); });
    table.add(tlPipette, [](TDrawingFramework& framework) { return std::make_unique<TPipetteTool>(framework); });
    table.add(tlMoveCanvas, [](TDrawingFramework& framework) { return std::make_unique<TMoveCanvasTool>(framework); });
    table.add(tlSetBrushHandle,
              [](TDrawingFramework& framework) { return std::make_unique<TSetBrushHandleTool>(framework); });
    table.add(tlSetSymmetryCenter,
              [](TDrawingFramework& framework) { return std::make_unique<TSymmetryCenterDefinitionTool>(framework); });
    table.add(tlStencilDefinition,
              [](TDrawingFramework& framework) { return std::make_unique<TStencilDefinitionTool>(framework); });
    table.add(tlPickLayer, [](TDrawingFramework& framework) { return std::make_unique<TPickLayerTool>(framework); });
    table.add(tlTileSelection,
              [](TDrawingFramework& framework) { return std::make_unique<TTileSelectionTool>(framework); });
    table.add(tlCrop, [](TDrawingFramework& framework) { return std::make_unique<TCropTool>(framework); });
}

