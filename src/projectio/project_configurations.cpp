/*
 * Turns the user's list of presets into an ini file and back. On reading, each section but ".info"
 * becomes a preset: the section name is its id, its lines go through ReadKey one by one, and the
 * gradients and colour constraints then load themselves from the same section. On writing, the
 * file is rebuilt from the presets, and optional values that are not set are left out.
 * loadPresets, update and importFromFile share the reader, savePresets and exportToFile the
 * writer. FFileVersion comes with the loaded list and decides whether update merges anything.
 */
#include "projectio/project_configurations.h"

#include "core/file_utils.h"
#include "core/ini_file.h"
#include "core/settings.h"

#include <QStringList>

#include <algorithm>

namespace {

// Reserved for the version of the list as a whole; the reader skips it, so no preset can use it as
// its id.
const QString InfoSection = QStringLiteral(".info");
const QString VersionKey = QStringLiteral("version");
const QString ColorConstraintsPrefix = QStringLiteral("colorConstraints");
const QString EscapedLineBreak = QStringLiteral("\\n");

// Section and key names are ids and fixed names: matched exactly.
std::unique_ptr<TMemIniFile> OpenPresetFile(const QString& fileName)
{
    return std::make_unique<TMemIniFile>(fileName, QStringConverter::Utf8, true, TMemIniFile::ownFileRules());
}

// Every kind of line break becomes the two characters "\n", so the notes
// stay on one line of the file.
QString EscapeNotes(QString notes)
{
    // The pair has to go first. "a\r\nb" then gives one escaped break; with the single characters
    // replaced first it would give two.
    notes.replace(QStringLiteral("\r\n"), EscapedLineBreak);
    notes.replace(u'\r', EscapedLineBreak);
    notes.replace(u'\n', EscapedLineBreak);
    return notes;
}

// The first field of a group speaks for the whole group: a width of 0 means the size is not set,
// and then neither width nor height nor the switches beside them are written. Every key written
// here needs its branch in ReadKey, or the value is lost on the next load.
void WritePreset(TMemIniFile& ini, const TProjectPreset& preset, const QString& palettesFolder)
{
    const QString& section = preset.id;
    ini.WriteInteger(section, QStringLiteral("version"), preset.version);
    ini.WriteString(section, QStringLiteral("title"), preset.title);
    ini.WriteInteger(section, QStringLiteral("type"), preset.projectType);
    if (preset.canvasWidth != 0) {
        ini.WriteInteger(section, QStringLiteral("canvas.width"), preset.canvasWidth);
        ini.WriteInteger(section, QStringLiteral("canvas.height"), preset.canvasHeight);
    }
    if (preset.frameCount != 0)
        ini.WriteInteger(section, QStringLiteral("frameCount"), preset.frameCount);
    if (preset.tileWidth != 0) {
        ini.WriteInteger(section, QStringLiteral("tile.width"), preset.tileWidth);
        ini.WriteInteger(section, QStringLiteral("tile.height"), preset.tileHeight);
        ini.WriteBool(section, QStringLiteral("tile.mirrorX"), preset.tileMirrorX);
        ini.WriteBool(section, QStringLiteral("tile.mirrorY"), preset.tileMirrorY);
    }
    // The user's own palettes folder is implied.
    if (!preset.paletteFolder.isEmpty() && preset.paletteFolder != palettesFolder)
        ini.WriteString(section, QStringLiteral("colors.paletteFolder"), preset.paletteFolder);
    if (!preset.paletteFile.isEmpty())
        ini.WriteString(section, QStringLiteral("colors.paletteFile"), preset.paletteFile);
    if (preset.channelBitDepthDefined) {
        const TChannelBitDepthSettings& bits = preset.channelBitDepthSettings;
        ini.WriteInteger(section, QStringLiteral("channel.red.bits"), bits.redBits);
        ini.WriteInteger(section, QStringLiteral("channel.green.bits"), bits.greenBits);
        ini.WriteInteger(section, QStringLiteral("channel.blue.bits"), bits.blueBits);
        ini.WriteInteger(section, QStringLiteral("channel.alpha.bits"), bits.alphaBits);
    }
    if (preset.transparencyPresetMode != tpmUndefined)
        ini.WriteInteger(section, QStringLiteral("transparency.mode"), preset.transparencyPresetMode);
    // Stored only with the mode that uses it, so an index left over from another mode does not
    // reach the file. The background index and colour below follow the same rule.
    if (preset.transparencyPresetMode == tpmGivenIndex)
        ini.WriteInteger(section, QStringLiteral("transparency.colorIndex"), preset.transparencyColorIndex);
    if (preset.backgroundPresetMode != bpbUndefined)
        ini.WriteInteger(section, QStringLiteral("background.mode"), preset.backgroundPresetMode);
    if (preset.backgroundPresetMode == bpmGivenIndex)
        ini.WriteInteger(section, QStringLiteral("background.colorIndex"), preset.backgroundColorIndex);
    // Written as an unsigned decimal: 0xFF000000 becomes 4278190080, which does not fit a signed
    // 32-bit integer. ReadColor therefore tries the unsigned form first.
    if (preset.backgroundPresetMode == bpmColor)
        ini.WriteString(section, QStringLiteral("background.color"), QString::number(preset.backgroundColor));
    if (preset.drawingGridSize.x != 0) {
        ini.WriteInteger(section, QStringLiteral("drawingGrid.width"), preset.drawingGridSize.x);
        ini.WriteInteger(section, QStringLiteral("drawingGrid.height"), preset.drawingGridSize.y);
        ini.WriteBool(section, QStringLiteral("drawingGrid.show"), preset.showDrawingGrid);
    }
    if (preset.lockGridSize.x != 0) {
        ini.WriteInteger(section, QStringLiteral("lockGrid.width"), preset.lockGridSize.x);
        ini.WriteInteger(section, QStringLiteral("lockGrid.height"), preset.lockGridSize.y);
        ini.WriteBool(section, QStringLiteral("lockGrid.enable"), preset.enableLockGrid);
    }
    if (preset.pixelSize.x != 0) {
        ini.WriteInteger(section, QStringLiteral("pixel.width"), preset.pixelSize.x);
        ini.WriteInteger(section, QStringLiteral("pixel.height"), preset.pixelSize.y);
    }
    if (!preset.animationFileType.isEmpty())
        ini.WriteString(section, QStringLiteral("animation.fileType"), preset.animationFileType);
    if (!preset.imageFileType.isEmpty())
        ini.WriteString(section, QStringLiteral("image.fileType"), preset.imageFileType);
    if (!preset.notes.isEmpty())
        ini.WriteString(section, QStringLiteral("notes"), EscapeNotes(preset.notes));
    if (!preset.gradients.isEmpty())
        preset.gradients.save(ini, section);
    // The constraints write their own prefixed keys into the preset's section. ReadKey passes over
    // keys it does not know, so they can sit beside the plain ones.
    TPropertyContainerFacade facade(&ini);
    preset.colorConstraints.save(facade, section, ColorConstraintsPrefix);
}

// Integers outside [minimum, maximum] or not integers at all leave the field as it was.
void ReadInteger(const QString& value, int32_t& field, int32_t minimum, int32_t maximum)
{
    // Parsed into a local first, so a rejected value cannot reach the field.
    int32_t number = 0;
    if (TryParseIniInteger(value, number) && number >= minimum && number <= maximum)
        field = number;
}

// Zero is accepted because it is the "not set" value of the sizes and the frame count; negative
// numbers are ignored.
void ReadSize(const QString& value, int32_t& field)
{
    ReadInteger(value, field, 0, INT32_MAX);
}

// Any integer other than 0 counts as true; text that is not an integer leaves the field as it was.
void ReadBool(const QString& value, bool& field)
{
    int32_t number = 0;
    if (TryParseIniInteger(value, number))
        field = number != 0;
}

// For enums whose values run from 0 to count - 1 without gaps, since the number is cast straight
// to the enum. With a count of 4, the numbers 0 to 3 are taken and 4 is ignored.
template <typename TEnum>
void ReadEnum(const QString& value, TEnum& field, int32_t count)
{
    // Starts from the present value, so a rejected number casts back to what the field already
    // held.
    int32_t ordinal = field;
    ReadInteger(value, ordinal, 0, count - 1);
    field = static_cast<TEnum>(ordinal);
}

// The range is that of a 256-entry palette, whose indices also have to fit into one byte.
void ReadColorIndex(const QString& value, int32_t& field)
{
    ReadInteger(value, field, 0, 255);
}

void ReadChannelBits(const QString& value, int32_t& field)
{
    ReadInteger(value, field, 1, 8);
}

// The field changes only when one of the two readings succeeds.
void ReadColor(const QString& value, uint32_t& field)
{
    bool ok = false;
    const uint32_t color = value.trimmed().toUInt(&ok, 10);
    if (ok) {
        field = color;
        return;
    }
    // Older writers stored the value as a signed number.
    int32_t number = 0;
    // "-16777216" fails the unsigned reading above; as a signed number it wraps in the cast to
    // 0xFF000000, the same colour that is now written as 4278190080.
    if (TryParseIniInteger(value, number))
        field = static_cast<uint32_t>(number);
}

// Applies one line of a section to the preset. Unknown keys are ignored and numbers out of range
// leave the default, so one bad line does not cost the whole preset. Notes come back with "\r" for
// each break, whichever kind was there before they were escaped.
void ReadKey(TProjectPreset& preset, const QString& key, const QString& value)
{
    if (key == u"version")
        ReadInteger(value, preset.version, INT32_MIN, INT32_MAX);
    else if (key == u"title")
        preset.title = value;
    else if (key == u"type")
        ReadEnum(value, preset.projectType, TProjectTypeCount);
    else if (key == u"canvas.width")
        ReadSize(value, preset.canvasWidth);
    else if (key == u"canvas.height")
        ReadSize(value, preset.canvasHeight);
    else if (key == u"frameCount")
        ReadSize(value, preset.frameCount);
    else if (key == u"tile.width")
        ReadSize(value, preset.tileWidth);
    else if (key == u"tile.height")
        ReadSize(value, preset.tileHeight);
    else if (key == u"tile.mirrorX")
        ReadBool(value, preset.tileMirrorX);
    else if (key == u"tile.mirrorY")
        ReadBool(value, preset.tileMirrorY);
    else if (key == u"colors.paletteFolder")
        preset.paletteFolder = value;
    else if (key == u"colors.paletteFile")
        preset.paletteFile = value;
    else if (key == u"channel.red.bits")
        ReadChannelBits(value, preset.channelBitDepthSettings.redBits);
    else if (key == u"channel.green.bits")
        ReadChannelBits(value, preset.channelBitDepthSettings.greenBits);
    else if (key == u"channel.blue.bits")
        ReadChannelBits(value, preset.channelBitDepthSettings.blueBits);
    else if (key == u"channel.alpha.bits")
        ReadChannelBits(value, preset.channelBitDepthSettings.alphaBits);
    else if (key == u"transparency.mode")
        ReadEnum(value, preset.transparencyPresetMode, TTransparencyPresetModeCount);
    else if (key == u"transparency.colorIndex")
        ReadColorIndex(value, preset.transparencyColorIndex);
    else if (key == u"background.mode")
        ReadEnum(value, preset.backgroundPresetMode, TBackgroundPresetModeCount);
    else if (key == u"background.colorIndex")
        ReadColorIndex(value, preset.backgroundColorIndex);
    else if (key == u"background.color")
        ReadColor(value, preset.backgroundColor);
    else if (key == u"drawingGrid.width")
        ReadSize(value, preset.drawingGridSize.x);
    else if (key == u"drawingGrid.height")
        ReadSize(value, preset.drawingGridSize.y);
    else if (key == u"drawingGrid.show")
        ReadBool(value, preset.showDrawingGrid);
    else if (key == u"lockGrid.width")
        ReadSize(value, preset.lockGridSize.x);
    else if (key == u"lockGrid.height")
        ReadSize(value, preset.lockGridSize.y);
    else if (key == u"lockGrid.enable")
        ReadBool(value, preset.enableLockGrid);
    else if (key == u"pixel.width")
        ReadSize(value, preset.pixelSize.x);
    else if (key == u"pixel.height")
        ReadSize(value, preset.pixelSize.y);
    else if (key == u"animation.fileType")
        preset.animationFileType = value;
    else if (key == u"image.fileType")
        preset.imageFileType = value;
    else if (key == u"notes")
        preset.notes = QString(value).replace(EscapedLineBreak, QStringLiteral("\r"));
}

// Empties the list first; a missing file gives an empty list of version 0.
QString ReadPresetFile(const QString& fileName, TProjectConfigurations::TPresetList& presets, int32_t& version)
{
    // Reset before the file is opened, so after a load error the caller holds an empty list and
    // version 0, not a mix of old and new.
    presets.clear();
    version = 0;
    const std::unique_ptr<TMemIniFile> ini = OpenPresetFile(fileName);
    if (!ini->loadError().isEmpty())
        return ini->loadError();
    // A missing or unreadable version leaves the 0 set above, which makes update treat the file as
    // the oldest possible.
    ReadInteger(ini->ReadString(InfoSection, VersionKey, QString()), version, INT32_MIN, INT32_MAX);
    QStringList sections;
    ini->ReadSections(sections);
    // Refers to the ini object without owning it, so it must not outlive `ini`.
    const TPropertyContainerFacade facade(ini.get());
    for (const QString& section : sections) {
        if (section == InfoSection)
            continue;
        auto preset = std::make_unique<TProjectPreset>();
        preset->id = section;
        QStringList lines;
        ini->ReadSectionValues(section, lines);
        for (const QString& line : lines) {
            // A line without "=" has no value to hand on.
            if (line.contains(u'='))
                ReadKey(*preset, THashedStringList::nameOf(line), THashedStringList::valueOf(line));
        }
        // These two are spread over several keys, so they read the section as a whole instead of
        // going through ReadKey.
        preset->gradients.load(*ini, section);
        preset->colorConstraints.load(facade, section, ColorConstraintsPrefix);
        presets.push_back(std::move(preset));
    }
    return QString();
}

} // namespace

