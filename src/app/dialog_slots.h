#pragma once

class TMainForm;

// Fills the main window's dialog slots with the dialogs the program has,
// keeping those the window filled itself. The one place that sets them.
void InstallDialogSlots(TMainForm& form);
