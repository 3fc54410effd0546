/*
 * Reads the colour index and alpha under the cursor and turns a press into a pick, a colour
 * replacement or a palette selection. beginStroke calls finish directly, which tries the
 * modifier-key actions in order and falls back to pickNormally; the first step that handles the
 * press ends the chain. A replacement leaves its area and layer in FModifiedArea and
 * FModifiedLayer, from which postProcessAndStoreChanges records the undo step before reset clears
 * the state. A double click takes another path: a timer starts editColor once the mouse messages
 * are over. The temporary activation shortcut decides which modifier keys mean what, so key
 * handling and hint both depend on it.
 */
#include "tools/set/pipette_tool.h"

#include <QTimer>

#include <algorithm>
#include <vector>

#include "base/shortcut_text.h"
#include "canvas/drawing_area_frame.h"
#include "canvas/input_utils.h"
#include "core/shared_drawing_state.h"
#include "core/text_table.h"
#include "core/ui_events.h"
#include "model/image/frame.h"
#include "model/paint/bitmap_brush.h"
#include "model/project/project.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/project_parts.h"
#include "model/selection/floating_pixel_definition.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/operation_util.h"
#include "platform/gui/virtual_keys.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/tool_host.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/utility_tool_support.h"

using namespace UtilityTools;

namespace {

// A modifier pressed by itself, as a shortcut: its key code in the low byte plus its own modifier
// bit. Masking with 0xFF therefore gives the plain key back, as activateTemporaryOnKeyStroke and
// processKeyToggle do.
constexpr TShortCut AltAlone = VirtualKeyAlt | ShortCutAltBit;
constexpr TShortCut CtrlAlone = VirtualKeyControl | ShortCutCtrlBit;
constexpr TShortCut ShiftAlone = VirtualKeyShift | ShortCutShiftBit;

bool IsModifierKey(uint16_t key)
{
    return key == VirtualKeyShift || key == VirtualKeyControl || key == VirtualKeyAlt;
}

// Gives null for a missing layer as well as for one without frames, so callers can pass on a layer
// lookup unchecked and test just the frame.
TFrame* FrameOf(const TProjectLayer* layer, TFrameContainerType plane, int32_t frameIndex)
{
    if (layer == nullptr || !layer->hasFrames())
        return nullptr;
    return layer->framePlanes()->getFrame(plane, frameIndex);
}

bool IsInside(const TFrame& frame, const TPoint& pixel)
{
    return pixel.x >= 0 && pixel.y >= 0 && pixel.x < frame.width() && pixel.y < frame.height();
}

// The percentage of an alpha level's low byte (so -1 gives 100).
int32_t OpacityPercent(int32_t alpha)
{
    // The integer division rounds down: 128 gives 12800 / 255 = 50, 254 gives 99, and only 255
    // gives 100.
    return (alpha & 0xFF) * 100 / 255;
}

void SendColorSelectorsChanged()
{
    SendNow(std::make_unique<TUiUpdateEvent>(
        TUiUpdateElementsSet{ueForegroundColorSelector, ueBackgroundColorSelector, ueColorPalettes}));
}

void SendPalettesChanged()
{
    SendNow(std::make_unique<TUiUpdateEvent>(TUiUpdateElementsSet{ueColorPalettes}));
}

// The colour and alpha frames of the active layer while another layer's
// replacement is stored: a step that cannot be recorded is taken back from
// the backup frames, which the base puts into the active layer although they
// hold the replaced layer's frame. This notices that and sets both right.
class TActiveLayerGuard
{
public:
    // Must be constructed before the modification is stored, because it copies the active layer's
    // frames as they are then. When the replaced layer is the active one nothing is kept, and
    // repair has nothing to do.
    TActiveLayerGuard(TProject& project, const TProjectLayer* replaced) : FProject(project), FReplaced(replaced)
    {
        const TProjectLayer* active = project.layerStack()->activeLayerWithFrames();
        if (replaced == nullptr || active == nullptr || active == replaced)
            return;
        for (const TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
            TFrame* frame = FrameOf(active, plane, project.getActiveFrameIndex());
            auto copy = std::make_unique<TFrame>();
            // A plane is kept only when it exists and its copy succeeded, so repair never compares
            // with or restores from a failed copy.
            if (frame != nullptr && copy->assign(*frame))
                FKept.push_back({frame, std::move(copy)});
        }
    }

