#pragma once

// Start and stop of the preference module's globals.

// Creates the recent-files list, the default palette, the shared drawing
// state, the paint-mode settings and the halftone pattern manager, in this
// order, then sets the start-up defaults and loads all preferences (the
// manager reads the stored pattern folder and resolves the paint-mode pattern).
void InitializePreferenceModule();
// Erases the stored settings and loads the defaults, patterns included.
void ResetPreferenceModuleSettings();
// Frees them again (after the full save); each global is null before it is
// freed. The pattern scales are written to their folder first.
void TearDownPreferenceModule();
