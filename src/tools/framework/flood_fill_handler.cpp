/*
 * Determines the area of a fill as a bit map and then changes frames or a selection through that
 * map. One detectAreaToFill searches from a start pixel with TFloodFillAreaDetector, the other
 * rasterises a polygon. prepareFillArea stores the map and its bounding rectangle, which
 * applyFilling and applySelectionFill then work from, so it has to be called before them. The map
 * is held by pointer and must outlive the filling. applyFilling passes rows to the paint mode
 * handler or the whole area to the structure fill handler.
 */
#include "tools/framework/flood_fill_handler.h"

#include <algorithm>
#include <span>
#include <vector>

#include "base/boolean_map.h"
#include "model/image/frame.h"
#include "model/image/polygon2d.h"
#include "model/imaging/halftone_pattern.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/i_tile_map_engine.h"
#include "tools/framework/flood_fill_area_detector.h"
#include "tools/framework/paint_mode_fill_handler.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/structure_fill_handler.h"

TFloodFillHandler::TFloodFillHandler() = default;
TFloodFillHandler::~TFloodFillHandler() = default;

// --- Fill-mode sets ----------------------------------------------------------------------------

bool TFloodFillHandler::isDirectionFillMode(TShapeFillMode mode)
{
    // ftOutlineGradient is absent from this list: isGradientFillMode accepts it, but it answers
    // false here.
    switch (mode) {
    case ftCircularGradient:
    case ftHorizontalGradient:
    case ftVerticalGradient:
    case ftLinearGradient:
    case ftRadialGradient:
    case ftContourGradient:
        return true;
    default:
        return false;
    }
}

bool TFloodFillHandler::isGradientFillMode(TShapeFillMode mode)
{
    // Relies on the order of the enumeration: a mode inserted between these two values becomes a
    // gradient as well.
    return mode >= ftCircularGradient && mode <= ftOutlineGradient;
}

bool TFloodFillHandler::isBrushFillMode(TShapeFillMode mode)
{
    return mode == ftBrushWrap || mode == ftBrushPattern || mode == ftAlignedBrushPattern;
}

// --- Finding the area --------------------------------------------------------------------------

TRectangle TFloodFillHandler::detectAreaToFill(TBooleanMap& fillArea, const TBooleanMap* mask,
                                               const TRectangle& clipRect, const TPoint& startPosition,
                                               TProjectLayerStack& layerStack, int32_t frameIndex,
                                               int32_t tolerance, bool isolated, bool stopOnVisibleLayers)
{
    // The detector leaves the map untouched when a precondition fails, so it is cleared here to be
    // empty in that case too.
    fillArea.clear();
    TFloodFillAreaDetector detector;
    // Without an active layer the detector receives null and process answers the empty rectangle.
    detector.setStartLayer(layerStack.activeLayer());
    detector.setFrameIndex(frameIndex);
    detector.setStartPosition(startPosition);
    detector.setTolerance(tolerance);
    detector.setIsolate(isolated);
    detector.setMask(mask);
    detector.setMap(&fillArea);
    // Otherwise the list stays empty and the active layer alone judges the pixels.
    if (stopOnVisibleLayers)
        detector.layersToTest() = layerStack.getLayers(
            flsVisible, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    // A plane the layers do not have cannot take part in the test.
    TPlaneTypeSet planes = layerStack.editablePlanes();
    // If alpha stayed in the set and the active layer had no alpha frame, the detector would
    // refuse to start and nothing would be filled.
    if (!layerStack.enabledPlanes().contains(fctAlpha))
        planes.exclude(fctAlpha);
    detector.setPlanesToProcess(planes);
    if (!clipRect.isEmpty())
        detector.setClipRect(clipRect);
    return detector.process();
}

TRectangle TFloodFillHandler::detectAreaToFill(TBooleanMap& modificationMap, const TBooleanMap* mask,
                                               const TPolygon2d& polygon)
{
    // Unlike the search from a start pixel, this overload does not clear the map, so the areas of
    // several polygons can be collected in one map. The answer is the polygon's bounds within the
    // map and is not narrowed by the mask.
    if (polygon.isEmpty())
        return TRectangle::emptyRectangle();
    TRectangle area = polygon.getOverallArea();
    area.clip(modificationMap.getSize());
    if (area.isEmpty())
        return TRectangle::emptyRectangle();
    // One byte per pixel of the clipped width; element 0 is column area.left, not column 0.
    std::vector<uint8_t> row(static_cast<size_t>(area.width));
    std::vector<uint8_t> maskRow(mask != nullptr ? row.size() : 0);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        // Zeroed for each row, so nothing from the row before is carried into the map.
        std::fill(row.begin(), row.end(), uint8_t{0});
        polygon.generateScanLine(y, area.left, area.left + area.width - 1, row);
        if (mask != nullptr) {
            mask->getAsBytes(area.left, y, area.width, maskRow.data());
            for (size_t i = 0; i < row.size(); ++i)
                if (maskRow[i] == 0)
                    row[i] = 0;
        }
        // Bits already set stay set.
        modificationMap.logicOr(area.left, y, area.width, row.data());
    }
    return area;
}

// --- Filling -----------------------------------------------------------------------------------

void TFloodFillHandler::prepareFillArea(TBooleanMap& fillArea, const TRectangle& minBoundArea)
{
    FFillArea = &fillArea;
    FAffectedArea = minBoundArea;
}

