/*
 * Rewrites the pixel indexes of frames and tiles through one 256-entry table, so that a picture
 * looks the same after its palette entries changed places. The table is set first with
 * setRepositionMap; applyMovement then picks the layers, applyToLayer their frames, and
 * applyToFrame does the pixel work for both layers and tiles. In applyToFrame the new pixels are
 * built in a shared working buffer, the old ones are recorded, and only then is the frame written.
 * A record that cannot be stored stops the run, and the failure is passed up to the caller.
 */
#include "model/commands/pixel_mover.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/rectangle.h"
#include "model/history/bitmap_operation.h"
#include "model/history/combined_operation.h"
#include "model/history/layer_operation.h"
#include "model/image/frame.h"
#include "model/image/frame_container.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"

TPixelMover::TPixelMover(TProjectLayerStack& layerStack, TCombinedOperation* undoOperation)
    : FLayerStack(layerStack), FUndoOperation(undoOperation)
{
    // Starts as the identity, so a run without a reposition map finds no changed pixel.
    for (int32_t i = 0; i < 256; ++i)
        FLookup[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

void TPixelMover::setRepositionMap(const TIntArray8& map)
{
    // Back to the identity first, so that nothing of an earlier map remains in the table.
    for (int32_t i = 0; i < 256; ++i)
        FLookup[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    // Turns the map round, from new-to-old into old-to-new. With map[3] = 7 and map[7] = 3, pixels
    // of 7 become 3 and pixels of 3 become 7. With map[2] = 5 and map[9] = 5 the later write
    // stays, so 5 becomes 9.
    for (int32_t j = 0; j < 256; ++j) {
        const int32_t oldIndex = map[static_cast<size_t>(j)];
        if (oldIndex >= 0 && oldIndex <= 255)
            FLookup[static_cast<size_t>(oldIndex)] = static_cast<uint8_t>(j);
    }
}

bool TPixelMover::applyMovement(const QString& layerId, int32_t frameNumber)
{
    // An id that no layer has leaves the list empty, which counts as success.
    TProjectLayerList layers;
    if (FLayerStack.isLayerColorPalettesEqual())
        layers = FLayerStack.getLayers(flsAll, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    else if (TProjectLayer* layer = FLayerStack.getLayerById(layerId))
        layers.push_back(layer);
    // Frames rewritten before a failure stay rewritten; their records are already in the combined
    // step.
    for (TProjectLayer* layer : layers)
        if (layer->hasFrames() && !applyToLayer(*layer, frameNumber))
            return false;
    return true;
}

bool TPixelMover::applyToLayer(TProjectLayer& layer, int32_t frameNumber)
{
    const TFrameContainer* plane = layer.framePlanes()->getPlane(fctIndexedColor);
    if (plane == nullptr)
        return true;
    const QString id = layer.id();
    if (!plane->isPalettesEqual()) {
        // Frames with tables of their own: the transparent index, shared by
        // all of them, must stay where the other frames have it.
        if (frameNumber < 1 || frameNumber > plane->frameCount())
            return true;
        TFrame* frame = plane->getFrame(frameNumber);
        return frame == nullptr || applyToFrame(*frame, &id, frameNumber);
    }
    // A single-image layer has one frame behind every frame number.
    const int32_t last = plane->singleFrameInstance() ? std::min(1, plane->frameCount()) : plane->frameCount();
    // The single image must be visited once only: under a swap of 3 and 7 a second pass would turn
    // every pixel back.
    for (int32_t number = 1; number <= last; ++number)
        if (TFrame* frame = plane->getFrame(number))
            if (!applyToFrame(*frame, &id, number))
                return false;
    // Reached only when no frame failed, so the transparent index never moves ahead of the pixels.
    followTransparentColor(layer);
    return true;
}

void TPixelMover::followTransparentColor(TProjectLayer& layer)
{
    // A layer without a transparent colour has -1 here and is left alone, as is one whose index
    // does not move.
    const int32_t transparent = layer.transparentColor();
    if (transparent < 0 || transparent > 255 || FLookup[static_cast<size_t>(transparent)] == transparent)
        return;
    if (FUndoOperation != nullptr) {
        auto settings = std::make_unique<TLayerOperation>(FUndoOperation->getOperationHistory(), QString(), &layer,
                                                          lotChangeSettings);
        // The settings are stored while the layer still has its old transparent index.
        settings->store();
        FUndoOperation->addOperation(std::move(settings));
    }
    layer.setTransparentColor(FLookup[static_cast<size_t>(transparent)]);
}

bool TPixelMover::applyToFrame(TFrame& frame, const QString* layerId, int32_t frameNumber)
{
    const int32_t width = frame.width();
    const int32_t height = frame.height();
    if (width <= 0 || height <= 0)
        return true;
    const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
    // The buffer only grows. A smaller frame uses the front part, with rows packed at its own
    // width.
    if (FWorkingCopy.size() < size)
        FWorkingCopy.resize(size);
    // The row offsets below take the picture as one block of rows, each exactly width bytes long.
    uint8_t* pixels = frame.picture().getPointer(0);
    uint8_t* work = FWorkingCopy.data();
    const uint8_t* lookup = FLookup.data();
    // One pass maps every row and finds the smallest area that changes.
    int32_t left = width;
    int32_t right = -1;
    int32_t top = height;
    int32_t bottom = -1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* source = pixels + static_cast<size_t>(y) * width;
        uint8_t* target = work + static_cast<size_t>(y) * width;
        for (int32_t x = 0; x < width; ++x)
            target[x] = lookup[source[x]];
        // Besides saving work, this guarantees a differing byte in the row, without which the two
        // searches below would run past its ends.
        if (std::memcmp(source, target, static_cast<size_t>(width)) == 0)
            continue;
        int32_t first = 0;
        while (source[first] == target[first])
            ++first;
        int32_t last = width - 1;
        while (source[last] == target[last])
            --last;
        // Changes at (2, 3) and (6, 5) give left 2, right 6, top 3 and bottom 5, an area of 5 by 3
        // pixels.
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    if (right < 0)
        return true;
    const TRectangle area = TRectangle::fromValues(left, top, right - left + 1, bottom - top + 1);
    if (FUndoOperation != nullptr && layerId != nullptr) {
        // The record has to be stored before the copy below, while the frame still holds its old
        // pixels.
        auto record = std::make_unique<TBitmapOperation>(FUndoOperation->getOperationHistory(), QString(), frameNumber,
                                                         *layerId);
        if (!record->store(area, {fctIndexedColor}, false))
            return false;
        FUndoOperation->addOperation(std::move(record));
    }
    for (int32_t y = top; y <= bottom; ++y) {
        const size_t offset = static_cast<size_t>(y) * width + left;
        std::memcpy(pixels + offset, work + offset, static_cast<size_t>(right - left + 1));
    }
    return true;
}

void TPixelMover::applyMovementToTileLibrary(TProject& project)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    if (engine == nullptr || engine->tileLibrary() == nullptr)
        return;
    auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
    ITileLibrary& library = *engine->tileLibrary();
    for (int32_t index = 0; index < library.getTileCount(); ++index) {
        TTile* tile = library.getTile(index);
        if (tile == nullptr)
            continue;
        // A full copy from before the rewrite serves both as the comparison and as the old state
        // in the record.
        auto before = std::make_unique<TTile>(*tile);
        // Tiles are recorded whole by the tile record, not as pixel areas.
        applyToFrame(*tile->colorFrame(), nullptr, 0);
        // The hashes belong to the old pixels, so they are dropped before the tile is compared and
        // copied.
        tile->resetHashes();
        if (!before->matches(*tile))
            recorder->add(std::make_unique<TTileModification>(&project, index, std::move(before),
                                                              std::make_unique<TTile>(*tile)));
    }
    // Rendered once, after the last tile, so that the maps show the finished library.
    engine->renderMaps(true);
    if (FUndoOperation != nullptr && !recorder->isEmpty())
        FUndoOperation->addOperation(std::make_unique<TTileEngineOperation>(FUndoOperation->getOperationHistory(),
                                                                            QString(), nullptr, std::move(recorder)));
}
