#pragma once

class TMainForm;
struct TMainFormDialogSlots;

// "Import Colors from Brush..." and the tile import's "Import new Colors"
// both place foreign colours through the colour import dialog.
void InstallColorImportSlot(TMainForm& form, TMainFormDialogSlots& dialogs);
