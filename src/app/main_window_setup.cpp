/*
 * Assembles the main window step by step: the dialogs and the layers window are installed before
 * it is shown, and the busy panel is connected afterwards.
 */
#include "app/main_window_setup.h"

#include "app/dialog_slots.h"
#include "app/layers_window_setup.h"
#include "app/progress_display.h"
#include "app/qt_ui_services.h"
#include "app/update_check_setup.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_factory.h"

std::unique_ptr<TMainForm> CreateMainWindow(const QStringList& arguments)
{
    std::unique_ptr<TMainForm> form = CreateMainForm(arguments);
    InstallDialogSlots(*form);
    InstallLayersWindow(*form);
    ShowUpdateStateOnHomeScreen(*form);
    ShowMainForm(*form);
    // Other services, or none, give a null pointer here, and the busy panel then stays
    // unconnected.
    if (auto* services = dynamic_cast<TQtUiServices*>(InstalledUiServices()))
        FollowProgressDisplay(*form, services->progressDisplay());
    return form;
}

// Both callbacks keep references, so neither object may be used through them after the other is
// freed.
void FollowProgressDisplay(TMainForm& form, TProgressDisplay& display)
{
    display.onBusyChanged = [&form](bool busy) { form.showBusyPanel(busy); };
    form.setBusyQuery([&display] { return display.isBusy(); });
}
