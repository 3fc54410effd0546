#include "app/preference_module.h"

#include "model/color/default_palette.h"
#include "core/preferences.h"
#include "core/recent_files.h"
#include "core/shared_drawing_state.h"

namespace {

TPreferenceModuleHooks& Hooks()
{
    static TPreferenceModuleHooks hooks;
    return hooks;
}

void Run(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

void SetPreferenceModuleHooks(TPreferenceModuleHooks hooks)
{
    Hooks() = std::move(hooks);
}

void InitializePreferenceModule()
{
    RecentFiles = new QStringList;
    SetRecentFilesList(RecentFiles);
    CreateDefaultPalette();
    SharedGlobalUIValues = new TSharedGlobalUIValues;
    Run(Hooks().createPaintModeSettings);
    Run(Hooks().createHalftonePatternManager);
    SetPreferenceDefaults();
}

void TearDownPreferenceModule()
{
    TSharedGlobalUIValues* values = SharedGlobalUIValues;
    SharedGlobalUIValues = nullptr;
    delete values;
    Run(Hooks().freePaintModeSettings);
    Run(Hooks().freeHalftonePatternManager);
    QStringList* recentFiles = RecentFiles;
    RecentFiles = nullptr;
    SetRecentFilesList(nullptr);
    delete recentFiles;
}
