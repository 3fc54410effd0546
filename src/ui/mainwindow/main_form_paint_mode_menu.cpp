// The Mode menu: the paint mode every drawing tool applies the brush with,
// switching back to the mode before when the current one is chosen again,
// and the upper panel's paint-mode controls that follow the mode.

#include <QAction>
#include <QActionGroup>

#include <memory>

#include "core/app_event_queue.h"
#include "core/current_project.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "core/ui_events.h"
#include "model/paint/bitmap_brush.h"
#include "model/paint/gradient.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/canvas_tool.h"
#include "tools/framework/draw_tool.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/paint_mode_settings.h"
#include "tools/framework/tool_manager.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"
#include "ui/mainwindow/tool_setting_steps.h"
#include "ui/mainwindow/upper_panel_controls.h"

namespace {

// The event is a local passed by address, so it exists just for the length of the process call.
// Without a queue nothing is sent and the caller carries on.
void ProcessUiUpdateNow(TUiUpdateElements element)
{
    if (TAppEventQueue* queue = AppEventQueue()) {
        TUiUpdateEvent update(TUiUpdateElementsSet{element});
        queue->process(&update, false);
    }
}

// Without a framework the answer is PMNone, so callers can ask at any time without a null check of
// their own.
TPaintMode CurrentPaintMode()
{
    const TDrawingFramework* framework = DrawingFramework();
    return framework != nullptr ? framework->paintMode() : PMNone;
}

// Null when there is no tool manager; callers must allow for a missing tool.
const TCanvasTool* ActiveTool()
{
    const TToolManager* manager = ToolManager();
    return manager != nullptr ? manager->getActiveTool(false) : nullptr;
}

// A true result also proves that CurrentProject is not null. updateOpacityControlsVisibility
// relies on this when it reads the layer stack after the && without another check.
bool ProjectHasAlpha()
{
    return CurrentProject != nullptr && CurrentProject->isAlphaEnabled();
}

// The first slot of the selected gradient becomes the first colour and the brush colour.
void RestartColorCycling()
{
    // Each link of the chain may be missing; without a selected gradient nothing is changed and no
    // event is sent.
    TProject* project = CurrentProject;
    TGradientCollection* gradients = project != nullptr ? project->getGradients() : nullptr;
    TGradient* gradient = gradients != nullptr ? gradients->selectedGradient() : nullptr;
    if (gradient == nullptr)
        return;
    // The same index goes to the brush and to the shared foreground colour, so the two agree
    // afterwards.
    const int32_t index = gradient->resetCycleIndex();
    // The transparent colour is passed back unchanged: just the drawing colour is replaced.
    if (TBitmapBrush* brush = CurrentBitmapBrush)
        brush->setColors(static_cast<uint8_t>(index), brush->transparentColor());
    if (SharedGlobalUIValues != nullptr)
        SharedGlobalUIValues->setForegroundDrawingColor(index);
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(false);
    // Sent last, so that handlers of the event already find the new colour in the brush and the
    // shared values.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TDrawingColorChangedEvent>());
}

bool HasMultiShadeGradient()
{
    const TGradientCollection* gradients = CurrentProject != nullptr ? CurrentProject->getGradients() : nullptr;
    return gradients != nullptr && gradients->hasGradientWithMultiShade();
}

} // namespace

void TMainForm::connectPaintModeCommands()
{
    menuAction(QStringLiteral("miMode"))->setEnabled(true);
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const TPaintModeMenuItem& item : PaintModeMenuItems()) {
        QAction* action = menuAction(QString::fromLatin1(item.objectName));
        action->setCheckable(true);
        enableCommand(action);
        group->addAction(action);
        // The lambda outlives the loop, so it takes its own copy of the mode instead of a
        // reference to the table item.
        const TPaintMode mode = item.mode;
        // Qt emits triggered when the user picks the item but not on setChecked, so moving the
        // check from code does not set the mode again.
        QObject::connect(action, &QAction::triggered, this, [this, mode] {
            // Qt has already moved the check to the clicked item when this runs. On refusal
            // showPaintModeCheck puts it back on the mode still in force.
            if (mode == PMMultiShade && !HasMultiShadeGradient()) {
                ShowErrorMessageOf("STRING_CONST.gradient.noGradientForMultiShadeAvailable");
                showPaintModeCheck();
                return;
            }
            setPaintMode(mode);
        });
    }
    // Checks the item without setting a mode in the framework.
    menuAction(QStringLiteral("miPaintModePaint"))->setChecked(true);
}

// Order matters here: the "before" update goes out while the framework still holds the old mode,
// and the menu, panel and closing update follow once the new mode is set.
void TMainForm::setPaintMode(TPaintMode mode)
{
    TDrawingFramework* framework = DrawingFramework();
    if (framework == nullptr)
        return;
    ProcessUiUpdateNow(ueBeforePaintModeSettingUpdate);
    const bool togglesBack = Preferences.paintModeSelectionToggles;
    // The mode set can differ from the one asked for: with toggling on, choosing the current mode
    // again leads back to the earlier one. The steps below therefore read the mode from the
    // framework and do not use the parameter.
    framework->setPaintMode(FPaintModeChoice.choose(framework->paintMode(), mode, togglesBack));
    showPaintModeCheck();
    setPaintModeOptions();
    updateOpacityControlsVisibility();
    PostUiUpdate(TUiUpdateElementsSet{uePaintModeSettingUpdate});
}

