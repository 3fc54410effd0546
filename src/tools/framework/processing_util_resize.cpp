// Canvas resize and the pixel column and row commands of TProcessingUtil.

#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "model/color/color_table.h"
#include "model/history/layer_operation.h"
#include "model/history/multi_frame_operation.h"
#include "model/history/multi_layer_operation.h"
#include "model/history/operation_history.h"
#include "model/imaging/color_quantization.h"
#include "model/project/project.h"
#include "core/app_event_queue.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/tile_mapping_utils.h"
#include "tools/framework/processing_util.h"

namespace {

// Resizes the canvas with all its layers, and inserts or removes single pixel columns and rows in
// the selected layers and frames. Resizing allocates all new planes first, then cancels tooling,
// stores the undo step, scales layer by layer and finally settles palettes, tile maps and view.
// The column and row commands share one routine that differs only in its direction. It records
// either the changed pixels or, while the tile engine is in sync mode, a step derived from the
// canvas changes. Throughout, -1 as a transparent or default fill colour means that there is none.
constexpr int32_t MaxPaletteColors = 256;

bool IsScalingMode(scaling::TResizeMode mode)
{
    // Relies on the order of the enumeration: each mode up to and including this one counts as
    // scaling, the later ones as cropping or extending. A new mode must be placed accordingly.
    return mode <= scaling::rsmResampleOptimize;
}

bool IsPaletteOptimizingMode(scaling::TResizeMode mode)
{
    return mode == scaling::rsmResampleOptimizeSinglePalette || mode == scaling::rsmResampleOptimize;
}

// Planes of the layer's kind and planes at the new size; null without memory.
std::unique_ptr<TFramePlanes> NewPlanesFor(const TFramePlanes& planes, int32_t width, int32_t height,
                                           int32_t frameCount)
{
    // The new planes keep the single-image property of the old ones, so a layer does not change
    // its kind by being resized.
    auto resized = std::make_unique<TFramePlanes>(planes.singleFrameInstance());
    if (!resized->setDimensions(planes.enabledPlaneTypes(), width, height, frameCount))
        return nullptr;
    return resized;
}

// The colour uncovered canvas gets: the layer's transparent colour, the
// caller's default, or a guess from the pixels.
int32_t FillColorFor(TProjectLayer& layer, int32_t defaultFillColor)
{
    // The first colour that is not -1 wins. A layer without a transparent colour and a default of
    // 7 gives 7, and the pixels are examined only if both are -1.
    if (layer.transparentColor() != -1)
        return layer.transparentColor();
    if (defaultFillColor != -1)
        return defaultFillColor;
    return layer.guessTransparentColor(false);
}

// Sorts the palette, installs it in every frame of the layer (the old table
// kept as backup), remaps the pixels to it and marks the tables equal.
void InstallCommonPalette(TProjectLayer& layer, const TRGBTable8& palette)
{
    TFrameContainer* colors = layer.framePlanes()->getPlane(fctIndexedColor);
    if (colors == nullptr)
        return;
    // The palette must be set before the remapping, which needs the old table from the backup to
    // find the matching new index for a pixel.
    colors->setPalette(-1, palette, fpsBackupCurrent);
    colors->remapColors(layer.transparentColor());
    layer.setIndexedColorTablesEqual(true);
}

// Gathers the colours of frames 1 to lastFrame from all containers into one palette of at most 256
// entries and sorts it. Sorting moves colours to other indexes, so pixels have to be remapped
// before they are shown with the result.
TRGBTable8 SortedCommonPalette(const std::vector<TFrameContainer*>& containers, int32_t lastFrame)
{
    TRGBTable8 palette{};
    CreateCommonPalette(containers, 1, lastFrame, MaxPaletteColors, palette);
    TColorTable table;
    table.setPalette(palette);
    table.sort();
    return table.rgbTable();
}

// The layers and frames the pixel column and row commands change.
TProjectLayerList PixelGridLayers(const TProject& project)
{
    return project.layerStack()->getLayers(
        flsSelected, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame},
        {TProjectLayerStack::foNotLocked, TProjectLayerStack::foIncludeLayersOfSelectedGroups});
}

