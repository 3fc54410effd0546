/*
 * Fills the main window's slots for the workspace dialogs and the about box with lambdas that hold
 * the window by reference, so it must outlive the slots.
 */
#include "app/workspace_about_slots.h"

#include "ui/common/screen_fitting.h"
#include "ui/common/window_layout_manager.h"
#include "ui/dialogs/dlg_about_box.h"
#include "ui/dialogs/dlg_window_layouts.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"
#include "ui/mainwindow/workspace_controller.h"

void InstallWorkspaceAndAboutSlots(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    // Saving needs both the layout manager and the workspace controller; if either is missing it
    // reports false without showing a dialog. The window positions are collected at the moment of
    // the call.
    dialogs.saveWorkspaceAs = [&form](TProject* project) {
        const TWindowLayoutManager* manager = WindowLayoutManager();
        if (manager == nullptr || form.workspaces() == nullptr)
            return false;
        return TDlgAddWindowLayout::process(form.workspaces()->collectWindowPositions(),
                                            manager->selectedLayoutName(), project, &form);
    };
    dialogs.manageWorkspaces = [&form](TProject* project) { return TDlgWindowLayoutSettings::start(project, &form); };
    dialogs.aboutBox = [&form] {
        TDlgAboutBox box(&form, QString(), TDlgAboutBox::PrimaryScreenHeight(), AvailableScreenArea(form).size());
        box.exec();
    };
}
