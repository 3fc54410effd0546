// The Layers, Selection and Processing menus. Layer commands go to the layer
// commands of the project; selection commands stop the tooling, record the
// selection as it was and then change it; Processing switches pattern
// drawing, stereo drawing and the 3-D view.

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

#include "base/boolean_map.h"
#include "canvas/drawing_area_frame.h"
#include "core/current_project.h"
#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/shared_drawing_state.h"
#include "model/commands/layer_utils.h"
#include "model/history/operation_history.h"
#include "model/history/pixel_selection_operation.h"
#include "model/history/setting_operations.h"
#include "model/image/boolean_map_operations.h"
#include "model/image/frame.h"
#include "model/image/frame_planes.h"
#include "model/image/frame_planes_compositing.h"
#include "model/paint/stencil.h"
#include "model/project/pixel_selection.h"
#include "model/project/project.h"
#include "model/project/project_events.h"
#include "model/project/project_layer.h"
#include "model/project/project_layer_stack.h"
#include "model/project/stereo_draw_processor.h"
#include "model/selection/floating_selection_utils.h"
#include "model/selection/operation_util.h"
#include "projectio/selection_file_accessor.h"
#include "tools/framework/drawing_framework.h"
#include "tools/framework/processing_util.h"
#include "tools/framework/selection_border_operations.h"
#include "ui/common/dialog_presenters.h"
#include "ui/common/save_file_dialog.h"
#include "ui/dialogs/dlg_selection_border_modification.h"
#include "ui/mainwindow/combined_step_guard.h"
#include "ui/mainwindow/main_form.h"
#include "ui/panels/preview_window.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/menu_command_support.h"

namespace {

// Posted when a command has changed the mask or switched the selection on or off. Loading a
// selection posts a wider set of its own.
const TUiUpdateElementsSet SelectionRefresh{ueCanvasOverlaysChanged, uePixelSelectionChanged,
                                            ueEnablePixelSelectionDisplay};
const QString SelectionFilter = QStringLiteral("Selection File (*.sel)|*.sel");

// A replaced selection: its backup follows and the stencil is emptied.
void SelectionReplaced(TProject& project)
{
    project.backupPixelSelection();
    // A project need not have a stencil, so the pointer is tested first.
    if (TStencil* stencil = project.stencil())
        stencil->clear();
    PostUiUpdate(SelectionRefresh);
}

// The whole mask as it was, recorded inside the combined step that fixing a
// floating selection opens; that step closes right after.
void RecordSelection(TProject& project)
{
    // Tooling is stopped before the guard is made, because stopping it is what may open the
    // combined step that the guard closes.
    TProcessingUtil::cancelAnyTooling(&project, true, false, false);
    // The guard lives until the function returns, so the record below falls inside the combined
    // step, and callers change the mask only after that step is closed. Keep it as a named
    // variable: a temporary would end the step before anything is recorded.
    const TCombinedStepGuard closeStep(project);
    TOperationUtil::savePixelSelectionData(project, false, false);
}

// True means that the selection is enabled and its mask exists, so callers may use the mask
// straight after. On failure the user has already been told, and the caller just returns.
bool EnableSelectionOrComplain(TProject& project)
{
    if (project.enablePixelSelection(true) && project.pixelSelection()->map() != nullptr)
        return true;
    ShowErrorMessageOf("STRING_CONST.000D");
    return false;
}

// Updates all views first and then tells the tools through the event queue. The two parts are
// independent: without a framework the event is still sent, and without a queue the views are
// still updated.
void SendStereoSettingsChanged()
{
    if (TDrawingFramework* framework = DrawingFramework())
        framework->updateViews(vumAll);
    if (TAppEventQueue* queue = AppEventQueue()) {
        TToolEvent event(TToolEventElementsSet{teStereoDrawingSettingsChanged});
        queue->process(&event, false);
    }
}

// The mode arrives as a plain number because the callback in FDialogs carries an int32_t. It
// starts as one of the sbmm values of TBooleanMapOperations and is cast to the dialog's own type
// here, so both must number the modes alike.
void ShowSelectionBorderDialog(QWidget* parent, TProject& project, int32_t mode)
{
    TDlgSelectionBorderModification dialog(parent);
    dialog.modificationMode = static_cast<TDlgSelectionBorderModification::TMode>(mode);
    dialog.project = &project;
    // The lambda captures nothing and receives the project as an argument, so the dialog can apply
    // a change without knowing the main form.
    dialog.applyCommand = [](TProject& target, TDlgSelectionBorderModification::TMode chosen, int32_t size,
                             TDlgSelectionBorderModification::TShapeType shape) {
        TSelectionUtilsUI::modifySelectionBorder(target, chosen, size, shape);
    };
    dialog.exec();
}

// The position in the table is the value of the stereo drawing mode, used in both directions: the
// menu handler turns a position into a mode, and showStereoDrawState() uses the mode as an index.
// Mode 2, for example, is the smart copy item. A new or moved mode needs the same change here.
const char* const StereoModeItems[] = {"miDisable3DStereoDrawing", "miEnableStereoDrawingCopy",
                                       "miEnableStereoDrawingSmartCopy", "miEnableStereoDrawingClone"};
// In the order of the display modes: anaglyph, 3-D monitor, none.
const char* const DisplayModeItems[] = {"miEnable3DAnaglyphView", "miEnable3DHorizontalInterlaceView",
                                        "miDisable3DView"};

} // namespace

