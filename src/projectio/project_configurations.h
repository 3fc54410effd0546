#pragma once

// The user's list of project presets, kept in "project.presets.cfg" in the
// user data folder. A newer shipped list is merged in by `update`; preset
// files can be imported and exported. Every file operation answers an error
// text, empty on success.

#include "projectio/project_preset.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

inline const QString ProjectPresetsFileName = QStringLiteral("project.presets.cfg");

class TProjectConfigurations
{
public:
    using TPresetList = std::vector<std::unique_ptr<TProjectPreset>>;

    TProjectConfigurations() = default;
    TProjectConfigurations(const TProjectConfigurations&) = delete;
    TProjectConfigurations& operator=(const TProjectConfigurations&) = delete;

    // The list file in the user data folder.
    static QString userPresetsFileName();

    // A missing file reads as an empty list of version 0.
    QString loadPresets();
    QString savePresets();
    // Takes the presets of a list file with a higher version: newer revisions
    // replace presets of the same id, unknown ids are added.
    QString update(const QString& updateFile);
    // Appends copies under new ids; the file's version is ignored.
    QString importFromFile(const QString& fileName);
    // Writes the given presets of this list with this list's version.
    QString exportToFile(const std::vector<const TProjectPreset*>& presets, const QString& fileName);

    // By title, code unit by code unit.
    void sort();
    // Frees the preset; one that is not in the list is left alone.
    void remove(const TProjectPreset* projectPreset);
    // Exact comparison; null when no preset has the id.
    TProjectPreset* getById(const QString& id) const;

    TPresetList& presets() { return FPresets; }
    const TPresetList& presets() const { return FPresets; }
    int32_t fileVersion() const { return FFileVersion; }

private:
    QString writePresetFile(const QString& fileName, const std::vector<const TProjectPreset*>& presets,
                            int32_t version);

    int32_t FFileVersion = 0;
    TPresetList FPresets;
};
