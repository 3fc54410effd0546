/*
 * Sets up and runs mask fills for the tools and snaps shape corners to a grid. A fill goes through
 * a TFloodFillHandler that prepareFillHandler loads from global brush, colour and mode settings
 * before applyShapeFill adds direction and area and runs it. Whether the project is placing tiles
 * decides both the proposed fill mode and which grid takes precedence. No state is kept between
 * calls; results land in the handler, the project's frames or selection, or the points passed in.
 */
#include "tools/framework/tool_utils.h"

#include <algorithm>
#include <optional>

#include "base/boolean_map.h"
#include "core/shared_drawing_state.h"
#include "model/image/snap_grid.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/i_tile_map_engine.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/flood_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"

namespace {

bool PlacesTiles(const TProject& project)
{
    return project.isTileMappingEnabled() && project.tileMapEngine() != nullptr &&
           project.tileMapEngine()->isPlacingTiles();
}

// Writes one axis of a snapped rectangle back in the drawing direction.
void WriteBackAxis(bool endAtOrAfterStart, int32_t snappedMin, int32_t snappedMax, int32_t& start, int32_t& end)
{
    // Equal coordinates count as forward. A snapped span of 0 to 15 gives start 0 and end 15 for a
    // forward drag, start 15 and end 0 for a backward one.
    if (endAtOrAfterStart) {
        start = std::min(snappedMin, snappedMax);
        end = std::max(snappedMin, snappedMax);
    } else {
        start = std::max(snappedMin, snappedMax);
        end = std::min(snappedMin, snappedMax);
    }
}

} // namespace

TShapeFillMode TToolUtils::getProposedShapeFillType(const TProject& project)
{
    // Tile placing wins over the user's setting; without a settings object the mode falls back to
    // ftPaintMode.
    if (PlacesTiles(project))
        return ftBrushPattern;
    const TShapeFillModeSettings* settings = ShapeFillModeSettings();
    return settings != nullptr ? settings->fillMode : ftPaintMode;
}

bool TToolUtils::previewSubstitutesFillMode(TShapeFillMode mode)
{
    // A mode not listed here is previewed as itself, so a new gradient that is too costly or
    // unsuitable for a preview must be added.
    switch (mode) {
    case ftCircularGradient:
    case ftHorizontalGradient:
    case ftVerticalGradient:
    case ftLinearGradient:
    case ftRadialGradient:
    case ftContourGradient:
    case ftOutlineGradient:
        return true;
    default:
        return false;
    }
}

void TToolUtils::prepareFillHandler(TFloodFillHandler& fillHandler, TProject& project, bool inverseOperation,
                                    TPaintMode fillPaintMode, TShapeFillMode shapeFillMode, bool previewMode)
{
    fillHandler.setBrush(CurrentBitmapBrush);
    fillHandler.setShapeFillModeSettings(ShapeFillModeSettings());
    fillHandler.setProject(&project);
    fillHandler.setInverseOperation(inverseOperation);
    // Without the shared UI values the handler keeps the colours it was built with and fills at
    // full opacity.
    if (SharedGlobalUIValues != nullptr) {
        fillHandler.setForegroundColor(static_cast<uint8_t>(SharedGlobalUIValues->foregroundDrawingColor()));
        fillHandler.setBackgroundColor(static_cast<uint8_t>(SharedGlobalUIValues->backgroundDrawingColor()));
        fillHandler.setOpacity255(SharedGlobalUIValues->getOpacity255(true));
    } else {
        fillHandler.setOpacity255(255);
    }
    fillHandler.setFillMode(shapeFillMode);
    fillHandler.setPaintMode(fillPaintMode);
    fillHandler.setPaintModeSettings(PaintModeSettings());

    if (shapeFillMode == ftPaintMode && fillPaintMode == PMSelection)
        return; // a selection fill
    // This has to follow the setters above, because it overrides the fill and paint mode they have
    // just stored.
    if (previewMode && previewSubstitutesFillMode(shapeFillMode)) {
        fillHandler.setPaintMode(PMPaint);
        fillHandler.setFillMode(ftPaintMode);
    }
}

void TToolUtils::applyShapeFill(TProject& project, TBooleanMap& fillMap, const TRectangle& area,
                                const TPoint& directionStartPosition, const TPoint& directionEndPosition,
                                TPaintMode paintMode, TShapeFillMode fillMode, bool inverseOperation,
                                bool updateFillMap)
{
    TFloodFillHandler handler;
    prepareFillHandler(handler, project, inverseOperation, paintMode, fillMode, false);
    handler.setDirection(directionStartPosition, directionEndPosition);
    handler.prepareFillArea(fillMap, area);
    // The selection branch returns before a frame is looked up, so it does not depend on the
    // active layer having a colour frame.
    if (paintMode == PMSelection && fillMode == ftPaintMode) {
        if (TBooleanMap* selection = project.pixelSelection()->map())
            handler.applySelectionFill(*selection);
        return;
    }
    TFrame* colorFrame = project.getSelectedFramePlane(fctIndexedColor);
    if (colorFrame == nullptr)
        return;
    // A null alpha frame tells the handler that only colour is filled.
    TFrame* alphaFrame = project.isAlphaEnabled() ? project.getSelectedFramePlane(fctAlpha) : nullptr;
    handler.applyFilling(*colorFrame, alphaFrame, project.layerStack()->planeEditMode(), updateFillMap);
}

bool TToolUtils::projectRequiresSnapGridAction(const TProject& project)
{
    // True here does not promise that correctSnapGridBounds moves the points: it also needs a tile
    // grid or an enabled lock grid.
    if (PlacesTiles(project))
        return true;
    return project.lockGrid() != nullptr && project.lockGrid()->Enabled;
}

bool TToolUtils::correctSnapGridBounds(const TProject& project, TPoint& startPoint, TPoint& endPoint,
                                       int32_t objectWidth, int32_t objectHeight, bool autoEnlarge)
{
    // Holds a copy, so setInbound below changes the grid for this call and not the engine's own.
    // When tiles are placed but no tile grid exists, the lock grid is tried next.
    std::optional<TGrid> grid;
    if (PlacesTiles(project) && project.tileMapEngine()->tileGrid() != nullptr) {
        grid = *project.tileMapEngine()->tileGrid();
        grid->setInbound(true);
        // A click (a 1 x 1 object) takes a whole tile.
        autoEnlarge = objectWidth == 1 && objectHeight == 1;
    } else if (project.lockGrid() != nullptr && project.lockGrid()->Enabled) {
        grid = *static_cast<const TGrid*>(project.lockGrid());
    }
    // Both points are still untouched here, so a false result leaves the caller's corners as they
    // were.
    if (!grid)
        return false;

    // The direction is noted before sorting, since snapRectangle gets ordered corners and the
    // order of start and end would otherwise be lost.
    const bool xForward = endPoint.x >= startPoint.x;
    const bool yForward = endPoint.y >= startPoint.y;
    int32_t x1 = std::min(startPoint.x, endPoint.x);
    int32_t x2 = std::max(startPoint.x, endPoint.x);
    int32_t y1 = std::min(startPoint.y, endPoint.y);
    int32_t y2 = std::max(startPoint.y, endPoint.y);
    grid->snapRectangle(x1, y1, x2, y2, objectWidth, objectHeight, autoEnlarge);
    WriteBackAxis(xForward, x1, x2, startPoint.x, endPoint.x);
    WriteBackAxis(yForward, y1, y2, startPoint.y, endPoint.y);
    return true;
}
