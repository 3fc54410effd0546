#pragma once

// The replace pixels dialog and the print dialog in the main window's slots.

struct TMainFormDialogSlots;
class TMainForm;

void InstallPixelAndPrintDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