    // True when the active layer had been overwritten.
    bool repair()
    {
        // One differing plane is enough to restore both. With nothing kept, any_of over the empty
        // list is false and repair changes nothing.
        const bool overwritten = std::any_of(FKept.begin(), FKept.end(),
                                             [](const TKept& kept) { return !kept.frame->equals(*kept.copy); });
        if (!overwritten)
            return false;
        const TRectangle all = FProject.getSizeAsRectangle();
        // The replaced layer gets its old frame back first, while the backup frames still hold it;
        // the caller must not refresh them before this point. The active layer is then restored
        // from the copies made in the constructor.
        for (const TFrameContainerType plane : {fctIndexedColor, fctAlpha}) {
            const TFrame* backup = FProject.getPlaneBackupFrame(plane);
            TFrame* frame = FrameOf(FReplaced, plane, FProject.getActiveFrameIndex());
            if (backup != nullptr && frame != nullptr)
                backup->copyTo(frame, all);
        }
        for (const TKept& kept : FKept)
            kept.copy->copyTo(kept.frame, all);
        return true;
    }

private:
    struct TKept
    {
        // Points into the active layer and is not owned; the copy beside it is.
        TFrame* frame;
        std::unique_ptr<TFrame> copy;
    };
    TProject& FProject;
    const TProjectLayer* FReplaced;
    std::vector<TKept> FKept;
};

} // namespace

TPipetteTool::TPipetteTool(TDrawingFramework& drawingFramework)
    : TDrawTool(drawingFramework), FTimerContext(std::make_unique<QObject>())
{
    // Reading needs neither an unlocked layer nor one with frames, so those requirements are off.
    // The functions that read a frame test for a missing one, and replaceColor tests the lock
    // itself before it changes pixels.
    FRespectLayerVisibility = true;
    FRequiresLayerWithFrames = false;
    FRespectLayerLock = false;
    FAllowsTemporaryPipette = false;
    FAllowsTemporaryLayerMover = true;
    FAutoScroll = false;
    FSupportsDoubleClick = true;
    FSupportsAlpha = true;
    FSupportsPressure = false;
    FSupportsSmartCopy = false;
    addCursorActionProcessor(std::make_unique<TCanvasPositionInfoProcessor>(drawingFramework));
    addCursorActionProcessor(std::make_unique<TCanvasToolStartProcessor>(*this));
    addCursorActionProcessor(std::make_unique<TDefaultToolCursorActionProcessor>(*this));
}

TPipetteTool::~TPipetteTool() = default;

// --- Reading the pixel ------------------------------------------------------------------------

TProjectLayer* TPipetteTool::layerToReadAt(const TProject& project, const TPoint& pixel, int32_t layerSelection,
                                           TProjectLayer* current)
{
    const TProjectLayerStack& stack = *project.layerStack();
    if (layerSelection == 0 || !project.getSizeAsRectangle().isInArea(pixel))
        return current;
    // Selection 1 starts the search at the active layer. Any other non-zero value passes null and
    // so searches from the top.
    const TProjectLayer* start = layerSelection == 1 ? stack.activeLayer() : nullptr;
    TProjectLayer* found = stack.getFirstNonTransparentLayer(project.getActiveFrameIndex(), pixel.x, pixel.y, start);
    return found != nullptr ? found : current;
}

TProjectLayer* TPipetteTool::getPipetteAccessLayer(const TPoint& projectPos) const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return nullptr;
    return layerToReadAt(*project, projectPos, ToolSettings().pipette.layerSelection,
                         project->layerStack()->activeLayerWithFrames());
}

