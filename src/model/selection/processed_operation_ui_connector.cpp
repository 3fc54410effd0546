/*
 * Reduces a list of processed steps to at most one UI update and one canvas render. process()
 * clears the three collected results, collectAll() walks the steps and collect() adds what each
 * class needs, descending into combined steps. post() then reconciles area, frame and elements,
 * switches the active frame if needed and sends the events. The results live in members, so the
 * recursion adds to the same totals. processEvents() stands apart from this and lets a step post
 * its own events.
 */
#include "model/selection/processed_operation_ui_connector.h"

#include <memory>

#include "core/app_event_queue.h"
#include "model/history/bitmap_operation.h"
#include "model/history/combined_operation.h"
#include "model/history/frame_delete_operation.h"
#include "model/history/frame_operation.h"
#include "model/history/frame_structure_operations.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/palette_operation.h"
#include "model/history/pixel_selection_operation.h"
#include "model/history/setting_operations.h"
#include "model/project/project.h"
#include "model/selection/floating_selection_operations.h"
#include "model/tilemap/clear_tile_maps_operation.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_layer_operation.h"
#include "model/tilemap/tile_map_operation.h"

namespace {

const TUiUpdateElementsSet Pixels{ueActiveFramePixelDisplay};
const TUiUpdateElementsSet Selection{ueCanvasOverlaysChanged, uePixelSelectionChanged};
const TUiUpdateElementsSet PixelsAndPalettes{ueActiveFramePixelDisplay, ueColorPalettes};
const TUiUpdateElementsSet FrameChange{ueActiveFramePixelDisplay, ueAnimationSettings, ueColorPalettes};

// Adds one set to another in place by testing each element value from 0 to UiUpdateElementCount -
// 1.
void AddAll(TUiUpdateElementsSet& target, const TUiUpdateElementsSet& elements)
{
    for (int i = 0; i < UiUpdateElementCount; ++i) {
        const auto element = static_cast<TUiUpdateElements>(i);
        if (elements.contains(element))
            target.include(element);
    }
}

// Null when the step is not a T. Classes derived from T match too, so the order of the tests in
// collect() decides which row a derived step gets.
template <class T>
const T* As(const TProcessedOperation& operation)
{
    return dynamic_cast<const T*>(&operation);
}

} // namespace

void TProcessedOperationUiConnector::processEvents(TProcessedOperation* operation, bool asUndo)
{
    if (operation != nullptr)
        if (TAppEventQueue* queue = AppEventQueue())
            operation->applyEvents(*queue, asUndo);
}

void TProcessedOperationUiConnector::process(const std::vector<TProcessedOperation*>& operations)
{
    // Cleared for each walk, or a reused connector would refresh areas and switch to frames of an
    // earlier one. An index of -1 means that no step asked for a frame.
    FModifiedCanvasArea = TRectangle::emptyRectangle();
    FLatestModifiedFrameIndex = -1;
    FUiUpdateElements = TUiUpdateElementsSet();
    collectAll(operations);
    post();
}

void TProcessedOperationUiConnector::process(TProcessedOperation* operation)
{
    std::vector<TProcessedOperation*> operations;
    if (operation != nullptr)
        operations.push_back(operation);
    // A null step becomes an empty list, so the members are still reset and post() finds nothing
    // to send.
    process(operations);
}

void TProcessedOperationUiConnector::buildAndprocess(TProcessedOperation* operation)
{
    if (operation == nullptr)
        return;
    // The connector takes the project from the step itself, and lives only for this call.
    TProcessedOperationUiConnector connector(operation->getProject());
    connector.process(operation);
}

void TProcessedOperationUiConnector::addArea(const TRectangle& area)
{
    if (!area.isEmpty())
        FModifiedCanvasArea.include(area);
}

// Walks from the last step to the first. Areas and elements accumulate, so order does not matter
// to them, but the frame index is overwritten: for tile map steps on frames 3 and 5, in that
// order, 5 is set first and 3 remains.
void TProcessedOperationUiConnector::collectAll(const std::vector<TProcessedOperation*>& operations)
{
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
        if (*it != nullptr)
            collect(**it);
}