// Meant to run once per form, since a second call would connect each handler again and one click
// would then run a command twice. The handlers look up the current project when they are
// triggered, so they need no reconnecting when another project becomes current.
void TMainForm::connectLayerSelectionProcessingCommands()
{
    // The form is the context object of the connection, so Qt drops the handler when the form is
    // destroyed and the captured pointer is not used after that.
    const auto command = [this](const char* name, auto handler) {
        QObject::connect(enableCommand(name), &QAction::triggered, this, handler);
    };
    // Wraps a layer function so that it does nothing without a project. The function is copied
    // into the returned lambda, which outlives this method, so capturing it by reference would
    // leave it dangling.
    const auto layerCommand = [](auto call) {
        return [call] {
            if (TProject* project = CurrentProject)
                call(*project);
        };
    };
    command("miNewAnimationLayer",
            layerCommand([](TProject& project) { TLayerUtils::addLayer(project, TProjectLayer::ltMultiFrame); }));
    command("miNewSingleImageLayer",
            layerCommand([](TProject& project) { TLayerUtils::addLayer(project, TProjectLayer::ltSingleFrame); }));
    command("miNewLayerGroup",
            layerCommand([](TProject& project) { TLayerUtils::addLayer(project, TProjectLayer::ltGroup); }));
    command("miEditLayerProperties", [this] {
        TProject* project = CurrentProject;
        if (project != nullptr && FDialogs.editLayerProperties && project->layerStack()->activeLayer() != nullptr)
            FDialogs.editLayerProperties(*project, *project->layerStack()->activeLayer());
    });
    command("miDeleteLayer", layerCommand([](TProject& project) { TLayerUtils::deleteSelectedLayers(project); }));
    command("miDuplicateLayer",
            layerCommand([](TProject& project) { TLayerUtils::duplicateSelectedLayers(project, false); }));
    // Merging down starts from the active layer and does nothing without one, unlike deleting and
    // duplicating, which work on the selected layers.
    command("miMergeLayerDown", layerCommand([](TProject& project) {
                if (TProjectLayer* layer = project.layerStack()->activeLayer())
                    TLayerUtils::mergeDown(project, layer);
            }));
    command("miMergeSelectedLayers", layerCommand([](TProject& project) {
                TLayerUtils::flattenLayersOnStackInteractive(project, flsSelected);
            }));
    command("miFlattenVisibleLayers", layerCommand([](TProject& project) {
                TLayerUtils::flattenLayersOnStackInteractive(project, flsVisible);
            }));
    command("miAlphaLayerEnabled", [this] {
        if (CurrentProject != nullptr && FDialogs.toggleAlphaPlane)
            FDialogs.toggleAlphaPlane(*CurrentProject);
    });

    command("miSelectAll", [this] { selectAllCommand(); });
    command("miSelectNone", [this] { selectNoneCommand(); });
    command("miSelectNonTransparent", [this] { selectNonTransparentCommand(); });
    command("miSelectCurrentForegroundColor", [this] { selectCurrentColorCommand(); });
    command("miInvertSelection", [this] { invertSelectionCommand(); });
    command("miGrowSelection", [this] { modifySelectionBorderCommand(TBooleanMapOperations::sbmmGrow); });
    command("miShrinkSelection", [this] { modifySelectionBorderCommand(TBooleanMapOperations::sbmmShrink); });
    command("miSelectionInsideBorder",
            [this] { modifySelectionBorderCommand(TBooleanMapOperations::sbmmInsideBorder); });
    command("miSelectionOutsideBorder",
            [this] { modifySelectionBorderCommand(TBooleanMapOperations::sbmmOutsideBorder); });
    menuAction(QStringLiteral("miShowMaskSelection"))->setCheckable(true);
    // setChecked() does not emit triggered, so showing the stored preference here does not run the
    // handler below.
    menuAction(QStringLiteral("miShowMaskSelection"))->setChecked(AppPresets.showMaskSelection);
    command("miShowMaskSelection", [this] {
        // Qt flips a checkable action before it emits triggered, so isChecked() already gives the
        // new state and must not be negated.
        AppPresets.showMaskSelection = menuAction(QStringLiteral("miShowMaskSelection"))->isChecked();
        PostUiUpdate(TUiUpdateElementsSet{ueCanvasOverlaysChanged});
    });
    command("miLoadSelection", [this] { loadSelectionCommand(); });
    command("miSaveSelection", [this] { saveSelectionCommand(); });
    // The Modify items only with a selection.
    QObject::connect(menu(QStringLiteral("miModifySelection")), &QMenu::aboutToShow, this, [this] {
        // Worked out afresh each time the submenu opens, so these four items need no update when
        // the selection changes elsewhere.
        const bool active = CurrentProject != nullptr && CurrentProject->isPixelSelectionEnabled();
        for (const char* name :
             {"miGrowSelection", "miShrinkSelection", "miSelectionInsideBorder", "miSelectionOutsideBorder"})
            menuAction(QString::fromLatin1(name))->setEnabled(active);
    });
    // Installs the callback that modifySelectionBorderCommand() calls. Until this has run, the
    // four border commands do nothing.
    FDialogs.modifySelectionBorder = [this](TProject& project, int32_t mode) {
        ShowSelectionBorderDialog(this, project, mode);
    };

    command("miPatternDrawSettings", [this] { patternDrawSettingsCommand(); });
    menuAction(QStringLiteral("miEnablePatternDrawing"))->setCheckable(true);
    command("miEnablePatternDrawing", [this] { enablePatternDrawingCommand(); });
    menuAction(QStringLiteral("miShowPatternBorderGrid"))->setCheckable(true);
    command("miShowPatternBorderGrid", [this] {
        if (TProject* project = CurrentProject) {
            // The project's flag is the one that is flipped, and the check mark is then set from
            // it. That keeps the two in step even if the mark was left over from another project.
            project->gridSettings.showPatternRepeatGrid = !project->gridSettings.showPatternRepeatGrid;
            menuAction(QStringLiteral("miShowPatternBorderGrid"))->setChecked(project->gridSettings.showPatternRepeatGrid);
            PostUiUpdate(TUiUpdateElementsSet{ueCanvasOverlaysChanged});
        }
    });
    command("miStereoDrawSettings", [this] { stereoDrawSettingsCommand(); });
    // These entries only open submenus, so they are enabled without connecting a handler.
    for (const char* submenu : {"miNewLayer", "miModifySelection", "miEnableStereoDrawing", "miEnable3DView"})
        enableCommand(submenu);
    // An action group is exclusive by default, so checking one mode unchecks the others.
    auto* stereoGroup = new QActionGroup(this);
    for (size_t mode = 0; mode < std::size(StereoModeItems); ++mode) {
        QAction* action = menuAction(QString::fromLatin1(StereoModeItems[mode]));
        action->setCheckable(true);
        stereoGroup->addAction(action);
        command(StereoModeItems[mode], [this, mode] {
            TProject* project = CurrentProject;
            if (project == nullptr)
                return;
            // Switching stereo drawing off is allowed at any time, so it skips the pattern check
            // and leaves running tooling alone.
            if (mode == tdmNone) {
                setStereoDrawMode(tdmNone, false, true);
                return;
            }
            // Pattern drawing and stereo drawing exclude each other; enablePatternDrawingCommand()
            // refuses the opposite case.
            if (project->isPatternDrawingEnabled()) {
                ShowErrorMessageOf("STRING_CONST.general.error.disablePatternDrawingBeforeUsingThisFunction");
                // By now Qt has moved the check mark to the clicked item, so it is put back to the
                // mode that is really set.
                showStereoDrawState();
                return;
            }
            TProcessingUtil::cancelAnyTooling(project, false, false, false);
            // With toggling on, choosing the mode that is already set switches stereo drawing off.
            setStereoDrawMode(static_cast<int32_t>(mode), true, true);
        });
    }
    auto* displayGroup = new QActionGroup(this);
    for (size_t mode = 0; mode < std::size(DisplayModeItems); ++mode) {
        QAction* action = menuAction(QString::fromLatin1(DisplayModeItems[mode]));
        action->setCheckable(true);
        displayGroup->addAction(action);
        command(DisplayModeItems[mode], [this, mode] {
            if (CurrentProject != nullptr)
                set3dDisplayMode(static_cast<int32_t>(mode), mode != tddNone, true);
        });
    }
    // These two submenu entries carry a check mark as well, which showStereoDrawState() sets
    // whenever a mode other than none is active.
    menuAction(QStringLiteral("miEnableStereoDrawing"))->setCheckable(true);
    menuAction(QStringLiteral("miEnable3DView"))->setCheckable(true);
}