// Since 0 is also a valid colour index, a caller cannot tell from the result alone that nothing
// was read.
uint8_t TPipetteTool::getColorIndexUnderCursor(const TPoint& discretePosition) const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return 0;
    const TFrame* frame = FrameOf(getPipetteAccessLayer(discretePosition), project->layerStack()->mainEditPlane(),
                                  project->getActiveFrameIndex());
    if (frame == nullptr || !IsInside(*frame, discretePosition))
        return 0;
    return frame->getPixel(discretePosition.x, discretePosition.y);
}

int32_t TPipetteTool::getAlphaUnderCursor(const TPoint& discretePosition) const
{
    const TProject* project = getActiveProject();
    if (project == nullptr)
        return -1;
    const TFrame* alpha =
        FrameOf(getPipetteAccessLayer(discretePosition), fctAlpha, project->getActiveFrameIndex());
    if (alpha == nullptr)
        return -1;
    // A pixel outside the alpha frame counts as fully transparent. This differs from the -1 above:
    // pickNormally treats 0 as a transparent pixel, but -1 as a layer without alpha, whose colour
    // index is picked as usual.
    return IsInside(*alpha, discretePosition) ? alpha->getPixel(discretePosition.x, discretePosition.y) : 0;
}

void TPipetteTool::getColorUnderCursor(const TPoint& position, int32_t& colorIndex, int32_t& alphaValue) const
{
    colorIndex = getColorIndexUnderCursor(position);
    alphaValue = getAlphaUnderCursor(position);
}

// --- Temporary use -----------------------------------------------------------------------------

bool TPipetteTool::isTemporaryTool() const
{
    const TToolManager* manager = ToolManager();
    return manager != nullptr && manager->temporaryTool() == this;
}

// Answers true only when the tool was really switched. Each test that fails leaves the key to
// others: the key must be the activation key, the cursor must be over the project, and the active
// tool must be idle, allow the pipette and have no use of its own for the shortcut.
bool TPipetteTool::activateTemporaryOnKeyStroke(const TFloatPoint& position, uint16_t key)
{
    TToolManager* manager = ToolManager();
    const TProject* project = getActiveProject();
    if (manager == nullptr || project == nullptr)
        return false;
    const TCanvasTool* active = manager->getActiveTool(false);
    if (active == this)
        return false;
    // The low byte holds the key: AltAlone gives VirtualKeyAlt. A shortcut of 0 means that
    // temporary use is off.
    const uint16_t activationKey = FTemporaryActivationShortCut & 0xFF;
    if (activationKey == 0 || activationKey != key)
        return false;
    // With a modifier as activation key, a combination such as Ctrl with Alt must not bring in the
    // pipette.
    if (IsModifierKey(key) && IsOtherModifierKeyDown(key))
        return false;
    if (position.isEmpty() || !project->getSizeAsRectangle().isInArea(position))
        return false;
    if (active != nullptr && (active->isShortCutUsed(FTemporaryActivationShortCut) ||
                              !active->allowsTemporaryPipette() || active->activeDrawAction() != cdaNone))
        return false;
    if (manager->isShortCutUsedByCurrentToolForStereoDrawing(FTemporaryActivationShortCut))
        return false;
    manager->setTemporaryTool(tlPipette, getActiveDrawingArea(), true);
    return true;
}

// The key that holds the temporary pipette is down all the time, so it cannot also ask for a
// replacement. Held by Alt, replacing moves to Ctrl while the palette key stays Shift; held by
// Shift, replacing stays on Alt and paletteKey moves to Ctrl. The two keys thus never coincide.
uint16_t TPipetteTool::replaceKey() const
{
    return isTemporaryTool() && FTemporaryActivationShortCut == AltAlone ? VirtualKeyControl : VirtualKeyAlt;
}

uint16_t TPipetteTool::paletteKey() const
{
    return isTemporaryTool() && FTemporaryActivationShortCut == ShiftAlone ? VirtualKeyControl : VirtualKeyShift;
}

