#include "app/preferences_slot.h"

#include "ui/dialogs/dlg_preferences.h"
#include "ui/mainwindow/main_form.h"
#include "ui/mainwindow/main_form_dialogs.h"

void InstallPreferencesSlot(TMainForm& form, TMainFormDialogSlots& dialogs)
{
    // The main window renews the pen back-end and refreshes itself afterwards.
    dialogs.preferences = [&form] {
        TDlgPreferences dialog(&form);
        dialog.exec();
    };
}
