/*
 * Runs colour and spare-frame commands on a project and builds a sprite sheet from its frames. The
 * public functions check their conditions, ask the user where a choice is needed, and leave the
 * pixel work to the model, then post the display updates that the model calls do not cover here.
 * Remapping splits early: a tile-map project changes its tile library and lets the maps follow,
 * while other projects go through a frame-range dialog. Both spare-frame commands share the same
 * checks, and a swap looks at the history to decide between a new step and an undo.
 */
#include "ui/panels/palette_frame_commands.h"

#include <QGuiApplication>

#include <memory>
#include <vector>

#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/commands/project_color_operations.h"
#include "model/commands/project_layer_processing.h"
#include "model/image/frame_container.h"
#include "model/imaging/color_quantization.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "model/history/operation_history.h"
#include "model/history/setting_operations.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/i_tile_library.h"
#include "model/tilemap/tile.h"
#include "model/tilemap/tile_engine_operation.h"
#include "model/tilemap/tile_library_modification_recorder.h"
#include "model/tilemap/tile_map_engine.h"
#include "model/tilemap/connected_map_projects.h"
#include "model/tilemap/tile_mapping_utils.h"
#include "ui/common/dialog_presenters.h"
#include "projectio/project_manager.h"
#include "tools/framework/processing_util.h"
#include "ui/common/base_form.h"
#include "ui/dialogs/dlg_anim_strip_layout.h"
#include "ui/dialogs/dlg_frame_range.h"
#include "ui/dialogs/dlg_notification.h"
#include "ui/dialogs/dlg_reduce_colors.h"

namespace {

constexpr int32_t GlobalPaletteNoticeMs = 20000;

// The hourglass while the work runs.
class TBusyCursor
{
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each one set needs exactly one restore; a copy would restore
    // a second time when destroyed.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

void ShowError(const char* key)
{
    ExecuteMessage(GetText(QString::fromLatin1(key)), mtError, {mbOK});
}

void PostUpdate(TUiUpdateElementsSet elements)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(elements));
}

// The active layer when it has frames.
TProjectLayer* ActiveLayerWithFrames(TProject& project)
{
    TProjectLayer* layer = project.layerStack()->activeLayer();
    return layer != nullptr && layer->hasFrames() ? layer : nullptr;
}

// Creates the spare frame only when there is none. On failure the user has already been told, so
// callers simply return.
bool EnsureSpareFrame(TProject& project)
{
    if (project.isSpareFrameEnabled() || project.createSpareFrame())
        return true;
    ShowError("STRING_CONST.0162");
    return false;
}

// The history's current step swapped this frame of this layer with the spare frame.
bool IsSwapOf(TProject& project, const TProjectLayer& layer)
{
    const TOperationHistory* history = TOperationHistory::of(project);
    // Steps count from 1, so a position below 1 means there is no step to look at.
    if (history == nullptr || history->getPosition() < 1)
        return false;
    const auto* step = dynamic_cast<const TSimpleOperation*>(history->getOperation(history->getPosition()));
    // Type, frame and layer must all match: after swapping frame 4 and moving to frame 5, the next
    // swap is a new step and not an undo.
    return step != nullptr && step->operationType() == sotSpareFrameSwap &&
           step->lastFrame() == project.getActiveFrameIndex() && step->layerId() == layer.id();
}

// Frame n of the layer into its cell of the sheet's frame, row by row.
void CopyIntoCell(const TFrame& source, TFrame& sheet, int32_t column, int32_t row)
{
    // With a source of 32 x 16 pixels, column 2 and row 1 give left 64 and top 16. The sheet must
    // be large enough for the whole cell.
    const int32_t left = column * source.width();
    const int32_t top = row * source.height();
    // One buffer of a byte per pixel serves every line; colour indexes and alpha values both pass
    // through it.
    std::vector<uint8_t> line(static_cast<size_t>(source.width()));
    for (int32_t y = 0; y < source.height(); ++y) {
        source.getPixels(0, y, line.data(), source.width());
        sheet.setPixels(left, top + y, line.data(), source.width());
    }
}

