#pragma once

class TDlgLayers;
class TMainForm;

// Makes the layers window (a tool window of the main window, after it) and
// fills the layer dialogs' slots: "Edit Properties..." and the light table.
TDlgLayers* InstallLayersWindow(TMainForm& form);
