#pragma once

class TMainForm;
struct TMainFormDialogSlots;

// The frame, speed, image-series, stereo and export-settings dialogs.
void InstallFrameDialogSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