std::vector<int32_t> SelectedFrames(const TProject& project)
{
    std::vector<int32_t> frames;
    // Frame numbers start at 1, and those beyond the project are dropped.
    for (int32_t frame : project.timeLine()->getSelectedFrames())
        if (frame >= 1 && frame <= project.getFrameCount())
            frames.push_back(frame);
    return frames;
}

// Changes one column or row in each selected, unlocked layer and frame, while the canvas keeps its
// size. Pixels outside the pixel selection are put back afterwards.
void ModifyPixelLine(TProject& project, int32_t position, bool insert, int32_t defaultBackgroundColor, bool column)
{
    const int32_t extent = column ? project.getWidth() : project.getHeight();
    const TProjectLayerList layers = PixelGridLayers(project);
    // Valid positions run from 0 to extent - 1, so nothing can be inserted behind the last line.
    // Returning here leaves project and history untouched.
    if (position < 0 || position >= extent || layers.empty())
        return;
    TOperationHistory* history = TOperationHistory::of(project);
    TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
    const TTileMapUpdateMode previousUpdateMode = engine != nullptr ? engine->updateMode() : tmumModifyTiles;
    // Decides which of two kinds of undo step is recorded. They exclude each other, so the same
    // change is not recorded twice.
    const bool tileEngineStep = engine != nullptr && engine->syncModeEnabled();
    if (engine != nullptr)
        engine->setUpdateMode(tmumModifyTiles);
    std::unique_ptr<TMultiFrameOperation> pixelStep;
    if (!tileEngineStep && history != nullptr) {
        pixelStep = std::make_unique<TMultiFrameOperation>(history, QString(), mfotModification, false);
        // Opens the storage that finish closes with endStorage before the step is appended.
        pixelStep->beginStorage();
    }

    // Everything from the changed line to the far edge moves, so all of it belongs to the step.
    // Column 4 on a canvas 16 wide gives an area that starts at 4 and is 12 wide.
    const TRectangle area = column ? TRectangle::fromValues(position, 0, extent - position, project.getHeight())
                                   : TRectangle::fromValues(0, position, project.getWidth(), extent - position);
    const TPlaneTypeSet planes = project.layerStack()->editablePlanes();
    const std::vector<int32_t> frames = SelectedFrames(project);
    QStringList layerIds;
    // The recorded part is appended and the update mode restored also when
    // a step below throws.
    auto finish = [&]() {
        if (engine != nullptr)
            engine->setUpdateMode(previousUpdateMode);
        if (tileEngineStep) {
            // The identifiers are collected while the loop runs. After an exception they name just
            // the layers reached so far, including the one that failed.
            auto step = TTileMappingUtils::updateFromCanvasChanges(project, area, layerIds, frames);
            if (step != nullptr && history != nullptr) {
                if (TAppEventQueue* queue = AppEventQueue())
                    step->applyEvents(*queue, false);
                history->append(std::move(step));
            }
        } else if (pixelStep != nullptr) {
            pixelStep->endStorage();
            history->append(std::move(pixelStep));
        }
        project.backupActiveFrameData(area);
        project.setUnsavedChanges(true);
    };
    try {
        for (TProjectLayer* layer : layers) {
            layerIds << layer->id();
            const int32_t colorFill =
                layer->transparentColor() != -1 ? layer->transparentColor() : defaultBackgroundColor;
            // A single image answers every frame number with its one frame: change it once.
            const bool singleImage = layer->framePlanes()->singleFrameInstance();
            bool singleImageDone = false;
            for (int32_t frame : frames) {
                // exchange returns the old value, so the first frame passes and the later ones are
                // skipped. With frames 2, 5 and 7 selected, a single image is changed and stored
                // once, under frame 2.
                if (singleImage && std::exchange(singleImageDone, true))
                    continue;
                // Has to come before the change, because restoreNotInPixelSelection brings the
                // pixels outside the selection back from this backup.
                project.backupFrameData(layer, frame);
                for (TFrameContainerType planeType : AllFrameContainerTypes) {
                    TFrame* target = planes.contains(planeType) ? layer->framePlanes()->getFrame(planeType, frame)
                                                                : nullptr;
                    if (target == nullptr)
                        continue;
                    // New alpha pixels become 0, whatever fill colour the colour plane gets.
                    const int32_t fill = planeType == fctAlpha ? 0 : colorFill;
                    if (column)
                        insert ? target->insertColumn(position, fill) : target->removeColumn(position, fill);
                    else
                        insert ? target->insertRow(position, fill) : target->removeRow(position, fill);
                }
                // Restored across the whole canvas and before the store below, so that the step
                // records the pixels as they finally are.
                project.restoreNotInPixelSelection(layer, frame, project.getSizeAsRectangle());
                if (pixelStep != nullptr)
                    pixelStep->store(layer->id(), frame, area, planes);
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace

// Returns false if memory runs short or the undo step cannot be stored, with the layers still at
// their old size. Otherwise all layers with frames, the selection and the size information move to
// the new size together.
bool TProcessingUtil::resize(TProject& project, int32_t width, int32_t height, scaling::TResizeMode resizeMode,
                             scaling::TSampleMode sampleMode, bool dither, int32_t defaultFillColor, bool saveUndo)
{
    // Every new plane before anything changes: running short of memory
    // half-way must leave neither layers of different sizes nor a step.
    const TProjectLayerList layers = project.layerStack()->getLayers(flsAll, {}, {});
    std::vector<std::pair<TProjectLayer*, std::unique_ptr<TFramePlanes>>> resized;
    for (TProjectLayer* layer : layers) {
        if (!layer->hasFrames())
            continue;
        auto planes = NewPlanesFor(*layer->framePlanes(), width, height, project.getFrameCount());
        // Nothing has been touched yet, not even the running tool, so a plain return is enough.
        // Later failures have to go through refuse.
        if (planes == nullptr)
            return false;
        resized.emplace_back(layer, std::move(planes));
    }

    project.releaseFixedBackground();
    cancelAnyTooling(&project, true, false, false);
    TOperationHistory* history = TOperationHistory::of(project);
    TBooleanMap* modificationMap = project.modificationMap();
    // Kept for refuse, which sets the map back to it.
    const TRectangle oldMapSize = modificationMap != nullptr ? modificationMap->getSize() : TRectangle();
    // Puts the scratch map back and closes what the cancel left open.
    auto refuse = [&]() {
        if (modificationMap != nullptr)
            modificationMap->resize(oldMapSize.width, oldMapSize.height, false);
        if (history != nullptr)
            history->closeCombinedOperation();
        project.backupActiveFrameData();
        return false;
    };
    if (modificationMap != nullptr && !modificationMap->resize(width, height, false))
        return refuse();

    const ITileMapEngine* engine = project.isTileMappingEnabled() ? project.tileMapEngine() : nullptr;
    // Without tile mapping a block is one pixel, which puts no tile grid on the areas computed
    // below.
    const int32_t blockWidth = engine != nullptr ? engine->tileWidth() : 1;
    const int32_t blockHeight = engine != nullptr ? engine->tileHeight() : 1;
    const TPoint newSize{width, height};
    TRect sourceArea;
    TPoint targetPosition;
    TScaling::getAreas(project.getSizeAsRectangle(), newSize, resizeMode, sourceArea, targetPosition, blockWidth,
                       blockHeight);

    if (saveUndo && history != nullptr) {
        history->openCombinedOperation();
        auto step = std::make_unique<TMultiLayerOperation>(history, QString(), -1, -1, mlotResize);
        // The step must store the layers while they still have their old planes, so it comes
        // before the selection and any layer are changed.
        if (!step->store()) {
            step.reset();
            return refuse();
        }
        history->append(std::move(step));
    }

    // Scaling stretches the selection with the picture. Other modes keep its pixels at their size
    // and move the source area to the target position; its width is right minus left, so 2 to 10
    // gives 8.
    if (IsScalingMode(resizeMode))
        project.pixelSelection()->scale(newSize);
    else
        project.pixelSelection()->cut(TRectangle::fromValues(sourceArea.left, sourceArea.top,
                                                             sourceArea.right - sourceArea.left,
                                                             sourceArea.bottom - sourceArea.top),
                                      targetPosition, newSize);

    const bool singlePaletteMode = resizeMode == scaling::rsmResampleOptimizeSinglePalette;
    // One palette for all layers makes sense only if they already share one. Otherwise each layer
    // gets a common palette of its own.
    const bool sharedPalette = singlePaletteMode && project.layerStack()->isLayerColorPalettesEqual();
    std::vector<TFrameContainer*> sharedPaletteColors;
    for (auto& [layer, planes] : resized) {
        // Determined while the layer still has its old planes, because the guess reads their
        // pixels.
        const int32_t fillColor = FillColorFor(*layer, defaultFillColor);
        TScaling::applyScaling(*layer->framePlanes(), *planes, -1, resizeMode, sampleMode, dither, fillColor,
                               layer->transparentColor(), blockWidth, blockHeight);
        // The same condition as for the guess below, which may change the layer's transparent
        // colour. The settings are therefore recorded first, so that undo can bring the old colour
        // back.
        if (IsPaletteOptimizingMode(resizeMode) && layer->transparentColor() != -1 && !project.isAlphaEnabled()) {
            if (saveUndo && history != nullptr) {
                auto step = std::make_unique<TLayerOperation>(history, QString(), layer, lotChangeSettings);
                step->store();
                history->append(std::move(step));
            }
        }
        // The old planes had to stay until here as the source of the scaling. From now on the
        // layer owns the new ones, and the entry in resized holds only the layer pointer.
        layer->replaceFramePlanes(std::move(planes));
        if (IsPaletteOptimizingMode(resizeMode) && layer->transparentColor() != -1 && !project.isAlphaEnabled())
            layer->guessTransparentColor(true);
        TFrameContainer* colors = layer->framePlanes()->getPlane(fctIndexedColor);
        if (singlePaletteMode && !sharedPalette && colors != nullptr)
            InstallCommonPalette(*layer, SortedCommonPalette({colors}, colors->frameCount()));
        else if (sharedPalette && colors != nullptr)
            sharedPaletteColors.push_back(colors);
        else
            layer->setIndexedColorTablesEqual(layer->scanIfIndexedColorTablesEqual());
    }

    project.layerStack()->updateSizeInfo(width, height);
    if (sharedPalette && !sharedPaletteColors.empty()) {
        // Built from the colours of all collected layers together, so one index means the same
        // colour in each of them.
        const TRGBTable8 palette = SortedCommonPalette(sharedPaletteColors, project.getFrameCount());
        for (auto& entry : resized) {
            TProjectLayer& layer = *entry.first;
            InstallCommonPalette(layer, palette);
            // Sorting and remapping may have moved colours to other indexes, so the transparent
            // colour is guessed again.
            layer.guessTransparentColor(true);
            layer.setIndexedColorTablesEqual(true);
        }
    }
    // Scaling and new palettes may have made the layers' tables equal or different, so the flag is
    // worked out afresh.
    project.layerStack()->setLayerColorPalettesEqual(project.layerStack()->scanIfLayerColorPalettesEqual());

    if (TTileMapEngine* tileEngine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr) {
        // The map is measured in tiles: a width of 128 with tiles 16 wide gives 8 columns. The
        // maps are rebuilt after the layers have their new pixels.
        tileEngine->setMapSize(width / blockWidth, height / blockHeight);
        tileEngine->rebuildMaps(false, nullptr, nullptr);
    } else {
        project.stereoDrawProcessor()->initialize(project);
    }
    // Dividing by 2.0 keeps the half pixel of odd sizes, so a width of 101 gives 50.5.
    project.zoomCenter = TFloatPoint::from(width / 2.0, height / 2.0);
    if (saveUndo && history != nullptr)
        history->closeCombinedOperation();
    project.backupActiveFrameData();
    return true;
}

void TProcessingUtil::modifyPixelColumn(TProject& project, int32_t x, bool insert, int32_t defaultBackgroundColor)
{
    // An x outside the canvas is ignored without a message.
    ModifyPixelLine(project, x, insert, defaultBackgroundColor, true);
}

void TProcessingUtil::modifyPixelRow(TProject& project, int32_t y, bool insert, int32_t defaultBackgroundColor)
{
    // Here y is checked against the height in the same way.
    ModifyPixelLine(project, y, insert, defaultBackgroundColor, false);
}
