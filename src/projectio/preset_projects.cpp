#include "projectio/preset_projects.h"

#include <QDir>

#include "base/pixel_types.h"
#include "core/file_utils.h"
#include "core/preference_records.h"
#include "core/preferences.h"
#include "core/text_table.h"
#include "fileformats/file_accessor_manager.h"
#include "fileformats/palette_file_accessor.h"
#include "model/color/color_processing.h"
#include "model/color/default_palette.h"
#include "model/project/project_settings.h"
#include "projectio/project_manager.h"
#include "projectio/project_preset.h"

namespace {

// The preset's palette file; a file without its own folder lies in the user's palettes folder.
QString PaletteFilePath(const TProjectPreset& preset)
{
    const QString folder = preset.paletteFolder.isEmpty() ? GetPalettesFolder() : preset.paletteFolder;
    return QDir(folder).filePath(preset.paletteFile);
}

// The colours of a palette file, or why there are none.
QString ReadPaletteFile(const QString& fileName, TRGBTable8& palette)
{
    TFileAccessorManager* manager = FileAccessorManager();
    QString error;
    TPaletteFileAccessor* reader = manager != nullptr ? manager->getMatchingPaletteFileAccessor(fileName, error)
                                                      : nullptr;
    if (!error.isEmpty())
        return error;
    if (reader == nullptr)
        return GetText(QStringLiteral("STRING_CONST.noPaletteData")) + QStringLiteral(" [") + fileName + u']';
    if (!reader->loadFromFile(fileName, palette))
        return reader->lastError();
    return QString();
}

} // namespace

QString ResolvePresetPalette(TProjectPreset& preset)
{
    preset.paletteData = DefaultPalette;
    QString error;
    if (!preset.paletteFile.isEmpty()) {
        // Read into a copy: a reader that fails half-way leaves the default palette whole.
        TRGBTable8 fromFile = DefaultPalette;
        error = ReadPaletteFile(PaletteFilePath(preset), fromFile);
        if (error.isEmpty())
            preset.paletteData = fromFile;
    }
    const TChannelBitDepthSettings& channels = preset.channelBitDepthSettings;
    if (channels.redBits != 8 || channels.greenBits != 8 || channels.blueBits != 8)
        TColorProcessing::rebitTableChannels(preset.paletteData, channels.redBits, channels.greenBits,
                                             channels.blueBits);
    return error;
}

TProject* CreateProjectFromPreset(TProjectManager& manager, TProjectPreset& preset)
{
    // The settings the user stored for new projects, not those of a bare
    // settings object, whose zero pixel size no view can show.
    TProjectDefaults defaults;
    LoadProjectDefaults(defaults, nullptr);
    TProjectSettings settings(nullptr);
    settings.loadDefaults(defaults);
    TProject* project = manager.createNewProject();
    if (!manager.configure(*project, preset, settings)) {
        manager.deleteProject(project);
        return nullptr;
    }
    return project;
}
