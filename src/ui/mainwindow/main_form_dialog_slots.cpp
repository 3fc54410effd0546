// The menu items and buttons that open dialogs of other windows follow their
// slots: an empty slot keeps its item disabled. "Save all modified" saves
// projects that have a project file without its dialog and is not listed.

#include <QAction>
#include <QWidget>

#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_menu_table.h"
#include "ui/mainwindow/upper_control_panel.h"
#include "ui/mainwindow/workspace_controller.h"
#include "ui/panels/toolbox.h"

namespace {

// Keeps menu items, popup actions and buttons enabled only while the dialog slot behind them is
// filled. A table pairs each object name with a test on the slots; setDialogSlots stores a new set
// of slots, and applyDialogSlotStates then walks the table, finds each object by name and sets its
// state. Names the main menu does not know are searched in the workspace popup, the toolbox and
// the upper panel. States that depend on the project are applied after this pass, so that they
// have the last word.
struct TSlotItem
{
    // Has to match the object name exactly, since the lookup happens at run time. A name that
    // matches nothing is passed over without a message.
    const char* objectName;
    // A plain function pointer, so the table's lambdas cannot capture anything. They are handed
    // the slots on each call and so see the set that is current at that time.
    bool (*filled)(const TMainFormDialogSlots&);
};

// Several rows may test the same slot: an empty frameRange disables miClearFrameRanges,
// miDeleteFrames, miRevertFrames, miCountColorsUsed and shortCutClearRequester together. A new
// item that depends on a dialog needs its own row here, or its state will not follow the slot.
const TSlotItem SlotItems[] = {
    {"miCreateProject", [](const TMainFormDialogSlots& s) { return bool(s.createProject); }},
    {"miCreateProjectFromImages", [](const TMainFormDialogSlots& s) { return bool(s.loadSingleImages); }},
    {"miProjectSettings", [](const TMainFormDialogSlots& s) { return bool(s.projectSettings); }},
    {"miPrint", [](const TMainFormDialogSlots& s) { return bool(s.print); }},
    {"miPreferences", [](const TMainFormDialogSlots& s) { return bool(s.preferences); }},
    {"miSaveWindowLayoutAs", [](const TMainFormDialogSlots& s) { return bool(s.saveWorkspaceAs); }},
    {"miSaveWorkspaceAsPM", [](const TMainFormDialogSlots& s) { return bool(s.saveWorkspaceAs); }},
    {"miWindowLayoutSettings", [](const TMainFormDialogSlots& s) { return bool(s.manageWorkspaces); }},
    {"miManageWorkspacesPM", [](const TMainFormDialogSlots& s) { return bool(s.manageWorkspaces); }},
    {"miEditGradients", [](const TMainFormDialogSlots& s) { return bool(s.editGradients); }},
    {"miClearFrameRanges", [](const TMainFormDialogSlots& s) { return bool(s.frameRange); }},
    {"miDeleteFrames", [](const TMainFormDialogSlots& s) { return bool(s.frameRange); }},
    {"miRevertFrames", [](const TMainFormDialogSlots& s) { return bool(s.frameRange); }},
    {"miResizeFrame", [](const TMainFormDialogSlots& s) { return bool(s.resizeCanvas); }},
    {"miEnableSpareFrame", [](const TMainFormDialogSlots& s) { return bool(s.copyFrameToSpareFrame); }},
    {"miFrameSwapSpareFrame", [](const TMainFormDialogSlots& s) { return bool(s.swapWithSpareFrame); }},
    {"miEditLayerProperties", [](const TMainFormDialogSlots& s) { return bool(s.editLayerProperties); }},
    {"miAlphaLayerEnabled", [](const TMainFormDialogSlots& s) { return bool(s.toggleAlphaPlane); }},
    {"miModifySelection", [](const TMainFormDialogSlots& s) { return bool(s.modifySelectionBorder); }},
    {"miPatternDrawSettings", [](const TMainFormDialogSlots& s) { return bool(s.patternDrawSettings); }},
    {"miStereoDrawSettings", [](const TMainFormDialogSlots& s) { return bool(s.stereoDrawSettings); }},
    {"miNumberOfFrames", [](const TMainFormDialogSlots& s) { return bool(s.frameCount); }},
    {"miInsertFrames", [](const TMainFormDialogSlots& s) { return bool(s.insertFrames); }},
    {"miCreate3dAnimation", [](const TMainFormDialogSlots& s) { return bool(s.create3dAnimation); }},
    {"miCreateSpriteSheet", [](const TMainFormDialogSlots& s) { return bool(s.createSpriteSheet); }},
    {"miAnimBrushSettings", [](const TMainFormDialogSlots& s) { return bool(s.animBrushSettings); }},
    {"miChangeBrushTransparentColor", [](const TMainFormDialogSlots& s) { return bool(s.brushTransparentColor); }},
    {"miCountColorsUsed", [](const TMainFormDialogSlots& s) { return bool(s.frameRange); }},
    {"miReplaceSwapColors", [](const TMainFormDialogSlots& s) { return bool(s.replaceSwapColors); }},
    {"miChangeColorChannelBits", [](const TMainFormDialogSlots& s) { return bool(s.changeColorChannelBits); }},
    {"miGenerateColorPalette", [](const TMainFormDialogSlots& s) { return bool(s.generateColorPalette); }},
    {"miColorConstraintSettings", [](const TMainFormDialogSlots& s) { return bool(s.colorConstraintSettings); }},
    {"miLoadColorPaletteFromPaletteFile", [](const TMainFormDialogSlots& s) { return bool(s.paletteLibrary); }},
    {"miSaveAnimationAsSingleImages", [](const TMainFormDialogSlots& s) { return bool(s.saveAsSingleImages); }},
    {"miLoadAnimationAsSingleImages", [](const TMainFormDialogSlots& s) { return bool(s.loadSingleImages); }},
    {"miImportColorsfromBrush", [](const TMainFormDialogSlots& s) { return bool(s.importColors); }},
    {"miRemapFrameRangeColors", [](const TMainFormDialogSlots& s) { return bool(s.remapColors); }},
    {"miRemapFramesToGradient", [](const TMainFormDialogSlots& s) { return bool(s.remapColors); }},
    {"miResampleFrameColors", [](const TMainFormDialogSlots& s) { return bool(s.remapColors); }},
    {"miReduceColors", [](const TMainFormDialogSlots& s) { return bool(s.reduceColors); }},
    {"miRemoveDuplicateColorsByBlacken", [](const TMainFormDialogSlots& s) { return bool(s.removeColors); }},
    {"miRemoveDuplicateColorsByCompacting", [](const TMainFormDialogSlots& s) { return bool(s.removeColors); }},
    {"miRemoveUnusedColorsByBlacken", [](const TMainFormDialogSlots& s) { return bool(s.removeColors); }},
    {"miRemoveUnusedColorsByCompact", [](const TMainFormDialogSlots& s) { return bool(s.removeColors); }},
    {"shortCutToggleSelectEditColorArea",
     [](const TMainFormDialogSlots& s) { return bool(s.toggleColorSelectEditArea); }},
    {"miShowTilePaletteWindow", [](const TMainFormDialogSlots& s) { return bool(s.showTileSet); }},
    {"miTurnProjectIntoTileMaps", [](const TMainFormDialogSlots& s) { return bool(s.tileMappingSettings); }},
    {"miTileMapingSettings", [](const TMainFormDialogSlots& s) { return bool(s.tileMappingSettings); }},
    {"miConnectedTileMapProjects", [](const TMainFormDialogSlots& s) { return bool(s.connectedTileMapProjects); }},
    {"miImportTiles", [](const TMainFormDialogSlots& s) { return bool(s.importTiles); }},
    {"miExportTiles", [](const TMainFormDialogSlots& s) { return bool(s.exportTiles); }},
    {"miTileMapDataExport", [](const TMainFormDialogSlots& s) { return bool(s.exportTileMappingData); }},
    {"shortCutAnimationSpeedSetting", [](const TMainFormDialogSlots& s) { return bool(s.animationSpeed); }},
    {"shortCutLightTableSettings", [](const TMainFormDialogSlots& s) { return bool(s.lightTableSettings); }},
    {"shortCutOpenLayerEffectsSettings", [](const TMainFormDialogSlots& s) { return bool(s.layerEffects); }},
    {"shortCutClearRequester", [](const TMainFormDialogSlots& s) { return bool(s.frameRange); }},
    {"shortCutTextBrushTool", [](const TMainFormDialogSlots& s) { return bool(s.textBrush); }},
    {"miAboutProgram", [](const TMainFormDialogSlots& s) { return bool(s.aboutBox); }},
    // Buttons.
    {"btnTextBrush", [](const TMainFormDialogSlots& s) { return bool(s.textBrush); }},
    {"btnSelectGradient", [](const TMainFormDialogSlots& s) { return bool(s.selectGradient); }},
};

} // namespace