QString TProjectConfigurations::userPresetsFileName()
{
    return CombinePath(GetUserDataFolder(), ProjectPresetsFileName);
}

// Reads straight into the members: pointers to presets taken earlier are dead afterwards, and
// after an error the list is empty and its version 0.
QString TProjectConfigurations::loadPresets()
{
    const QString error = ReadPresetFile(userPresetsFileName(), FPresets, FFileVersion);
    sort();
    return error;
}

QString TProjectConfigurations::savePresets()
{
    // Sorted first so that the file lists the presets by title.
    sort();
    // Borrowed pointers. The second sort, in writePresetFile, moves only the owners in FPresets,
    // so the presets themselves stay where these pointers expect them.
    std::vector<const TProjectPreset*> all;
    all.reserve(FPresets.size());
    for (const auto& preset : FPresets)
        all.push_back(preset.get());
    return writePresetFile(userPresetsFileName(), all, FFileVersion);
}

// The presets are written in the order the caller gives them, not by title.
QString TProjectConfigurations::exportToFile(const std::vector<const TProjectPreset*>& presets,
                                             const QString& fileName)
{
    return writePresetFile(fileName, presets, FFileVersion);
}

QString TProjectConfigurations::writePresetFile(const QString& fileName,
                                                const std::vector<const TProjectPreset*>& presets, int32_t version)
{
    // Sorts FPresets only. The `presets` argument keeps its order, and its pointers stay good
    // because the presets do not move in memory.
    sort();
    const std::unique_ptr<TMemIniFile> ini = OpenPresetFile(fileName);
    // The old content is replaced as a whole, and only once the new one is written.
    ini->Clear();
    ini->WriteInteger(InfoSection, VersionKey, version);
    // Fetched once for the whole file; WritePreset compares each preset's folder with it to leave
    // out the implied one.
    const QString palettesFolder = GetPalettesFolder();
    for (const TProjectPreset* preset : presets)
        WritePreset(*ini, *preset, palettesFolder);
    return ini->UpdateFile();
}

