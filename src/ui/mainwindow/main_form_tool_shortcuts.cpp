// The hidden menu's keyboard-only commands for tools, brushes and colours:
// tool selection (stepping through a palette group whose tools share a key),
// tool options, animated-brush playback, paint-mode options, colour
// navigation, pen pressure, brush operations and the stencil.

#include <QAction>

#include <functional>
#include <memory>

#include "base/shortcut_text.h"
#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient_collection.h"
#include "model/paint/stencil.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/selection/operation_util.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/mouse_wheel_processing.h"
#include "tools/framework/named_shortcuts.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/tool_manager.h"
#include "tools/framework/tool_settings.h"
#include "tools/set/view_tools.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/tool_setting_steps.h"
#include "ui/mainwindow/upper_panel_controls.h"
#include "ui/panels/toolbox.h"

namespace {

// Binds the hidden menu's actions to small handlers that change tools, shared settings and the
// current brush. The tool manager, drawing framework, event queue and brush are globals looked up
// when the key is pressed, so the helpers below return quietly where one is absent. A setting is
// changed first and its UI update posted afterwards, so whoever handles the update reads the new
// value. Paint-mode settings need an announcement before the change as well, and brush changes
// travel as events processed at once. Where the upper panel exists, opacity and brush tips go
// through its controls; otherwise the shared values or the brush are changed directly.
TShortCut ShortCutOf(const char* itemName)
{
    const TKeyboardShortcuts* table = KeyboardShortcuts();
    return table != nullptr ? table->findByName(QString::fromLatin1(itemName)).shortCut : 0;
}

// Collects the modifier bits of a shortcut value into a set; the key code itself sits in the low
// byte, which callers mask out with 0xFF. A value with the Shift and Ctrl bits gives {ssShift,
// ssCtrl}, and 0 gives an empty set.
TShiftState ShiftStateOfShortCut(TShortCut shortCut)
{
    TShiftState shift;
    if (shortCut & ShortCutShiftBit)
        shift.include(ssShift);
    if (shortCut & ShortCutCtrlBit)
        shift.include(ssCtrl);
    if (shortCut & ShortCutAltBit)
        shift.include(ssAlt);
    return shift;
}

// Yields tlUndefined when there is no manager or no active tool, so the comparisons in ToggleTool
// and QuickSelection need no null checks of their own.
TToolIdentifier ActiveToolId()
{
    const TToolManager* manager = ToolManager();
    const TCanvasTool* tool = manager != nullptr ? manager->getActiveTool(false) : nullptr;
    return tool != nullptr ? tool->getId() : tlUndefined;
}

// The position handed to tools that are started from the keyboard, where no mouse event supplies
// one. Without a framework it is the empty point.
TFloatPoint LatestProjectPos()
{
    return DrawingFramework() != nullptr ? DrawingFramework()->latestProjectPos() : TFloatPoint::asEmpty();
}

// Callers pass true after stepping brush size, gradient or opacity, and false after a change of
// tool, brush tip or selection state.
void RefreshCursor(bool allowMidOperation)
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(allowMidOperation);
}

// Takes ownership of the event and has it handled before returning. StepBrushSize depends on that:
// it reads the brush size again right after its restore event. Without a queue the event is
// destroyed unhandled.
void ProcessNow(std::unique_ptr<TAppEvent> event)
{
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::move(event));
}

void ActivateTool(TToolIdentifier tool)
{
    if (TToolManager* manager = ToolManager())
        manager->setActiveTool(tool);
}

// The tool, or the one before it when it is active already.
void ToggleTool(TToolIdentifier tool)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return;
    // Two presses of the zoom key return to the earlier tool: the first activates tlMagnify, the
    // second finds it active and calls gotoPreviousTool.
    if (ActiveToolId() == tool)
        manager->gotoPreviousTool();
    else
        manager->setActiveTool(tool);
}

