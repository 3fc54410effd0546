#pragma once

// The canvas dialogs in the main window's slots: the canvas resize, the
// pattern-drawing settings and the number entry of the playback range.

struct TMainFormDialogSlots;
class TMainForm;

void InstallCanvasDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
