/*
 * Keeps a working copy of a 256-entry palette for the grid to show, and lets mouse input change
 * the selection and edits change the copy. Loading from a project also snapshots the active
 * frame's current and backup tables. The edits never touch the project: applyChanges puts the
 * snapshots back, records the undo step and only then installs the working copy, while cancel just
 * puts the snapshots back. The snapshot of the current table doubles as the sign that there is
 * something to write back to, so show() has to run before either of them can have an effect.
 */
#include "ui/dialogs/color_palette_picker.h"

#include <algorithm>

#include "core/app_event_queue.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/selection/operation_util.h"
#include "model/tilemap/tile_map_engine.h"
#include "ui/controls/palette_entry_info.h"

namespace {

constexpr int32_t PendingMovementCursor = 28;
constexpr int32_t PickCursor = 25;

// The result is a reference, so the case without an active layer needs a string that outlives the
// call; hence the static.
const QString& ActiveLayerId(const TProject& project)
{
    static const QString none;
    const TProjectLayer* layer = project.layerStack()->activeLayer();
    return layer != nullptr ? layer->id() : none;
}

} // namespace

TColorPalettePicker::TColorPalettePicker(TProject& project) : FProject(&project) {}

TColorPalettePicker::TColorPalettePicker(const TRGBTable8& rgbTable) : FRGBTable(rgbTable) {}

// --- Selection ------------------------------------------------------------------------------------

void TColorPalettePicker::setSelectedColors(const std::vector<int32_t>& indexes)
{
    // Starts from the flags already set, so earlier picks stay. Indexes outside the table are
    // ignored: {-1, 5, 300} adds only entry 5.
    TBoolArray8 flags = FGrid.getBooleanSelection();
    for (const int32_t index : indexes)
        if (index >= 0 && index <= 255)
            flags[static_cast<size_t>(index)] = true;
    FGrid.setBooleanSelection(flags);
}

std::vector<int32_t> TColorPalettePicker::getSelectedColors() const
{
    std::vector<int32_t> indexes;
    for (int32_t i = 0; i < 256; ++i)
        if (FGrid.inSelection(i))
            indexes.push_back(i);
    return indexes;
}

void TColorPalettePicker::setSelectionMode(TColorSelectionMode mode)
{
    FGrid.setSelectionMode(mode);
    FGrid.render();
}

// Has to stay the exact inverse of selectionModeFromName, or a mode name handed back to show()
// would not bring back the same mode.
QString TColorPalettePicker::selectionModeName() const
{
    switch (FGrid.getSelectionMode()) {
    case csmFloating: return QStringLiteral("rangeSelect");
    case csmRectangle: return QStringLiteral("rectangleSelect");
    default: return QStringLiteral("singleSelect");
    }
}

std::optional<TColorSelectionMode> TColorPalettePicker::selectionModeFromName(const QString& name)
{
    if (name == QStringLiteral("singleSelect"))
        return csmSingle;
    if (name == QStringLiteral("rangeSelect"))
        return csmFloating;
    if (name == QStringLiteral("rectangleSelect"))
        return csmRectangle;
    // Distinguishes an unknown name from "singleSelect", so the caller can keep the mode it
    // already has.
    return std::nullopt;
}

// --- Showing --------------------------------------------------------------------------------------

void TColorPalettePicker::show(const QString& rememberedMode)
{
    TRenderOptions options;
    options.include(roSelection);
    FGrid.setRenderOptions(options);
    // The mode is settled in steps where the later one wins: single, then the remembered mode,
    // then forced single, then the range mode if a range was given.
    FGrid.setSelectionMode(csmSingle);
    if (const auto remembered = selectionModeFromName(rememberedMode))
        FGrid.setSelectionMode(*remembered);
    if (forceSingleSelection)
        FGrid.setSelectionMode(csmSingle);
    loadPalette();
    // Runs after the forced single mode, so a preselected range switches to range mode even when
    // forceSingleSelection is set.
    if (initialRangeStart != -1) {
        FGrid.setSelectionMode(csmFloating);
        FGrid.selectRange(initialRangeStart, initialRangeEnd);
    }
    FGrid.render();
}

