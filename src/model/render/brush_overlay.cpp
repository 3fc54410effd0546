/*
 * Draws the current brush as a preview inside the layer composition. Moving the handle stores the
 * position and marks the overlay changed, prepareRendering then queues the brush areas, and render
 * fills the same areas with the brush's indexes translated through the layer's colour and alpha
 * tables. The brush and its modes are fetched from BrushPreviewState on each call, so both the
 * state and the brush are tested for null before use.
 */
#include "model/render/brush_overlay.h"

#include <algorithm>

#include "base/boolean_map.h"
#include "core/shared_drawing_state.h"
#include "model/image/base_bitmap.h"
#include "model/image/frame.h"
#include "model/image/indexed_bitmap.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/render/render_services.h"

const QString TBrushOverlay::OverlayId = QStringLiteral("brushPreview");

TBrushOverlay::TBrushOverlay(TProject* project, const QString& id) : TProjectOverlay(project, id)
{
}

void TBrushOverlay::setHandlePosition(const TFloatPoint& handlePosition)
{
    const IBrushPreviewState* state = BrushPreviewState();
    const TBitmapBrush* brush = state != nullptr ? state->brush() : nullptr;
    if (brush != nullptr) {
        const TPoint origin = brush->getOrigin(handlePosition, true);
        // The origin is in whole pixels, so a handle move that leaves the brush on the same pixel
        // causes no redraw.
        if (origin.x != FBrushOrigin.x || origin.y != FBrushOrigin.y)
            markChanged();
        FBrushOrigin = origin;
    }
    // Stored even without a brush, so a brush chosen later appears at the latest position.
    FHandlePosition = handlePosition;
}

bool TBrushOverlay::replacesPixels() const
{
    const IBrushPreviewState* state = BrushPreviewState();
    return state != nullptr && (state->paintMode() == PMReplace || state->isTilePlacementToolInUse());
}

bool TBrushOverlay::replacesLayerPixels(const TProjectLayer* layer) const
{
    return layer != nullptr && layer->isActive() && replacesPixels();
}

std::vector<TRectangle> TBrushOverlay::getRenderAreas() const
{
    const IBrushPreviewState* state = BrushPreviewState();
    const TBitmapBrush* brush = state != nullptr ? state->brush() : nullptr;
    if (brush == nullptr || FHandlePosition.isEmpty() || project() == nullptr)
        return {};
    std::vector<TRectangle> areas{brush->getArea(brush->getOrigin(FHandlePosition, true))};
    for (const TFloatPoint& point :
         state->symmetricPositions(*project(), FHandlePosition, brush->width(), brush->height()))
        areas.push_back(brush->getArea(brush->getOrigin(point, true)));
    if (const std::optional<int32_t> stereo = state->stereoOffset(*project())) {
        // The count is fixed before the loop because the loop appends to the same vector and would
        // otherwise never end. A brush with one symmetric copy and a stereo offset of 40 gives
        // four areas: the two, then both moved by 40.
        const size_t count = areas.size();
        for (size_t i = 0; i < count; ++i) {
            TRectangle moved = areas[i];
            moved.move(*stereo, 0);
            areas.push_back(moved);
        }
    }
    return areas;
}

void TBrushOverlay::prepareRendering()
{
    if (visible() && hasChanged())
        addPendingRenderAreas(getRenderAreas());
}

