#pragma once

#include <QString>

#include <array>
#include <cstdint>

// One external tool of the tools menu.
struct TPluginEntry
{
    QString pname;     // menu name
    QString pshortcut; // shortcut text
    QString pexe;      // program path
};

// The external tools read from "plugins.ini", packed without gaps.
struct TPluginSettings
{
    static constexpr int32_t MaxPlugins = 1024;

    int32_t pplugincount = 0;
    // Tool n (1 .. pplugincount) is pplugins[n - 1].
    std::array<TPluginEntry, MaxPlugins> pplugins;
};

extern TPluginSettings PluginSettings;

// Fills the settings from the INI file; a missing file gives no tools.
void LoadPluginSettings(TPluginSettings& settings, const QString& iniFileName);
// Reads "plugins.ini" of the program folder into PluginSettings.
void LoadPluginSettings();