// --- Selection --------------------------------------------------------------------------------------

void TMainForm::selectAllCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // Has to come before the mask is filled, because it stores the mask as it stands.
    RecordSelection(*project);
    if (!EnableSelectionOrComplain(*project))
        return;
    project->pixelSelection()->map()->fill();
    SelectionReplaced(*project);
}

void TMainForm::selectNoneCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    // Tooling is finished here, where the other selection commands cancel it.
    TProcessingUtil::finishAnyTooling(project, true);
    {
        // The inner block closes the combined step before the refresh is posted. The guard is made
        // even when no mask exists, because finishing the tooling may already have opened a step.
        const TCombinedStepGuard closeStep(*project);
        if (project->isPixelSelectionEnabled() && project->pixelSelection()->map() != nullptr) {
            // Only the smallest area that holds the selected pixels is recorded, not the whole
            // mask. The area has to be read before reset() drops the selection.
            TOperationUtil::savePixelSelectionData(*project, project->pixelSelection()->map()->getMinArea(), false,
                                                   false);
            project->pixelSelection()->reset();
            updateSelectionMenuItems();
            if (TDrawingFramework* framework = DrawingFramework())
                framework->updateViews(vumOverlaysOnly);
        }
    }
    // Posted even when there was no mask to drop, since the tooling was finished in either case.
    PostUiUpdate(SelectionRefresh);
}

