#include "model/tilemap/frame_utils.h"

#include <algorithm>
#include <vector>

#include "base/boolean_map.h"
#include "model/color/color_table.h"
#include "model/history/multi_bitmap_operation.h"
#include "model/history/operation_history.h"
#include "model/project/item_selection.h"
#include "model/project/project.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_map_operation_broker.h"

void TFrameUtils::recordDifferences(const TFrame& frame1, const TFrame& frame2, TBooleanMap& map, TRectangle area)
{
    area.clip(frame1.getRectangle());
    area.clip(frame2.getRectangle());
    if (area.isEmpty())
        return;
    std::vector<uint8_t> first(static_cast<size_t>(area.width));
    std::vector<uint8_t> second(static_cast<size_t>(area.width));
    std::vector<uint8_t> marks(static_cast<size_t>(area.width));
    for (int32_t y = area.top; y <= area.getBottom(); ++y) {
        frame1.getPixels(area.left, y, first.data(), area.width);
        frame2.getPixels(area.left, y, second.data(), area.width);
        map.getAsBytes(area.left, y, area.width, marks.data());
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i] != second[i])
                marks[i] = 1;
        map.setAsBytes(area.left, y, area.width, marks.data());
    }
}

void TFrameUtils::clearFrames(TProject& project, int32_t firstFrame, int32_t lastFrame,
                              TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo)
{
    TItemSelection selection(std::max(firstFrame, lastFrame) + 1);
    selection.select(firstFrame, lastFrame, true);
    clearFrames(project, selection, layerSelection, fillColor, storeUndo);
}

void TFrameUtils::clearFrames(TProject& project, const TItemSelection& frameSelection,
                              TFrameLayerSelection layerSelection, int32_t fillColor, bool storeUndo)
{
    const TProjectLayerList layers =
        project.layerStack()->getLayers(layerSelection, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    if (layers.empty())
        return;
    std::vector<int32_t> frames;
    for (int32_t i = 0; i < frameSelection.getSize(); ++i)
        if (frameSelection.isSelected(i) || (frameSelection.isEmpty() && i == project.getActiveFrameIndex()))
            frames.push_back(i);
    if (frameSelection.isEmpty() && frames.empty())
        frames.push_back(project.getActiveFrameIndex());
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    if (engine != nullptr && engine->syncModeEnabled()) {
        if (!storeUndo) {
            engine->clearMapContents();
            engine->renderMaps(false);
        } else if (TTileMapOperationBroker* broker = TileMapOperationBroker()) {
            for (int32_t frame : frames)
                broker->clearMaps(project, layerSelection, frame, frame);
        }
        project.backupActiveFrameData();
        return;
    }
    TOperationHistory* history = TOperationHistory::of(project);
    std::unique_ptr<TMultiBitmapOperation> step;
    if (storeUndo && history != nullptr)
        step = std::make_unique<TMultiBitmapOperation>(history, QString());
    for (TProjectLayer* layer : layers) {
        if (layer->isEffectivelyLocked())
            continue;
        const int32_t color = layer->transparentColor() != -1 ? layer->transparentColor()
                              : fillColor != -1              ? fillColor
                                                             : 0;
        for (int32_t frame : frames) {
            if (frame < 1 || frame > project.getFrameCount())
                continue;
            if (step)
                project.backupFrameData(layer, frame);
            project.clearFrame(layer, frame, color, 0);
            if (step)
                step->store(layer->id(), frame, project.getSizeAsRectangle(), project.layerStack()->enabledPlanes(),
                            true);
        }
    }
    if (step && !step->isEmpty())
        history->append(std::move(step));
    project.backupActiveFrameData();
}

bool TFrameUtils::swapReplaceColors(TProject& project, uint8_t targetColor, uint8_t sourceColor, int32_t tolerance,
                                    bool swap, bool limitToSelectedLayerFrames, bool limitToPixelSelection)
{
    bool changed = false;
    TColorTable colorTable;
    TOperationHistory* history = TOperationHistory::of(project);
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    if (engine != nullptr) {
        if (const TFrame* active = project.getSelectedFramePlane(fctIndexedColor))
            colorTable.setPalette(*active->getRgbTablePtr());
        const TByteArray8 targets =
            colorTable.getNearestColorsByTolerance(targetColor, tolerance, project.transparentColorIndex());
        auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
        ITileLibrary& library = *engine->tileLibrary();
        for (int32_t i = 0; i < library.getTileCount(); ++i) {
            TTile* tile = library.getTile(i);
            TTile before(*tile);
            if (swap)
                tile->colorFrame()->swapColors(targetColor, sourceColor);
            else
                tile->colorFrame()->replaceColors(targets, sourceColor);
            tile->resetHashes();
            if (!tile->matches(before)) {
                changed = true;
                recorder->add(std::make_unique<TTileModification>(&project, i, before, *tile));
            }
        }
        if (!recorder->isEmpty() && history != nullptr)
            history->append(std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(recorder)));
        engine->renderMaps(true);
        engine->setUnsavedChangesToAllProjects();
        project.backupActiveFrameData();
        return changed;
    }

    const TProjectLayerList layers = project.layerStack()->getLayers(
        limitToSelectedLayerFrames ? flsSelected : flsAll, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foIncludeLayersOfSelectedGroups});
    const TBooleanMap* mask = limitToPixelSelection && project.isPixelSelectionEnabled()
                                  ? project.pixelSelection()->map()
                                  : nullptr;
    const TItemSelection& frameSelection = project.timeLine()->selection();
    auto step = history != nullptr ? std::make_unique<TMultiBitmapOperation>(history, QString()) : nullptr;
    for (TProjectLayer* layer : layers) {
        if (!layer->hasFrames())
            continue;
        // A single image answers every frame number with its one frame: it is
        // changed once, or an even number of swaps would cancel out.
        const bool singleImage = layer->layerType() == TProjectLayer::ltSingleFrame;
        for (int32_t j = 1; j <= project.getFrameCount(); ++j) {
            const bool processed = !limitToSelectedLayerFrames || frameSelection.isSelected(j) ||
                                   (frameSelection.isEmpty() && j == project.getActiveFrameIndex());
            if (!processed)
                continue;
            TFrame* frame = layer->framePlanes()->getFrame(fctIndexedColor, j);
            if (frame == nullptr)
                continue;
            colorTable.setPalette(*frame->getRgbTablePtr());
            const TByteArray8 targets =
                colorTable.getNearestColorsByTolerance(targetColor, tolerance, layer->transparentColor());
            project.backupFrameData(layer, j);
            const bool frameChanged = swap ? frame->swapColors(targetColor, sourceColor, mask)
                                           : frame->replaceColors(targets, sourceColor, mask);
            changed = changed || frameChanged;
            if (step)
                step->store(layer->id(), j, frame->getRectangle(), {fctIndexedColor}, true);
            if (singleImage)
                break;
        }
    }
    if (step && !step->isEmpty())
        history->append(std::move(step));
    project.backupActiveFrameData();
    return changed;
}
