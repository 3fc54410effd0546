#include "core/plugin_settings.h"

#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/message_timer.h"

TPluginSettings PluginSettings;

void LoadPluginSettings(TPluginSettings& settings, const QString& iniFileName)
{
    settings.pplugincount = 0;
    for (TPluginEntry& entry : settings.pplugins)
        entry.pname.clear();

    const TMemIniFile ini(iniFileName, std::nullopt, false, TMemIniFile::ownFileRules());
    const QString section = QStringLiteral("plugins");
    // Most installations have no external tools: no need to look for 1024 of them.
    if (!ini.SectionExists(section))
        return;
    for (int32_t n = 1; n <= TPluginSettings::MaxPlugins; ++n) {
        const QString prefix = QStringLiteral("plugin%1_").arg(n);
        TPluginEntry& entry = settings.pplugins[static_cast<size_t>(settings.pplugincount)];
        entry.pname = ini.ReadString(section, prefix + QStringLiteral("name"), QString());
        entry.pshortcut = ini.ReadString(section, prefix + QStringLiteral("shortcut"), QString());
        entry.pexe = ini.ReadString(section, prefix + QStringLiteral("exe"), QString());
        // Incomplete entries are overwritten by the next one, so the list stays packed.
        if (!entry.pname.isEmpty() && !entry.pexe.isEmpty())
            ++settings.pplugincount;
    }
    // The slot after the last tool may hold a skipped entry's texts.
    if (settings.pplugincount < TPluginSettings::MaxPlugins)
        settings.pplugins[static_cast<size_t>(settings.pplugincount)] = TPluginEntry();
}

void LoadPluginSettings()
{
    LoadPluginSettings(PluginSettings, CombinePath(ProgramFolder(), QStringLiteral("plugins.ini")));
}
