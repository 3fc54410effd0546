#pragma once

// The project-creation dialogs in the main window's slots: the new-project
// dialog, project settings, the palette library, the palette generator,
// the colour constraints and the save-all options.

struct TMainFormDialogSlots;
class TMainForm;

void InstallProjectDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