// More than a lookup: asking for PMCycle also restarts colour cycling, which changes the brush and
// foreground colour. Since showPaintModeCheck comes through here, refreshing the check while
// PMCycle is active restarts the cycle too. Returns null for a mode that has no menu item name.
QAction* TMainForm::getPaintModeMenuItem(TPaintMode mode)
{
    if (mode == PMCycle)
        RestartColorCycling();
    const char* name = PaintModeMenuItemName(mode);
    return name != nullptr ? menuAction(QString::fromLatin1(name)) : nullptr;
}

void TMainForm::showPaintModeCheck()
{
    // The item is found from the framework's mode and not from the click, which corrects the check
    // after a refused choice or a switch back.
    if (QAction* item = getPaintModeMenuItem(CurrentPaintMode())) {
        item->setChecked(true);
        return;
    }
    // A mode without an item leaves none checked.
    if (QAction* checked = menuAction(QStringLiteral("miPaintModePaint"))->actionGroup()->checkedAction())
        checked->setChecked(false);
}

void TMainForm::setPaintModeOptions()
{
    const TCanvasTool* tool = ActiveTool();
    // The event goes out before the panel check, so listeners hear of the change even while no
    // panel is set. Without an active tool it carries tlUndefined.
    if (TAppEventQueue* queue = AppEventQueue())
        queue->process(std::make_unique<TToolEvent>(TToolEventElementsSet{teToolCanvasOptionsChanged},
                                                     tool != nullptr ? tool->getId() : tlUndefined));
    if (FUpperPanelControls == nullptr)
        return;
    const TPaintMode mode = CurrentPaintMode();
    TPaintModeSettings* settings = PaintModeSettings();
    // A mode has a scale exactly when PaintModeScaleField finds a field for it; the same test
    // decides below whether a value is loaded into the control.
    FUpperPanelControls->showPaintModeScale(settings != nullptr && PaintModeScaleField(*settings, mode) != nullptr);
    FUpperPanelControls->showMixPaintWhenAlpha(mode == PMPaint && ProjectHasAlpha());
    updatePaintModeValueDisplay();
}

void TMainForm::updatePaintModeValueDisplay()
{
    TPaintModeSettings* settings = PaintModeSettings();
    if (FUpperPanelControls == nullptr || settings == nullptr)
        return;
    // A mode without a scale field leaves the old number in the control, which setPaintModeOptions
    // has hidden by then. The setters without event keep this display update from being taken for
    // an edit by the user.
    if (const int32_t* value = PaintModeScaleField(*settings, CurrentPaintMode()))
        FUpperPanelControls->setPaintModeScaleWithoutEvent(*value);
    FUpperPanelControls->setMixPaintWhenAlphaWithoutEvent(settings->mixPaintOnAlpha);
}

void TMainForm::updateOpacityControlsVisibility()
{
    if (FUpperPanelControls == nullptr)
        return;
    // The cast gives null both for no active tool and for a tool that is not a draw tool; either
    // way the controls are hidden.
    const auto* drawTool = dynamic_cast<const TDrawTool*>(ActiveTool());
    FUpperPanelControls->showOpacityControls(ProjectHasAlpha()
                                             && CurrentProject->layerStack()->mainEditPlane() == fctIndexedColor
                                             && drawTool != nullptr && drawTool->supportsAlpha());
}

// The value is written straight into the current mode's field of the shared settings. In a mode
// without a field nothing is stored, but both updates are still sent, in the same before and after
// order as in setPaintMode.
void TMainForm::spinEditPaintModeScaleChange(int32_t value)
{
    ProcessUiUpdateNow(ueBeforePaintModeSettingUpdate);
    if (TPaintModeSettings* settings = PaintModeSettings())
        if (int32_t* field = PaintModeScaleField(*settings, CurrentPaintMode()))
            *field = value;
    PostUiUpdate(TUiUpdateElementsSet{uePaintModeSettingUpdate});
}

void TMainForm::checkBoxMixPaintWhenAlphaClick(bool checked)
{
    if (TPaintModeSettings* settings = PaintModeSettings())
        settings->mixPaintOnAlpha = checked;
    if (TDrawingFramework* framework = DrawingFramework())
        framework->cursorRefresh(true);
}

// Null is accepted: the panel steps of both calls below are then skipped. The pointer must be
// stored first, because those calls bring the panel up to date through it.
void TMainForm::setUpperPanelControls(TUpperPanelControls* controls)
{
    FUpperPanelControls = controls;
    setPaintModeOptions();
    updateOpacityControlsVisibility();
}
