/*
 * Connects the main window's project, palette and save slots to modal dialogs. Each slot builds
 * its dialog on the stack with the main window as owner, passes the input in through members or
 * the constructor, and turns the outcome into a plain result: false, null or an empty optional
 * when the user did not confirm. The settings dialogs edit copies, which are written back only on
 * OK.
 */
#include "app/project_dialog_slots.h"

#include <QDialog>
#include <QString>

#include <optional>

#include "core/message_dialog_types.h"
#include "model/image/frame.h"
#include "model/project/project.h"
#include "model/project/project_settings.h"
#include "ui/dialogs/dlg_color_constraint_settings.h"
#include "ui/dialogs/dlg_create_color_palette.h"
#include "ui/dialogs/dlg_create_project.h"
#include "ui/dialogs/dlg_palette_management.h"
#include "ui/dialogs/dlg_save_all_options.h"
#include "ui/dialogs/project_settings_page.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

namespace {

// The settings of the project on a copy; true, with the project's settings
// replaced, on OK.
bool EditProjectSettings(QWidget* owner, TProject& project)
{
    TDlgProjectSettings dialog(owner);
    dialog.projectSettings().assign(*project.projectSettings(), false);
    // A project without an indexed-colour plane in frame 1 gives null here, and the dialog then
    // keeps the colour table it was created with.
    if (const TFrame* frame = project.getFramePlane(1, fctIndexedColor))
        dialog.projectRGBTable = *frame->getRgbTablePtr();
    dialog.projectUsesAlphaTransparency = project.isAlphaEnabled();
    dialog.defaultSettingsMode = false;
    if (dialog.exec() != mrOk)
        return false;
    project.projectSettings()->assign(dialog.projectSettings(), true);
    return true;
}

// The caller's settings stay untouched unless OK is pressed; the palette only supplies colours to
// the dialog and is not written back.
bool EditColorConstraints(QWidget* owner, TColorConstraintSettings& settings, const TRGBTable8& palette)
{
    TDlgColorConstraintSettings dialog(owner);
    dialog.settings.assign(settings);
    dialog.rgbTable = palette;
    if (dialog.exec() != mrOk)
        return false;
    settings.assign(dialog.settings);
    return true;
}

bool GenerateColorPalette(QWidget* owner, TProject& project)
{
    TDlgCreateColorPalette dialog(project, owner);
    return dialog.exec() == mrOk;
}

// An OK without a selected file counts as a cancel, so a returned name is never empty.
std::optional<QString> ChoosePaletteFile(QWidget* owner)
{
    TDlgPaletteManagement dialog(owner);
    if (dialog.exec() != mrOk || dialog.selectedPaletteFile.isEmpty())
        return std::nullopt;
    return dialog.selectedPaletteFile;
}

// The project pointer is read while the dialog still exists; null tells the caller that nothing
// was created.
TProject* CreateProject(QWidget* owner)
{
    TDlgCreateProject dialog(owner);
    return dialog.exec() == mrOk ? dialog.project : nullptr;
}

// The empty optional means that the user cancelled, which differs from spNoProjects, a confirmed
// choice.
std::optional<TSaveProjectOption> AskSaveAllOptions(QWidget* owner)
{
    TDlgSaveAllOptions dialog(owner);
    if (dialog.exec() != mrOk)
        return std::nullopt;
    switch (dialog.saveProjectOption) {
    case TDlgSaveAllOptions::CreateProjectIfNeeded:
        return spCreateProjectIfNeeded;
    case TDlgSaveAllOptions::NoProjects:
        return spNoProjects;
    // Covers the remaining choice, so a value added to the dialog's enum later would also end up
    // as spCreateProject until it gets its own case.
    default:
        return spCreateProject;
    }
}

} // namespace

// The slots capture the main window by reference and are therefore valid only as long as it lives.
// Only the members assigned here change; the other slots in the structure keep their contents.
void InstallProjectDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    dialogs.createProject = [&form] { return CreateProject(&form); };
    dialogs.saveAllOptions = [&form] { return AskSaveAllOptions(&form); };
    dialogs.projectSettings = [&form](TProject& project) { return EditProjectSettings(&form, project); };
    dialogs.colorConstraintSettings = [&form](TColorConstraintSettings& settings, const TRGBTable8& palette) {
        return EditColorConstraints(&form, settings, palette);
    };
    dialogs.generateColorPalette = [&form](TProject& project) { return GenerateColorPalette(&form, project); };
    dialogs.paletteLibrary = [&form](TProject&) { return ChoosePaletteFile(&form); };
}
