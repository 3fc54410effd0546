#pragma once

class TDlgBrushContainer;
class TMainForm;

// Makes the brush container window right after the main window (which owns
// it): it takes the View menu's show item and hands its six keys to the main
// window's shortcut dispatcher while active.
TDlgBrushContainer* InstallBrushContainerWindow(TMainForm& form);
