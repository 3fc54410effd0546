#pragma once

class TMainForm;
struct TMainFormDialogSlots;

// Fills the brush dialogs' slots: the animated-brush settings, the text
// brush and the 3-D brush animation.
void InstallBrushDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