void TMainForm::selectNonTransparentCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !EnableSelectionOrComplain(*project))
        return;
    RecordSelection(*project);
    TProjectLayer* layer = project->layerStack()->activeLayer();
    // Fetched and tested again, because RecordSelection() has stopped the tooling since the mask
    // was last checked.
    TBooleanMap* mask = project->pixelSelection()->map();
    if (layer != nullptr && layer->hasFrames() && mask != nullptr) {
        TFramePlanes& planes = *layer->framePlanes();
        const int32_t frame = project->getActiveFrameIndex();
        // Alpha takes precedence over the layer's transparent colour. Without alpha, a transparent
        // colour of -1 means that the layer has none, and the mask then stays as it was.
        if (project->isAlphaEnabled())
            TFramePlanesCompositing(planes).maskTransparentPixels(frame, *mask, 0);
        else if (layer->transparentColor() != -1)
            if (const TFrame* colors = planes.getFrame(fctIndexedColor, frame))
                colors->fillMask(layer->transparentColor(), *mask);
    }
    SelectionReplaced(*project);
}

void TMainForm::selectCurrentColorCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    RecordSelection(*project);
    // An existing selection is left alone, because the colour's pixels are added to it. Enabling
    // is needed only when there is none yet.
    if (!project->isPixelSelectionEnabled() && !EnableSelectionOrComplain(*project))
        return;
    TBooleanMap* mask = project->pixelSelection()->map();
    const TFrame* frame = project->getSelectedFramePlane(project->layerStack()->mainEditPlane());
    if (mask != nullptr && frame != nullptr && SharedGlobalUIValues != nullptr) {
        // The colour's pixels join what is selected already.
        TBooleanMap found;
        // The second map must have the size of the mask for the two to be joined pixel by pixel.
        // If it cannot be allocated, the selection stays unchanged.
        if (found.resize(mask->getWidth(), mask->getHeight(), false)) {
            TPixelSelectionUtil::applyPixelsToSelection(*frame, SharedGlobalUIValues->foregroundDrawingColor(), found);
            // With pixels 1 and 2 selected and the colour found at 2 and 5, the result is 1, 2 and
            // 5.
            mask->logicOr(0, 0, found);
        }
    }
    // Reached when the colour occurs nowhere and nothing was selected before. An empty mask is not
    // kept as an active selection.
    if (mask == nullptr || mask->isEmpty())
        project->enablePixelSelection(false);
    SelectionReplaced(*project);
}