// Every tile of the library from the palette it was drawn with (the active
// frame's backup table) to the current one, or onto the gradient, as one
// tile step; with synchronisation off the layers' frames follow too.
void RemapTileColors(TProject& project, const TGradient* gradient)
{
    TTileMapEngine* engine = TTileMapEngine::of(project);
    const TFrame* active = project.getSelectedFramePlane(fctIndexedColor);
    if (engine == nullptr || active == nullptr)
        return;
    // Both refusals come before the combined step is opened and before any tile is touched, so
    // they leave the project as it was.
    if (!engine->isAllConnectedProjectsLoaded(false)) {
        ShowError("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded");
        return;
    }
    // With synchronisation off, the last branch below remaps the frames of this project only, so a
    // project that uses connected ones is turned away.
    if (!engine->syncModeEnabled() && engine->connectedMapProjects().isUsed()) {
        ShowError("STRING_CONST.tileMapping.error.syncModeRequired");
        return;
    }
    // Both tables are copied so that every tile is mapped between the same two palettes, whatever
    // happens to the active frame during the work.
    const TRGBTable8 former = *active->getBackupRgbTablePtr();
    const TRGBTable8 current = *active->getRgbTablePtr();
    TOperationHistory* history = TOperationHistory::of(project);
    const bool combined = history != nullptr && history->openCombinedOperation();
    ITileLibrary& library = *engine->tileLibrary();
    const int32_t background = library.getBackgroundColor();
    auto recorder = std::make_unique<TTileLibraryModificationRecorder>();
    for (int32_t i = 0; i < library.getTileCount(); ++i) {
        TTile* tile = library.getTile(i);
        // The state before the change serves twice: to detect whether the tile changed at all, and
        // as the undo side of the recorded modification.
        TTile before(*tile);
        TFrame& frame = *tile->colorFrame();
        // The first call sets both tables to the former colours, the second replaces only the
        // current one. Remapping then has a pair to work from: if red was entry 7 and is now entry
        // 12, pixels of 7 become 12. In the opposite order both tables would end up with the
        // former colours.
        frame.setPalette(former, fpsOverrideBackup);
        frame.setPalette(current, fpsOnlyWriteCurrent);
        if (gradient != nullptr)
            frame.remapColors(*gradient, nullptr, background);
        else
            frame.remapColors(background);
        // The hashes belong to the old pixels, so they are reset before the tile is compared.
        tile->resetHashes();
        if (!tile->matches(before))
            recorder->add(std::make_unique<TTileModification>(&project, i, before, *tile));
    }
    // Unchanged tiles were not added, so a remap without effect appends no tile step. The recorder
    // moves into the step and is not to be used afterwards.
    if (history != nullptr && !recorder->isEmpty()) {
        auto step = std::make_unique<TTileEngineOperation>(history, QString(), nullptr, std::move(recorder));
        step->setRenderMap(engine->syncModeEnabled());
        history->append(std::move(step));
    }
    // With synchronisation on, the maps are drawn again from the changed library, so the frames
    // need no remapping of their own; the connected projects change with them and are marked as
    // well.
    if (engine->syncModeEnabled()) {
        engine->renderMaps(true);
        engine->setUnsavedChangesToAllProjects();
    } else {
        // Covers frame 1 to the last on all layers, while the combined step is still open, so that
        // tiles and frames are undone together.
        TProjectColorOperations::remapColors(project, 1, project.getFrameCount(), flsAll, gradient, false);
    }
    if (combined)
        history->closeCombinedOperation();
    project.backupActiveFrameData();
}

} // namespace

void RemapColors(TProject& project, bool resample, const TGradient* gradient)
{
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    if (project.isTileMappingEnabled()) {
        // No dialog here: the library belongs to the whole project, so there is no range to
        // choose. The resample flag has no effect on this path.
        RemapTileColors(project, gradient);
        return;
    }
    TDlgFrameRange dialog(&project, TBaseForm::mainForm());
    dialog.allowLayerSelectionChange = true;
    dialog.autoSelectRange = true;
    dialog.preferCurrentFrame = true;
    dialog.registryClassifier = QStringLiteral("remapColors");
    if (dialog.execute() != mrOk)
        return;
    TProjectColorOperations::remapColors(project, dialog.firstFrame, dialog.lastFrame, dialog.layerSelection,
                                         gradient, resample);
}

