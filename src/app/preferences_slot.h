#pragma once

// "File > Preferences..." in the main window's slots.

struct TMainFormDialogSlots;
class TMainForm;

void InstallPreferencesSlot(TMainForm& form, TMainFormDialogSlots& dialogs);