void TMainForm::invertSelectionCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !project->isPixelSelectionEnabled() || project->pixelSelection()->map() == nullptr)
        return;
    TProcessingUtil::cancelAnyTooling(project, true, false, false);
    {
        const TCombinedStepGuard closeStep(*project);
        // The operation is given no copy of the mask, since inverting a second time restores it:
        // 30 selected pixels of 100 become 70, then 30 again. It is only appended here; the
        // inversion itself is done below.
        if (TOperationHistory* history = TOperationHistory::of(*project))
            history->append(std::make_unique<TPixelSelectionInvertOperation>(history, QString()));
    }
    TBooleanMap* mask = project->pixelSelection()->map();
    mask->invert();
    // Inverting a full mask, as after Select All, leaves nothing selected, so the selection is
    // switched off.
    if (mask->isEmpty())
        project->enablePixelSelection(false);
    SelectionReplaced(*project);
}

void TMainForm::modifySelectionBorderCommand(int32_t mode)
{
    TProject* project = CurrentProject;
    if (project != nullptr && project->isPixelSelectionEnabled() && FDialogs.modifySelectionBorder)
        FDialogs.modifySelectionBorder(*project, mode);
}

void TMainForm::saveSelectionCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !project->isPixelSelectionEnabled() || project->pixelSelection()->map() == nullptr)
        return;
    TFileDialogRequest request;
    request.kind = TFileDialogRequest::fdSave;
    request.title = QStringLiteral("Save Selection");
    request.folder = AppPresets.selectionFolder;
    request.filter = SelectionFilter;
    request.defaultSuffix = TSelectionFileAccessor::getFileExtension();
    // The lambda builds the final file name from the answer by replacing the last suffix with that
    // of selection files. A typed "shape.v2.txt" becomes "shape.v2.sel", because
    // completeBaseName() cuts only at the last dot.
    const std::optional<TFileDialogAnswer> chosen =
        AskForFileToSave(this, request, [](const TFileDialogAnswer& answer) {
            const QFileInfo info(answer.fileName);
            return info.path() + u'/' + info.completeBaseName() + u'.' + TSelectionFileAccessor::getFileExtension();
        },
        QString(), {}, AskToReplaceChosenFile);
    if (!chosen)
        return;
    const QString fileName = chosen->fileName;
    TSelectionFileAccessor accessor;
    // Saving is tried only if the accessor took the mask, and either failure leaves its message in
    // lastError().
    if (!accessor.setSelection(*project->pixelSelection()->map()) || !accessor.saveToFile(fileName))
        ShowErrorMessage(accessor.lastError());
    // The folder is remembered whether or not the write succeeded; only leaving the dialog without
    // a choice keeps the old one.
    AppPresets.selectionFolder = QFileInfo(fileName).path();
}