// What the key does depends on the active tool: stencil definition is left for continuous
// painting, a running temporary selection stays as it is, and from other tools the temporary
// selection starts.
void QuickSelection(TShortCut shortCut)
{
    TToolManager* manager = ToolManager();
    if (manager == nullptr)
        return;
    const TToolIdentifier active = ActiveToolId();
    if (active == tlStencilDefinition) {
        manager->setActiveTool(tlPaintContinuous);
        return;
    }
    // Activating it again from the same key would restart a selection that is being drawn, for
    // instance while the key repeats.
    if (active == tlTemporarySelectionDrawing)
        return;
    if (TCanvasTool* tool = manager->findTool(tlTemporarySelectionDrawing)) {
        // The shortcut is set before the activation, so the tool knows the key that started it by
        // the time it becomes active.
        tool->setShortCut(shortCut);
        manager->setActiveTool(tlTemporarySelectionDrawing);
    }
}

// Flips the caller's setting in place and then announces the elements that show it. The elements
// must cover the displays that depend on the flag, since nothing here derives them from the value.
void Toggle(bool& value, TUiUpdateElementsSet elements)
{
    value = !value;
    PostUiUpdate(elements);
}

// The paint-mode settings change between the two announcements the paint-mode handlers wait for.
void ChangePaintModeSettings(const std::function<void(TPaintModeSettings&)>& change)
{
    // Checked before the first announcement, so that handlers are not told of a change that then
    // does not happen.
    TPaintModeSettings* settings = PaintModeSettings();
    if (settings == nullptr)
        return;
    // Processed rather than queued: a queued event could reach its handlers after the change, when
    // the old settings are gone. The event also lives on the stack, so it has to be dealt with
    // before this block ends.
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent before(TUiUpdateElementsSet{ueBeforePaintModeSettingUpdate});
        queue->process(&before, false);
    }
    change(*settings);
    // Follows the change, closing the pair. New paint-mode commands should go through this
    // function instead of writing to the settings themselves, or one of the two announcements is
    // lost.
    PostUiUpdate(TUiUpdateElementsSet{uePaintModeSettingUpdate});
}

void SetAnimBrushPlayback(TAnimBrushPlaybackMode mode)
{
    if (TBitmapBrush* brush = CurrentBitmapBrush)
        brush->setPlaybackMode(mode);
}

// The lower bound of 1 is fixed here and the upper one comes from the caller: 255 for the radius,
// 100 for the pressure. The value is written through the reference before the update is posted.
void StepSpraySetting(int32_t& value, int32_t delta, int32_t maximum)
{
    value = SteppedClamped(value, delta, 1, maximum);
    PostUiUpdate(TUiUpdateElementsSet{ueSprayToolSettings});
}

// The gradients belong to the project, so without one there is nothing to step and no update is
// posted. The cursor is refreshed last, once the new gradient is selected.
void SelectNextGradient(bool forward)
{
    TGradientCollection* gradients = CurrentProject != nullptr ? CurrentProject->getGradients() : nullptr;
    if (gradients == nullptr)
        return;
    gradients->selectNextGradient(forward);
    PostUiUpdate(TUiUpdateElementsSet{ueColorPalettes});
    RefreshCursor(true);
}

// Computes the new size from two readings of the brush: its present size and its size after the
// pen tip was restored. For a picture brush with a 32x32 tip shown at 64x64, current is 64x64 and
// base is 32x32, and the scaling starts from the restored tip. Rectangles and ovals are not
// restored but drawn afresh, so both readings agree.
void StepBrushSize(bool increase)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    const TBrushType type = brush->brushType();
    // Has to be read before the restore event, which can change width and height; afterwards the
    // size the user sees would be lost.
    const TBrushSize current{brush->width(), brush->height()};
    // Text and picture brushes scale from the unscaled pen tip, so repeated steps do not blur them.
    if (type == BtText || type == BtPicture)
        ProcessNow(std::make_unique<TBrushPenTipRestoreRequiredEvent>(brush));
    const TBrushSize base{brush->width(), brush->height()};
    const TBrushSize size = SteppedBrushSize(current, base, Preferences.BrushScale, increase);
    // Rectangles and ovals are created anew at the target size, while text and pictures have their
    // pixels scaled. The switch uses the type read at the start, not the one the brush may have
    // after the restore.
    switch (type) {
    case BtRectangle: brush->createRectangle(size.width, size.height); break;
    case BtOval: brush->createCircle(size.width, size.height); break;
    case BtText:
    case BtPicture: brush->scale(size.width, size.height); break;
    }
    // Here type is still the type from before the scaling, so the test catches a text brush that
    // has become a picture on the way. It is made single-coloured again; a brush that was a
    // picture from the start keeps its colours.
    if (type == BtText && brush->brushType() == BtPicture)
        brush->turnSingleColored();
    // Sent after the size and colouring are final, so handlers see the finished brush, and before
    // the cursor is refreshed.
    ProcessNow(std::make_unique<TBrushModificationEvent>(brush, false));
    RefreshCursor(true);
}

