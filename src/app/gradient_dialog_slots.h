#pragma once

// The gradient manager and the gradient picker in the main window's slots.

struct TMainFormDialogSlots;
class TMainForm;

void InstallGradientDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