// Replaces the whole set instead of merging: a slot left empty in the argument becomes empty in
// the form, and its items are disabled.
void TMainForm::setDialogSlots(TMainFormDialogSlots dialogSlots)
{
    FDialogs = std::move(dialogSlots);
    // A locked menu takes the new states as those its unlock gives back.
    applyDialogSlotStates();
    // This and the relock below must follow the slot pass, which looks at the slots alone and
    // would overwrite any state set earlier on the same items.
    updateTileMappingState();
    relockProjectSpecificMenuEntries();
}

// Returns a QObject because the match may be an action of the workspace popup or a widget of a
// panel; the caller casts to find out which. The popup is asked first, and the first match wins.
QObject* TMainForm::slotItemOutsideMenu(const QString& name) const
{
    // Only these hold such items: the searches stay out of the rest of the window.
    if (FWorkspaces != nullptr)
        if (QAction* action = FWorkspaces->popupAction(name))
            return action;
    // The casts give both pointers one type, which the list needs. A holder that is null is
    // skipped, and findChild also looks through nested children.
    for (QObject* holder : {static_cast<QObject*>(FToolbox), static_cast<QObject*>(FUpperPanel)})
        if (holder != nullptr)
            if (auto* widget = holder->findChild<QWidget*>(name))
                return widget;
    // Null is an ordinary result; the caller then leaves that row without effect.
    return nullptr;
}

