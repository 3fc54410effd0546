#pragma once

// What the new-project and preset dialogs share without widgets: the list
// positions of the project type, background and transparency choices, the
// channel text, the size check, the palette file's path and the last used
// values of the new-project dialog.

#include <QString>

#include <cstdint>

#include "base/geometry_types.h"
#include "base/pixel_types.h"
#include "projectio/project_preset.h"

class TNewProjectValues
{
public:
    TNewProjectValues() = delete;

    // The largest accepted project side in pixels.
    static constexpr int32_t MaxProjectSide = 32000;
    static inline const QString DefaultPresetId = QStringLiteral("preset_default_1");

    static int32_t mediaTypeIndex(TProjectType type);
    static TProjectType projectTypeAt(int32_t index);
    // "None", "Palette Entry:", "Black", "White", "Color:"; any other mode shows "None".
    static int32_t backgroundIndex(TBackgroundPresetMode mode);
    static TBackgroundPresetMode backgroundModeAt(int32_t index);
    // "Automatic", "Palette Entry:", "Alpha Transparency"; undefined shows "Automatic".
    static int32_t transparencyIndex(TTransparencyPresetMode mode);
    static TTransparencyPresetMode transparencyModeAt(int32_t index);

    // Red, green, blue and alpha bits joined by "-", e.g. "8-8-8-8".
    static QString channelText(const TChannelBitDepthSettings& channels);
    // The project's size in pixels: tiles times tile size for tile maps.
    static TPoint projectPixelSize(const TProjectPreset& preset);
    static bool isProjectSizeAllowed(const TProjectPreset& preset);
    // The palette file with its folder (the user's palettes folder without one); empty without a file.
    static QString palettePath(const TProjectPreset& preset);
    // Sets folder and file of the preset from a chosen path; a file in the
    // user's palettes folder keeps no folder.
    static void setPalettePath(TProjectPreset& preset, const QString& fileName);

    // The new-project dialog's remembered values (key "Dialogs\TDlgCreateProject", section "settings").
    static QString readLastPresetId();
    // Overwrites the fields the dialog remembers; the others keep the preset's values.
    static void loadLastValues(TProjectPreset& preset);
    // The preset id only when one was chosen.
    static void storeLastValues(const TProjectPreset& preset, const QString& presetId);
};