// The first row whose class the step is (or derives from) applies.
void TProcessedOperationUiConnector::collect(TProcessedOperation& operation)
{
    if (const auto* tileMap = As<TTileMapOperation>(operation)) {
        addArea(tileMap->pixelArea());
        FLatestModifiedFrameIndex = tileMap->frameNumber();
    } else if (As<TTileMapLayerOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueActiveFramePixelDisplay, ueLayers});
    } else if (As<TClearTileMapsOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, Pixels);
    } else if (As<TTileEngineOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueActiveFramePixelDisplay, ueTileMappingEditOptions, ueTileLibrary});
    } else if (As<TPixelSelectionInvertOperation>(operation) != nullptr
               || As<TPixelSelectionOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, Selection);
    } else if (const auto* bitmap = As<TBitmapOperation>(operation)) {
        // Only an area and no element: a lone bitmap step thus leads to a render of that area
        // instead of a refresh of the whole frame display, unless post() widens it.
        addArea(bitmap->getAffectedOverallArea());
    } else if (As<TMultiBitmapOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, Pixels);
    } else if (const auto* multiFrame = As<TMultiFrameOperation>(operation)) {
        // A change to the pixels of a single frame can be narrowed to its area, plus the palettes.
        // Anything else refreshes the whole frame display, and the frame is switched only when the
        // step wants it.
        if (multiFrame->isSingleFrameBitmapModification()) {
            addArea(multiFrame->overallArea());
            if (multiFrame->switchToFrameWanted())
                FLatestModifiedFrameIndex = multiFrame->getModifiedFrameIndex();
            AddAll(FUiUpdateElements, {ueColorPalettes});
        } else {
            AddAll(FUiUpdateElements, PixelsAndPalettes);
        }
    } else if (As<TMultiPaletteOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, PixelsAndPalettes);
    } else if (As<TFrameOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, PixelsAndPalettes);
    } else if (const auto* simple = As<TSimpleOperation>(operation)) {
        // Swapping with the spare frame replaces pixels, so it needs the display and palettes; the
        // other simple operations refresh the selection elements.
        if (simple->operationType() == sotSpareFrameSwap)
            AddAll(FUiUpdateElements, PixelsAndPalettes);
        else
            AddAll(FUiUpdateElements, Selection);
    } else if (auto* combined = dynamic_cast<TCombinedOperation*>(&operation)) {
        // The children stay owned by the combined step; the raw pointers are borrowed for this
        // nested walk, which adds to the same members.
        std::vector<TProcessedOperation*> children;
        for (const auto& child : combined->operations())
            children.push_back(child.get());
        collectAll(children);
    } else if (As<TMultiLayerOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueAllProjectElements});
    } else if (As<TPaletteOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, PixelsAndPalettes);
    } else if (As<TDelayChangeOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueAnimationSettings});
    } else if (As<TGradientOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueColorPalettes});
    } else if (As<TFrameDeleteOperation>(operation) != nullptr || As<TFrameInsertCopyOperation>(operation) != nullptr
               || As<TFrameInsertOperation>(operation) != nullptr || As<TFrameMoveOperation>(operation) != nullptr
               || As<TFramePositionRotateOperation>(operation) != nullptr
               || As<TFrameRevertOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, FrameChange);
    } else if (As<TChannelBitDepthOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, PixelsAndPalettes);
    } else if (As<TStencilChangeOperation>(operation) != nullptr) {
        AddAll(FUiUpdateElements, Selection);
    } else if (As<TFrameRangeSelectionChange>(operation) != nullptr) {
        AddAll(FUiUpdateElements, {ueAnimationSettings});
    } else if (auto* fixate = dynamic_cast<TFloatingSelectionFixateOperation*>(&operation)) {
        // What a fixation needs is decided by the frame step inside it; without one it adds
        // nothing. A step that matches no row adds nothing either.
        if (fixate->frameOperation() != nullptr)
            collectAll({fixate->frameOperation()});
    }
}

void TProcessedOperationUiConnector::post()
{
    // With tile mapping on, an area is exchanged for a refresh of the whole frame display.
    if (FProject != nullptr && FProject->isTileMappingEnabled() && !FModifiedCanvasArea.isEmpty()) {
        AddAll(FUiUpdateElements, Pixels);
        FModifiedCanvasArea = TRectangle::emptyRectangle();
    }
    // Must run before the area is checked below: switching adds FrameChange, which contains
    // ueActiveFramePixelDisplay and so makes the area superfluous. With frame 2 active and 5
    // collected, frame 5 is activated and no separate canvas render follows.
    if (FProject != nullptr && FLatestModifiedFrameIndex != -1
        && FLatestModifiedFrameIndex != FProject->getActiveFrameIndex()) {
        FProject->setActiveFrameIndex(FLatestModifiedFrameIndex);
        AddAll(FUiUpdateElements, FrameChange);
    }
    // A refresh of the whole frame display already covers the area, so a second, partial render is
    // dropped.
    if (FUiUpdateElements.contains(ueActiveFramePixelDisplay))
        FModifiedCanvasArea = TRectangle::emptyRectangle();
    // This element stands for all the others, so the set shrinks to it alone. It comes after the
    // check above, which still needs to see ueActiveFramePixelDisplay in the set.
    if (FUiUpdateElements.contains(ueAllProjectElements))
        FUiUpdateElements = TUiUpdateElementsSet{ueAllProjectElements};
    TAppEventQueue* queue = AppEventQueue();
    // Checked this late on purpose of order: the active frame has been switched by now, even when
    // there is no queue to take the events.
    if (queue == nullptr)
        return;
    if (!FUiUpdateElements.isEmpty())
        queue->process(std::make_unique<TUiUpdateEvent>(FUiUpdateElements));
    if (!FModifiedCanvasArea.isEmpty())
        queue->process(std::make_unique<TRenderCanvasEvent>(FModifiedCanvasArea));
}
