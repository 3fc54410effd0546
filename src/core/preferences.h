#pragma once

#include "core/preference_records.h"
#include "base/types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TPropertyContainerFacade;

// The user's preferences, kept in the settings store under one key per major
// version and mirrored in global records that every subsystem reads and
// changes directly. User-interface thread only.

extern TPreferences Preferences;
extern TAppPresets AppPresets;
extern TOptionFlags OptionFlags;
// The stored values of the tool framework's objects (see IPresetHolder).
extern TExternalPresets ExternalPresets;
// Not stored; flsCurrent from start-up on.
extern TFrameLayerSelection BrushPickupLayerSelection;

// Owners of preset values (paint-mode settings, fill settings, tool settings)
// register here: the full load hands them the values read, the full save asks
// them for the values to write. Until an owner registers, the values stay in
// ExternalPresets and are saved from there.
class IPresetHolder
{
public:
    virtual ~IPresetHolder() = default;
    virtual void collectPresets(TExternalPresets& presets) = 0;
    virtual void applyPresets(const TExternalPresets& presets) = 0;
};
void RegisterPresetHolder(IPresetHolder* holder);
void UnregisterPresetHolder(IPresetHolder* holder);

// The halftone pattern manager, as the full load needs it. Its owner hands it
// to the load; without one the patterns are left out and the pattern file
// names default to empty.
class IHalftonePatternCatalog
{
public:
    virtual ~IHalftonePatternCatalog() = default;
    virtual void loadPatterns(const QString& folder) = 0;
    // The pattern file a missing or unknown choice falls back to.
    virtual QString defaultPatternFile() const = 0;
    // File names compare without regard to case.
    virtual bool hasPattern(const QString& fileName) const = 0;
    // Lets the paint-mode pattern take over the content of the named pattern.
    virtual void takeOverPaintModePattern(const QString& fileName) = 0;
};

// The project's grid settings, as the new-project defaults need them.
class IGridSettingsIO
{
public:
    virtual ~IGridSettingsIO() = default;
    virtual void writeGridSettings(TPropertyContainerFacade& container, const QString& section) = 0;
    virtual void readGridSettings(TPropertyContainerFacade& container, const QString& section) = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// "\Software\Velnara\Tessary 8"
QString GetRegistryRootKey();

// Single values of other subsystems; each call opens the root key, works and closes it.
void WriteRegistryString(const QString& section, const QString& ident, const QString& value);
QString ReadRegistryString(const QString& section, const QString& ident, const QString& defaultValue);
void WriteRegistryInteger(const QString& section, const QString& ident, int32_t value);
int32_t ReadRegistryInteger(const QString& section, const QString& ident, int32_t defaultValue);

// The full load fills the global recent-files list (core/recent_files.h) and
// the full save stores it; while the list does not exist they are left out.
// Sets the start-up defaults that the load takes from the values held, then loads.
void SetPreferenceDefaults(IHalftonePatternCatalog* halftonePatterns);
void LoadPreferences(IHalftonePatternCatalog* halftonePatterns);
void SavePreferences();
// Erases the preference sections, clears the records and loads the start-up defaults.
void ResetAllSettings(IHalftonePatternCatalog* halftonePatterns);

void SaveProjectDefaults(const TProjectDefaults& settings, IGridSettingsIO* grids);
void LoadProjectDefaults(TProjectDefaults& settings, IGridSettingsIO* grids);
