#pragma once

// Start and stop of the preference module's globals.

// Creates the recent-files list, the default palette and the shared drawing
// state, in this order, then sets the start-up defaults and loads all
// preferences. The paint-mode settings and the halftone pattern manager take
// their places between the shared state and the load once they are built.
void InitializePreferenceModule();
// Frees them again (after the full save); each global is null before it is freed.
void TearDownPreferenceModule();
