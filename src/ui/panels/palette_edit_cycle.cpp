/*
 * Turns a series of live palette changes into one undo step. A successful start fixes the layer,
 * the frame and copies of its two colour tables; live writes then change the frame but not those
 * copies, and committing puts them back just long enough to record the old state before the new
 * colours go in. Without an open cycle, writing, committing and discarding do nothing. The frame
 * is looked up again by layer id and index when needed, so no frame pointer is kept between calls.
 */
#include "ui/panels/palette_edit_cycle.h"

#include <memory>

#include "core/app_event_queue.h"
#include "core/message_dialog_types.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/history/combined_operation.h"
#include "model/history/operation_history.h"
#include "model/commands/pixel_mover.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/tile_map_engine.h"

namespace {

const TFrame* ColorFrame(const TProject& project, const QString& layerId, int32_t frameIndex)
{
    const TProjectLayer* layer = project.layerStack()->getLayerById(layerId);
    return layer != nullptr && layer->framePlanes() != nullptr ? layer->framePlanes()->getFrame(fctIndexedColor, frameIndex)
                                                            : nullptr;
}

} // namespace

bool TPaletteEditCycle::start(TProject& project)
{
    // Any earlier cycle ends first, so a start that fails leaves isOpen() false instead of keeping
    // the old project.
    FProject = nullptr;
    const TProjectLayer* layer = project.layerStack()->activeLayerWithFrames();
    if (layer == nullptr)
        return false;
    const TFrame* frame = ColorFrame(project, layer->id(), project.getActiveFrameIndex());
    if (frame == nullptr)
        return false;
    FProject = &project;
    FLayerId = layer->id();
    FFrameIndex = project.getActiveFrameIndex();
    FUndoPalette = *frame->getRgbTablePtr();
    FUndoBackupPalette = *frame->getBackupRgbTablePtr();
    return true;
}

void TPaletteEditCycle::writeLive(const TRGBTable8& palette) const
{
    if (FProject == nullptr)
        return;
    FProject->setColorPalette(FLayerId, FFrameIndex, palette, fpsOnlyWriteCurrent);
    forwardPalette();
}

// The frame is compared too, because the working copy can be back at its start while the frame is
// not: if entry 5 was written live as blue and then reset to red only in the working copy, the
// first test passes and the second finds the blue.
bool TPaletteEditCycle::changed(const TRGBTable8& palette) const
{
    if (FProject == nullptr)
        return false;
    const TFrame* frame = ColorFrame(*FProject, FLayerId, FFrameIndex);
    if (frame == nullptr)
        return false;
    return palette != FUndoPalette || *frame->getRgbTablePtr() != FUndoPalette
           || *frame->getBackupRgbTablePtr() != FUndoBackupPalette;
}

TPaletteEditCycle::TResult TPaletteEditCycle::finish(const TRGBTable8& palette, const TIntArray8* pixelMap,
                                                     bool moveKeepsBackup)
{
    // The map does not count as a change here; entries that moved without any colour difference
    // are recorded only through commit.
    if (!changed(palette))
        return Unchanged;
    return commit(palette, pixelMap, moveKeepsBackup);
}

TPaletteEditCycle::TResult TPaletteEditCycle::commit(const TRGBTable8& palette, const TIntArray8* pixelMap,
                                                     bool moveKeepsBackup)
{
    if (FProject == nullptr || ColorFrame(*FProject, FLayerId, FFrameIndex) == nullptr)
        return Unchanged;
    // Refused before anything is recorded: a palette step whose pixels
    // could not follow would leave the connected projects wrong.
    if (connectedProjectsMissing()) {
        discardWithMessage();
        return Discarded;
    }
    TProject& project = *FProject;
    // Copied because the reference may point at a table that the next calls, or start() at the
    // end, overwrite.
    const TRGBTable8 kept = palette;
    // The backup table goes first: this mode writes the current table as well, which the second
    // call then sets to its own colours.
    project.setColorPalette(FLayerId, FFrameIndex, FUndoBackupPalette, fpsOverrideBackup);
    project.setColorPalette(FLayerId, FFrameIndex, FUndoPalette, fpsOnlyWriteCurrent);

    TOperationHistory* history = TOperationHistory::of(project);
    const bool combined = history != nullptr && history->openCombinedOperation();
    if (pixelMap != nullptr) {
        TPixelMover mover(*project.layerStack(), combined ? history->combinedOperation() : nullptr);
        mover.setRepositionMap(*pixelMap);
        TTileMapEngine* engine = project.isTileMappingEnabled() ? TTileMapEngine::of(project) : nullptr;
        if (engine != nullptr && engine->syncModeEnabled() && engine->tileLibrary() != nullptr)
            mover.applyMovementToTileLibrary(project);
        else
            mover.applyMovement(FLayerId, FFrameIndex);
        project.backupActiveFrameData();
    }
    // Recorded while the frame still has the old colours; after the final write below the step
    // would hold the new ones.
    TOperationUtil::savePaletteOperation(project, FLayerId, FFrameIndex, false);
    if (combined)
        history->closeCombinedOperation();

    project.setColorPalette(FLayerId, FFrameIndex, kept, moveKeepsBackup ? fpsOverrideBackup : fpsBackupCurrent);
    forwardPalette();
    project.setUnsavedChanges(true);
    // Fresh undo copies make the next finish compare with the committed colours; they come from
    // the frame that is active now.
    start(project);
    return Committed;
}

void TPaletteEditCycle::discard() const
{
    if (FProject == nullptr || ColorFrame(*FProject, FLayerId, FFrameIndex) == nullptr)
        return;
    FProject->setColorPalette(FLayerId, FFrameIndex, FUndoBackupPalette, fpsOverrideBackup);
    FProject->setColorPalette(FLayerId, FFrameIndex, FUndoPalette, fpsOnlyWriteCurrent);
    forwardPalette();
}

bool TPaletteEditCycle::connectedProjectsMissing() const
{
    if (FProject == nullptr || !FProject->isTileMappingEnabled())
        return false;
    TTileMapEngine* engine = TTileMapEngine::of(*FProject);
    return engine != nullptr && !engine->isAllConnectedProjectsLoaded(false);
}

void TPaletteEditCycle::discardWithMessage() const
{
    // The colours go back first, and do so even without an event queue to show the message.
    discard();
    if (TAppEventQueue* bus = AppEventQueue())
        bus->process(std::make_unique<TMessagePopupEvent>(
            GetText(QStringLiteral("STRING_CONST.tileMapping.error.connectedProjectsNotLoaded")), mtError,
            TMsgDlgButtons{mbOK}));
}

// The engine is handed no colours, so this has to follow the write to the frame's table.
void TPaletteEditCycle::forwardPalette() const
{
    if (FProject == nullptr || !FProject->isTileMappingEnabled())
        return;
    if (TTileMapEngine* engine = TTileMapEngine::of(*FProject))
        engine->forwardPaletteChange();
}