// Two versions take part: the file's decides whether to merge at all, each preset's whether it
// replaces the one of the same id. With a list at 3 and a file at 5, a preset of version 2 gives
// way to an incoming 4, while one already at 4 stays. The result is neither sorted nor saved here.
QString TProjectConfigurations::update(const QString& updateFile)
{
    TPresetList updates;
    int32_t updateVersion = 0;
    const QString error = ReadPresetFile(updateFile, updates, updateVersion);
    if (!error.isEmpty())
        return error;
    // An equal version counts as already merged, so a second call with the same file changes
    // nothing.
    if (FFileVersion >= updateVersion)
        return QString();
    for (auto& incoming : updates) {
        // A known preset is overwritten in place, so pointers to it stay valid. An unknown one is
        // moved out of `updates`, leaving a null there that goes away with the local list.
        if (TProjectPreset* existing = getById(incoming->id)) {
            if (existing->version < incoming->version)
                existing->assign(*incoming);
        } else {
            FPresets.push_back(std::move(incoming));
        }
    }
    // Raised only after the merge; a file that could not be read leaves the version alone, so the
    // update can be tried again.
    FFileVersion = updateVersion;
    return QString();
}

// The file is read into a separate list first, so an unreadable one leaves the presets untouched.
// Sorting and saving are left to the caller.
QString TProjectConfigurations::importFromFile(const QString& fileName)
{
    TPresetList imported;
    int32_t ignoredVersion = 0;
    const QString error = ReadPresetFile(fileName, imported, ignoredVersion);
    if (!error.isEmpty())
        return error;
    // Copied, not moved as in update: nothing here touches the id, so the new ids promised in the
    // header depend on the copy constructor.
    for (const auto& preset : imported)
        FPresets.push_back(std::make_unique<TProjectPreset>(*preset));
    return QString();
}

void TProjectConfigurations::sort()
{
    // Presets of equal title keep their order. The comparison goes by character codes, so "Zebra"
    // comes before "apple".
    std::stable_sort(FPresets.begin(), FPresets.end(),
                     [](const auto& a, const auto& b) { return a->title < b->title; });
}

void TProjectConfigurations::remove(const TProjectPreset* projectPreset)
{
    // Compared by address, so a different preset with the same contents is not removed in its
    // place.
    const auto it = std::find_if(FPresets.begin(), FPresets.end(),
                                 [projectPreset](const auto& preset) { return preset.get() == projectPreset; });
    if (it != FPresets.end())
        FPresets.erase(it);
}

// The list keeps ownership. The pointer survives sorting and added presets, as only the owning
// pointers move, but not remove or loadPresets.
TProjectPreset* TProjectConfigurations::getById(const QString& id) const
{
    for (const auto& preset : FPresets) {
        if (preset->id == id)
            return preset.get();
    }
    return nullptr;
}
