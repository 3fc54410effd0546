#pragma once

// A named set of settings for a new project: sizes, palette, channel depths,
// transparency and background, grids, default file types, notes, gradients
// and colour limits. The new-project and preset dialogs edit them; the
// preset list keeps them in "project.presets.cfg".

#include "base/types.h"
#include "model/paint/color_constraints.h"
#include "model/paint/gradient_collection.h"
#include "model/project/project.h"

#include <QString>

#include <cstdint>

// TProjectType comes with the project.
inline constexpr int32_t TProjectTypeCount = 3;

enum TTransparencyPresetMode : int32_t { tpmUndefined, tpmAutomatic, tpmGivenIndex, tpmAlpha };
inline constexpr int32_t TTransparencyPresetModeCount = 4;

enum TBackgroundPresetMode : int32_t
{
    bpbUndefined,
    bpmNoBackground,
    bpmColor0_unused,
    bpmBlack,
    bpmWhite,
    bpmGivenIndex,
    bpmColor,
};
inline constexpr int32_t TBackgroundPresetModeCount = 7;

class TProjectPreset
{
public:
    // Values as after `reset`, a zero palette, no gradients and a new id.
    TProjectPreset();
    // A copy of every value under a new id; explicit so that no copy happens unnoticed.
    explicit TProjectPreset(const TProjectPreset& projectPreset);
    TProjectPreset& operator=(const TProjectPreset&) = delete;

    // A new GUID in braces, upper case.
    void generateId();
    // Copies every value except the id.
    void assign(const TProjectPreset& other);
    // Back to the defaults; id, version, palette data and gradients stay.
    void reset();
    // Presets shipped with the program carry ids beginning "preset_default".
    bool isBuiltIn() const;

    QString id;
    QString title;
    int32_t version = 0;
    TProjectType projectType = ptUnspecified;
    // 0 means "not set" for the sizes and the frame count.
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t frameCount = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    bool tileMirrorX = false;
    bool tileMirrorY = false;
    QString paletteFolder;
    QString paletteFile;
    // Filled by the dialogs; never stored in the preset file.
    TRGBTable8 paletteData{};
    TChannelBitDepthSettings channelBitDepthSettings;
    bool channelBitDepthDefined = true;
    TTransparencyPresetMode transparencyPresetMode = tpmUndefined;
    int32_t transparencyColorIndex = 0;
    TBackgroundPresetMode backgroundPresetMode = bpbUndefined;
    int32_t backgroundColorIndex = 0;
    uint32_t backgroundColor = 0;
    // Width 0 means "not set" for the three sizes below.
    TPoint drawingGridSize;
    bool showDrawingGrid = false;
    TPoint pixelSize;
    TPoint lockGridSize;
    bool enableLockGrid = false;
    QString animationFileType;
    QString imageFileType;
    QString notes;
    TGradientCollection gradients{fctIndexedColor};
    TColorConstraintSettings colorConstraints;
};
