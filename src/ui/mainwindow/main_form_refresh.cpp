/*
 * Keeps the main window's menus, panels, tab captions and title in step with the current project.
 * Application events arrive at the event handler, which turns them into calls on the form;
 * processUiUpdate() then refreshes the parts named in the event's element set. The
 * project-dependent commands share one lock flag: while it is set they stay disabled, and state
 * changes for them are remembered or recomputed instead of applied. enableProjectUserInterface()
 * switches that lock together with the toolbox and the preview window, and
 * deactivateCurrentProject() uses it once no project is current.
 */
#include "ui/mainwindow/main_form.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>

#include <algorithm>

#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/keyboard_shortcuts.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "tools/framework/processing_util.h"
#include "ui/mainwindow/lower_control_panel.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/panels/preview_window.h"
#include "ui/panels/toolbox.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/main_form_event_handler.h"
#include "ui/mainwindow/menu_state_controller.h"

namespace {

// The menus whose items all depend on an open project.
const char* const ProjectMenus[] = {"miEdit",   "miBrush",      "miMode",       "miFrame",
                                    "miAnimation", "miLayers",  "miColors",     "miSelection",
                                    "miProcessing", "miTileMapping", "miPlugins"};

// Single items that depend on an open project.
const char* const ProjectItems[] = {
    "miProjectSettings",   "miSaveProject",        "miSaveProjectas",  "miSaveProjectCopy",
    "miSaveModifiedProjects", "miCloseProject",    "miCloseOtherProjects", "miCloseAllProjects",
    "miSaveImage",         "miSaveImageAs",        "miSaveAnimation",  "miSaveAnimationAs",
    "miPrint",             "miOtherShortcuts",     "miAnimationImportExport", "miShowZoomGrid",
    "miAdjustZoomgrid"};

// Commands that work on the active layer's frames; those marked also take no
// frames from files into a tile-map project.
struct TLayerDependentItem
{
    const char* objectName;
    // True for a command that stays disabled in a tile-map project even when the active layer has
    // frames.
    bool notForTileMaps;
};
// updateLayerDependentMenus() uses what menuAction() returns for these names directly, so each one
// has to be the name of an existing action.
const TLayerDependentItem LayerDependentItems[] = {
    {"miLoadAnimationAsSingleImages", true},
    {"miImportImage", true},
    {"miAppedAnimationFile", true},
    {"miCreate3dAnimation", true},
    {"shortCutBackgroundFixed", false},
    {"miEnableSpareFrame", false},
    {"miResetColorPaletteToDefault", false},
    {"miGetColorPalettefromBrush", false},
    {"miImportColorsfromBrush", false},
    {"miToggleColorConstraintsIndication", false},
    {"miGenerateColorPalette", false},
    {"miLoadColorPaletteFromImageFile", false},
    {"miLoadColorPaletteFromPaletteFile", false},
    {"miSaveColorPalette", false},
};

// The Plugins menu offers nothing while it has no item, and its items work on
// a project.
void ShowPluginsMenuState(QMenu* plugins, bool projectOpen)
{
    // An absent menu is skipped. An empty one stays disabled even with a project open.
    if (plugins != nullptr)
        plugins->menuAction()->setEnabled(projectOpen && !plugins->actions().isEmpty());
}

// What the project's tab and, for the current one, the main window's title
// show: the project's name and the unsaved-changes mark.
QString ProjectCaption(const TProject& project)
{
    return project.tabName() + (project.unsavedChanges() ? QStringLiteral("*") : QString());
}

} // namespace

// Accepts the event types that process() has a branch for. A type added to one of the two methods
// needs adding to the other.
bool TMainFormAppEventHandler::canProcess(const TAppEvent& event)
{
    return dynamic_cast<const TUiUpdateEvent*>(&event) != nullptr
           || dynamic_cast<const TProjectEvent*>(&event) != nullptr
           || dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr
           || dynamic_cast<const TSimpleOperationTriggerEvent*>(&event) != nullptr
           || dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr;
}

// Dispatches on the event's dynamic type, and the first matching branch is the only one run. One
// project event may carry several elements, so these are tested one by one and not as
// alternatives.
void TMainFormAppEventHandler::process(TAppEvent& event)
{
    if (const auto* update = dynamic_cast<const TUiUpdateEvent*>(&event)) {
        FForm.processUiUpdate(update->elements());
    } else if (const auto* projectEvent = dynamic_cast<const TProjectEvent*>(&event)) {
        const TProjectEventElementsSet elements = projectEvent->elements();
        if (elements.contains(peBeforeActiveFrameChange)
            && FForm.lowerPanel()->delayField()->hasFocus())
            // An edited delay is taken for the frame it was typed for.
            FForm.lowerPanel()->setFocus();
        if (elements.contains(peActiveFrameChanged) || elements.contains(peUnsavedChangesStateChanged)
            || elements.contains(peProjectFileNamingChanged))
            FForm.updateProjectTabCaption(projectEvent->project());
        if (elements.contains(peUnsavedChangesStateChanged) || elements.contains(peProjectFileNamingChanged))
            FForm.updateApplicationTitle();
    } else if (dynamic_cast<const TShortCutDefinitionUpdateEvent*>(&event) != nullptr) {
        FForm.shortcutsChanged();
    } else if (dynamic_cast<const TDrawingColorChangedEvent*>(&event) != nullptr) {
        FForm.processUiUpdate(TUiUpdateElementsSet{ueForegroundColorSelector, ueBackgroundColorSelector});
    } else if (const auto* request = dynamic_cast<const TSimpleOperationTriggerEvent*>(&event)) {
        // A view's resize button: "Resize Canvas...", when it is usable.
        if (request->trigger() == trResizeProject)
            if (QAction* resize = FForm.menuAction(QStringLiteral("miResizeFrame")); resize != nullptr && resize->isEnabled())
                resize->trigger();
    }
}