void ReduceColors(TProject& project, TFrameLayerSelection layerSelection, int32_t firstFrame, int32_t lastFrame,
                  bool allowLayerSelectionChange, bool allowFrameRangeChange, bool allowIndividualPalettes)
{
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    // A tile-map project is reduced on all its layers, and the dialog may not narrow that; the
    // frame range stays as the caller allowed it.
    if (project.isTileMappingEnabled()) {
        layerSelection = flsAll;
        allowLayerSelectionChange = false;
    }
    TDlgReduceColors dialog(&project, TBaseForm::mainForm());
    dialog.layerSelection = layerSelection;
    dialog.firstFrame = firstFrame;
    dialog.lastFrame = lastFrame;
    dialog.allowLayerSelectionChange = allowLayerSelectionChange;
    dialog.allowFrameRangeChange = allowFrameRangeChange;
    dialog.allowIndividualPalettes = allowIndividualPalettes;
    if (dialog.exec() != mrOk)
        return;
    TProjectLayerStack& stack = *project.layerStack();
    // Read before the reduction, since the flag is set anew afterwards and the notice depends on
    // the step from not shared to shared.
    const bool sharedBefore = stack.isLayerColorPalettesEqual();
    {
        // The inner block ends the hourglass before the palettes are scanned and the notice
        // appears.
        const TBusyCursor busy;
        TProjectColorOperations::reduceColors(project, dialog.layerSelection, dialog.firstFrame, dialog.lastFrame,
                                              dialog.colorPaletteSelectionMode, dialog.dither,
                                              dialog.numColorsToReduceTo);
    }
    // The reduction can make the layers' palettes equal or different, so the stored flag is
    // brought up to date from the tables themselves.
    stack.setLayerColorPalettesEqual(stack.scanIfLayerColorPalettesEqual());
    if (stack.isLayerColorPalettesEqual() && !sharedBefore)
        ShowNotification(GetText(QStringLiteral("STRING_CONST.hint.globalPaletteEnabled")), nkInfo, true,
                         QStringLiteral("globalPalEnabled"), GlobalPaletteNoticeMs);
}

void ToggleAlphaPlane(TProject& project)
{
    if (project.isTileMappingEnabled() && !TTileMappingUtils::checkTileCommandAllowed(project))
        return;
    // Anything but Yes leaves the project alone. The running tool is cancelled only after that
    // answer, so a No does not interrupt it.
    if (ExecuteMessage(GetText(QStringLiteral("STRING_CONST.general.warning.functionErasesUndoHistory")), mtWarning,
                       {mbYes, mbNo}) != mrYes)
        return;
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    if (project.isAlphaEnabled())
        project.disableAlpha();
    else if (!project.enableAlpha(true, project.projectSettings()->channels().alphaBits))
        ShowError("STRING_CONST.000D");
    // Posted also when enabling failed.
    PostUpdate({ueActiveFramePixelDisplay, ueForegroundColorSelector, ueBackgroundColorSelector, ueDimensions,
                ueAnimationSettings, ueOpacitySelector, ueQuickSigns, uePixelSelectionChanged, ueLayers,
                uePlaneEditModeChanged, ueColorPalettes, ueProjectAttributes, ueBrushContainer, ueTileLibrary});
}

void SwapWithSpareFrame(TProject& project)
{
    TProjectLayer* layer = ActiveLayerWithFrames(project);
    if (layer == nullptr)
        return;
    // Checked before the spare frame is made sure of, so a swap refused for a locked layer does
    // not create one.
    if (project.layerStack()->isLayerEffectivelyLocked(layer->id())) {
        ShowError("STRING_CONST.layers.error.functionSkippedBecauseLayerIsLocked");
        return;
    }
    if (!EnsureSpareFrame(project))
        return;
    if (IsSwapOf(project, *layer)) {
        // Swapping back is taking the swap back: the step stays for redo.
        TOperationHistory::of(project)->undo();
        return;
    }
    const int32_t frame = project.getActiveFrameIndex();
    // The type and the frame number stored here are what IsSwapOf looks for on the next call;
    // changing them would turn the second swap into another step.
    TOperationUtil::saveSimpleOperation(project, sotSpareFrameSwap, 0, frame, nullptr);
    project.swapFrameWithSpareFrame(layer, frame);
    project.backupActiveFrameData();
    project.setUnsavedChanges(true);
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(TFrameModificationEvent::createForActiveFrame(&project));
    PostUpdate({ueActiveFramePixelDisplay, ueQuickSigns, ueColorPalettes});
}

void CopyFrameToSpareFrame(TProject& project)
{
    TProjectLayer* layer = ActiveLayerWithFrames(project);
    // There is no lock check as in the swap, because the layer is only read.
    if (layer == nullptr || !EnsureSpareFrame(project))
        return;
    project.copyFrameToSpareFrame(layer, project.getActiveFrameIndex());
    PostUpdate({ueQuickSigns});
}

