#pragma once

class TDlgToolOptions;
class TMainForm;

// Makes the tool options window (a tool window of the main window, after
// it): the View menu's show item enables itself, and "Place" on the
// symmetry tab calls in the symmetry-centre tool.
TDlgToolOptions* InstallToolOptionsWindow(TMainForm& form);