// Sets states in both directions, so it can be run again whenever the slots change: a filled slot
// enables its item and an emptied one disables it.
void TMainForm::applyDialogSlotStates()
{
    for (const TSlotItem& item : SlotItems) {
        const QString name = QString::fromLatin1(item.objectName);
        const bool filled = item.filled(FDialogs);
        QAction* action = menuAction(name);
        // The search outside runs only if the main menu lacks the name, so a menu action takes
        // precedence over a panel object with the same name.
        QObject* outside = action == nullptr ? slotItemOutsideMenu(name) : nullptr;
        // qobject_cast yields null for a null pointer or a widget, so after this line `action` is
        // set only for real actions, and popup actions are handled just like menu ones.
        if (action == nullptr)
            action = qobject_cast<QAction*>(outside);
        if (action != nullptr) {
            // Written even while the menu is locked, so the property reflects the slot and not the
            // momentary enabled state.
            action->setProperty(HasCommandProperty, filled);
            // A true result means the state was kept for the unlock, so the action must not be
            // touched now; enabling it here would break through the lock.
            if (!keepStateForUnlock(action, filled))
                action->setEnabled(filled);
        } else if (auto* button = qobject_cast<QWidget*>(outside)) {
            // Buttons take the state directly: they get neither the property nor a state kept for
            // an unlock.
            button->setEnabled(filled);
        }
    }
}
