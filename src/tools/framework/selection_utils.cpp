/*
 * Changes a project's pixel selection from layer transparency, from its pattern area or by
 * removing it, and wraps the conversions between masks and 1-bit bitmaps. Selecting by
 * transparency resolves the layer to one or more source layers, renders each into a temporary mask
 * and combines that mask with the selection. It records no undo data and sends no event, so the
 * caller has to do both. removeSelection and reduceSelectionToMainPattern save their own undo
 * data.
 */
#include "tools/framework/selection_utils.h"

#include "base/boolean_map.h"
#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/image/bitmap.h"
#include "model/image/frame_planes_compositing.h"
#include "model/image/selection_bitmap.h"
#include "model/project/pattern_draw_processor.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"

using namespace SelectionUtils;

namespace {

// A group has no pixels of its own to test, so it is replaced by its visible multi-frame and
// single-frame children. A layer that is not a group is returned itself, visible or not.
TProjectLayerList SourceLayers(const TProject& project, TProjectLayer& layer)
{
    if (layer.layerType() != TProjectLayer::ltGroup)
        return TProjectLayerList{&layer};
    return project.layerStack()->getChildLayers(
        &layer, TProjectLayer::TLayerTypes{TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        TProjectLayerStack::TFilterOptions{TProjectLayerStack::foVisible,
                                           TProjectLayerStack::foIncludeLayersOfSelectedGroups});
}

// The layer's opaque pixels of the frame; false for a layer without
// transparency information.
bool MaskOpaquePixels(const TProject& project, const TProjectLayer& layer, int32_t frameIndex, TBooleanMap& mask)
{
    // A layer without frame planes returns false and leaves the mask as it was, so the caller must
    // not use the mask's contents then.
    TFramePlanes* planes = layer.framePlanes();
    if (planes == nullptr)
        return false;
    const TFramePlanesCompositing compositing(*planes);
    // Alpha takes precedence: in a project with alpha enabled the layer's transparent colour is
    // not consulted. Otherwise -1 means that the layer has no such colour.
    if (project.isAlphaEnabled()) {
        compositing.maskTransparentPixels(frameIndex, mask, 0);
        return true;
    }
    if (layer.transparentColor() != -1) {
        compositing.maskTransparentPixels(frameIndex, mask, layer.transparentColor());
        return true;
    }
    return false;
}

} // namespace

void TSelectionUtils::selectByTransparency(TProject& project, TProjectLayer& layer, TSelectionModificationMode mode)
{
    const TProjectLayerList layers = SourceLayers(project, layer);
    if (!project.isPixelSelectionEnabled() && !project.enablePixelSelection(true))
        return;
    TBooleanMap* selection = project.pixelSelection()->map();
    // One temporary mask of the project's size serves the whole loop. If it cannot be allocated,
    // the function returns before the selection is changed.
    TBooleanMap layerMask;
    if (selection == nullptr || !layerMask.resize(project.getWidth(), project.getHeight(), false))
        return;
    // Cleared once ahead of the loop, after which smmSet adds like smmAdd. Clearing per layer
    // would keep only the last layer of a group. A group without matching children leaves the
    // selection empty in this mode and unchanged in the others.
    if (mode == smmSet)
        selection->clear();
    const int32_t frameIndex = project.getActiveFrameIndex();
    for (TProjectLayer* source : layers) {
        // Without transparency information nothing of the layer counts as opaque.
        if (source == nullptr || !MaskOpaquePixels(project, *source, frameIndex, layerMask))
            layerMask.clear();
        switch (mode) {
        case smmAdd:
        case smmSet:
            selection->logicOr(0, 0, layerMask);
            break;
        case smmRemove:
            selection->subtract(0, 0, layerMask);
            break;
        case smmAnd:
            // Intersects with one layer after another, so for a group of two layers only pixels
            // opaque in both stay selected, and a layer without transparency information empties
            // the selection.
            selection->logicAnd(0, 0, layerMask);
            break;
        }
    }
}

bool TSelectionUtils::fillSelectionFrom1BppBitmap(TBooleanMap& target, const TBitmap& bitmap)
{
    return FillSelectionFrom1BppBitmap(target, bitmap);
}

std::unique_ptr<TBitmap> TSelectionUtils::selectionTo1BppBitmap(const TBooleanMap& mask)
{
    return SelectionTo1BppBitmap(mask);
}

void TSelectionUtils::removeSelection(TProject& project)
{
    const TBooleanMap* mask = project.pixelSelection()->map();
    // Only the bounding area of the selected pixels needs saving; a missing mask counts as an
    // empty area.
    const TRectangle area = mask != nullptr ? mask->getMinArea() : TRectangle::emptyRectangle();
    // Must precede the reset, which discards the pixels that undo has to bring back.
    TOperationUtil::savePixelSelectionData(project, area, false, false);
    project.pixelSelection()->reset();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{uePixelSelectionChanged}));
}

void TSelectionUtils::reduceSelectionToMainPattern(TProject& project, const TFloatPoint& point)
{
    if (!project.isPatternDrawingEnabled() || !project.isPixelSelectionEnabled() || point.isEmpty())
        return;
    TBooleanMap* mask = project.pixelSelection()->map();
    const TPatternDrawProcessor* pattern = project.getPatternDrawProcessor();
    if (mask == nullptr || pattern == nullptr)
        return;
    const TPoint pixel = point.intPoint(false);
    // Keeps only the selected pixels inside the pattern area that belongs to the given point;
    // nothing is added to the selection.
    mask->limit(pattern->getPatternArea(pixel.x, pixel.y));
    // Saved after the mask was cut, so the old state has to come from the backup. That is why the
    // backup is renewed only afterwards.
    TOperationUtil::savePixelSelectionData(project, true, false);
    project.pixelSelection()->backup();
}