// Without the upper panel: the standard tip as the panel's tip item makes it.
void SelectStandardTip(TBrushType shape, int32_t size)
{
    TBitmapBrush* brush = CurrentBitmapBrush;
    if (brush == nullptr)
        return;
    // Shapes other than BtOval end up as a rectangle. The one size serves as width and height, so
    // 3 gives a 3x3 tip.
    if (shape == BtOval)
        brush->createCircle(size, size);
    else
        brush->createRectangle(size, size);
    // Set before the event goes out, so its handlers already find the handle in the centre and not
    // where the previous brush had it.
    brush->handle.handleType = bhtCenter;
    ProcessNow(std::make_unique<TBrushRedefinitionEvent>(brush));
    RefreshCursor(false);
}

// Runs one stencil change with the steps that must surround it: save the pixel selection, change
// the stencil, carry it over to the mask, announce it. Without a project or a stencil none of
// these steps happens.
void ChangeStencil(const std::function<void(TStencil&)>& change)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->stencil() == nullptr)
        return;
    // Must come first: applyStencilToMask changes the mask afterwards, and data saved later would
    // hold the new state instead of the one before the command.
    TOperationUtil::savePixelSelectionData(*project, false, false);
    change(*project->stencil());
    // The change touches the stencil object alone; this step makes the mask agree with it before
    // the views are told to update.
    project->applyStencilToMask();
    PostUiUpdate(TUiUpdateElementsSet{ueCanvasOverlaysChanged, uePixelSelectionChanged, ueEnablePixelSelectionDisplay});
}

} // namespace

