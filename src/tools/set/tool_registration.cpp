/*
 * Binds tool identifiers to small factory lambdas, so that a caller can ask the table for a tool
 * by identifier without knowing its class. No tool is built here: each lambda runs only when it is
 * called, constructs its tool on the drawing framework it is handed, and passes ownership out as a
 * unique_ptr. Most identifiers have a class of their own, while a few share one class and differ
 * only in a constructor argument.
 */
#include "tools/set/tool_registration.h"

#include "tools/framework/prepared_shape_fill_tool.h"
#include "tools/framework/tool_creation_table.h"
#include "tools/set/brush_bend_tool.h"
#include "tools/set/brush_pickup_tools.h"
#include "tools/set/brush_resize_tool.h"
#include "tools/set/crop_tool.h"
#include "tools/set/curve_tool.h"
#include "tools/set/definition_tools.h"
#include "tools/set/filled_polygon_tools.h"
#include "tools/set/filled_shape_tools.h"
#include "tools/set/flood_fill_tool.h"
#include "tools/set/four_point_transformation_tools.h"
#include "tools/set/freehand_paint_tools.h"
#include "tools/set/hollow_shape_tools.h"
#include "tools/set/line_tool.h"
#include "tools/set/move_layer_tool.h"
#include "tools/set/move_selection_tool.h"
#include "tools/set/pick_layer_tool.h"
#include "tools/set/pipette_tool.h"
#include "tools/set/polygon_tool.h"
#include "tools/set/selection_tools.h"
#include "tools/set/spray_tool.h"
#include "tools/set/tile_selection_tool.h"
#include "tools/set/view_tools.h"

// The lambdas capture nothing, so the stored creators keep no reference to this function's locals
// or to the table, and the framework reaches them only as a call argument. Each identifier is
// listed once. A new tool needs its include above and one entry here, under the identifier by
// which other code will ask for it.
void RegisterCanvasTools(TToolCreationTable& table)
{
    // The second constructor argument is all that separates this entry from the next one: false
    // here, true for the variant that draws into the selection. A change to the class therefore
    // affects both identifiers.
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
    // The magnifier asks the tool manager for this identifier when it switches itself in
    // temporarily, and then sets its temporary flag on its own object. The identifier must
    // therefore stay bound to TMagnifyTool and agree with what its getId returns.
    table.add(tlMagnify, [](TDrawingFramework& framework) { return std::make_unique<TMagnifyTool>(framework); });
    table.add(tlPipette, [](TDrawingFramework& framework) { return std::make_unique<TPipetteTool>(framework); });
    // The canvas mover also requests itself by this identifier, when its activation key is pressed
    // over another tool. Bound to a different class, the key would bring in the wrong tool.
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
    // Each selection shape is a class of its own, so these entries need no mode argument, unlike
    // the paint and bend entries.
    table.add(tlRectangleSelection,
              [](TDrawingFramework& framework) { return std::make_unique<TRectangleSelectionTool>(framework); });
    table.add(tlOvalSelection, [](TDrawingFramework& framework) { return std::make_unique<TOvalSelectionTool>(framework); });
    table.add(tlPolygonSelection,
              [](TDrawingFramework& framework) { return std::make_unique<TPolygonSelectionTool>(framework); });
    table.add(tlMagicWandSelection,
              [](TDrawingFramework& framework) { return std::make_unique<TMagicWandSelectionTool>(framework); });
    table.add(tlMoveLayer, [](TDrawingFramework& framework) { return std::make_unique<TMoveLayerTool>(framework); });
    table.add(tlMoveSelection,
              [](TDrawingFramework& framework) { return std::make_unique<TMoveSelectionTool>(framework); });
    // Filled shapes and the plain rectangle and oval further down are separate classes under
    // separate identifiers. Filling is thus chosen by the identifier and not by a flag passed
    // here.
    table.add(tlFilledRectangle,
              [](TDrawingFramework& framework) { return std::make_unique<TFilledRectangleTool>(framework); });
    table.add(tlFilledOval, [](TDrawingFramework& framework) { return std::make_unique<TFilledOvalTool>(framework); });
    table.add(tlRectangularBrushPickup,
              [](TDrawingFramework& framework) { return std::make_unique<TRectangularBrushPickupTool>(framework); });
    table.add(tlPolygonalBrushPickup,
              [](TDrawingFramework& framework) { return std::make_unique<TPolygonalBrushPickupTool>(framework); });
    table.add(tlMagicWandBrushPickup,
              [](TDrawingFramework& framework) { return std::make_unique<TMagicWandBrushPickupTool>(framework); });
    table.add(tlSpray, [](TDrawingFramework& framework) { return std::make_unique<TSprayTool>(framework); });
    table.add(tlPolygon, [](TDrawingFramework& framework) { return std::make_unique<TPolygonTool>(framework); });
    table.add(tlRectangle, [](TDrawingFramework& framework) { return std::make_unique<TRectangleTool>(framework); });
    table.add(tlOval, [](TDrawingFramework& framework) { return std::make_unique<TOvalTool>(framework); });
    table.add(tlline, [](TDrawingFramework& framework) { return std::make_unique<TLineTool>(framework); });
    table.add(tlCurve, [](TDrawingFramework& framework) { return std::make_unique<TCurveTool>(framework); });
    // One class serves both bend directions. The mode is fixed at construction, so the horizontal
    // and vertical identifiers each get their own constructor argument, and swapping the two would
    // swap the tools without any compile error.
    table.add(tlBendBrushHorizontal, [](TDrawingFramework& framework) {
        return std::make_unique<TBrushBendTool>(framework, TBrushBendTool::bmHorizontal);
    });
    table.add(tlBendBrushVertical, [](TDrawingFramework& framework) {
        return std::make_unique<TBrushBendTool>(framework, TBrushBendTool::bmVertical);
    });
    // The four-point, rotate and skew transformations exist twice, once for the brush here and
    // once for pixels below. The two groups use different classes, so an identifier must be paired
    // with the class of its own group; the compiler would accept a mix-up.
    table.add(tlFourPointBrushTransformation, [](TDrawingFramework& framework) {
        return std::make_unique<TFreeFourPointBrushTransformationTool>(framework);
    });
    table.add(tlRotateBrush, [](TDrawingFramework& framework) { return std::make_unique<TBrushRotationTool>(framework); });
    table.add(tlSkewBrush, [](TDrawingFramework& framework) { return std::make_unique<TBrushSkewTool>(framework); });
    table.add(tlResizeBrush, [](TDrawingFramework& framework) { return std::make_unique<TBrushResizeTool>(framework); });
    // This pixel variant is built on the floating selection class, not on the brush class
    // registered above.
    table.add(tlFourPointPixelTransformation, [](TDrawingFramework& framework) {
        return std::make_unique<TFreeFourPointFloatingSelectionTransformationTool>(framework);
    });
    table.add(tlRotatePixels, [](TDrawingFramework& framework) { return std::make_unique<TPixelRotationTool>(framework); });
    table.add(tlScalePixels, [](TDrawingFramework& framework) { return std::make_unique<TPixelScaleTool>(framework); });
    table.add(tlSkewPixels, [](TDrawingFramework& framework) { return std::make_unique<TPixelSkewTool>(framework); });
}
