#pragma once

class TDlgFloatingPalette;
class TMainForm;
struct TMainFormDialogSlots;

// Makes the palette window right after the main window (which owns it):
// it takes the View menu's show item, hands its keys to the main window's
// shortcut dispatcher while active, and fills the area-switch slot.
TDlgFloatingPalette* InstallFloatingPalette(TMainForm& form, TMainFormDialogSlots& dialogs);

// The program's palette window; null before start-up made it and after it is gone.
TDlgFloatingPalette* FloatingPalette();
