/*
 * Creates the global objects behind the preferences at start-up and frees them at the end, with
 * the pattern manager made after the paint-mode settings and freed before them.
 */
#include "app/preference_module.h"

#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/shared_drawing_state.h"
#include "model/color/default_palette.h"
#include "model/imaging/halftone_pattern_manager.h"
#include "tools/framework/paint_mode_settings.h"

void InitializePreferenceModule()
{
    RecentFiles = new QStringList;
    CreateDefaultPalette();
    SharedGlobalUIValues = new TSharedGlobalUIValues;
    InstallPaintModeSettings();
    auto* patterns = new THalftonePatternManager;
    // The manager is given the address of a pattern inside the paint-mode settings, so these must
    // exist first and outlive it.
    patterns->setPaintModePattern(&PaintModeSettings()->halftonePattern());
    SetHalftonePatternManager(patterns);
    // Loads every preference once: a second load would read back what the
    // first one cleared (a rearrangement asked for by the last run).
    SetPreferenceDefaults(patterns);
}

void ResetPreferenceModuleSettings()
{
    // Uses the manager installed at start-up, so it belongs between initialization and teardown.
    ResetAllSettings(HalftonePatternManager());
}

void TearDownPreferenceModule()
{
    THalftonePatternManager* patterns = HalftonePatternManager();
    if (patterns)
        patterns->saveSettings();
    // Clearing the global first keeps code that runs during the deletion from reaching a
    // half-destroyed manager.
    SetHalftonePatternManager(nullptr);
    delete patterns;
    TearDownPaintModeSettings();
    TSharedGlobalUIValues* values = SharedGlobalUIValues;
    SharedGlobalUIValues = nullptr;
    delete values;
    QStringList* recentFiles = RecentFiles;
    RecentFiles = nullptr;
    delete recentFiles;
}