void TMainForm::loadSelectionCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr)
        return;
    TProcessingUtil::cancelAnyTooling(project, false, false, false);
    TFileDialogRequest request;
    request.title = QStringLiteral("Open Selection");
    request.folder = AppPresets.selectionFolder;
    request.filter = SelectionFilter;
    const std::optional<QString> chosen = ExecuteFileDialog(this, request);
    if (!chosen)
        return;
    AppPresets.selectionFolder = QFileInfo(*chosen).path();
    TSelectionFileAccessor accessor;
    // The file is read completely before the project's mask is touched, so a file that cannot be
    // read leaves the selection as it was.
    if (!accessor.loadFromFile(*chosen) || accessor.selection() == nullptr) {
        ShowErrorMessage(accessor.lastError());
        return;
    }
    // The old selection is recorded, so Undo brings it back.
    RecordSelection(*project);
    if (!EnableSelectionOrComplain(*project))
        return;
    // Cleared first so that nothing of the old selection remains where the loaded mask does not
    // reach, for example when a 64 by 64 mask is put into a 100 by 100 project.
    project->pixelSelection()->clear();
    project->pixelSelection()->map()->setValues(0, 0, *accessor.selection());
    project->backupPixelSelection();
    if (TStencil* stencil = project->stencil())
        stencil->clear();
    // The same refresh as for other replaced selections, with the quick signs added.
    PostUiUpdate(TUiUpdateElementsSet{ueCanvasOverlaysChanged, ueQuickSigns, uePixelSelectionChanged,
                                      ueEnablePixelSelectionDisplay});
}

void TMainForm::updateSelectionMenuItems()
{
    const TProject* project = CurrentProject;
    // While the project's menu entries are locked, their states belong to whoever locked them and
    // are not overwritten here.
    if (project == nullptr || projectSpecificMenuEntriesLocked())
        return;
    const bool active = project->isPixelSelectionEnabled();
    for (const char* name : {"miInvertSelection", "miShowMaskSelection", "miCropToSelection", "miSaveSelection"})
        menuAction(QString::fromLatin1(name))->setEnabled(active);
    const bool floating = project->floatingSelection() != nullptr && project->floatingSelection()->isActive();
    // A floating selection can be dropped even without an enabled mask, so either one is enough
    // for this item.
    menuAction(QStringLiteral("miSelectNone"))->setEnabled(active || floating);
    menuAction(QStringLiteral("miShowMaskSelection"))->setChecked(AppPresets.showMaskSelection);
}

// --- Processing -------------------------------------------------------------------------------------

void TMainForm::patternDrawSettingsCommand()
{
    TProject* project = CurrentProject;
    if (project == nullptr || !FDialogs.patternDrawSettings)
        return;
    if (project->isTileMappingEnabled()) {
        ShowErrorMessageOf("STRING_CONST.general.error.thisFunctionCantBeUsedWithTileMapping");
        return;
    }
    // A false answer from the dialog leaves the project, the views and the menu untouched.
    if (!FDialogs.patternDrawSettings(*project))
        return;
    project->enablePatternDrawing(true);
    project->backupActiveFrameData();
    project->setUnsavedChanges(true);
    for (TDrawingAreaFrame* view : {previewView(), workView()})
        if (view != nullptr)
            view->centerDrawingArea();
    // Read back from the project, so the mark shows the state that really holds after the call
    // above.
    menuAction(QStringLiteral("miEnablePatternDrawing"))->setChecked(project->isPatternDrawingEnabled());
    PostUiUpdate(FrameChangeRefresh);
}

