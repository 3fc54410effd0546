#include "app/preference_module.h"

#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/shared_drawing_state.h"
#include "model/color/default_palette.h"
#include "tools/framework/paint_mode_settings.h"

void InitializePreferenceModule()
{
    RecentFiles = new QStringList;
    CreateDefaultPalette();
    SharedGlobalUIValues = new TSharedGlobalUIValues;
    InstallPaintModeSettings();
    // No halftone pattern manager yet: the load leaves the patterns out.
    SetPreferenceDefaults(nullptr);
    LoadPreferences(nullptr);
}

void TearDownPreferenceModule()
{
    TearDownPaintModeSettings();
    TSharedGlobalUIValues* values = SharedGlobalUIValues;
    SharedGlobalUIValues = nullptr;
    delete values;
    QStringList* recentFiles = RecentFiles;
    RecentFiles = nullptr;
    delete recentFiles;
}