void TColorPalettePicker::resize(int32_t width, int32_t height)
{
    FGrid.resize(width, height);
    FGrid.render();
}

void TColorPalettePicker::loadPalette()
{
    // Dropped first, so a bare table or a project without a frame on this plane leaves no snapshot
    // and writesBack() stays false. Without a frame the working copy keeps the colours it had.
    FUndoPalette.reset();
    if (FProject == nullptr) {
        FCurrentPalette.setPalette(FRGBTable);
    } else if (const TFrame* frame = FProject->getFramePlane(FProject->getActiveFrameIndex(), planeType)) {
        FUndoPalette = *frame->getRgbTablePtr();
        FUndoBackupPalette = *frame->getBackupRgbTablePtr();
        FCurrentPalette.setPalette(*FUndoPalette);
    }
    showPalette();
}

void TColorPalettePicker::showPalette()
{
    FGrid.setPaletteColors(FCurrentPalette.rgbTable());
    FGrid.render();
}

// --- Mouse ----------------------------------------------------------------------------------------

void TColorPalettePicker::mouseDown(TShiftState shift, int32_t x, int32_t y)
{
    // Remembered for either button and in each mode, because editLatestColor works on the entry
    // pressed last, not on the selection.
    FLatestColorClicked = FGrid.getColorIndex(x, y, true);
    const bool singleMode = FGrid.getSelectionMode() == csmSingle;
    if (shift.contains(ssLeft)) {
        // The fixed end of a range or block. It stays put while mouseMove supplies the other end,
        // so dragging back from 40 to 12 calls selectRange(40, 12).
        FDragStartColor = FLatestColorClicked;
        if (singleMode)
            FGrid.selectSingle(shift, true, FLatestColorClicked);
        else
            FGrid.selectRange(FDragStartColor, FDragStartColor);
    } else if (shift.contains(ssRight)) {
        if (singleMode)
            FGrid.selectSingle(shift, false, FLatestColorClicked);
        else
            FGrid.clearSelection();
    }
    FGrid.render();
}

void TColorPalettePicker::mouseMove(TShiftState shift, int32_t x, int32_t y)
{
    const int32_t entry = FGrid.getColorIndex(x, y, true);
    const bool singleMode = FGrid.getSelectionMode() == csmSingle;
    if (shift.contains(ssLeft)) {
        // While dragging in single mode, Ctrl with the left button passes the same false that the
        // right button does.
        if (singleMode)
            FGrid.selectSingle(shift, !shift.contains(ssCtrl), entry);
        else
            FGrid.selectRange(FDragStartColor, entry);
    } else if (shift.contains(ssRight) && singleMode) {
        FGrid.selectSingle(shift, false, entry);
    } else {
        // Moving without a button that matters changes nothing, so the grid is not drawn again.
        return;
    }
    FGrid.render();
}

QString TColorPalettePicker::entryInfo(int32_t x, int32_t y) const
{
    const int32_t entry = FGrid.getColorIndex(x, y, true);
    return PaletteEntryInfoText(entry, FCurrentPalette.getColorEntry(static_cast<uint8_t>(entry)));
}

int32_t TColorPalettePicker::cursorNumber() const
{
    return FGrid.isMovementActive() ? PendingMovementCursor : PickCursor;
}

// --- Edits ----------------------------------------------------------------------------------------

bool TColorPalettePicker::rampEnabled() const
{
    // A ramp needs one unbroken run of entries, which only the range mode gives; a rectangular
    // block can leave gaps between its rows. A pending movement blocks it as well.
    return !FGrid.isMovementActive() && FGrid.getSelectionMode() == csmFloating && FGrid.isSelectionActive();
}

void TColorPalettePicker::rampRgb()
{
    rampSelection(false);
}

void TColorPalettePicker::rampHsl()
{
    rampSelection(true);
}

void TColorPalettePicker::rampSelection(bool hsl)
{
    if (!rampEnabled())
        return;
    const int32_t first = FGrid.firstSelected();
    // Both ends belong to the range: entries 10 to 20 make a count of 11.
    const int32_t count = FGrid.lastSelected() - first + 1;
    if (hsl)
        FCurrentPalette.RampHSL(first, count, 1);
    else
        FCurrentPalette.ramp(first, count, 1);
    showPalette();
}