// Empty when no map is set, which spares the callers a null check of their own before they read
// FFillArea.
TRectangle TFloodFillHandler::clippedArea() const
{
    if (FFillArea == nullptr || FAffectedArea.isEmpty())
        return TRectangle::emptyRectangle();
    TRectangle area = FAffectedArea;
    area.clip(FFillArea->getSize());
    return area;
}

void TFloodFillHandler::applyFilling(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode planeEditMode,
                                     bool finalFill)
{
    if (FAffectedArea.isEmpty())
        return;
    // Reset first, so a fill whose mode or settings supply no pattern does not keep the one of the
    // previous fill.
    FHalftonePattern = nullptr;
    if (isGradientFillMode(FFillMode) && FShapeFillModeSettings != nullptr)
        FHalftonePattern = FShapeFillModeSettings->getActiveHalftonePattern();
    else if (FFillMode == ftPaintMode && FPaintModeSettings != nullptr && FPaintModeSettings->ditherWhileDrawing)
        FHalftonePattern = &FPaintModeSettings->halftonePattern().pattern();

    if (FFillMode == ftPaintMode)
        applyPaintModeFill(colorFrame, alphaFrame, planeEditMode);
    else
        applyStructureFill(colorFrame, alphaFrame, planeEditMode, finalFill);
}

// Works row by row on copies: the pixels are read, changed in place by the handler and written
// back.
void TFloodFillHandler::applyPaintModeFill(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode /*planeEditMode*/)
{
    const TRectangle area = clippedArea();
    if (area.isEmpty())
        return;
    // The rows are the frame's: an area beyond it would read past them.
    if (area.left + area.width > colorFrame.width() || area.top + area.height > colorFrame.height())
        return;
    // An alpha frame too small for the area is dropped and the colour is still filled, whereas a
    // colour frame that is too small ends the fill.
    if (alphaFrame != nullptr &&
        (area.left + area.width > alphaFrame->width() || area.top + area.height > alphaFrame->height()))
        alphaFrame = nullptr;

    TPaintModeFillHandler handler;
    handler.setPaintModeSettings(FPaintModeSettings);
    handler.setForegroundColor(FForegroundColor);
    handler.setBackgroundColor(FBackgroundColor);
    handler.setOpacity255(FOpacity255);
    handler.prepare(FProject, colorFrame.getRgbTablePtr(), FPaintMode, FInverseOperation);

    const auto width = static_cast<size_t>(area.width);
    std::vector<uint8_t> mask(width);
    std::vector<uint8_t> colors(width);
    // Stays empty without an alpha frame, and the handler then gets a null pointer instead of the
    // buffer.
    std::vector<uint8_t> alphas(alphaFrame != nullptr ? width : 0);
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        FFillArea->getAsBytes(area.left, y, area.width, mask.data());
        // setPixels writes the full width of the row, so the buffer must hold the present pixels,
        // including those the fill area does not cover.
        colorFrame.getPixels(area.left, y, colors.data(), area.width);
        if (alphaFrame != nullptr)
            alphaFrame->getPixels(area.left, y, alphas.data(), area.width);
        handler.apply(colors.data(), alphaFrame != nullptr ? alphas.data() : nullptr, mask.data(), area.width,
                      area.left, y);
        if (alphaFrame != nullptr)
            alphaFrame->setPixels(area.left, y, alphas.data(), area.width);
        colorFrame.setPixels(area.left, y, colors.data(), area.width);
    }
}

void TFloodFillHandler::applyStructureFill(TFrame& colorFrame, TFrame* alphaFrame, TPlaneEditMode /*planeEditMode*/,
                                           bool finalFill)
{
    const TRectangle area = clippedArea();
    if (area.isEmpty())
        return;
    TStructureFillHandler handler(FShapeFillModeSettings);
    handler.setOpacity255(FOpacity255);
    handler.setForegroundColor(FForegroundColor);
    handler.setBackgroundColor(FBackgroundColor);
    // The project and its tile map engine are both optional, so each is checked before it is used.
    const bool placesTiles = FProject != nullptr && FProject->isTileMappingEnabled() &&
                             FProject->tileMapEngine() != nullptr && FProject->tileMapEngine()->isPlacingTiles();
    // Placing tiles forces replacing, whatever the paint mode is.
    handler.setReplace(placesTiles || FPaintMode == PMReplace);
    handler.prepare(FProject, FBrush, FFillMode, FInverseOperation, finalFill);
    // The handler gets the whole map together with the clipped area, and the two direction points
    // for the fill.
    handler.apply(colorFrame, alphaFrame, *FFillArea, FDirectionStartPosition, FDirectionEndPosition, area);
}

void TFloodFillHandler::applySelectionFill(TBooleanMap& selection)
{
    TRectangle area = clippedArea();
    // The selection may differ in size from the fill map, so the area is limited to both before
    // any row is read or written.
    area.clip(selection.getSize());
    if (area.isEmpty())
        return;
    std::vector<uint8_t> row(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y < area.top + area.height; ++y) {
        FFillArea->getAsBytes(area.left, y, area.width, row.data());
        // Example: fill 1 1 0 on selection 0 1 1. Normally the OR gives 1 1 1; inverted, the row
        // becomes 0 0 1 and the AND leaves 0 0 1, which removes the filled pixels from the
        // selection.
        if (FInverseOperation) {
            // Clear where the fill is set: keep the selection where it is not.
            for (uint8_t& value : row)
                value = value != 0 ? 0 : 1;
            selection.logicAnd(area.left, y, area.width, row.data());
        } else {
            selection.logicOr(area.left, y, area.width, row.data());
        }
    }
}