// Elements are independent of each other and may be combined in one call. Nothing is refreshed
// once the window is closing.
void TMainForm::processUiUpdate(TUiUpdateElementsSet elements)
{
    if (FClosing)
        return;
    // Handled ahead of the project check because the recent files list has to be rebuilt even when
    // no project is open.
    if (elements.contains(ueRecentFilesChanged))
        rebuildRecentFilesMenu();
    if (CurrentProject == nullptr)
        return;
    // The full refresh goes through switchProject() with the same project, so the narrower
    // animation update is only run when the full one was not asked for.
    if (elements.contains(ueAllProjectElements))
        switchProject(CurrentProject, true);
    else if (elements.contains(ueAnimationSettings))
        FLowerPanel->UpdateAnimationControls();
    // The preference is written along with the check mark, because QAction::setChecked() emits
    // toggled() but not triggered(), so a command bound to triggered() does not run from here.
    if (elements.contains(ueEnablePixelSelectionDisplay)) {
        AppPresets.showMaskSelection = true;
        menuAction(QStringLiteral("miShowMaskSelection"))->setCheckable(true);
        menuAction(QStringLiteral("miShowMaskSelection"))->setChecked(true);
    }
    if (elements.contains(ueProjectAttributes) && !elements.contains(ueAllProjectElements))
        updateTileMappingState();
    if (elements.contains(ueLayerSelection))
        updateLayerDependentMenus();
    if (elements.contains(uePatternDrawingModeChanged))
        updatePatternDrawingState();
    if (elements.contains(uePixelSelectionChanged))
        updateSelectionMenuItems();
}

// Works out each command's state from the active layer, the tile-map mode and whether the action
// has a command at all. Without a project or an active layer, all the listed commands count as
// disabled.
void TMainForm::updateLayerDependentMenus()
{
    const TProject* project = CurrentProject;
    const TProjectLayer* layer = project != nullptr ? project->layerStack()->activeLayer() : nullptr;
    const bool frames = layer != nullptr && layer->hasFrames();
    const bool tileMap = project != nullptr && project->isTileMappingEnabled();
    for (const TLayerDependentItem& item : LayerDependentItems) {
        QAction* action = menuAction(QString::fromLatin1(item.objectName));
        // In a tile-map project whose active layer has frames, miImportImage gives true && !(true
        // && true), so it is disabled, while miSaveColorPalette gives true && !(false && true) and
        // depends on its command property alone.
        const bool enabled =
            frames && !(item.notForTileMaps && tileMap) && action->property(HasCommandProperty).toBool();
        // While the lock is on, enabling the action here would break through it, so the wanted
        // state is left for the unlock.
        if (!keepStateForUnlock(action, enabled))
            action->setEnabled(enabled);
    }
}

void TMainForm::updatePatternDrawingState()
{
    QAction* item = menuAction(QStringLiteral("miEnablePatternDrawing"));
    // Only a checkable action can show a check mark, so this comes before setChecked().
    item->setCheckable(true);
    item->setChecked(CurrentProject != nullptr && CurrentProject->isPatternDrawingEnabled());
    // Either view may be missing. Dividing by 2.0 keeps the half pixel: a width of 101 centres on
    // 50.5.
    for (TDrawingAreaFrame* view : {FPreviewView, FWorkView})
        if (view != nullptr && CurrentProject != nullptr)
            view->centerDrawingArea(TFloatPoint(CurrentProject->getWidth() / 2.0, CurrentProject->getHeight() / 2.0));
}

// The flag makes repeated calls harmless: the controller is asked to lock each menu once per
// locked period.
void TMainForm::lockProjectSpecificMenuEntries()
{
    if (FProjectSpecificMenuEntriesLocked)
        return;
    FProjectSpecificMenuEntriesLocked = true;
    disableProjectSpecificMenuEntries(false);
}

// Repeats the disabling while the lock is on and leaves the flag alone. It never starts a lock by
// itself.
void TMainForm::relockProjectSpecificMenuEntries()
{
    if (FProjectSpecificMenuEntriesLocked)
        disableProjectSpecificMenuEntries(true);
}