void TBrushOverlay::render(TBaseBitmap& destBitmap, int32_t destX, int32_t destY, int32_t opacity,
                           const TRectangle& inProjectArea, const TProjectLayer* layer, int32_t frameIndex)
{
    const IBrushPreviewState* state = BrushPreviewState();
    const TBitmapBrush* brush = state != nullptr ? state->brush() : nullptr;
    if (!visible() || FHandlePosition.isEmpty() || brush == nullptr || layer == nullptr || !layer->hasFrames()
        || project() == nullptr)
        return;
    TProject& owner = *project();
    const TProjectLayerStack& stack = *owner.layerStack();
    // Replaced pixels of the active layer are hidden, so the preview starts out at full strength
    // here.
    if (replacesPixels())
        opacity = 255;
    const TFrame* layerColors = layer->framePlanes()->getFrame(fctIndexedColor, frameIndex);
    const TFrame* layerAlpha = layer->framePlanes()->getFrame(fctAlpha, frameIndex);
    const TFrame* brushColors = brush->getCurrentFrame(fctIndexedColor);
    const TFrame* brushAlpha = brush->getCurrentFrame(fctAlpha);
    if (layerColors == nullptr || brushColors == nullptr)
        return;

    const bool alphaEnabled = owner.isAlphaEnabled();
    // Without alpha there is nothing to edit separately, so the mode counts as colour and alpha
    // together.
    const TPlaneEditMode editMode = alphaEnabled ? stack.planeEditMode() : pemColorAndAlpha;
    const bool alphaView = stack.visiblePlanes() == TPlaneTypeSet{fctAlpha};
    // In this mode the opacity comes from the global UI values, and the argument no longer counts.
    if (editMode == pemColorAndAlpha && alphaEnabled)
        opacity = SharedGlobalUIValues != nullptr ? SharedGlobalUIValues->getOpacity255(true) : 255;

    // The brush's indexes through the layer's tables.
    TByteArray8 alphaTable{};
    if (layerAlpha != nullptr && brushAlpha != nullptr) {
        alphaTable = AlphaLevelsOf(*layerAlpha);
    } else {
        // Without alpha planes on both sides the brush is opaque, except for its transparent
        // colour index.
        alphaTable.fill(255);
        alphaTable[brush->transparentColor()] = 0;
    }
    // This is a copy, because the alpha view overwrites its entries and the layer's own table must
    // stay as it is.
    TRGBTable8 colorTable = *layerColors->getRgbTablePtr();
    if (alphaView) {
        const TByteArray8 levels = layerAlpha != nullptr ? AlphaLevelsOf(*layerAlpha) : alphaTable;
        // The alpha view shows levels as greys: a level of 128 becomes 128 in red, green and blue.
        for (int32_t i = 0; i < 256; ++i)
            colorTable[size_t(i)] = TRGBTableEntry{levels[size_t(i)], levels[size_t(i)], levels[size_t(i)], 0};
    }
    // In alpha-only editing the brush's colour indexes serve as alpha indexes.
    const TFrame& alphaSource = (editMode == pemAlphaOnly || brushAlpha == nullptr) ? *brushColors : *brushAlpha;
    TIndexedBitmapAlphaTransparency source;
    source.setDataSource(brushColors->picture().getPointer(), alphaSource.picture().getPointer(), brushColors->width(),
                         std::min(brushColors->height(), alphaSource.height()), colorTable, alphaTable);
    // The source was given one width for both planes, so a brush whose planes differ in width must
    // be turned away before any row is read.
    if (alphaSource.width() != brushColors->width())
        return;

    const TBooleanMap* mask = nullptr;
    // A null mask leaves the preview unclipped. That is also the case while painting a selection,
    // which may reach beyond the present one.
    if (state->paintMode() != PMSelection && owner.pixelSelection() != nullptr && owner.pixelSelection()->active())
        mask = owner.pixelSelection()->map();

    std::vector<TPixel> row(size_t(brush->width()));
    std::vector<uint8_t> maskRow(size_t(brush->width()));
    for (const TRectangle& area : getRenderAreas()) {
        TRectangle src = brush->getSizeAsRectangle();
        TRectangle dst = area;
        // Source and destination are cut together. An area at left 10, 8 wide, against a project
        // area starting at 13 leaves dst at 13 and src at 3, both 5 wide.
        dst.clipAndDelta(src, inProjectArea);
        if (dst.isEmpty() || src.isEmpty())
            continue;
        // From project coordinates to those of the destination bitmap, where destX and destY match
        // the top-left corner of inProjectArea.
        const int32_t x = destX + dst.left - inProjectArea.left;
        const int32_t y = destY + dst.top - inProjectArea.top;
        for (int32_t r = 0; r < src.height; ++r) {
            source.getPixels(src.left, src.top + r, src.width, row.data());
            if (mask != nullptr) {
                // The mask is addressed in project coordinates, hence dst and not x and y.
                mask->getAsBytes(dst.left, dst.top + r, src.width, maskRow.data());
                TBaseBitmap::clearPixelOpacity(row.data(), maskRow.data(), src.width);
            }
            switch (editMode) {
            case pemColorAndAlpha:
                destBitmap.combinePixels(x, y + r, src.width, row.data(), opacity);
                break;
            case pemColorOnly:
                // A colour-only edit changes nothing that the alpha view shows, so nothing is
                // drawn there.
                if (!alphaView)
                    destBitmap.setPixelsColorOnly(x, y + r, src.width, row.data());
                break;
            case pemAlphaOnly:
                // In the alpha view the row already holds greys, so the new alpha is shown by
                // writing colour. Otherwise the destination's alpha itself is set.
                if (alphaView)
                    destBitmap.setPixelsColorOnly(x, y + r, src.width, row.data());
                else
                    destBitmap.setPixelsAlphaOnly(x, y + r, src.width, row.data());
                break;
            }
        }
    }
}