// --- Strokes -------------------------------------------------------------------------------------

void TPipetteTool::beginStroke(const TFloatPoint& projectPos)
{
    SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
    // A double click only schedules the editor here; finish then finds neither a foreground nor a
    // background action and merely resets.
    if (FActiveDrawAction == cdaDoubleClick)
        startDoubleClickEdit(Floored(projectPos));
    // The pipette acts on the press.
    finish();
}

void TPipetteTool::continueStroke(const TFloatPoint& projectPos)
{
    // The pick was made on the press, so dragging only updates the position display, once per
    // pixel entered.
    if (!SamePixel(FPreviousPosition, projectPos))
        SendNow(std::make_unique<TCursorPositionInfoEvent>(projectPos, false));
}

void TPipetteTool::endStroke(const TFloatPoint& /*projectPos*/) {}

void TPipetteTool::finish()
{
    if (FInitialDrawAction == cdaNone) {
        reset();
        return;
    }
    FStrokeEndPosition = FCurrentPosition;
    const TPoint pixel = Floored(FCurrentPosition);
    const TProject* project = getActiveProject();
    const bool pick = FActiveDrawAction == cdaForeground || FActiveDrawAction == cdaBackground;
    if (pick && project != nullptr && !FCurrentPosition.isEmpty() && project->getSizeAsRectangle().isInArea(pixel)) {
        // The order matters. Shift with Ctrl or Alt asks for the opacity, but those same keys held
        // singly mean palette selection and replacement, so the combination has to be tested
        // first. Replacement comes before palette selection, and the plain pick runs only when no
        // key action handled the press.
        if (!pickOpacityWithModifiers(pixel) && !replaceColor(pixel) && !selectPaletteEntry(pixel))
            pickNormally(pixel);
        // Runs after every handled press, not just a replacement; with an empty FModifiedArea it
        // does no more than reset.
        postProcessAndStoreChanges();
        SendColorSelectorsChanged();
    } else {
        // A double click or a press outside: the next press starts afresh.
        reset();
    }
    drawingFramework().processPendingViewUpdates();
}

bool TPipetteTool::pickOpacityWithModifiers(const TPoint& pixel)
{
    const bool shift = IsKeyDown(VirtualKeyShift);
    // Alt and Ctrl as activation keys each pair Shift with the other one: activated by Alt it
    // takes Shift and Ctrl, activated by Ctrl it takes Shift and Alt. With any other activation
    // shortcut there is no opacity combination.
    const bool asked = (FTemporaryActivationShortCut == AltAlone && shift && IsKeyDown(VirtualKeyControl)) ||
                       (FTemporaryActivationShortCut == CtrlAlone && shift && IsKeyDown(VirtualKeyAlt));
    const int32_t alpha = getAlphaUnderCursor(pixel);
    // Without an alpha plane the press is passed on to the next steps instead of setting an
    // opacity.
    if (!asked || alpha < 0)
        return false;
    ToolHostSetOpacity(OpacityPercent(alpha));
    return true;
}