// Shared by the first lock and the relock, which differ only in the call made on the menu state
// controller. Single items need no stored state, since unlocking derives it from their command
// property.
void TMainForm::disableProjectSpecificMenuEntries(bool relock)
{
    for (const char* name : ProjectMenus) {
        QMenu* projectMenu = menu(QString::fromLatin1(name));
        if (relock)
            FMainMenuStateController->relock(projectMenu);
        else
            FMainMenuStateController->lock(projectMenu);
    }
    for (QAction* action : projectItemActions())
        action->setEnabled(false);
    ShowPluginsMenuState(menu(QStringLiteral("miPlugins")), false);
    // The window locks its menus before it makes the panels.
    if (FLowerPanel != nullptr)
        FLowerPanel->animationRow()->setEnabled(false);
    if (FUpperPanel != nullptr)
        FUpperPanel->setEnabled(false);
}

// Returns true when the caller must leave the action alone because the lock is on and unlocking
// will settle its state. False means the caller sets the state itself, either because nothing is
// locked or because the action is not under the lock.
bool TMainForm::keepStateForUnlock(QAction* action, bool enabled)
{
    if (!FProjectSpecificMenuEntriesLocked)
        return false;
    // The controller is asked first, as it keeps the given state for an action it has locked and
    // hands it back on unlock.
    if (FMainMenuStateController->setStateToRestore(action, enabled))
        return true;
    // A single project item comes back by its command property.
    const std::vector<QAction*>& items = projectItemActions();
    return std::find(items.begin(), items.end(), action) != items.end();
}

// Names without an action are left out, so callers can use the entries unchecked. The list is kept
// as soon as it holds one action, so the menu items must all exist before the first call.
const std::vector<QAction*>& TMainForm::projectItemActions()
{
    // Looked up once: the items live as long as the window.
    if (FProjectItemActions.empty())
        for (const char* name : ProjectItems)
            if (QAction* action = menuAction(QString::fromLatin1(name)))
                FProjectItemActions.push_back(action);
    return FProjectItemActions;
}

// Reverses the lock and does nothing when it is not set. The lower panel must exist by now,
// whereas locking can run before it is made.
void TMainForm::unlockProjectSpecificMenuEntries()
{
    if (!FProjectSpecificMenuEntriesLocked)
        return;
    // Cleared first, so that keepStateForUnlock() no longer holds back state changes made while
    // the menus are being restored.
    FProjectSpecificMenuEntriesLocked = false;
    for (const char* name : ProjectMenus)
        FMainMenuStateController->unlock(menu(QString::fromLatin1(name)));
    // Only the items whose commands exist come back.
    for (QAction* action : projectItemActions())
        action->setEnabled(action->property(HasCommandProperty).toBool());
    // Has to follow the loop over the menus, which includes miPlugins: this call has the last word
    // and keeps an empty Plugins menu disabled.
    ShowPluginsMenuState(menu(QStringLiteral("miPlugins")), true);
    FLowerPanel->animationRow()->setEnabled(true);
    if (FUpperPanel != nullptr)
        FUpperPanel->setEnabled(true);
}

// Safe to call repeatedly with the same value, as the lock and unlock methods return early when
// there is nothing to change.
void TMainForm::enableProjectUserInterface(bool enable)
{
    if (FToolbox != nullptr)
        FToolbox->setEnabled(enable);
    if (FPreviewWindow != nullptr)
        FPreviewWindow->enableForUse(enable);
    if (enable)
        unlockProjectSpecificMenuEntries();
    else
        lockProjectSpecificMenuEntries();
}

// Finds the tab by comparing projects, not captions, so two projects with the same name are not
// mixed up. A null project is ignored.
void TMainForm::updateProjectTabCaption(TProject* project)
{
    if (project == nullptr)
        return;
    QTabBar* tabs = FLowerPanel->tabBar();
    for (int i = 0; i < tabs->count(); ++i)
        if (projectOfTab(i) == project)
            tabs->setTabText(i, ProjectCaption(*project));
    // The title names the current project as its tab does, whatever changed the name.
    if (project == CurrentProject)
        updateApplicationTitle();
}

void TMainForm::updateApplicationTitle()
{
    // A current project named "sketch" with unsaved changes gives the application name followed by
    // " - sketch*"; with no project the application name stands alone.
    QString title = QCoreApplication::applicationName();
    if (TProject* project = CurrentProject)
        title += QStringLiteral(" - ") + ProjectCaption(*project);
    setWindowTitle(title);
}

// Leaves the window without a current project. The order matters: tools and event listeners are
// dealt with while the project is still current, and the interface is updated after it no longer
// is. With no project to begin with, only the interface part runs.
void TMainForm::deactivateCurrentProject()
{
    if (TProject* project = CurrentProject) {
        // A tool at work on the project (a transformation) lets go of it
        // before the project may be closed.
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        // Without an event queue the change goes unannounced and the rest still runs.
        if (TAppEventQueue* queue = AppEventQueue()) {
            TProjectEvent changing(TProjectEventElementsSet{peProjectChanging}, project);
            queue->process(&changing, false);
        }
    }
    // Must come before the title update below, which would otherwise still show the project's
    // name.
    CurrentProject = nullptr;
    enableProjectUserInterface(false);
    FLowerPanel->UpdateAnimationControls();
    updateApplicationTitle();
}
