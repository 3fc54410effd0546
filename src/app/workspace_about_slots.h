#pragma once

class TMainForm;
struct TMainFormDialogSlots;

// The workspace dialogs ("Save Workspace as...", "Manage Workspaces...") and
// the about box.
void InstallWorkspaceAndAboutSlots(TMainForm& form, TMainFormDialogSlots& dialogs);