// True means that the press is used up, even if nothing changed; false lets finish go on to the
// palette selection or the plain pick. The pixel must lie inside the project, which finish has
// checked. On success the change is only noted here, and postProcessAndStoreChanges records it.
bool TPipetteTool::replaceColor(const TPoint& pixel)
{
    TProject* project = getActiveProject();
    if (!IsKeyDown(replaceKey()) || project == nullptr)
        return false;
    TProjectLayer* layer = getPipetteAccessLayer(pixel);
    if (layer == nullptr || layer->isEffectivelyLocked())
        return true; // swallowed: no change, no pick
    if (project->layerStack()->planeEditMode() == pemAlphaOnly || SharedGlobalUIValues == nullptr)
        return false;
    const int32_t frameIndex = project->getActiveFrameIndex();
    TFrame* frame = FrameOf(layer, fctIndexedColor, frameIndex);
    if (frame == nullptr)
        return false;
    const uint8_t oldColor = frame->getPixel(pixel.x, pixel.y);
    const auto newColor = static_cast<uint8_t>(FActiveDrawAction == cdaForeground
                                                   ? SharedGlobalUIValues->foregroundDrawingColor()
                                                   : SharedGlobalUIValues->backgroundDrawingColor());
    // Replacing a colour by itself would change nothing, so the press goes on to the later steps.
    if (oldColor == newColor)
        return false;
    // The undo step reads the layer's old pixels from the backup frames.
    project->backupFrameData(layer, frameIndex);
    TRect changed;
    // When nothing was replaced, the backup frames are set back to the active frame, since they
    // were just filled from a layer that may be another one.
    if (!frame->replaceColor(oldColor, newColor, changed)) {
        project->backupActiveFrameData();
        return false;
    }
    FModifiedArea = TRectangle::fromDots(changed.left, changed.top, changed.right, changed.bottom);
    includeAreaForViewUpdate(FModifiedArea);
    // From here until reset, getTargetLayer answers this layer instead of the base class's choice,
    // which matters when the pixel was read from a layer other than the active one.
    FModifiedLayer = layer;
    return true;
}

bool TPipetteTool::selectPaletteEntry(const TPoint& pixel)
{
    if (!IsKeyDown(paletteKey()))
        return false;
    ToolHostSelectPaletteColor(getColorIndexUnderCursor(pixel), FActiveDrawAction == cdaForeground);
    return true;
}

void TPipetteTool::pickNormally(const TPoint& pixel)
{
    const TProject* project = getActiveProject();
    const TPipetteSettings& settings = ToolSettings().pipette;
    const bool foreground = FActiveDrawAction == cdaForeground;
    const int32_t alpha = getAlphaUnderCursor(pixel);
    // Mode 0 picks the colour, mode 1 the opacity and mode 2 both.
    if ((settings.pickMode == 0 || settings.pickMode == 2) && SharedGlobalUIValues != nullptr) {
        const TProjectLayer* layer = getPipetteAccessLayer(pixel);
        const bool editingColor = project->layerStack()->mainEditPlane() == fctIndexedColor;
        // Alpha must be exactly 0: a layer without an alpha plane gives -1 and goes to the plain
        // index below. When only alpha is edited, the value read is itself an alpha byte, so 0 has
        // no special meaning there.
        if (layer != nullptr && alpha == 0 && editingColor) {
            // A fully transparent pixel gives the layer's transparent colour, marked as such.
            const int32_t transparent = std::max(layer->transparentColor(), 0);
            if (foreground) {
                SharedGlobalUIValues->setForegroundDrawingColor(transparent);
                SharedGlobalUIValues->setForceForegroundColorTransparent(true);
            } else {
                SharedGlobalUIValues->setBackgroundDrawingColor(transparent);
                SharedGlobalUIValues->setForceBackgroundColorTransparent(true);
            }
        } else {
            // Only a foreground pick also recolours the current bitmap brush, which keeps its
            // transparent colour.
            const uint8_t index = getColorIndexUnderCursor(pixel);
            if (foreground) {
                SharedGlobalUIValues->setForegroundDrawingColor(index);
                if (CurrentBitmapBrush != nullptr)
                    CurrentBitmapBrush->setColors(index, CurrentBitmapBrush->transparentColor());
            } else {
                SharedGlobalUIValues->setBackgroundDrawingColor(index);
            }
        }
        SendNow(std::make_unique<TDrawingColorChangedEvent>());
    }
    // A layer without an alpha plane sets full opacity, as the -1 becomes 100 percent.
    if (settings.pickMode == 1 || settings.pickMode == 2)
        ToolHostSetOpacity(OpacityPercent(alpha));
    // A temporary pipette does not switch tools here; it goes when its key is released, in
    // processKeyToggle.
    if (settings.pickOnce && !isTemporaryTool())
        if (TToolManager* manager = ToolManager())
            manager->gotoPreviousTool();
}