// Meant to run once per form. A second call would connect a second handler to the same actions,
// and a toggle would then flip twice per key press and appear dead.
void TMainForm::connectToolShortcutCommands()
{
    // The form is the context object of the connection, so Qt drops the handler when the form is
    // destroyed and the captured this cannot outlive it.
    const auto command = [this](const char* name, std::function<void()> handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, std::move(handler));
    };
    // A key sequence names the modifier keys alone only through their combination.
    menuAction(QStringLiteral("shortCutTemporaryPipette"))
        ->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, Qt::Key_Control)));
    // For these two items just the key sequence is set; no handler is connected to them here.
    menuAction(QStringLiteral("shortCutTemporaryLayerMover"))
        ->setShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key_Alt)));

    // Tool selection: a palette group steps through its tools that share the key.
    const auto group = [this, command](const char* name, TToolGroupKind kind) {
        // The shortcut is looked up at each press, so a key reassigned in the meantime takes part
        // in the stepping without a new connection. The name is captured as a bare pointer, which
        // holds because the callers pass string literals.
        command(name, [this, name, kind] { FToolbox->selectActiveGroupTool(kind, true, ShortCutOf(name)); });
    };
    // The item name does not choose the tool directly: these four make the same call for
    // tgSelection and differ in the shortcut they look up.
    for (const char* name : {"shortCutRectangularSelection", "shortCutOvalSelection", "shortCutMagicWandSelection",
                             "shortCutPolygonSelection"})
        group(name, tgSelection);
    for (const char* name : {"shortCutPaintContinuous", "shortCutPaintDotted", "shortCutAirBrush"})
        group(name, tgFreehand);
    for (const char* name :
         {"shortCutDrawLine", "shortCutDrawCurve", "shortCutDrawPolygon", "shortCutDrawFilledPolygon"})
        group(name, tgLine);
    for (const char* name : {"shortCutDrawRectangle", "shortCutDrawFilledRectangle"})
        group(name, tgRectangle);
    for (const char* name : {"shortCutDrawOval", "shortCutDrawFilledOval"})
        group(name, tgEllipse);
    for (const char* name :
         {"shortCutPickBrushRectangleSelection", "shortCutPickBrushPolygonSelection", "shortCutPickBrushMagicWand"})
        group(name, tgBrushPickup);
    const auto tool = [command](const char* name, TToolIdentifier identifier) {
        command(name, [identifier] { ActivateTool(identifier); });
    };
    // These activate their tool and stay there when pressed again, unlike the three ToggleTool
    // commands below, which go back to the previous tool.
    tool("shortCutFloodFill", tlfloodfill);
    tool("shortCutMoveCanvas", tlMoveCanvas);
    tool("shortCutMovePixelSelection", tlMoveLayer);
    tool("shortCutPipetteTool", tlPipette);
    tool("miCrop", tlCrop);
    tool("shortCutPickStencilFromCanvas", tlStencilDefinition);
    command("shortCutZoomTool", [] { ToggleTool(tlMagnify); });
    command("shortCutTileSelectionTool", [] { ToggleTool(tlTileSelection); });
    command("shortCutPickLayerTool", [] { ToggleTool(tlPickLayer); });
    command("shortCutSetSymmetryCenterTool", [] {
        ActivateTool(tlSetSymmetryCenter);
        RefreshCursor(false);
    });
    command("shortCutQuickSelectionTool", [] { QuickSelection(ShortCutOf("shortCutQuickSelectionTool")); });
    command("shortCutGridSnap", [this] { FToolbox->toggleSnapGrid(); });
    command("miSymmetryMode", [this] { FToolbox->toggleSymmetryMode(); });
    command("shortCutAntiAlias", [this] { FToolbox->toggleAntiAliasing(); });
    command("shortCutTextBrushTool", [this] { FToolbox->btnTextBrushMouseUp(); });
    command("shortCutToggleSelection", [this] {
        FToolbox->btnSelectionStateClick();
        RefreshCursor(false);
    });
    command("shortCutTemporaryCanvasMover", [] {
        TToolManager* manager = ToolManager();
        TCanvasTool* mover = manager != nullptr ? manager->findTool(tlMoveCanvas) : nullptr;
        // The low byte is the key code without its modifier bits; it is 0 when there is no
        // shortcut table.
        const uint16_t key = ShortCutOf("shortCutTemporaryCanvasMover") & 0xFF;
        // The key is noted with the framework after the mover has accepted the activation, so a
        // refused one leaves no key behind.
        if (mover != nullptr && mover->activateTemporaryOnKeyStroke(LatestProjectPos(), key))
            DrawingFramework()->noteKeyPress(key);
    });
    command("shortCutTemporaryRelativeZoomTool", [] {
        TToolManager* manager = ToolManager();
        // The cast of a null pointer gives null, so a missing manager, a missing tool and a tool
        // of another class all end at the check below. Past it the manager is known to exist.
        auto* magnifier = dynamic_cast<TMagnifyTool*>(manager != nullptr ? manager->findTool(tlMagnify) : nullptr);
        if (magnifier == nullptr)
            return;
        magnifier->activateTemporaryRelativeZoom(LatestProjectPos());
        // The activation returns nothing that is looked at here; whether it took effect is read
        // from the manager, and the key is noted in that case alone.
        if (manager->temporaryTool() == magnifier)
            DrawingFramework()->noteKeyPress(ShortCutOf("shortCutTemporaryRelativeZoomTool") & 0xFF);
    });

    // Tool options.
    command("shortcutToggleFloodFillIsolationMode", [] {
        if (TShapeFillModeSettings* fill = ShapeFillModeSettings())
            Toggle(fill->isolated, {ueFillSettings});
    });
    const auto fillModeStep = [command](const char* name, int32_t delta) {
        command(name, [delta] {
            if (TShapeFillModeSettings* fill = ShapeFillModeSettings()) {
                fill->fillMode = SteppedFillMode(fill->fillMode, delta);
                PostUiUpdate({ueFillSettings});
            }
        });
    };
    fillModeStep("shortcutPreviousFillMode", -1);
    fillModeStep("shortcutNextFillMode", 1);
    command("shortCutTogglePixelPerfectDrawing",
            [] { Toggle(ToolSettings().pixelPerfectDrawingEnabled, {ueContinuousPaintingToolSettings}); });
    command("shortCutToggleAnimBrushPickup",
            [] { Toggle(ToolSettings().brushPickup.pickAnimBrush, {ueBrushPickupSettings}); });
    // The flag is stored with the continuous-painting settings, yet the line and dotted-painting
    // displays are updated too. Another display that depends on it needs its element added to this
    // set.
    command("shortCutToggleAnimPainting", [] {
        Toggle(ToolSettings().continuousPainting.animPainting,
               {ueContinuousPaintingToolSettings, ueLineSettings, ueDottedPaintingToolSettings});
    });
    command("shortCutTogglStampAnimBrush", [] {
        Toggle(ToolSettings().continuousPainting.stampAnimBrush,
               {ueContinuousPaintingToolSettings, ueDottedPaintingToolSettings});
    });
    command("shortCutToggleExtendedEditMode", [] { Toggle(ToolSettings().lines.extendedEditMode, {ueLineSettings}); });
    command("shortCutToggleEvenLineStepping", [] {
        // The snap type is an enumeration and not a flag, so Toggle does not fit and the new value
        // is worked out from the old one.
        ToolSettings().lines.snapType = ToggledEvenLineStepping(ToolSettings().lines.snapType);
        PostUiUpdate({ueLineSettings});
    });
    command("shortCutMoveLayerToolAutoSelectLayer",
            [] { Toggle(ToolSettings().moveLayerAutoSelectLayer, {ueMoveLayerToolSettings}); });
    command("shortCutIncreaseSprayPaintRadius", [] { StepSpraySetting(AppPresets.brushSprayRadius, 1, 255); });
    command("shortCutDecreaseSprayPaintRadius", [] { StepSpraySetting(AppPresets.brushSprayRadius, -1, 255); });
    command("shortCutIncreaseSprayPaintPressure", [] { StepSpraySetting(AppPresets.brushSprayPressure, 1, 100); });
    command("shortCutDecreaseSprayPaintPressure", [] { StepSpraySetting(AppPresets.brushSprayPressure, -1, 100); });

    // Animated brush playback.
    command("shortCutPlayAnimBrushForward", [] { SetAnimBrushPlayback(abpForward); });
    command("shortCutPlayAnimBrushBackward", [] { SetAnimBrushPlayback(abpBackward); });
    command("shortCutPlayAnimBrushPingPong", [] { SetAnimBrushPlayback(abpPingPong); });
    command("shortCutStopAnimBrushPlayback", [] { SetAnimBrushPlayback(abpNone); });
    command("shortCutRandomAnimBrushPlayback", [] { SetAnimBrushPlayback(abpRandom); });

    // Paint-mode options.
    command("shortCutEnableRealtimeDitherHalftone",
            [] { ChangePaintModeSettings([](TPaintModeSettings& s) { s.ditherWhileDrawing ^= true; }); });
    command("shortCutInverseDitherHalftone",
            [] { ChangePaintModeSettings([](TPaintModeSettings& s) { s.ditherInverse ^= true; }); });
    command("shortCutPaintTransparencyLockEnabled", [] {
        ChangePaintModeSettings([](TPaintModeSettings& s) { s.transparencyLockEnabled = !s.transparencyLockEnabled; });
    });
    // Switches the lock on in any case and flips its type. With the lock off and the type tlImage,
    // the first press gives an enabled lock of type tlTransparent; the second goes back to tlImage
    // and leaves the lock on.
    command("shortCutPaintTransparencyLockTypeTransparent", [] {
        ChangePaintModeSettings([](TPaintModeSettings& s) {
            s.transparencyLockEnabled = true;
            s.transparencyLockType = s.transparencyLockType == tlTransparent ? tlImage : tlTransparent;
        });
    });
    // Lets keys share the stepping code of the mouse wheel. The sign of steps gives the direction,
    // and the member pointer says what is stepped.
    const auto wheel = [command](const char* name, void (TMouseWheelProcessing::*action)(int32_t), int32_t steps) {
        command(name, [action, steps] {
            if (TMouseWheelProcessing* processing = MouseWheelProcessing())
                (processing->*action)(steps);
        });
    };
    wheel("shortCutPreviousHalftonePatternSlot", &TMouseWheelProcessing::switchHalftonePatternSlot, -1);
    wheel("shortCutNextHalftonePatternSlot", &TMouseWheelProcessing::switchHalftonePatternSlot, 1);
    // Which value is stepped depends on the paint mode in force at the key press. The display is
    // refreshed after ChangePaintModeSettings returns, when the new value is in place.
    const auto paintModeValue = [this, command](const char* name, int32_t delta) {
        command(name, [this, delta] {
            ChangePaintModeSettings([delta](TPaintModeSettings& settings) {
                StepPaintModeValue(settings, DrawingFramework()->paintMode(), delta);
            });
            updatePaintModeValueDisplay();
        });
    };
    paintModeValue("shortCutDecreasePaintModeValue", -1);
    paintModeValue("shortCutIncreasePaintModeValue", 1);
    const auto opacityStep = [this, command](const char* name, int32_t delta) {
        command(name, [this, delta] {
            if (CurrentProject == nullptr || !CurrentProject->isAlphaEnabled())
                return;
            // With the panel, its control is both read and set, and no update is posted from here.
            // Without it the shared value is written directly, so the update and the cursor
            // refresh have to follow explicitly. Both paths step within 1 to 100.
            if (FUpperPanelControls != nullptr) {
                const int32_t opacity = FUpperPanelControls->drawingOpacity();
                FUpperPanelControls->setDrawingOpacity(SteppedClamped(opacity, delta, 1, 100));
            } else if (SharedGlobalUIValues != nullptr) {
                SharedGlobalUIValues->opacity100 = SteppedClamped(SharedGlobalUIValues->opacity100, delta, 1, 100);
                PostUiUpdate({ueDrawingTransparencyUpdate});
                RefreshCursor(true);
            }
        });
    };
    opacityStep("shortCutDecreaseDrawingOpacity", -1);
    opacityStep("shortCutIncreaseDrawingOpacity", 1);
    command("shortCutToggleUseOpacityOnPainting", [this] {
        if (FUpperPanelControls != nullptr) {
            FUpperPanelControls->toggleUseOpacity();
        } else if (SharedGlobalUIValues != nullptr) {
            Toggle(SharedGlobalUIValues->useOpacity, {ueDrawingTransparencyUpdate});
            RefreshCursor(true);
        }
    });
    command("shortCutToggleMixPaintWhenAlpha", [this] {
        const TPaintModeSettings* settings = PaintModeSettings();
        if (settings == nullptr)
            return;
        const bool checked = !settings->mixPaintOnAlpha;
        // The box is set without its event because the click handler is called explicitly below;
        // otherwise one key press could run it twice. That call also serves the case without a
        // panel.
        if (FUpperPanelControls != nullptr)
            FUpperPanelControls->setMixPaintWhenAlphaWithoutEvent(checked);
        checkBoxMixPaintWhenAlphaClick(checked);
    });

    // Colour navigation.
    wheel("shortCutSelectPreviousColor", &TMouseWheelProcessing::cycleColorSlot, -1);
    wheel("shortCutSelectNextColor", &TMouseWheelProcessing::cycleColorSlot, 1);
    // The row keys use the same function as the single steps with a distance of 16, so they rely
    // on a palette row being 16 slots wide.
    wheel("shortCutSelectColorOfPreviousRow", &TMouseWheelProcessing::cycleColorSlot, -16);
    wheel("shortCutSelectColorNextRow", &TMouseWheelProcessing::cycleColorSlot, 16);
    wheel("shortCutPreviousGradientColor", &TMouseWheelProcessing::cycleGradientColorSlot, -1);
    wheel("shortCutNextGradientColor", &TMouseWheelProcessing::cycleGradientColorSlot, 1);
    command("shortCutPreviousGradient", [] { SelectNextGradient(false); });
    command("shortCutNextGradient", [] { SelectNextGradient(true); });
    // For commands that exist solely as panel operations: without the panel they do nothing, where
    // the opacity and brush-tip commands have a fallback.
    const auto panel = [this, command](const char* name, std::function<void(TUpperPanelControls&)> action) {
        command(name, [this, action = std::move(action)] {
            if (FUpperPanelControls != nullptr)
                action(*FUpperPanelControls);
        });
    };
    panel("shortCutFlipGradientDirection", [](TUpperPanelControls& controls) { controls.flipGradient(); });
    panel("shortCutSwapForegroungBackgroundColor",
          [](TUpperPanelControls& controls) { controls.swapFirstAndSecondColor(); });
    panel("shortCutSelectTransparencyAsBackgroundColor",
          [](TUpperPanelControls& controls) { controls.selectTransparencyAsSecondColor(); });
    panel("shortCutSelectCurrentShapeBrushTip", [](TUpperPanelControls& controls) { controls.applyBrushTipButton(); });

    // Pen pressure.
    command("shortCutLockPressure", [] {
        const TShortCut shortCut = ShortCutOf("shortCutLockPressure");
        uint16_t key = shortCut & 0xFF;
        // Hands the framework the key press that the menu action received in its place, with the
        // modifiers of the assigned shortcut. A key of 0 means that no key is assigned, and
        // nothing is sent.
        if (TDrawingFramework* framework = DrawingFramework(); framework != nullptr && key != 0)
            framework->keyDown(key, ShiftStateOfShortCut(shortCut));
    });
    command("shortCutToggleBrushTipSizeOnPressure", [] {
        Toggle(AppPresets.penTabletSettings.brushSizePressureSetting.enabled, {uePenPressureSettings});
    });

    // Brush operations.
    const auto tip = [this, command](const char* name, const char* tipItem, TBrushType shape, int32_t size,
                                     bool backToDrawing) {
        // The panel item and the shape and size describe the same tip twice, once for each path:
        // miRoundBrush3x3 goes with BtOval and 3. They have to be kept in step, or the key gives
        // different tips with and without the panel.
        command(name, [this, tipItem, shape, size, backToDrawing] {
            if (FUpperPanelControls != nullptr)
                FUpperPanelControls->clickBrushTipItem(QString::fromLatin1(tipItem));
            else
                SelectStandardTip(shape, size);
            // Runs after the tip is chosen. The two 1x1 commands ask for it; the 2x2 and 3x3 ones
            // leave the current tool active.
            if (backToDrawing && ToolManager() != nullptr)
                ToolManager()->gotoLastBrushDrawTool(true);
        });
    };
    tip("shortCut1x1BrushRound", "miSinglePixelRound", BtOval, 1, true);
    tip("shortCut1x1BrushSquare", "miSinglePixelSquare", BtRectangle, 1, true);
    tip("shortCutRound2x2Brush", "miRoundBrush2x2", BtOval, 2, false);
    tip("shortCutRound3x3Brush", "miRoundBrush3x3", BtOval, 3, false);
    command("shortCutIncreaseBrushSize", [] { StepBrushSize(true); });
    command("shortCutDecreaseBrushSize", [] { StepBrushSize(false); });
    command("shortCutSendBrushToContainer",
            [] { ProcessNow(std::make_unique<TBrushAddToCurrentContainerEvent>(CurrentBitmapBrush, false)); });
    command("shortCutSendBrushToContainerAfterFocused",
            [] { ProcessNow(std::make_unique<TBrushAddToCurrentContainerEvent>(CurrentBitmapBrush, true)); });
    command("shortCutAppendBrushAsProjectFrame", [] {
        if (TBitmapBrush* brush = CurrentBitmapBrush)
            TProcessingUtil::appendBrushAsFrameToActiveProject(*brush);
    });

    // Stencil.
    command("shortCutInvertStencil", [] { ChangeStencil([](TStencil& stencil) { stencil.invert(); }); });
    command("shortCutClearStencil", [] { ChangeStencil([](TStencil& stencil) { stencil.clear(); }); });
}