bool TColorPalettePicker::editLatestColor(const TColorEditorCall& editor)
{
    if (!allowColorModification() || !editor)
        return false;
    // Before any press this is entry 0, the field's starting value.
    const auto index = static_cast<uint8_t>(FLatestColorClicked);
    const std::optional<uint32_t> chosen = editor(FCurrentPalette.getColorRGB(index));
    // Cancelling the editor and choosing the same colour both count as no change, so the caller
    // gets false and nothing is redrawn.
    if (!chosen || *chosen == FCurrentPalette.getColorRGB(index))
        return false;
    FCurrentPalette.setColorRGB(index, *chosen);
    showPalette();
    return true;
}

// --- Closing --------------------------------------------------------------------------------------

bool TColorPalettePicker::writesBack() const
{
    // The alpha plane's table never reaches the colour plane; its edits are dropped.
    return FProject != nullptr && FUndoPalette.has_value() && planeType == fctIndexedColor;
}

// Needs a project: it is dereferenced unchecked, and the callers make sure of it through
// writesBack().
void TColorPalettePicker::installPalette(const TRGBTable8& palette, TFramePaletteStorageMode storageMode)
{
    FProject->setColorPalette(ActiveLayerId(*FProject), FProject->getActiveFrameIndex(), palette, storageMode);
}

// Call only when writesBack() is true, since both the project and the snapshot are dereferenced
// without a check.
void TColorPalettePicker::restoreProjectPalette()
{
    const TFrame* frame = FProject->getFramePlane(FProject->getActiveFrameIndex(), fctIndexedColor);
    if (frame == nullptr)
        return;
    // Both tables are compared, as a difference in the backup alone also has to be undone. When
    // they match, neither the project nor the tile engine is touched.
    if (*frame->getRgbTablePtr() != *FUndoPalette || *frame->getBackupRgbTablePtr() != FUndoBackupPalette) {
        // Each call carries one table: the saved backup goes in first, the saved current colours
        // last.
        installPalette(FUndoBackupPalette, fpsOverrideBackup);
        installPalette(*FUndoPalette, fpsOnlyWriteCurrent);
        if (TTileMapEngine* engine = FProject->isTileMappingEnabled() ? TTileMapEngine::of(*FProject) : nullptr)
            engine->forwardPaletteChange();
    }
}

void TColorPalettePicker::applyChanges(const TToolingCanceller& cancelTooling)
{
    // An unchanged palette ends here, so closing with OK then cancels no tool and adds no undo
    // step.
    if (!writesBack() || FCurrentPalette.rgbTable() == *FUndoPalette)
        return;
    // Copied out because the working palette is set back to the old colours two lines below;
    // without the copy the edits would be lost.
    const TRGBTable8 changed = FCurrentPalette.rgbTable();
    // The project and the working palette return to the loaded state before the operation is
    // saved, so the undo step starts from the old colours.
    restoreProjectPalette();
    FCurrentPalette.setPalette(*FUndoPalette);
    if (cancelTooling)
        cancelTooling(*FProject);
    TOperationUtil::savePaletteOperation(*FProject, ActiveLayerId(*FProject), FProject->getActiveFrameIndex(), false);
    // The old colours become the backup, so a later remap can map the pixels.
    installPalette(changed, fpsBackupCurrent);
    if (TTileMapEngine* engine = FProject->isTileMappingEnabled() ? TTileMapEngine::of(*FProject) : nullptr) {
        engine->forwardPaletteChange();
        engine->setUnsavedChangesToAllProjects();
    }
    // Takes fresh snapshots, so a later cancel or second apply compares with the project as it is
    // now and not with the tables from before this change.
    loadPalette();
    if (TAppEventQueue* queue = AppEventQueue())
        queue->enqueue(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
}

void TColorPalettePicker::cancel()
{
    // The edit methods change only the working copy, so this restores something only if the
    // project's tables changed in another way since loading.
    if (writesBack())
        restoreProjectPalette();
}
