#pragma once

class TDlgTilePalette;
class TMainForm;
struct TMainFormDialogSlots;

// Makes the tile set window right after the main window (which owns it): it
// joins the tool windows, hands its keys to the main window's shortcut
// dispatcher while active, and fills the tile-mapping slots.
TDlgTilePalette* InstallTileSetWindow(TMainForm& form, TMainFormDialogSlots& dialogs);

// The program's tile set window; null before start-up made it and after it is gone.
TDlgTilePalette* TileSetWindow();
