/*
 * Converts between the list positions of the project dialogs and the preset enums, derives pixel
 * sizes and palette paths from a preset, and keeps the last used values in the settings store. The
 * background and transparency tables serve both directions of their conversions, so a position and
 * its mode stay in step. loadLastValues and storeLastValues share their value names as plain text,
 * so a renamed value has to change in both. The functions work on the preset they are given and
 * keep no state between calls.
 */
#include "ui/dialogs/new_project_values.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>

#include "core/file_utils.h"
#include "core/preferences.h"
#include "core/reg_ini_file.h"
#include "core/settings.h"

namespace {

const QString Section = QStringLiteral("settings");

QString KeyPath()
{
    return GetRegistryRootKey() + QStringLiteral("\\Dialogs\\TDlgCreateProject");
}

// The place in the array is the position in the combo box, so entries may only be moved together
// with the list items. The literal 5 in the two background functions is this array's length, as
// the 3 in the transparency functions is that of the next one.
constexpr TBackgroundPresetMode BackgroundModes[] = {bpmNoBackground, bpmGivenIndex, bpmBlack, bpmWhite, bpmColor};
constexpr TTransparencyPresetMode TransparencyModes[] = {tpmAutomatic, tpmGivenIndex, tpmAlpha};

} // namespace

// Position 0 takes in whatever is neither tile map nor bitmap font; on the way back projectTypeAt
// turns it into ptUnspecified.
int32_t TNewProjectValues::mediaTypeIndex(TProjectType type)
{
    return type == ptTileMap ? 1 : type == ptBitmapFont ? 2 : 0;
}

TProjectType TNewProjectValues::projectTypeAt(int32_t index)
{
    return index == 1 ? ptTileMap : index == 2 ? ptBitmapFont : ptUnspecified;
}

// A mode that is not in the table, such as bpbUndefined, ends at 0 just like bpmNoBackground, so a
// caller who must tell the two apart has to test the mode first.
int32_t TNewProjectValues::backgroundIndex(TBackgroundPresetMode mode)
{
    for (int32_t i = 0; i < 5; ++i)
        if (BackgroundModes[i] == mode)
            return i;
    return 0;
}

// The range test also covers the -1 that a combo box reports without a current item.
TBackgroundPresetMode TNewProjectValues::backgroundModeAt(int32_t index)
{
    return index >= 0 && index < 5 ? BackgroundModes[index] : bpmNoBackground;
}

int32_t TNewProjectValues::transparencyIndex(TTransparencyPresetMode mode)
{
    for (int32_t i = 0; i < 3; ++i)
        if (TransparencyModes[i] == mode)
            return i;
    return 0;
}

TTransparencyPresetMode TNewProjectValues::transparencyModeAt(int32_t index)
{
    return index >= 0 && index < 3 ? TransparencyModes[index] : tpmAutomatic;
}

QString TNewProjectValues::channelText(const TChannelBitDepthSettings& channels)
{
    return QStringLiteral("%1-%2-%3-%4")
        .arg(channels.redBits)
        .arg(channels.greenBits)
        .arg(channels.blueBits)
        .arg(channels.alphaBits);
}

TPoint TNewProjectValues::projectPixelSize(const TProjectPreset& preset)
{
    // 64 bits: 32768 tiles of 256 pixels overflow 32 bits.
    int64_t width = preset.canvasWidth;
    int64_t height = preset.canvasHeight;
    if (preset.projectType == ptTileMap) {
        width *= preset.tileWidth;
        height *= preset.tileHeight;
    }
    // Only the upper end is cut. A side beyond INT32_MAX becomes INT32_MAX, which is still above
    // MaxProjectSide, so isProjectSizeAllowed refuses it instead of seeing a wrapped number.
    const auto clamp = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); };
    return TPoint{clamp(width), clamp(height)};
}

// Both sides must keep the limit: 2000 tiles of 16 pixels make exactly 32000 and pass, 2001 make
// 32016 and do not.
bool TNewProjectValues::isProjectSizeAllowed(const TProjectPreset& preset)
{
    const TPoint size = projectPixelSize(preset);
    return size.x <= MaxProjectSide && size.y <= MaxProjectSide;
}

QString TNewProjectValues::palettePath(const TProjectPreset& preset)
{
    if (preset.paletteFile.isEmpty())
        return QString();
    const QString folder = preset.paletteFolder.isEmpty() ? GetPalettesFolder() : preset.paletteFolder;
    // filePath returns an absolute paletteFile as it is and ignores the folder then.
    return QDir(folder).filePath(preset.paletteFile);
}

void TNewProjectValues::setPalettePath(TProjectPreset& preset, const QString& fileName)
{
    const QFileInfo file(fileName);
    const QString folder = file.absolutePath();
    // Comparing QDir objects instead of strings lets different spellings of one folder match, for
    // example with a trailing slash. The empty folder stands for the palettes folder, which
    // palettePath puts back in.
    preset.paletteFolder = QDir(folder) == QDir(GetPalettesFolder()) ? QString() : folder;
    preset.paletteFile = file.fileName();
}