TProject* CreateSpriteSheet(TProject& project)
{
    const int32_t frames = project.getFrameCount();
    if (frames < 2) {
        ShowError("STRING_CONST.1004");
        return nullptr;
    }
    TDlgAnimStripLayout layout(TBaseForm::mainForm());
    layout.frameCount = frames;
    // At least one row is required, as the number of rows divides the frame count below.
    if (layout.exec() != mrOk || layout.frameRows < 1)
        return nullptr;
    TProcessingUtil::cancelAnyTooling(&project, false, false, false);
    const int32_t rows = layout.frameRows;
    // 12 frames in 3 rows give 4 columns; frames of 32 x 32 pixels then make a sheet of 128 x 96.
    const int32_t columns = frames / rows;
    const int32_t width = project.getWidth();
    const int32_t height = project.getHeight();
    TProjectManager* manager = ProjectManager();
    if (manager == nullptr)
        return nullptr;
    TProject* sheet = manager->createNewProject(width * columns, height * rows, 1, project.isAlphaEnabled(), true);
    if (sheet == nullptr)
        return nullptr;
    sheet->setFileName(sheet->untitledName());
    const TBusyCursor busy;
    TProjectLayer* sheetLayer = sheet->layerStack()->activeLayer();
    // The sheet takes over transparency in the form the project uses: the alpha depth with an
    // alpha plane, otherwise the active layer's transparent colour.
    if (project.isAlphaEnabled())
        sheet->setAlphaBitDepth(project.projectSettings()->channels().alphaBits);
    else if (const TProjectLayer* active = project.layerStack()->activeLayer())
        sheetLayer->setTransparentColor(active->transparentColor());
    // The visible layers are merged frame by frame into a temporary layer, so the project's own
    // layers stay as they are. That layer is freed on return, and its frames must not be used
    // beyond it.
    TProjectLayerProcessing processing(project);
    std::unique_ptr<TProjectLayer> merged = processing.createTemporaryLayer(frames);
    const TProjectLayerList layers =
        project.layerStack()->getLayers(flsVisible, {TProjectLayer::ltMultiFrame, TProjectLayer::ltSingleFrame}, {});
    if (merged == nullptr ||
        !processing.mergeLayers(layers, *merged, 1, frames, 1,
                                {lfoUseOptimizedPalette, lfoFlattenEffects, lfoUseEffectsOfAllLayers})) {
        // Half a sheet is no use to anyone: the new project goes again.
        manager->deleteProject(sheet);
        return nullptr;
    }
    TFramePlanes& source = *merged->framePlanes();
    if (!merged->scanIfIndexedColorTablesEqual()) {
        // The sheet has one palette: frames that bring their own are mapped
        // into one made for all of them, or every cell but the first would
        // show its indexes in the first frame's colours.
        TRGBTable8 common{};
        CreateCommonPalette({source.getPlane(fctIndexedColor)}, 1, frames, 256, common);
        for (int32_t n = 1; n <= frames; ++n)
            if (TFrame* frame = source.getFrame(fctIndexedColor, n)) {
                // The frame's own colours become its backup table, from which the next call maps
                // the pixels to the common palette. Overwriting the backup too would lose what the
                // indexes stood for.
                frame->setPalette(common, fpsBackupCurrent);
                frame->remapColors(-1);
            }
    }
    // The first frame's table can stand for all, since by now the tables are equal. It also fills
    // the backup, so the new sheet starts without a former palette.
    sheet->setColorPalette(sheetLayer->id(), 1, *source.getFrame(fctIndexedColor, 1)->getRgbTablePtr(),
                           fpsOverrideBackup);
    TFramePlanes& target = *sheetLayer->framePlanes();
    // With 4 columns, frame 6 lands in column 5 % 4 = 1 and row 5 / 4 = 1, both counted from 0. A
    // plane missing on either side is skipped, as alpha is in a project without it.
    for (int32_t n = 1; n <= frames; ++n)
        for (TFrameContainerType plane : {fctIndexedColor, fctAlpha})
            if (const TFrame* from = source.getFrame(plane, n))
                if (TFrame* to = target.getFrame(plane, 1))
                    CopyIntoCell(*from, *to, (n - 1) % columns, (n - 1) / columns);
    sheet->setUnsavedChanges(true);
    sheet->backupActiveFrameData();
    return sheet;
}
