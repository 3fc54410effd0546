/*
 * Keeps one factory per tool identifier and hands them out in a fixed order. The order list serves
 * twice: add accepts only identifiers found in it, and entries walks it to build the result.
 */
#include "tools/framework/tool_creation_table.h"

#include <algorithm>

const std::array<TToolIdentifier, TToolIdentifierCount - 1>& TToolCreationTable::creationOrder()
{
    // A new identifier has to be listed here or add drops its factory. A list that is too long
    // does not compile, but one that is too short does, with value-initialised entries at the end.
    static const std::array<TToolIdentifier, TToolIdentifierCount - 1> order{
        tlBendBrushHorizontal,
        tlBendBrushVertical,
        tlPolygon,
        tlTileSelection,
        tlPaintDotted,
        tlPaintContinuous,
        tlTemporarySelectionDrawing,
        tlPreparedShapeFill,
        tlfloodfill,
        tlMagicWandSelection,
        tlMoveLayer,
        tlMoveSelection,
        tlFilledRectangle,
        tlRectangleSelection,
        tlFilledOval,
        tlOvalSelection,
        tlFilledPolygon,
        tlPolygonSelection,
        tlRectangularBrushPickup,
        tlPolygonalBrushPickup,
        tlMagnify,
        tlCrop,
        tlSetSymmetryCenter,
        tlPickLayer,
        tlPipette,
        tlMagicWandBrushPickup,
        tlMoveCanvas,
        tlSetBrushHandle,
        tlStencilDefinition,
        tlRectangle,
        tlOval,
        tlSpray,
        tlline,
        tlCurve,
        tlFourPointBrushTransformation,
        tlRotateBrush,
        tlSkewBrush,
        tlResizeBrush,
        tlFourPointPixelTransformation,
        tlRotatePixels,
        tlScalePixels,
        tlSkewPixels,
    };
    return order;
}

void TToolCreationTable::add(TToolIdentifier identifier, TFactory create)
{
    const auto& order = creationOrder();
    // An empty factory is dropped as well, so it cannot displace an earlier one and every entry
    // has a callable create.
    if (std::find(order.begin(), order.end(), identifier) == order.end() || !create)
        return;
    FFactories[identifier] = std::move(create);
}

std::vector<TToolCreationTable::TEntry> TToolCreationTable::entries() const
{
    std::vector<TEntry> result;
    // Walks the order list because the map is sorted by identifier value.
    for (TToolIdentifier identifier : creationOrder()) {
        auto found = FFactories.find(identifier);
        if (found != FFactories.end())
            result.push_back(TEntry{identifier, found->second});
    }
    return result;
}