QString TNewProjectValues::readLastPresetId()
{
    const TRegIniFile reg(KeyPath());
    return reg.ReadString(Section, QStringLiteral("presetId"), DefaultPresetId);
}

void TNewProjectValues::loadLastValues(TProjectPreset& preset)
{
    const TRegIniFile reg(KeyPath());
    const auto integer = [&](const char* name, int32_t fallback) {
        return reg.ReadInteger(Section, QString::fromLatin1(name), fallback);
    };
    preset.projectType = projectTypeAt(integer("projectType", 0));
    preset.canvasWidth = integer("canvasWidth", 64);
    preset.canvasHeight = integer("canvasHeight", 64);
    preset.frameCount = integer("frameCount", 1);
    preset.tileWidth = integer("tileWidth", 16);
    preset.tileHeight = integer("tileHeight", 16);
    preset.tileMirrorX = reg.ReadBool(Section, QStringLiteral("tileMirrorX"), false);
    preset.tileMirrorY = reg.ReadBool(Section, QStringLiteral("tileMirrorY"), false);
    preset.paletteFolder = reg.ReadString(Section, QStringLiteral("paletteFolder"), QString());
    preset.paletteFile = reg.ReadString(Section, QStringLiteral("paletteFile"), QString());
    preset.channelBitDepthSettings.redBits = integer("channelRedBits", 8);
    preset.channelBitDepthSettings.greenBits = integer("channelGreenBits", 8);
    preset.channelBitDepthSettings.blueBits = integer("channelBlueBits", 8);
    preset.channelBitDepthSettings.alphaBits = integer("channelAlphaBits", 8);
    const int32_t transparency = integer("transparencyPresetMode", tpmGivenIndex);
    // The enum's own number is stored here, not a list position, so it is checked against the
    // enum's count before the cast.
    preset.transparencyPresetMode = transparency >= 0 && transparency < TTransparencyPresetModeCount
                                        ? static_cast<TTransparencyPresetMode>(transparency)
                                        : tpmGivenIndex;
    preset.transparencyColorIndex = integer("transparencyColorIndex", 0);
    const int32_t background = integer("backgroundPresetMode", bpmNoBackground);
    preset.backgroundPresetMode = background >= 0 && background < TBackgroundPresetModeCount
                                      ? static_cast<TBackgroundPresetMode>(background)
                                      : bpmNoBackground;
    preset.backgroundColorIndex = integer("backgroundColorIndex", 0);
    // The colour is kept as a signed number and cast back here: 0xFF000000 is stored as -16777216
    // and returns unchanged.
    preset.backgroundColor = static_cast<uint32_t>(integer("backgroundColor", 0));
    // reg is const, so the facade gets a second, writable instance on the same key.
    TRegIniFile constraintsReg(KeyPath());
    TPropertyContainerFacade facade(&constraintsReg);
    preset.colorConstraints.load(facade, Section, QStringLiteral("colorConstraints"));
}

void TNewProjectValues::storeLastValues(const TProjectPreset& preset, const QString& presetId)
{
    TRegIniFile reg(KeyPath());
    const auto integer = [&](const char* name, int32_t value) {
        reg.WriteInteger(Section, QString::fromLatin1(name), value);
    };
    // Without an id the one stored earlier stays in place.
    if (!presetId.isEmpty())
        reg.WriteString(Section, QStringLiteral("presetId"), presetId);
    integer("projectType", preset.projectType);
    integer("canvasWidth", preset.canvasWidth);
    integer("canvasHeight", preset.canvasHeight);
    integer("frameCount", preset.frameCount);
    integer("tileWidth", preset.tileWidth);
    integer("tileHeight", preset.tileHeight);
    reg.WriteBool(Section, QStringLiteral("tileMirrorX"), preset.tileMirrorX);
    reg.WriteBool(Section, QStringLiteral("tileMirrorY"), preset.tileMirrorY);
    reg.WriteString(Section, QStringLiteral("paletteFolder"), preset.paletteFolder);
    reg.WriteString(Section, QStringLiteral("paletteFile"), preset.paletteFile);
    integer("channelRedBits", preset.channelBitDepthSettings.redBits);
    integer("channelGreenBits", preset.channelBitDepthSettings.greenBits);
    integer("channelBlueBits", preset.channelBitDepthSettings.blueBits);
    integer("channelAlphaBits", preset.channelBitDepthSettings.alphaBits);
    integer("transparencyPresetMode", preset.transparencyPresetMode);
    integer("transparencyColorIndex", preset.transparencyColorIndex);
    integer("backgroundPresetMode", preset.backgroundPresetMode);
    integer("backgroundColorIndex", preset.backgroundColorIndex);
    integer("backgroundColor", static_cast<int32_t>(preset.backgroundColor));
    TPropertyContainerFacade facade(&reg);
    preset.colorConstraints.save(facade, Section, QStringLiteral("colorConstraints"));
    // Comes last because the constraints are written through the facade into this same reg.
    reg.UpdateFile();
}
