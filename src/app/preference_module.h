#pragma once

#include <functional>

// Start and stop of the preference module's globals. The paint-mode settings
// and the halftone pattern manager belong to later subsystems, which hand in
// how to create and free them; their slots in the order stay fixed here.
struct TPreferenceModuleHooks
{
    std::function<void()> createPaintModeSettings;
    std::function<void()> freePaintModeSettings;
    std::function<void()> createHalftonePatternManager;
    std::function<void()> freeHalftonePatternManager;
};
void SetPreferenceModuleHooks(TPreferenceModuleHooks hooks);

// Creates the recent-files list, the default palette, the shared drawing
// state, the paint-mode settings and the halftone pattern manager, in this
// order, then loads all preferences.
void InitializePreferenceModule();
// Frees them again (after the full save); each global is null before it is freed.
void TearDownPreferenceModule();