void TPipetteTool::postProcessAndStoreChanges()
{
    TProject* project = getActiveProject();
    if (project != nullptr && !FModifiedArea.isEmpty()) {
        // The guard has to exist before storeModification, which may overwrite the active layer,
        // and repair has to run before the backup frames are refreshed below, because it reads the
        // replaced layer's old frame from them. After a repair both layers may have changed
        // anywhere, so the whole project is redrawn.
        TActiveLayerGuard activeLayer(*project, FModifiedLayer);
        storeModification(true);
        if (activeLayer.repair())
            includeAreaForViewUpdate(project->getSizeAsRectangle());
        // The backup frames held the replaced layer's frame; they must show
        // the active frame again before anything reverts from them.
        project->backupActiveFrameData();
    }
    reset();
}

// --- The colour editor ---------------------------------------------------------------------------

void TPipetteTool::startDoubleClickEdit(const TPoint& pixel)
{
    const TProject* project = getActiveProject();
    if (project == nullptr || !ToolSettings().pipette.doubleClickToEdit)
        return;
    // The editor is not started during playback, nor when only alpha is edited, as it changes a
    // colour of the palette.
    if (project->playback() != nullptr && project->playback()->isPlaying())
        return;
    if (project->layerStack()->planeEditMode() == pemAlphaOnly)
        return;
    // From a timer, so that the mouse messages of the double click are over first.
    QTimer::singleShot(EditorStartDelayMs, FTimerContext.get(), [this, pixel] { editColor(pixel); });
}

// Runs after the timer delay, so project, layer and frame are looked up afresh instead of being
// carried over from the click. The pixel only decides whose palette is edited; the entry edited is
// the current foreground colour.
void TPipetteTool::editColor(const TPoint& pixel)
{
    TProject* project = getActiveProject();
    if (project == nullptr || SharedGlobalUIValues == nullptr)
        return;
    const TProjectLayer* layer = getPipetteAccessLayer(pixel);
    const int32_t frameIndex = project->getActiveFrameIndex();
    TFrame* frame = FrameOf(layer, fctIndexedColor, frameIndex);
    if (frame == nullptr)
        return;
    TRGBTable8 table;
    TRGBTable8 backupTable;
    // This copy is what the preview is undone with, and later the base for the new palette.
    frame->backupPalette(table, backupTable);
    // The clamp keeps the index inside the 256 entries of the table.
    const int32_t index = std::clamp(SharedGlobalUIValues->foregroundDrawingColor(), 0, 255);
    // The canvas previews every change the editor shows.
    const auto preview = [frame](uint8_t red, uint8_t green, uint8_t blue, int32_t changedIndex) {
        if (changedIndex < 0 || changedIndex > 255)
            return;
        // Writes straight into the frame's live palette, without an undo step; the restore after
        // the editor takes these writes back.
        TRGBTableEntry& entry = (*frame->getRgbTablePtr())[static_cast<size_t>(changedIndex)];
        entry.red = red;
        entry.green = green;
        entry.blue = blue;
        SendPalettesChanged();
    };
    const std::optional<TRGBTableEntry> chosen =
        ToolHostEditSingleColor(*project, index, table[static_cast<size_t>(index)],
                                QStringLiteral("colorEdit.picks.general"), preview);
    // The previewed colours are removed whether or not a colour was chosen. After a cancel this is
    // all that is needed; after a choice it makes sure that the undo step saved below holds the
    // original palette, not a previewed one.
    frame->restorePalette(table, backupTable);
    if (chosen) {
        // An active floating selection is fixated before the palette step is saved, so that its
        // own change comes first.
        if (project->floatingSelection() != nullptr && project->floatingSelection()->isActive()) {
            const TFloatingPixelDefinition* floating = TFloatingPixelDefinition::of(*project);
            TFloatingSelectionUtils::fixate(*project, false, floating == nullptr || !floating->createdByPaste());
        }
        // Saved while the frame still has its old palette, hence before setColorPalette. The layer
        // cannot be null here, because a null layer has no frame and has already returned.
        TOperationUtil::savePaletteOperation(*project, layer->id(), frameIndex, false);
        TRGBTableEntry& entry = table[static_cast<size_t>(index)];
        entry.red = chosen->red;
        entry.green = chosen->green;
        entry.blue = chosen->blue;
        project->setColorPalette(layer->id(), frameIndex, table, fpsBackupCurrent);
    }
    // Sent after a cancel too, so that the views drop the last previewed colour.
    SendPalettesChanged();
    // isTemporaryTool is true only with a tool manager, so the pointer needs no test of its own.
    if (isTemporaryTool())
        ToolManager()->releaseTemporaryTool();
}