void TMainForm::enablePatternDrawingCommand()
{
    TProject* project = CurrentProject;
    QAction* item = menuAction(QStringLiteral("miEnablePatternDrawing"));
    if (project == nullptr)
        return;
    // The wanted state comes from the project, not from the item, whose check mark Qt has already
    // flipped.
    const bool enable = !project->isPatternDrawingEnabled();
    // Tile mapping blocks the command in both directions, while stereo drawing blocks only
    // switching the pattern on.
    if (project->isTileMappingEnabled())
        ShowErrorMessageOf("STRING_CONST.general.error.thisFunctionCantBeUsedWithTileMapping");
    else if (enable && project->isStereoDrawingEnabled())
        ShowErrorMessageOf("STRING_CONST.general.error.disableStereoDrawingBeforeUsingThisFunction");
    else {
        TProcessingUtil::cancelAnyTooling(project, false, false, false);
        if (auto step = TPatternDrawingEnableOperation::execute(*project, enable)) {
            // The reference is taken before the pointer is moved into the history. The operation
            // object itself does not move, so its events can still be applied afterwards, and
            // without a history the local pointer keeps it alive.
            TProcessedOperation& applied = *step;
            if (TOperationHistory* history = TOperationHistory::of(*project))
                history->append(std::move(step));
            if (TAppEventQueue* queue = AppEventQueue())
                applied.applyEvents(*queue, false);
        }
    }
    // Runs after a refusal too, where it takes back the check mark that the click has changed.
    item->setChecked(project->isPatternDrawingEnabled());
}

void TMainForm::stereoDrawSettingsCommand()
{
    TProject* project = CurrentProject;
    if (project != nullptr && FDialogs.stereoDrawSettings && FDialogs.stereoDrawSettings(*project))
        SendStereoSettingsChanged();
}

void TMainForm::setStereoDrawMode(int32_t mode, bool toggle, bool updateViews)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    const auto wanted = static_cast<TStereoDrawMode>(mode);
    // With toggling on, a wanted mode equal to the current one gives none: 2 on top of 2 switches
    // off, while 2 on top of 1 changes to 2. Without toggling the wanted mode is simply set, so
    // repeating a call changes nothing.
    settings.mode = toggle && wanted != tdmNone && settings.mode == wanted ? tdmNone : wanted;
    showStereoDrawState();
    if (updateViews)
        SendStereoSettingsChanged();
}

void TMainForm::set3dDisplayMode(int32_t mode, bool toggle, bool updateViews)
{
    TProject* project = CurrentProject;
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    const auto wanted = static_cast<TStereoDraw3dDisplayMode>(mode);
    // Follows the same toggle rule as setStereoDrawMode(), but none is the last item of its table,
    // not the first.
    settings.displayMode = toggle && wanted != tddNone && settings.displayMode == wanted ? tddNone : wanted;
    // The preview window is told only about the 3-D monitor mode; the anaglyph view counts as off
    // for these actions.
    if (FPreviewWindow != nullptr)
        FPreviewWindow->toggle3dDisplayActions(settings.displayMode == tdd3dDisplay);
    showStereoDrawState();
    if (updateViews)
        SendStereoSettingsChanged();
}

// Brings the check marks in line with the project's settings. setChecked() emits no triggered
// signal, so the mode handlers that end up here are not started again.
void TMainForm::showStereoDrawState()
{
    const TProject* project = CurrentProject;
    if (project == nullptr || project->stereoDrawProcessor() == nullptr)
        return;
    const TStereoDrawSettings& settings = project->stereoDrawProcessor()->settings();
    menuAction(QStringLiteral("miEnableStereoDrawing"))->setChecked(settings.mode != tdmNone);
    // The mode is used directly as an index, so it must lie within the table. The action group
    // removes the mark from the mode shown before.
    menuAction(QString::fromLatin1(StereoModeItems[settings.mode]))->setChecked(true);
    menuAction(QStringLiteral("miEnable3DView"))->setChecked(settings.displayMode != tddNone);
    menuAction(QString::fromLatin1(DisplayModeItems[settings.displayMode]))->setChecked(true);
}