// --- State, keys, hint -----------------------------------------------------------------------------

void TPipetteTool::reset()
{
    TDrawTool::reset();
    // Without this, getTargetLayer would go on answering the layer of the last replacement.
    FModifiedLayer = nullptr;
}

bool TPipetteTool::prepare()
{
    const bool prepared = TDrawTool::prepare();
    reset();
    return prepared;
}

void TPipetteTool::stop(bool /*toolSwitch*/)
{
    reset();
}

bool TPipetteTool::canApplyOperation() const
{
    // Follows the layer that would be read at the cursor, which need not be the active one.
    return getActiveProject() != nullptr && getPipetteAccessLayer(Floored(FCurrentPosition)) != nullptr;
}

int32_t TPipetteTool::getCursor() const
{
    const int32_t cursor = TDrawTool::getCursor();
    return cursor != crDefault ? cursor : PipetteCursor;
}

TProjectLayer* TPipetteTool::getTargetLayer() const
{
    return FModifiedLayer != nullptr ? FModifiedLayer : TDrawTool::getTargetLayer();
}

bool TPipetteTool::isShortCutUsed(TShortCut shortCut) const
{
    const uint16_t key = shortCut & 0xFF;
    // The three modifiers count as used even when none is the activation key, because they select
    // the pipette's actions during a press.
    return shortCut != 0 && (key == (FTemporaryActivationShortCut & 0xFF) || IsModifierKey(key));
}

bool TPipetteTool::processKeyToggle(uint16_t key, TShiftState extraKeys, bool down)
{
    if (TToolManager* manager = ToolManager(); manager != nullptr && manager->temporaryTool() == this) {
        const TCanvasTool* underlying = manager->getActiveTool(true);
        // A temporary pipette ends when its activation key goes up, when any non-modifier key goes
        // down, or when a key goes down that the tool beneath uses. Held by Alt, pressing Ctrl
        // normally keeps it, so that Ctrl can ask for a replacement, while pressing a letter
        // releases it. The releasing key is consumed.
        const bool release = (down && !IsModifierKey(key)) || (!down && key == (FTemporaryActivationShortCut & 0xFF)) ||
                             (down && underlying != nullptr && underlying->isShortCutUsed(ShortCut(key, extraKeys)));
        if (release) {
            manager->releaseTemporaryTool();
            return true;
        }
    }
    return ProcessCancelOrFinishKey(*this, key, extraKeys, down);
}

QString TPipetteTool::getHint() const
{
    // The hint names the keys that are valid now, which change while the tool is held temporarily.
    QString hint = GetTextFormatted(QStringLiteral("STRING_CONST.tool.pipette.usage.hint"),
                                    {ShortCutToTextLocalized(replaceKey()), ShortCutToTextLocalized(paletteKey())});
    const TProject* project = getActiveProject();
    if (project != nullptr && project->isAlphaEnabled()) {
        if (FTemporaryActivationShortCut == AltAlone)
            hint += GetText(QStringLiteral("STRING_CONST.tool.pipette.shiftAndCtrlPicksOpacity.usage.hint"));
        else if (FTemporaryActivationShortCut == CtrlAlone)
            hint += GetText(QStringLiteral("STRING_CONST.tool.pipette.shiftAndAltPicksOpacity.usage.hint"));
    }
    return hint;
}
